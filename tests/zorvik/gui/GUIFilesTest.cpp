// The default element factory, GUI files, the tool bar, the file open dialog and the mesh
// viewer on an engine device whose driver records 2D quads: every type by name and id with its
// defaults, a whole GUI of every widget type saved and loaded back, the skin in the file, what
// is left out of a file, loading into a parent, unknown types and tags, hostile nesting; the
// tool bar's placement, buttons and swallowed presses; the dialog's listing, walking and
// events on a folder made here; the viewer's frame over engine time and its frame drawing.
#include "GUITestSupport.h"

#include "CAttributes.h"
#include "CAttributesXMLWriter.h"
#include "CMemoryWriteFile.h"
#include "IReadFile.h"
#include "IXMLWriter.h"
#include "gui/CGUIButton.h"
#include "gui/CGUICheckBox.h"
#include "gui/CGUIComboBox.h"
#include "gui/CGUIContextMenu.h"
#include "gui/CGUIDefaultElementFactory.h"
#include "gui/CGUIFileOpenDialog.h"
#include "gui/CGUIMeshViewer.h"
#include "gui/CGUIMessageBox.h"
#include "gui/CGUIModalScreen.h"
#include "gui/CGUISpinBox.h"
#include "gui/CGUIToolBar.h"
#include "gui/CGUIWindow.h"
#include "gui/IGUIEditBox.h"
#include "gui/IGUIImage.h"
#include "gui/IGUIInOutFader.h"
#include "gui/CGUIScrollBar.h"
#include "gui/IGUIListBox.h"
#include "gui/IGUIScrollBar.h"
#include "gui/IGUIStaticText.h"
#include "gui/IGUITabControl.h"
#include "gui/IGUITable.h"
#include "os.h"
#include "scene/CAnimatedMesh.h"
#include "scene/CMesh.h"
#include "video/CNullTexture.h"
#include "zorvik/io/IoTestSupport.h"

#include <filesystem>
#include <fstream>

// Everything below stays inside this file when unity builds join test files.
namespace gui_files_test {

using namespace guitest;
using video::SColor;

namespace {

std::string narrow(const wchar_t* w) { return w ? std::string(w, w + std::wcslen(w)) : std::string("<none>"); }

// Glyphs 15 high, so a menu bar is 20 high.
class CTallFont : public CFixedFont {
public:
    // The width still comes from the fixed font; only the height is replaced. The expected numbers
    // below rest on this 15, such as the 19 pixel list rows and the 20 pixel menu bar.
    core::dimension2di getDimension(const wchar_t* text) const override {
        return core::dimension2di(CFixedFont::getDimension(text).Width, 15);
    }
};

// Base of the tests here: a new 480 by 320 device for each test, its environment with a skin whose
// fonts have a known size, and helpers that save, load and read back logged events. Expected
// rectangles are worked out from that screen size and font, so changing either shifts many of
// them.
class GUIFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The event log lies outside the fixture, so lines left by an earlier test have to go
        // before this one counts its own.
        eventLog().clear();
        Device = qxtest::adopt(new CRecordingDevice({480, 320}, Folder.path().string()));
        Env = static_cast<CGUIEnvironment*>(Device->getGUIEnvironment());
        Font = qxtest::adopt(new CTallFont());
        Env->getSkin()->setFont(Font.get(), EGDF_DEFAULT);
        Env->getSkin()->setFont(Font.get(), EGDF_MENU);
        // Time is set to a known value and then stopped, so presses that follow each other in a
        // test all happen at the same engine time however slow the machine is. A test that needs
        // time to pass hands in a later time itself.
        os::Timer::setVirtualTime(7000);
        os::Timer::pauseVirtual();
    }
    // The timer's state is static and would outlast the fixture, so the stopped time is undone
    // here for the tests that run next.
    void TearDown() override { os::Timer::resetForTesting(); }

    IGUIElement* root() { return Env->getRootGUIElement(); }

    // The GUI event types the element named owner received since the last call.
    std::vector<u32> ownerEvents() {
        // Reading consumes: the whole log is cleared, including lines of other elements and mouse
        // lines, so two calls in a row return the events once and then nothing. The prefix
        // "owner:gui" is nine characters long, hence the number is parsed from position 9.
        std::vector<u32> types;
        for (const std::string& line : eventLog())
            if (line.rfind("owner:gui", 0) == 0) types.push_back(static_cast<u32>(std::stoul(line.substr(9))));
        eventLog().clear();
        return types;
    }

    // Returns the raw bytes as written, zero bytes included, so the result can be passed to load()
    // or compared byte for byte. To search it for tags, put it through text() first. A null start
    // saves the whole GUI.
    std::string save(IGUIElement* start) {
        auto file = qxtest::adopt(new io::CMemoryWriteFile);
        EXPECT_TRUE(Env->saveGUI(file.get(), start));
        return std::string(reinterpret_cast<const char*>(file->getData()), static_cast<size_t>(file->getSize()));
    }
    // The file's characters (the writer writes 32-bit little-endian ones), narrowed; the byte
    // order marks become '\1'.
    static std::string text(const std::string& file) {
        // Four bytes make one character, lowest byte first: 3C 00 00 00 gives '<', and FF FE 00 00
        // gives 0xFEFF, the byte order mark. Bytes at the end that do not fill a group of four are
        // ignored, and a character above 0xFF keeps only its low byte.
        std::string out;
        for (size_t i = 0; i + 4 <= file.size(); i += 4) {
            const u32 c = u8(file[i]) | u32(u8(file[i + 1])) << 8 | u32(u8(file[i + 2])) << 16 | u32(u8(file[i + 3])) << 24;
            out.push_back(c == 0xFEFF ? '\1' : static_cast<char>(c));
        }
        return out;
    }
    // Takes either plain narrow XML written in a test or the bytes from save(). The size is passed
    // along because saved files are full of zero bytes, where a terminated string would end early.
    // The string owns the buffer and outlives the file object made here.
    bool load(const std::string& text, IGUIElement* parent = nullptr) {
        auto file = qxtest::adopt(io::createMemoryReadFile(text.data(), static_cast<s32>(text.size()), "t.xml", false));
        return Env->loadGUI(file.get(), parent);
    }

    // Members are destroyed in reverse order: Font and Device go first, then Log, Folder and
    // Guard. Keep the guard and the folder above the device, which is created on the folder's
    // path, and whose file system changes the working directory in the dialog tests.
    qxtest::io::ProcessStateGuard Guard;
    qxtest::TempDir Folder;
    qxtest::RecordingLogger Log;
    boost::intrusive_ptr<CRecordingDevice> Device;
    boost::intrusive_ptr<CTallFont> Font;
    // Borrowed from Device without a reference of its own, so it is valid only while the device
    // lives.
    CGUIEnvironment* Env = nullptr;
};

// ---------------------------------------------------------------------------------------------
// The default element factory

TEST_F(GUIFiles, DefaultFactoryIsRegisteredFirstAndMakesEveryTypeByNameAndId) {
    // The count is taken before anything is registered here, so the one factory present is the one
    // the environment brought itself.
    ASSERT_EQ(Env->getRegisteredGUIElementFactoryCount(), 1u);
    IGUIElementFactory* factory = Env->getDefaultGUIElementFactory();
    ASSERT_NE(dynamic_cast<CGUIDefaultElementFactory*>(factory), nullptr);
    EXPECT_EQ(factory->getCreatableGUIElementTypeCount(), 22);

    // The loop variable serves both as list index and as type value, so the checks also pin that
    // the factory lists its types in the order of the enum.
    for (s32 type = 0; type < EGUIET_COUNT; ++type) {
        SCOPED_TRACE(GUIElementTypeNames[type]);
        EXPECT_EQ(factory->getCreatableGUIElementType(type), type);
        EXPECT_STREQ(factory->getCreatableGUIElementTypeName(type), GUIElementTypeNames[type]);
        // The cast picks the other overload: a plain s32 asks by list index, the enum asks by
        // type. Both have to give the same name.
        EXPECT_STREQ(factory->getCreatableGUIElementTypeName(static_cast<EGUI_ELEMENT_TYPE>(type)),
                     GUIElementTypeNames[type]);
        // A parent of its own for each type keeps elements of earlier rounds out of the way.
        // Removing it at the end takes both new elements with it, along with the modal screens
        // around dialogs, which would otherwise stay over the GUI.
        IGUIElement* parent = addRecording(Env, root(), "parent", {0, 0, 480, 320});
        IGUIElement* byName = Env->addGUIElement(GUIElementTypeNames[type], parent);
        ASSERT_NE(byName, nullptr);
        EXPECT_EQ(byName->getType(), type);
        EXPECT_EQ(byName->getID(), -1);
        // Modal dialogs sit in a modal screen of their own on the parent.
        const bool modal = type == EGUIET_FILE_OPEN_DIALOG || type == EGUIET_COLOR_SELECT_DIALOG;
        if (modal) {
            ASSERT_EQ(byName->getParent()->getType(), EGUIET_MODAL_SCREEN);
            EXPECT_EQ(byName->getParent()->getParent(), parent);
        } else {
            EXPECT_EQ(byName->getParent(), parent);
        }
        // Asks the factory directly by type, where the element above came through the environment
        // by name. Both ways have to lead to the same type.
        IGUIElement* byId = factory->addGUIElement(static_cast<EGUI_ELEMENT_TYPE>(type), parent);
        ASSERT_NE(byId, nullptr);
        EXPECT_EQ(byId->getType(), type);
        parent->remove();
    }
}

