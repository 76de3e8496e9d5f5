// Controller cursors: focus, hover, pressed and clicked characters and the button events they send.
#include "menufx/RenderFX.h"

#include "swfplayer/player.h"
#include "swfplayer/root.h"
#include "swfplayer/sprite_instance.h"

#include <cmath>
#include <cstring>

using namespace swfplayer;

namespace {

namespace render_fx_cursor {
// Keeps NaN and infinity out of the hit test and out of the casts to int, which are undefined for
// such values.
float finiteOrZero(float v) { return std::isfinite(v) ? v : 0.0f; }
} // namespace render_fx_cursor

// False for null and for characters that are not sprites, so SetFocus sends those no focus-out.
bool enabledClip(character* ch) { return ch && ch->is(AS_SPRITE) && static_cast<sprite_instance*>(ch)->get_enabled(); }

} // namespace

// MOVED and UNUSED fall to the default and give null, so DispatchEvent shows them to the listener
// but calls no script.
const char* RenderFXEvent::HandlerName(int type) {
    switch (type) {
    case FOCUS_IN: return "on_focus_in";
    case FOCUS_OUT: return "on_focus_out";
    case CLICKED: return "on_clicked";
    case PRESS: return "onPress";
    case RELEASE: return "onRelease";
    case RELEASE_OUTSIDE: return "onReleaseOutside";
    case ROLL_OVER: return "onRollOver";
    case ROLL_OUT: return "onRollOut";
    case DRAG_OVER: return "onDragOver";
    case DRAG_OUT: return "onDragOut";
    default: return nullptr;
    }
}

bool RenderFX::IsActive(character* ch) const {
    if (!ch) return false;
    // The letters "btn" anywhere in the name, in lower case, make a button. A sprite named that
    // way counts only while enabled, whatever handlers it has; other kinds of character count at
    // once. Without "btn" a script mouse handler decides.
    if (std::strstr(ch->get_name().c_str(), "btn")) return ch->is(AS_SPRITE) ? enabledClip(ch) : true;
    return ch->has_script_mouse_handler();
}

// The index is used unchecked, so callers validate it first. The event borrows the character's
// pointer and name, so the character has to stay alive as long as the event is used.
RenderFXEvent RenderFX::MakeEvent(character* ch, int type, int index, bool withPosition, int down) const {
    RenderFXEvent event;
    event.character = ch;
    event.name = ch ? ch->get_name().c_str() : "";
    event.type = type;
    event.controller = index;
    event.down = down;
    // The position goes from screen to stage pixels, to twips, then through the inverse world
    // matrix. A stage x of 30 is 600 twips, and for a character shifted by 200 twips it becomes
    // 400.
    if (withPosition && ch && m_root) {
        float x = m_controllers[index].cursor.x, y = m_controllers[index].cursor.y;
        m_root->screen_to_stage(&x, &y);
        x *= 20.0f;
        y *= 20.0f;
        matrix inverse;
        inverse.set_inverse(ch->get_world_matrix());
        inverse.transform(&x, &y);
        event.x = x;
        event.y = y;
    }
    return event;
}

// Without a listener every event is accepted.
bool RenderFX::Accept(RenderFXEvent& event) { return !m_listener || m_listener->AcceptEvent(event); }

void RenderFX::DispatchEvent(RenderFXEvent& event) {
    // The listener may unload the movie or load another: its character then gets no script call.
    smart_ptr<player> keep(m_player);
    smart_ptr<character> hold(event.character);
    const unsigned serial = m_movieSerial;
    if (m_listener) m_listener->OnEvent(event);
    // A listener ends the dispatch here by setting handled or by changing the movie. The
    // references taken above keep player and character valid until the return.
    if (event.handled || serial != m_movieSerial) return;
    if (const char* handler = RenderFXEvent::HandlerName(event.type)) InvokeMethod(event.character, handler, nullptr, 0);
}

