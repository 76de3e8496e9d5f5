// Base of every object in the scene graph: its place in the tree, its relative and absolute
// transforms (rebuilt lazily), a cached world box, animators and attachments, a triangle
// selector, searches, cloning support and the exchange of its state as attributes.
#pragma once

#include "CMatrix4.h"
#include "IAttributeExchangingObject.h"
#include "aabbox3d.h"
#include "quaternion.h"
#include "vector3d.h"
#include "video/CMaterial.h"
#include "zorvikString.h"

#include <list>

#include <boost/intrusive_ptr.hpp>

namespace zorvik::io {
class IAttributes;
}

namespace zorvik::scene {

class CSceneManager;
class ISceneNode;
class ISceneNodeAnimator;
class ITriangleSelector;

// Four ASCII characters, the first in the lowest byte.
constexpr u32 makeSceneNodeType(char c0, char c1, char c2, char c3) {
    return static_cast<u32>(static_cast<u8>(c0)) | (static_cast<u32>(static_cast<u8>(c1)) << 8) |
           (static_cast<u32>(static_cast<u8>(c2)) << 16) | (static_cast<u32>(static_cast<u8>(c3)) << 24);
}

enum ESCENE_NODE_TYPE : u32 {
    ESNT_UNKNOWN = makeSceneNodeType('u', 'n', 'k', 'n'),
    // Wildcard of the type searches; never a node's own type.
    ESNT_ANY = makeSceneNodeType('a', 'n', 'y', '_'),
    ESNT_SCENE_MANAGER = makeSceneNodeType('s', 'm', 'g', 'r'),
    ESNT_EMPTY = makeSceneNodeType('e', 'm', 't', 'y'),
    ESNT_DUMMY_TRANSFORMATION = makeSceneNodeType('d', 'm', 'm', 'y'),
    ESNT_CAMERA = makeSceneNodeType('c', 'a', 'm', '_'),
    ESNT_LIGHT = makeSceneNodeType('l', 'g', 'h', 't'),
    ESNT_MESH = makeSceneNodeType('m', 'e', 's', 'h'),
    ESNT_ANIMATED_MESH = makeSceneNodeType('a', 'm', 's', 'h'),
    ESNT_BATCH = makeSceneNodeType('b', 'a', 's', 'n'),
    ESNT_BATCH_GRID = makeSceneNodeType('b', 'g', 's', 'n'),
    ESNT_TEXT = makeSceneNodeType('t', 'e', 'x', 't'),
    ESNT_SKY_BOX = makeSceneNodeType('s', 'k', 'y', '_')
};

// Bits of a node's flag word.
enum E_SCENE_NODE_FLAG : u32 {
    ESNF_VISIBLE = 0x001,
    ESNF_SCALE_CHANGED = 0x002,
    ESNF_ROTATION_CHANGED = 0x004,
    ESNF_POSITION_CHANGED = 0x008,
    // The relative matrix was rebuilt or replaced since the absolute matrix was computed.
    ESNF_RELATIVE_REBUILT = 0x010,
    // The absolute matrix changed during the current animation walk.
    ESNF_ABSOLUTE_CHANGED = 0x020,
    ESNF_PARENT_CHANGED = 0x040,
    // Not written to scene files.
    ESNF_DEBUG_OBJECT = 0x080,
    ESNF_BOX_STALE = 0x100,
    ESNF_ANIMATION_ENABLED = 0x200,
    ESNF_ANIMATE_ONLY_VISIBLE = 0x400,
    // Mesh-like nodes also register in the view pass.
    ESNF_EXTRA_PASS = 0x800,
    ESNF_DEFAULT = 0x60F
};

// Automatic-culling modes; the first five are named in attributes.
enum E_CULLING_TYPE : s32 {
    EAC_UNNAMED = -1,
    EAC_OFF = 0,
    EAC_BOX = 1,
    EAC_FRUSTUM_BOX = 2,
    EAC_FRUSTUM_SPHERE = 3,
    EAC_FRUSTUM_BOX_3 = 4,
    // Box overlap, then the left, right and far planes only; set from code only.
    EAC_BOX_THREE_PLANES = 8
};

// The culling names in attribute order, ending with a null entry.
extern const c8* const AutomaticCullingNames[];

// A node list linked through a hook inside each node, in order of attachment.
class SSceneNodeList {
public:
    class iterator {
    public:
        explicit iterator(ISceneNode* node) : m_node(node) {}
        ISceneNode* operator*() const { return m_node; }
        iterator& operator++();
        bool operator==(const iterator& o) const { return m_node == o.m_node; }
        bool operator!=(const iterator& o) const { return m_node != o.m_node; }

    private:
        ISceneNode* m_node;
    };

    SSceneNodeList() = default;
    SSceneNodeList(const SSceneNodeList&) = delete;
    SSceneNodeList& operator=(const SSceneNodeList&) = delete;

