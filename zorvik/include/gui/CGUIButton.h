// The push button of the GUI.
#pragma once

#include "gui/IGUIButton.h"

namespace zorvik::gui {

class CGUIButton : public IGUIButton {
public:
    struct SButtonSprite {
        s32 Index = -1;
        video::SColor Color;
        bool Loop = false;
    };

    // A tab stop numbered after the other stops of its tab group.
    CGUIButton(IGUIEnvironment* environment, IGUIElement* parent, s32 id, const core::recti& rectangle,
               bool noClip = false);
    ~CGUIButton() override;

    bool OnEvent(const SEvent& event) override;
    void draw() override;
    void serializeAttributes(io::IAttributes* out, const io::SAttributeOptions* options = nullptr) const override;
    void deserializeAttributes(io::IAttributes* in, const io::SAttributeOptions* options = nullptr) override;

    void setOverrideFont(IGUIFont* font = nullptr) override;
    void setImage(video::ITexture* image = nullptr) override;
    void setImage(video::ITexture* image, const core::recti& position) override;
    void setPressedImage(video::ITexture* image = nullptr) override;
    void setPressedImage(video::ITexture* image, const core::recti& position) override;
    void setSpriteBank(IGUISpriteBank* bank = nullptr) override;
    void setSprite(EGUI_BUTTON_STATE state, s32 index, video::SColor color = video::SColor(255, 255, 255, 255),
                   bool loop = false) override;
    void setIsPushButton(bool isPushButton = true) override { IsPushButton = isPushButton; }
    void setPressed(bool pressed = true) override;
    bool isPressed() const override { return Pressed; }
    void setUseAlphaChannel(bool useAlphaChannel = true) override { UseAlphaChannel = useAlphaChannel; }
    bool isAlphaChannelUsed() const override { return UseAlphaChannel; }
    bool isPushButton() const override { return IsPushButton; }
    void setDrawBorder(bool border = true) override { Border = border; }
    bool isDrawingBorder() const override { return Border; }

    IGUIFont* getOverrideFont() const { return OverrideFont; }
    IGUISpriteBank* getSpriteBank() const { return SpriteBank; }
    // The slot of a state; slot 0 for a state outside the table.
    const SButtonSprite& getSprite(EGUI_BUTTON_STATE state) const;
    video::ITexture* getImage() const { return Image; }
    video::ITexture* getPressedImage() const { return PressedImage; }
    const core::recti& getImageRect() const { return ImageRect; }
    const core::recti& getPressedImageRect() const { return PressedImageRect; }
    // Engine time of the last change of the pressed state.
    u32 getClickTime() const { return ClickTime; }

private:
    // EGE_BUTTON_CLICKED to the parent; nothing without one.
    void postClick();
    void drawImage(video::ITexture* image, const core::recti& source, core::position2di offset);

    bool Pressed = false;
    bool IsPushButton = false;
    bool UseAlphaChannel = false;
    bool Border = true;
    u32 ClickTime = 0;
    IGUISpriteBank* SpriteBank = nullptr;
    IGUIFont* OverrideFont = nullptr;
    SButtonSprite ButtonSprites[EGBS_COUNT];
    video::ITexture* Image = nullptr;
    video::ITexture* PressedImage = nullptr;
    core::recti ImageRect;
    core::recti PressedImageRect;
};

} // namespace zorvik::gui