void RenderFX::SetFocus(character* target, int index) {
    if (!ValidController(index, "SetFocus")) return;
    Controller& c = m_controllers[index];
    // A cursor resting on the same character sends no repeated focus events.
    if (c.focus.get_ptr() == target) return;
    smart_ptr<player> keep(m_player);
    smart_ptr<character> hold(target);
    const unsigned serial = m_movieSerial;
    // The old character is told first, while it still holds the focus. One that is no enabled clip
    // loses it silently.
    if (!(m_flags & FLAG_NO_ANIMATION) && enabledClip(c.focus.get_ptr())) {
        smart_ptr<character> old(c.focus);
        GotoFrame(old.get_ptr(), "focus_out", true);
        RenderFXEvent event = MakeEvent(old.get_ptr(), RenderFXEvent::FOCUS_OUT, index, false, 0);
        DispatchEvent(event);
        if (serial != m_movieSerial) return;
    }
    // Stored before the listener is asked, so a listener reading the controller sees the new
    // focus. With FLAG_NO_ANIMATION this assignment is the whole change.
    m_controllers[index].focus = target;
    if (!target || (m_flags & FLAG_NO_ANIMATION)) return;
    RenderFXEvent event = MakeEvent(target, RenderFXEvent::FOCUS_IN, index, false, 0);
    const bool accepted = Accept(event);
    if (serial != m_movieSerial) return;
    if (accepted) {
        GotoFrame(target, "focus_in", true);
        DispatchEvent(event);
    } else {
        // After a refusal the controller has no focus at all, as the old one has already gone. A
        // later SetFocus on the same target therefore asks again.
        m_controllers[index].focus = nullptr;
    }
}

