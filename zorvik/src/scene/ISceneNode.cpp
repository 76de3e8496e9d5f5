/*
 * Implements the node of a scene tree: local position, rotation and scale, the matrices derived
 * from them, and reference-counted children, animators and attachments. Setters mark flag bits;
 * getRelativeTransformation rebuilds the local matrix from them, and updateAbsolutePosition
 * combines it with the parent's world matrix, so a parent has to be updated before its children.
 * onAnimate keeps that order by running the animators, updating the node and then descending.
 * Children sit in an intrusive list whose links live in the nodes, and the parent holds one
 * reference per child.
 */
#include "scene/ISceneNode.h"

#include "IAttributes.h"
#include "scene/CSceneManager.h"
#include "scene/ISceneNodeAnimator.h"
#include "scene/ITriangleSelector.h"

#include <cmath>
#include <cwchar>

namespace zorvik::scene {

// The position in this table is the AutomaticCulling value, 2 being "frustum_box", so its order
// matters to both attribute methods.
const c8* const AutomaticCullingNames[] = {"false", "box", "frustum_box", "frustum_sphere", "frustum_box_3", nullptr};

namespace {

constexpr u32 kChangedBits = ESNF_SCALE_CHANGED | ESNF_ROTATION_CHANGED | ESNF_POSITION_CHANGED;
// Wider than kChangedBits: a rebuilt local matrix or a new parent calls for a new world matrix
// even when position, rotation and scale are untouched.
constexpr u32 kRecomputeBits = kChangedBits | ESNF_RELATIVE_REBUILT | ESNF_PARENT_CHANGED;
// The single-precision degrees-to-radians factor of the attribute reader.
constexpr f32 kDegToRad = 0.017453294f;

// Unlinks the first entry equal to the item from the list, tells it and drops the list's reference.
void detachOne(ISceneNode* node, SAnimatorList& list, ISceneNodeAnimator* item) {
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (*it != item) continue;
        // The entry leaves the list before the hook runs, and drop comes last because it may
        // destroy the item. With duplicates, one call removes one entry.
        list.erase(it);
        item->onDetach(node);
        item->drop();
        return;
    }
}

// Empties the list first, so that the hooks see (and may change) an empty list, then tells and
// drops every entry.
void detachAll(ISceneNode* node, SAnimatorList& list) {
    SAnimatorList detached;
    detached.swap(list);
    for (ISceneNodeAnimator* a : detached) {
        a->onDetach(node);
        a->drop();
    }
}

namespace scene_node {
// Folds only ASCII A to Z. A null on either side never matches, not even another null.
bool equalsIgnoreCase(const c8* a, const c8* b) {
    if (!a || !b) return false;
    for (;; ++a, ++b) {
        c8 x = *a;
        c8 y = *b;
        if (x >= 'A' && x <= 'Z') x = static_cast<c8>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<c8>(y - 'A' + 'a');
        if (x != y) return false;
        if (x == 0) return true;
    }
}
} // namespace scene_node

// Pre-order walk of the subtree of start without recursion; stops when visit returns true and
// gives that node.
template <typename Visit>
ISceneNode* walkSubtree(ISceneNode* start, Visit visit) {
    // After a leaf, the walk climbs until it finds a sibling and stops on reaching start, so
    // siblings of start are never visited. The visitor must not change the links or destroy the
    // node, because the links are read after it returns.
    ISceneNode* n = start;
    while (n) {
        if (visit(n)) return n;
        if (!n->getChildren().empty()) {
            n = n->getChildren().front();
            continue;
        }
        while (n != start && !n->getNextSibling()) n = n->getParent();
        if (n == start) break;
        n = n->getNextSibling();
    }
    return nullptr;
}

// d = a * b over the affine parts (a parent's matrix times a relative one), with the identity
// shortcuts.
void multiplyAffineParts(core::matrix4& d, const core::matrix4& a, const core::matrix4& b) {
    // d must be neither a nor b, since its elements are written while those of both are still
    // being read.
    if (a.getDefinitelyIdentityMatrix()) {
        d = b;
        return;
    }
    if (b.getDefinitelyIdentityMatrix()) {
        d = a;
        return;
    }
    f32* D = d.pointer();
    const f32* A = a.pointer();
    const f32* B = b.pointer();
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) D[c * 4 + r] = A[r] * B[c * 4] + A[4 + r] * B[c * 4 + 1] + A[8 + r] * B[c * 4 + 2];
    D[3] = D[7] = D[11] = 0.f;
    // The translation of b goes through a's rotation and scale before a's own is added: with a
    // scaling X by 3 and moving it by 10, an X of 2 in b ends at 3 * 2 + 10 = 16.
    for (int r = 0; r < 3; ++r) D[12 + r] = A[r] * B[12] + A[4 + r] * B[13] + A[8 + r] * B[14] + A[12 + r];
    D[15] = 1.f;
    d.setDefinitelyIdentityMatrix(false);
}

} // namespace

