// Attribute blocks read from arbitrary XML into the GUI environment (its skin) and into the
// elements of a small tree, which is then resized, drawn, hovered, tabbed through and written
// out again.
#include "attribute_fuzz_common.h"
#include "gui/CGUIEnvironment.h"
#include "gui/IGUIElement.h"
#include "video/CNullDriver.h"

#include <cstddef>
#include <cstdint>

using namespace zorvik;
using namespace zorvik::gui;

namespace {

SEvent mouse(s32 x, s32 y, u32 type) {
    SEvent e;
    e.EventType = EET_MOUSE_INPUT_EVENT;
    e.MouseInput = {x, y, 0.f, type};
    return e;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const boost::intrusive_ptr<io::CAttributes> in = readFuzzAttributes(data, size);
    if (!in) return 0;

    auto* driver = new video::CNullDriver(nullptr, core::dimension2di(640, 480));
    auto* env = new CGUIEnvironment(nullptr, driver, nullptr);
    IGUIElement* root = env->getRootGUIElement();
    auto* parent = new IGUIElement(EGUIET_ELEMENT, env, root, 1, core::recti(10, 10, 300, 200));
    auto* child = new IGUIElement(EGUIET_ELEMENT, env, parent, 2, core::recti(5, 5, 50, 50));
    auto* loose = new IGUIElement(EGUIET_ELEMENT, env, root, 3, core::recti(400, 300, 500, 400));
    parent->drop();
    child->drop();
    loose->drop();

    root->deserializeAttributes(in.get());
    parent->deserializeAttributes(in.get());
    child->deserializeAttributes(in.get());
    loose->setTabOrderAutomatically();
    env->drawAll();
    driver->resizeScreenRenderTarget(core::dimension2di(1024, 768));
    env->drawAll();
    child->move(core::position2di(0x3FFFFFFF, -0x3FFFFFFF));
    for (const auto& p : {core::position2di(0, 0), core::position2di(20, 20), core::position2di(-2147483647 - 1, 2147483647),
                          core::position2di(1023, 767)}) {
        env->postEventFromUser(mouse(p.X, p.Y, EMIE_MOUSE_MOVED));
        env->postEventFromUser(mouse(p.X, p.Y, EMIE_LMOUSE_PRESSED_DOWN));
    }
    SEvent tab;
    tab.EventType = EET_KEY_INPUT_EVENT;
    for (bool shift : {false, true, false}) {
        tab.KeyInput = {0, KEY_TAB, true, shift, false};
        env->postEventFromUser(tab);
    }
    env->OnPostRender(0xFFFFFFFFu);

    auto* out = new io::CAttributes(nullptr);
    env->serializeAttributes(out);
    child->serializeAttributes(out);
    out->drop();
    env->clear();
    env->drop();
    driver->drop();
    return 0;
}
