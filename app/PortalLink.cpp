/*
 * Connects the social portal to the game: it sets the portal's callbacks, draws its screens
 * through the engine and turns touches and keys into portal actions. OpenSocialPortal installs the
 * handlers and starts the portal; StepSocialPortal then updates it and paints one frame, with the
 * portal first, composers and friends list next and GUI boxes on top. SocialPortalTouch asks the
 * same layers from the top down. Drawing and touch share state: DrawPage records where page items
 * were painted, and taps are tested against that record. Composer widgets live for one frame, so
 * their text and scroll state stay in the portal's own screen objects.
 */
#include "app/PortalLink.h"

#include "core/Draw2D.h"
#include "app/AppDelegate.h"
#include "app/PortalAvatar.h"
#include "core/Game.h"
#include "app/GameApp.h"
#include "app/MainLoop.h"
#include "app/ViewInput.h"

#include "KVLiveManager/KVLivePort.h"
#include "KVLivePortal/KVLiveExtraScreens.h"
#include "KVLivePortal/KVLiveComposers.h"
#include "KVLivePortal/KVLiveTexts.h"
#include "KVLivePortal/KVLiveViewController.h"
#include "menus/TextManager.h"
#include "platform/clock/Clock.h"
#include "platform/device/Documents.h"

#include "IDevice.h"
#include "IEventReceiver.h"
#include "gui/CGUIContextMenu.h"
#include "gui/CGUIMessageBox.h"
#include "gui/IGUIButton.h"
#include "gui/IGUIEditBox.h"
#include "gui/IGUIElement.h"
#include "gui/IGUIFileOpenDialog.h"
#include "IFileSystem.h"
#include "gui/IGUIEnvironment.h"
#include "gui/IGUIFont.h"
#include "gui/IGUIListBox.h"
#include "gui/IGUIScrollBar.h"
#include "gui/IGUISkin.h"
#include "gui/IGUIStaticText.h"
#include "video/CTextureManager.h"
#include "video/IVideoDriver.h"

#include <boost/intrusive_ptr.hpp>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using kvlive::KVLiveViewController;
using kvlive::PageFrame;
using kvlive::PortalElement;
namespace video = zorvik::video;
namespace core = zorvik::core;

// Decodes UTF-8 into one wide character per code point. A byte that cannot start a sequence is
// passed on with its own value, so malformed text still produces output and the loop moves forward
// by at least one byte.
std::wstring Wide(const std::string& utf8) {
    std::wstring out;
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        // n is the number of bytes that follow the lead byte. For the bytes C3 A9, C3 >> 5 is 6,
        // so n is 1; the mask 0x3F >> 1 leaves 3, and (3 << 6) | 0x29 gives 0xE9, the letter e
        // with an acute accent.
        size_t n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : 0;
        if (i + n >= utf8.size()) n = 0;  // a cut sequence: the byte alone
        uint32_t cp = n ? (c & (0x3Fu >> n)) : c;
        for (size_t k = 1; k <= n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3Fu);
        out += static_cast<wchar_t>(cp);
        i += n + 1;
    }
    return out;
}

// Page frames hold a position and a size while the engine's rectangles hold two corners; dx and dy
// move the whole rectangle, which the page transitions use.
core::recti Rect(const PageFrame& f, int dx = 0, int dy = 0) {
    return core::recti(f.x + dx, f.y + dy, f.x + dx + f.width, f.y + dy + f.height);
}

