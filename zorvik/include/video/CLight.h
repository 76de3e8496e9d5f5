// A light of the video layer: no virtual functions, its own intrusive count first.
#pragma once

#include "zorvikTypes.h"

#include <boost/intrusive_ptr.hpp>

namespace zorvik::video {

class CLight {
public:
    u32 ReferenceCount = 1;
};

void intrusive_ptr_add_ref(CLight* light);
// The last release frees the light.
void intrusive_ptr_release(CLight* light);

} // namespace zorvik::video
