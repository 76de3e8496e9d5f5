// Shared helpers of the GUI tests: elements that record and consume events, a test label and a
// factory that makes it (for the element-factory tests), a font of fixed-size glyphs, an engine
// device with no platform side, one on a null driver that records every 2D quad its 2D renderer
// hands the driver, and a fixture that puts a font and an owner element on the latter.
#pragma once

#include "zorvik/collada/SceneTestSupport.h"
#include "zorvik/io/IoTestSupport.h"

#include "CAttributes.h"
#include "CAttributesXMLReader.h"
#include "CAttributesXMLWriter.h"
#include "CMemoryWriteFile.h"
#include "IDevice.h"
#include "IFileSystem.h"
#include "IReadFile.h"
#include "IXMLReader.h"
#include "IXMLWriter.h"
#include "gui/CGUIEnvironment.h"
#include "gui/IGUIElementFactory.h"
#include "gui/IGUIFont.h"
#include "gui/IGUIStaticText.h"
#include "os.h"
#include "support/TestSupport.h"
#include "video/C2DRenderer.h"
#include "video/CNullDriver.h"
#include "video/CNullTexture.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace guitest {

using namespace zorvik;
using namespace zorvik::gui;

// "<element name>:<event>" lines, in arrival order, of every recording element.
inline std::vector<std::string>& eventLog() {
    static std::vector<std::string> log;
    return log;
}

inline std::string describe(const SEvent& e) {
    switch (e.EventType) {
    case EET_MOUSE_INPUT_EVENT:
        return "mouse" + std::to_string(e.MouseInput.Event) + "@" + std::to_string(e.MouseInput.X) + "," +
               std::to_string(e.MouseInput.Y);
    case EET_KEY_INPUT_EVENT: return "key" + std::to_string(e.KeyInput.Key);
    case EET_GUI_EVENT: {
        static const char* const names[] = {"focusLost", "focused", "hovered", "left"};
        const u32 t = e.GUIEvent.EventType;
        std::string text = t < 4 ? names[t] : "gui" + std::to_string(t);
        auto nameOf = [](IGUIElement* el) { return el ? std::string(*el->getName() ? el->getName() : "?") : "-"; };
        text += "(" + nameOf(e.GUIEvent.Caller) + "," + nameOf(e.GUIEvent.Element) + ")";
        return text;
    }
    default: return "other";
    }
}

// Logs every event it gets; consumes input events when told to and GUI events of the listed
// types; passes everything else to its parent.
class CRecordingElement : public IGUIElement {
public:
    CRecordingElement(IGUIEnvironment* environment, IGUIElement* parent, const char* name, const core::recti& rect,
                      s32 id = -1)
        : IGUIElement(EGUIET_ELEMENT, environment, parent, id, rect) {
        setName(name);
    }
    ~CRecordingElement() override { ++destroyed(); }

    bool OnEvent(const SEvent& event) override {
        eventLog().push_back(std::string(getName()) + ":" + describe(event));
        if (event.EventType == EET_GUI_EVENT) {
            if (ConsumeGUI.count(event.GUIEvent.EventType)) return true;
        } else if (ConsumeInput) {
            return true;
        }
        return IGUIElement::OnEvent(event);
    }

    static int& destroyed() {
        static int count = 0;
        return count;
    }

    std::set<u32> ConsumeGUI;
    bool ConsumeInput = false;
};

// Made by the test code: held by the parent only once the creator's reference is gone.
inline CRecordingElement* addRecording(IGUIEnvironment* env, IGUIElement* parent, const char* name,
                                       const core::recti& rect, s32 id = -1) {
    auto* e = new CRecordingElement(env, parent, name, rect, id);
    e->drop();
    return e;
}

// Glyphs of a fixed size: a text of n characters measures n * Advance by Height.
class CFixedFont : public IGUIFont {
public:
    static constexpr s32 Advance = 6;
    static constexpr s32 Height = 10;
    void draw(const wchar_t*, const core::recti&, video::SColor, bool, bool, const core::recti*) override {}
    core::dimension2di getDimension(const wchar_t* text) const override {
        return text ? core::dimension2di(static_cast<s32>(std::wcslen(text)) * Advance, Height)
                    : core::dimension2di(0, 0);
    }
};

