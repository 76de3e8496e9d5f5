// Attribute blocks read from arbitrary XML into the GUI environment (its skin), into the
// elements of a small tree and into a label, a button, an image, a fader, two scroll bars, an
// edit box and a list box;
// the tree is then resized, drawn, hovered, pressed, dragged, scrolled, tabbed through and
// written out again.
#include "attribute_fuzz_common.h"
#include "gui_fuzz_events.h"
#include "gui/CGUIEnvironment.h"
#include "gui/IGUIButton.h"
#include "gui/IGUIEditBox.h"
#include "gui/IGUIElement.h"
#include "gui/IGUIImage.h"
#include "gui/IGUIInOutFader.h"
#include "gui/IGUIListBox.h"
#include "gui/IGUIScrollBar.h"
#include "gui/IGUIStaticText.h"
#include "video/CNullDriver.h"

#include <cstddef>
#include <cstdint>

using namespace zorvik;
using namespace zorvik::gui;

// Builds a GUI tree on a null driver, reads one parsed attribute block into the root, two nested
// elements and every widget, then runs the damaged tree through drawing, a screen resize, pointer,
// wheel and key events. Properties are read before any event is posted, so handlers work on
// whatever positions, sizes and flags the input set. At the end the state is serialized into a
// fresh attribute set and the tree is torn down.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const boost::intrusive_ptr<io::CAttributes> in = readFuzzAttributes(data, size);
    if (!in) return 0;

    auto* driver = new video::CNullDriver(nullptr, core::dimension2di(640, 480));
    auto* env = new CGUIEnvironment(nullptr, driver, nullptr);
    IGUIElement* root = env->getRootGUIElement();
    auto* parent = new IGUIElement(EGUIET_ELEMENT, env, root, 1, core::recti(10, 10, 300, 200));
    auto* child = new IGUIElement(EGUIET_ELEMENT, env, parent, 2, core::recti(5, 5, 50, 50));
    auto* loose = new IGUIElement(EGUIET_ELEMENT, env, root, 3, core::recti(400, 300, 500, 400));
    // The tree holds its own reference to each element, so the creator's reference is given up
    // here while the raw pointers stay usable until the environment is cleared.
    parent->drop();
    child->drop();
    loose->drop();

    // The order matters: index 3 is cast to the fader and index 7 to the list box further down.
    // These pointers are not dropped here, as the add calls leave ownership with the tree.
    IGUIElement* widgets[] = {
        env->addStaticText(L"a few words-to wrap\r\nand more", core::recti(0, 0, 40, 40), true, true, parent),
        env->addButton(core::recti(10, 10, 60, 30), parent, 4, L"OK"),
        env->addImage(core::recti(20, 20, 80, 80), root, 5),
        env->addInOutFader(nullptr, root, 6),
        env->addScrollBar(true, core::recti(0, 100, 100, 120), root, 7),
        env->addScrollBar(false, core::recti(600, 0, 620, 60), root, 8),
        env->addEditBox(L"two\r\nlines of text", core::recti(100, 100, 160, 140), true, root, 9),
        env->addListBox(core::recti(200, 100, 260, 150), root, 10, true),
    };
    // Gives the list an item, so that attributes are read into a list that is not empty.
    static_cast<IGUIListBox*>(widgets[7])->addItem(L"before");

    root->deserializeAttributes(in.get());
    parent->deserializeAttributes(in.get());
    child->deserializeAttributes(in.get());
    for (IGUIElement* w : widgets) w->deserializeAttributes(in.get());
    static_cast<IGUIInOutFader*>(widgets[3])->fadeOut(100);
    loose->setTabOrderAutomatically();
    env->drawAll();
    // Grows the screen between two draws, so the second one has to lay out and clip against a size
    // the tree was not built with.
    driver->resizeScreenRenderTarget(core::dimension2di(1024, 768));
    env->drawAll();
    // Shifts by about half the s32 range on each axis, right and up, to strain the position
    // arithmetic.
    child->move(core::position2di(0x3FFFFFFF, -0x3FFFFFFF));
    // The smallest s32 is spelled as a subtraction because 2147483648 does not fit an int. The
    // last point is the bottom right pixel of the resized screen.
    for (const auto& p : {core::position2di(0, 0), core::position2di(20, 20), core::position2di(-2147483647 - 1, 2147483647),
                          core::position2di(1023, 767)}) {
        env->postEventFromUser(mouse(p.X, p.Y, EMIE_MOUSE_MOVED));
        env->postEventFromUser(mouse(p.X, p.Y, EMIE_LMOUSE_PRESSED_DOWN));
        // Moving while the button is down makes a drag: a press at (1023, 767) is dragged to (511,
        // 383) and released there.
        env->postEventFromUser(mouse(p.X / 2, p.Y / 2, EMIE_MOUSE_MOVED));
        env->drawAll();
        env->postEventFromUser(mouse(p.X / 2, p.Y / 2, EMIE_LMOUSE_LEFT_UP));
    }
    for (IGUIElement* w : widgets) {
        env->setFocus(w);
        SEvent wheel = mouse(w->getAbsolutePosition().UpperLeftCorner.X, w->getAbsolutePosition().UpperLeftCorner.Y,
                             EMIE_MOUSE_WHEEL);
        // Below the s32 minimum of about -2.147e9, so a handler has to bound the value before
        // converting it to an integer.
        wheel.MouseInput.Wheel = -3e9f;
        env->postEventFromUser(wheel);
        for (u32 key : {KEY_RETURN, KEY_NEXT, KEY_END, KEY_RIGHT, KEY_PRIOR, KEY_ESCAPE, KEY_UP, KEY_DOWN, KEY_BACK,
                        KEY_DELETE}) {
            for (bool shift : {false, true}) {
                SEvent k;
                k.EventType = EET_KEY_INPUT_EVENT;
                k.KeyInput = {0, key, true, shift, false};
                env->postEventFromUser(k);
                k.KeyInput.PressedDown = false;
                env->postEventFromUser(k);
            }
        }
        // Typing, marking all, cutting and pasting.
        for (u32 c : {u32('b'), u32('o'), u32('\n'), 0xFFFFFFFFu}) {
            SEvent k;
            k.EventType = EET_KEY_INPUT_EVENT;
            // Only the character changes while the key code stays the same; 0xFFFFFFFF lies far
            // above the last Unicode code point, 0x10FFFF.
            k.KeyInput = {c, KEY_KEY_A, true, false, false};
            env->postEventFromUser(k);
        }
        for (u32 key : {KEY_KEY_A, KEY_KEY_X, KEY_KEY_V, KEY_HOME}) {
            SEvent k;
            k.EventType = EET_KEY_INPUT_EVENT;
            // Control is held for these keys. Their order counts: cutting needs the selection made
            // by the first key, and pasting needs the text that was cut.
            k.KeyInput = {0, key, true, true, true};
            env->postEventFromUser(k);
        }
        // No release follows, so the next widget's turn starts with this press still open.
        env->postEventFromUser(mouse(w->getAbsolutePosition().UpperLeftCorner.X + 1,
                                     w->getAbsolutePosition().UpperLeftCorner.Y + 1, EMIE_LMOUSE_PRESSED_DOWN));
        env->drawAll();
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
    for (IGUIElement* w : widgets) w->serializeAttributes(out);
    out->drop();
    // Elements go before the environment, and the environment before the driver it was built on.
    // The widget pointers must not be used after this.
    env->clear();
    env->drop();
    driver->drop();
    return 0;
}
