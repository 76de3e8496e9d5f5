#include "menus/MenuNavigator.h"

#include "menus/GarageManager.h"
#include "menus/QuitPrompts.h"
#include "menus/T_SWFManager.h"
#include "menus/T_SWFMovie.h"

#include "core/Game.h"
#include "core/StateStack.h"
#include "race/GS_Race.h"

#include "swfplayer/as_value.h"
#include "swfplayer/sprite_instance.h"

#include "os.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

enum class Scope { None, All, InGameMenu };

// Pop-ups first: a pop-up over a page closes before the page goes back.
constexpr const char* kPopupBackButtons[] = {"btn_close_notification",   "btn_rate_later",    "btn_cancel_upgrade",
                                             "btn_close_update",         "back_custom_controls_btn",
                                             "back_controls_btn",        "resume_btn",        "btn_close_error",
                                             "btn_lostConnectionOk"};
constexpr const char* kPageBackButtons[] = {
    "btn_back",        "btn_store_back",   "Astore_back",       "Astore_sub_back", "btn_back_loggin",
    "btn_back_host",   "btn_back_join",    "btn_back_lobby",    "btn_back_search", "back_btn",
    "btn_back_main",   "btn_close_info",   "btn_close_store",   "btn_skip_unlocks", "btn_back_to_main",
    "btnMainMenu",     "btn_to_main_menu", "Astore_backToMain",
};
constexpr const char* kPauseButton = "hud.btn_igm";

int32_t currentStateId() {
    StateStack* stack = StateStack::FindInstance();
    return stack ? stack->GetCurrentId() : -1;
}

// The race state on top of the stack, or null.
GS_Race* topRace() {
    StateStack* stack = StateStack::FindInstance();
    GS_Race* race = GS_Race::FindInstance();
    return stack && race && stack->GetTop() == race ? race : nullptr;
}

Scope currentScope() {
    if (GS_Race* race = topRace()) {
        if (race->m_menuMode != GS_Race::kMenuNone) return Scope::InGameMenu;
        const int32_t id = currentStateId();
        // The race's end pages take the keys; while it runs they drive.
        return id == GS_Race::kStateResults || id == GS_Race::kStateOutro ? Scope::All : Scope::None;
    }
    return Scope::All;
}

bool shownAlongParents(swfplayer::character* ch) {
    for (; ch; ch = ch->get_parent())
        if (!ch->get_visible()) return false;
    return true;
}

bool hasActiveParent(const T_SWFMovie& movie, swfplayer::character* ch) {
    for (swfplayer::character* p = ch ? ch->get_parent() : nullptr; p; p = p->get_parent())
        if (movie.IsActive(p)) return true;
    return false;
}

// The clip of the tab group the character lies in (a clip whose member qxTabGroup is true: a
// panel of the page, such as a list, whose buttons Tab takes one after another), or null.
swfplayer::character* tabGroupOf(swfplayer::character* ch) {
    for (swfplayer::character* p = ch ? ch->get_parent() : nullptr; p; p = p->get_parent()) {
        swfplayer::as_value member;
        if (p->get_member("qxTabGroup", &member) && member.to_bool()) return p;
    }
    return nullptr;
}

bool isPopupBackButton(const std::string& name) {
    for (const char* popup : kPopupBackButtons)
        if (name == popup) return true;
    return false;
}

bool liesIn(swfplayer::character* ch, const swfplayer::character* clip) {
    for (; ch; ch = ch->get_parent())
        if (ch == clip) return true;
    return false;
}

// A controller of the movie whose cursor is up; -1 when every one is held.
int32_t freeController(T_SWFMovie& movie) {
    for (int32_t i = 0; i < RenderFX::CONTROLLER_COUNT; ++i)
        if (movie.GetController(i).enabled && !movie.GetController(i).cursor.down) return i;
    return -1;
}

bool isDirection(MenuKey key) {
    return key == MenuKey::Up || key == MenuKey::Down || key == MenuKey::Left || key == MenuKey::Right;
}