// A label that keeps what it is told; its text height is one line of its override font.
class CTestLabel : public IGUIStaticText {
public:
    CTestLabel(IGUIEnvironment* environment, IGUIElement* parent) : IGUIStaticText(environment, parent, -1, {0, 0, 100, 100}) {
        setName("label");
    }
    ~CTestLabel() override {
        if (Font) Font->drop();
        ++destroyed();
    }
    void setOverrideFont(IGUIFont* font) override {
        if (font) font->grab();
        if (Font) Font->drop();
        Font = font;
    }
    IGUIFont* getOverrideFont() const override { return Font; }
    void setOverrideColor(video::SColor color) override {
        OverrideColor = color;
        OverrideEnabled = true;
    }
    const video::SColor& getOverrideColor() const override { return OverrideColor; }
    void enableOverrideColor(bool enable) override { OverrideEnabled = enable; }
    bool isOverrideColorEnabled() const override { return OverrideEnabled; }
    void setBackgroundColor(video::SColor color) override {
        Background = color;
        DrawBackground = true;
    }
    void setDrawBackground(bool draw) override { DrawBackground = draw; }
    void setDrawBorder(bool draw) override { Border = draw; }
    void setTextAlignment(EGUI_ALIGNMENT, EGUI_ALIGNMENT) override {}
    void setWordWrap(bool enable) override { WordWrap = enable; }
    bool isWordWrapEnabled() const override { return WordWrap; }
    s32 getTextHeight() const override { return Font ? Font->getDimension(L"A").Height : 0; }
    s32 getTextWidth() const override { return Font ? Font->getDimension(getText()).Width : 0; }

    static int& destroyed() {
        static int count = 0;
        return count;
    }

    IGUIFont* Font = nullptr;
    video::SColor OverrideColor, Background;
    bool OverrideEnabled = false, DrawBackground = false, Border = false, WordWrap = false;
};

// Makes test labels for "staticText" and nothing else (the environment's own addStaticText makes
// real labels without factories).
class CLabelFactory : public IGUIElementFactory {
public:
    explicit CLabelFactory(IGUIEnvironment* environment) : Environment(environment) {}
    IGUIElement* addGUIElement(EGUI_ELEMENT_TYPE type, IGUIElement* parent) override {
        if (type != EGUIET_STATIC_TEXT) return nullptr;
        auto* label = new CTestLabel(Environment, parent ? parent : Environment->getRootGUIElement());
        label->drop();
        return label;
    }
    IGUIElement* addGUIElement(const c8* typeName, IGUIElement* parent) override {
        return typeName && std::string(typeName) == "staticText" ? addGUIElement(EGUIET_STATIC_TEXT, parent) : nullptr;
    }
    s32 getCreatableGUIElementTypeCount() const override { return 1; }
    EGUI_ELEMENT_TYPE getCreatableGUIElementType(s32 index) const override {
        return index == 0 ? EGUIET_STATIC_TEXT : EGUIET_ELEMENT;
    }
    const c8* getCreatableGUIElementTypeName(s32 index) const override { return index == 0 ? "staticText" : nullptr; }
    const c8* getCreatableGUIElementTypeName(EGUI_ELEMENT_TYPE type) const override {
        return type == EGUIET_STATIC_TEXT ? "staticText" : nullptr;
    }

private:
    IGUIEnvironment* Environment;
};

inline SEvent mouseEvent(u32 type, s32 x, s32 y) {
    SEvent e;
    e.EventType = EET_MOUSE_INPUT_EVENT;
    e.MouseInput = {x, y, 0.f, type};
    return e;
}

inline SEvent keyEvent(u32 key, bool shift = false, bool control = false, bool down = true) {
    SEvent e;
    e.EventType = EET_KEY_INPUT_EVENT;
    e.KeyInput = {0, key, down, shift, control};
    return e;
}

// A key going down or up, without shift or control.
inline SEvent key(u32 k, bool down) { return keyEvent(k, false, false, down); }