TEST_F(GUIFiles, DefaultFactoryDefaultsAndWhatItDoesNotMake) {
    IGUIElementFactory* factory = Env->getDefaultGUIElementFactory();
    // With no parent given the element goes under the root. It gets a 100 by 100 rectangle and an
    // empty text, not a null one.
    IGUIElement* button = Env->addGUIElement("button");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->getParent(), root());
    EXPECT_EQ(button->getRelativePosition(), core::recti(0, 0, 100, 100));
    EXPECT_STREQ(button->getText(), L"");

    // Counted after the button was added. The names below are near misses in case, length and
    // spelling plus an empty one, so a match has to be exact over the whole name. The unchanged
    // count afterwards shows that a refused name leaves no half made element behind.
    const size_t before = root()->getChildren().size();
    for (const char* name : {"Button", "buttons", "butto", "", "element"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Env->addGUIElement(name), nullptr);
    }
    EXPECT_EQ(Env->addGUIElement(nullptr), nullptr);
    EXPECT_EQ(root()->getChildren().size(), before);

    // Indices outside the 22 entries answer EGUIET_ELEMENT, which here means "no such type": it
    // has no name and nothing can be made from it. Code that walks the list can therefore tell the
    // end from a real entry.
    EXPECT_EQ(factory->getCreatableGUIElementType(30), EGUIET_ELEMENT);
    EXPECT_EQ(factory->getCreatableGUIElementType(-1), EGUIET_ELEMENT);
    EXPECT_EQ(factory->getCreatableGUIElementTypeName(30), nullptr);
    EXPECT_EQ(factory->getCreatableGUIElementTypeName(EGUIET_ELEMENT), nullptr);
    EXPECT_EQ(factory->addGUIElement(EGUIET_ELEMENT), nullptr);
    EXPECT_EQ(factory->addGUIElement(static_cast<EGUI_ELEMENT_TYPE>(30)), nullptr);

    // The defaults of a few types.
    auto* spin = static_cast<CGUISpinBox*>(Env->addGUIElement("spinBox"));
    EXPECT_EQ(narrow(spin->getText()), "0.0");
    auto* bar = static_cast<CGUIScrollBar*>(Env->addGUIElement("scrollBar"));
    EXPECT_FALSE(bar->isHorizontal());
    auto* label = static_cast<IGUIStaticText*>(Env->addGUIElement("staticText"));
    EXPECT_TRUE(label->isWordWrapEnabled());
    auto* window = Env->addGUIElement("window");
    EXPECT_EQ(window->getParent(), root());
    auto* box = Env->addGUIElement("messageBox");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getParent(), root());

    // Without a skin no message box is made; the other types still are.
    Env->setSkin(nullptr);
    // This comes last because the skin stays unset for the rest of the test.
    EXPECT_EQ(Env->addGUIElement("messageBox"), nullptr);
    EXPECT_NE(Env->addGUIElement("button"), nullptr);
}

TEST_F(GUIFiles, LaterFactoriesAreAskedOnlyForTypesTheDefaultDoesNotMake) {
    // Knows one name more than its base, "panel", and hands every other name on to it. That lets
    // the test tell apart who answered: a label from this factory would be a CTestLabel, a panel
    // can come from nowhere else.
    struct CPanelFactory : CLabelFactory {
        using CLabelFactory::CLabelFactory;
        IGUIElement* addGUIElement(const c8* typeName, IGUIElement* parent) override {
            // The null check has to come first, since building a std::string from a null pointer
            // is undefined.
            if (typeName && std::string(typeName) == "panel")
                return addRecording(Env2, parent ? parent : Env2->getRootGUIElement(), "panel", {0, 0, 5, 5});
            return CLabelFactory::addGUIElement(typeName, parent);
        }
        IGUIEnvironment* Env2 = nullptr;
    };
    auto factory = qxtest::adopt(new CPanelFactory(Env));
    // Set by hand because the inherited constructors know nothing of this member. It must be in
    // place before the first "panel" is asked for, as the override uses it without a check.
    factory->Env2 = Env;
    Env->registerGUIElementFactory(factory.get());
    EXPECT_EQ(Env->getRegisteredGUIElementFactoryCount(), 2u);
    // The default factory answers first with a real label.
    IGUIElement* label = Env->addGUIElement("staticText");
    // The failed cast is the proof: both factories can make a "staticText", and the element is not
    // of the class the added one makes.
    EXPECT_EQ(dynamic_cast<CTestLabel*>(label), nullptr);
    IGUIElement* panel = Env->addGUIElement("panel");
    ASSERT_NE(panel, nullptr);
    EXPECT_STREQ(panel->getName(), "panel");
}

// ---------------------------------------------------------------------------------------------
// The tool bar

TEST_F(GUIFiles, ToolBarGoesBelowTheFullWidthBarsAtTheTop) {
    // Read from the skin once, so that the expected rectangles below hold whatever menu height the
    // skin has.
    const s32 mh = Env->getSkin()->getSize(EGDS_MENU_HEIGHT);
    CGUIContextMenu* menu = Env->addMenu();
    menu->addItem(L"File");
    ASSERT_EQ(menu->getAbsolutePosition(), core::recti(0, 0, 480, 20));
    // Neither a strip not reaching the right edge nor one below the bars counts.
    addRecording(Env, root(), "narrow", {0, 0, 479, 90});
    addRecording(Env, root(), "low", {0, 200, 480, 260});

    IGUIToolBar* bar = Env->addToolBar();
    EXPECT_EQ(bar->getType(), EGUIET_TOOL_BAR);
    EXPECT_EQ(bar->getRelativePosition(), core::recti(0, 20, 480, 20 + mh));
    EXPECT_EQ(bar->getAbsolutePosition(), core::recti(0, 20, 480, 20 + mh));
    // The first tool bar now spans the full width itself, so the second one starts at its bottom
    // edge, 20 + mh.
    IGUIToolBar* second = Env->addToolBar();
    EXPECT_EQ(second->getRelativePosition(), core::recti(0, 20 + mh, 480, 20 + 2 * mh));

    // Inside a parent that does not start at 0 nothing of the parent's children is at x 0.
    IGUIElement* panel = addRecording(Env, root(), "panel", {100, 50, 300, 150});
    // The panel is 200 wide and starts at (100, 50), so the bar is 0 to 200 in the panel's
    // coordinates and 100 to 300 on the screen.
    IGUIToolBar* inner = Env->addToolBar(panel);
    EXPECT_EQ(inner->getRelativePosition(), core::recti(0, 0, 200, mh));
    EXPECT_EQ(inner->getAbsolutePosition(), core::recti(100, 50, 300, 50 + mh));

    // The bar keeps spanning its parent.
    panel->setRelativePosition(core::recti(100, 50, 400, 150));
    EXPECT_EQ(inner->getAbsolutePosition(), core::recti(100, 50, 400, 50 + mh));
    panel->setRelativePosition(core::recti(0, 0, 50, 100));
    EXPECT_EQ(inner->getAbsolutePosition(), core::recti(0, 0, 50, mh));
}

