#include "app/Alerts.h"

#include "app/RunLog.h"
#include "app/ShellFonts.h"
#include "platform/input/InputSource.h"

#include "gui/IGUIFont.h"
#include "video/IVideoDriver.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <deque>

namespace app {

namespace {

AlertMode s_mode = AlertMode::Headless;
int s_nextId = 1;
std::vector<ShownAlert> s_history;
std::deque<std::pair<int, AlertAnswer>> s_open;
// The top alert's focused button and the button a mouse press went down on (-1 none); both
// belong to the alert of s_focusId and start again with the next alert on top.
int s_focusId = 0;
int s_focus = 0;
int s_pressed = -1;
// The screen the alert was last laid out on (pixels), for the mouse.
int s_screenWidth = 480;
int s_screenHeight = 320;
// The top alert as last drawn, for the mouse.
AlertLayout s_drawnLayout;
int s_drawnId = 0;

// The keys whose presses an alert took, until their releases: the release belongs to the alert
// too, also once the press closed it, so the page behind never sees half a key.
std::vector<int> s_takenKeys;

void takeKey(int keyCode) {
    if (std::find(s_takenKeys.begin(), s_takenKeys.end(), keyCode) == s_takenKeys.end()) s_takenKeys.push_back(keyCode);
}

// The release of a key an alert took the press of: forgotten and taken. A new press forgets the
// key as well (its release went missing, as when the window lost the focus): the alert takes it
// again, or the page behind has its press and gets its release.
bool takeRelease(const platform::input::Event& e) {
    if (e.kind != platform::input::EventKind::Key) return false;
    const auto it = std::find(s_takenKeys.begin(), s_takenKeys.end(), e.keyCode);
    if (it == s_takenKeys.end()) return false;
    s_takenKeys.erase(it);
    return !e.pressed;
}

// The busy alert.
bool s_waitShown = false;
std::string s_waitMessage;

// Without a font a character is 8 pixels wide; with one the panel's spacing follows its height.
constexpr int kCharAdvance = 8;

struct PanelMetrics {
    int line = 18;
    int padding = 12;
    int buttonHeight = 28;
    int gap = 10;
};

PanelMetrics metricsOf(zorvik::gui::IGUIFont* font) {
    PanelMetrics m;
    if (!font) return m;
    const int h = std::max(8, static_cast<int>(font->getDimension(L"Ag").Height));
    m.line = h + std::max(2, h / 4);
    m.padding = std::max(8, h * 3 / 5);
    m.buttonHeight = h + std::max(10, h * 4 / 5);
    m.gap = std::max(6, h / 2);
    return m;
}

ShownAlert* findShown(int id) {
    for (ShownAlert& a : s_history)
        if (a.id == id) return &a;
    return nullptr;
}

void answerFront(int button) {
    auto [id, handler] = std::move(s_open.front());
    s_open.pop_front();
    if (ShownAlert* shown = findShown(id)) {
        shown->open = false;
        shown->answer = button;
        app::Detail("alert %d answered with button %d (%s)", id, button,
                    button < static_cast<int>(shown->buttons.size()) ? shown->buttons[button].c_str() : "");
    }
    if (handler) handler(id, button);
}

} // namespace

void SetAlertMode(AlertMode mode) { s_mode = mode; }
AlertMode GetAlertMode() { return s_mode; }

int ShowAlert(const std::string& title, const std::string& message, const std::string& cancelButton,
              const std::vector<std::string>& otherButtons, AlertAnswer answer) {
    ShownAlert alert;
    alert.id = s_nextId++;
    alert.title = title;
    alert.message = message;
    alert.buttons.push_back(cancelButton);
    for (const std::string& b : otherButtons) alert.buttons.push_back(b);
    // Headless runs show the alert as a line; a window draws it over the frame, and the line is
    // only in the verbose log.
    std::string line = "alert " + std::to_string(alert.id) + ": " + title + ": " + message + " [";
    for (std::size_t i = 0; i < alert.buttons.size(); ++i) line += (i ? "|" : "") + alert.buttons[i];
    if (s_mode == AlertMode::Window) {
        app::Detail("%s]", line.c_str());
    } else {
        std::printf("quorvex: %s]\n", line.c_str());
        std::fflush(stdout);
    }
    s_history.push_back(alert);
    s_open.emplace_back(alert.id, std::move(answer));
    return alert.id;
}

bool AnswerAlert(int button) {
    if (s_open.empty()) return false;
    const ShownAlert* shown = findShown(s_open.back().first);
    if (!shown || button < 0 || button >= static_cast<int>(shown->buttons.size())) return false;
    // The newest alert lies on top.
    std::pair<int, AlertAnswer> top = std::move(s_open.back());
    s_open.pop_back();
    s_open.push_front(std::move(top));
    answerFront(button);
    return true;
}

void PumpAlerts() {
    // In a window the player answers; a script answers its own.
    if (s_mode != AlertMode::Headless) return;
    // Answers may show new alerts: those wait for the next pump.
    std::size_t due = s_open.size();
    while (due-- > 0 && !s_open.empty()) answerFront(0);
}

bool IsAlertAnswerKey(int keyCode) { return keyCode == 13 || keyCode == 27 || keyCode == 8; }

bool AnswerAlertByKey(int keyCode) {
    if (s_mode != AlertMode::Scripted || s_open.empty() || !IsAlertAnswerKey(keyCode)) return false;
    const ShownAlert* shown = findShown(s_open.back().first);
    const int buttons = shown ? static_cast<int>(shown->buttons.size()) : 1;
    if (!AnswerAlert(keyCode == 13 && buttons > 1 ? 1 : 0)) return false;
    takeKey(keyCode);
    return true;
}

const ShownAlert* TopOpenAlert() { return s_open.empty() ? nullptr : findShown(s_open.back().first); }

namespace {

int defaultButton(const ShownAlert& alert) { return alert.buttons.size() > 1 ? 1 : 0; }

// Follows the alert on top: a new one starts on its default button.
const ShownAlert* syncFocus() {
    const ShownAlert* top = TopOpenAlert();
    if (!top) {
        s_focusId = 0;
        s_pressed = -1;
        return nullptr;
    }
    if (top->id != s_focusId) {
        s_focusId = top->id;
        s_focus = defaultButton(*top);
        s_pressed = -1;
    }
    return top;
}

int textWidth(zorvik::gui::IGUIFont* font, const std::string& text) {
    if (!font) return static_cast<int>(WideOfUtf8(text).size()) * kCharAdvance;
    return font->getDimension(WideOfUtf8(text).c_str()).Width;
}

// Characters after which a line may break in a text without spaces (CJK ideographs, kana,
// hangul and their punctuation).
bool breaksAnywhere(wchar_t c) { return (c >= 0x2E80 && c < 0xA4D0) || (c >= 0xAC00 && c < 0xD7B0) || (c >= 0xFF00 && c < 0xFFF0); }

std::string utf8OfWide(const std::wstring& wide) {
    std::string out;
    for (wchar_t wc : wide) {
        const uint32_t c = static_cast<uint32_t>(wc);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

int wideWidth(zorvik::gui::IGUIFont* font, const std::wstring& text) {
    if (!font) return static_cast<int>(text.size()) * kCharAdvance;
    return font->getDimension(text.c_str()).Width;
}

// Lines no wider than the width: breaks at spaces and anywhere in CJK text; a word wider than a
// line stands alone. Each newline starts a paragraph.
std::vector<std::string> wrapText(zorvik::gui::IGUIFont* font, const std::string& text, int width) {
    const std::wstring all = WideOfUtf8(text);
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (true) {
        const std::size_t newline = all.find(L'\n', start);
        const std::wstring paragraph = all.substr(start, newline == std::wstring::npos ? std::wstring::npos : newline - start);
        std::size_t from = 0;
        bool any = false;
        while (from < paragraph.size()) {
            // The longest run from `from` that fits, ended where a break is allowed.
            std::size_t end = from, lastBreak = std::wstring::npos;
            while (end < paragraph.size()) {
                if (wideWidth(font, paragraph.substr(from, end + 1 - from)) > width && end > from) break;
                const wchar_t c = paragraph[end];
                ++end;
                if (c == L' ' || breaksAnywhere(c) || (end < paragraph.size() && breaksAnywhere(paragraph[end])))
                    lastBreak = end;
            }
            if (end < paragraph.size() && lastBreak != std::wstring::npos && lastBreak > from) {
                end = lastBreak;
            } else {
                while (end < paragraph.size() && paragraph[end] != L' ' && !breaksAnywhere(paragraph[end])) ++end;
            }
            std::wstring line = paragraph.substr(from, end - from);
            while (!line.empty() && line.back() == L' ') line.pop_back();
            lines.push_back(utf8OfWide(line));
            any = true;
            from = end;
            while (from < paragraph.size() && paragraph[from] == L' ') ++from;
        }
        if (!any) lines.push_back(std::string());
        if (newline == std::wstring::npos) break;
        start = newline + 1;
    }
    return lines;
}

// The panel both alerts share, centred on the screen: the title's lines, the message's lines and,
// under them, a footer of the given height (the buttons, or the busy alert's indicator).
struct PanelLayout {
    AlertRect panel, title, message, footer;
    std::vector<std::string> titleLines, messageLines;
};

PanelLayout layoutPanel(const std::string& title, const std::string& message, int minWidth, int footerHeight,
                        int screenWidth, int screenHeight, zorvik::gui::IGUIFont* font, const PanelMetrics& m) {
    PanelLayout out;
    const int width = std::max(1, std::min(screenWidth - 2 * m.padding, std::max({screenWidth * 3 / 5, minWidth, 200})));
    const int inner = std::max(1, width - 2 * m.padding);
    if (!title.empty()) out.titleLines = wrapText(font, title, inner);
    out.messageLines = wrapText(font, message, inner);
    const int titleHeight = static_cast<int>(out.titleLines.size()) * m.line;
    const int titleGap = title.empty() ? 0 : m.padding / 2;
    const int messageHeight = static_cast<int>(out.messageLines.size()) * m.line;
    const int height = m.padding + titleHeight + titleGap + messageHeight + m.padding + footerHeight + m.padding;
    out.panel = {(screenWidth - width) / 2, std::max(0, (screenHeight - height) / 2), width, height};
    const int left = out.panel.x + m.padding;
    int y = out.panel.y + m.padding;
    out.title = {left, y, inner, titleHeight};
    y += titleHeight + titleGap;
    out.message = {left, y, inner, messageHeight};
    y += messageHeight + m.padding;
    out.footer = {left, y, inner, footerHeight};
    return out;
}

void drawLines(zorvik::gui::IGUIFont* font, const std::vector<std::string>& lines, const AlertRect& area, int lineHeight,
               zorvik::video::SColor colour) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int y = area.y + static_cast<int>(i) * lineHeight;
        font->draw(WideOfUtf8(lines[i]).c_str(), zorvik::core::recti(area.x, y, area.x + area.width, y + lineHeight),
                   colour, true, true);
    }
}

void moveFocus(const ShownAlert& alert, int step) {
    const int count = static_cast<int>(alert.buttons.size());
    if (count > 0) s_focus = ((s_focus + step) % count + count) % count;
}

} // namespace

int FocusedAlertButton() {
    syncFocus();
    return s_focusId ? s_focus : -1;
}

std::wstring WideOfUtf8(const std::string& utf8) {
    std::wstring out;
    for (std::size_t i = 0; i < utf8.size();) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        std::size_t n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : 0;
        if (i + n >= utf8.size()) n = 0;
        uint32_t cp = n ? (c & (0x3Fu >> n)) : c;
        for (std::size_t k = 1; k <= n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3Fu);
        out += static_cast<wchar_t>(cp);
        i += n + 1;
    }
    return out;
}