// A GUI event of the type from the caller.
inline SEvent guiEvent(EGUI_EVENT_TYPE type, IGUIElement* caller, IGUIElement* element = nullptr) {
    SEvent e;
    e.EventType = EET_GUI_EVENT;
    e.GUIEvent = {caller, element, static_cast<u32>(type)};
    return e;
}

// An RGBA texture of the size with no driver behind it.
inline boost::intrusive_ptr<video::ITexture> texture(const char* name, u32 w, u32 h) {
    video::STextureDesc desc;
    desc.Format = video::EPF_R8G8B8A8;
    desc.Width = w;
    desc.Height = h;
    return qxtest::adopt<video::ITexture>(new video::CNullTexture(name, nullptr, desc));
}

// "(left, top, right, bottom)".
inline std::string str(const core::recti& r) {
    return "(" + std::to_string(r.UpperLeftCorner.X) + ", " + std::to_string(r.UpperLeftCorner.Y) + ", " +
           std::to_string(r.LowerRightCorner.X) + ", " + std::to_string(r.LowerRightCorner.Y) + ")";
}

// The attributes written as the GUI file writes them and read back from that XML.
inline boost::intrusive_ptr<io::CAttributes> throughXml(io::IAttributes* out) {
    boost::intrusive_ptr<io::CMemoryWriteFile> file(new io::CMemoryWriteFile, false);
    {
        boost::intrusive_ptr<io::IXMLWriter> writer(io::createXMLWriter(file.get()), false);
        io::CAttributesXMLWriter attributesWriter(writer.get(), true);
        attributesWriter.write(out);
    }
    auto in = qxtest::adopt(new io::CAttributes(nullptr));
    io::IReadFile* read = io::createMemoryReadFile(file->getData(), static_cast<s32>(file->getSize()), "gui.xml", false);
    boost::intrusive_ptr<io::IXMLReader> reader(io::createXMLReader(read), false);
    read->drop();
    while (reader->read() && reader->getNodeType() != io::EXN_ELEMENT) {
    }
    io::CAttributesXMLReader attributesReader(reader.get(), true);
    EXPECT_TRUE(attributesReader.read(in.get()));
    return in;
}

// One quad the 2D renderer handed to the driver.
struct SQuad {
    core::recti Rect;
    core::recti Source;
    video::SColor Colors[4];
    std::optional<core::recti> Clip;
    video::CMaterial* Material;
};

// A render target over a texture that draws nowhere; the recording driver makes them.
class CRecordingTarget : public video::IRenderTarget {
public:
    CRecordingTarget(video::IVideoDriver* driver, const boost::intrusive_ptr<video::ITexture>& texture)
        : video::IRenderTarget(driver, core::dimension2di(static_cast<s32>(texture->getWidth()),
                                                          static_cast<s32>(texture->getHeight()))),
          Texture(texture) {}
    void bind() override {}
    void unbind() override {}
    boost::intrusive_ptr<video::ITexture> Texture;
};

// Records the quads the 2D renderer hands over and, in Events, the order of the render-target,
// 2D-drawing, clearing and quad calls. Texture targets are made only while MakesTargets is set;
// framebuffer objects are reported as the test sets them (off at first, like the null driver).
class CRecordingDriver : public video::CNullDriver {
public:
    CRecordingDriver(IDevice* device, const core::dimension2di& size) : video::CNullDriver(device, size) {}
    void draw2DImage(const core::recti& destination, const core::recti& source, const video::SColor colors[4],
                     const core::recti* clip) override {
        SQuad q{destination, source, {colors[0], colors[1], colors[2], colors[3]}, std::nullopt, getCurrentMaterial()};
        if (clip) q.Clip = *clip;
        Quads.push_back(q);
        Events.push_back("quad");
    }
    bool begin2D() override {
        Events.push_back("begin2D");
        return true;
    }
    bool end2D() override {
        Events.push_back("end2D");
        return true;
    }
    void clearBuffers(u32 mask) override { Events.push_back("clear " + std::to_string(mask)); }
    video::IRenderTarget* createTextureRenderTarget(const boost::intrusive_ptr<video::ITexture>& texture,
                                                    u32) override {
        Events.push_back("make");
        if (!texture || !MakesTargets) return nullptr;
        return new CRecordingTarget(this, texture);
    }
    void pushRenderTarget(const boost::intrusive_ptr<video::IRenderTarget>& target) override {
        Events.push_back("push");
        video::CNullDriver::pushRenderTarget(target);
    }
    boost::intrusive_ptr<video::IRenderTarget> popRenderTarget() override {
        Events.push_back("pop");
        return video::CNullDriver::popRenderTarget();
    }
    void setFramebufferObjects(bool on) { m_features.set(video::EDF_RENDER_TARGETS, on); }