// Takes radians and works with half angles. A turn of 90 degrees about X alone has sr and cr near
// 0.7071 and the other sines 0, which gives about (0.7071, 0, 0, 0.7071).
core::quaternion eulerToQuaternion(f32 x, f32 y, f32 z) {
    const f32 hx = x * 0.5f;
    const f32 hy = y * 0.5f;
    const f32 hz = z * 0.5f;
    const f64 cr = std::cos(static_cast<f64>(hx));
    const f64 sr = std::sin(static_cast<f64>(hx));
    const f64 cp = std::cos(static_cast<f64>(hy));
    const f64 sp = std::sin(static_cast<f64>(hy));
    const f64 cy = std::cos(static_cast<f64>(hz));
    const f64 sy = std::sin(static_cast<f64>(hz));
    core::quaternion q(static_cast<f32>(sr * cp * cy - cr * sp * sy), static_cast<f32>(cr * sp * cy + sr * cp * sy),
                       static_cast<f32>(cr * cp * sy - sr * sp * cy), static_cast<f32>(cr * cp * cy + sr * sp * sy));
    q.normalize();
    return q;
}

// ---- node lists ----

void SSceneNodeList::pushBack(ISceneNode* node) {
    // The node must not be in a list yet, as its links are overwritten. The list takes no
    // reference itself; addChild does that.
    node->m_prevSibling = Last;
    node->m_nextSibling = nullptr;
    if (Last) Last->m_nextSibling = node;
    else First = node;
    Last = node;
    node->m_hookList = this;
    ++Count;
}

// The node has to be in this very list: a missing neighbour means it is an end, so First or Last
// moves. Clearing m_hookList is what lets addChild see it as free.
void SSceneNodeList::unlink(ISceneNode* node) {
    if (node->m_prevSibling) node->m_prevSibling->m_nextSibling = node->m_nextSibling;
    else First = node->m_nextSibling;
    if (node->m_nextSibling) node->m_nextSibling->m_prevSibling = node->m_prevSibling;
    else Last = node->m_prevSibling;
    node->m_prevSibling = node->m_nextSibling = nullptr;
    node->m_hookList = nullptr;
    --Count;
}

void SSceneNodeList::unlinkAll() {
    ISceneNode* n = First;
    while (n) {
        ISceneNode* next = n->m_nextSibling;
        n->m_prevSibling = n->m_nextSibling = nullptr;
        n->m_hookList = nullptr;
        n = next;
    }
    First = Last = nullptr;
    Count = 0;
}

// ---- construction ----

ISceneNode::ISceneNode(s32 id, const core::vector3df& position, const core::quaternion& rotation,
                       const core::vector3df& scale)
    : RelativeTranslation(position), RelativeRotation(rotation), RelativeScale(scale), ID(id) {
    ISceneNode::updateAbsolutePosition(false);
}