AlertLayout LayoutAlert(const ShownAlert& alert, int screenWidth, int screenHeight, zorvik::gui::IGUIFont* font) {
    const PanelMetrics m = metricsOf(font);
    const int count = std::max<int>(1, static_cast<int>(alert.buttons.size()));
    int buttonWidth = 80;
    for (const std::string& b : alert.buttons) buttonWidth = std::max(buttonWidth, textWidth(font, b) + 2 * m.padding);
    const int rowWidth = count * buttonWidth + (count - 1) * m.gap;
    // Buttons side by side while their row fits the screen, else one under another.
    const int widest = screenWidth - 4 * m.padding;
    const bool stacked = count > 1 && rowWidth > widest;
    const int footer = stacked ? count * m.buttonHeight + (count - 1) * m.gap : m.buttonHeight;
    const PanelLayout panel = layoutPanel(alert.title, alert.message, (stacked ? buttonWidth : rowWidth) + 2 * m.padding,
                                          footer, screenWidth, screenHeight, font, m);
    AlertLayout layout;
    layout.panel = panel.panel;
    layout.title = panel.title;
    layout.message = panel.message;
    layout.titleLines = panel.titleLines;
    layout.messageLines = panel.messageLines;
    const AlertRect& row = panel.footer;
    buttonWidth = std::min(buttonWidth, stacked ? row.width : std::max(1, (row.width - (count - 1) * m.gap) / count));
    int x = stacked ? row.x + (row.width - buttonWidth) / 2
                    : row.x + (row.width - (count * buttonWidth + (count - 1) * m.gap)) / 2;
    int y = row.y;
    for (int i = 0; i < count; ++i) {
        layout.buttons.push_back({x, y, buttonWidth, m.buttonHeight});
        if (stacked) y += m.buttonHeight + m.gap;
        else x += buttonWidth + m.gap;
    }
    return layout;
}

