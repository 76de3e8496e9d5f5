#include "ps/CSizeModel.h"

#include "ps/ParticleChannel.h"

namespace zorvik::ps {

CSizeModel::CSizeModel() {
    Properties.add("TargetSize", &TargetSize, EPT_VECTOR3);
    Properties.add("SizeVariation", &SizeVariation, EPT_VECTOR3);
    Properties.add("SizeScale", &SizeScale, EPT_VECTOR3);
    Properties.add("SizeScaleTrack", &SizeScaleTrack, EPT_CHANNEL);
    Properties.add("SizeScaleOverLife", &SizeScaleOverLife, EPT_FLAG);
}

void CSizeModel::initSize(SParticle* first, SParticle* last) {
    s32& state = *getRandomState();
    for (SParticle* p = first; p != last; ++p) {
        const f32 rx = ps::drawRandom(state);
        const f32 ry = ps::drawRandom(state);
        const f32 rz = ps::drawRandom(state);
        p->BaseSize.set(TargetSize.X + (2.f * rx - 1.f) * SizeVariation.X,
                        TargetSize.Y + (2.f * ry - 1.f) * SizeVariation.Y,
                        TargetSize.Z + (2.f * rz - 1.f) * SizeVariation.Z);
        p->Size = p->BaseSize * SizeScale;
    }
}

void CSizeModel::updateSize(SParticle* first, SParticle* last) {
    if (SizeScaleOverLife != 0 && SizeScaleTrack) {
        for (SParticle* p = first; p != last; ++p)
            p->Size = p->BaseSize * sampleVectorOverLife(*SizeScaleTrack, p->Age, p->Life);
        return;
    }
    for (SParticle* p = first; p != last; ++p) p->Size = p->BaseSize * SizeScale;
}

} // namespace zorvik::ps