    u32 size() const { return Count; }
    bool empty() const { return Count == 0; }
    ISceneNode* front() const { return First; }
    ISceneNode* back() const { return Last; }
    iterator begin() const { return iterator(First); }
    iterator end() const { return iterator(nullptr); }

    // The node must not be in a list.
    void pushBack(ISceneNode* node);
    // The node must be in this list.
    void unlink(ISceneNode* node);
    // Unlinks every node without touching references.
    void unlinkAll();

    u32 Count = 0;
    ISceneNode* First = nullptr;
    ISceneNode* Last = nullptr;
};

using SAnimatorList = std::list<ISceneNodeAnimator*, core::SAllocator<ISceneNodeAnimator*>>;

// Shared between a scene manager and the nodes that name it; the manager clears it when it is
// destroyed, so nodes that outlive it (detached ones included) stop reaching it.
struct SSceneManagerLink : public IReferenceCounted {
    explicit SSceneManagerLink(CSceneManager* manager) : Manager(manager) {}
    CSceneManager* Manager;
};

// Euler angles in radians to a quaternion: half angles in f32, sines and cosines in f64,
// normalised when the squared length is not exactly 1.
core::quaternion eulerToQuaternion(f32 x, f32 y, f32 z);

class ISceneNode : public virtual io::IAttributeExchangingObject {
public:
    // A batch size above any batch limit.
    static constexpr s32 UnbatchableSize = 0x7fffffff;

    ISceneNode(s32 id, const core::vector3df& position, const core::quaternion& rotation,
               const core::vector3df& scale);
    ISceneNode(const ISceneNode&) = delete;
    ISceneNode& operator=(const ISceneNode&) = delete;

    // Name, id, position, rotation, scale, visibility, culling mode, debug flag; with editor
    // options (mode 2) also the camera offset and rendering layer.
    void serializeAttributes(io::IAttributes* out, const io::SAttributeOptions* options = nullptr) const override;
    void deserializeAttributes(io::IAttributes* in, const io::SAttributeOptions* options = nullptr) override;
    ~ISceneNode() override;

    // The node registers its render entries; true lets the walk enter the children.
    virtual bool onRegisterSceneNode();
    virtual void onAnimate(u32 timeMs);
    virtual void onPostAnimate(u32 timeMs);
    virtual void render(void* renderData) = 0;
    virtual s32 getRenderDataSortKey(void* renderData) const;
    // Vertices the node draws for the render data, which the game's list drawing compares with
    // the driver's batch limit; nodes that draw no plain mesh answer UnbatchableSize.
    virtual s32 getBatchSize(void* renderData) const;
    virtual const c8* getName() const;
    virtual void setName(const c8* name);
    virtual void setName(const core::stringc& name);
    // Object-space box.
    virtual const core::aabbox3df& getBoundingBox() const = 0;
    // World box, recomputed when stale.
    virtual const core::aabbox3df& getTransformedBoundingBox();
    virtual const core::matrix4& getAbsoluteTransformation() const;
    virtual void setAbsoluteTransformation(const core::matrix4& matrix);
    // Rebuilt from position, rotation and scale when one of them changed.
    virtual const core::matrix4& getRelativeTransformation();
    virtual void setRelativeTransformation(const core::matrix4& matrix);
    virtual void setVisible(bool visible);
    virtual s32 getID() const;
    virtual void setID(s32 id);
    virtual const c8* getUID() const;
    virtual const c8* getSID() const;
    // Appends the child (detaching it from any parent first); null, the node itself and its
    // ancestors are refused.
    virtual void addChild(ISceneNode* child);
    virtual bool removeChild(ISceneNode* child);
    virtual void removeAll();
    virtual void remove();
    virtual void addAnimator(ISceneNodeAnimator* animator);
    virtual void removeAnimator(ISceneNodeAnimator* animator);
    virtual void removeAnimators();
    virtual void addAttachment(ISceneNodeAnimator* attachment);
    virtual void removeAttachment(ISceneNodeAnimator* attachment);
    virtual void removeAttachments();
    virtual boost::intrusive_ptr<video::CMaterial> getMaterial(u32 index);
    virtual u32 getMaterialCount() const;
    virtual void onReservedA(s32) {}
    virtual const core::vector3df& getScale() const;
    virtual void setScale(const core::vector3df& scale);
    virtual const core::quaternion& getRotation() const;
    virtual void setRotation(const core::quaternion& rotation);
    virtual const core::vector3df& getPosition() const;
    virtual void setPosition(const core::vector3df& position);
    virtual void* getSourceData() const;
    virtual const c8* getSourceText() const;
    // The node's user text from its scene file (the same text); null when it has none.
    const c8* getUserText() const { return getSourceText(); }
    virtual ITriangleSelector* getTriangleSelector() const;
    virtual void setTriangleSelector(ITriangleSelector* selector);
    virtual void updateAbsolutePosition(bool recursive = false);
    virtual u32 getType() const;
    // A new node (count 1) of the same class; null for classes that cannot be copied.
    virtual ISceneNode* clone();
    virtual void setTag(s32 tag);
    virtual s32 getTag() const;
    virtual void setCameraOffset(f32 offset);
    virtual f32 getCameraOffset() const;
    virtual void setRenderingLayer(s32 layer);
    virtual s32 getRenderingLayer() const;
    virtual void onReservedB(s32) {}
    virtual void resetTransformation(bool recursive);
    virtual void setExtraPassRecursive(bool on);
    virtual void onReservedC(s32) {}
    virtual void onSceneManagerChanged();

