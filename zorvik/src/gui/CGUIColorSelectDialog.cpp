/*
 * Builds a fixed-size colour dialog with a hue ring, seven rows of edit box plus scroll bar, and
 * OK, Cancel and close buttons. The constructor creates the children and keeps a counted reference
 * to those it needs later, which the destructor gives back. OnEvent copies scroll positions into
 * the edit boxes, moves the dialog by dragging, and turns button clicks into an accepted or
 * cancelled event through answer, which also removes the dialog. The ring is drawn by
 * createRingImage using hueToRGB and kept in the texture manager under one name, so later dialogs
 * find it there.
 */
#include "gui/CGUIColorSelectDialog.h"

#include "GUIDialogParts.h"
#include "gui/CGUIWindow.h"
#include "gui/IGUIEditBox.h"
#include "gui/IGUIImage.h"
#include "gui/IGUIScrollBar.h"
#include "gui/IGUIStaticText.h"
#include "video/CImage.h"
#include "video/CTextureManager.h"
#include "video/EDriverOptions.h"
#include "video/ITexture.h"
#include "video/IVideoDriver.h"

#include <cmath>
#include <cstdio>
#include <numbers>

namespace zorvik::gui {

const c8* const CGUIColorSelectDialog::RingTextureName = "#colorring";

namespace {

// One row of controls: X and Y are its top left corner inside the dialog, Min and Max the
// inclusive value range, and Unit is null where no unit is shown.
struct SRowInfo {
    const wchar_t* Label;
    const wchar_t* Unit;
    s32 X, Y, Min, Max;
};

// The order matters: the constructor fills Rows in this sequence, and OnEvent uses one index for
// both Rows and RowTable.
constexpr SRowInfo RowTable[CGUIColorSelectDialog::RowCount] = {
    {L"A:", nullptr, 20, 165, 0, 255}, {L"R:", nullptr, 20, 205, 0, 255}, {L"G:", nullptr, 20, 230, 0, 255},
    {L"B:", nullptr, 20, 255, 0, 255}, {L"H:", L"\u00b0", 180, 205, 0, 360}, {L"S:", L"%", 180, 230, 0, 100},
    {L"L:", L"%", 180, 255, 0, 100},
};

// The result is relative to the parent, so only the parent's size counts, not its position. A
// parent 100 pixels narrower than the dialog gives x = -50, letting it overhang equally on both
// sides.
core::recti centredIn(const IGUIElement* parent) {
    if (!parent) return core::recti(0, 0, CGUIColorSelectDialog::Width, CGUIColorSelectDialog::Height);
    const core::recti& a = parent->getAbsolutePosition();
    const s32 x = static_cast<s32>((s64(a.getWidth()) - CGUIColorSelectDialog::Width) / 2);
    const s32 y = static_cast<s32>((s64(a.getHeight()) - CGUIColorSelectDialog::Height) / 2);
    return core::recti(x, y, x + CGUIColorSelectDialog::Width, y + CGUIColorSelectDialog::Height);
}

} // namespace

// Takes the hue in radians, with red at 0, green at 2π/3 and blue at 4π/3; saturation and
// luminance run from 0 to 1. Hue 0, saturation 1, luminance 0.5 gives q = 1 and p = 0; red is
// sampled at 2π/3 and gets q, while green at 0 and blue at 4π/3 get p, so the result is 255, 0, 0.
void CGUIColorSelectDialog::hueToRGB(f32 hue, f32 saturation, f32 luminance, u8& red, u8& green, u8& blue) {
    // Clamping comes first because converting an out-of-range float to u8 is undefined. The cast
    // truncates, so 0.5 becomes 127.
    auto toByte = [](f32 v) { return static_cast<u8>(std::clamp(v * 255.f, 0.f, 255.f)); };
    if (saturation == 0.f) {
        red = green = blue = toByte(luminance);
        return;
    }
    constexpr f32 Pi = std::numbers::pi_v<f32>;
    // q is the highest channel level and p the lowest, with the luminance halfway between them.
    // The second formula keeps q from passing 1 for bright colours: luminance 0.75 at full
    // saturation gives q = 1 and p = 0.5.
    const f32 q = luminance <= 0.5f ? luminance + luminance * saturation
                                    : luminance + saturation - luminance * saturation;
    const f32 p = 2.f * luminance - q;
    auto channel = [&](f32 t) {
        if (!std::isfinite(t)) return p;
        t = std::fmod(t, 2.f * Pi);
        // fmod keeps the sign of its input, so a negative angle needs one more turn: -2π/3 becomes
        // 4π/3.
        if (t < 0.f) t += 2.f * Pi;
        if (t < Pi / 3.f) return p + (q - p) * t / (Pi / 3.f);
        if (t < Pi) return q;
        if (t < 4.f * Pi / 3.f) return p + (q - p) * (4.f * Pi / 3.f - t) / (Pi / 3.f);
        return p;
    };
    red = toByte(channel(hue + 2.f * Pi / 3.f));
    green = toByte(channel(hue));
    blue = toByte(channel(hue - 2.f * Pi / 3.f));
}

// Draws the ring at size times supersample and, for factors above 1, scales it down to size. A
// factor of 0 counts as 1.
boost::intrusive_ptr<video::CImage> CGUIColorSelectDialog::createRingImage(u32 size, u32 supersample) {
    const u32 k = std::max<u32>(supersample, 1);
    const u32 n = size * k;
    // The false argument makes the pointer take over the reference the new image starts with
    // instead of adding another, which would never be released.
    auto image = boost::intrusive_ptr<video::CImage>(
        new video::CImage(video::EPF_A8R8G8B8, core::dimension2d<u32>(n, n)), false);
    image->fill(video::SColor(128, 128, 128, 0));
    const s32 c = static_cast<s32>(n / 2);
    // The 4 pixel margin keeps every index inside the image: at n = 128, c is 64 and radius 60, so
    // rows and columns run from 4 to 124. If n is below 8 the radius is negative and the loops do
    // not run.
    const s32 radius = c - 4;
    auto* pixels = static_cast<u32*>(image->getData());
    // The pitch is in bytes and the pixels are addressed as 32-bit words, hence the division by 4.
    const u32 stride = image->getPitch() / 4;
    constexpr f32 Pi = std::numbers::pi_v<f32>;
    for (s32 v = -radius; v <= radius; ++v) {
        for (s32 u = -radius; u <= radius; ++u) {
            const s64 d2 = s64(u) * u + s64(v) * v;
            if (d2 >= s64(radius) * radius) continue;
            const f32 d = std::sqrt(static_cast<f32>(d2));
            const f32 r = d / static_cast<f32>(radius);
            // Leaves the hole in the middle untouched. It also skips the centre point, where d is
            // 0 and the division below would fail.
            if (r < 0.5f) continue;
            // acos only covers half a turn, so the lower half (v above 0) is mirrored. Hue 0 lies
            // at the top and grows clockwise: the top gives π/2 - π/2 = 0, the right edge π - π/2
            // = π/2, and the bottom 3π/2 - π/2 = π.
            const f32 a = std::acos(-static_cast<f32>(u) / d);
            const f32 h = v <= 0 ? a - Pi / 2.f : (2.f * Pi - a) - Pi / 2.f;
            u8 red, green, blue;
            hueToRGB(h, 1.f, 0.5f, red, green, blue);
            u32 alpha = 255;
            // Fades the inner and outer rims over 5% of the radius each, as 0.05 * 5100 = 255. At
            // r = 0.525 alpha is 127, at r = 0.975 it is 128, and between the two rims it stays
            // 255.
            if (r <= 0.55f) alpha = static_cast<u32>((r - 0.5f) * 5100.f);
            if (r >= 0.95f) alpha = 255 - static_cast<u32>((r - 0.95f) * 5100.f);
            alpha = std::min<u32>(alpha, 255);
            pixels[static_cast<u32>(c + v) * stride + static_cast<u32>(c + u)] =
                alpha | u32(red) << 8 | u32(green) << 16 | u32(blue) << 24;
        }
    }
    if (k > 1) {
        auto scaled = boost::intrusive_ptr<video::CImage>(
            new video::CImage(video::EPF_A8R8G8B8, core::dimension2d<u32>(size, size)), false);
        image->copyScaledTo(scaled.get());
        image = scaled;
    }
    return image;
}

CGUIColorSelectDialog::CGUIColorSelectDialog(const wchar_t* title, IGUIEnvironment* environment, IGUIElement* parent,
                                             s32 id)
    : IGUIElement(EGUIET_COLOR_SELECT_DIALOG, environment, parent, id, centredIn(parent)) {
    setText(title);
    const s32 w = Width;
    // Clamped so that a skin cannot supply a negative width or one wider than the dialog.
    const s32 b = std::clamp(dialog::skinSize(environment, EGDS_WINDOW_BUTTON_WIDTH, CGUIWindow::FallbackButtonWidth),
                             0, w);

    CloseButton = dialog::addTitleButton(environment, this, core::recti(w - b - 4, 3, w - 4, b + 3),
                                         dialog::skinText(environment, EGDT_WINDOW_CLOSE, L"Close"), EGDI_WINDOW_CLOSE);
    OkButton = static_cast<CGUIButton*>(environment->addButton(
        core::recti(w - 80, 30, w - 10, 50), this, -1, dialog::skinText(environment, EGDT_MSG_BOX_OK, L"OK")));
    CancelButton = static_cast<CGUIButton*>(environment->addButton(
        core::recti(w - 80, 55, w - 10, 75), this, -1, dialog::skinText(environment, EGDT_MSG_BOX_CANCEL, L"Cancel")));
    // The extra reference keeps these pointers valid for the comparisons in OnEvent until the
    // destructor drops them. The alignment ties the buttons to the right edge and to the top.
    for (CGUIButton* button : {CloseButton, OkButton, CancelButton}) {
        button->setSubElement(true);
        button->setAlignment(EGUIA_LOWERRIGHT, EGUIA_LOWERRIGHT, EGUIA_UPPERLEFT, EGUIA_UPPERLEFT);
        button->grab();
    }

    if (video::IVideoDriver* driver = environment->getVideoDriver()) {
        if (video::CTextureManager* textures = driver->getTextureManager()) {
            RingTexture = textures->findTexture(RingTextureName);
            if (!RingTexture) {
                const boost::intrusive_ptr<video::CImage> ring = createRingImage(RingSize, 1);
                // The mipmap option belongs to the driver and affects other textures, so it is
                // switched off only for this upload and then put back to its earlier value.
                const bool mipmaps = driver->getOption(video::EDO_TEXTURE_MIPMAPS);
                driver->setOption(video::EDO_TEXTURE_MIPMAPS, false);
                RingTexture = textures->addTextureFromImage(RingTextureName, ring.get());
                driver->setOption(video::EDO_TEXTURE_MIPMAPS, mipmaps);
            }
        }
    }
    // Without a driver or texture manager RingTexture is still null here, and the image element is
    // created all the same.
    RingImage = environment->addImage(RingTexture.get(), core::position2di(20, 20), true, this, -1);
    RingImage->setSubElement(true);
    RingImage->grab();

    for (const SRowInfo& row : RowTable) {
        const s32 x = row.X, y = row.Y;
        environment->addStaticText(row.Label, core::recti(x, y, x + 15, y + 20), false, false, this, -1, false)
            ->setSubElement(true);
        if (row.Unit)
            environment->addStaticText(row.Unit, core::recti(x + 52, y, x + 67, y + 20), false, false, this, -1, false)
                ->setSubElement(true);
        // Offsets within a row, for the H row at x = 180: label 180 to 195, edit box 195 to 230,
        // unit 232 to 247, scroll bar 250 to 310.
        IGUIEditBox* edit = environment->addEditBox(L"0", core::recti(x + 15, y, x + 50, y + 20), true, this, -1);
        edit->setSubElement(true);
        edit->grab();
        IGUIScrollBar* scroll = environment->addScrollBar(true, core::recti(x + 70, y + 4, x + 130, y + 16), this, -1);
        scroll->grab();
        scroll->setSubElement(true);
        // The bar is given only the length of the range, counted from 0; OnEvent adds Min back
        // when it shows the value.
        scroll->setMax(row.Max - row.Min);
        scroll->setSmallStep(1);
        Rows.push_back({edit, scroll});
    }

    // The later call wins, so OkButton ends up in front of CancelButton.
    bringToFront(CancelButton);
    bringToFront(OkButton);
}

CGUIColorSelectDialog::~CGUIColorSelectDialog() {
    for (CGUIButton* button : {CloseButton, OkButton, CancelButton})
        if (button) button->drop();
    for (SRow& row : Rows) {
        row.Edit->drop();
        row.Scroll->drop();
    }
    if (RingImage) RingImage->drop();
}

// The event goes out while the dialog is still attached to its parent, so the handler can still
// query it. remove may release the last outside reference, which is why grab and drop enclose both
// steps. The dialog may be gone when this returns, so callers must return at once without using a
// member.
void CGUIColorSelectDialog::answer(EGUI_EVENT_TYPE type) {
    grab();
    dialog::postToParent(this, type);
    remove();
    drop();
}

bool CGUIColorSelectDialog::OnEvent(const SEvent& event) {
    if (!isEnabled()) return IGUIElement::OnEvent(event);
    switch (event.EventType) {
    case EET_GUI_EVENT:
        switch (event.GUIEvent.EventType) {
        // Ends a drag when focus goes elsewhere, since the button release may then never arrive
        // here.
        case EGE_FOCUS_LOST: Dragging = false; break;
        case EGE_BUTTON_CLICKED: {
            const IGUIElement* caller = event.GUIEvent.Caller;
            if (caller == CloseButton || caller == CancelButton) {
                answer(EGE_DIALOG_CANCELLED);
                return true;
            }
            if (caller == OkButton) {
                answer(EGE_DIALOG_ACCEPTED);
                return true;
            }
            break;
        }
        case EGE_SCROLL_BAR_CHANGED:
            for (u32 i = 0; i < Rows.size(); ++i) {
                // The caller is matched by pointer to find its row. The event is consumed even
                // when no row matches.
                if (event.GUIEvent.Caller != Rows[i].Scroll) continue;
                wchar_t text[16];
                std::swprintf(text, 16, L"%d", Rows[i].Scroll->getPos() + RowTable[i].Min);
                Rows[i].Edit->setText(text);
            }
            return true;
        default: break;
        }
        break;
    case EET_MOUSE_INPUT_EVENT:
        // stepDrag keeps its state in DragStart and Dragging. Focus is taken when a drag starts
        // and given up when it ends; ignored mouse events go on to the base class.
        switch (dialog::stepDrag(this, event.MouseInput, DragStart, Dragging)) {
        case dialog::EDragStep::Ignored: break;
        case dialog::EDragStep::Started: Environment->setFocus(this); return true;
        case dialog::EDragStep::Ended: Environment->removeFocus(this); return true;
        case dialog::EDragStep::Moved: return true;
        }
        break;
    default: break;
    }
    return IGUIElement::OnEvent(event);
}

void CGUIColorSelectDialog::draw() {
    if (!Visible) return;
    // The last argument reserves room beside the title for the close button, its width plus 5
    // pixels.
    if (IGUISkin* skin = Environment->getSkin())
        dialog::drawWindowPane(skin, this, Text, AbsoluteRect, ClipRect, 2, 0,
                               s64(skin->getSize(EGDS_WINDOW_BUTTON_WIDTH)) + 5);
    IGUIElement::draw();
}

} // namespace zorvik::gui
