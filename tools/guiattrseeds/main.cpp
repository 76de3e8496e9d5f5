// Writes the attribute blocks of a GUI element (every common attribute, with each alignment),
// of the skin of each type and of the environment (the skin's type and colours), plus
// hand-made variants with extreme rectangles, sizes and unknown literals:
// guiattrseeds <corpus dir>
#include "AttributeSeeds.h"
#include "gui/CGUIEnvironment.h"
#include "gui/IGUIElement.h"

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
