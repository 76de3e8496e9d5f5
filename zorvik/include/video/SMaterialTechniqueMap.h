// Technique remapping of materials: renderer ids of MaterialRendererManager index the remap arrays.
#pragma once

#include "zorvikTypes.h"

namespace zorvik::video {

class CMaterialRendererManager;

struct SMaterialTechniqueMap {
    CMaterialRendererManager* MaterialRendererManager = nullptr;
    // One technique remapping byte array per technique map id; null means no remapping.
    u8** TechniqueMaps = nullptr;
};

} // namespace zorvik::video
