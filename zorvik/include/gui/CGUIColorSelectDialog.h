// A movable 350 x 300 dialog with its own title bar, a close button, OK and Cancel, a hue ring
// and seven rows (alpha, red, green, blue, hue, saturation, luminance) of label, edit box and
// scroll bar. A row's scroll bar writes its value into the row's edit box; OK posts
// EGE_DIALOG_ACCEPTED, Cancel and close EGE_DIALOG_CANCELLED, then the dialog removes itself.
// The ring texture is made once per video driver and shared under the name "#colorring".
#pragma once

#include "gui/IGUIElement.h"

#include <boost/intrusive_ptr.hpp>

#include <vector>

namespace zorvik::video {
class CImage;
class ITexture;
class IVideoDriver;
} // namespace zorvik::video

namespace zorvik::gui {

class CGUIButton;
class IGUIEditBox;
class IGUIImage;
class IGUIScrollBar;

class CGUIColorSelectDialog : public IGUIElement {
public:
    static constexpr s32 Width = 350;
    static constexpr s32 Height = 300;
    static constexpr s32 RowCount = 7;
    static constexpr u32 RingSize = 128;
    // The name the ring texture is shared under.
    static const c8* const RingTextureName;

    struct SRow {
        IGUIEditBox* Edit;
        IGUIScrollBar* Scroll;
    };

    CGUIColorSelectDialog(const wchar_t* title, IGUIEnvironment* environment, IGUIElement* parent, s32 id);
    ~CGUIColorSelectDialog() override;

    bool OnEvent(const SEvent& event) override;
    void draw() override;

    CGUIButton* getCloseButton() const { return CloseButton; }
    CGUIButton* getOkButton() const { return OkButton; }
    CGUIButton* getCancelButton() const { return CancelButton; }
    const std::vector<SRow>& getRows() const { return Rows; }
    IGUIImage* getRingImage() const { return RingImage; }
    video::ITexture* getRingTexture() const { return RingTexture.get(); }
    bool isDragging() const { return Dragging; }

    // The hue ring of size x size pixels (A8R8G8B8), drawn supersample times larger and scaled
    // down; transparent grey in the hole and outside the ring.
    static boost::intrusive_ptr<video::CImage> createRingImage(u32 size, u32 supersample);
    // A colour of hue (radians), saturation and luminance (0 to 1) as red, green, blue bytes.
    static void hueToRGB(f32 hue, f32 saturation, f32 luminance, u8& red, u8& green, u8& blue);

private:
    // Posts the answer, then removes the dialog (which may destroy it).
    void answer(EGUI_EVENT_TYPE type);

    core::position2di DragStart;
    bool Dragging = false;
    CGUIButton* CloseButton = nullptr;
    CGUIButton* OkButton = nullptr;
    CGUIButton* CancelButton = nullptr;
    std::vector<SRow> Rows;
    IGUIImage* RingImage = nullptr;
    boost::intrusive_ptr<video::ITexture> RingTexture;
};

} // namespace zorvik::gui