TEST_F(GUIFiles, ToolBarButtonsGoLeftToRightWithTheirSettings) {
    IGUIToolBar* bar = Env->addToolBar();
    auto image = texture("icon", 16, 16);
    auto pressed = texture("down", 16, 16);
    auto* first = static_cast<CGUIButton*>(bar->addButton(7, L"Open", L"Open a file", image.get(), pressed.get(), true, true));
    auto* second = static_cast<CGUIButton*>(bar->addButton(8, nullptr, nullptr, image.get()));
    // A 16 by 16 image gives a button of 24 by 22, which is 8 more in width and 6 more in height.
    // The second starts 3 pixels after the first one ends: 32 + 3 = 35, and 35 + 24 = 59.
    EXPECT_EQ(first->getRelativePosition(), core::recti(8, 2, 32, 24));
    EXPECT_EQ(second->getRelativePosition(), core::recti(35, 2, 59, 24));
    EXPECT_EQ(first->getParent(), bar);
    EXPECT_EQ(first->getID(), 7);
    EXPECT_EQ(narrow(first->getText()), "Open");
    EXPECT_EQ(narrow(first->getToolTipText().c_str()), "Open a file");
    EXPECT_TRUE(first->isPushButton());
    EXPECT_TRUE(first->isAlphaChannelUsed());
    EXPECT_EQ(narrow(second->getText()), "");
    EXPECT_FALSE(second->isPushButton());
    EXPECT_FALSE(second->isAlphaChannelUsed());
    // Sub elements are left out of saved GUI files, so a tool bar button has to be an ordinary
    // child to be stored with its bar.
    EXPECT_FALSE(first->isSubElement());

    // A button without an image starts the row again at the left edge.
    IGUIButton* bare = bar->addButton(9);
    // The bare button still follows the row, at 59 + 3 = 62. The position is reset only after it,
    // so the next button with an image lands at x 3, over the start of the first one's place.
    EXPECT_EQ(bare->getRelativePosition().UpperLeftCorner, core::position2di(62, 2));
    IGUIButton* next = bar->addButton(10, nullptr, nullptr, image.get());
    EXPECT_EQ(next->getRelativePosition(), core::recti(3, 2, 27, 24));
}

TEST_F(GUIFiles, ToolBarSwallowsPressesBetweenButtonsAndButtonsGetTheirs) {
    // The recording parent logs each event that reaches it, which makes it visible whether the bar
    // kept a press or passed it on.
    IGUIElement* owner = addRecording(Env, root(), "owner", {0, 0, 480, 320});
    IGUIToolBar* bar = Env->addToolBar(owner);
    auto image = texture("icon", 16, 16);
    IGUIButton* button = bar->addButton(1, nullptr, nullptr, image.get());
    // Five pixels below the bar's top lies within the button's rows, 2 to 24. The x then decides
    // what is hit: 200 is bare bar, 15 is inside the button, which covers 8 to 32.
    const s32 y = bar->getAbsolutePosition().UpperLeftCorner.Y + 5;

    eventLog().clear();
    EXPECT_TRUE(Env->postEventFromUser(mouseEvent(EMIE_LMOUSE_PRESSED_DOWN, 200, y)));
    // A search that starts at position 0 and returns 0 means the line begins with that prefix, so
    // each line is checked not to be a mouse event seen by the owner.
    for (const std::string& line : eventLog()) EXPECT_NE(line.rfind("owner:mouse", 0), 0u) << line;
    // Ends the press, so the click tested further down starts with no mouse button held.
    Env->postEventFromUser(mouseEvent(EMIE_LMOUSE_LEFT_UP, 200, y));

    // The bar's own right and bottom edges count as on the bar.
    const core::recti& r = bar->getAbsolutePosition();
    // Calls OnEvent directly, because the environment's own hit test would decide first which
    // element a press on the edge belongs to. One pixel further down, the next press is no longer
    // kept and shows up in the owner's log as a single line.
    EXPECT_TRUE(bar->OnEvent(mouseEvent(EMIE_LMOUSE_PRESSED_DOWN, r.LowerRightCorner.X, r.LowerRightCorner.Y)));
    eventLog().clear();
    EXPECT_FALSE(bar->OnEvent(mouseEvent(EMIE_LMOUSE_PRESSED_DOWN, 200, r.LowerRightCorner.Y + 1)));
    EXPECT_EQ(eventLog().size(), 1u);
    // Other input goes to the parent, and a disabled bar passes presses on.
    eventLog().clear();
    bar->OnEvent(mouseEvent(EMIE_MOUSE_MOVED, 200, y));
    EXPECT_EQ(eventLog().size(), 1u);
    bar->setEnabled(false);
    eventLog().clear();
    bar->OnEvent(mouseEvent(EMIE_LMOUSE_PRESSED_DOWN, 200, y));
    EXPECT_EQ(eventLog().size(), 1u);
    bar->setEnabled(true);

    // A press on the button goes to the button, which clicks on the release.
    eventLog().clear();
    // The press alone only puts the button down; the click event appears with the release. The
    // owner's mouse lines, if there are any, are ignored by ownerEvents(), so the click must be
    // the one GUI event.
    Env->postEventFromUser(mouseEvent(EMIE_LMOUSE_PRESSED_DOWN, 15, y));
    EXPECT_TRUE(button->isPressed());
    Env->postEventFromUser(mouseEvent(EMIE_LMOUSE_LEFT_UP, 15, y));
    EXPECT_EQ(ownerEvents(), std::vector<u32>{EGE_BUTTON_CLICKED});
}

TEST_F(GUIFiles, ToolBarDrawsTheSkinsToolBarPaneAndItsButtons) {
    IGUIToolBar* bar = Env->addToolBar();
    auto image = texture("icon", 16, 16);
    bar->addButton(1, nullptr, nullptr, image.get());
    Device->Driver->Quads.clear();
    bar->draw();
    const size_t withBar = Device->Driver->Quads.size();
    // The pane alone, drawn by the skin.
    Device->Driver->Quads.clear();
    // Draws just the pane, with the same rectangle and clip the bar uses, to get the quads that
    // any drawing of the bar must begin with.
    Env->getSkin()->draw3DToolBar(bar, bar->getAbsolutePosition(), &bar->getAbsoluteClippingRect());
    const std::vector<SQuad> pane = Device->Driver->Quads;
    ASSERT_FALSE(pane.empty());
    // More quads than the pane alone means the button was drawn as well. The comparison below then
    // fixes the order: the pane's quads come first, so the button ends up on top of it.
    EXPECT_GT(withBar, pane.size());
    Device->Driver->Quads.clear();
    bar->draw();
    for (size_t i = 0; i < pane.size(); ++i) EXPECT_EQ(Device->Driver->Quads[i].Rect, pane[i].Rect);
    // Without a skin nothing at all is drawn, the button on the bar included.
    Env->setSkin(nullptr);
    Device->Driver->Quads.clear();
    bar->draw();
    EXPECT_TRUE(Device->Driver->Quads.empty());
}

TEST_F(GUIFiles, ToolBarWithoutASkinUsesTheFixedHeight) {
    // The skin has to go before the bar is made, because the height is settled on creation.
    Env->setSkin(nullptr);
    IGUIToolBar* bar = Env->addToolBar();
    EXPECT_EQ(bar->getRelativePosition(), core::recti(0, 0, 480, CGUIToolBar::FallbackHeight));
}

// ---------------------------------------------------------------------------------------------
// The file open dialog

class GUIFileDialog : public GUIFiles {
protected:
    // Makes a small tree: top holds a.txt and mid, and mid holds b.txt and the directory deep.
    // Starting in mid gives each dialog something to walk into, something to walk up to and a file
    // to choose.
    void SetUp() override {
        GUIFiles::SetUp();
        namespace fs = std::filesystem;
        // The tests compare whole path strings with the working directory. A temporary folder
        // reached through a symbolic link would be reported under its real path and never match,
        // so the links are resolved first.
        Top = fs::canonical(Folder.path()) / "top";
        fs::create_directories(Top / "mid" / "deep");
        std::ofstream(Top / "a.txt") << "a";
        std::ofstream(Top / "mid" / "b.txt") << "b";
        // The dialog lists the directory that is current when it opens, so this has to come before
        // open(). If the change fails, the assertion ends the set-up and the test body is not run.
        ASSERT_TRUE(Env->getFileSystem()->changeWorkingDirectoryTo((Top / "mid").string().c_str()));
        Owner = addRecording(Env, root(), "owner", {0, 0, 480, 320});
    }
    // The log is cleared after the dialog is made, so events caused by opening do not count as
    // answers to what the test does. The returned pointer carries no reference: a test that looks
    // at the dialog after its removal must grab it first.
    CGUIFileOpenDialog* open(bool modal = false) {
        auto* d = static_cast<CGUIFileOpenDialog*>(Env->addFileOpenDialog(L"Pick", modal, Owner));
        eventLog().clear();
        return d;
    }
    static std::vector<std::string> items(CGUIFileOpenDialog* d) {
        std::vector<std::string> names;
        for (u32 i = 0; i < d->getFileBox()->getItemCount(); ++i) names.push_back(narrow(d->getFileBox()->getListItem(i)));
        return names;
    }
    // Looked up anew on each call, since walking to another directory refills the list and changes
    // the indices. A name that is not listed gives -1.
    static s32 indexOf(CGUIFileOpenDialog* d, const std::string& name) {
        const std::vector<std::string> names = items(d);
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == name) return static_cast<s32>(i);
        return -1;
    }
    // The list's own report of a selection (CHANGED for a new one, SELECTED_AGAIN for a repeat).
    static bool choose(CGUIFileOpenDialog* d, const std::string& name, EGUI_EVENT_TYPE how) {
        // Selects the row, then sends the report by hand, so the argument and not the click timing
        // decides whether this counts as a first or a repeated choice. The result tells whether
        // the dialog kept the event (true) or let it pass (false).
        d->getFileBox()->setSelected(indexOf(d, name));
        return d->OnEvent(guiEvent(how, d->getFileBox()));
    }

    // The resolved path without links. Expected names are built from it, so it has to be spelled
    // as the file system reports it.
    std::filesystem::path Top;
    // Owned by the GUI tree, not by this fixture. It covers the whole screen, so a dialog's
    // position in it equals its position on the screen.
    IGUIElement* Owner = nullptr;
};

