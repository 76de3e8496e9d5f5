#include "video/CLight.h"

namespace zorvik::video {

void intrusive_ptr_add_ref(CLight* light) { ++light->ReferenceCount; }

void intrusive_ptr_release(CLight* light) {
    if (--light->ReferenceCount == 0) delete light;
}

} // namespace zorvik::video