void RenderFX::UpdateCursor(const Cursor& cursor, int index) {
    if (!ValidController(index, "UpdateCursor")) return;
    Controller& c = m_controllers[index];
    // The previous sample has to be saved before it is overwritten: press, release and movement
    // are found by comparing the two.
    const int wasDown = c.cursor.down;
    const float oldX = c.cursor.x, oldY = c.cursor.y;
    c.cursor = cursor;
    if (!m_root) return;
    // Events may unload the movie or load another (the game's listener, a native): the player
    // stays alive for the call, and nothing more happens once the movie changed.
    smart_ptr<player> keep(m_player);
    smart_ptr<root> r(m_root);
    const unsigned serial = m_movieSerial;
    auto changed = [&] { return serial != m_movieSerial; };
    r->set_cursor(cursor.x, cursor.y, index);
    float sx = cursor.x, sy = cursor.y;
    r->screen_to_stage(&sx, &sy);
    const float X = render_fx_cursor::finiteOrZero(20.0f * sx), Y = render_fx_cursor::finiteOrZero(20.0f * sy);
    // Placed before the enabled and click checks, so the clip follows the cursor even when the
    // controller sends no events. Elements (0, 2) and (1, 2) are the translation, in twips.
    if (c.cursorClip) {
        matrix m;
        m.set_scale_rotation(1.0f, 1.0f, cursor.angle);
        m.set(0, 2, X);
        m.set(1, 2, Y);
        c.cursorClip->set_matrix(m);
    }
    if (!c.enabled) return;
    if ((m_flags & FLAG_WAIT_CLICK) && c.clicked) return;

    r->store_mouse_state(static_cast<int>(render_fx_cursor::finiteOrZero(sx)),
                         static_cast<int>(render_fx_cursor::finiteOrZero(sy)), 0);
    const bool down = cursor.down != 0;
    const bool pressEdge = down && !wasDown;
    const bool releaseEdge = wasDown && !down;
    // Movement counts only while the button is down; plain hovering never sets it. The sample that
    // presses can be a moved one as well.
    const bool moved = down && (cursor.x != oldX || cursor.y != oldY);

    character* from = (m_flags & FLAG_HIT_CURRENT_ROOT) ? r->root_clip() : m_rootMovie;
    // Held by reference, because the events below may remove the character from the movie. A tap's
    // forced character replaces the search.
    smart_ptr<character> hit(m_forcedHit ? m_forcedHit.get_ptr() : from ? from->find_mouse_target(X, Y) : nullptr);
    smart_ptr<character> oldFocus(c.focus);

    // With nothing pressed the focus follows the hit on each sample, or only on a press with
    // FLAG_FOCUS_ON_PRESS. Once a character is pressed the focus stays put, so the release can be
    // compared with it, unless FLAG_FOCUS_FOLLOWS_DRAG moves it along.
    if (!c.pressed) {
        if (!(m_flags & FLAG_FOCUS_ON_PRESS))
            SetFocus(hit.get_ptr(), index);
        else if (pressEdge || ((m_flags & FLAG_FOCUS_FOLLOWS_DRAG) && moved && hit))
            SetFocus(hit.get_ptr(), index);
    } else if ((m_flags & FLAG_FOCUS_FOLLOWS_DRAG) && moved && hit) {
        SetFocus(hit.get_ptr(), index);
    }
    if (changed()) return;

    // A press or release with the focus elsewhere drops the click still waiting for its animation.
    if ((pressEdge || releaseEdge) && c.clicked && c.clicked != c.focus) c.clicked = nullptr;
    // The character may have been disabled or lost its handler since the press.
    if (c.pressed && !IsActive(c.pressed.get_ptr())) c.pressed = nullptr;

    // Roll events hang on a change of focus, not of hover. The roll-out goes to the previous
    // sample's hit and the roll-over to the present one, so the roll-out comes first.
    if (oldFocus != c.focus) {
        if (IsActive(c.hover.get_ptr())) {
            smart_ptr<character> hover(c.hover);
            RenderFXEvent event = MakeEvent(hover.get_ptr(), RenderFXEvent::ROLL_OUT, index, true, cursor.down);
            if (Accept(event) && !changed()) DispatchEvent(event);
            if (changed()) return;
        }
        if (IsActive(hit.get_ptr())) {
            RenderFXEvent event = MakeEvent(hit.get_ptr(), RenderFXEvent::ROLL_OVER, index, true, cursor.down);
            if (Accept(event) && !changed()) DispatchEvent(event);
            if (changed()) return;
        }
    }

    if (moved && c.focus) {
        smart_ptr<character> focus(c.focus);
        // Here hover is still the previous sample's hit. With A focused and held, sliding off
        // sends one DRAG_OUT (hover A, hit not A); further movement outside sends nothing, and
        // coming back sends DRAG_OVER.
        if (c.hover == focus && hit != focus && IsActive(focus.get_ptr())) {
            RenderFXEvent event = MakeEvent(focus.get_ptr(), RenderFXEvent::DRAG_OUT, index, true, cursor.down);
            if (Accept(event) && !changed()) DispatchEvent(event);
        } else if (c.hover != focus && hit == focus && IsActive(focus.get_ptr())) {
            RenderFXEvent event = MakeEvent(focus.get_ptr(), RenderFXEvent::DRAG_OVER, index, true, cursor.down);
            if (Accept(event) && !changed()) DispatchEvent(event);
        }
        if (changed()) return;
    }

    // Replaced only now, since the roll and drag tests above need the old value.
    c.hover = hit;

    smart_ptr<character> focus(c.focus);
    if (!focus || !IsActive(focus.get_ptr())) return;
    const bool animate = !(m_flags & FLAG_NO_ANIMATION);
    const bool keepFocus = (m_flags & FLAG_KEEP_FOCUS) != 0;
    if (pressEdge) {
        if (!keepFocus && !hit) {
            SetFocus(nullptr, index);
            m_controllers[index].pressed = nullptr;
            return;
        }
        if (animate) GotoFrame(focus.get_ptr(), "pressed", true);
        RenderFXEvent event = MakeEvent(focus.get_ptr(), RenderFXEvent::PRESS, index, true, cursor.down);
        DispatchEvent(event);
        if (changed()) return;
        // Set after the dispatch and the check, so a movie loaded by the listener does not get a
        // pressed character of the old one.
        m_controllers[index].pressed = focus;
    } else if (releaseEdge) {
        // Pressing A, sliding onto B and letting go leaves focus A and hit B: A gets
        // RELEASE_OUTSIDE, no click follows and the focus is dropped. With FLAG_KEEP_FOCUS the
        // same gesture counts as a normal release on A.
        if (!keepFocus && hit != focus) {
            RenderFXEvent event = MakeEvent(focus.get_ptr(), RenderFXEvent::RELEASE_OUTSIDE, index, true, cursor.down);
            DispatchEvent(event);
            if (changed()) return;
            SetFocus(nullptr, index);
            m_controllers[index].pressed = nullptr;
            return;
        }
        RenderFXEvent event = MakeEvent(focus.get_ptr(), RenderFXEvent::RELEASE, index, true, cursor.down);
        const bool accepted = Accept(event);
        if (changed()) return;
        if (accepted) {
            bool labelled = false;
            // "clicked" is tried only when there is no "released" label. If either one plays, the
            // click waits for Update to see the animation end; with neither, or with
            // FLAG_NO_ANIMATION, CLICKED goes out at once below.
            if (animate) labelled = GotoFrame(focus.get_ptr(), "released", true) || GotoFrame(focus.get_ptr(), "clicked", true);
            DispatchEvent(event);
            if (changed()) return;
            if (labelled) {
                m_controllers[index].clicked = focus;
            } else {
                RenderFXEvent click = MakeEvent(focus.get_ptr(), RenderFXEvent::CLICKED, index, true, 0);
                DispatchEvent(click);
                if (changed()) return;
            }
        }
        // Reached after a refused release too, so the character does not stay pressed.
        m_controllers[index].pressed = nullptr;
    } else if (moved) {
        if (animate) {
            RenderFXEvent event = MakeEvent(focus.get_ptr(), RenderFXEvent::MOVED, index, true, cursor.down);
            DispatchEvent(event);
            if (changed()) return;
        }
        // A touch that starts on nothing and slides onto B makes B pressed here. From then on B
        // keeps the focus when the touch slides off, until the release.
        m_controllers[index].pressed = focus;
    } else if (!keepFocus && !hit && !c.pressed) {
        // An idle sample over nothing. This matters mainly with FLAG_FOCUS_ON_PRESS, where the
        // code above does not clear the focus on hover.
        SetFocus(nullptr, index);
    }
}