TEST_F(GUIFileDialog, IsCentredAndListsTheWorkingDirectoryWithItsParts) {
    CGUIFileOpenDialog* d = open();
    EXPECT_EQ(d->getType(), EGUIET_FILE_OPEN_DIALOG);
    // A dialog of 350 by 250 in a parent of 480 by 320 leaves (480 - 350) / 2 = 65 on each side
    // and (320 - 250) / 2 = 35 above and below.
    EXPECT_EQ(d->getRelativePosition(), core::recti(65, 35, 415, 285));
    EXPECT_EQ(narrow(d->getText()), "Pick");
    EXPECT_EQ(narrow(d->getFileName()), "");
    EXPECT_TRUE(d->isTabGroup());
    // The order is fixed: the way up first, then directories, then files. The icon checks below
    // rely on it, rows 0 and 1 being directories and row 2 a file.
    EXPECT_EQ(items(d), (std::vector<std::string>{"..", "deep", "b.txt"}));
    IGUISkin* skin = Env->getSkin();
    EXPECT_EQ(d->getFileBox()->getIcon(0), static_cast<s32>(skin->getIcon(EGDI_DIRECTORY)));
    EXPECT_EQ(d->getFileBox()->getIcon(1), static_cast<s32>(skin->getIcon(EGDI_DIRECTORY)));
    EXPECT_EQ(d->getFileBox()->getIcon(2), static_cast<s32>(skin->getIcon(EGDI_FILE)));
    EXPECT_EQ(narrow(d->getFileNameText()->getText()), (Top / "mid").string());

    const s32 size = skin->getSize(EGDS_WINDOW_BUTTON_WIDTH);
    // The button is square, ends 4 pixels before the dialog's right edge at 350 - 4 = 346 and
    // starts 3 below its top.
    EXPECT_EQ(d->getCloseButton()->getRelativePosition(), core::recti(350 - size - 4, 3, 346, size + 3));
    EXPECT_EQ(d->getOKButton()->getRelativePosition(), core::recti(270, 30, 340, 50));
    EXPECT_EQ(d->getCancelButton()->getRelativePosition(), core::recti(270, 55, 340, 75));
    EXPECT_EQ(d->getFileBox()->getRelativePosition(), core::recti(10, 55, 260, 230));
    EXPECT_EQ(d->getFileNameText()->getRelativePosition(), core::recti(10, 30, 260, 50));
    EXPECT_EQ(narrow(d->getOKButton()->getText()), narrow(skin->getDefaultText(EGDT_MSG_BOX_OK)));
    EXPECT_EQ(narrow(d->getCancelButton()->getText()), narrow(skin->getDefaultText(EGDT_MSG_BOX_CANCEL)));
    EXPECT_EQ(narrow(d->getCloseButton()->getToolTipText().c_str()), narrow(skin->getDefaultText(EGDT_WINDOW_CLOSE)));
    // The dialog makes these parts itself, so they are marked as sub elements and kept out of
    // saved files; otherwise loading would add them a second time.
    for (IGUIElement* part : {static_cast<IGUIElement*>(d->getCloseButton()), static_cast<IGUIElement*>(d->getOKButton()),
                              static_cast<IGUIElement*>(d->getCancelButton()), static_cast<IGUIElement*>(d->getFileBox()),
                              static_cast<IGUIElement*>(d->getFileNameText())})
        EXPECT_TRUE(part->isSubElement());
    EXPECT_FALSE(d->getCloseButton()->isTabStop());
    // The list follows the dialog's lower right corner, the buttons its right edge.
    d->setRelativePosition(core::recti(0, 0, 400, 300));
    EXPECT_EQ(d->getFileBox()->getRelativePosition(), core::recti(10, 55, 310, 280));
    EXPECT_EQ(d->getOKButton()->getRelativePosition(), core::recti(320, 30, 390, 50));
}

TEST_F(GUIFileDialog, OkBeforeAChoiceIsSilentAndTheDialogStays) {
    CGUIFileOpenDialog* d = open();
    // With no file name to accept, the click is just passed up to the owner, with no accepted or
    // cancelled event and no removal.
    d->OnEvent(guiEvent(EGE_BUTTON_CLICKED, d->getOKButton()));
    EXPECT_EQ(ownerEvents(), std::vector<u32>{EGE_BUTTON_CLICKED});
    EXPECT_EQ(d->getParent(), Owner);
    // A directory chosen once leaves the name empty too.
    choose(d, "deep", EGE_LIST_BOX_CHANGED);
    EXPECT_EQ(narrow(d->getFileName()), "");
    d->OnEvent(guiEvent(EGE_BUTTON_CLICKED, d->getOKButton()));
    EXPECT_EQ(ownerEvents(), (std::vector<u32>{EGE_LIST_BOX_CHANGED, EGE_BUTTON_CLICKED}));
    // The one child is the dialog itself, still open after both clicks.
    EXPECT_EQ(Owner->getChildren().size(), 1u);
}

TEST_F(GUIFileDialog, ChoosingDotDotTwiceWalksUpAndRefills) {
    CGUIFileOpenDialog* d = open();
    choose(d, "b.txt", EGE_LIST_BOX_CHANGED);
    // Makes sure that there is a name to lose, otherwise the empty name expected after walking up
    // would prove nothing.
    ASSERT_EQ(narrow(d->getFileName()), (Top / "mid" / "b.txt").string());
    eventLog().clear();

    EXPECT_FALSE(choose(d, "..", EGE_LIST_BOX_SELECTED_AGAIN));
    // Walking clears the chosen name, so OK cannot accept a file from the directory that was left.
    EXPECT_EQ(narrow(d->getFileName()), "");
    EXPECT_EQ(std::string(Env->getFileSystem()->getWorkingDirectory()), Top.string());
    EXPECT_EQ(items(d), (std::vector<std::string>{"..", "mid", "a.txt"}));
    EXPECT_EQ(narrow(d->getFileNameText()->getText()), Top.string());
    EXPECT_EQ(ownerEvents(), std::vector<u32>{EGE_LIST_BOX_SELECTED_AGAIN});

    choose(d, "..", EGE_LIST_BOX_SELECTED_AGAIN);
    EXPECT_EQ(std::string(Env->getFileSystem()->getWorkingDirectory()), Top.parent_path().string());
    // The folder above is not built by this test, so apart from the leading ".." only the presence
    // of "top" is checked, not the full list.
    EXPECT_EQ(items(d)[0], "..");
    EXPECT_NE(indexOf(d, "top"), -1);
    EXPECT_EQ(narrow(d->getFileName()), "");

    // And down again into a directory by its name.
    choose(d, "top", EGE_LIST_BOX_SELECTED_AGAIN);
    choose(d, "mid", EGE_LIST_BOX_SELECTED_AGAIN);
    EXPECT_EQ(std::string(Env->getFileSystem()->getWorkingDirectory()), (Top / "mid").string());
    EXPECT_EQ(items(d), (std::vector<std::string>{"..", "deep", "b.txt"}));
}

TEST_F(GUIFileDialog, AFileChosenOncePassesTheEventAndAgainKeepsIt) {
    CGUIFileOpenDialog* d = open();
    const std::string full = (Top / "mid" / "b.txt").string();
    // The first choice sets the name and lets the event through to the owner. The repeated one
    // keeps the same name but ends in the dialog, and since b.txt is a file the working directory
    // stays where it is.
    EXPECT_FALSE(choose(d, "b.txt", EGE_LIST_BOX_CHANGED));
    EXPECT_EQ(narrow(d->getFileName()), full);
    EXPECT_EQ(ownerEvents(), std::vector<u32>{EGE_LIST_BOX_CHANGED});
    EXPECT_TRUE(choose(d, "b.txt", EGE_LIST_BOX_SELECTED_AGAIN));
    EXPECT_EQ(narrow(d->getFileName()), full);
    EXPECT_TRUE(ownerEvents().empty());
    EXPECT_EQ(std::string(Env->getFileSystem()->getWorkingDirectory()), (Top / "mid").string());

    // OK now accepts the file and removes the dialog.
    d->grab();
    EXPECT_TRUE(d->OnEvent(guiEvent(EGE_BUTTON_CLICKED, d->getOKButton())));
    EXPECT_EQ(ownerEvents(), std::vector<u32>{EGE_DIALOG_ACCEPTED});
    EXPECT_EQ(d->getParent(), nullptr);
    EXPECT_EQ(narrow(d->getFileName()), full);
    d->drop();
}

