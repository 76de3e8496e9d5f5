// The engine's GUI environment as the scene manager sees it: an object it holds a reference to
// and hands on to the managers it creates. The environment's operations arrive with it.
#pragma once

#include "IReferenceCounted.h"

namespace zorvik::gui {

class IGUIEnvironment : public virtual IReferenceCounted {
public:
    ~IGUIEnvironment() override = default;
};

} // namespace zorvik::gui