    std::vector<SQuad> Quads;
    std::vector<std::string> Events;
    bool MakesTargets = true;
};

// An engine device with nothing behind its window: an always active, focused window that
// ignores what it is told, and a platform step that always goes on.
class CTestDevice : public IDevice {
public:
    CTestDevice() : IDevice(SDeviceCreationParameters()) {}
    void yieldThread() override {}
    void sleepFor(u32, bool) override {}
    void setWindowTitle(const wchar_t*) override {}
    bool queryWindowActive() const override { return true; }
    bool queryWindowFocused() const override { return true; }
    bool queryWindowMinimized() const override { return false; }
    void requestClose() override {}
    void setWindowResizable(bool) override {}
    bool stepPlatform() override { return true; }
};

// An engine device on the recording driver, with its 2D renderer, GUI environment and scene
// manager made the way every device makes them; its file system's working folder holds the
// built-in effects, so the 2D renderer has its materials.
class CRecordingDevice : public CTestDevice {
public:
    CRecordingDevice(const core::dimension2di& size, const std::string& folder) {
        qxtest::writeFileBytes(folder + "/DefaultEffects.bdae", scenetest::compileContentEffects("DefaultEffects"));
        getFileSystem()->changeWorkingDirectoryTo(folder.c_str());
        Driver = new CRecordingDriver(this, size);
        setVideoDriver(Driver);
        createGuiAndScene();
    }

    CRecordingDriver* Driver;
};

// The GUI event types the element named "owner" logged, in order.
inline std::vector<u32> ownerGUIEvents() {
    std::vector<u32> types;
    for (const std::string& line : eventLog())
        if (line.rfind("owner:gui", 0) == 0) types.push_back(static_cast<u32>(std::stoul(line.substr(9))));
    return types;
}

// A recording device of the given size whose skin draws with the fixture's font, and a recording
// element "owner" over the whole screen for the elements under test; the log starts empty and the
// virtual clock is reset afterwards.
template <typename TFont>
class GUIOwnerFixture : public ::testing::Test {
protected:
    void startDevice(const core::dimension2di& size, TFont* font, EGUI_DEFAULT_FONT which = EGDF_DEFAULT) {
        eventLog().clear();
        Device = qxtest::adopt(new CRecordingDevice(size, Folder.path().string()));
        Env = static_cast<CGUIEnvironment*>(Device->getGUIEnvironment());
        Font = qxtest::adopt(font);
        Env->getSkin()->setFont(Font.get(), which);
        Owner = addRecording(Env, Env->getRootGUIElement(), "owner", {0, 0, size.Width, size.Height});
    }
    void TearDown() override { os::Timer::resetForTesting(); }
    // Stops the virtual clock at the time.
    static void at(u32 ms) {
        os::Timer::setVirtualTime(ms);
        os::Timer::pauseVirtual();
    }
    // A left press and release at the point, posted as the user's.
    void click(s32 x, s32 y) {
        Env->postEventFromUser(mouseEvent(EMIE_LMOUSE_PRESSED_DOWN, x, y));
        Env->postEventFromUser(mouseEvent(EMIE_LMOUSE_LEFT_UP, x, y));
    }
    // The owner's GUI event types since the last call.
    static std::vector<u32> events() {
        std::vector<u32> types = ownerGUIEvents();
        eventLog().clear();
        return types;
    }

    qxtest::io::ProcessStateGuard Guard;
    qxtest::TempDir Folder;
    boost::intrusive_ptr<CRecordingDevice> Device;
    CGUIEnvironment* Env = nullptr;
    CRecordingElement* Owner = nullptr;
    boost::intrusive_ptr<TFont> Font;
};

} // namespace guitest
