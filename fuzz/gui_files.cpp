// Arbitrary bytes loaded as a GUI file into the root and into a parent element; the loaded tree
// is drawn, pointed at and clicked, saved again and the saved file loaded once more.
#include "CMemoryWriteFile.h"
#include "IReadFile.h"
#include "gui/CGUIEnvironment.h"
#include "gui/IGUIButton.h"
#include "gui_fuzz_events.h"
#include "video/CNullDriver.h"

#include <boost/intrusive_ptr.hpp>
#include <cstddef>
#include <cstdint>

using namespace zorvik;
using namespace zorvik::gui;

namespace {

bool load(CGUIEnvironment* env, const void* data, std::size_t size, IGUIElement* parent) {
    boost::intrusive_ptr<io::IReadFile> file(io::createMemoryReadFile(data, static_cast<s32>(size), "fuzz.xml", false),
                                             false);
    return env->loadGUI(file.get(), parent);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 20)) return 0;
    auto* driver = new video::CNullDriver(nullptr, core::dimension2di(640, 480));
    auto* env = new CGUIEnvironment(nullptr, driver, nullptr);

    load(env, data, size, nullptr);
    IGUIElement* parent = env->addButton(core::recti(10, 10, 300, 300), nullptr, -1);
    load(env, data, size, parent);

    env->drawAll();
    for (s32 p : {20, 120, 250}) {
        env->postEventFromUser(mouse(p, p, EMIE_MOUSE_MOVED));
        env->postEventFromUser(mouse(p, p, EMIE_LMOUSE_PRESSED_DOWN));
        env->postEventFromUser(mouse(p + 3, p, EMIE_LMOUSE_LEFT_UP));
    }
    env->drawAll();

    boost::intrusive_ptr<io::CMemoryWriteFile> out(new io::CMemoryWriteFile, false);
    env->saveGUI(out.get(), nullptr);
    env->clear();
    load(env, out->getData(), static_cast<std::size_t>(out->getSize()), nullptr);
    env->drawAll();

    env->drop();
    driver->drop();
    return 0;
}