TEST_F(GUIFileDialog, ChoosingThroughTheListWithTheMouse) {
    CGUIFileOpenDialog* d = open();
    IGUIListBox* list = d->getFileBox();
    // Rows are the font's height + 4 = 19 pixels; row 2 holds b.txt.
    const core::recti& r = list->getAbsolutePosition();
    // Two rows of 19 and 5 more give 43 below the list's top, which is inside row 2, reaching from
    // 38 to 57.
    const s32 x = r.UpperLeftCorner.X + 20, y = r.UpperLeftCorner.Y + 2 * 19 + 5;
    Env->postEventFromUser(mouseEvent(EMIE_LMOUSE_PRESSED_DOWN, x, y));
    Env->postEventFromUser(mouseEvent(EMIE_LMOUSE_LEFT_UP, x, y));
    EXPECT_EQ(narrow(d->getFileName()), (Top / "mid" / "b.txt").string());
    EXPECT_EQ(ownerEvents(), std::vector<u32>{EGE_LIST_BOX_CHANGED});
    // Row 0 twice within half a second walks up.
    const s32 y0 = r.UpperLeftCorner.Y + 5;
    // Engine time stands still in these tests, so both presses carry the same time and the second
    // counts as a repeat. The first one merely moves the selection from row 2 to row 0, the ".."
    // entry.
    for (int i = 0; i < 2; ++i) {
        Env->postEventFromUser(mouseEvent(EMIE_LMOUSE_PRESSED_DOWN, x, y0));
        Env->postEventFromUser(mouseEvent(EMIE_LMOUSE_LEFT_UP, x, y0));
    }
    EXPECT_EQ(std::string(Env->getFileSystem()->getWorkingDirectory()), Top.string());
    EXPECT_EQ(narrow(d->getFileName()), "");
}

TEST_F(GUIFileDialog, DraggingStopsOutsideTheParent) {
    CGUIFileOpenDialog* d = open();
    // One mouse event, where the pointer is, and where the dialog's upper left corner must be
    // after it.
    struct Step {
        u32 event;
        s32 x, y;
        core::position2di corner;
    };
    // The corner follows the pointer's steps: (100, 40) to (110, 50) moves it from (65, 35) to
    // (75, 45). A refused position leaves both the corner and the remembered pointer alone, so the
    // later move to (479, 60) is measured from (110, 50) and adds 369 and 10, giving (444, 55).
    // Going back to (110, 50) undoes exactly that. The steps build on each other and must stay in
    // this order.
    const Step steps[] = {
        {EMIE_LMOUSE_PRESSED_DOWN, 100, 40, {65, 35}},
        {EMIE_MOUSE_MOVED, 110, 50, {75, 45}},
        {EMIE_MOUSE_MOVED, 480, 100, {75, 45}},  // past the parent less one pixel
        {EMIE_MOUSE_MOVED, 200, 0, {75, 45}},
        {EMIE_MOUSE_MOVED, 479, 60, {75 + 369, 55}},
        {EMIE_MOUSE_MOVED, 110, 50, {75, 45}},
        {EMIE_LMOUSE_LEFT_UP, 110, 50, {75, 45}},
        {EMIE_MOUSE_MOVED, 150, 90, {75, 45}},  // not dragging any more
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::to_string(s.x) + "," + std::to_string(s.y));
        d->OnEvent(mouseEvent(s.event, s.x, s.y));
        EXPECT_EQ(d->getRelativePosition().UpperLeftCorner, s.corner);
    }
    // The press also took the focus, which the end of the test relies on: losing it stops a drag
    // without any release of the mouse button.
    EXPECT_EQ(Env->getFocus(), d);
    d->OnEvent(mouseEvent(EMIE_LMOUSE_PRESSED_DOWN, 150, 90));
    EXPECT_TRUE(d->isDragging());
    d->OnEvent(guiEvent(EGE_FOCUS_LOST, d));
    EXPECT_FALSE(d->isDragging());
}

TEST_F(GUIFileDialog, CancelAndCloseCancelAndRemoveTheDialogWithItsModalScreen) {
    for (bool closeButton : {false, true}) {
        SCOPED_TRACE(closeButton ? "close" : "cancel");
        CGUIFileOpenDialog* d = open(true);
        ASSERT_EQ(d->getParent()->getType(), EGUIET_MODAL_SCREEN);
        ASSERT_EQ(d->getParent()->getParent(), Owner);
        IGUIElement* button = closeButton ? static_cast<IGUIElement*>(d->getCloseButton()) : d->getCancelButton();
        // A real click on the button.
        const core::recti& r = button->getAbsolutePosition();
        // The centre is worked out before any event is sent, because r refers to a rectangle
        // inside the button, and the button goes away with the dialog on release. For Cancel it is
        // (305, 65) within the dialog, halfway across 270 to 340 and 55 to 75.
        const core::position2di c((r.UpperLeftCorner.X + r.LowerRightCorner.X) / 2, (r.UpperLeftCorner.Y + r.LowerRightCorner.Y) / 2);
        Env->postEventFromUser(mouseEvent(EMIE_LMOUSE_PRESSED_DOWN, c.X, c.Y));
        Env->postEventFromUser(mouseEvent(EMIE_LMOUSE_LEFT_UP, c.X, c.Y));
        EXPECT_EQ(ownerEvents(), std::vector<u32>{EGE_DIALOG_CANCELLED});
        // The owner has no child left, so the modal screen went together with the dialog. Had it
        // stayed, it would still lie over the GUI and block input. The pointer d must not be used
        // after this.
        EXPECT_TRUE(Owner->getChildren().empty());
    }
}

TEST_F(GUIFileDialog, WithoutASkinTheButtonsUseTheFixedSizeAndNothingIsListed) {
    // Taken away before the dialog is opened, since sizes, texts and icons are read while it is
    // being built.
    Env->setSkin(nullptr);
    CGUIFileOpenDialog* d = open();
    const s32 b = CGUIFileOpenDialog::FallbackButtonWidth;
    EXPECT_EQ(d->getCloseButton()->getRelativePosition(), core::recti(350 - b - 4, 3, 346, b + 3));
    EXPECT_EQ(narrow(d->getOKButton()->getText()), "OK");
    EXPECT_EQ(narrow(d->getCancelButton()->getText()), "Cancel");
    EXPECT_EQ(narrow(d->getCloseButton()->getToolTipText().c_str()), "Close");
    // Not even ".." is listed, so the repeated choice below finds no selected row and has to pass
    // without walking anywhere.
    EXPECT_EQ(d->getFileBox()->getItemCount(), 0u);
    EXPECT_FALSE(d->OnEvent(guiEvent(EGE_LIST_BOX_SELECTED_AGAIN, d->getFileBox())));
    Device->Driver->Quads.clear();
    d->draw();
    EXPECT_TRUE(Device->Driver->Quads.empty());
}

// ---------------------------------------------------------------------------------------------
// The mesh viewer

TEST_F(GUIFiles, MeshViewerFramesFollowEngineTimeAndLoop) {
    struct Case {
        u32 time, frames, frame;
    };
    // A frame lasts 20 milliseconds, so 25 frames loop after 500: 499 / 20 = 24 is the last frame,
    // and 500 / 20 = 25 wraps to 0. No frames at all must give 0 and not divide by zero. The
    // largest u32 gives 214748364 % 25 = 14, which would come out wrong if the time were treated
    // as signed.
    const Case cases[] = {{0, 25, 0}, {19, 25, 0}, {20, 25, 1}, {499, 25, 24}, {500, 25, 0},
                          {520, 25, 1}, {1000, 0, 0}, {4294967295u, 25, (4294967295u / 20) % 25}, {60, 1, 0}};
    for (const Case& c : cases) EXPECT_EQ(CGUIMeshViewer::frameAt(c.time, c.frames), c.frame) << c.time;
}