ISceneNode::~ISceneNode() {
    // Render lists that outlive a frame must not keep the node.
    if (CSceneManager* manager = getSceneManager()) manager->onNodeDestroyed(this);
    // Unlinks and releases the children, then marks the tree changed.
    ISceneNode::removeAll();
    if (TriangleSelector) TriangleSelector->drop();
    // The animators and attachments were released by onLastReference.
}

// Both lists are released here rather than in the destructor, where the derived parts of the node
// handed to onDetach would already be gone.
void ISceneNode::onLastReference() {
    removeAttachments();
    removeAnimators();
}

// ---- simple accessors ----

bool ISceneNode::onRegisterSceneNode() { return true; }
s32 ISceneNode::getRenderDataSortKey(void*) const { return -1; }
s32 ISceneNode::getBatchSize(void*) const { return UnbatchableSize; }
const c8* ISceneNode::getName() const { return Name.c_str(); }
void ISceneNode::setName(const c8* name) { Name = name ? name : ""; }
void ISceneNode::setName(const core::stringc& name) { Name = name; }
const core::matrix4& ISceneNode::getAbsoluteTransformation() const { return AbsoluteTransformation; }
void ISceneNode::setVisible(bool visible) { setFlag(ESNF_VISIBLE, visible); }
s32 ISceneNode::getID() const { return ID; }
void ISceneNode::setID(s32 id) { ID = id; }
const c8* ISceneNode::getUID() const { return ""; }
const c8* ISceneNode::getSID() const { return ""; }
boost::intrusive_ptr<video::CMaterial> ISceneNode::getMaterial(u32) { return nullptr; }
u32 ISceneNode::getMaterialCount() const { return 0; }
const core::vector3df& ISceneNode::getScale() const { return RelativeScale; }
const core::quaternion& ISceneNode::getRotation() const { return RelativeRotation; }
const core::vector3df& ISceneNode::getPosition() const { return RelativeTranslation; }
void* ISceneNode::getSourceData() const { return nullptr; }
const c8* ISceneNode::getSourceText() const { return nullptr; }
ITriangleSelector* ISceneNode::getTriangleSelector() const { return TriangleSelector; }
u32 ISceneNode::getType() const { return ESNT_UNKNOWN; }
ISceneNode* ISceneNode::clone() { return nullptr; }
void ISceneNode::setTag(s32 tag) { Tag = tag; }
s32 ISceneNode::getTag() const { return Tag; }
void ISceneNode::setCameraOffset(f32 offset) { CameraOffset = offset; }
f32 ISceneNode::getCameraOffset() const { return CameraOffset; }
void ISceneNode::setRenderingLayer(s32 layer) { RenderingLayer = layer; }
s32 ISceneNode::getRenderingLayer() const { return RenderingLayer; }
void ISceneNode::resetTransformation(bool) {}
void ISceneNode::onSceneManagerChanged() {}

// Like the setters for rotation and position, this touches no matrix; the flag makes the next
// getRelativeTransformation rebuild it, so several changes cost one rebuild.
void ISceneNode::setScale(const core::vector3df& scale) {
    RelativeScale = scale;
    Flags |= ESNF_SCALE_CHANGED;
}

void ISceneNode::setRotation(const core::quaternion& rotation) {
    RelativeRotation = rotation;
    Flags |= ESNF_ROTATION_CHANGED;
}

void ISceneNode::setPosition(const core::vector3df& position) {
    RelativeTranslation = position;
    Flags |= ESNF_POSITION_CHANGED;
}

void ISceneNode::setTriangleSelector(ITriangleSelector* selector) {
    // grab first: the new selector may be the one held
    if (selector) selector->grab();
    if (TriangleSelector) TriangleSelector->drop();
    TriangleSelector = selector;
}

core::vector3df ISceneNode::getAbsolutePosition() const {
    const core::matrix4& m = AbsoluteTransformation;
    return core::vector3df(m[12], m[13], m[14]);
}