const char* keyName(MenuKey key) {
    switch (key) {
    case MenuKey::Up: return "up";
    case MenuKey::Down: return "down";
    case MenuKey::Left: return "left";
    case MenuKey::Right: return "right";
    case MenuKey::Next: return "next";
    case MenuKey::Previous: return "previous";
    case MenuKey::Press: return "press";
    case MenuKey::Back: return "back";
    }
    return "";
}

} // namespace

bool MenuNavigator::QuitsOnBack(int32_t stateId) { return stateId == 3 || stateId == 4 || stateId == 5 || stateId == 36; }

bool MenuNavigator::ArrowsLook(int32_t stateId) { return stateId == GarageManager::kOverviewState; }

void MenuNavigator::QueueKey(MenuKey key) { m_keys.push_back(key); }

void MenuNavigator::Hover(int32_t x, int32_t y) {
    m_hoverPending = true;
    m_hoverX = x;
    m_hoverY = y;
}

void MenuNavigator::Reset() {
    SetFocus(nullptr, nullptr);
    m_popupAnswer = nullptr;
    m_keys.clear();
    m_hoverPending = false;
    m_keyMode = false;
}

const char* MenuNavigator::GetFocusName() const { return m_focus ? m_focus->get_name().c_str() : ""; }

bool MenuNavigator::FocusValid() const {
    if (!m_focus || !m_focusMovie) return false;
    if (!m_focusMovie->IsLoaded() || m_focusMovie->GetMovieSerial() != m_focusSerial || !m_focusMovie->m_bShown)
        return false;
    return shownAlongParents(m_focus.get_ptr()) && m_focusMovie->IsActive(m_focus.get_ptr()) &&
           m_focus->is_enabled_along_chain();
}

void MenuNavigator::SetFocus(T_SWFMovie* movie, swfplayer::character* ch) {
    m_focusPlaced = false;
    if (movie == m_focusMovie && ch == m_focus.get_ptr()) return;
    // A movie unloaded since has forgotten its highlight itself.
    if (m_focusMovie && m_focusMovie->GetMovieSerial() == m_focusSerial) m_focusMovie->SetHighlight(nullptr);
    m_focusMovie = ch ? movie : nullptr;
    m_focus = ch;
    m_focusSerial = movie ? movie->GetMovieSerial() : 0;
    if (m_focusMovie) m_focusMovie->SetHighlight(ch);
}

std::vector<MenuNavigator::Target> MenuNavigator::CollectTargets(T_SWFManager& movies) const {
    std::vector<Target> out;
    const Scope scope = currentScope();
    if (scope == Scope::None) return out;
    std::vector<T_SWFMovie*> seen;
    for (int32_t slot = 0; slot < T_SWFManager::kPlayerCount; ++slot) {
        T_SWFMovie* movie = movies.GetMovieInSlot(slot);
        if (!movie || !movie->m_bShown || !movie->IsLoaded()) continue;
        if (std::find(seen.begin(), seen.end(), movie) != seen.end()) continue;
        seen.push_back(movie);
        if (scope == Scope::InGameMenu && movie->m_nMovieId != kInGameMenuMovie) continue;
        // Drawn on the external display only.
        if (movie->m_b2D && movie->m_bCode2) continue;
        // The collection is the movie's until its next one: copied.
        const swfplayer::array<swfplayer::character*>& found = movie->FindCharacters(
            movie->GetRootMovie(), nullptr, RenderFX::FILTER_VISIBLE | RenderFX::FILTER_ENABLED);
        std::vector<swfplayer::character*> characters(found.begin(), found.end());
        for (swfplayer::character* ch : characters) {
            if (!movie->IsActive(ch) || hasActiveParent(*movie, ch) || !ch->is_enabled_along_chain()) continue;
            float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
            if (!RenderFX::GetStageBounds(ch, x0, y0, x1, y1)) continue;
            Target t;
            t.x0 = t.y0 = std::numeric_limits<float>::max();
            t.x1 = t.y1 = -std::numeric_limits<float>::max();
            bool onScreen = true;
            for (int corner = 0; corner < 4 && onScreen; ++corner) {
                float x = (corner & 1) ? x1 : x0, y = (corner & 2) ? y1 : y0;
                float sx = 0, sy = 0;
                onScreen = movie->StageToScreen(x, y) && movies.MovieToScreen(slot, x, y, sx, sy);
                t.x0 = std::min(t.x0, sx);
                t.y0 = std::min(t.y0, sy);
                t.x1 = std::max(t.x1, sx);
                t.y1 = std::max(t.y1, sy);
            }
            // Off the screen or too small to be seen.
            if (!onScreen || t.x1 < 0 || t.y1 < 0 || t.x0 >= static_cast<float>(sScreenWidth) ||
                t.y0 >= static_cast<float>(sScreenHeight) || t.x1 - t.x0 < 1.f || t.y1 - t.y0 < 1.f)
                continue;
            t.movie = movie;
            t.slot = slot;
            t.character = ch;
            t.name = ch->get_name().c_str();
            out.push_back(std::move(t));
        }
    }
    KeepPopupOnly(out);
    SortReadingOrder(out);
    return out;
}

