/*
 * Gives new particles a randomised lifetime and removes those whose time has run out.
 */
#include "ps/CLifeModel.h"

namespace zorvik::ps {

CLifeModel::CLifeModel() {
    Properties.add("Life", &Life, EPT_F32);
    Properties.add("LifeVariation", &LifeVariation, EPT_F32);
}

void CLifeModel::initLife(SParticle* first, SParticle* last) {
    s32& state = *getRandomState();
    for (SParticle* p = first; p != last; ++p) {
        const f32 r = ps::drawRandom(state);
        p->Age = 0.f;
        p->Life = Life + r * LifeVariation - LifeVariation / 2.f;
    }
}

// Works on the whole particle array, not on the range passed in. Survivors move down over expired
// particles in their existing order, and the tail is then cut off.
void CLifeModel::updateLife(SParticle*, SParticle*) {
    const f32 dt = DeltaTime;
    SParticle* out = begin();
    for (SParticle* p = begin(), *e = end(); p != e; ++p) {
        p->Age += dt;
        if (p->Age >= p->Life || p->Age < 0.f) continue;
        if (out != p) *out = *p;
        ++out;
    }
    Particles.resize(static_cast<size_t>(out - begin()));
}

} // namespace zorvik::ps