    void setAutomaticCulling(s32 mode) { AutomaticCulling = mode; }
    // Virtual so that a node whose culling follows outside data can bring it up to date first.
    virtual s32 getAutomaticCulling() const { return AutomaticCulling; }
    void setDebugObject(bool on) { setFlag(ESNF_DEBUG_OBJECT, on); }
    bool isDebugObject() const { return (Flags & ESNF_DEBUG_OBJECT) != 0; }
    bool isVisible() const { return (Flags & ESNF_VISIBLE) != 0; }
    u32 getFlags() const { return Flags; }
    void setFlag(u32 bits, bool on) { Flags = on ? (Flags | bits) : (Flags & ~bits); }

    ISceneNode* getParent() const { return Parent; }
    const SSceneNodeList& getChildren() const { return Children; }
    const SAnimatorList& getAnimators() const { return Animators; }
    const SAnimatorList& getAttachments() const { return Attachments; }
    // The next and previous node in the list this node is linked into.
    ISceneNode* getNextSibling() const { return m_nextSibling; }
    ISceneNode* getPreviousSibling() const { return m_prevSibling; }
    // Null once the manager is gone.
    CSceneManager* getSceneManager() const { return m_managerLink && m_managerLink->Manager ? SceneManager : nullptr; }

    core::vector3df getAbsolutePosition() const;
    void setPosition(f32 x, f32 y, f32 z) { setPosition(core::vector3df(x, y, z)); }

    // Pre-order searches of the subtree from this node; names compare ignoring ASCII case.
    ISceneNode* getSceneNodeFromName(const c8* name);
    ISceneNode* getSceneNodeFromUID(const c8* uid);
    ISceneNode* getSceneNodeFromSID(const c8* sid);
    ISceneNode* getSceneNodeFromType(u32 type);
    void getSceneNodesFromType(u32 type, core::array<ISceneNode*>& out);

    // Sets the manager of the subtree, then runs each node's hook after its subtree.
    void setSceneManager(CSceneManager* manager);
    // Flag 0x800 on this node, then setExtraPassRecursive on each child.
    void setExtraPass(bool on);

protected:
    // Copies the state of source into this fresh copy: name, matrices, transform, id, selector,
    // culling, flags, then copies of the children and animators.
    void cloneMembers(const ISceneNode* source);
    void setParentInternal(ISceneNode* parent);

    // Rotation and scale part of a relative matrix from a quaternion and a scale.
    static void buildRotationScale(core::matrix4& m, const core::quaternion& q, const core::vector3df& scale);
    // The rotation of a matrix's upper 3x3 part as it stands (not normalised first).
    static core::quaternion quaternionFromMatrix(const core::matrix4& m);

    void onLastReference() override;

private:
    friend class SSceneNodeList;
    friend class CSceneManager;

    ISceneNode* m_nextSibling = nullptr;
    ISceneNode* m_prevSibling = nullptr;
    // The list the hook is linked into (a parent's children or a manager's root list).
    SSceneNodeList* m_hookList = nullptr;
    boost::intrusive_ptr<SSceneManagerLink> m_managerLink;

    // Clears the manager of the subtree without running the hooks.
    void forgetSceneManager();

protected:
    core::stringc Name;
    core::matrix4 AbsoluteTransformation;
    core::matrix4 RelativeTransformation;
    core::vector3df RelativeTranslation;
    core::quaternion RelativeRotation;
    core::vector3df RelativeScale;
    core::aabbox3df TransformedBoundingBox;
    ISceneNode* Parent = nullptr;
    SSceneNodeList Children;
    SAnimatorList Animators;
    SAnimatorList Attachments;
    s32 ID;
    // Read through getSceneManager, which knows whether the manager still exists.
    CSceneManager* SceneManager = nullptr;
    ITriangleSelector* TriangleSelector = nullptr;
    s32 AutomaticCulling = EAC_OFF;
    u32 Flags = ESNF_DEFAULT;
    s32 Tag = 0;
    f32 CameraOffset = 0.f;
    s32 RenderingLayer = 0;
};

inline SSceneNodeList::iterator& SSceneNodeList::iterator::operator++() {
    m_node = m_node->getNextSibling();
    return *this;
}

} // namespace zorvik::scene