void MenuNavigator::KeepPopupOnly(std::vector<Target>& targets) {
    // The first pop-up shown, in slot order: its panel is the parent of its closing button.
    const swfplayer::character* panel = nullptr;
    for (const Target& t : targets)
        if (isPopupBackButton(t.name) && t.character) {
            panel = t.character->get_parent();
            break;
        }
    if (!panel) return;
    targets.erase(std::remove_if(targets.begin(), targets.end(),
                                 [&](const Target& t) { return !liesIn(t.character.get_ptr(), panel); }),
                  targets.end());
}

void MenuNavigator::SortReadingOrder(std::vector<Target>& targets) {
    // A tab group stands in the order as one block, the bounds of its buttons; inside it its own
    // buttons follow in reading order. A button of no group is a block of its own.
    std::vector<swfplayer::character*> groups;
    std::vector<std::vector<Target>> blocks;
    std::vector<Target> heads;
    for (Target& t : targets) {
        swfplayer::character* group = tabGroupOf(t.character.get_ptr());
        std::size_t at = group ? static_cast<std::size_t>(std::find(groups.begin(), groups.end(), group) - groups.begin())
                               : groups.size();
        if (at == groups.size()) {
            groups.push_back(group);
            blocks.emplace_back();
            heads.push_back(t);
            // The block's index rides in the head's slot while the heads are ordered.
            heads.back().slot = static_cast<int32_t>(at);
        } else {
            Target& head = heads[at];
            head.x0 = std::min(head.x0, t.x0);
            head.y0 = std::min(head.y0, t.y0);
            head.x1 = std::max(head.x1, t.x1);
            head.y1 = std::max(head.y1, t.y1);
        }
        blocks[at].push_back(std::move(t));
    }
    SortRows(heads);
    targets.clear();
    for (const Target& head : heads) {
        std::vector<Target>& members = blocks[static_cast<std::size_t>(head.slot)];
        SortRows(members);
        for (Target& t : members) targets.push_back(std::move(t));
    }
}

void MenuNavigator::SortRows(std::vector<Target>& targets) {
    std::stable_sort(targets.begin(), targets.end(),
                     [](const Target& a, const Target& b) { return a.CentreY() < b.CentreY(); });
    // Rows: a target joins the row when its centre lies within half the row head's height (or its
    // own) of the head's centre.
    for (std::size_t head = 0; head < targets.size();) {
        std::size_t end = head + 1;
        const float headY = targets[head].CentreY();
        const float headHalf = (targets[head].y1 - targets[head].y0) * 0.5f;
        while (end < targets.size()) {
            const float half = std::min(headHalf, (targets[end].y1 - targets[end].y0) * 0.5f);
            if (targets[end].CentreY() - headY > half) break;
            ++end;
        }
        std::stable_sort(targets.begin() + static_cast<std::ptrdiff_t>(head),
                         targets.begin() + static_cast<std::ptrdiff_t>(end),
                         [](const Target& a, const Target& b) { return a.CentreX() < b.CentreX(); });
        head = end;
    }
}

int32_t MenuNavigator::FocusRank(swfplayer::character* ch) {
    swfplayer::as_value mark;
    if (!ch || !ch->get_member("qxFocus", &mark) || !mark.is_number()) return 2;
    const double rank = mark.to_number();
    return rank >= 0 && rank <= 3 ? static_cast<int32_t>(rank) : 2;
}

