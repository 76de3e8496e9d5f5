// Particle colour and texture: the flip-book frame and an optional random colour at birth, the
// particle's own track offset, and the colour from a track over its life or age.
#pragma once

#include "ps/IParticleSystemCore.h"

namespace zorvik::ps {

// 0xFF000000 | trunc(b 255) << 16 | trunc(g 255) << 8 | trunc(r 255) for three draws in order.
u32 packRandomColor(f32 r1, f32 r2, f32 r3);

class CColorModel : public virtual IParticleSystemCore {
public:
    CColorModel();

    bool hasDiffuseColorTrack() const override { return DiffuseColorTrack != nullptr; }

    // Restarts the flip-book sequence, so a reset replays the same frames.
    void resetColor() override { m_frameCounter = 0; }
    // Per particle: the flip-book frame when either subdivision is 2 or more (the next of the
    // sequence, or one draw for a random pick), the flips, and, when either track is set, the
    // track offset and length with one draw each for a non-zero spread. Then, with RandomColor,
    // three draws per particle for an opaque colour.
    void initColor(SParticle* first, SParticle* last) override;
    // With a colour track: the track at the life fraction plus the particle's offset
    // (AnimKeyMappingType 1) or at its offset plus its age in seconds, into Color.
    void updateColor(SParticle* first, SParticle* last) override;

    // The frame's rectangle in a columns x rows flip-book (subdivisions below 1 count as 1).
    static void getFrameRect(s32 columns, s32 rows, u32 frame, f32* rect);

    const collada::SAnimationChannel* TextureTransformTrack = nullptr;
    const collada::SAnimationChannel* DiffuseColorTrack = nullptr;
    // 1: tracks run over the life fraction; other values: over the age in seconds.
    s32 AnimKeyMappingType = 1;
    f32 AnimOffset = 0.f;
    f32 AnimOffsetVariation = 0.f;
    f32 AnimLength = 0.f;
    f32 AnimLengthVariation = 0.f;
    // Stored for the scene files; the system does not read them.
    f32 AnimScaleMultiplier = 1.f;
    f32 AnimScaleMultiplierVariation = 0.f;
    f32 TintStrength = 0.f;
    u32 TintColor = 0;
    f32 Visibility = 0.f;
    s32 RandomColor = 0;
    // Flip-book columns and rows.
    s32 TextureSubDiviseH = 1;
    s32 TextureSubDiviseV = 1;
    s32 TextureSubDiviseRandomPick = 0;
    s32 FlipU = 0;
    s32 FlipV = 0;

private:
    u32 m_frameCounter = 0;
};

} // namespace zorvik::ps
