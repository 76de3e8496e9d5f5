/*
 * Edits text in a box, with selection, clipboard, word wrap, password masking and scrolling. Text
 * is the source; breakText() derives from it the display lines in BrokenText and their start
 * indexes in BrokenTextPositions, while the cursor and both marks stay indexes into Text.
 * placeLine() turns a line number into the rectangle CurrentTextRect, which hit testing, scrolling
 * and drawing share as scratch space. After a change to the text the lines must be broken again
 * before calculateScrollPos() runs, since scrolling looks up the cursor's line.
 */
#include "gui/CGUIEditBox.h"

#include "IAttributes.h"
#include "IOSOperator.h"
#include "gui/IGUIEnvironment.h"
#include "gui/IGUIFont.h"
#include "gui/IGUISkin.h"
#include "os.h"

#include <algorithm>

namespace zorvik::gui {

namespace {

// brokenLine() returns a reference, so its out-of-range answer has to be an object that outlives
// the call.
const core::stringw EmptyLine;

// If high is below low, low wins. clampTo(8, 0, 5) gives 5 and clampTo(-1, 0, 5) gives 0.
s32 clampTo(s32 value, s32 low, s32 high) { return std::max(low, std::min(value, high)); }

// Element coordinates stay within +-(2^30 - 1), whatever sizes a skin holds.
s32 coord(s64 v) { return static_cast<s32>(std::clamp<s64>(v, -((s64(1) << 30) - 1), (s64(1) << 30) - 1)); }

// The rectangle inside a border of the skin's text distances plus one pixel.
core::recti insideBorder(const core::recti& r, const IGUISkin* skin) {
    // With a text distance of 2 the inset is 3 pixels a side, so a span from 10 to 110 becomes 13
    // to 107. The sums are made in 64 bits and then clamped, so large skin sizes cannot overflow.
    const s64 dx = s64(skin->getSize(EGDS_TEXT_DISTANCE_X)) + 1;
    const s64 dy = s64(skin->getSize(EGDS_TEXT_DISTANCE_Y)) + 1;
    return core::recti(coord(r.UpperLeftCorner.X + dx), coord(r.UpperLeftCorner.Y + dy),
                       coord(r.LowerRightCorner.X - dx), coord(r.LowerRightCorner.Y - dy));
}

// The width of the first count characters of the text (count kept within the text).
s32 prefixWidth(IGUIFont* font, const core::stringw& text, s32 count) {
    const std::size_t n = static_cast<std::size_t>(clampTo(count, 0, static_cast<s32>(text.size())));
    return font->getDimension(text.substr(0, n).c_str()).Width;
}

} // namespace

CGUIEditBox::CGUIEditBox(const wchar_t* text, bool border, IGUIEnvironment* environment, IGUIElement* parent, s32 id,
                         const core::recti& rectangle)
    : IGUIEditBox(environment, parent, id, rectangle), Border(border), FrameRect(rectangle) {
    Text = text ? text : L"";
    Operator = environment ? environment->getOSOperator() : nullptr;
    // The operator is kept for the life of the box and released in the destructor. It may be null,
    // and the clipboard keys test for that.
    if (Operator) Operator->grab();
    TabStop = true;
    setTabOrderAutomatically();
    IGUISkin* skin = environment ? environment->getSkin() : nullptr;
    // A first frame from the constructor's rectangle, so that scrolling can be worked out before
    // anything is drawn; draw() later replaces it with one based on AbsoluteRect.
    if (Border && skin) FrameRect = insideBorder(FrameRect, skin);
    breakText();
    calculateScrollPos();
}

CGUIEditBox::~CGUIEditBox() {
    if (OverrideFont) OverrideFont->drop();
    if (Operator) Operator->drop();
}

// The override font wins over the skin's default. The result can be null without an environment,
// skin or font, so callers test it before they measure or place text.
IGUIFont* CGUIEditBox::activeFont() const {
    if (OverrideFont) return OverrideFont;
    IGUISkin* skin = Environment ? Environment->getSkin() : nullptr;
    return skin ? skin->getFont(EGDF_DEFAULT) : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Setters

void CGUIEditBox::setText(const wchar_t* text) {
    IGUIElement::setText(text);
    // The old positions index the former text and mean nothing in the new one, so they go back to
    // the start before the lines are rebuilt.
    CursorPos = 0;
    HScrollPos = 0;
    MarkBegin = 0;
    MarkEnd = 0;
    breakText();
}

void CGUIEditBox::updateAbsolutePosition() {
    IGUIElement::updateAbsolutePosition();
    // The wrap limit comes from the width of the box, so a resize can move the line breaks.
    breakText();
}

void CGUIEditBox::setOverrideFont(IGUIFont* font) {
    // The new font is grabbed before the old one is dropped, so setting the same font again cannot
    // free it in between.
    if (font) font->grab();
    if (OverrideFont) OverrideFont->drop();
    OverrideFont = font;
    breakText();
}

void CGUIEditBox::setOverrideColor(video::SColor color) {
    OverrideColor = color;
    // Setting a colour also switches it on; a caller that wants it stored but inactive must call
    // enableOverrideColor(false) afterwards.
    OverrideColorEnabled = true;
}

void CGUIEditBox::setTextAlignment(EGUI_ALIGNMENT horizontal, EGUI_ALIGNMENT vertical) {
    HTextAlign = horizontal;
    VTextAlign = vertical;
}

void CGUIEditBox::setWordWrap(bool enable) {
    WordWrap = enable;
    breakText();
}

void CGUIEditBox::setPasswordBox(bool passwordBox, wchar_t passwordChar) {
    PasswordBox = passwordBox;
    // Switching the mode off leaves the mask character and the line settings as they are.
    // Switching it on forces a single unwrapped line and empties the broken lines, because draw()
    // then keeps the mask string in BrokenText[0].
    if (!PasswordBox) return;
    PasswordChar = passwordChar;
    setMultiLine(false);
    setWordWrap(false);
    BrokenText.clear();
    BrokenTextPositions.clear();
}

void CGUIEditBox::setMaxChars(u32 max) {
    MaxChars = max;
    // A limit of 0 means unlimited. With a limit of 5, "abcdefgh" becomes "abcde" and a cursor at
    // 8 moves to 5.
    if (MaxChars != 0 && MaxChars < Text.size()) {
        Text.resize(MaxChars);
        // Positions past the new end act as the end from now on.
        clampPositions();
        breakText();
    }
}

// Brings the cursor and both marks back into 0 to length(), the range that the substr, erase and
// insert calls on Text depend on. Both ends are valid: a cursor equal to the length stands after
// the last character.
void CGUIEditBox::clampPositions() {
    CursorPos = clampTo(CursorPos, 0, length());
    MarkBegin = clampTo(MarkBegin, 0, length());
    MarkEnd = clampTo(MarkEnd, 0, length());
}

// ---------------------------------------------------------------------------------------------
// Events

bool CGUIEditBox::OnEvent(const SEvent& event) {
    if (!isEnabled()) return IGUIElement::OnEvent(event);
    switch (event.EventType) {
    case EET_KEY_INPUT_EVENT:
        if (processKey(event)) return true;
        break;
    case EET_MOUSE_INPUT_EVENT:
        if (processMouse(event)) return true;
        break;
    case EET_GUI_EVENT:
        if (event.GUIEvent.EventType == EGE_FOCUS_LOST && event.GUIEvent.Caller == this) {
            // Losing the focus ends a running mouse selection and clears the mark. The event still
            // goes on to the base class.
            MouseMarking = false;
            MarkBegin = 0;
            MarkEnd = 0;
        }
        break;
    default: break;
    }
    return IGUIElement::OnEvent(event);
}

void CGUIEditBox::sendEnter() {
    if (!Parent) return;
    // Reports Return in a single-line box to the parent; without a parent the key has no effect.
    SEvent e;
    e.EventType = EET_GUI_EVENT;
    e.GUIEvent = {this, nullptr, EGE_EDIT_BOX_ENTER};
    Parent->OnEvent(e);
}

void CGUIEditBox::copyMarkedText() const {
    // The caller must have checked that Operator is set. The ordered ends are used because a mark
    // can run backwards: Shift+Left from 4 gives MarkBegin 4 and MarkEnd 3.
    const s32 begin = realMarkBegin();
    const s32 end = realMarkEnd();
    const core::stringw marked = Text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
    Operator->copyToClipboard(core::stringw2stringc(marked.c_str()).c_str());
}

// Returns true if the key was used up, and false to let the base class have it. Branches that edit
// Text directly set changed, so that the lines are rebuilt once at the end, before the scroll
// position is computed from them.
bool CGUIEditBox::processKey(const SEvent& event) {
    const SEvent::SKeyInput& key = event.KeyInput;
    if (!key.PressedDown) return false;
    // Positions past the end (a shortened text) act as the end.
    clampPositions();
    bool changed = false;
    const s32 len = length();

    if (key.Control) {
        switch (key.Key) {
        case KEY_KEY_A:
            MarkBegin = 0;
            MarkEnd = len;
            break;
        case KEY_KEY_C:
            // Copy and cut do nothing in a password box, so these keys do not put its text on the
            // clipboard.
            if (!PasswordBox && Operator && MarkBegin != MarkEnd) copyMarkedText();
            break;
        case KEY_KEY_X:
            if (!PasswordBox && Operator && MarkBegin != MarkEnd) {
                copyMarkedText();
                const s32 begin = realMarkBegin();
                Text.erase(static_cast<std::size_t>(begin), static_cast<std::size_t>(realMarkEnd() - begin));
                CursorPos = begin;
                MarkBegin = MarkEnd = 0;
                changed = true;
            }
            break;
        case KEY_KEY_V:
            if (Operator) {
                if (const c8* clip = Operator->getTextFromClipboard()) {
                    const core::stringw pasted = core::stringc2stringw(clip);
                    const bool marked = MarkBegin != MarkEnd;
                    // Without a mark from and to are both the cursor, which makes the paste a
                    // plain insertion. With "hello" marked from 1 to 3, pasting "XY" gives "h" +
                    // "XY" + "lo" and leaves the cursor at 3.
                    const s32 from = marked ? realMarkBegin() : CursorPos;
                    const s32 to = marked ? realMarkEnd() : CursorPos;
                    core::stringw candidate = Text.substr(0, static_cast<std::size_t>(from));
                    candidate += pasted;
                    candidate += Text.substr(static_cast<std::size_t>(to));
                    // A paste is all or nothing: if the result would exceed MaxChars, the text and
                    // cursor stay as they were, though the mark is still cleared below.
                    if (MaxChars == 0 || candidate.size() <= MaxChars) {
                        Text = candidate;
                        CursorPos = from + static_cast<s32>(pasted.size());
                    }
                }
                MarkBegin = MarkEnd = 0;
                changed = true;
            }
            break;
        case KEY_END:
            // With Control, End and Home go to the ends of the whole text, while the plain keys
            // further down stop at the ends of the current line. With Shift the mark is set afresh
            // from the cursor and does not extend an earlier one.
            if (key.Shift) {
                MarkBegin = CursorPos;
                MarkEnd = len;
            } else {
                MarkBegin = MarkEnd = 0;
            }
            CursorPos = len;
            break;
        case KEY_HOME:
            if (key.Shift) {
                MarkBegin = 0;
                MarkEnd = CursorPos;
            } else {
                MarkBegin = MarkEnd = 0;
            }
            CursorPos = 0;
            break;
        default: return false;
        }
    } else {
        const u32 now = os::Timer::getTime();
        const u32 code = key.Key;
        // These keys are left to the base class, so that Tab and Escape, for example, can still
        // act outside the box.
        if ((code >= 112 && code <= 135) || code == KEY_TAB || code == KEY_SHIFT || code == KEY_ESCAPE) return false;
        switch (code) {
        case KEY_RETURN:
            if (MultiLine)
                inputChar(L'\n');
            else
                sendEnter();
            break;
        case KEY_BACK:
        case KEY_DELETE:
            if (Text.empty()) break;
            // A marked range is deleted as a whole by either key. Without one, Backspace removes
            // the character before the cursor and Delete the one after it; at the matching end of
            // the text nothing is removed.
            if (MarkBegin != MarkEnd) {
                const s32 begin = realMarkBegin();
                Text.erase(static_cast<std::size_t>(begin), static_cast<std::size_t>(realMarkEnd() - begin));
                CursorPos = begin;
            } else if (code == KEY_BACK) {
                if (CursorPos > 0) {
                    Text.erase(static_cast<std::size_t>(CursorPos - 1), 1);
                    --CursorPos;
                }
            } else if (CursorPos < len) {
                Text.erase(static_cast<std::size_t>(CursorPos), 1);
            }
            CursorPos = std::min(CursorPos, length());
            BlinkStartTime = now;
            MarkBegin = MarkEnd = 0;
            changed = true;
            break;
        case KEY_HOME:
        case KEY_END: {
            s32 target = code == KEY_HOME ? 0 : len;
            if (lineMode() && !BrokenText.empty()) {
                const s32 line = lineOf(CursorPos);
                target = lineStart(line);
                if (code == KEY_END) {
                    // The displayed line holds a space in place of its line break, so the break
                    // has to be stepped back over. For "ab\ncd" the first line is "ab " with start
                    // 0: the target is 3, Text[2] is the line feed, and the cursor lands at 2.
                    target = std::min(len, target + static_cast<s32>(brokenLine(line).size()));
                    if (target >= 1 && (Text[target - 1] == L'\r' || Text[target - 1] == L'\n')) --target;
                }
            }
            if (key.Shift) {
                // MarkBegin is the fixed end of a selection and MarkEnd the moving one. A new
                // selection starts at the cursor, while an existing one keeps its start and has
                // its end moved.
                if (MarkBegin == MarkEnd) MarkBegin = CursorPos;
                MarkEnd = target;
            } else {
                MarkBegin = MarkEnd = 0;
            }
            CursorPos = target;
            BlinkStartTime = now;
            break;
        }
        case KEY_LEFT:
            if (!key.Shift) {
                MarkBegin = MarkEnd = 0;
            } else if (CursorPos > 0) {
                // The mark must be set before the cursor moves below, since it starts from the old
                // position. Two presses of Shift+Left from 4 give MarkBegin 4 with MarkEnd 3, then
                // 2.
                if (MarkBegin == MarkEnd) MarkBegin = CursorPos;
                MarkEnd = CursorPos - 1;
            }
            if (CursorPos > 0) --CursorPos;
            BlinkStartTime = now;
            break;
        case KEY_RIGHT:
            if (!key.Shift) {
                MarkBegin = MarkEnd = 0;
            } else if (CursorPos < len) {
                if (MarkBegin == MarkEnd) MarkBegin = CursorPos;
                MarkEnd = CursorPos + 1;
            }
            if (CursorPos < len) ++CursorPos;
            BlinkStartTime = now;
            break;
        case KEY_UP:
        case KEY_DOWN: {
            const s32 lines = static_cast<s32>(BrokenText.size());
            // In a box with no lines to move between, the key is not used up and goes to the base
            // class.
            if (!(MultiLine || (WordWrap && lines >= 2)) || lines == 0) return false;
            const bool up = code == KEY_UP;
            const s32 anchor = MarkBegin == MarkEnd ? CursorPos : (up ? realMarkEnd() : realMarkBegin());
            const s32 line = lineOf(CursorPos);
            const s32 column = CursorPos - lineStart(line);
            const s32 target = up ? line - 1 : line + 1;
            if (target >= 0 && target < lines) {
                const s32 targetLength = static_cast<s32>(brokenLine(target).size());
                // Keeps the column where the target line is long enough. Otherwise the cursor goes
                // before the line's last character: from column 6 to the line "ab " with start 0
                // it lands at 0 + 3 - 1 = 2, in front of the line break instead of behind it.
                CursorPos = lineStart(target) + (targetLength < column ? targetLength - 1 : column);
                // An empty line at the start of the text has no character before it.
                CursorPos = clampTo(CursorPos, 0, len);
            }
            if (key.Shift) {
                MarkBegin = anchor;
                MarkEnd = CursorPos;
            } else {
                MarkBegin = MarkEnd = 0;
            }
            break;
        }
        default: inputChar(static_cast<wchar_t>(key.Char)); break;
        }
    }
    if (changed) breakText();
    calculateScrollPos();
    return true;
}

void CGUIEditBox::inputChar(wchar_t c) {
    if (!isEnabled()) return;
    clampPositions();
    // A character value of 0, as from a key that produces no text, is ignored, and so is input to
    // a box that has reached MaxChars.
    if (c != 0 && (MaxChars == 0 || Text.size() < MaxChars)) {
        if (MarkBegin != MarkEnd) {
            const s32 begin = realMarkBegin();
            // Typing replaces the marked range with the one character: "abcd" marked from 1 to 3
            // becomes "aXd" with the cursor at 2.
            Text.replace(static_cast<std::size_t>(begin), static_cast<std::size_t>(realMarkEnd() - begin), 1, c);
            CursorPos = begin + 1;
        } else {
            Text.insert(static_cast<std::size_t>(CursorPos), 1, c);
            ++CursorPos;
        }
        BlinkStartTime = os::Timer::getTime();
        MarkBegin = MarkEnd = 0;
    }
    // processKey() leaves changed false for typed characters, so the lines have to be rebuilt
    // here.
    breakText();
}

bool CGUIEditBox::processMouse(const SEvent& event) {
    const SEvent::SMouseInput& mouse = event.MouseInput;
    switch (mouse.Event) {
    case EMIE_LMOUSE_PRESSED_DOWN:
        // The press that brings the focus finds the box still without it, and starts a new
        // selection at the clicked position.
        if (!Environment || !Environment->hasFocus(this)) {
            BlinkStartTime = os::Timer::getTime();
            MouseMarking = true;
            CursorPos = getCursorPosFromPoint(mouse.X, mouse.Y);
            MarkBegin = MarkEnd = CursorPos;
        } else {
            const bool inside = mouse.X >= ClipRect.UpperLeftCorner.X && mouse.X <= ClipRect.LowerRightCorner.X &&
                                mouse.Y >= ClipRect.UpperLeftCorner.Y && mouse.Y <= ClipRect.LowerRightCorner.Y;
            // With the focus, a press outside the visible area is not used up, so that another
            // element can react to it.
            if (!inside) return false;
            CursorPos = getCursorPosFromPoint(mouse.X, mouse.Y);
            // While a selection is still running, its start stays and only its end follows the
            // pointer.
            if (!MouseMarking) MarkBegin = CursorPos;
            MouseMarking = true;
            MarkEnd = CursorPos;
        }
        break;
    case EMIE_MOUSE_MOVED:
        // Movement matters only while a selection is being dragged; otherwise the event is passed
        // on.
        if (!MouseMarking) return false;
        CursorPos = getCursorPosFromPoint(mouse.X, mouse.Y);
        MarkEnd = CursorPos;
        break;
    case EMIE_LMOUSE_LEFT_UP:
        if (!Environment || !Environment->hasFocus(this)) return false;
        CursorPos = getCursorPosFromPoint(mouse.X, mouse.Y);
        if (MouseMarking) MarkEnd = CursorPos;
        MouseMarking = false;
        break;
    default: return false;
    }
    calculateScrollPos();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Lines

const core::stringw& CGUIEditBox::brokenLine(s32 line) const {
    if (line < 0 || line >= static_cast<s32>(BrokenText.size())) return EmptyLine;
    return BrokenText[static_cast<std::size_t>(line)];
}

s32 CGUIEditBox::lineStart(s32 line) const {
    if (line < 0 || line >= static_cast<s32>(BrokenTextPositions.size())) return 0;
    return BrokenTextPositions[static_cast<std::size_t>(line)];
}

s32 CGUIEditBox::lineOf(s32 pos) const {
    const s32 count = static_cast<s32>(BrokenTextPositions.size());
    if (count == 0) return 0;
    for (s32 i = 0; i < count; ++i)
        if (BrokenTextPositions[static_cast<std::size_t>(i)] > pos) return std::max(0, i - 1);
    return count - 1;
}

// A word never splits; at a wrap the separators before the word are dropped, inside a line
// they stay. CR, LF and CR LF end lines in a multi-line box (the LF of a pair leaves the text)
// and count as spaces otherwise; a line ended by one keeps it as a space at its end.
void CGUIEditBox::breakText() {
    // Outside line mode the lines are left untouched, which matters for a password box, where
    // BrokenText holds the mask.
    if (!lineMode() || !Environment || !Environment->getSkin()) return;
    BrokenText.clear();
    BrokenTextPositions.clear();
    IGUIFont* font = activeFont();
    if (!font) return;
    LastBreakFont = font;

    const s64 limit = s64(RelativeRect.getWidth()) - 6;
    core::stringw line, word, whitespace;
    s64 lineWidth = 0;
    s32 start = 0;
    std::size_t size = Text.size();
    for (std::size_t i = 0; i < size; ++i) {
        wchar_t c = Text[i];
        bool lineBreak = false;
        if (c == L'\r') {
            if (i + 1 < size && Text[i + 1] == L'\n') {
                // This changes Text itself, so each pair takes up one position from now on. The
                // erased character lies after i, so the indexes already stored in
                // BrokenTextPositions stay right.
                Text.erase(i + 1, 1);
                --size;
            }
            c = L' ';
            lineBreak = MultiLine;
        } else if (c == L'\n') {
            c = L' ';
            lineBreak = MultiLine;
        }
        // The end of the text closes the last word as well. Its final character then goes into
        // whitespace and reaches the line through the appends after the loop.
        if (c == L' ' || c == 0 || i + 1 == size) {
            if (!word.empty()) {
                const s32 ww = font->getDimension(whitespace.c_str()).Width;
                const s32 wd = font->getDimension(word.c_str()).Width;
                // The gap counts toward the width: with a limit of 100, a line of 60, a space of 5
                // and a word of 40 make 105, so the word moves to the next line.
                if (WordWrap && lineWidth + ww + wd > limit) {
                    BrokenText.push_back(line);
                    BrokenTextPositions.push_back(start);
                    // The word ends just before i, so its start is i minus its length. In "hello
                    // world foo" the word "world" is closed at i = 11, which gives 6; the dropped
                    // space at 5 keeps its place in Text but is not shown.
                    start = static_cast<s32>(i - word.size());
                    line = word;
                    lineWidth = wd;
                } else {
                    line += whitespace;
                    line += word;
                    lineWidth += ww + wd;
                }
                word.clear();
                whitespace.clear();
            }
            whitespace += c;
            if (lineBreak) {
                line += whitespace;
                line += word;
                BrokenText.push_back(line);
                BrokenTextPositions.push_back(start);
                start = static_cast<s32>(i + 1);
                line.clear();
                word.clear();
                whitespace.clear();
                lineWidth = 0;
            }
        } else {
            word += c;
        }
    }
    // The last line is stored even when it is empty. An empty text thus has one line, and a text
    // that ends in a line break has an empty line after it for the cursor to stand on.
    line += whitespace;
    line += word;
    BrokenText.push_back(line);
    BrokenTextPositions.push_back(start);
    // The erased line feeds may leave positions past the end.
    clampPositions();
}

// Writes its result to CurrentTextRect, replacing the previous line's rectangle, so callers must
// use or copy it before the next call. The font is not tested here: callers must make sure that
// activeFont() is not null.
void CGUIEditBox::placeLine(s32 line) const {
    IGUIFont* font = activeFont();
    core::dimension2di d;
    s32 n = 1;
    if (lineMode()) {
        d = font->getDimension(brokenLine(line).c_str());
        n = static_cast<s32>(BrokenText.size());
    } else {
        d = font->getDimension(Text.c_str());
        // A single line takes the full height of the box, so vertical alignment acts on the box
        // and not on the height of the glyphs.
        d.Height = AbsoluteRect.getHeight();
    }
    const s64 h = s64(d.Height) + font->getKerningHeight();
    const s64 fw = FrameRect.getWidth();
    const s64 fh = FrameRect.getHeight();
    s64 x1 = 0, x2 = d.Width, y = s64(line) * h;
    // In a frame 200 wide, a text 80 wide spans 120 to 200 when aligned to the right and 60 to 140
    // when centred.
    if (HTextAlign == EGUIA_LOWERRIGHT) {
        x1 = fw - d.Width;
        x2 = fw;
    } else if (HTextAlign == EGUIA_CENTER) {
        const s64 m = fw / 2;
        x1 = m - d.Width / 2;
        x2 = m + d.Width / 2;
    }
    // The block of n lines is aligned as one. For three lines of height 20 in a frame 100 high,
    // the first starts at 40 when aligned to the bottom and at 50 - 30 = 20 when centred.
    if (VTextAlign == EGUIA_LOWERRIGHT)
        y = fh - (s64(n) - line) * h;
    else if (VTextAlign == EGUIA_CENTER)
        y = s64(line) * h + fh / 2 - (s64(n) * h) / 2;
    // Scrolling is subtracted last, so a positive offset moves the text left and up.
    // calculateScrollPos() adds it back to get unscrolled coordinates.
    CurrentTextRect = core::recti(coord(FrameRect.UpperLeftCorner.X + x1 - HScrollPos),
                                  coord(FrameRect.UpperLeftCorner.Y + y - VScrollPos),
                                  coord(FrameRect.UpperLeftCorner.X + x2 - HScrollPos),
                                  coord(FrameRect.UpperLeftCorner.Y + y + h - VScrollPos));
}

core::recti CGUIEditBox::getLineRect(s32 line) const {
    if (!activeFont()) return {0, 0, 0, 0};
    placeLine(line);
    return CurrentTextRect;
}

s32 CGUIEditBox::getCursorPosFromPoint(s32 x, s32 y) const {
    IGUIFont* font = activeFont();
    // Without a font there is no layout: the cursor stays.
    if (!font) return CursorPos;
    const s32 lines = lineMode() ? static_cast<s32>(BrokenText.size()) : 1;
    s32 found = -1;
    for (s32 i = 0; i < lines; ++i) {
        placeLine(i);
        // A point above the first line or below the last snaps to that line, so a drag that leaves
        // the box still finds a position.
        if (i == 0 && y < CurrentTextRect.UpperLeftCorner.Y) y = CurrentTextRect.UpperLeftCorner.Y;
        if (i == lines - 1 && y > CurrentTextRect.LowerRightCorner.Y) y = CurrentTextRect.LowerRightCorner.Y;
        // Both edges are included; a point on the edge shared by two lines goes to the upper one.
        // The break also leaves CurrentTextRect describing the line found, which is needed below.
        if (y >= CurrentTextRect.UpperLeftCorner.Y && y <= CurrentTextRect.LowerRightCorner.Y) {
            found = i;
            break;
        }
    }
    if (found < 0) return 0;
    const core::stringw& text = lineMode() ? brokenLine(found) : Text;
    const s32 start = lineMode() ? lineStart(found) : 0;
    // The 3 pixels shift a click toward the next character.
    const s32 left = CurrentTextRect.UpperLeftCorner.X;
    // Measured from the left edge of the text and not below 0. With left at 10, a click at 25
    // gives 25 + 3 - 10 = 18.
    const s32 px = static_cast<s32>(std::min<s64>(std::max<s64>(s64(x) + 3, left) - left, 0x7FFFFFFF));
    s32 k = font->getCharacterFromPos(text.c_str(), px);
    // No character at that distance means the click was past the end of the line, so the cursor
    // goes there.
    if (k < 0) k = static_cast<s32>(text.size());
    return clampTo(start + k, 0, length());
}

void CGUIEditBox::calculateScrollPos() {
    if (!AutoScroll) return;
    IGUIFont* font = activeFont();
    if (!font) return;
    const s32 line = lineMode() ? lineOf(CursorPos) : 0;
    placeLine(line);
    // Wrapped text is kept within the width by its line breaks, so horizontal scrolling is left
    // alone for it.
    if (!WordWrap) {
        const core::stringw& text = MultiLine ? brokenLine(line) : Text;
        const s32 column = MultiLine ? CursorPos - lineStart(line) : CursorPos;
        // Adding HScrollPos back gives the cursor's place as if nothing were scrolled, so the new
        // offset does not depend on the old one. With the frame's right edge at 200 and the cursor
        // ending at 230 the offset becomes 30; a cursor that fits without scrolling resets it to
        // 0.
        const s64 cursorStart = s64(CurrentTextRect.UpperLeftCorner.X) + HScrollPos + prefixWidth(font, text, column);
        // Leaves room for the underscore cursor and a space, so the cursor is not cut off at the
        // right edge.
        const s64 cursorEnd = cursorStart + font->getDimension(L"_ ").Width;
        if (FrameRect.LowerRightCorner.X < cursorEnd)
            HScrollPos = static_cast<s32>(std::min<s64>(cursorEnd - FrameRect.LowerRightCorner.X, s64(1) << 30));
        else if (FrameRect.UpperLeftCorner.X > cursorStart)
            HScrollPos = static_cast<s32>(std::max<s64>(cursorStart - FrameRect.UpperLeftCorner.X, -(s64(1) << 30)));
        else
            HScrollPos = 0;
    }
    // The same scheme vertically, applied to the whole line: in a frame from 0 to 50, a line from
    // 40 to 60 gives an offset of 10.
    const s64 top = s64(CurrentTextRect.UpperLeftCorner.Y) + VScrollPos;
    const s64 bottom = s64(CurrentTextRect.LowerRightCorner.Y) + VScrollPos;
    if (FrameRect.LowerRightCorner.Y < bottom)
        VScrollPos = static_cast<s32>(std::min<s64>(bottom - FrameRect.LowerRightCorner.Y, s64(1) << 30));
    else if (FrameRect.UpperLeftCorner.Y > top)
        VScrollPos = static_cast<s32>(std::max<s64>(top - FrameRect.UpperLeftCorner.Y, -(s64(1) << 30)));
    else
        VScrollPos = 0;
}

core::dimension2di CGUIEditBox::getTextSize() const {
    if (!activeFont()) return {0, 0};
    placeLine(0);
    // A copy, because placeLine() overwrites CurrentTextRect for the next line. The box then grows
    // to the union of the line rectangles, whose common scroll offset cancels out in the
    // differences at the end.
    core::recti box = CurrentTextRect;
    // A single-line box has its one line (lines left from an earlier line mode do not count).
    const s32 lines = lineMode() ? static_cast<s32>(BrokenText.size()) : 1;
    for (s32 i = 1; i < lines; ++i) {
        placeLine(i);
        const core::recti& r = CurrentTextRect;
        box.UpperLeftCorner.X = std::min({box.UpperLeftCorner.X, r.UpperLeftCorner.X, r.LowerRightCorner.X});
        box.UpperLeftCorner.Y = std::min({box.UpperLeftCorner.Y, r.UpperLeftCorner.Y, r.LowerRightCorner.Y});
        box.LowerRightCorner.X = std::max({box.LowerRightCorner.X, r.UpperLeftCorner.X, r.LowerRightCorner.X});
        box.LowerRightCorner.Y = std::max({box.LowerRightCorner.Y, r.UpperLeftCorner.Y, r.LowerRightCorner.Y});
    }
    const s32 x0 = std::min(box.UpperLeftCorner.X, box.LowerRightCorner.X);
    const s32 x1 = std::max(box.UpperLeftCorner.X, box.LowerRightCorner.X);
    const s32 y0 = std::min(box.UpperLeftCorner.Y, box.LowerRightCorner.Y);
    const s32 y1 = std::max(box.UpperLeftCorner.Y, box.LowerRightCorner.Y);
    return {x1 - x0, y1 - y0};
}

// ---------------------------------------------------------------------------------------------
// Drawing

void CGUIEditBox::draw() {
    if (!Visible) return;
    IGUISkin* skin = Environment ? Environment->getSkin() : nullptr;
    if (!skin) return;
    const bool focused = Environment->hasFocus(this);

    // Rebuilt from the current absolute rectangle on each draw; mouse and scroll code between
    // draws works with the frame left here.
    FrameRect = AbsoluteRect;
    if (Border) {
        skin->draw3DSunkenPane(this, skin->getColor(EGDC_WINDOW), false, true, FrameRect, &ClipRect);
        FrameRect = insideBorder(FrameRect, skin);
    }
    core::recti localClip = FrameRect;
    // Text is held inside both the border and the visible area, so scrolled lines do not run over
    // the frame.
    localClip.clipAgainst(ClipRect);

    IGUIFont* font = activeFont();
    if (font) {
        // The skin can change its font without telling the box, and line breaks measured with
        // another font would be wrong. Breaking can also shorten Text, so the marks are clamped
        // before they are used.
        if (font != LastBreakFont) breakText();
        clampPositions();
        const bool single = PasswordBox || !lineMode();
        const s32 markBegin = realMarkBegin();
        const s32 markEnd = realMarkEnd();
        const s32 firstMarked = single ? 0 : lineOf(markBegin);
        // With line starts 0 and 3 and a mark from 1 to 4, the first marked line is 0 and the
        // count is 2.
        const s32 markedCount = single ? 1 : lineOf(markEnd) - firstMarked + 1;
        const s32 lines = single ? 1 : static_cast<s32>(BrokenText.size());
        // Remembers the string actually shown, so that in a password box the cursor is placed by
        // the width of the mask and not of the hidden text.
        const core::stringw* lastDrawn = &Text;

        if (!Text.empty()) {
            const bool savedEnabled = OverrideColorEnabled;
            const video::SColor savedColor = OverrideColor;
            // A disabled box is drawn grey unless an override colour was set. The members are
            // changed only for this block and restored after the loop.
            if (!isEnabled() && !OverrideColorEnabled) {
                OverrideColorEnabled = true;
                OverrideColor = skin->getColor(EGDC_GRAY_TEXT);
            }
            const video::SColor textColor = OverrideColorEnabled ? OverrideColor : skin->getColor(EGDC_BUTTON_TEXT);
            const video::SColor markColor =
                OverrideColorEnabled ? OverrideColor : skin->getColor(EGDC_HIGH_LIGHT_TEXT);
            for (s32 i = 0; i < lines; ++i) {
                placeLine(i);
                const core::stringw* lineText = &Text;
                s32 start = 0;
                if (PasswordBox) {
                    // The mask is rebuilt only when the text's length changes.
                    if (BrokenText.size() != 1) {
                        BrokenText.assign(1, core::stringw());
                        BrokenTextPositions.assign(1, 0);
                    }
                    if (BrokenText[0].size() != Text.size()) BrokenText[0].assign(Text.size(), PasswordChar);
                    lineText = &BrokenText[0];
                } else if (!single) {
                    lineText = &BrokenText[static_cast<std::size_t>(i)];
                    start = lineStart(i);
                }
                lastDrawn = lineText;
                font->draw(lineText->c_str(), CurrentTextRect, textColor, false, true, &localClip);

                // The marked part is painted over the line already drawn: first the bar, then the
                // marked characters again in the highlight colour. Lines between the first and
                // last marked ones are covered in full.
                if (focused && MarkBegin != MarkEnd && i >= firstMarked && i < firstMarked + markedCount) {
                    s32 beginX = 0;
                    s32 partStart = 0;
                    s32 partEnd = static_cast<s32>(lineText->size());
                    if (i == firstMarked) {
                        // Marks are indexes into Text, so the line's start is subtracted: a mark
                        // at 4 on a line that starts at 3 begins at its character 1.
                        partStart = clampTo(markBegin - start, 0, partEnd);
                        beginX = prefixWidth(font, *lineText, partStart);
                    }
                    s32 endX;
                    if (i == firstMarked + markedCount - 1) {
                        partEnd = clampTo(markEnd - start, 0, partEnd);
                        endX = prefixWidth(font, *lineText, partEnd);
                    } else {
                        endX = font->getDimension(lineText->c_str()).Width;
                    }
                    core::recti r = CurrentTextRect;
                    // The left edge is saved first, because the next statement overwrites it and
                    // the right edge is measured from the same point.
                    const s64 left = r.UpperLeftCorner.X;
                    r.UpperLeftCorner.X = coord(left + beginX);
                    r.LowerRightCorner.X = coord(left + endX);
                    skin->draw2DRectangle(this, skin->getColor(EGDC_HIGH_LIGHT), r, &localClip);
                    if (partEnd > partStart) {
                        const core::stringw part = lineText->substr(static_cast<std::size_t>(partStart),
                                                                    static_cast<std::size_t>(partEnd - partStart));
                        font->draw(part.c_str(), r, markColor, false, true, &localClip);
                    }
                }
            }
            OverrideColorEnabled = savedEnabled;
            OverrideColor = savedColor;
        }

        // The cursor: an underscore after the characters before it, on the cursor's line.
        const s32 line = single ? 0 : lineOf(CursorPos);
        const core::stringw& cursorText = single ? *lastDrawn : brokenLine(line);
        const s32 cursorStart = single ? 0 : lineStart(line);
        const s32 cursorX = prefixWidth(font, cursorText, CursorPos - cursorStart);
        // Editing resets BlinkStartTime, which restarts the phase at 0 and so shows the cursor
        // right after a key press instead of somewhere in its off time.
        const u32 phase = (os::Timer::getTime() - BlinkStartTime) % CursorBlinkMs;
        if (focused && phase < CursorOnMs) {
            placeLine(line);
            core::recti r = CurrentTextRect;
            r.UpperLeftCorner.X = coord(s64(r.UpperLeftCorner.X) + cursorX);
            const video::SColor color = OverrideColorEnabled ? OverrideColor : skin->getColor(EGDC_BUTTON_TEXT);
            font->draw(L"_", r, color, false, true, &localClip);
        }
    }
    IGUIElement::draw();
}

// ---------------------------------------------------------------------------------------------
// Attributes

void CGUIEditBox::serializeAttributes(io::IAttributes* out, const io::SAttributeOptions* options) const {
    if (out) {
        out->addBool("OverrideColorEnabled", OverrideColorEnabled);
        out->addColor("OverrideColor", OverrideColor);
        out->addInt("MaxChars", static_cast<s32>(MaxChars));
        out->addBool("WordWrap", WordWrap);
        out->addBool("MultiLine", MultiLine);
        out->addBool("AutoScroll", AutoScroll);
        out->addBool("PasswordBox", PasswordBox);
        // The attribute is a string, so the single character is given a terminator.
        const wchar_t passwordChar[2] = {PasswordChar, 0};
        out->addStringW("PasswordChar", passwordChar);
        out->addEnumByIndex("HTextAlign", HTextAlign, GUIAlignmentNames);
        out->addEnumByIndex("VTextAlign", VTextAlign, GUIAlignmentNames);
    }
    IGUIElement::serializeAttributes(out, options);
}

void CGUIEditBox::deserializeAttributes(io::IAttributes* in, const io::SAttributeOptions* options) {
    IGUIElement::deserializeAttributes(in, options);
    if (!in) return;
    setOverrideColor(in->getColor("OverrideColor"));
    // Must follow setOverrideColor(), which switches the colour on whatever was saved.
    enableOverrideColor(in->getBool("OverrideColorEnabled"));
    setMaxChars(static_cast<u32>(in->getInt("MaxChars")));
    setWordWrap(in->getBool("WordWrap"));
    setMultiLine(in->getBool("MultiLine"));
    setAutoScroll(in->getBool("AutoScroll"));
    const core::stringw passwordChar = in->getStringW("PasswordChar");
    // Comes after the wrap and multi-line settings, so that a password box can switch both off
    // again. A missing mask character falls back to an asterisk.
    setPasswordBox(in->getBool("PasswordBox"), passwordChar.empty() ? L'*' : passwordChar[0]);
    // A missing or unknown literal reads as -1, which lays out as "upperLeft".
    setTextAlignment(static_cast<EGUI_ALIGNMENT>(in->getEnumIndex("HTextAlign", GUIAlignmentNames)),
                     static_cast<EGUI_ALIGNMENT>(in->getEnumIndex("VTextAlign", GUIAlignmentNames)));
}

} // namespace zorvik::gui
