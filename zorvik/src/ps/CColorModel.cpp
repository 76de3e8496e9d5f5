#include "ps/CColorModel.h"

#include "ps/ParticleChannel.h"

#include <algorithm>
#include <utility>

namespace zorvik::ps {

namespace {

u32 toByte(f32 v) { return static_cast<u32>(std::clamp(v * 255.f, 0.f, 255.f)) & 0xFFu; }

} // namespace

u32 packRandomColor(f32 r1, f32 r2, f32 r3) {
    return 0xFF000000u | toByte(r3) << 16 | toByte(r2) << 8 | toByte(r1);
}

CColorModel::CColorModel() {
    Properties.add("TextureTransformTrack", &TextureTransformTrack, EPT_CHANNEL);
    Properties.add("DiffuseColorTrack", &DiffuseColorTrack, EPT_CHANNEL);
    Properties.add("AnimKeyMappingType", &AnimKeyMappingType, EPT_S32);
    Properties.add("AnimOffset", &AnimOffset, EPT_F32);
    Properties.add("AnimOffsetVariation", &AnimOffsetVariation, EPT_F32);
    Properties.add("AnimLength", &AnimLength, EPT_F32);
    Properties.add("AnimLengthVariation", &AnimLengthVariation, EPT_F32);
    Properties.add("AnimScaleMultiplier", &AnimScaleMultiplier, EPT_F32);
    Properties.add("AnimScaleMultiplierVariation", &AnimScaleMultiplierVariation, EPT_F32);
    Properties.add("TintStrength", &TintStrength, EPT_F32);
    Properties.add("TintColor", &TintColor, EPT_U32);
    Properties.add("Visibility", &Visibility, EPT_F32);
    Properties.add("RandomColor", &RandomColor, EPT_FLAG);
    Properties.add("TextureSubDiviseH", &TextureSubDiviseH, EPT_S32);
    Properties.add("TextureSubDiviseV", &TextureSubDiviseV, EPT_S32);
    Properties.add("TextureSubDiviseRandomPick", &TextureSubDiviseRandomPick, EPT_FLAG);
    Properties.add("FlipU", &FlipU, EPT_FLAG);
    Properties.add("FlipV", &FlipV, EPT_FLAG);
}

void CColorModel::getFrameRect(s32 columns, s32 rows, u32 frame, f32* rect) {
    const u64 h = static_cast<u64>(std::max(columns, 1)), v = static_cast<u64>(std::max(rows, 1));
    const u64 f = frame % (h * v);
    const u64 column = f % h, row = f / h;
    const f32 invH = 1.f / static_cast<f32>(h), invV = 1.f / static_cast<f32>(v);
    rect[0] = invH * static_cast<f32>(column);
    rect[1] = invV * static_cast<f32>(row);
    rect[2] = invH * static_cast<f32>(column + 1);
    rect[3] = invV * static_cast<f32>(row + 1);
}

void CColorModel::initColor(SParticle* first, SParticle* last) {
    s32& state = *getRandomState();
    const s32 h = std::max(TextureSubDiviseH, 1), v = std::max(TextureSubDiviseV, 1);
    const bool flipBook = h >= 2 || v >= 2;
    const f32 frames = static_cast<f32>(static_cast<u64>(h) * static_cast<u64>(v));
    const bool tracks = TextureTransformTrack || DiffuseColorTrack;
    for (SParticle* p = first; p != last; ++p) {
        if (flipBook) {
            u32 frame;
            if (TextureSubDiviseRandomPick == 0) {
                frame = m_frameCounter++;
            } else {
                const f32 picked = ps::drawRandom(state) * frames;
                frame = picked >= 4294967040.f ? 0xFFFFFFFFu : static_cast<u32>(picked);
            }
            getFrameRect(h, v, frame, p->UVRect);
        }
        if (FlipU != 0) std::swap(p->UVRect[0], p->UVRect[2]);
        if (FlipV != 0) std::swap(p->UVRect[1], p->UVRect[3]);
        if (tracks) {
            const f32 e = AnimOffset * AnimOffsetVariation;
            f32 o = 0.f, m = 0.f;
            if (e != 0.f) o = ps::drawRandom(state) * e - e / 2.f;
            const f32 l = AnimLength * AnimLengthVariation;
            if (l != 0.f) m = ps::drawRandom(state) * l - l / 2.f;
            p->AnimOffset = AnimOffset + o;
            p->AnimLength = AnimLength + m;
        }
    }
    if (RandomColor != 0) {
        for (SParticle* p = first; p != last; ++p) {
            const f32 r1 = ps::drawRandom(state);
            const f32 r2 = ps::drawRandom(state);
            const f32 r3 = ps::drawRandom(state);
            p->Color = packRandomColor(r1, r2, r3);
        }
    }
}

void CColorModel::updateColor(SParticle* first, SParticle* last) {
    if (!DiffuseColorTrack) return;
    const collada::SAnimationChannel& track = *DiffuseColorTrack;
    if (AnimKeyMappingType == 1) {
        for (SParticle* p = first; p != last; ++p) p->Color = sampleColor(track, p->Age / p->Life + p->AnimOffset);
    } else {
        for (SParticle* p = first; p != last; ++p) p->Color = sampleColor(track, p->AnimOffset + p->Age);
    }
}

} // namespace zorvik::ps