bool HandleAlertEvent(const platform::input::Event& e) {
    using platform::input::EventKind;
    using platform::input::PadButton;
    if (takeRelease(e)) return true;
    if (s_mode != AlertMode::Window) return false;
    const ShownAlert* top = syncFocus();
    if (!top) {
        // The busy alert has nothing to answer: it only keeps the game beneath from the input.
        if (!s_waitShown) return false;
        switch (e.kind) {
        case EventKind::Key:
            if (e.pressed) takeKey(e.keyCode);
            return true;
        case EventKind::Touch:
        case EventKind::Hover:
        case EventKind::Text:
        case EventKind::Accelerometer: return true;
        default: return false;
        }
    }
    switch (e.kind) {
    case EventKind::Key: {
        if (!e.pressed) return true;
        takeKey(e.keyCode);
        switch (e.padButton) {
        case PadButton::A: AnswerAlert(s_focus); return true;
        case PadButton::B: AnswerAlert(0); return true;
        case PadButton::DpadLeft:
        case PadButton::DpadUp: moveFocus(*top, -1); return true;
        case PadButton::DpadRight:
        case PadButton::DpadDown: moveFocus(*top, 1); return true;
        case PadButton::None: break;
        default: return true;
        }
        if (e.fromController) return true;
        switch (e.keyCode) {
        case 13:
        case 32: AnswerAlert(s_focus); break;
        case 27:
        case 8: AnswerAlert(0); break;
        case 37:
        case 38: moveFocus(*top, -1); break;
        case 39:
        case 40: moveFocus(*top, 1); break;
        case 9: moveFocus(*top, e.shift ? -1 : 1); break;
        default: break;
        }
        return true;
    }
    case EventKind::Touch:
    case EventKind::Hover: {
        const AlertLayout layout =
            s_drawnId == top->id ? s_drawnLayout : LayoutAlert(*top, s_screenWidth, s_screenHeight, nullptr);
        int over = -1;
        for (std::size_t i = 0; i < layout.buttons.size(); ++i)
            if (layout.buttons[i].contains(e.x, e.y)) over = static_cast<int>(i);
        if (e.kind == EventKind::Hover || e.phase == 1) {
            if (over >= 0) s_focus = over;
        } else if (e.phase == 0) {
            s_pressed = over;
            if (over >= 0) s_focus = over;
        } else {
            const int pressed = s_pressed;
            s_pressed = -1;
            if (over >= 0 && over == pressed) AnswerAlert(over);
        }
        return true;
    }
    case EventKind::Text:
    case EventKind::Accelerometer: return true;
    default: return false;
    }
}

