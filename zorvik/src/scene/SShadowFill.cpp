/*
 * Gives callers one shared fill object, constructed on the first call.
 */
#include "scene/SShadowFill.h"

namespace zorvik::scene {

SShadowFill& getShadowFill() {
    static SShadowFill fill;
    return fill;
}

} // namespace zorvik::scene
