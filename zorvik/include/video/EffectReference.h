// Effect references: "file#effect" names one effect of a scene file, "file" every effect of it,
// "#effect" an effect of the scene file of the first pair already in the list.
#pragma once

#include "collada/CColladaDatabase.h"

namespace zorvik::video {

// Appends the (scene file, effect) pairs the reference names. False, with nothing appended, when
// the file does not load ("effect file not file"), the effect does not exist ("effect not found
// in <file>"), or "#effect" meets an empty list or one whose first pair has no file.
bool collectEffects(collada::CEffectList& list, const c8* reference);

} // namespace zorvik::video