// ---- matrices ----

void ISceneNode::buildRotationScale(core::matrix4& m, const core::quaternion& q, const core::vector3df& scale) {
    // Elements 12 to 14 are left for the caller to fill. The signs have to agree with
    // quaternionFromMatrix: m[4] - m[1] is 4 * Z * W here, and it takes Z from that.
    const f32 X = q.X, Y = q.Y, Z = q.Z, W = q.W;
    m[0] = 1.f - 2.f * Y * Y - 2.f * Z * Z;
    m[1] = 2.f * X * Y - 2.f * Z * W;
    m[2] = 2.f * X * Z + 2.f * Y * W;
    m[3] = 0.f;
    m[4] = 2.f * X * Y + 2.f * Z * W;
    m[5] = 1.f - 2.f * X * X - 2.f * Z * Z;
    m[6] = 2.f * Y * Z - 2.f * X * W;
    m[7] = 0.f;
    m[8] = 2.f * X * Z - 2.f * Y * W;
    m[9] = 2.f * Y * Z + 2.f * X * W;
    m[10] = 1.f - 2.f * X * X - 2.f * Y * Y;
    m[11] = 0.f;
    m[15] = 1.f;
    if (!(scale.X == 1.f && scale.Y == 1.f && scale.Z == 1.f)) {
        m[0] *= scale.X;
        m[1] *= scale.X;
        m[2] *= scale.X;
        m[4] *= scale.Y;
        m[5] *= scale.Y;
        m[6] *= scale.Y;
        m[8] *= scale.Z;
        m[9] *= scale.Z;
        m[10] *= scale.Z;
    }
}

// For a rotation matrix with a positive trace, s is 2 * W; otherwise the largest diagonal element
// picks the component found first, which keeps the divisor s away from zero. The identity has
// trace 3, so s = 2 and W = 1. A half turn about X has the diagonal 1, -1, -1, so the second
// branch gives s = 2 and X = 1.
core::quaternion ISceneNode::quaternionFromMatrix(const core::matrix4& m) {
    core::quaternion q;
    const f32 t = m[0] + m[5] + m[10];
    if (t > 0.f) {
        const f32 s = std::sqrt(t + 1.f);
        q.W = s / 2.f;
        const f32 f = 0.5f / s;
        q.X = (m[9] - m[6]) * f;
        q.Y = (m[2] - m[8]) * f;
        q.Z = (m[4] - m[1]) * f;
    } else if (m[0] > m[5] && m[0] > m[10]) {
        const f32 s = std::sqrt(1.f + m[0] - m[5] - m[10]);
        q.X = s / 2.f;
        const f32 f = 0.5f / s;
        q.Y = (m[1] + m[4]) * f;
        q.Z = (m[8] + m[2]) * f;
        q.W = (m[9] - m[6]) * f;
    } else if (m[5] > m[10]) {
        const f32 s = std::sqrt(1.f + m[5] - m[0] - m[10]);
        q.Y = s / 2.f;
        const f32 f = 0.5f / s;
        q.X = (m[1] + m[4]) * f;
        q.Z = (m[6] + m[9]) * f;
        q.W = (m[2] - m[8]) * f;
    } else {
        const f32 s = std::sqrt(1.f + m[10] - m[0] - m[5]);
        q.Z = s / 2.f;
        const f32 f = 0.5f / s;
        q.X = (m[2] + m[8]) * f;
        q.Y = (m[6] + m[9]) * f;
        q.W = (m[4] - m[1]) * f;
    }
    q.normalize();
    return q;
}