// Takes a colour as 0xAARRGGBB, while the SColor constructor wants red, green, blue, alpha:
// 0xFF3D5F73 becomes (61, 95, 115, 255).
video::SColor Argb(uint32_t v) { return video::SColor((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF, v >> 24); }

// Textures of the portal's images by name; a missing image is remembered as missing.
std::map<std::string, boost::intrusive_ptr<video::ITexture>>& TextureCache() {
    // The map holds a reference to each texture, so the raw pointers that Texture and
    // FriendPicture return stay usable after the call. Nothing in this code erases an entry.
    static std::map<std::string, boost::intrusive_ptr<video::ITexture>> cache;
    return cache;
}

video::ITexture* Texture(video::IVideoDriver* driver, const std::string& name) {
    if (name.empty() || !driver || !driver->getTextureManager()) return nullptr;
    auto& cache = TextureCache();
    auto it = cache.find(name);
    // A stored null is returned as well, so a missing image costs one path lookup and one log line
    // instead of one in each frame.
    if (it != cache.end()) return it->second.get();
    std::string path = KVLiveViewController::ImagePathFromRes(name);
    boost::intrusive_ptr<video::ITexture> t;
    if (!path.empty()) t = driver->getTextureManager()->getTexture(path.c_str());
    if (!t) kvlive::PortPrint("portal image missing: %s\n", name.c_str());
    cache[name] = t;
    return t.get();
}

void DrawImage(video::IVideoDriver* driver, const std::string& name, const core::recti& dest, uint32_t fallback,
               const core::recti* clip = nullptr) {
    // The whole texture is stretched over dest. When it is missing, a plain rectangle in the
    // fallback colour marks the place; a fallback of 0 draws nothing.
    if (video::ITexture* t = Texture(driver, name)) {
        const core::recti source(0, 0, static_cast<int>(t->getWidth()), static_cast<int>(t->getHeight()));
        const video::SColor white(255, 255, 255, 255);
        const video::SColor colors[4] = {white, white, white, white};
        driver->draw2DImage(t, dest, source, clip, colors, true);
    } else if (fallback) {
        driver->draw2DRectangle(Argb(fallback), dest, clip);
    }
}

void DrawText(zorvik::gui::IGUIEnvironment* gui, const std::string& text, const core::recti& where, uint32_t color,
              bool center, const core::recti* clip = nullptr) {
    zorvik::gui::IGUISkin* skin = gui ? gui->getSkin() : nullptr;
    zorvik::gui::IGUIFont* font = skin ? skin->getFont() : nullptr;
    if (!font || text.empty()) return;
    std::wstring w = Wide(text);
    font->draw(w.c_str(), where, Argb(color), center, true, clip);
}

// Where each page item was drawn, for taps.
struct ItemHit {
    core::recti rect;
    kvlive::PageItem item;
};
// The list is emptied by DrawPortalScreen and again by DrawMessageScreen when the friend page is
// up. That page therefore replaces the portal page's entries, and a tap cannot reach a link hidden
// beneath it.
std::vector<ItemHit>& ItemHits() {
    static std::vector<ItemHit> hits;
    return hits;
}

// Paints a page as a column of items, one line high each, clipped to the frame. With record set
// the rows are also stored for taps; the outgoing page of a transition and the mail preview are
// drawn without it, so their links do not react.
void DrawPage(kvlive::PageView& page, const PageFrame& frame, int dx, int dy, video::IVideoDriver* driver,
              zorvik::gui::IGUIEnvironment* gui, bool record) {
    const core::recti area = Rect(frame, dx, dy);
    driver->draw2DRectangle(Argb(page.background), area, nullptr);
    // A sixteenth of the frame, but at least 18 pixels: a height of 320 gives 20, while 240 would
    // give 15 and is raised to 18.
    const int line = frame.height / 16 > 18 ? frame.height / 16 : 18;
    int y = frame.y + dy + 6 - page.scroll;
    for (const kvlive::PageItem& item : page.Document().Items()) {
        core::recti row(frame.x + dx + 8, y, frame.x + dx + frame.width - 8, y + line - 2);
        switch (item.kind) {
        case kvlive::PageItem::kText:
            DrawText(gui, item.text, row, 0xFFFFFFFF, false, &area);
            break;
        case kvlive::PageItem::kLink:
            driver->draw2DRectangle(Argb(0xFF3D5F73), row, &area);
            DrawText(gui, item.text, row, 0xFFFFFFFF, true, &area);
            break;
        case kvlive::PageItem::kField: {
            driver->draw2DRectangle(Argb(0xFFF0F0F0), row, &area);
            // A field item carries no text of its own. Its index picks the form and its field
            // number the input in that form, so the row shows the current value; a password is
            // shown as asterisks.
            const auto& form = page.Document().Forms()[item.index];
            const kvlive::PageField& field = form.fields[item.field];
            std::string shown = field.kind == kvlive::PageField::kPassword ? std::string(field.value.size(), '*')
                                                                          : field.value;
            DrawText(gui, shown, row, 0xFF202020, false, &area);
            break;
        }
        case kvlive::PageItem::kSubmit:
            driver->draw2DRectangle(Argb(0xFF2E7D32), row, &area);
            DrawText(gui, item.text, row, 0xFFFFFFFF, true, &area);
            break;
        }
        // A row with no part inside the page area is not recorded, so a link that has scrolled out
        // of view takes no tap.
        if (record && row.LowerRightCorner.Y > area.UpperLeftCorner.Y && row.UpperLeftCorner.Y < area.LowerRightCorner.Y) ItemHits().push_back({row, item});
        y += line;
    }
    // a scroll bar when the page is taller than its frame
    const int total = static_cast<int>(page.Document().Items().size()) * line + 12;
    // With a frame of 320, lines of 20 and 31 items, total is 632 and the bar is 320 * 320 / 632 =
    // 162 high. At the largest scroll, 632 - 320 = 312, its top is 158 pixels down, so it ends
    // exactly at the frame's bottom.
    if (total > frame.height && frame.height > 0) {
        const int barHeight = frame.height * frame.height / total;
        const int top = frame.y + dy + (frame.height - barHeight) * page.scroll / (total - frame.height > 0 ? total - frame.height : 1);
        driver->draw2DRectangle(Argb(0xC0FFFFFF), core::recti(frame.x + dx + frame.width - 5, top,
                                                            frame.x + dx + frame.width - 1, top + barHeight),
                                &area);
    }
}

// The portal's alert on screen (one reference held), until its button removes it.
zorvik::gui::IGUIElement* s_alertBox = nullptr;

// The alert detaches itself from the GUI when its button is pressed, and a missing parent is how
// that is noticed. The held reference keeps the object readable until then; this query gives it
// up, so calling it also does the cleanup.
bool PortalAlertShown() {
    if (s_alertBox && !s_alertBox->getParent()) {
        s_alertBox->drop();
        s_alertBox = nullptr;
    }
    return s_alertBox != nullptr;
}

void ShowPortalAlert(const std::string& message, const std::string& button) {
    zorvik::IDevice* device = GetEngineDevice();
    zorvik::gui::IGUIEnvironment* gui = device ? device->getGUIEnvironment() : nullptr;
    if (!gui || !gui->getSkin()) return;
    zorvik::gui::IGUISkin* skin = gui->getSkin();
    // The button caption comes from the skin's default text, which other message boxes share. It
    // is replaced just while the box is made and then put back; the old text is copied so that it
    // survives the first setDefaultText.
    const std::wstring previous = skin->getDefaultText(zorvik::gui::EGDT_MSG_BOX_OK);
    const std::wstring text = Wide(message);
    const std::wstring ok = Wide(button);
    skin->setDefaultText(zorvik::gui::EGDT_MSG_BOX_OK, ok.c_str());
    zorvik::gui::IGUIElement* box = gui->addMessageBox(nullptr, text.c_str(), true, 1);
    skin->setDefaultText(zorvik::gui::EGDT_MSG_BOX_OK, previous.c_str());
    if (box) {
        if (s_alertBox) s_alertBox->drop();
        // Our own reference: without it the pointer would dangle once the box removes itself, and
        // PortalAlertShown could not ask for its parent.
        box->grab();
        s_alertBox = box;
    }
}

// The portal's companion screens of this game (the interaction sheet), made on first use.
kvlive::PortalExtraScreens& ExtraScreens() {
    // Made with new and never deleted here, as is the avatar chooser below, so no destructor of
    // theirs runs at program exit.
    static kvlive::PortalExtraScreens* screens = new kvlive::PortalExtraScreens(KVLiveViewController::sharedSingleton());
    return *screens;
}

// The avatar chooser of this game: pictures from the user's pictures folder.
AvatarChooser& Avatar() {
    static AvatarChooser* chooser = new AvatarChooser();
    return *chooser;
}

// Hosts the interaction sheet's menu and confirmations on the GUI and hands their answers over.
class SheetHost : public zorvik::gui::IGUIElement {
public:
    SheetHost(zorvik::gui::IGUIEnvironment* env, const core::recti& r)
        : IGUIElement(zorvik::gui::EGUIET_ELEMENT, env, env->getRootGUIElement(), -1, r) {}

    bool OnEvent(const zorvik::SEvent& e) override {
        // the sheet's events end here: the game's own receiver never sees them
        if (e.EventType != zorvik::EET_GUI_EVENT) return false;
        kvlive::InteractViewController& sheet = ExtraScreens().Interaction();
        const auto type = e.GUIEvent.EventType;
        if (type == zorvik::gui::EGE_MENU_ITEM_SELECTED && e.GUIEvent.Caller == menu) {
            // item 0 is the title
            const int index = static_cast<int>(menu->getSelectedItem()) - 1;
            CloseMenu();
            sheet.actionSheetClickedButtonAtIndex(index);
            return true;
        }
        if (dialog && e.GUIEvent.Caller == dialog &&
            (type == zorvik::gui::EGE_DIALOG_ACCEPTED || type == zorvik::gui::EGE_DIALOG_CANCELLED)) {
            // The name is copied out before EndDialog drops the dialog that owns it, and turned
            // into UTF-8 because the avatar chooser takes a narrow path. Accepting without a file
            // name counts as a cancel.
            std::string file;
            if (type == zorvik::gui::EGE_DIALOG_ACCEPTED && dialog->getFileName())
                for (const wchar_t* c = dialog->getFileName(); *c; ++c) file += Utf8(*c);
            EndDialog();
            if (type == zorvik::gui::EGE_DIALOG_ACCEPTED && !file.empty()) Avatar().PictureChosen(file);
            else Avatar().Cancelled();
            return false;
        }
        if (e.GUIEvent.Caller == box) {
            // Stays -1 for events of the box that are not an answer, such as focus changes, and
            // these are passed by. The answers are positions in the alert's button list, so the
            // same Yes is 1 in a rating and 0 in a two-button question; alertKind tells which one
            // is up.
            int index = -1;
            const bool rating = alertKind == kvlive::SheetAlert::kRating;
            // rating: OK, Yes, No = up, down, cancel; delete: Yes, No = cancel, OK
            if (type == zorvik::gui::EGE_MESSAGE_BOX_OK) index = 0;
            else if (type == zorvik::gui::EGE_MESSAGE_BOX_YES) index = rating ? 1 : 0;
            else if (type == zorvik::gui::EGE_MESSAGE_BOX_NO) index = rating ? 2 : 1;
            else if (type == zorvik::gui::EGE_MESSAGE_BOX_CANCEL) index = rating ? 2 : 0;
            if (index >= 0) {
                sheet.alertViewClickedButtonAtIndex(index);
                return false;  // the box removes itself
            }
        }
        return false;
    }

    // Shows the sheet's choices as a context menu whose first item is the title, disabled so that
    // it cannot be chosen. An earlier menu is taken away first, without sending the sheet an
    // answer for it.
    void ShowMenu(const kvlive::SheetMenu& m) {
        CloseMenu();
        zorvik::gui::IGUIEnvironment* env = Environment;
        const core::recti r = getAbsolutePosition();
        // Centres the 180 pixel wide menu: in a host 1024 wide, x is 512 - 90 = 422 and the right
        // edge 602.
        const int x = r.getWidth() / 2 - 90, y = r.getHeight() / 3;
        menu = env->addContextMenu(core::recti(x, y, x + 180, y + 40), this, -1);
        if (!menu) return;
        // The reference keeps the menu readable after it has taken itself off the screen, which
        // Poll needs to notice a tap beside it.
        menu->grab();
        const std::wstring title = Wide(m.title);
        menu->addItem(title.c_str(), -1, false);
        for (const std::string& b : m.buttons) {
            const std::wstring w = Wide(b);
            menu->addItem(w.c_str(), -1, true);
        }
        // The host is hidden while it has nothing to show, and a hidden parent would hide the menu
        // too.
        setVisible(true);
        env->setFocus(menu);
    }

    // Shows a question of the sheet as a message box whose captions are lent to the skin's default
    // texts while it is created. The host is the box's parent, so the answers arrive in OnEvent.
    void ShowAlert(const kvlive::SheetAlert& a) {
        zorvik::gui::IGUIEnvironment* env = Environment;
        zorvik::gui::IGUISkin* skin = env->getSkin();
        if (!skin) return;
        using zorvik::gui::EGUI_DEFAULT_TEXT;
        const EGUI_DEFAULT_TEXT slots[] = {zorvik::gui::EGDT_MSG_BOX_OK, zorvik::gui::EGDT_MSG_BOX_YES,
                                           zorvik::gui::EGDT_MSG_BOX_NO};
        std::wstring previous[3];
        for (int i = 0; i < 3; ++i) previous[i] = skin->getDefaultText(slots[i]);
        zorvik::u32 flags = 0;
        std::vector<std::wstring> texts;
        for (const std::string& b : a.buttons) texts.push_back(Wide(b));
        // A rating puts its three captions on OK, Yes and No in that order; a two-button question
        // uses Yes and No. OnEvent turns the buttons back into positions by the same order, so the
        // two places must change together.
        if (a.kind == kvlive::SheetAlert::kRating && texts.size() == 3) {
            for (int i = 0; i < 3; ++i) skin->setDefaultText(slots[i], texts[i].c_str());
            flags = zorvik::gui::EMBF_OK | zorvik::gui::EMBF_YES | zorvik::gui::EMBF_NO;
        } else if (texts.size() == 2) {
            skin->setDefaultText(zorvik::gui::EGDT_MSG_BOX_YES, texts[0].c_str());
            skin->setDefaultText(zorvik::gui::EGDT_MSG_BOX_NO, texts[1].c_str());
            flags = zorvik::gui::EMBF_YES | zorvik::gui::EMBF_NO;
        }
        alertKind = a.kind;
        const std::wstring text = Wide(a.message);
        // Gives up the reference to an earlier box before the pointer is overwritten, otherwise
        // that reference would be lost.
        ReleaseBox();
        box = env->addMessageBox(nullptr, text.c_str(), false, flags, this, -1);
        if (box) box->grab();
        // All three captions are put back, including any that were not replaced, so other message
        // boxes keep their usual texts.
        for (int i = 0; i < 3; ++i) skin->setDefaultText(slots[i], previous[i].c_str());
        setVisible(true);
    }

    // The photo library: a file dialog in the folder (the engine's working folder is put back
    // when it closes).
    bool OpenLibrary(const std::string& folder) {
        zorvik::IDevice* device = GetEngineDevice();
        zorvik::io::IFileSystem* fs = device ? device->getFileSystem() : nullptr;
        // One dialog at a time: a second one would overwrite savedFolder with the pictures folder,
        // and the engine's real working folder could not be restored.
        if (!fs || dialog) return false;
        const char* before = fs->getWorkingDirectory();
        // Copied into a string, because the folder is needed long after this call, when the dialog
        // closes.
        savedFolder = before ? before : "";
        if (!fs->changeWorkingDirectoryTo(folder.c_str())) return false;
        dialog = Environment->addFileOpenDialog(nullptr, false, this, -1);
        if (!dialog) {
            // EndDialog does nothing without a dialog, so on this path the working folder has to
            // be restored here.
            fs->changeWorkingDirectoryTo(savedFolder.c_str());
            return false;
        }
        dialog->grab();
        setVisible(true);
        return true;
    }

    // A menu gone without a choice (a tap beside it) is the sheet's Cancel.
    void Poll() {
        // A menu closed by a tap beside it sends no selection, so the lost parent is the only
        // sign. The menu is released first; the sheet gets its cancel index only if it is still up
        // and still believes that a menu is shown.
        if (menu && !menu->getParent()) {
            CloseMenu();
            kvlive::InteractViewController& sheet = ExtraScreens().Interaction();
            if (sheet.ViewShown() && sheet.ShownMenu()) sheet.actionSheetClickedButtonAtIndex(sheet.ShownMenu()->cancelIndex);
        }
        if (box && !box->getParent()) ReleaseBox();
        // A dialog that vanished without an accept or cancel event is treated as cancelled, so
        // that the folder is restored and the avatar chooser does not stay marked as shown.
        if (dialog && !dialog->getParent()) {
            EndDialog();
            Avatar().Cancelled();
        }
        if (!Showing()) setVisible(false);
    }
    // Tests the parents and not just the pointers, because the references held here outlive the
    // elements' time on screen.
    bool Showing() const {
        return (menu && menu->getParent()) || (box && box->getParent()) || (dialog && dialog->getParent());
    }
    // The menu takes the touches while it is up.
    void FocusMenu() {
        if (menu && menu->getParent() && !Environment->hasFocus(menu)) Environment->setFocus(menu);
    }
    // Takes down whatever is up when the portal quits. Unlike Poll it sends the sheet no cancel;
    // the avatar chooser alone is told, since its shown flag would otherwise stay set.
    void Close() {
        CloseMenu();
        if (dialog) {
            EndDialog();
            Avatar().Cancelled();
        }
        if (box && box->getParent()) box->remove();
        ReleaseBox();
        setVisible(false);
    }

private:
    // The reverse of Wide for a single character: 0xE9 gives 0xC0 | 3 = C3 and 0x80 | 0x29 = A9.
    // It relies on a wchar_t that holds a whole code point, as on Linux, and does not join
    // surrogate pairs.
    static std::string Utf8(wchar_t w) {
        std::string out;
        const uint32_t c = static_cast<uint32_t>(w);
        if (c < 0x80) out += static_cast<char>(c);
        else if (c < 0x800) out += {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
        else if (c < 0x10000)
            out += {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                    static_cast<char>(0x80 | (c & 0x3F))};
        else
            out += {static_cast<char>(0xF0 | (c >> 18)), static_cast<char>(0x80 | ((c >> 12) & 0x3F)),
                    static_cast<char>(0x80 | ((c >> 6) & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
        return out;
    }
    void EndDialog() {
        if (!dialog) return;
        zorvik::gui::IGUIFileOpenDialog* d = dialog;
        // Cleared before remove(), so an event that arrives during the removal no longer matches
        // the dialog in OnEvent and cannot end it twice.
        dialog = nullptr;
        if (d->getParent()) d->remove();
        // Balances the grab in OpenLibrary. The parent was tested first because the dialog may
        // already have removed itself.
        d->drop();
        zorvik::IDevice* device = GetEngineDevice();
        if (zorvik::io::IFileSystem* fs = device ? device->getFileSystem() : nullptr)
            fs->changeWorkingDirectoryTo(savedFolder.c_str());
    }
    // Gives up the reference only; a box still on screen stays there, which is why Close calls
    // remove() beforehand.
    void ReleaseBox() {
        if (box) box->drop();
        box = nullptr;
    }
    void CloseMenu() {
        if (!menu) return;
        zorvik::gui::CGUIContextMenu* m = menu;
        // Same order as in EndDialog: the member is cleared first, then the element is removed if
        // it is still attached, then the reference from ShowMenu is dropped.
        menu = nullptr;
        if (m->getParent()) m->remove();
        m->drop();
    }

    zorvik::gui::CGUIContextMenu* menu = nullptr;
    zorvik::gui::IGUIElement* box = nullptr;
    zorvik::gui::IGUIFileOpenDialog* dialog = nullptr;
    // The engine's working folder from before the file dialog opened; meaningful only while a
    // dialog is held.
    std::string savedFolder;
    kvlive::SheetAlert::Kind alertKind = kvlive::SheetAlert::kRating;
};

SheetHost* s_sheetHost = nullptr;

// The host is made on first use, hidden and as large as the GUI root is at that moment. Null means
// that there is no GUI yet, and callers then show nothing.
SheetHost* Sheet() {
    zorvik::IDevice* device = GetEngineDevice();
    zorvik::gui::IGUIEnvironment* gui = device ? device->getGUIEnvironment() : nullptr;
    if (!gui) return nullptr;
    if (!s_sheetHost) {
        const core::recti r = gui->getRootGUIElement()->getAbsolutePosition();
        s_sheetHost = new SheetHost(gui, core::recti(0, 0, r.getWidth(), r.getHeight()));
        s_sheetHost->setVisible(false);
    }
    return s_sheetHost;
}

// Polls before it answers, so the call can itself release finished elements or send the sheet a
// cancel. It does not create the host.
bool SheetShowing() {
    if (!s_sheetHost) return false;
    s_sheetHost->Poll();
    return s_sheetHost->Showing();
}

// ---- the composers over the portal ----

// Composer text in the GUI font, in layout points.
class GuiComposerMetrics : public kvlive::ComposerTextMetrics {
public:
    // Measures text in the font it will be drawn with, so bubble widths fit their captions.
    // Without a font the base class's estimate is used.
    int Width(const std::string& text, int maxWidth) const override {
        zorvik::IDevice* device = GetEngineDevice();
        zorvik::gui::IGUIEnvironment* gui = device ? device->getGUIEnvironment() : nullptr;
        zorvik::gui::IGUIFont* font = gui && gui->getSkin() ? gui->getSkin()->getFont() : nullptr;
        if (!font) return ComposerTextMetrics::Width(text, maxWidth);
        // pixels of the window to points of the layout
        KVLiveViewController& portal = KVLiveViewController::sharedSingleton();
        const int ww = device->getVideoDriver() ? device->getVideoDriver()->getScreenSize().Width : 0;
        const int wh = device->getVideoDriver() ? device->getVideoDriver()->getScreenSize().Height : 0;
        const int lw = portal.Layout() == kvlive::PortalLayoutKind::kPhone ? 320 : (wh > ww ? 768 : 1024);
        int w = font->getDimension(Wide(text).c_str()).Width;
        // In a window 1920 pixels wide with the 1024 point layout, 240 pixels become 240 * 1024 /
        // 1920 = 128 points. The multiplication comes first because integer division would
        // otherwise lose the fraction. The layout widths must agree with those in ScaleFor.
        if (ww > 0) w = w * lw / ww;
        return w < maxWidth ? w : maxWidth;
    }
};

kvlive::PortalComposers& GameComposers() {
    // The metrics and the address book are static like the composers, since the composers are
    // handed them once and go on working across calls.
    static GuiComposerMetrics metrics;
    static kvlive::FileAddressBook book(platform::device::documentsPath());
    static kvlive::PortalComposers* composers = [] {
        auto* c = new kvlive::PortalComposers(KVLiveViewController::sharedSingleton(), book);
        c->SetMetrics(&metrics);
        return c;
    }();
    return *composers;
}

// Layout points to window pixels.
struct ComposerScale {
    // lw and lh are the size of the layout in points, ww and wh the size of the window in pixels.
    // With a 1920 pixel window, point 512 of 1024 lands on pixel 960.
    int lw = 1024, lh = 768, ww = 1024, wh = 768;
    int X(int v) const { return v * ww / lw; }
    int Y(int v) const { return v * wh / lh; }
    // Both edges are scaled from their own positions instead of adding a scaled width, so
    // neighbours share an edge after rounding. At 1000 pixels for 1024 points, a strip from 5 to
    // 10 covers pixels 4 to 9, and the next one starts at 9.
    core::recti R(const kvlive::StripRect& r, int dx = 0, int dy = 0) const {
        return core::recti(X(r.x + dx), Y(r.y + dy), X(r.x + dx + r.width), Y(r.y + dy + r.height));
    }
    // The way back, from a touch in the window to layout points, in floating point so no precision
    // is lost before the hit tests. A window size of 0 is replaced by 1 for the division.
    float PX(float x) const { return x * static_cast<float>(lw) / static_cast<float>(ww ? ww : 1); }
    float PY(float y) const { return y * static_cast<float>(lh) / static_cast<float>(wh ? wh : 1); }
};

// The phone layout is 320 x 480 whatever portrait says; the flag swaps the sides of the tablet
// layout only. Without a video driver the window size stays at its default of 1024 x 768.
ComposerScale ScaleFor(kvlive::PortalLayoutKind layout, bool portrait) {
    ComposerScale s;
    if (layout == kvlive::PortalLayoutKind::kPhone) {
        s.lw = 320;
        s.lh = 480;
    } else if (portrait) {
        s.lw = 768;
        s.lh = 1024;
    }
    zorvik::IDevice* device = GetEngineDevice();
    if (video::IVideoDriver* driver = device ? device->getVideoDriver() : nullptr) {
        s.ww = driver->getScreenSize().Width;
        s.wh = driver->getScreenSize().Height;
    }
    return s;
}

// colours as (red, green, blue, alpha)
const video::SColor kBubbleBlue(92, 120, 186, 255);  // (0.36, 0.47, 0.73)
const video::SColor kLightGrey(204, 204, 204, 255);
const video::SColor kBarBlue(109, 132, 162, 255);
const video::SColor kWhite(255, 255, 255, 255);

// Makes a static text under the given parent, or under the GUI root when parent is null, with r
// relative to that parent. A null fill leaves the background transparent. The GUI owns the result,
// so callers must not drop it.
zorvik::gui::IGUIStaticText* Label(zorvik::gui::IGUIEnvironment* gui, zorvik::gui::IGUIElement* parent,
                                   const std::string& text, const core::recti& r, video::SColor textColor,
                                   const video::SColor* fill, bool center) {
    zorvik::gui::IGUIStaticText* t = gui->addStaticText(Wide(text).c_str(), r, false, false, parent, -1, fill != nullptr);
    if (!t) return nullptr;
    if (fill) t->setBackgroundColor(*fill);
    t->setOverrideColor(textColor);
    t->enableOverrideColor(true);
    if (center) t->setTextAlignment(zorvik::gui::EGUIA_CENTER, zorvik::gui::EGUIA_CENTER);
    return t;
}

// The strip: white, " To: ", the bubbles, the add button and a scroll bar once it scrolls.
void BuildStrip(zorvik::gui::IGUIEnvironment* gui, zorvik::gui::IGUIElement* root, const ComposerScale& s,
                const kvlive::BubbleRow& row, const kvlive::StripRect& toLabel, bool addShown) {
    const kvlive::StripRect a = row.Area();
    // The strip is the parent of the label, bubbles, button and scroll bar, so their frames count
    // from the strip's corner, not the screen's.
    zorvik::gui::IGUIStaticText* strip = Label(gui, root, "", s.R(a), kWhite, &kWhite, false);
    if (!strip) return;
    Label(gui, strip, " To: ", s.R(toLabel), video::SColor(170, 170, 170, 255), nullptr, false);
    // Bubbles that start below the visible height are left out. The scroll bar's range is the part
    // of the content that does not fit.
    for (const kvlive::Bubble& b : row.Bubbles())
        if (b.frame.y < a.height) Label(gui, strip, b.text, s.R(b.frame), kWhite, &kBubbleBlue, true);
    if (addShown) gui->addButton(s.R(row.AddButton()), strip, -1, L"+");
    if (row.Scrolling()) {
        kvlive::StripRect bar{a.width - 6, 0, 6, a.height};
        if (zorvik::gui::IGUIScrollBar* sb = gui->addScrollBar(false, s.R(bar), strip)) {
            sb->setMax(row.ContentHeight() - a.height);
            sb->setPos(0);
        }
    }
}

// The vertical shift, in layout points, of a composer that is moving in or out. Its own closing
// slide takes precedence; otherwise it follows the portal container's opening slide. A closing
// progress of 0.25 with a height of 480 gives 120.
int SlideOffset(const kvlive::ComposerSlide& closing, int height) {
    KVLiveViewController& portal = KVLiveViewController::sharedSingleton();
    const uint64_t now = platform::clock::MonotonicMs();
    if (closing.active) return static_cast<int>(closing.Progress(now) * height);
    const kvlive::PortalTransition& in = portal.ContainerSlide();
    if (in.active) {
        int dx = 0, dy = 0;
        in.IncomingOffset(now, 0, height, dx, dy);
        return dy;
    }
    return 0;
}

// Builds the screen out of GUI widgets, draws them at once and removes them again, in each frame.
// The widgets take no input: ComposerTouch and SocialPortalKey change the screen object, and the
// next frame shows the result. A control moved here must also be moved in ComposerTouch.
void DrawMessageScreen(kvlive::PortalMessageScreen& m, video::IVideoDriver* driver,
                       zorvik::gui::IGUIEnvironment* gui) {
    const ComposerScale s = ScaleFor(m.Layout(), m.Portrait());
    const kvlive::PortalMessageScreen::Frames& f = m.Frame();
    const int dy = SlideOffset(m.Closing(), f.view.height);
    // The slide is applied to the root alone; the children are placed relative to it and move
    // along.
    zorvik::gui::IGUIStaticText* root = Label(gui, nullptr, "", s.R(f.view, 0, dy), kWhite, &kLightGrey, false);
    if (!root) return;
    zorvik::gui::IGUIStaticText* bar = Label(gui, root, kvlive::PortalText(20), s.R(f.titleBar), kWhite, &kBarBlue, true);
    if (bar) gui->addButton(s.R({f.titleBar.width - 90, 5, 80, 30}), bar, -1, Wide(kvlive::PortalText(13)).c_str());
    BuildStrip(gui, root, s, m.Row(), f.toLabel, m.AddControlsShown());
    if (zorvik::gui::IGUIStaticText* panel = Label(gui, root, "", s.R(f.panel), kWhite, &kLightGrey, false)) {
        if (zorvik::gui::IGUIEditBox* box = gui->addEditBox(Wide(m.Text()).c_str(), s.R(f.textBox), true, panel)) {
            box->setMultiLine(true);
            box->setWordWrap(true);
        }
        if (m.TextScrolling()) {
            kvlive::StripRect sb{f.textBox.x + f.textBox.width - 8, f.textBox.y, 8, f.textBox.height};
            if (zorvik::gui::IGUIScrollBar* bar2 = gui->addScrollBar(false, s.R(sb), panel)) {
                // The text height is 21 points a line plus 10: ten lines need 220, so a box 150
                // high leaves 70 to scroll. Text shorter than the box is held at 0.
                const int extra = m.Lines() * 21 + 10 - f.textBox.height;
                bar2->setMax(extra > 0 ? extra : 0);
                bar2->setPos(m.TextScrollY());
            }
        }
    }
    gui->addButton(s.R(f.sendButton), root, -1, Wide(kvlive::PortalText(16)).c_str());
    {
        Scoped2DMode mode(driver);
        root->draw();
    }
    // Removed before StepSocialPortal draws the whole GUI, or the composer would be painted a
    // second time, over the alerts' place in the order.
    root->remove();
    if (m.FriendPageShown() && m.FriendPage()) {
        Scoped2DMode mode(driver);
        // The portal page below has already recorded its items in this frame. They are discarded
        // here so that only the friend page's links can be tapped.
        ItemHits().clear();
        const core::recti r = s.R(f.webView);
        PageFrame frame{r.UpperLeftCorner.X, r.UpperLeftCorner.Y, r.getWidth(), r.getHeight()};
        DrawPage(*m.FriendPage(), frame, 0, 0, driver, gui, true);
        if (m.CloseButtonShown()) DrawImage(driver, "close_but.png", s.R(f.closeButton), 0xFF5C7A8C);
    }
}

// The picker's rows as shown: section titles and people.
struct PickerLine {
    int section = -1, row = -1;  // row -1: a section title
    std::string text;
};

// Flattens the picker into the lines of the list box; empty sections vanish and sections without a
// title add no title line. DrawMailScreen fills the box from it and ComposerTouch finds the
// touched line by its index, so both depend on the same order.
std::vector<PickerLine> PickerLines(const kvlive::AddressBookPicker& p) {
    std::vector<PickerLine> out;
    for (int sec = 0; sec < p.SectionCount(); ++sec) {
        if (p.RowCount(sec) == 0) continue;
        if (!p.SectionTitle(sec).empty()) out.push_back({sec, -1, p.SectionTitle(sec)});
        for (int r = 0; r < p.RowCount(sec); ++r)
            out.push_back({sec, r, (p.RowChecked(sec, r) ? "[x] " : "    ") + p.RowText(sec, r)});
    }
    return out;
}

void DrawMailScreen(kvlive::PortalMailScreen& m, video::IVideoDriver* driver, zorvik::gui::IGUIEnvironment* gui) {
    // The layout kind is read off the view's width: 320 points means phone, anything else tablet,
    // where the longer side decides on portrait. ComposerTouch repeats this rule and has to match
    // it.
    const bool phone = m.Frame().view.width == 320;
    const ComposerScale s =
        ScaleFor(phone ? kvlive::PortalLayoutKind::kPhone : kvlive::PortalLayoutKind::kTablet, m.Frame().view.height > m.Frame().view.width && !phone);
    const kvlive::PortalMailScreen::Frames& f = m.Frame();
    const int dy = SlideOffset(m.Closing(), f.view.height);
    zorvik::gui::IGUIStaticText* root = Label(gui, nullptr, "", s.R(f.view, 0, dy), kWhite, &kWhite, false);
    if (!root) return;
    if (zorvik::gui::IGUIStaticText* bar = Label(gui, root, m.Title(), s.R(f.bar), kWhite, &kBarBlue, true)) {
        gui->addButton(s.R({5, 8, 80, 34}), bar, -1, Wide(m.LeftButton()).c_str());
        gui->addButton(s.R({f.bar.width - 85, 8, 80, 34}), bar, -1, Wide(m.RightButton()).c_str());
    }
    const video::SColor rule(150, 150, 150, 255);
    if (kvlive::AddressBookPicker* p = m.Picker()) {
        // The space below the 50 point title bar. The search field takes its first 50 points and
        // the list the rest, so in a view 480 high the list runs from 100 to 480. ComposerTouch
        // uses the same limits of 50 and 100.
        kvlive::StripRect list{0, 50, f.view.width, f.view.height - 50};
        if (zorvik::gui::IGUIEditBox* search = gui->addEditBox(Wide(p->SearchText()).c_str(), s.R({0, 50, f.view.width, 50}), true, root))
            search->setMultiLine(false);
        if (zorvik::gui::IGUIListBox* box = gui->addListBox(s.R({0, 100, f.view.width, list.height - 50}), root, -1, true))
            for (const PickerLine& l : PickerLines(*p)) box->addItem(Wide(l.text).c_str());
        if (p->OverlayShown()) {
            const video::SColor dim(128, 128, 128, 128);
            Label(gui, root, "", s.R({0, 100, f.view.width, list.height - 50}), kWhite, &dim, false);
        }
    } else {
        BuildStrip(gui, root, s, m.Row(), f.toLabel, true);
        if (m.Typing()) {
            kvlive::StripRect e = m.EditField();
            // The edit field's frame counts from the strip's corner, but the box is attached to
            // the root, so the strip's own position is added.
            e.x += m.Row().Area().x;
            e.y += m.Row().Area().y;
            gui->addEditBox(Wide(m.EditText()).c_str(), s.R(e), false, root);
        }
        Label(gui, root, "", s.R(f.rule1), rule, &rule, false);
        Label(gui, root, " Subject:", s.R(f.subjectCaption), video::SColor(170, 170, 170, 255), nullptr, false);
        Label(gui, root, m.Subject(), s.R(f.subject), video::SColor(0, 0, 0, 255), nullptr, false);
        Label(gui, root, "", s.R(f.rule2), rule, &rule, false);
    }
    {
        Scoped2DMode mode(driver);
        root->draw();
    }
    root->remove();
    // The preview is painted straight through the driver after the widgets, so it needs the slide
    // offset itself to move with the rest of the screen.
    if (!m.Picker() && m.PreviewPage()) {
        Scoped2DMode mode(driver);
        const core::recti r = s.R(f.preview, 0, dy);
        PageFrame frame{r.UpperLeftCorner.X, r.UpperLeftCorner.Y, r.getWidth(), r.getHeight()};
        DrawPage(*m.PreviewPage(), frame, 0, 0, driver, gui, false);
    }
}

// The left and top edges belong to the rectangle, the right and bottom ones do not, so a touch on
// the border of two neighbours hits one of them.
bool Inside(const kvlive::StripRect& r, float x, float y) {
    return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
}

// A touch's end on a composer (true when one is shown and took it).
bool ComposersShown() {
    // A composer that is sliding out is still drawn by DrawPortalComposers but no longer counts
    // here, so touches go to the portal again as soon as it closes.
    kvlive::PortalComposers& c = GameComposers();
    return (c.MessageScreen() && c.MessageScreen()->Shown()) || (c.MailScreen() && c.MailScreen()->Shown());
}

// Converts the touch to layout points and tests the controls in a fixed order; the first match
// acts. While a composer is shown the result is true even if nothing was hit, since the screen
// covers the portal.
bool ComposerTouch(float wx, float wy) {
    kvlive::PortalComposers& c = GameComposers();
    if (kvlive::PortalMessageScreen* m = c.MessageScreen(); m && m->Shown()) {
        const ComposerScale s = ScaleFor(m->Layout(), m->Portrait());
        const float x = s.PX(wx), y = s.PY(wy);
        const kvlive::PortalMessageScreen::Frames& f = m->Frame();
        // The friend page covers the message screen, so none of the controls below it are tested
        // while it is up.
        if (m->FriendPageShown()) {
            if (m->CloseButtonShown() && Inside(f.closeButton, x, y)) {
                m->CancelLoadFriends();
                return true;
            }
            // Page items were recorded in window pixels, so the unscaled touch is used here, while
            // the close button's frame is in points.
            const core::position2di at(static_cast<int>(wx), static_cast<int>(wy));
            for (const ItemHit& h : ItemHits())
                if (h.rect.isPointInside(at) && h.item.kind == kvlive::PageItem::kLink) {
                    m->FriendPage()->TapLink(h.item.index);
                    break;
                }
            return true;
        }
        // Bubbles and the add area are given relative to the strip, so its corner is subtracted
        // from the touch before they are tested.
        const kvlive::StripRect a = m->Row().Area();
        if (Inside({f.titleBar.width - 90, 0, 90, f.titleBar.height}, x, y)) m->Cancel();
        else if (Inside(f.sendButton, x, y)) m->Send();
        else if (m->AddControlsShown() && Inside(m->Row().TouchArea(), x - a.x, y - a.y)) m->ShowFriends();
        else if (int b = m->Row().BubbleAt(static_cast<int>(x) - a.x, static_cast<int>(y) - a.y); b >= 0)
            m->TapBubble(static_cast<size_t>(b));
        return true;
    }
    if (kvlive::PortalMailScreen* m = c.MailScreen(); m && m->Shown()) {
        const kvlive::PortalMailScreen::Frames& f = m->Frame();
        const bool phone = f.view.width == 320;
        const ComposerScale s = ScaleFor(phone ? kvlive::PortalLayoutKind::kPhone : kvlive::PortalLayoutKind::kTablet,
                                         !phone && f.view.height > f.view.width);
        const float x = s.PX(wx), y = s.PY(wy);
        const bool left = Inside({0, 0, 90, f.bar.height}, x, y);
        const bool right = Inside({f.bar.width - 90, 0, 90, f.bar.height}, x, y);
        if (kvlive::AddressBookPicker* p = m->Picker()) {
            if (left) m->CancelSelect();
            else if (right) m->DoneSelect();
            else if (y >= 50 && y < 100) p->BeginSearch();
            else if (p->OverlayShown()) p->TapOverlay();
            else if (y >= 100) {
                zorvik::IDevice* device = GetEngineDevice();
                zorvik::gui::IGUIEnvironment* gui = device ? device->getGUIEnvironment() : nullptr;
                zorvik::gui::IGUIFont* font = gui && gui->getSkin() ? gui->getSkin()->getFont() : nullptr;
                const int line = font ? font->getDimension(L"Ag").Height + 4 : 16;
                // The row is the distance below the list's top in pixels, divided by the line
                // height: with lines of 18, a touch 45 pixels down gives 2, the third line. The y
                // >= 100 test above keeps the distance from going negative, which the cast to
                // size_t needs. No scroll offset is added, as the list is rebuilt from its top in
                // each frame.
                const size_t i = static_cast<size_t>((wy - s.Y(100)) / static_cast<float>(line > 0 ? line : 16));
                std::vector<PickerLine> lines = PickerLines(*p);
                // A touch below the last line or on a section title chooses nothing.
                if (i < lines.size() && lines[i].row >= 0) p->ChooseRow(lines[i].section, lines[i].row);
            }
            return true;
        }
        const kvlive::StripRect a = m->Row().Area();
        if (left) m->Cancel();
        else if (right) m->Send();
        else if (Inside(m->Row().TouchArea(), x - a.x, y - a.y)) m->ShowPicker();
        else if (int b = m->Row().BubbleAt(static_cast<int>(x) - a.x, static_cast<int>(y) - a.y); b >= 0)
            m->TapBubble(static_cast<size_t>(b));
        else if (Inside(a, x, y)) m->StartAddMail();
        return true;
    }
    return false;
}

// ---- the social-network friends list ----

bool FriendsListShown() {
    kvlive::FaceBookFriendsTableViewController* l = ExtraScreens().FriendsList();
    return l && l->ViewShown();
}

// The table's lines: section titles (kTitleHeight) and friends (kRowHeight), in points.
constexpr int kFriendsTitleHeight = 22;

struct FriendsLine {
    int section = -1, row = -1;  // row -1: a section title
    int y = 0, height = 0;
};

// Places the table's lines one below the other, with y counted from the table's top. A titled
// section puts its first friend at 22, the next one at 22 + kRowHeight; sections without friends
// take no space. Drawing and touch both use this list, so a touch meets the row that was painted
// there.
std::vector<FriendsLine> FriendsLines(const kvlive::FaceBookFriendsTableViewController& l) {
    std::vector<FriendsLine> out;
    int y = 0;
    for (int sec = 0; sec < l.SectionCount(); ++sec) {
        if (l.RowCount(sec) == 0) continue;
        if (!l.SectionTitle(sec).empty()) {
            out.push_back({sec, -1, y, kFriendsTitleHeight});
            y += kFriendsTitleHeight;
        }
        for (int r = 0; r < l.RowCount(sec); ++r) {
            out.push_back({sec, r, y, kvlive::FaceBookFriendsTableViewController::kRowHeight});
            y += kvlive::FaceBookFriendsTableViewController::kRowHeight;
        }
    }
    return out;
}

// A friend's picture as a 40 x 40 texture, made once per picture.
video::ITexture* FriendPicture(video::IVideoDriver* driver, const kvlive::FriendsListItem& item) {
    if (!item.hasPicture || !driver || !driver->getTextureManager()) return nullptr;
    // The key contains a hash of the picture's bytes, so a friend whose picture changes gets a new
    // texture instead of the old cached one.
    const std::string name = "friend picture " + item.uid + " " + std::to_string(std::hash<std::string>{}(item.picture));
    auto& cache = TextureCache();
    auto it = cache.find(name);
    if (it != cache.end()) return it->second.get();
    boost::intrusive_ptr<video::ITexture> t;
    if (video::CImage* picture = AvatarChooser::LoadPictureBytes(item.picture)) {
        const int side = kvlive::FaceBookFriendsTableViewController::kPictureSize;
        if (video::CImage* small = AvatarChooser::ResizeImage(*picture, side, side)) {
            t = driver->getTextureManager()->addTextureFromImage(name.c_str(), small);
            small->drop();
        }
        picture->drop();
    }
    // A picture that cannot be decoded is stored as null, so decoding is not tried again in each
    // frame.
    cache[name] = t;
    return t.get();
}

// Works like the composers: temporary widgets are built, drawn and removed within the call. The
// pictures are the exception and are drawn by the driver afterwards.
void DrawFriendsList(kvlive::FaceBookFriendsTableViewController& l, video::IVideoDriver* driver,
                     zorvik::gui::IGUIEnvironment* gui) {
    const ComposerScale s = ScaleFor(l.Layout(), true);  // the list fills the window
    auto rect = [](const kvlive::PageFrame& f) { return kvlive::StripRect{f.x, f.y, f.width, f.height}; };
    const kvlive::PageFrame view = l.ViewFrame(), table = l.TableFrame();
    zorvik::gui::IGUIStaticText* root = Label(gui, nullptr, "", s.R(rect(view)), kWhite, &kLightGrey, false);
    if (!root) return;
    if (zorvik::gui::IGUIStaticText* bar =
            Label(gui, root, kvlive::FaceBookFriendsTableViewController::Title(), s.R(rect(l.NavigationBarFrame())),
                  kWhite, &kBarBlue, true))
        gui->addButton(s.R({5, 8, 80, 34}), bar, -1, Wide(kvlive::FaceBookFriendsTableViewController::BackTitle()).c_str());
    if (zorvik::gui::IGUIEditBox* search =
            gui->addEditBox(Wide(l.Table().SearchText()).c_str(), s.R(rect(l.SearchBarFrame())), true, root))
        search->setMultiLine(false);
    zorvik::gui::IGUIStaticText* rows = Label(gui, root, "", s.R(rect(table)), kWhite, &kWhite, false);
    // Collected while the rows are built and drawn after root->draw(), because the white fill of
    // the table would otherwise cover them.
    std::vector<std::pair<core::recti, video::ITexture*>> pictures;
    if (rows) {
        const video::SColor titleFill(220, 224, 230, 255), black(0, 0, 0, 255);
        const int side = kvlive::FaceBookFriendsTableViewController::kPictureSize;
        for (const FriendsLine& line : FriendsLines(l)) {
            // Lines are in ascending order, so the first one that starts below the table ends the
            // loop, and no widgets or pictures are made for the rest.
            if (line.y >= table.height) break;
            if (line.row < 0) {
                Label(gui, rows, " " + l.SectionTitle(line.section), s.R({0, line.y, table.width, line.height}), black,
                      &titleFill, false);
                continue;
            }
            const kvlive::FriendsListItem* item = l.ItemAt(line.section, line.row);
            if (!item) continue;
            video::ITexture* picture = FriendPicture(driver, *item);
            // A picture stands 10 points in and the text another 10 after it, so with a 40 point
            // picture the name starts at 60; without one it starts at 10. The picture's y adds
            // table.y because it is placed in the view, not in the table widget.
            const int textX = picture ? 10 + side + 10 : 10;
            Label(gui, rows, item->name, s.R({textX, line.y, table.width - textX, line.height}), black, nullptr, false);
            if (picture)
                pictures.push_back({s.R({10, table.y + line.y + (line.height - side) / 2, side, side}), picture});
        }
    }
    if (l.Table().OverlayShown()) {
        const video::SColor dim(128, 128, 128, 128);
        Label(gui, root, "", s.R(rect(l.OverlayFrame())), kWhite, &dim, false);
    }
    {
        Scoped2DMode mode(driver);
        root->draw();
        const video::SColor white(255, 255, 255, 255);
        const video::SColor colors[4] = {white, white, white, white};
        // The pictures are painted after the dimming overlay, so under an overlay they are left
        // out; otherwise they would shine through undimmed.
        if (!l.Table().OverlayShown())
            for (const auto& [where, t] : pictures)
                driver->draw2DImage(t, where, core::recti(0, 0, static_cast<int>(t->getWidth()), static_cast<int>(t->getHeight())),
                                    nullptr, colors, true);
    }
    root->remove();
}

// A touch's end on the friends list: Back, the search field, the overlay or a row.
void FriendsListTouch(float wx, float wy) {
    // Goes down the screen from the top: the navigation bar, where just the leftmost 90 points act
    // as Back, then the search field, then the overlay if shown, then the rows. Section titles do
    // not react.
    kvlive::FaceBookFriendsTableViewController* l = ExtraScreens().FriendsList();
    if (!l) return;
    const ComposerScale s = ScaleFor(l->Layout(), true);
    const float x = s.PX(wx), y = s.PY(wy);
    const kvlive::PageFrame search = l->SearchBarFrame(), table = l->TableFrame();
    if (y < search.y) {
        if (x < 90) l->goBack();
        return;
    }
    if (y < search.y + search.height) return l->BeginSearch();
    if (l->Table().OverlayShown()) return l->TapOverlay();
    if (y >= table.y + table.height) return;
    for (const FriendsLine& line : FriendsLines(*l))
        if (line.row >= 0 && y >= table.y + line.y && y < table.y + line.y + line.height) {
            l->ChooseRow(line.section, line.row);  // choosing a friend does nothing
            return;
        }
}

}  // namespace

namespace {
// The game's texts of the alert shown when no portal address is set.
constexpr int32_t kTextPortalNeedsAddress = 0x40119;
constexpr int32_t kTextPortalOk = 0x40029;
}  // namespace

int PortalLanguageOfGame() {
    TextManager* texts = TextManager::GetInstance();
    return kvlive::PortalLanguageForGame(texts ? texts->GetLanguageIndex() : 0);
}

// Opens the portal, or shows an alert and leaves it closed when no address is known. The handlers
// are set again at each opening and are in place before startKVLIVE, so the portal can call them
// from its first step on.
void OpenSocialPortal(int language) {
    KVLiveViewController& portal = KVLiveViewController::sharedSingleton();
    // The configuration is read only when no address has been set yet, so one that was given
    // earlier wins.
    if (portal.BaseAddress().empty() && !portal.ReadBaseAddressFromConfig())
        kvlive::PortPrint("portal: no PortalURL in oconf.bar, the portal cannot reach its pages\n");
    if (portal.BaseAddress().empty()) {
        // Nothing to wait for: the player is told at once what is missing, and the game goes on.
        kvlive::PortPrint("portal: no portal address is set (--portal-url); the portal stays closed\n");
        TextManager* texts = TextManager::GetInstance();
        const char* message = texts ? texts->GetText(kTextPortalNeedsAddress) : nullptr;
        const char* button = texts ? texts->GetText(kTextPortalOk) : nullptr;
        // A missing text manager, a null text and an empty text all fall back to the English
        // words.
        GameApp::ShowAlert("", message && *message ? message : "No portal address is set.", button && *button ? button : "OK");
        return;
    }
    portal.SetAlertPresenter(ShowPortalAlert);
    // The interaction sheet is shown on the GUI over the portal.
    portal.SetCompanions(&ExtraScreens());
    ExtraScreens().Interaction().SetPresenters(
        [](const kvlive::SheetMenu& m) {
            if (SheetHost* host = Sheet()) host->ShowMenu(m);
        },
        [](const kvlive::SheetAlert& a) {
            if (SheetHost* host = Sheet()) host->ShowAlert(a);
        });
    Avatar().SetLibraryOpener([](const std::string& folder) {
        // The library can open only once the GUI exists. A false here makes startPhotoLibraryPiker
        // report that nothing was opened.
        SheetHost* host = Sheet();
        return host && host->OpenLibrary(folder);
    });
    ExtraScreens().SetAvatarChooser([](bool makePhoto) { return Avatar().startPhotoLibraryPiker(makePhoto); });
    // The message and mail screens and the address book are the composers'.
    ExtraScreens().SetOtherScreens(&GameComposers());
    // An invitation sent from a page starts the invited race; the portal then quits.
    portal.SetRemoteLaunchHandler([](int kind, const std::string& user) {
        kvlive::PortPrint("portal: invitation sent to %s, the race is launched\n", user.c_str());
        if (Game* game = Game::GetInstance()) game->OnRemoteLaunchRequest(kind, user.c_str());
    });
    // Pages that lead to the store (under the product page's host) open in the desktop's browser.
    portal.SetStoreCatalogueAddress(StoreWebAddress());
    portal.SetOutsideOpener([](const std::string& address) { OpenStoreAddress(address); });
    zorvik::IDevice* device = GetEngineDevice();
    if (video::IVideoDriver* driver = device ? device->getVideoDriver() : nullptr) {
        const auto& size = driver->getScreenSize();
        portal.SetWindowSize(size.Width, size.Height);
    }
    portal.startKVLIVE(language, nullptr, nullptr, GetCurrentGameOrientation());
}

// The portal's state stays on screen while its alert waits for its button (the game's own frames
// do not draw the GUI).
bool IsSocialPortalOpen() { return KVLiveViewController::sharedSingleton().isInKVLive() || PortalAlertShown(); }

void QuitSocialPortal() {
    // The sheet goes first, so that an open file dialog puts the working folder back and the
    // avatar chooser is told before the portal quits.
    if (s_sheetHost) s_sheetHost->Close();
    KVLiveViewController::sharedSingleton().quitKVLIVE(nullptr);
}

// One step of the portal's state: update, then draw. When the device is missing or no longer runs,
// the portal is still updated but nothing is drawn, and false is returned.
bool StepSocialPortal() {
    KVLiveViewController& portal = KVLiveViewController::sharedSingleton();
    zorvik::IDevice* device = GetEngineDevice();
    if (!device || !device->run()) {
        portal.Update();
        return false;
    }
    portal.Update();
    // The composers leave with the portal.
    if (!portal.isInKVLive()) GameComposers().CloseAll();
    GameComposers().Update();
    video::IVideoDriver* driver = device->getVideoDriver();
    if (driver) {
        driver->clearBuffers(video::ECB_COLOR | video::ECB_DEPTH | video::ECB_STENCIL);
        if (portal.isInKVLive()) {
            DrawPortalScreen(portal, driver, device->getGUIEnvironment());
            DrawPortalComposers(driver, device->getGUIEnvironment());
        }
        if (zorvik::gui::IGUIEnvironment* gui = device->getGUIEnvironment()) {
            // The GUI is drawn last and also when the portal has already closed, because an alert
            // can still be waiting for its button then.
            Scoped2DMode mode(driver);
            gui->drawAll();
        }
    }
    RequestPresentMainScreen();
    return true;
}

// Hands a touch to the topmost layer that is up: alert or sheet, friends list, composer, then the
// portal itself. Phase 0 is the beginning, 1 a move and 2 the end. The order mirrors the drawing
// order in StepSocialPortal and must follow it if that changes.
void SocialPortalTouch(int phase, float x, float y) {
    KVLiveViewController& portal = KVLiveViewController::sharedSingleton();
    if (PortalAlertShown() || SheetShowing()) {
        // the alert's button takes the touch as a mouse click
        zorvik::IDevice* device = GetEngineDevice();
        zorvik::gui::IGUIEnvironment* gui = device ? device->getGUIEnvironment() : nullptr;
        if (!gui) return;
        zorvik::SEvent ev{};
        ev.EventType = zorvik::EET_MOUSE_INPUT_EVENT;
        ev.MouseInput.X = static_cast<int>(x);
        ev.MouseInput.Y = static_cast<int>(y);
        ev.MouseInput.Wheel = 0.f;
        if (s_sheetHost) s_sheetHost->FocusMenu();
        // the finger's place first (a menu highlights the item under it)
        ev.MouseInput.Event = zorvik::EMIE_MOUSE_MOVED;
        gui->postEventFromUser(ev);
        if (phase == 1) return;
        // A move has already returned, so phase 0 presses the button and the end of the touch
        // releases it.
        ev.MouseInput.Event = phase == 0 ? zorvik::EMIE_LMOUSE_PRESSED_DOWN : zorvik::EMIE_LMOUSE_LEFT_UP;
        gui->postEventFromUser(ev);
        // Called for its polling: a menu that this touch has just dismissed is answered with
        // cancel now, and finished boxes are released.
        SheetShowing();
        return;
    }
    if (!portal.isInKVLive()) return;
    // The friends list lies over the portal and takes every touch.
    if (FriendsListShown()) {
        if (phase == 2) FriendsListTouch(x, y);
        return;
    }
    // An open composer takes every touch; it acts on the finger's release.
    if (ComposersShown()) {
        if (phase == 2) ComposerTouch(x, y);
        return;
    }
    const core::position2di at(static_cast<int>(x), static_cast<int>(y));
    // An element counts only when it is visible and enabled; a hidden button that shares its place
    // with another lets the touch through to the next test.
    auto hit = [&](PortalElement e) {
        const kvlive::PortalScreenElement& el = portal.Element(e);
        return el.visible() && el.enabled && Rect(portal.Frame(e)).isPointInside(at);
    };
    // The badges cover their tabs: a touch beginning on one fires the tab, its end goes to the
    // Inbox button, which starts nothing for a touch that did not begin on it.
    for (PortalElement e : {kvlive::kElInboxBadge, kvlive::kElFriendsBadge, kvlive::kElGamesBadge}) {
        if (!hit(e)) continue;
        if (phase == 0) portal.Badge(e).touchesBegan(portal);
        return;
    }
    // Everything below acts on release, so a beginning or moving touch ends here.
    if (phase != 2) return;
    for (int t = 0; t < 4; ++t)
        if (hit(static_cast<PortalElement>(kvlive::kElTab0 + t))) return portal.footerActionMethod(t);
    if (hit(kvlive::kElBack)) return portal.goBack();
    // The buttons a page asks for lie over the close button.
    for (PortalElement e : {kvlive::kElEdit, kvlive::kElAddFriends, kvlive::kElInfo})
        if (hit(e)) return portal.openLink(e);
    if (hit(kvlive::kElNewMessage)) return portal.sendNewMessage();
    if (hit(kvlive::kElRecommend)) return portal.recommendGame();
    if (hit(kvlive::kElInteract)) return portal.friendInteract();
    if (hit(kvlive::kElFacebookFriends)) return portal.viewFacebookFriends();
    if (hit(kvlive::kElClose)) return portal.quitKVLIVE();
    kvlive::PageView* page = portal.ShownPage();
    if (!page) return;
    // The rows were recorded in window pixels by the last drawn frame. The first one under the
    // touch decides: a link or submit row acts, while a text or field row ends the search without
    // an action.
    for (const ItemHit& h : ItemHits()) {
        if (!h.rect.isPointInside(at)) continue;
        if (h.item.kind == kvlive::PageItem::kLink) page->TapLink(h.item.index);
        else if (h.item.kind == kvlive::PageItem::kSubmit) page->SubmitForm(h.item.index);
        return;
    }
}

// Paints the portal from back to front: background, pages, header, footer with tabs, badges,
// spinner. It also starts a new record of tappable items for this frame.
void DrawPortalScreen(KVLiveViewController& portal, video::IVideoDriver* driver, zorvik::gui::IGUIEnvironment* gui) {
    if (!driver) return;
    Scoped2DMode mode(driver);
    ItemHits().clear();
    auto frame = [&](PortalElement e) { return portal.Frame(e); };
    auto shown = [&](PortalElement e) { return portal.Element(e).visible(); };
    const uint32_t background = 0xFF6E94A6;
    driver->draw2DRectangle(Argb(background), Rect(frame(kvlive::kElContainer)), nullptr);
    driver->draw2DRectangle(Argb(background), Rect(frame(kvlive::kElContent)), nullptr);

    // the page area, with the transition's offset
    const PageFrame pageFrame = frame(kvlive::kElPage);
    const core::recti pageClip = Rect(pageFrame);
    int dx = 0, dy = 0;
    const kvlive::PortalTransition& tr = portal.Transition();
    if (tr.active) tr.IncomingOffset(platform::clock::MonotonicMs(), pageFrame.width, pageFrame.height, dx, dy);
    if (tr.active && portal.TransitionOutgoing()) {
        // The outgoing page is kept edge to edge with the incoming one. For direction 1 with a
        // width of 1000 and an incoming offset of 400, the old page is drawn at -600, so it ends
        // where the new one begins.
        int ox = dx, oy = dy;
        if (tr.direction == 1) ox -= pageFrame.width;
        if (tr.direction == 2) ox += pageFrame.width;
        if (tr.direction == 3) oy += pageFrame.height;
        if (tr.direction == 4) oy -= pageFrame.height;
        (void)pageClip;
        // Drawn without recording, so during a transition only the incoming page's items can be
        // tapped.
        DrawPage(*portal.TransitionOutgoing(), pageFrame, ox, oy, driver, gui, false);
    }
    if (kvlive::PageView* page = portal.ShownPage()) DrawPage(*page, pageFrame, dx, dy, driver, gui, true);
    if (portal.LoadingPictureShown())
        DrawImage(driver, portal.Element(kvlive::kElLoading).image, Rect(frame(kvlive::kElLoading), dx, dy), 0xFF4F6F80);

    // header
    DrawImage(driver, "footer.png", Rect(frame(kvlive::kElHeaderGrayBar)), 0xFF1F3B4D);
    // A sliding page is clipped to its own moved frame, not to the page area. The header here and
    // the footer below are painted afterwards and cover what slides beneath them.
    DrawImage(driver, "header.png", Rect(frame(kvlive::kElHeader)), 0xFF1F3B4D);
    if (shown(kvlive::kElTitle))
        DrawText(gui, portal.Element(kvlive::kElTitle).text, Rect(frame(kvlive::kElTitle)), 0xFFFFFFFF, true);
    for (PortalElement e : {kvlive::kElBack, kvlive::kElClose, kvlive::kElEdit, kvlive::kElAddFriends,
                            kvlive::kElNewMessage, kvlive::kElInfo, kvlive::kElRecommend, kvlive::kElInteract,
                            kvlive::kElFacebookFriends}) {
        if (!shown(e)) continue;
        DrawImage(driver, portal.Element(e).image, Rect(frame(e)), 0xFF5C7A8C);
        if (!portal.Element(e).text.empty() && e == kvlive::kElFacebookFriends)
            DrawText(gui, portal.Element(e).text, Rect(frame(e)), 0xFFFFFFFF, true);
    }
    for (PortalElement e : {kvlive::kElBackLabel, kvlive::kElEditLabel})
        if (shown(e)) DrawText(gui, portal.Element(e).text, Rect(frame(e)), 0xFFFFFFFF, true);

    // footer and tabs
    DrawImage(driver, "footer.png", Rect(frame(kvlive::kElFooter)), 0xFF1F3B4D);
    for (int t = 0; t < 4; ++t) {
        PortalElement cover = static_cast<PortalElement>(kvlive::kElUnselected0 + t);
        if (shown(cover)) DrawImage(driver, "unselected.png", Rect(frame(cover)), 0xFF2A4A5E);
    }
    if (shown(kvlive::kElSelected)) DrawImage(driver, "selected.png", Rect(frame(kvlive::kElSelected)), 0xFFE0A030);
    for (int t = 0; t < 4; ++t) {
        PortalElement button = static_cast<PortalElement>(kvlive::kElTab0 + t);
        PageFrame b = frame(button);
        video::ITexture* icon = Texture(driver, portal.Element(button).image);
        if (icon) {
            // Tabs are designed at 62 x 56, and icons grow with them: on a tab 93 pixels wide, an
            // icon 40 pixels wide becomes 40 * 93 / 62 = 60.
            const int w = static_cast<int>(icon->getWidth()) * b.width / 62;
            const int h = static_cast<int>(icon->getHeight()) * b.height / 56;
            const int cx = b.x + 31 * b.width / 62;
            // The icon's centre lies half its own height plus the tab's offset below the top edge,
            // scaled like its size. The corners use w / 2 and w - w / 2, so an odd width such as
            // 45 is split into 22 and 23 and no pixel is lost.
            const int cy = b.y + (static_cast<int>(icon->getHeight()) / 2 + kvlive::kTabIconOffsetY[t]) * b.height / 56;
            DrawImage(driver, portal.Element(button).image, core::recti(cx - w / 2, cy - h / 2, cx + w - w / 2, cy + h - h / 2),
                      0);
        }
        PortalElement label = static_cast<PortalElement>(kvlive::kElTabLabel0 + t);
        DrawText(gui, portal.Element(label).text, Rect(frame(label)), portal.Element(label).textColor, true);
    }
    // the badges over their tabs, each in its own 62 x 56 points scaled to the tab
    for (PortalElement e : {kvlive::kElInboxBadge, kvlive::kElFriendsBadge, kvlive::kElGamesBadge}) {
        if (!shown(e)) continue;
        kvlive::BadgeNumber& badge = portal.Badge(e);
        // The badge works out its picture from the image's pixel size, which it gets through this
        // callback; a missing image is reported as no size.
        const kvlive::BadgePicture& p = badge.DisplayIfNeeded([&](const std::string& name) -> std::optional<std::pair<int, int>> {
            video::ITexture* t = Texture(driver, name);
            if (!t) return std::nullopt;
            return std::make_pair(static_cast<int>(t->getWidth()), static_cast<int>(t->getHeight()));
        });
        if (p.empty) continue;
        const PageFrame on = frame(e);
        const kvlive::PageFrame& own = badge.Frame();
        // Maps a badge's own points onto the tab's rectangle: with a badge 62 wide on a tab 93
        // wide, point 31 falls 46 pixels from the left edge. A zero size is replaced by 1 for the
        // division.
        auto sx = [&](int v) { return on.x + v * on.width / (own.width > 0 ? own.width : 1); };
        auto sy = [&](int v) { return on.y + v * on.height / (own.height > 0 ? own.height : 1); };
        DrawImage(driver, p.image, core::recti(sx(p.x), sy(p.y), sx(p.x + p.width), sy(p.y + p.height)), 0);
        DrawText(gui, p.text, core::recti(sx(p.x), sy(p.y + p.textY), sx(p.x + p.width), sy(p.y + p.textY + p.height)),
                 0xFFFFFFFF, true);
    }
    if (shown(kvlive::kElSpinner)) DrawImage(driver, "loading_but.png", Rect(frame(kvlive::kElSpinner)), 0xFFFFFFFF);
}

// Draws a composer also while its closing slide runs, when it takes no touches any more. The
// friends list comes last and so lies on top, as SocialPortalTouch and SocialPortalKey assume.
void DrawPortalComposers(video::IVideoDriver* driver, zorvik::gui::IGUIEnvironment* gui) {
    if (!driver || !gui) return;
    kvlive::PortalComposers& c = GameComposers();
    if (kvlive::PortalMessageScreen* m = c.MessageScreen(); m && (m->Shown() || m->Closing().active))
        DrawMessageScreen(*m, driver, gui);
    if (kvlive::PortalMailScreen* m = c.MailScreen(); m && (m->Shown() || m->Closing().active))
        DrawMailScreen(*m, driver, gui);
    if (FriendsListShown()) DrawFriendsList(*ExtraScreens().FriendsList(), driver, gui);
}

// Gives a pressed key to the topmost screen that accepts text, in the same order as touches.
// Releases and keys outside the portal are ignored.
void SocialPortalKey(int keyCode, bool pressed, bool shift) {
    if (!pressed || !KVLiveViewController::sharedSingleton().isInKVLive()) return;
    kvlive::PortalComposers& c = GameComposers();
    std::string typed;
    if (keyCode >= 32 && keyCode < 127) {
        char ch = static_cast<char>(keyCode);
        // Letter keys arrive as capitals, so without shift 'A' (65) becomes 'a' (97). Shift
        // changes nothing for digits and signs. Keys outside 32 to 126 leave typed empty.
        if (ch >= 'A' && ch <= 'Z' && !shift) ch = static_cast<char>(ch - 'A' + 'a');
        typed.assign(1, ch);
    }
    if (FriendsListShown()) {
        kvlive::FaceBookFriendsTableViewController& l = *ExtraScreens().FriendsList();
        // Until the search has been started by a touch, the list swallows keys without using them.
        if (!l.Table().Searching() && !l.Table().OverlayShown()) return;
        std::string text = l.Table().SearchText();
        if (keyCode == zorvik::KEY_BACK) {
            if (!text.empty()) text.pop_back();
            while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80) text.pop_back();
        } else {
            text += typed;
        }
        l.SetSearchText(text);
        return;
    }
    if (kvlive::PortalMessageScreen* m = c.MessageScreen(); m && m->Shown() && !m->FriendPageShown()) {
        std::string text = m->Text();
        if (keyCode == zorvik::KEY_BACK) {
            if (!text.empty()) text.pop_back();
            while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80) text.pop_back();
        } else if (keyCode == zorvik::KEY_RETURN) {
            text += '\n';
        } else {
            text += typed;
        }
        // The whole text is set again after each key, so the screen can work out its lines and
        // scrolling from it.
        m->SetText(text);
        return;
    }
    if (kvlive::PortalMailScreen* m = c.MailScreen(); m && m->Shown()) {
        if (kvlive::AddressBookPicker* p = m->Picker()) {
            // The picker covers the mail screen: its search field takes the keys once a search has
            // begun, and before that they are dropped instead of reaching the address field below.
            if (!p->Searching() && !p->OverlayShown()) return;
            std::string text = p->SearchText();
            if (keyCode == zorvik::KEY_BACK) {
                if (!text.empty()) text.pop_back();
            } else {
                text += typed;
            }
            p->SetSearchText(text);
            return;
        }
        // Keys count only while an address is being typed, which a touch on the strip starts
        // through StartAddMail.
        if (!m->Typing()) return;
        if (keyCode == zorvik::KEY_BACK) m->Backspace();
        else if (keyCode == zorvik::KEY_RETURN) m->PressReturn();
        else if (!typed.empty()) m->Type(typed);
    }
}

bool SendTrophyToPortal(int32_t trophyIndex, std::string* error) {
    return KVLiveViewController::sharedSingleton().NotifyTrophy(trophyIndex, error);
}