TEST_F(GUIFiles, MeshViewerHoldsItsMeshAndMaterialAndDrawsItsFrame) {
    IGUIMeshViewer* viewer = Env->addMeshViewer({10, 20, 110, 80}, nullptr, 4, L"viewer");
    EXPECT_EQ(viewer->getType(), EGUIET_MESH_VIEWER);
    EXPECT_EQ(narrow(viewer->getText()), "viewer");
    EXPECT_EQ(viewer->getID(), 4);
    EXPECT_FALSE(viewer->getMesh());
    EXPECT_FALSE(viewer->getMaterial());
    auto mesh = qxtest::adopt(new scene::CAnimatedMesh());
    viewer->setMesh(mesh);
    EXPECT_EQ(viewer->getMesh().get(), mesh.get());
    // Without a mesh the viewer draws its frame alone, so the quads below can be counted exactly.
    viewer->setMesh(nullptr);

    Device->Driver->Quads.clear();
    viewer->draw();
    IGUISkin* skin = Env->getSkin();
    const SColor shadow = skin->getColor(EGDC_3D_SHADOW), light = skin->getColor(EGDC_3D_HIGH_LIGHT);
    // The view lies one pixel inside the rectangle, from (11, 21) to (109, 79), and each side is
    // one pixel thick. Top and left use the shadow colour, right and bottom the highlight, which
    // makes the view look sunken. The drawing order is part of the check.
    const std::vector<std::pair<core::recti, SColor>> frame = {{{11, 21, 109, 22}, shadow},
                                                               {{11, 21, 12, 79}, shadow},
                                                               {{108, 21, 109, 79}, light},
                                                               {{11, 78, 109, 79}, light}};
    // Stops here when the count differs, since the loop below reads the recorded quads by index.
    ASSERT_EQ(Device->Driver->Quads.size(), frame.size());
    for (size_t i = 0; i < frame.size(); ++i) {
        EXPECT_EQ(Device->Driver->Quads[i].Rect, frame[i].first) << i;
        EXPECT_EQ(Device->Driver->Quads[i].Colors[0], frame[i].second) << i;
    }
    // Clipped by its parent, the view and the frame shrink to the visible part.
    IGUIElement* panel = addRecording(Env, root(), "panel", {0, 0, 60, 50});
    IGUIMeshViewer* clipped = Env->addMeshViewer({10, 20, 110, 80}, panel);
    // The unclipped view would be (11, 21) to (109, 79). The panel ends at (60, 50), so the lower
    // right corner is cut to that and the upper left stays.
    EXPECT_EQ(static_cast<CGUIMeshViewer*>(clipped)->viewRect(), core::recti(11, 21, 60, 50));
    Env->setSkin(nullptr);
    Device->Driver->Quads.clear();
    viewer->draw();
    EXPECT_TRUE(Device->Driver->Quads.empty());
}

// ---------------------------------------------------------------------------------------------
// GUI files

// Every element the file would hold, depth first: depth, type name and its attributes in the
// attribute XML form; elements without attributes are left out with their children in their
// place, as in the file.
void describeTree(IGUIElement* e, int depth, std::vector<std::string>& out) {
    // Gets its result from the elements themselves and not from a saved file, which makes it an
    // independent measure of what saving and loading have to preserve.
    auto attributes = qxtest::adopt(new io::CAttributes());
    e->serializeAttributes(attributes.get());
    const bool own = attributes->getAttributeCount() > 0;
    if (own) {
        auto file = qxtest::adopt(new io::CMemoryWriteFile);
        {
            auto writer = qxtest::adopt(io::createXMLWriter(file.get()));
            io::CAttributesXMLWriter(writer.get(), false).write(attributes.get());
        }
        const char* type = e->getTypeName();
        // The entry starts with depth, a space, the type name and a line break. The test on all
        // widget types cuts the type out of exactly this form, so the two have to change together.
        out.push_back(std::to_string(depth) + " " + (type ? type : "root") + "\n" +
                      std::string(reinterpret_cast<const char*>(file->getData()), static_cast<size_t>(file->getSize())));
    }
    // Parts a widget makes for itself are skipped, as they come back with the widget. Children of
    // an element without attributes keep its depth: a button in a modal screen on the root is
    // listed at depth 0.
    for (IGUIElement* child : e->getChildren())
        if (!child->isSubElement()) describeTree(child, own ? depth + 1 : depth, out);
}

std::vector<std::string> describeGUI(IGUIEnvironment* env) {
    std::vector<std::string> out;
    // Starts at the root's children, so the skin, which is saved with the root, plays no part in
    // the comparison.
    for (IGUIElement* child : env->getRootGUIElement()->getChildren())
        if (!child->isSubElement()) describeTree(child, 0, out);
    return out;
}

// One element of every type, each with settings that are not its defaults.
void buildEveryWidget(IGUIEnvironment* env) {
    // Gives each element a name to find it by after loading, and returns it so that further calls
    // can be chained.
    auto named = [](IGUIElement* e, const char* name, s32 id) {
        e->setName(name);
        e->setID(id);
        return e;
    };
    named(env->addButton({5, 5, 60, 25}, nullptr, -1, L"Press", L"tip"), "button", 100);
    auto* check = env->addCheckBox(true, {5, 30, 90, 45}, nullptr, -1, L"Check");
    named(check, "check", 101);
    auto* combo = env->addComboBox({5, 50, 90, 65});
    combo->addItem(L"one");
    combo->addItem(L"two");
    // Selected only after both items exist, as the index refers to them. The loaded box has to
    // show 1 again.
    combo->setSelected(1);
    named(combo, "combo", 102);
    auto* edit = env->addEditBox(L"typed", {5, 70, 90, 85});
    edit->setMaxChars(12);
    edit->setPasswordBox(true, L'#');
    named(edit, "edit", 105);
    named(env->addInOutFader(nullptr), "fader", 108)->setVisible(false);
    named(env->addImage({100, 5, 140, 45}, nullptr, -1, L"picture"), "image", 109);
    auto* list = env->addListBox({100, 50, 160, 90}, nullptr, -1, true);
    // Twelve rows of 19 pixels need 228, far more than the box's 40, so the list also scrolls.
    for (int i = 0; i < 12; ++i) list->addItem((L"item" + std::to_wstring(i)).c_str());
    list->setSelected(3);
    named(list, "list", 110);
    named(env->addMeshViewer({170, 5, 230, 45}, nullptr, -1, L"mesh"), "viewer", 111);
    auto* bar = env->addScrollBar(true, {170, 50, 260, 65});
    // The maximum is raised first, so that 17 lies in the range when the position is set.
    bar->setMax(40);
    bar->setPos(17);
    named(bar, "scroll", 114);
    CGUISpinBox* spin = env->addSpinBox(L"2.5", {170, 70, 230, 85});
    spin->setDecimalPlaces(2);
    // 2.5 is exact in binary, so writing it out and reading it back cannot change it by rounding.
    spin->setValue(2.5f);
    named(spin, "spin", 115);
    named(env->addStaticText(L"label text", {240, 5, 300, 20}, true, false, nullptr, -1, true), "label", 116);
    IGUITabControl* tabs = env->addTabControl({240, 30, 400, 120}, nullptr, true, false);
    named(tabs, "tabs", 118);
    named(tabs->addTab(L"First"), "tab0", 170);
    IGUITab* second = tabs->addTab(L"Second");
    named(second, "tab1", 171);
    named(env->addButton({2, 2, 40, 20}, second, -1, L"In tab"), "tabButton", 172);
    // Set once both tabs exist. The second is chosen because it also holds a button, which must
    // come back inside that tab and not beside it.
    tabs->setActiveTab(1);
    IGUITable* table = env->addTable({5, 130, 200, 200}, nullptr, -1, true);
    table->addColumn(L"Name");
    table->addColumn(L"Size");
    table->addRow(0);
    table->setCellText(0, 0, L"cell", SColor(255, 10, 20, 30));
    named(table, "table", 119);
    IGUIToolBar* tools = env->addToolBar();
    named(tools, "tools", 120);
    named(tools->addButton(121, L"T"), "toolButton", 121);
    CGUIWindow* window = env->addWindow({210, 130, 400, 250}, false, L"Window");
    named(window, "window", 122);
    named(env->addStaticText(L"inside", {10, 30, 100, 50}, false, true, window), "windowText", 123);
    // This dialog and the colour dialog are modal, as the factory makes them on loading, so each
    // ends up in a screen of its own again. The message box below is not modal, also like the
    // factory's.
    named(env->addFileOpenDialog(L"Open", true), "files", 106);
    named(env->addColorSelectDialog(L"Colour", true), "colours", 107);
    named(env->addMessageBox(L"Caption", L"Message", false, EMBF_OK | EMBF_NO), "message", 112);
    // The screen has no attributes and gets no block in the file, so only its button is stored.
    // After loading, that button sits directly under the root.
    CGUIModalScreen* screen = env->addModalScreen(nullptr);
    named(env->addButton({0, 0, 20, 20}, screen, -1, L"modal"), "modalButton", 113);
    CGUIContextMenu* bar2 = env->addMenu();
    named(bar2, "menu", 104);
    bar2->addItem(L"File", 1, true, true);
    // The sub menu exists already, because the item was added with one.
    named(bar2->getSubMenu(0), "fileMenu", 124)->setVisible(false);
    bar2->getSubMenu(0)->addItem(L"Quit", 2);
    CGUIContextMenu* context = env->addContextMenu({300, 200, 360, 260});
    named(context, "context", 103);
    context->addItem(L"Cut", 3);
    context->addSeparator();
    context->addItem(L"More", 4, false, true, true);
    // The separator takes up an index too: "Cut" is 0, the separator 1 and "More" 2.
    context->getSubMenu(2)->addItem(L"Deeper", 5);
    named(context->getSubMenu(2), "moreMenu", 125);
}