const core::matrix4& ISceneNode::getRelativeTransformation() {
    if (!(Flags & kChangedBits)) return RelativeTransformation;
    if (Flags & (ESNF_SCALE_CHANGED | ESNF_ROTATION_CHANGED))
        buildRotationScale(RelativeTransformation, RelativeRotation, RelativeScale);
    RelativeTransformation[12] = RelativeTranslation.X;
    RelativeTransformation[13] = RelativeTranslation.Y;
    RelativeTransformation[14] = RelativeTranslation.Z;
    RelativeTransformation.setDefinitelyIdentityMatrix(false);
    // ESNF_RELATIVE_REBUILT records the rebuild for updateAbsolutePosition: if something else asks
    // for the local matrix first, the world matrix is still known to be out of date.
    Flags = (Flags & ~0x01Eu) | ESNF_RELATIVE_REBUILT;
    return RelativeTransformation;
}

void ISceneNode::setRelativeTransformation(const core::matrix4& m) {
    setPosition(core::vector3df(m[12], m[13], m[14]));
    setRotation(quaternionFromMatrix(m));
    setScale(core::vector3df(core::vector3df(m[0], m[1], m[2]).getLength(),
                             core::vector3df(m[4], m[5], m[6]).getLength(),
                             core::vector3df(m[8], m[9], m[10]).getLength()));
    RelativeTransformation = m;
    Flags = (Flags & ~0x01Eu) | ESNF_RELATIVE_REBUILT;
}

// Works backwards from a world matrix: the parent's inverse times m gives the local matrix, which
// is then split into position, scale and rotation. With a parent that only moves X by 10 and m at
// X 16, the local X becomes 6.
void ISceneNode::setAbsoluteTransformation(const core::matrix4& m) {
    AbsoluteTransformation = m;
    core::matrix4 r = m;
    if (Parent) {
        // A parent matrix without inverse leaves the matrix as the relative one.
        core::matrix4 inverse;
        if (Parent->getAbsoluteTransformation().getInverse(inverse)) r.setProduct(inverse, m);
    }
    RelativeTransformation = r;
    RelativeTranslation.set(r[12], r[13], r[14]);
    core::matrix4 work;
    f32 scale[3];
    for (u32 i = 0; i < 3; ++i) {
        const core::vector3df axis(r[4 * i], r[4 * i + 1], r[4 * i + 2]);
        scale[i] = axis.getLength();
        // a flattened axis keeps the identity row instead of dividing by zero
        if (scale[i] == 0.f) continue;
        work[4 * i] = axis.X / scale[i];
        work[4 * i + 1] = axis.Y / scale[i];
        work[4 * i + 2] = axis.Z / scale[i];
    }
    RelativeScale.set(scale[0], scale[1], scale[2]);
    RelativeRotation = quaternionFromMatrix(work);
    Flags |= ESNF_ABSOLUTE_CHANGED;
}

// A node is recomputed when its parent's world matrix changed or its own bits ask for it. The
// ESNF_ABSOLUTE_CHANGED raised here then does the same for its children, which is why they come
// after the node itself.
void ISceneNode::updateAbsolutePosition(bool recursive) {
    bool recomputed = false;
    if (!Parent) {
        if (Flags & kRecomputeBits) {
            AbsoluteTransformation = getRelativeTransformation();
            recomputed = true;
        }
    } else if ((Parent->Flags & ESNF_ABSOLUTE_CHANGED) || (Flags & kRecomputeBits)) {
        const core::matrix4& relative = getRelativeTransformation();
        multiplyAffineParts(AbsoluteTransformation, Parent->getAbsoluteTransformation(), relative);
        recomputed = true;
    }
    if (recomputed) Flags = (Flags & ~0x170u) | ESNF_ABSOLUTE_CHANGED | ESNF_BOX_STALE;
    if (recursive)
        for (ISceneNode* child : Children) child->updateAbsolutePosition(true);
}

// The world box is computed at the first call after the matrix was recomputed, then kept. The
// matrix is not refreshed here, so after a move updateAbsolutePosition has to come first.
const core::aabbox3df& ISceneNode::getTransformedBoundingBox() {
    if (Flags & ESNF_BOX_STALE) {
        TransformedBoundingBox = getBoundingBox();
        AbsoluteTransformation.transformBoxEx(TransformedBoundingBox);
        Flags &= ~static_cast<u32>(ESNF_BOX_STALE);
    }
    return TransformedBoundingBox;
}