int32_t MenuNavigator::StartIndex(const std::vector<Target>& targets) {
    int32_t best = -1, bestRank = 4;
    for (int32_t i = 0; i < static_cast<int32_t>(targets.size()); ++i) {
        const int32_t rank = FocusRank(targets[static_cast<std::size_t>(i)].character.get_ptr());
        if (rank < bestRank) {
            best = i;
            bestRank = rank;
        }
    }
    return best;
}

int32_t MenuNavigator::Nearest(const std::vector<Target>& targets, int32_t from, MenuKey direction) {
    if (from < 0 || from >= static_cast<int32_t>(targets.size()) || !isDirection(direction)) return -1;
    const Target& f = targets[static_cast<std::size_t>(from)];
    const bool horizontal = direction == MenuKey::Left || direction == MenuKey::Right;
    const float sign = direction == MenuKey::Right || direction == MenuKey::Down ? 1.f : -1.f;
    // In the beam (overlapping the focus across the direction): the closest ahead. Otherwise the
    // closest ahead with the sideways distance counted twice.
    int32_t best = -1;
    bool bestInBeam = false;
    float bestScore = std::numeric_limits<float>::max();
    for (int32_t i = 0; i < static_cast<int32_t>(targets.size()); ++i) {
        if (i == from) continue;
        const Target& t = targets[static_cast<std::size_t>(i)];
        // Ahead: the centre beyond the focus's edge in the direction.
        const float edge = horizontal ? (sign > 0 ? f.x1 : f.x0) : (sign > 0 ? f.y1 : f.y0);
        if (sign * ((horizontal ? t.CentreX() : t.CentreY()) - edge) < 0.f) continue;
        const float along = sign * (horizontal ? t.CentreX() - f.CentreX() : t.CentreY() - f.CentreY());
        const float across = std::fabs(horizontal ? t.CentreY() - f.CentreY() : t.CentreX() - f.CentreX());
        const bool inBeam = horizontal ? t.y0 < f.y1 && t.y1 > f.y0 : t.x0 < f.x1 && t.x1 > f.x0;
        // A marked-last button (the store's "Get more") is reached straight ahead only.
        if (!inBeam && FocusRank(t.character.get_ptr()) == 3) continue;
        const float score = inBeam ? along + across * 0.01f : along + 2.f * across;
        if ((inBeam && !bestInBeam) || (inBeam == bestInBeam && score < bestScore)) {
            best = i;
            bestInBeam = inBeam;
            bestScore = score;
        }
    }
    return best;
}

int32_t MenuNavigator::FocusIndex(const std::vector<Target>& targets) const {
    for (std::size_t i = 0; i < targets.size(); ++i)
        if (targets[i].movie == m_focusMovie && targets[i].character == m_focus) return static_cast<int32_t>(i);
    return -1;
}

bool MenuNavigator::Tap(T_SWFMovie* movie, swfplayer::character* ch, const char* what) {
    if (!movie || !ch) return false;
    const int32_t controller = freeController(*movie);
    if (controller < 0) return false;
    const std::string name = ch->get_name().c_str();
    zorvik::os::Log::writef(1, "menus: %s %s", what, name.c_str());
    return movie->TapCharacter(ch, controller);
}

bool MenuNavigator::IsSlider(swfplayer::character* ch) {
    swfplayer::as_value step;
    return ch && ch->is(swfplayer::AS_SPRITE) && ch->get_member("qxStep", &step) && step.is_object();
}

bool MenuNavigator::StepSlider(MenuKey key) {
    if ((key != MenuKey::Left && key != MenuKey::Right) || !FocusValid() || !m_focus->is(swfplayer::AS_SPRITE))
        return false;
    swfplayer::as_value step;
    if (!m_focus->get_member("qxStep", &step) || !step.is_object()) return false;
    swfplayer::smart_ptr<swfplayer::character> hold(m_focus);
    const swfplayer::as_value direction(key == MenuKey::Right ? 1 : -1);
    m_focus->call_method("qxStep", &direction, 1);
    zorvik::os::Log::writef(1, "menus: %s, %s stepped", keyName(key), GetFocusName());
    return true;
}