TEST_F(GUIFiles, AGUIOfEveryWidgetTypeComesBackWithItsTypesOrderAndAttributes) {
    buildEveryWidget(Env);
    const std::vector<std::string> before = describeGUI(Env);
    std::set<std::string> types;
    // For "0 button" and a line break the space is at 1 and the break at 8, so 8 - 1 - 1 = 6
    // characters are taken from position 2, giving "button".
    for (const std::string& e : before) types.insert(e.substr(e.find(' ') + 1, e.find('\n') - e.find(' ') - 1));
    // Every type but the modal screen, which has no attributes, holds a block of its own.
    EXPECT_EQ(types.size(), 21u);
    EXPECT_EQ(types.count("modalScreen"), 0u);

    const std::string file = save(nullptr);
    Env->clear();
    // Makes sure the GUI is really empty, so that whatever is found after loading comes from the
    // file.
    ASSERT_TRUE(describeGUI(Env).empty());
    ASSERT_TRUE(load(file));
    const std::vector<std::string> after = describeGUI(Env);
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(after[i], before[i]) << i;

    // The loaded widgets work with what they read.
    auto* combo = static_cast<CGUIComboBox*>(Env->getElementFromName("combo"));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->getSelected(), 1);
    auto* tabs = static_cast<IGUITabControl*>(Env->getElementFromName("tabs"));
    ASSERT_EQ(tabs->getTabCount(), 2);
    EXPECT_EQ(tabs->getActiveTab(), 1);
    EXPECT_EQ(Env->getElementFromName("tabButton")->getParent(), tabs->getTab(1));
    auto* context = static_cast<CGUIContextMenu*>(Env->getElementFromName("context"));
    ASSERT_NE(context, nullptr);
    ASSERT_NE(context->getSubMenu(2), nullptr);
    EXPECT_STREQ(context->getSubMenu(2)->getName(), "moreMenu");
    // A modal screen saves nothing: its child comes back at the screen's place.
    EXPECT_EQ(Env->getElementFromName("modalButton")->getParent(), root());

    // Saving what was loaded gives the same file.
    EXPECT_EQ(save(nullptr), file);
}

TEST_F(GUIFiles, TheWholeGUIKeepsTheSkinAndTheFileHasItsLayout) {
    IGUISkin* skin = Env->getSkin();
    // One value of each kind the skin saves: a colour, a size, a text and an icon. All are set to
    // unusual values, so defaults cannot pass for loaded ones.
    skin->setColor(EGDC_3D_FACE, SColor(255, 1, 2, 3));
    skin->setSize(EGDS_MENU_HEIGHT, 33);
    skin->setDefaultText(EGDT_MSG_BOX_OK, L"Fine");
    skin->setIcon(EGDI_FILE, 200);
    Env->addButton({1, 2, 3, 4}, nullptr, 9, L"b");
    const std::string saved = save(nullptr);
    const std::string file = text(saved);
    // Header, the root block with the skin's attributes, then the element block.
    EXPECT_EQ(saved.rfind(std::string("\xFF\xFE\0\0", 4), 0), 0u);
    EXPECT_EQ(file.rfind("\1<?xml version=\"1.0\"?>", 0), 0u);
    // The root's attributes come with a header of their own.
    EXPECT_NE(file.find("<zorvik_gui>\r\r\1<?xml"), std::string::npos);
    const size_t rootTag = file.find("<zorvik_gui>");
    // The positions are compared below: the skin has to come after the root's tag and before the
    // first element.
    const size_t skinAttr = file.find("\"Skin\"");
    const size_t element = file.find("<element type=\"button\">");
    ASSERT_NE(rootTag, std::string::npos);
    ASSERT_NE(skinAttr, std::string::npos);
    ASSERT_NE(element, std::string::npos);
    EXPECT_LT(rootTag, skinAttr);
    EXPECT_LT(skinAttr, element);
    EXPECT_NE(file.find("windowsMetallic"), std::string::npos);
    EXPECT_NE(file.find("</zorvik_gui>"), std::string::npos);

    // Another skin now; loading brings back the saved one with its values.
    IGUISkin* classic = Env->createSkin(EGST_WINDOWS_CLASSIC);
    Env->setSkin(classic);
    // Gives up the reference that came with creating the skin; the environment holds its own by
    // now. After loading replaces this skin, the pointer may dangle, so it is compared as an
    // address below and not followed.
    classic->drop();
    Env->clear();
    ASSERT_TRUE(load(saved));
    IGUISkin* loaded = Env->getSkin();
    EXPECT_EQ(loaded->getType(), EGST_WINDOWS_METALLIC);
    EXPECT_NE(loaded, classic);
    EXPECT_EQ(loaded->getColor(EGDC_3D_FACE), SColor(255, 1, 2, 3));
    EXPECT_EQ(loaded->getSize(EGDS_MENU_HEIGHT), 33);
    EXPECT_EQ(narrow(loaded->getDefaultText(EGDT_MSG_BOX_OK)), "Fine");
    EXPECT_EQ(loaded->getIcon(EGDI_FILE), 200u);
    IGUIElement* button = Env->getElementFromId(9);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->getRelativePosition(), core::recti(1, 2, 3, 4));
    // The root's block carries the skin's values, and reading them must not change the root's own
    // rectangle.
    EXPECT_EQ(root()->getRelativePosition(), core::recti(0, 0, 480, 320));

    // A subtree alone: no root block and no skin.
    IGUIElement* window = Env->addWindow({0, 0, 100, 100}, false, L"w");
    Env->addButton({1, 1, 5, 5}, window, 3);
    const std::string sub = text(save(window));
    EXPECT_EQ(sub.find("zorvik_gui"), std::string::npos);
    EXPECT_EQ(sub.find("\"Skin\""), std::string::npos);
    EXPECT_NE(sub.find("<element type=\"window\">"), std::string::npos);
    EXPECT_NE(sub.find("<element type=\"button\">"), std::string::npos);

    // Without a skin the root writes nothing of its own: the elements are at the top.
    Env->setSkin(nullptr);
    const std::string bare = text(save(nullptr));
    EXPECT_EQ(bare.find("zorvik_gui"), std::string::npos);
    EXPECT_NE(bare.find("<element type=\"button\">"), std::string::npos);
}

TEST_F(GUIFiles, ShownToolTipsAndScrollBarsInsideWidgetsAreNotSaved) {
    IGUIListBox* list = Env->addListBox({10, 10, 100, 50});
    // Twenty rows of 19 pixels do not fit in a height of 40, so the list has a scroll bar in use
    // when the GUI is saved.
    for (int i = 0; i < 20; ++i) list->addItem(L"entry");
    Env->addButton({200, 10, 260, 40}, nullptr, -1, L"b", L"the tip text");
    Env->postEventFromUser(mouseEvent(EMIE_MOUSE_MOVED, 210, 20));
    // The engine clock is stopped, so the waiting time is passed in: two seconds after the pointer
    // came to rest on the button the tip is shown.
    Env->OnPostRender(os::Timer::getTime() + 2000);
    // The tip has to exist and hang on the root, where a save would come across it. Without this
    // check the searches below would succeed simply because nothing was shown.
    ASSERT_NE(Env->getToolTip(), nullptr);
    ASSERT_EQ(Env->getToolTip()->getParent(), root());
    const std::string file = text(save(nullptr));
    EXPECT_EQ(file.find("scrollBar"), std::string::npos);
    EXPECT_EQ(file.find("staticText"), std::string::npos);
    // The words are missing altogether, so the button's own block does not carry them either.
    EXPECT_EQ(file.find("the tip text"), std::string::npos);
    EXPECT_NE(file.find("listBox"), std::string::npos);
}

// The inner text goes after the attributes but before the closing tag, so blocks placed there load
// as children of this one. Names are inserted as they are and must not need XML escaping.
std::string block(const std::string& type, const std::string& name, const std::string& inner = "") {
    return "<element type=\"" + type + "\"><attributes><string name=\"Name\" value=\"" + name +
           "\"/></attributes>" + inner + "</element>";
}