// ---- animation walks ----

void ISceneNode::onAnimate(u32 timeMs) {
    // A hidden node is still animated unless ESNF_ANIMATE_ONLY_VISIBLE is set. Either return skips
    // the whole subtree and leaves the flags as they are.
    if ((Flags & ESNF_ANIMATE_ONLY_VISIBLE) && !(Flags & ESNF_VISIBLE)) return;
    if (!(Flags & ESNF_ANIMATION_ENABLED)) return;
    for (auto it = Animators.begin(); it != Animators.end(); ++it) (*it)->animateNode(this, timeMs);
    // Animators may have moved the node, so the matrix is refreshed after them and before the
    // children, which read it.
    updateAbsolutePosition(false);
    for (ISceneNode* child = Children.First; child; child = child->m_nextSibling) child->onAnimate(timeMs);
    // Cleared only after the children have seen it; any earlier, they would miss the parent's
    // move.
    Flags &= ~static_cast<u32>(ESNF_ABSOLUTE_CHANGED);
}

void ISceneNode::onPostAnimate(u32 timeMs) {
    // Stricter than onAnimate: a hidden node is skipped with its subtree whatever
    // ESNF_ANIMATE_ONLY_VISIBLE says.
    if ((Flags & (ESNF_VISIBLE | ESNF_ANIMATION_ENABLED)) != (ESNF_VISIBLE | ESNF_ANIMATION_ENABLED)) return;
    for (auto it = Animators.begin(); it != Animators.end(); ++it) (*it)->onPostAnimate(timeMs);
    for (ISceneNode* child = Children.First; child; child = child->m_nextSibling) child->onPostAnimate(timeMs);
}

// ---- children ----

void ISceneNode::addChild(ISceneNode* child) {
    if (!child) return;
    // The node itself and its ancestors would close a loop.
    for (const ISceneNode* p = this; p; p = p->Parent)
        if (p == child) return;
    // This reference becomes the list's own. It is taken before remove, because the old parent may
    // hold the last one and its drop would destroy the child.
    child->grab();
    child->remove();
    if (child->m_hookList) {
        // still in a list without a parent: a scene manager's root
        child->drop();
        return;
    }
    Children.pushBack(child);
    // The child's Parent is null by now, so the remove inside setParentInternal does nothing and
    // the new link stays in place.
    child->setParentInternal(this);
    if (CSceneManager* manager = getSceneManager()) manager->markTreeChanged();
}

void ISceneNode::setParentInternal(ISceneNode* parent) {
    // Guards the node while remove may drop the old parent's reference; the matching drop is
    // therefore the last step.
    grab();
    remove();
    Parent = parent;
    Flags |= ESNF_PARENT_CHANGED;
    if (parent && parent->getSceneManager() != getSceneManager()) setSceneManager(parent->getSceneManager());
    drop();
}

// Unlinking and clearing Parent come before drop, which may destroy the child. A null or a node of
// another parent is refused with false, and nothing changes.
bool ISceneNode::removeChild(ISceneNode* child) {
    if (!child || child->Parent != this) return false;
    Children.unlink(child);
    child->Parent = nullptr;
    child->drop();
    return true;
}

void ISceneNode::removeAll() {
    ISceneNode* child = Children.First;
    // The list is emptied before the first drop, so code run by a dying child finds no
    // half-released list. The successor is saved early because child may be gone after its drop.
    Children.First = Children.Last = nullptr;
    Children.Count = 0;
    while (child) {
        ISceneNode* next = child->m_nextSibling;
        child->m_prevSibling = child->m_nextSibling = nullptr;
        child->m_hookList = nullptr;
        child->Parent = nullptr;
        child->drop();
        child = next;
    }
    if (CSceneManager* manager = getSceneManager()) manager->markTreeChanged();
}