namespace {

zorvik::core::recti screenRect(const AlertRect& r) { return zorvik::core::recti(r.x, r.y, r.x + r.width, r.y + r.height); }

// A box with a 2-pixel border of its own colour round it.
void drawFramed(zorvik::video::IVideoDriver* driver, const AlertRect& box, zorvik::video::SColor border,
                zorvik::video::SColor fill) {
    const AlertRect frame{box.x - 2, box.y - 2, box.width + 4, box.height + 4};
    driver->draw2DRectangle(border, screenRect(frame), nullptr);
    driver->draw2DRectangle(fill, screenRect(box), nullptr);
}

// The game behind is dimmed; the panel has a light frame.
void drawDimmedPanel(zorvik::video::IVideoDriver* driver, const AlertRect& panel) {
    namespace video = zorvik::video;
    driver->draw2DRectangle(video::SColor(0, 0, 0, 140), zorvik::core::recti(0, 0, s_screenWidth, s_screenHeight), nullptr);
    drawFramed(driver, panel, video::SColor(200, 210, 230, 255), video::SColor(28, 36, 52, 245));
}

void drawWaitAlert(zorvik::video::IVideoDriver* driver, zorvik::gui::IGUIFont* font) {
    namespace video = zorvik::video;
    namespace core = zorvik::core;
    const WaitAlertLayout layout = LayoutWaitAlert(s_waitMessage, s_screenWidth, s_screenHeight, font);
    drawDimmedPanel(driver, layout.panel);
    // Twelve spokes round the indicator's centre; the bright one turns, the ones behind it fade.
    const AlertRect& ind = layout.indicator;
    const float cx = ind.x + ind.width / 2.f, cy = ind.y + ind.height / 2.f;
    const float radius = ind.width / 2.f;
    const int spoke = WaitIndicatorSpoke();
    const int dot = std::max(2, ind.width / 8);
    for (int i = 0; i < 12; ++i) {
        const float angle = static_cast<float>(i) * 3.14159265f / 6.f;
        const int x = static_cast<int>(std::lround(cx + std::sin(angle) * (radius - dot)));
        const int y = static_cast<int>(std::lround(cy - std::cos(angle) * (radius - dot)));
        const int behind = (spoke - i + 12) % 12;
        const uint32_t level = static_cast<uint32_t>(std::max(60, 255 - behind * 20));
        driver->draw2DRectangle(video::SColor(level, level, level, 255),
                                core::recti(x - dot / 2, y - dot / 2, x - dot / 2 + dot, y - dot / 2 + dot), nullptr);
    }
    if (!font) return;
    drawLines(font, layout.messageLines, layout.message, metricsOf(font).line, video::SColor(255, 255, 255, 255));
}

} // namespace