character* RenderFX::HitTest(float x, float y) {
    if (!m_root) return nullptr;
    m_root->screen_to_stage(&x, &y);
    const float X = render_fx_cursor::finiteOrZero(20.0f * x), Y = render_fx_cursor::finiteOrZero(20.0f * y);
    // Starts from the same clip as UpdateCursor but ignores a forced hit and changes no
    // controller.
    character* from = (m_flags & FLAG_HIT_CURRENT_ROOT) ? m_root->root_clip() : m_rootMovie;
    return from ? from->find_mouse_target(X, Y) : nullptr;
}

bool RenderFX::StageToScreen(float& x, float& y) const {
    if (!m_root) return false;
    // The root maps screen to stage by scales, offsets and a possible quarter turn: an affine map,
    // inverted from three of its points.
    float ox = 0, oy = 0, ux = 1, uy = 0, vx = 0, vy = 1;
    m_root->screen_to_stage(&ox, &oy);
    m_root->screen_to_stage(&ux, &uy);
    m_root->screen_to_stage(&vx, &vy);
    // The origin's image is the offset, and the differences are the columns of the matrix. If
    // stage = screen * 0.5 + 10, then a = d = 0.5 and det = 0.25, so stage x 60 gives 0.5 * 50 /
    // 0.25 = 100.
    const float a = ux - ox, b = vx - ox, c = uy - oy, d = vy - oy;
    const float det = a * d - b * c;
    // A mapping that flattens the plane has no inverse. The arguments are written only after both
    // checks, so a failure leaves them as they were.
    if (!std::isfinite(det) || std::fabs(det) < 1e-12f) return false;
    const float px = x - ox, py = y - oy;
    const float sx = (d * px - b * py) / det, sy = (a * py - c * px) / det;
    if (!std::isfinite(sx) || !std::isfinite(sy)) return false;
    x = sx;
    y = sy;
    return true;
}

