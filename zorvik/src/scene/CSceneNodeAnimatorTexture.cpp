/*
 * Plays a list of textures as an animation on the first texture parameter of a node's material 0.
 * getFrameAt turns the time into an index into Textures, and animateNode hands that texture to the
 * material. The attributes hold the textures under names numbered from 1.
 */
#include "scene/CSceneNodeAnimatorTexture.h"

#include "AnimatorNumberedName.h"
#include "IAttributes.h"
#include "scene/ISceneNode.h"
#include "video/CMaterial.h"
#include "video/EShaderParameterTypes.h"
#include "video/ITexture.h"

namespace zorvik::scene {

CSceneNodeAnimatorTexture::CSceneNodeAnimatorTexture(const TextureList& textures, u32 timePerFrame, bool loop,
                                                     u32 startTime)
    : Textures(textures), TimePerFrame(timePerFrame), StartTime(startTime),
      EndTime(startTime + timePerFrame * static_cast<u32>(textures.size())), Loop(loop) {}

// The list releases every texture.
CSceneNodeAnimatorTexture::~CSceneNodeAnimatorTexture() = default;

u32 CSceneNodeAnimatorTexture::getFrameAt(u32 timeMs) const {
    const u32 count = static_cast<u32>(Textures.size());
    if (count == 0) return 0;
    // Four textures of 100 ms from a start at 1000 end at 1400. At 1250 the frame is 2; at 1400 a
    // single run holds frame 3, while a loop is back at 0.
    if (!Loop && timeMs >= EndTime) return count - 1;
    // Frames of no duration have all gone by at once.
    if (TimePerFrame == 0) return count - 1;
    return ((timeMs - StartTime) / TimePerFrame) % count;
}

void CSceneNodeAnimatorTexture::animateNode(ISceneNode* node, u32 timeMs) {
    // With no textures getFrameAt returns 0, which would not be a valid index below.
    if (!node || Textures.empty()) return;
    const u32 frame = getFrameAt(timeMs);

    boost::intrusive_ptr<video::CMaterial> material = node->getMaterial(0);
    if (!material) return;
    const video::CMaterialRenderer* renderer = material->getRenderer();
    if (!renderer) return;
    const u16 parameter = renderer->getParameterIDBySemantic(video::ESPT_TEXTURE, 0);
    // 0xffff means that the renderer has no such texture parameter, so the material is left alone.
    if (parameter == 0xffff) return;
    material->setParameter(parameter, 0, Textures[frame]);
}

ISceneNodeAnimator* CSceneNodeAnimatorTexture::clone() {
    return new CSceneNodeAnimatorTexture(Textures, TimePerFrame, Loop, StartTime);
}

void CSceneNodeAnimatorTexture::serializeAttributes(io::IAttributes* out, const io::SAttributeOptions* options) const {
    if (!out) return;
    out->addInt("TimePerFrame", static_cast<s32>(TimePerFrame), false);
    out->addBool("Loop", Loop, false);

    u32 written = 0;
    for (; written < Textures.size() && written < MaxNumberedAttributeNames; ++written)
        out->addTexture(SNumberedAttributeName("Texture", written + 1).Text, Textures[written], false);
    // The editor gets one empty entry to fill in as a new texture.
    if (isEditorOutput(options) && written < MaxNumberedAttributeNames)
        out->addTexture(SNumberedAttributeName("Texture", written + 1).Text, nullptr, false);
}

void CSceneNodeAnimatorTexture::deserializeAttributes(io::IAttributes* in, const io::SAttributeOptions*) {
    if (!in) return;
    TimePerFrame = static_cast<u32>(in->getInt("TimePerFrame"));
    Loop = in->getBool("Loop");

    Textures.clear();
    for (u32 number = 1; number <= MaxNumberedAttributeNames; ++number) {
        const SNumberedAttributeName name("Texture", number);
        // A missing name ends the list, whereas an entry that yields no texture is passed over and
        // the search goes on.
        if (!in->hasAttribute(name.Text)) break;
        boost::intrusive_ptr<video::ITexture> texture = in->getTexture(name.Text);
        if (texture) Textures.push_back(texture);
    }
}

} // namespace zorvik::scene