TEST_F(GUIFiles, LoadingIntoAParentPutsOnlyTopLevelElementsThereAndSkipsTheSkin) {
    IGUIElement* parent = addRecording(Env, root(), "parent", {10, 10, 200, 200});
    IGUISkin* skin = Env->getSkin();
    // Two blocks side by side: the root's, holding the skin and one button, and a label at the top
    // level with a button inside. They show the difference between being in the root's block and
    // being at the top of the file.
    const std::string file = "<?xml version=\"1.0\"?>\n<zorvik_gui><attributes><enum name=\"Skin\" value=\"windowsClassic\"/>"
                             "<int name=\"MenuHeight\" value=\"77\"/></attributes>" +
                             block("button", "nested") + "</zorvik_gui>" +
                             block("staticText", "top", block("button", "child"));
    ASSERT_TRUE(load(file, parent));
    // The skin must be the same object with its old menu height: given a parent, the file may not
    // change how the rest of the GUI looks.
    EXPECT_EQ(Env->getSkin(), skin);
    EXPECT_NE(skin->getSize(EGDS_MENU_HEIGHT), 77);
    // This button sits inside the root's block and so is not at the top level. It goes to the real
    // root and not to the given parent.
    EXPECT_EQ(Env->getElementFromName("nested")->getParent(), root());
    IGUIElement* top = Env->getElementFromName("top");
    EXPECT_EQ(top->getParent(), parent);
    EXPECT_EQ(top->getType(), EGUIET_STATIC_TEXT);
    EXPECT_EQ(Env->getElementFromName("child")->getParent(), top);

    // Into the root the same file applies the skin.
    ASSERT_TRUE(load(file));
    EXPECT_EQ(Env->getSkin()->getType(), EGST_WINDOWS_CLASSIC);
    EXPECT_EQ(Env->getSkin()->getSize(EGDS_MENU_HEIGHT), 77);
}

TEST_F(GUIFiles, UnknownTypesAndTagsAreLoggedAndTheirChildrenLandUnderTheRoot) {
    IGUIElement* parent = addRecording(Env, root(), "parent", {10, 10, 200, 200});
    // Drops what was logged during set-up, so the counts below cover this load alone.
    Log.clear();
    // Unknown things are nested on purpose: a type nobody makes, inside it a tag that is not
    // known, and beside them an element without a type. Known buttons and a check box in each show
    // where their children end up.
    const std::string file = "<element type=\"gadget\"><attributes><string name=\"Name\" value=\"lost\"/></attributes>" +
                             block("button", "orphan") + "<widget>" + block("checkBox", "inWidget") +
                             "</widget></element>" + block("button", "after") + "<element>" + block("button", "typeless") +
                             "</element>";
    ASSERT_TRUE(load(file, parent));
    EXPECT_EQ(Env->getElementFromName("lost"), nullptr);
    EXPECT_EQ(Env->getElementFromName("orphan")->getParent(), root());
    EXPECT_EQ(Env->getElementFromName("inWidget")->getParent(), root());
    // Back at the top level the given parent counts again, so the unknown block before it has not
    // upset the nesting.
    EXPECT_EQ(Env->getElementFromName("after")->getParent(), parent);
    EXPECT_EQ(Env->getElementFromName("typeless")->getParent(), root());
    // Two of the first message, for "gadget" and for the element without a type, and one of the
    // second, for the tag "widget". They are logged at level 1, while files that cannot be opened
    // are logged at 3.
    EXPECT_EQ(Log.count("Could not create GUI element of unknown type"), 2);
    EXPECT_EQ(Log.count("Found unknown element in zorvik GUI file"), 1);
    for (const auto& line : Log.lines())
        if (line.text.find("unknown") != std::string::npos) EXPECT_EQ(line.level, 1);
    // The message itself is the same for each unknown type; the name is found in the line's hint,
    // so whoever reads the log can see which type was meant.
    bool namedGadget = false;
    for (const auto& line : Log.lines()) namedGadget = namedGadget || line.hint == "gadget";
    EXPECT_TRUE(namedGadget);
}

TEST_F(GUIFiles, FailuresToOpenAreLoggedAsErrors) {
    // The cast chooses the overload that takes a file object; a bare nullptr would fit the file
    // name version as well.
    EXPECT_FALSE(Env->loadGUI(static_cast<io::IReadFile*>(nullptr)));
    EXPECT_TRUE(Log.contains("Unable to open GUI file"));
    EXPECT_FALSE(Env->loadGUI(Folder.file("missing.xml").c_str()));
    EXPECT_TRUE(Log.contains("Unable to open gui file"));
    for (const auto& line : Log.lines())
        if (line.text.find("Unable to open") != std::string::npos) EXPECT_EQ(line.level, 3);
    EXPECT_FALSE(Env->saveGUI(static_cast<io::IWriteFile*>(nullptr)));
    // The folder does not exist, so the file cannot be created and saving has to report that.
    EXPECT_FALSE(Env->saveGUI(Folder.file("no/such/dir/gui.xml").c_str()));

    // Through files on disk.
    Env->addButton({1, 1, 9, 9}, nullptr, 5);
    ASSERT_TRUE(Env->saveGUI(Folder.file("gui.xml").c_str()));
    Env->clear();
    ASSERT_TRUE(Env->loadGUI(Folder.file("gui.xml").c_str()));
    EXPECT_NE(Env->getElementFromId(5), nullptr);
}

TEST_F(GUIFiles, HostileFilesLoadWhatTheyCanWithoutCrashing) {
    // Nesting far deeper than the limit: the first levels load, the rest is skipped whole, and
    // what follows the deep chain still loads at the top.
    std::string deep;
    const int levels = 5000;
    // Level i gets the id 1000 + i, so the ids found afterwards tell exactly how deep loading
    // went.
    for (int i = 0; i < levels; ++i) deep += "<element type=\"tab\"><attributes><int name=\"Id\" value=\"" + std::to_string(i + 1000) + "\"/></attributes>";
    for (int i = 0; i < levels; ++i) deep += "</element>";
    deep += block("button", "afterDeep");
    ASSERT_TRUE(load(deep));
    EXPECT_NE(Env->getElementFromId(1000), nullptr);
    // Counted from 0, the last level allowed is MaxGUIFileDepth - 1, and the next one must be
    // missing. The button after the chain shows that skipping kept track of the closing tags and
    // ended at the right place.
    EXPECT_NE(Env->getElementFromId(1000 + CGUIEnvironment::MaxGUIFileDepth - 1), nullptr);
    EXPECT_EQ(Env->getElementFromId(1000 + CGUIEnvironment::MaxGUIFileDepth), nullptr);
    EXPECT_EQ(Env->getElementFromName("afterDeep")->getParent(), root());
    Env->clear();

    // Empty tags have no content: the sibling after them is neither their child nor does it
    // leave the block around them.
    ASSERT_TRUE(load("<element type=\"button\"/>" + block("checkBox", "sibling") +
                     "<element type=\"window\"><attributes/><element type=\"button\"/>" + block("button", "inWindow") +
                     "<element type=\"nothing\"/><attributes><int name=\"Id\" value=\"77\"/></attributes></element>"));
    EXPECT_EQ(Env->getElementFromName("sibling")->getParent(), root());
    IGUIElement* inWindow = Env->getElementFromName("inWindow");
    ASSERT_NE(inWindow, nullptr);
    EXPECT_EQ(inWindow->getParent()->getType(), EGUIET_WINDOW);
    // The window holds the empty button and inWindow; the unknown type adds nothing. Its id comes
    // from an attributes block that follows the children, so such a block still applies to the
    // element around it.
    EXPECT_EQ(inWindow->getParent()->getChildren().size(), 5u);  // three title buttons, two loaded
    EXPECT_EQ(inWindow->getParent()->getID(), 77);
    Env->clear();

    // Broken, cut and odd files.
    const std::string broken[] = {
        "",
        "not xml at all",
        "<element type=\"listBox\"><attributes><int name=\"ItemCount\" value=\"2147483647\"/>",
        "<element type=\"table\"><attributes><int name=\"ColumnCount\" value=\"-5\"/><rect name=\"Rect\" value=\"x\"/></attributes>",
        "</element></element><element type=\"window\">",
        "<zorvik_gui><zorvik_gui><attributes><enum name=\"Skin\" value=\"nonsense\"/></attributes></zorvik_gui>",
        "<element type=\"contextMenu\"><element type=\"contextMenu\"><attributes><int name=\"ParentItem\" value=\"9\"/></attributes></element></element>",
        "<element type=\"tab\"><attributes><int name=\"TabNumber\" value=\"-3\"/></attributes></element>",
        "<element type=\"messageBox\"><attributes><bool name=\"OkayButton\" value=\"true\"/></attributes><element type=\"button\"></element></element>",
    };
    // The result of load() is left open on purpose, as some of these count as files and some may
    // not. What matters is that loading, drawing whatever was made and clearing it all get
    // through. Drawing is included because odd values, such as a huge item count or a tab without
    // a tab control, might only matter once the element is used.
    for (const std::string& text : broken) {
        SCOPED_TRACE(text);
        load(text);
        Env->drawAll();
        // Each text starts with an empty GUI, so a failure belongs to the one named in the trace.
        Env->clear();
    }
}

} // namespace

} // namespace gui_files_test