void MenuNavigator::Back(T_SWFManager& movies, const std::vector<Target>& targets) {
    const int32_t state = currentStateId();
    if (GS_Race* race = topRace(); race && race->m_menuMode == GS_Race::kMenuNone && !race->m_bRaceOver &&
                                   state == GS_Race::kStateRace) {
        // The pause button, as a tap on it opens the pause menu; it shows only while touch is the
        // input, so with the keys the pause menu opens as the pause key opens it.
        T_SWFMovie* hud = movies.GetMovie(kRaceHudMovie);
        swfplayer::character* pause = hud ? hud->FindCharacter(kPauseButton) : nullptr;
        if (pause && shownAlongParents(pause) && hud->IsActive(pause)) Tap(hud, pause, "pause with");
        else race->OpenInGameMenu();
        return;
    }
    // A network race's start waits for the other players: the player may leave it meanwhile.
    if (GS_Race* race = topRace(); race && race->m_menuMode == GS_Race::kMenuNone && state >= GS_Race::kStateLoad &&
                                   state <= GS_Race::kStateCountdown && GS_Race::IsNetworkRace()) {
        race->AskToLeaveNetworkStart();
        return;
    }
    auto find = [&](const char* name) -> const Target* {
        for (const Target& t : targets)
            if (t.name == name) return &t;
        return nullptr;
    };
    for (const char* name : kPopupBackButtons)
        if (const Target* t = find(name)) {
            Tap(t->movie, t->character.get_ptr(), "back with");
            return;
        }
    if (QuitsOnBack(state)) {
        AskToQuitGame();
        return;
    }
    for (const char* name : kPageBackButtons)
        if (const Target* t = find(name)) {
            Tap(t->movie, t->character.get_ptr(), "back with");
            return;
        }
    zorvik::os::Log::writef(1, "menus: state %d has no way back", state);
}

void MenuNavigator::ApplyKey(T_SWFManager& movies, MenuKey key) {
    m_keyMode = true;
    std::vector<Target> targets = CollectTargets(movies);
    if (key == MenuKey::Back) {
        Back(movies, targets);
        return;
    }
    if (targets.empty()) return;
    const int32_t count = static_cast<int32_t>(targets.size());
    const int32_t at = FocusIndex(targets);
    int32_t next = at;
    if (at < 0) {
        // Without a focus a key first shows where it is; a page of one button is pressed at once.
        if (key == MenuKey::Press && count == 1) {
            SetFocus(targets[0].movie, targets[0].character.get_ptr());
            Tap(targets[0].movie, targets[0].character.get_ptr(), "pressed");
            return;
        }
        next = key == MenuKey::Previous ? count - 1 : std::max(0, StartIndex(targets));
    } else if (StepSlider(key)) {
        return;
    } else if (key == MenuKey::Press) {
        // A slider moves by its steps only: a tap at its centre would set it to half its range.
        if (IsSlider(targets[static_cast<std::size_t>(at)].character.get_ptr())) return;
        Tap(targets[static_cast<std::size_t>(at)].movie, targets[static_cast<std::size_t>(at)].character.get_ptr(),
            "pressed");
        return;
    } else if (key == MenuKey::Next) {
        next = (at + 1) % count;
    } else if (key == MenuKey::Previous) {
        next = (at + count - 1) % count;
    } else if (!ArrowsLook(currentStateId())) {
        const int32_t found = Nearest(targets, at, key);
        if (found >= 0) next = found;
    }
    const Target& t = targets[static_cast<std::size_t>(next)];
    SetFocus(t.movie, t.character.get_ptr());
    zorvik::os::Log::writef(1, "menus: %s, focus on %s", keyName(key), t.name.c_str());
}

