// Writes the attribute blocks of a GUI element (every common attribute, with each alignment),
// of the skin of each type and of the environment (the skin's type and colours), of a label, a
// button, an image, a fader, a scroll bar, an edit box and a list box, plus hand-made variants
// with extreme rectangles, sizes, steps, limits, item counts and unknown literals:
// guiattrseeds <corpus dir>
#include "AttributeSeeds.h"
#include "gui/CGUIEnvironment.h"
#include "gui/IGUIButton.h"
#include "gui/IGUIEditBox.h"
#include "gui/IGUIElement.h"
#include "gui/IGUIImage.h"
#include "gui/IGUIInOutFader.h"
#include "gui/IGUIListBox.h"
#include "gui/IGUIScrollBar.h"
#include "gui/IGUIStaticText.h"

#include <filesystem>
#include <string>

using namespace zorvik;
using namespace zorvik::gui;

namespace {

const char* const kHandMade[] = {
    // Corners at the ends of the integer range, sizes beyond them, scaled edges.
    "<attributes><rect name=\"Rect\" value=\"-2147483648, -2147483648, 2147483647, 2147483647\"/>"
    "<position name=\"MinSize\" value=\"2147483647, -5\"/><position name=\"MaxSize\" value=\"-7, 2147483647\"/>"
    "<enum name=\"LeftAlign\" value=\"scale\"/><enum name=\"RightAlign\" value=\"lowerRight\"/>"
    "<enum name=\"TopAlign\" value=\"center\"/><enum name=\"BottomAlign\" value=\"scale\"/>"
    "<bool name=\"Visible\" value=\"true\"/><bool name=\"TabStop\" value=\"true\"/>"
    "<int name=\"TabOrder\" value=\"2147483647\"/></attributes>",
    // An inverted rectangle, unknown literals, a skin type no one knows.
    "<attributes><enum name=\"Skin\" value=\"chrome\"/><rect name=\"Rect\" value=\"500, 400, -500, -400\"/>"
    "<enum name=\"LeftAlign\" value=\"middle\"/><bool name=\"NoClip\" value=\"true\"/>"
    "<int name=\"ScrollBarSize\" value=\"-2147483648\"/><int name=\"windowClose\" value=\"-1\"/>"
    "<stringw name=\"MessageBoxOkay\" value=\"\"/><bool name=\"Visible\" value=\"true\"/></attributes>",
    // The burning skin with attributes of the wrong kinds.
    "<attributes><enum name=\"Skin\" value=\"burning\"/><string name=\"3DFace\" value=\"red\"/>"
    "<float name=\"MenuHeight\" value=\"1e30\"/><rect name=\"Rect\" value=\"0, 0, 0, 0\"/>"
    "<bool name=\"IgnoreAllClipping\" value=\"true\"/><bool name=\"Visible\" value=\"true\"/></attributes>",
    // A scroll bar of extreme steps and maximum, exactly three times as long as thick.
    "<attributes><rect name=\"Rect\" value=\"0, 0, 60, 20\"/><bool name=\"Visible\" value=\"true\"/>"
    "<bool name=\"Enabled\" value=\"true\"/><bool name=\"Horizontal\" value=\"true\"/>"
    "<int name=\"Max\" value=\"2147483647\"/><int name=\"Value\" value=\"-2147483648\"/>"
    "<int name=\"SmallStep\" value=\"2147483647\"/><int name=\"LargeStep\" value=\"-1\"/></attributes>",
    // A push button pressed, with inverted and extreme image rectangles; alignments unknown.
    "<attributes><rect name=\"Rect\" value=\"5, 5, 40, 20\"/><bool name=\"Visible\" value=\"true\"/>"
    "<bool name=\"Enabled\" value=\"true\"/><bool name=\"PushButton\" value=\"true\"/>"
    "<bool name=\"Pressed\" value=\"true\"/><rect name=\"ImageRect\" value=\"-2147483648, 0, 2147483647, 5\"/>"
    "<rect name=\"PressedImageRect\" value=\"9, 9, 1, 1\"/><enum name=\"HTextAlign\" value=\"middle\"/>"
    "<bool name=\"WordWrap\" value=\"true\"/><stringw name=\"Caption\" value=\"a-b c\r\nd\"/></attributes>",
    // An edit box of no width with a limit below its text, every line mode, an empty password
    // character and alignments no one knows.
    "<attributes><rect name=\"Rect\" value=\"7, 7, 7, 90\"/><bool name=\"Visible\" value=\"true\"/>"
    "<bool name=\"Enabled\" value=\"true\"/><stringw name=\"Caption\" value=\"ab\r\n\r\ncd ef gh\"/>"
    "<int name=\"MaxChars\" value=\"5\"/><bool name=\"WordWrap\" value=\"true\"/>"
    "<bool name=\"MultiLine\" value=\"true\"/><bool name=\"PasswordBox\" value=\"false\"/>"
    "<stringw name=\"PasswordChar\" value=\"\"/><enum name=\"HTextAlign\" value=\"middle\"/>"
    "<enum name=\"VTextAlign\" value=\"lowerRight\"/></attributes>",
    // A list box claiming more items than the block holds, with colours for missing items.
    "<attributes><rect name=\"Rect\" value=\"0, 0, 3, 2147483647\"/><bool name=\"Visible\" value=\"true\"/>"
    "<bool name=\"Enabled\" value=\"true\"/><bool name=\"MoveOverSelect\" value=\"true\"/>"
    "<int name=\"ItemCount\" value=\"2147483647\"/><stringw name=\"text\" value=\"only\"/>"
    "<bool name=\"UseColIconHl\" value=\"true\"/><color name=\"ColIconHl\" value=\"ff00ff00\"/></attributes>",
    // A skin whose scroll bar and text distances sit at the ends of the integer range, for the
    // list box and the bordered edit box.
    "<attributes><enum name=\"Skin\" value=\"windowsClassic\"/><int name=\"ScrollBarSize\" value=\"-2147483648\"/>"
    "<int name=\"TextDistanceX\" value=\"2147483647\"/><int name=\"TextDistanceY\" value=\"-2147483648\"/>"
    "<bool name=\"Visible\" value=\"true\"/><int name=\"ItemCount\" value=\"2\"/></attributes>",
};

bool writeSeeds(const std::filesystem::path& dir) {
    bool ok = true;
    auto* env = new CGUIEnvironment(nullptr, nullptr, nullptr);
    int n = 0;
    for (s32 a = 0; a < 4; ++a) {
        auto* e = new IGUIElement(EGUIET_ELEMENT, env, env->getRootGUIElement(), 10 + a, core::recti(5, 6, 70, 80));
        e->drop();
        e->setName("element");
        e->setText(L"caption");
        const auto align = static_cast<EGUI_ALIGNMENT>(a);
        e->setAlignment(align, align, static_cast<EGUI_ALIGNMENT>(3 - a), align);
        e->setMinSize({2, 3});
        e->setMaxSize({a * 50, 0});
        e->setTabStop(true);
        e->setTabOrder(a);
        e->setNotClipped(a % 2 == 1);
        ok = ok && qxtools::writeSerializedSeed([&](io::IAttributes* out) { e->serializeAttributes(out); },
                                                dir / ("element" + std::to_string(n++) + ".xml"));
    }
    auto widget = [&](IGUIElement* w, const char* name) {
        ok = ok && qxtools::writeSerializedSeed([&](io::IAttributes* out) { w->serializeAttributes(out); },
                                                dir / (std::string(name) + ".xml"));
    };
    IGUIStaticText* text = env->addStaticText(L"two words", core::recti(1, 2, 40, 30), true, true, nullptr, 20, true);
    text->setOverrideColor(video::SColor(1, 2, 3, 4));
    text->setTextAlignment(EGUIA_CENTER, EGUIA_LOWERRIGHT);
    widget(text, "staticText");
    IGUIButton* button = env->addButton(core::recti(3, 4, 50, 25), nullptr, 21, L"OK", L"tip");
    button->setIsPushButton(true);
    button->setPressed(true);
    widget(button, "button");
    IGUIImage* image = env->addImage(core::recti(0, 0, 32, 32), nullptr, 22);
    image->setScaleImage(true);
    image->setColor(video::SColor(9, 8, 7, 6));
    widget(image, "image");
    IGUIInOutFader* fader = env->addInOutFader(nullptr, nullptr, 23);
    fader->fadeOut(500);
    widget(fader, "inOutFader");
    IGUIScrollBar* bar = env->addScrollBar(false, core::recti(0, 0, 20, 200), nullptr, 24);
    bar->setMax(300);
    bar->setPos(120);
    bar->setSmallStep(3);
    bar->setLargeStep(40);
    widget(bar, "scrollBar");
    IGUIEditBox* edit = env->addEditBox(L"first line\nsecond", core::recti(0, 0, 80, 40), true, nullptr, 25);
    edit->setMultiLine(true);
    edit->setWordWrap(true);
    edit->setMaxChars(40);
    edit->setOverrideColor(video::SColor(1, 2, 3, 4));
    edit->setTextAlignment(EGUIA_CENTER, EGUIA_LOWERRIGHT);
    widget(edit, "editBox");
    IGUIEditBox* password = env->addEditBox(L"secret", core::recti(0, 0, 80, 20), true, nullptr, 26);
    password->setPasswordBox(true, L'#');
    widget(password, "passwordBox");
    IGUIListBox* list = env->addListBox(core::recti(0, 0, 60, 60), nullptr, 27, true);
    list->addItem(L"zero");
    list->addItem(L"one", 2);
    list->addItem(L"two");
    list->setItemColor(1, video::SColor(10, 20, 30, 40));
    list->setItemColor(2, EGUI_LBC_TEXT_HIGHLIGHT, video::SColor(50, 60, 70, 80));
    widget(list, "listBox");
    for (s32 type = 0; type < EGST_COUNT; ++type) {
        IGUISkin* skin = env->createSkin(static_cast<EGUI_SKIN_TYPE>(type));
        env->setSkin(skin);
        skin->drop();
        ok = ok && qxtools::writeSerializedSeed([&](io::IAttributes* out) { env->serializeAttributes(out); },
                                                dir / ("skin" + std::to_string(type) + ".xml"));
    }
    env->drop();
    return ok && qxtools::writeTextSeeds(kHandMade, dir);
}

} // namespace

int main(int argc, char** argv) { return qxtools::runSeedTool(argc, argv, "guiattrseeds", writeSeeds); }