// May destroy this node if the parent held the last reference; a caller that goes on using it
// needs its own, as in addChild.
void ISceneNode::remove() {
    if (Parent) Parent->removeChild(this);
}

// ---- animators and attachments ----

void ISceneNode::addAnimator(ISceneNodeAnimator* animator) {
    if (!animator) return;
    Animators.push_back(animator);
    animator->grab();
    animator->onAttach(this);
}

void ISceneNode::removeAnimator(ISceneNodeAnimator* animator) { detachOne(this, Animators, animator); }

void ISceneNode::removeAnimators() { detachAll(this, Animators); }

void ISceneNode::addAttachment(ISceneNodeAnimator* attachment) {
    if (!attachment) return;
    for (ISceneNodeAnimator* a : Attachments)
        if (a == attachment) return;
    Attachments.push_back(attachment);
    attachment->grab();
}

void ISceneNode::removeAttachment(ISceneNodeAnimator* attachment) { detachOne(this, Attachments, attachment); }

void ISceneNode::removeAttachments() { detachAll(this, Attachments); }

// ---- searches ----

ISceneNode* ISceneNode::getSceneNodeFromName(const c8* name) {
    if (!name) return nullptr;
    // The walk starts with this node, so it can return itself; among equal names, the first in
    // pre-order wins.
    return walkSubtree(this, [name](ISceneNode* n) { return scene_node::equalsIgnoreCase(n->getName(), name); });
}

ISceneNode* ISceneNode::getSceneNodeFromUID(const c8* uid) {
    if (!uid) return nullptr;
    return walkSubtree(this, [uid](ISceneNode* n) { return scene_node::equalsIgnoreCase(n->getUID(), uid); });
}

ISceneNode* ISceneNode::getSceneNodeFromSID(const c8* sid) {
    if (!sid) return nullptr;
    return walkSubtree(this, [sid](ISceneNode* n) { return scene_node::equalsIgnoreCase(n->getSID(), sid); });
}

ISceneNode* ISceneNode::getSceneNodeFromType(u32 type) {
    return walkSubtree(this, [type](ISceneNode* n) { return type == ESNT_ANY || n->getType() == type; });
}

void ISceneNode::getSceneNodesFromType(u32 type, core::array<ISceneNode*>& out) {
    walkSubtree(this, [type, &out](ISceneNode* n) {
        if (type == ESNT_ANY || n->getType() == type) out.push_back(n);
        // Returning false for each node keeps the walk going, so all matches are collected; out is
        // added to, not cleared.
        return false;
    });
}

// ---- manager ----

void ISceneNode::setSceneManager(CSceneManager* manager) {
    SceneManager = manager;
    m_managerLink = manager ? manager->getLink() : nullptr;
    // Children are switched before the hook runs, so onSceneManagerChanged sees a subtree that
    // already has the new manager.
    for (ISceneNode* child = Children.First; child; child = child->m_nextSibling) child->setSceneManager(manager);
    onSceneManagerChanged();
}

void ISceneNode::forgetSceneManager() {
    walkSubtree(this, [](ISceneNode* n) {
        n->SceneManager = nullptr;
        n->m_managerLink.reset();
        return false;
    });
}

void ISceneNode::setExtraPass(bool on) {
    setFlag(ESNF_EXTRA_PASS, on);
    for (ISceneNode* child = Children.First; child; child = child->m_nextSibling) child->setExtraPassRecursive(on);
}

void ISceneNode::setExtraPassRecursive(bool on) {
    for (ISceneNode* child = Children.First; child; child = child->m_nextSibling) child->setExtraPassRecursive(on);
}

// ---- cloning ----