void MenuNavigator::ApplyHover(T_SWFManager& movies) {
    m_hoverPending = false;
    m_keyMode = false;
    const std::vector<Target> targets = CollectTargets(movies);
    // The 2D movies lie over the screens of the scene; slot 0 is drawn last (on top).
    for (const bool flat : {true, false})
        for (int32_t slot = 0; slot < T_SWFManager::kPlayerCount; ++slot) {
            T_SWFMovie* movie = movies.GetMovieInSlot(slot);
            if (!movie || movie->m_b2D != flat) continue;
            bool any = false;
            for (const Target& t : targets) any = any || t.movie == movie;
            float x = 0, y = 0;
            if (!any || !movies.ScreenToMovie(slot, m_hoverX, m_hoverY, x, y)) continue;
            for (swfplayer::character* hit = movie->HitTest(x, y); hit; hit = hit->get_parent())
                for (const Target& t : targets)
                    if (t.movie == movie && t.character.get_ptr() == hit) {
                        SetFocus(movie, hit);
                        return;
                    }
        }
    SetFocus(nullptr, nullptr);
}

namespace {
// The button that took the place of one gone: shown in its stead, same parent, same bounds (the
// language button that names the language now in use).
bool inItsPlace(swfplayer::character* gone, const MenuNavigator::Target& t) {
    if (!gone || !t.character || t.character->get_parent() != gone->get_parent()) return false;
    float a[4], b[4];
    if (!RenderFX::GetStageBounds(gone, a[0], a[1], a[2], a[3]) ||
        !RenderFX::GetStageBounds(t.character.get_ptr(), b[0], b[1], b[2], b[3]))
        return false;
    for (int k = 0; k < 4; ++k)
        if (std::fabs(a[k] - b[k]) > 1.f) return false;
    return true;
}
} // namespace

void MenuNavigator::PlaceFocus(T_SWFManager& movies) {
    swfplayer::smart_ptr<swfplayer::character> gone;
    T_SWFMovie* goneMovie = nullptr;
    if (m_focus && !FocusValid()) {
        if (m_focusMovie && m_focusMovie->IsLoaded() && m_focusMovie->GetMovieSerial() == m_focusSerial) {
            gone = m_focus;
            goneMovie = m_focusMovie;
        }
        SetFocus(nullptr, nullptr);
    }
    // The button shown in the gone focus's place takes the focus.
    const auto takesItsPlace = [&](const std::vector<Target>& targets) {
        for (const Target& t : targets)
            if (gone && t.movie == goneMovie && inItsPlace(gone.get_ptr(), t)) {
                SetFocus(t.movie, t.character.get_ptr());
                return true;
            }
        return false;
    };
    // A click that put another button in the focus's place (the language button naming the new
    // language) keeps the focus there under the mouse, so the next key goes on from it.
    if (!m_keyMode) {
        if (gone) takesItsPlace(CollectTargets(movies));
        return;
    }
    // Keys keep a focus on the page: a new page starts where it marks, and a pop-up's answer
    // takes the focus as it shows.
    const std::vector<Target> targets = CollectTargets(movies);
    const int32_t start = StartIndex(targets);
    swfplayer::character* answer = nullptr;
    if (start >= 0 && FocusRank(targets[static_cast<std::size_t>(start)].character.get_ptr()) == 0)
        answer = targets[static_cast<std::size_t>(start)].character.get_ptr();
    const bool newAnswer = answer && answer != m_popupAnswer.get_ptr();
    m_popupAnswer = answer;
    if (!newAnswer && takesItsPlace(targets)) return;
    if (start < 0) return;
    const Target& t = targets[static_cast<std::size_t>(start)];
    // A page shows its parts over a few frames: a focus the keys did not move goes on to a
    // better start that appears (the main action after the top bar's "Get more").
    const bool better = m_focus && m_focusPlaced && t.character != m_focus &&
                        FocusRank(t.character.get_ptr()) < FocusRank(m_focus.get_ptr());
    // A focus outside the targets (the page behind a pop-up that keeps the keys) moves too.
    const bool outside = m_focus && FocusIndex(targets) < 0;
    if (m_focus && !newAnswer && !better && !outside) return;
    SetFocus(t.movie, t.character.get_ptr());
    m_focusPlaced = true;
    zorvik::os::Log::writef(1, "menus: the page's focus starts on %s", t.name.c_str());
}

void MenuNavigator::Step(T_SWFManager& movies) {
    PlaceFocus(movies);
    if (m_hoverPending) ApplyHover(movies);
    std::vector<MenuKey> keys;
    keys.swap(m_keys);
    for (MenuKey key : keys) {
        ApplyKey(movies, key);
        PlaceFocus(movies);
    }
}
