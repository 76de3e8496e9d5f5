// Reads a scene file held in memory: the container, the JSON chunk (JsonCpp) and every section
// this engine builds from, with each reference (array index or binary range) checked. Texts in
// the document are views into the given bytes, which must outlive it.
#pragma once

#include "collada/SSceneDocument.h"

#include <string>

namespace zorvik::collada {

// Fills out; on refusal returns false with the reason in error (the document is then empty).
bool parseSceneFile(const u8* data, u64 size, SSceneDocument& out, std::string& error);

// As parseSceneFile, logging a refusal as one error line: "Scene file refused: <reason>", with
// the file name as hint.
bool readSceneFile(const u8* data, u64 size, const c8* fileName, SSceneDocument& out);

} // namespace zorvik::collada