void ShowWaitAlert(const std::string& message) {
    s_waitMessage = message;
    if (s_mode == AlertMode::Window)
        app::Detail("wait alert: %s", message.c_str());
    s_waitShown = true;
}

void HideWaitAlert() {
    if (s_waitShown && s_mode == AlertMode::Window) app::Detail("wait alert hidden");
    s_waitShown = false;
}

bool IsWaitAlertShown() { return s_waitShown; }
const std::string& WaitAlertMessage() { return s_waitMessage; }

WaitAlertLayout LayoutWaitAlert(const std::string& message, int screenWidth, int screenHeight,
                                zorvik::gui::IGUIFont* font) {
    const PanelMetrics m = metricsOf(font);
    // The indicator gives way on a short screen.
    const int messageHeight = layoutPanel("", message, 0, 0, screenWidth, screenHeight, font, m).message.height;
    const int indicator = std::clamp(screenHeight - 3 * m.padding - messageHeight, 12, 2 * m.buttonHeight);
    const PanelLayout panel = layoutPanel("", message, 0, indicator, screenWidth, screenHeight, font, m);
    WaitAlertLayout layout;
    layout.panel = panel.panel;
    layout.message = panel.message;
    layout.messageLines = panel.messageLines;
    layout.indicator = {panel.panel.x + (panel.panel.width - indicator) / 2, panel.footer.y, indicator, indicator};
    return layout;
}

int WaitIndicatorSpoke() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<int>((std::chrono::duration_cast<std::chrono::milliseconds>(now).count() / 83) % 12);
}

void DrawAlerts(zorvik::video::IVideoDriver* driver, zorvik::gui::IGUIFont* fallback) {
    if (s_mode != AlertMode::Window || !driver) return;
    zorvik::gui::IGUIFont* font = ShellFont(driver, fallback);
    namespace video = zorvik::video;
    namespace core = zorvik::core;
    const core::dimension2di& screen = driver->getScreenSize();
    if (screen.Width > 0 && screen.Height > 0) {
        s_screenWidth = screen.Width;
        s_screenHeight = screen.Height;
    }
    // The busy alert lies beneath the alerts with buttons.
    if (s_waitShown) drawWaitAlert(driver, font);
    const ShownAlert* top = syncFocus();
    if (!top) return;
    s_drawnLayout = LayoutAlert(*top, s_screenWidth, s_screenHeight, font);
    s_drawnId = top->id;
    const AlertLayout& layout = s_drawnLayout;
    drawDimmedPanel(driver, layout.panel);
    // The focused button has a gold ring.
    for (std::size_t i = 0; i < layout.buttons.size(); ++i) {
        const bool focused = static_cast<int>(i) == s_focus;
        const video::SColor fill = focused ? video::SColor(70, 110, 170, 255) : video::SColor(60, 70, 90, 255);
        if (focused) drawFramed(driver, layout.buttons[i], video::SColor(255, 200, 40, 255), fill);
        else driver->draw2DRectangle(fill, screenRect(layout.buttons[i]), nullptr);
    }
    if (!font) return;
    const video::SColor white(255, 255, 255, 255);
    drawLines(font, layout.titleLines, layout.title, metricsOf(font).line, video::SColor(255, 220, 120, 255));
    drawLines(font, layout.messageLines, layout.message, metricsOf(font).line, white);
    for (std::size_t i = 0; i < layout.buttons.size() && i < top->buttons.size(); ++i) {
        const core::recti button = screenRect(layout.buttons[i]);
        font->draw(WideOfUtf8(top->buttons[i]).c_str(), button, white, true, true, &button);
    }
}

const std::vector<ShownAlert>& AlertHistory() { return s_history; }

void ClearAlerts() {
    s_waitShown = false;
    s_waitMessage.clear();
    s_history.clear();
    s_open.clear();
    s_focusId = 0;
    s_pressed = -1;
    s_drawnId = 0;
}

} // namespace app