void ISceneNode::cloneMembers(const ISceneNode* source) {
    // Copying a node onto itself would append to the child list being walked.
    if (!source || source == this) return;
    Name = source->Name;
    AbsoluteTransformation = source->AbsoluteTransformation;
    RelativeTransformation = source->RelativeTransformation;
    RelativeTranslation = source->RelativeTranslation;
    RelativeRotation = source->RelativeRotation;
    RelativeScale = source->RelativeScale;
    ID = source->ID;
    setTriangleSelector(source->TriangleSelector);
    AutomaticCulling = source->AutomaticCulling;
    // The world box is not copied, so the copy computes its own.
    Flags = source->Flags | ESNF_BOX_STALE;
    // Cleared before children are added, so that addChild neither hands them the source's manager
    // nor reports a tree change to it.
    SceneManager = nullptr;
    m_managerLink.reset();

    for (ISceneNode* child = source->Children.First; child; child = child->m_nextSibling) {
        // A child whose class cannot be copied is left out.
        ISceneNode* copy = child->clone();
        if (!copy) continue;
        addChild(copy);
        // addChild took its own reference, so the one from clone is given back; otherwise the copy
        // would never be freed. Animators follow the same pattern below.
        copy->drop();
    }
    for (ISceneNodeAnimator* a : source->Animators) {
        ISceneNodeAnimator* copy = a->clone();
        if (!copy) continue;
        addAnimator(copy);
        copy->drop();
    }
}

// ---- attributes ----

void ISceneNode::serializeAttributes(io::IAttributes* out, const io::SAttributeOptions* options) const {
    if (!out) return;
    out->addString("Name", Name.c_str(), false);
    out->addInt("Id", ID, false);
    out->addVector3d("Position", getPosition(), false);
    out->addQuaternion("Rotation", getRotation(), false);
    out->addVector3d("Scale", getScale(), false);
    out->addBool("Visible", (Flags & ESNF_VISIBLE) != 0, false);
    out->addEnumByIndex("AutomaticCulling", AutomaticCulling, AutomaticCullingNames, false);
    out->addBool("IsDebugObject", (Flags & ESNF_DEBUG_OBJECT) != 0, false);
    // These two entries are written only for this option value, and deserializeAttributes tests
    // the same condition; the two must stay in step.
    if (options && options->Flags == 2) {
        out->addFloat("Camera Offset", getCameraOffset(), false);
        out->addInt("Rendering Layer", getRenderingLayer(), false);
    }
}

void ISceneNode::deserializeAttributes(io::IAttributes* in, const io::SAttributeOptions* options) {
    if (!in) return;
    Name = in->getString("Name");
    ID = in->getInt("Id");
    setPosition(in->getVector3d("Position"));

    core::quaternion rotation;
    const wchar_t* kind = in->getAttributeTypeName("Rotation");
    // A rotation stored as a vector holds Euler angles in degrees, so it is converted: 90 becomes
    // about 1.5708 radians. Any other type is read as a quaternion.
    if (kind && std::wcscmp(kind, L"vector3d") == 0) {
        const core::vector3df degrees = in->getVector3d("Rotation");
        rotation = eulerToQuaternion(degrees.X * kDegToRad, degrees.Y * kDegToRad, degrees.Z * kDegToRad);
    } else {
        rotation = in->getQuaternion("Rotation");
    }
    setRotation(rotation);

    setScale(in->getVector3d("Scale"));
    setVisible(in->getBool("Visible"));
    AutomaticCulling = in->getEnumIndex("AutomaticCulling", AutomaticCullingNames);
    setFlag(ESNF_DEBUG_OBJECT, in->getBool("IsDebugObject"));
    if (options && options->Flags == 2) {
        setCameraOffset(in->getFloat("Camera Offset"));
        setRenderingLayer(in->getInt("Rendering Layer"));
    }
    // The setters only raised flags; this brings the world matrix up to date. Children are not
    // visited and follow at a later update.
    updateAbsolutePosition(false);
}

} // namespace zorvik::scene
