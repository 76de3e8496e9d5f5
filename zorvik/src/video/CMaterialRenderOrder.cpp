/*
 * Orders two materials for drawing by their 64-bit sort keys, breaking ties by pass count and then
 * by a pass-by-pass comparison.
 */
#include "video/CMaterial.h"

namespace zorvik::video {

bool CMaterial::isRenderOrderLess(CMaterial& a, CMaterial& b) {
    // Fetching a key may refresh that material's pending hash, so neither parameter can be const.
    const u64 keyA = a.getSortKey();
    const u64 keyB = b.getSortKey();
    if (keyA != keyB) return keyA < keyB;
    const u8 techniqueA = a.getTechnique();
    const u8 techniqueB = b.getTechnique();
    const SMaterialTechnique* ta = a.getRenderer() ? a.getRenderer()->getTechnique(techniqueA) : nullptr;
    const SMaterialTechnique* tb = b.getRenderer() ? b.getRenderer()->getTechnique(techniqueB) : nullptr;
    const u8 passesA = ta ? ta->PassCount : 0;
    const u8 passesB = tb ? tb->PassCount : 0;
    if (passesA != passesB) return passesA < passesB;
    return a.isTechniqueStateLess(techniqueA, passesA, b, techniqueB);
}

} // namespace zorvik::video
