// A dialog that lists the file system's working directory and reports a chosen file.
#pragma once

#include "gui/IGUIElement.h"

namespace zorvik::gui {

class IGUIFileOpenDialog : public IGUIElement {
public:
    using IGUIElement::IGUIElement;

    // The chosen file's full name; empty while none is chosen.
    virtual const wchar_t* getFileName() const = 0;
};

} // namespace zorvik::gui