bool RenderFX::GetStageBounds(character* ch, float& x0, float& y0, float& x1, float& y1) {
    if (!ch) return false;
    rect b;
    ch->get_bound(&b);
    // The bound is in the parent's space, so the parent's world matrix applies and not the
    // character's own. Without a parent it is taken as it is.
    if (character* parent = ch->get_parent()) parent->get_world_matrix().transform(&b);
    if (!std::isfinite(b.m_x_min) || !std::isfinite(b.m_x_max) || !std::isfinite(b.m_y_min) ||
        !std::isfinite(b.m_y_max) || !(b.m_x_max > b.m_x_min) || !(b.m_y_max > b.m_y_min))
        return false;
    x0 = b.m_x_min / 20.0f;
    y0 = b.m_y_min / 20.0f;
    x1 = b.m_x_max / 20.0f;
    y1 = b.m_y_max / 20.0f;
    return true;
}

bool RenderFX::TapCharacter(character* ch, int index) {
    // A controller already held down would give no press edge, so the tap is refused.
    if (!ValidController(index, "TapCharacter") || !ch || !m_root || m_controllers[index].cursor.down) return false;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (!GetStageBounds(ch, x0, y0, x1, y1)) return false;
    float x = (x0 + x1) * 0.5f, y = (y0 + y1) * 0.5f;
    if (!StageToScreen(x, y)) return false;
    smart_ptr<player> keep(m_player);
    smart_ptr<character> hold(ch);
    const unsigned serial = m_movieSerial;
    // Another character may cover the centre, or the shape may have a hole there; the forced hit
    // makes the tap reach this one.
    m_forcedHit = ch;
    Cursor cursor;
    cursor.x = x;
    cursor.y = y;
    cursor.down = 1;
    UpdateCursor(cursor, index);
    // The release is sent only if the press left the movie in place. It uses the same point, so no
    // movement is seen between the two samples.
    if (serial == m_movieSerial) {
        cursor.down = 0;
        UpdateCursor(cursor, index);
    }
    if (serial == m_movieSerial) m_forcedHit = nullptr;
    return true;
}

void RenderFX::SetHighlight(character* ch) {
    if (m_highlight.get_ptr() == ch) return;
    smart_ptr<character> old(m_highlight);
    m_highlight = ch;
    if (old) {
        // A labelled character plays its way back. A lit one gets its old colour only if it still
        // shows m_lit, so a colour set by someone else in the meantime survives.
        if (m_highlightLabelled)
            GotoFrame(old.get_ptr(), "focus_out", true);
        else if (old->get_cxform() == m_lit)
            old->set_cxform(m_unlit);
    }
    if (!ch) return;
    // The result tells whether the label exists, and it is kept because the removal has to undo
    // the same kind of highlight.
    m_highlightLabelled = GotoFrame(ch, "focus_in", true);
    if (m_highlightLabelled) return;
    m_unlit = ch->get_cxform();
    m_lit = m_unlit;
    // Raises the added part of the first three channels, up to 255: 0 becomes 96 and 200 becomes
    // 255. The fourth channel is left alone.
    for (int channel = 0; channel < 3; ++channel)
        m_lit.set(channel, 1, std::fmin(255.0f, m_unlit.m_[channel][1] + kHighlightLift));
    ch->set_cxform(m_lit);
}
