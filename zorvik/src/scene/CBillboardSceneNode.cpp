/*
 * Draws a textured, coloured quad that turns to face the active camera. The constructor fixes
 * texture coordinates and colours per corner and sets up a client-side vertex buffer from the
 * Vertices array. Registration queues the node with its material, and render then computes the
 * four corners in world space from the camera's view and up vectors before drawing them as a
 * triangle strip. Corner order is shared between the constructor and render, so the two must
 * change together.
 */
#include "scene/CBillboardSceneNode.h"

#include "IAttributes.h"
#include "scene/CSceneManager.h"
#include "scene/ICameraSceneNode.h"
#include "video/IVideoDriver.h"

namespace zorvik::scene {

namespace {

// The rotation of the node's relative matrix applied to a vector.
core::vector3df rotateByQuaternion(const core::vector3df& o, const core::quaternion& r) {
    // Expects a unit quaternion. The vector comes first in both cross products, which sets the
    // direction of the turn: with r = (0, 0, 0.7071, 0.7071), a quarter turn about Z, (1, 0, 0)
    // becomes (0, -1, 0).
    const core::vector3df q(r.X, r.Y, r.Z);
    const core::vector3df oq = o.crossProduct(q);
    return o + oq * (2.f * r.W) + oq.crossProduct(q) * 2.f;
}

} // namespace

CBillboardSceneNode::CBillboardSceneNode(video::IVideoDriver* driver, s32 id, const core::vector3df& position,
                                         const core::dimension2df& size, video::SColor top, video::SColor bottom)
    : IBillboardSceneNode(id, position, core::quaternion(0.f, 0.f, 0.f, 1.f), core::vector3df(1.f, 1.f, 1.f)) {
    setSize(size);

    static constexpr f32 TexCoords[4][2] = {{1.f, 1.f}, {1.f, 0.f}, {0.f, 1.f}, {0.f, 0.f}};
    for (u32 i = 0; i < 4; ++i) {
        Vertices[i].TCoords[0] = TexCoords[i][0];
        Vertices[i].TCoords[1] = TexCoords[i][1];
    }
    // Corners 1 and 3 are the ones render places on the side of the camera's up vector, 0 and 2
    // the ones opposite, which also matches the second texture coordinate: 0 at the top, 1 at the
    // bottom.
    Vertices[1].Color = Vertices[3].Color = top;
    Vertices[0].Color = Vertices[2].Color = bottom;

    const u32 normalAndColour =
        video::getVertexAttributeMask(video::EVA_NORMAL) | video::getVertexAttributeMask(video::EVA_COLOR0);
    Streams = video::CVertexStreams::allocateWithCount(1, normalAndColour);
    if (!driver || !Streams) return;
    boost::intrusive_ptr<video::IBuffer> buffer;
    driver->createBuffer(buffer, video::EBT_VERTEX, video::EBU_CLIENT_ONLY, sizeof(Vertices), Vertices, false);
    if (!buffer) return;
    // The vertex count is set last, after the buffer is attached, because render takes a count of
    // zero to mean that there is nothing to draw.
    Streams->setupInterleaved(buffer.get(), Streams->getAttributeMask());
    Streams->setVertexCount(4);
}

CBillboardSceneNode::~CBillboardSceneNode() {
    Streams.reset();
    Material.reset();
}

// A zero width or height is replaced by 1, so the stored size never has a zero side. The box is a
// cube around the node's origin and therefore does not depend on where the quad faces: size (4, 2)
// gives edges at -1 and 1.
void CBillboardSceneNode::setSize(const core::dimension2df& size) {
    Size = size;
    if (Size.Width == 0.f) Size.Width = 1.f;
    if (Size.Height == 0.f) Size.Height = 1.f;
    // Read after storing: the corrected values when size is Size itself.
    const f32 extent = (size.Width + size.Height) / 6.f;
    BBox.MinEdge.set(-extent, -extent, -extent);
    BBox.MaxEdge.set(extent, extent, extent);
}

void CBillboardSceneNode::setColor(const video::SColor& color) {
    for (SVertex& v : Vertices) v.Color = color;
}

void CBillboardSceneNode::setColor(const video::SColor& top, const video::SColor& bottom) {
    Vertices[1].Color = Vertices[2].Color = top;
    Vertices[0].Color = Vertices[3].Color = bottom;
}

void CBillboardSceneNode::getColor(video::SColor& top, video::SColor& bottom) const {
    top = Vertices[1].Color;
    bottom = Vertices[0].Color;
}

void CBillboardSceneNode::serializeAttributes(io::IAttributes* out, const io::SAttributeOptions* options) const {
    if (!out) return;
    ISceneNode::serializeAttributes(out, options);
    out->addFloat("Width", Size.Width);
    out->addFloat("Height", Size.Height);
    out->addColor("Shade_Top", Vertices[1].Color);
    out->addColor("Shade_Down", Vertices[0].Color);
}

void CBillboardSceneNode::deserializeAttributes(io::IAttributes* in, const io::SAttributeOptions* options) {
    if (!in) return;
    ISceneNode::deserializeAttributes(in, options);
    Size.Width = in->getFloat("Width");
    Size.Height = in->getFloat("Height");
    Vertices[1].Color = in->getColor("Shade_Top");
    Vertices[0].Color = in->getColor("Shade_Down");
    // Passing the member itself sends the loaded values through the zero check and rebuilds the
    // box from the result: a loaded (0, 5) becomes (1, 5) with an extent of 1.
    setSize(Size);
}

bool CBillboardSceneNode::onRegisterSceneNode() {
    // The value 1 is a flag and not an address: render tests it for null and never dereferences
    // it.
    if (CSceneManager* manager = getSceneManager())
        manager->registerNodeForRendering(this, Material, reinterpret_cast<void*>(1), ENP_AUTOMATIC);
    return true;
}

void CBillboardSceneNode::render(void* renderData) {
    CSceneManager* manager = getSceneManager();
    ICameraSceneNode* camera = manager ? manager->getActiveCamera() : nullptr;
    video::IVideoDriver* driver = manager ? manager->CurrentDriver : nullptr;
    if (!camera || !driver) return;

    const core::vector3df position = getAbsolutePosition();
    const core::vector3df cameraPosition = camera->getAbsolutePosition();
    const core::vector3df up = camera->getUpVector();

    // The view direction is the camera's own, not the line from camera to node, so billboards seen
    // by one camera share the same facing before their own rotation is applied.
    core::vector3df view = camera->getTarget() - cameraPosition;
    view.normalize();

    core::vector3df horizontal = view.crossProduct(up);
    if (horizontal.getLength() == 0.f) horizontal = up;
    horizontal.normalize();
    horizontal *= Size.Width * 0.5f;

    // This vector points away from up. With view (0, 0, 1), up (0, 1, 0) and size (4, 2),
    // horizontal is (-2, 0, 0) and vertical is (0, -1, 0), so corner 1, horizontal - vertical,
    // lands at (-2, 1, 0), on the upper edge.
    core::vector3df vertical = view.crossProduct(horizontal);
    vertical.normalize();
    vertical *= Size.Height * 0.5f;

    const core::vector3df offsets[4] = {horizontal + vertical, horizontal - vertical, -horizontal + vertical,
                                        -horizontal - vertical};
    for (u32 i = 0; i < 4; ++i) {
        Vertices[i].Normal = -view;
        Vertices[i].Pos = position + rotateByQuaternion(offsets[i], RelativeRotation);
    }

    // Without a vertex buffer (no driver at construction) there is nothing to draw.
    if (!renderData || !Streams || Streams->getVertexCount() == 0) return;

    // The corners already include the absolute position, so any other world matrix would move them
    // a second time.
    driver->setTransform(video::ETS_WORLD, core::kIdentityMatrix);
    driver->setMaterial(Material, Material ? Material->getTechnique() : video::CMaterial::InvalidTechnique, nullptr);
    driver->drawMeshBuffer(Streams, video::SPrimitiveStream(nullptr, 0, 4, 0, 4, video::EIT_NONE,
                                                            video::EPT_TRIANGLE_STRIP));
}

ISceneNode* CBillboardSceneNode::clone() {
    CSceneManager* manager = getSceneManager();
    // The copy's vertex buffer is created through the manager's driver, so a node without a
    // manager cannot be cloned.
    if (!manager) return nullptr;
    const video::SColor white(255, 255, 255, 255);
    CBillboardSceneNode* copy = new CBillboardSceneNode(manager->CurrentDriver, ID, RelativeTranslation, Size, white, white);
    copy->cloneMembers(this);
    // Both nodes refer to the same material afterwards; it is not duplicated.
    copy->Material = Material;
    return copy;
}

} // namespace zorvik::scene
