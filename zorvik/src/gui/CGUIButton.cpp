/*
 * Implements a button that either springs back or, as a push button, stays down until toggled.
 * OnEvent() turns keys, mouse and focus loss into changes of Pressed and reports a click to the
 * parent as a GUI event. draw() picks pane, picture and sprite from Pressed, and setPressed()
 * records the time from which the sprite animation runs. Pictures, font and sprite bank are
 * reference counted: the setters grab, the destructor drops.
 */
#include "gui/CGUIButton.h"

#include "IAttributes.h"
#include "gui/IGUIEnvironment.h"
#include "gui/IGUIFont.h"
#include "gui/IGUISkin.h"
#include "gui/IGUISpriteBank.h"
#include "os.h"
#include "video/ITexture.h"
#include "video/IVideoDriver.h"

namespace zorvik::gui {

namespace {

core::recti fullRect(video::ITexture* texture) {
    return core::recti(0, 0, static_cast<s32>(texture->getWidth()), static_cast<s32>(texture->getHeight()));
}

// Image rectangles may come from a GUI file: kept within the range of element coordinates, so
// their widths and the centring sums fit in 32 bits.
core::recti clampedRect(const core::recti& r) {
    // A coordinate of 2000000000 becomes 1073741823. The widest result runs from -1073741823 to
    // 1073741823, a width of 2147483646, which still fits in s32.
    constexpr s32 limit = (1 << 30) - 1;
    auto c = [](s32 v) { return v < -limit ? -limit : (v > limit ? limit : v); };
    return core::recti(c(r.UpperLeftCorner.X), c(r.UpperLeftCorner.Y), c(r.LowerRightCorner.X), c(r.LowerRightCorner.Y));
}

// Grabs the new texture before dropping the old one, so setting the same one keeps it alive.
void replace(video::ITexture*& slot, video::ITexture* texture) {
    if (texture) texture->grab();
    if (slot) slot->drop();
    slot = texture;
}

} // namespace

CGUIButton::CGUIButton(IGUIEnvironment* environment, IGUIElement* parent, s32 id, const core::recti& rectangle,
                       bool noClip)
    : IGUIButton(environment, parent, id, rectangle) {
    NoClip = noClip;
    TabStop = true;
    setTabOrderAutomatically();
}

CGUIButton::~CGUIButton() {
    if (SpriteBank) SpriteBank->drop();
    if (OverrideFont) OverrideFont->drop();
    // Both slots often hold the same texture, but each has its own reference, so both are dropped.
    if (Image) Image->drop();
    if (PressedImage) PressedImage->drop();
}

void CGUIButton::setOverrideFont(IGUIFont* font) {
    if (font) font->grab();
    if (OverrideFont) OverrideFont->drop();
    OverrideFont = font;
}

void CGUIButton::setImage(video::ITexture* image) {
    replace(Image, image);
    if (image) ImageRect = fullRect(image);
    // The picture also serves the pressed look while that slot is empty. Once filled, the slot
    // keeps its texture, so a later setImage() changes only the normal look.
    if (!PressedImage) setPressedImage(Image);
}

void CGUIButton::setImage(video::ITexture* image, const core::recti& position) {
    replace(Image, image);
    ImageRect = clampedRect(position);
    // ImageRect is passed on already clamped, so both rectangles are equal and draw() recognises
    // the shared picture.
    if (!PressedImage) setPressedImage(Image, ImageRect);
}

void CGUIButton::setPressedImage(video::ITexture* image) {
    replace(PressedImage, image);
    if (image) PressedImageRect = fullRect(image);
}

void CGUIButton::setPressedImage(video::ITexture* image, const core::recti& position) {
    replace(PressedImage, image);
    PressedImageRect = clampedRect(position);
}

void CGUIButton::setSpriteBank(IGUISpriteBank* bank) {
    if (bank) bank->grab();
    if (SpriteBank) SpriteBank->drop();
    SpriteBank = bank;
}

void CGUIButton::setSprite(EGUI_BUTTON_STATE state, s32 index, video::SColor color, bool loop) {
    if (state < 0 || state >= EGBS_COUNT) return;
    SButtonSprite& slot = ButtonSprites[state];
    // Set the sprite bank first: without one the slot is marked unused with -1 and the given index
    // is lost.
    if (!SpriteBank) {
        slot.Index = -1;
        return;
    }
    slot.Index = index;
    slot.Color = color;
    slot.Loop = loop;
}

const CGUIButton::SButtonSprite& CGUIButton::getSprite(EGUI_BUTTON_STATE state) const {
    // An invalid state yields the first slot, so the reference is always to a real element.
    return ButtonSprites[state >= 0 && state < EGBS_COUNT ? state : 0];
}

void CGUIButton::setPressed(bool pressed) {
    // Setting the same state again must not restart the sprite animation, which is timed from
    // ClickTime.
    if (Pressed == pressed) return;
    ClickTime = os::Timer::getTime();
    Pressed = pressed;
}

// Called as the last step, after Pressed is updated: the parent's handler may read the state or
// remove this button, so no member should be used after it.
void CGUIButton::postClick() {
    if (!Parent) return;
    SEvent e;
    e.EventType = EET_GUI_EVENT;
    e.GUIEvent = {this, nullptr, EGE_BUTTON_CLICKED};
    Parent->OnEvent(e);
}

bool CGUIButton::OnEvent(const SEvent& event) {
    // A disabled button reacts to nothing itself and leaves the event to the base class.
    if (!isEnabled()) return IGUIElement::OnEvent(event);

    switch (event.EventType) {
    case EET_KEY_INPUT_EVENT: {
        const bool confirm = event.KeyInput.Key == KEY_RETURN || event.KeyInput.Key == KEY_SPACE;
        if (event.KeyInput.PressedDown) {
            if (confirm) {
                // A push button toggles when the key goes down; the release then posts a click
                // only if the button ended up pressed. A plain button is held down and clicks on
                // release.
                setPressed(IsPushButton ? !Pressed : true);
                return true;
            }
            // Escape lets go of a held plain button without a click: the release that follows
            // finds Pressed false.
            if (event.KeyInput.Key == KEY_ESCAPE && Pressed && !IsPushButton) {
                setPressed(false);
                return true;
            }
        } else if (confirm && Pressed) {
            if (!IsPushButton) setPressed(false);
            postClick();
            return true;
        }
        break;
    }
    case EET_GUI_EVENT:
        // The release may go to another element once focus is lost, so a plain button would
        // otherwise stay down. No click is posted.
        if (event.GUIEvent.EventType == EGE_FOCUS_LOST && event.GUIEvent.Caller == this && !IsPushButton)
            setPressed(false);
        break;
    case EET_MOUSE_INPUT_EVENT: {
        const core::position2di point(event.MouseInput.X, event.MouseInput.Y);
        if (event.MouseInput.Event == EMIE_LMOUSE_PRESSED_DOWN) {
            // A press elsewhere while this button has focus gives the focus up and returns false,
            // so the event is not consumed here.
            if (Environment->hasFocus(this) && !isPointInside(point)) {
                Environment->removeFocus(this);
                return false;
            }
            // A push button only takes focus here; it toggles when the mouse button is released.
            if (!IsPushButton) setPressed(true);
            Environment->setFocus(this);
            return true;
        }
        if (event.MouseInput.Event == EMIE_LMOUSE_LEFT_UP) {
            // Saved because setPressed(false) clears it before the click is decided. Press the
            // mouse, hit Escape, release: wasPressed is false and no click is sent.
            const bool wasPressed = Pressed;
            if (!isPointInside(point)) {
                // Dragging off before releasing cancels the press of a plain button. A push button
                // keeps its state.
                if (!IsPushButton) setPressed(false);
                return true;
            }
            if (!IsPushButton) {
                setPressed(false);
                if (wasPressed) postClick();
            } else {
                // Posted for both directions of the toggle; the handler sees the new state in
                // Pressed.
                setPressed(!Pressed);
                postClick();
            }
            return true;
        }
        break;
    }
    default: break;
    }
    return IGUIElement::OnEvent(event);
}

void CGUIButton::drawImage(video::ITexture* image, const core::recti& source, core::position2di offset) {
    video::IVideoDriver* driver = Environment->getVideoDriver();
    if (!image || !driver) return;
    const core::position2di centre((AbsoluteRect.UpperLeftCorner.X + AbsoluteRect.LowerRightCorner.X) / 2,
                                   (AbsoluteRect.UpperLeftCorner.Y + AbsoluteRect.LowerRightCorner.Y) / 2);
    // The source's size is used unscaled. A button from x = 10 to 110 has its centre at 60, so a
    // picture 32 wide starts at 60 - 16 = 44, plus the offset.
    const core::position2di at(centre.X - source.getWidth() / 2 + offset.X,
                               centre.Y - source.getHeight() / 2 + offset.Y);
    driver->draw2DImage(image, at, source, &ClipRect, video::SColor(255, 255, 255, 255), UseAlphaChannel);
}

void CGUIButton::draw() {
    if (!Visible) return;
    // Without a skin the border and the text are left out, but picture and sprite are still drawn.
    IGUISkin* skin = Environment ? Environment->getSkin() : nullptr;
    const u32 now = os::Timer::getTime();
    const core::position2di spritePos((AbsoluteRect.UpperLeftCorner.X + AbsoluteRect.LowerRightCorner.X) / 2,
                                      (AbsoluteRect.UpperLeftCorner.Y + AbsoluteRect.LowerRightCorner.Y) / 2);

    if (!Pressed) {
        if (Border && skin) skin->draw3DButtonPaneStandard(this, AbsoluteRect, &ClipRect);
        drawImage(Image, ImageRect, {0, 0});
    } else {
        if (Border && skin) skin->draw3DButtonPanePressed(this, AbsoluteRect, &ClipRect);
        // The same picture for both looks: pressing moves it by one pixel.
        const bool same = PressedImage == Image && PressedImageRect == ImageRect;
        drawImage(PressedImage, PressedImageRect, same ? core::position2di(1, 1) : core::position2di(0, 0));
    }
    const SButtonSprite& sprite = ButtonSprites[Pressed ? EGBS_BUTTON_DOWN : EGBS_BUTTON_UP];
    // An index of -1 marks a state with no sprite. The animation position follows from the time
    // between ClickTime and now, both virtual, so it stands still while the timer is paused.
    if (SpriteBank && sprite.Index != -1)
        SpriteBank->draw2DSprite(static_cast<u32>(sprite.Index), spritePos, &ClipRect, sprite.Color, ClickTime, now,
                                 sprite.Loop, true);

    if (!Text.empty() && skin) {
        IGUIFont* font = OverrideFont ? OverrideFont : skin->getFont(EGDF_BUTTON);
        if (font) {
            core::recti r = AbsoluteRect;
            // Lowering only the top edge by 2 moves vertically centred text down by 1, in step
            // with the picture's shift.
            if (Pressed) r.UpperLeftCorner.Y += 2;
            font->draw(Text.c_str(), r, skin->getColor(isEnabled() ? EGDC_BUTTON_TEXT : EGDC_GRAY_TEXT), true, true,
                       &ClipRect);
        }
    }
    IGUIElement::draw();
}

void CGUIButton::serializeAttributes(io::IAttributes* out, const io::SAttributeOptions* options) const {
    IGUIElement::serializeAttributes(out, options);
    if (!out) return;
    out->addBool("PushButton", IsPushButton);
    // Only a push button has a lasting pressed state, so it is written, and read back, only for
    // that kind.
    if (IsPushButton) out->addBool("Pressed", Pressed);
    out->addTexture("Image", boost::intrusive_ptr<video::ITexture>(Image));
    out->addRect("ImageRect", ImageRect);
    out->addTexture("PressedImage", boost::intrusive_ptr<video::ITexture>(PressedImage));
    out->addRect("PressedImageRect", PressedImageRect);
    out->addBool("Border", Border);
    out->addBool("UseAlphaChannel", UseAlphaChannel);
}

void CGUIButton::deserializeAttributes(io::IAttributes* in, const io::SAttributeOptions* options) {
    IGUIElement::deserializeAttributes(in, options);
    if (!in) return;
    // Read first, because it decides whether a pressed state is accepted at all.
    IsPushButton = in->getBool("PushButton");
    // Set directly: the click time stays.
    Pressed = IsPushButton ? in->getBool("Pressed") : false;

    // The smart pointer keeps the texture alive until setImage() has grabbed its own reference.
    const boost::intrusive_ptr<video::ITexture> image = in->getTexture("Image");
    const core::recti imageRect = in->getRect("ImageRect");
    if (!imageRect.isValid())
        setImage(image.get());
    else
        setImage(image.get(), imageRect);
    // Applied after the normal picture: setImage() may have copied that one into an empty pressed
    // slot, and the stored value, even a null one, must replace the copy.
    const boost::intrusive_ptr<video::ITexture> pressed = in->getTexture("PressedImage");
    const core::recti pressedRect = in->getRect("PressedImageRect");
    if (!pressedRect.isValid())
        setPressedImage(pressed.get());
    else
        setPressedImage(pressed.get(), pressedRect);
    setDrawBorder(in->getBool("Border"));
    UseAlphaChannel = in->getBool("UseAlphaChannel");
    updateAbsolutePosition();
}

} // namespace zorvik::gui
