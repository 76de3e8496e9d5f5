#include "menufx/RenderFXGame.h"

#include "swfplayer/as_environment.h"
#include "swfplayer/as_native.h"
#include "swfplayer/as_object.h"
#include "swfplayer/player.h"
#include "swfplayer/root.h"
#include "swfplayer/sprite_instance.h"

using namespace swfplayer;

namespace {

// The object that loaded the calling movie, or null (a dead player link or no owner).
RenderFXGame* caller(const fn_call& fn) {
    player* p = fn.env ? fn.env->get_player() : nullptr;
    RenderFX* owner = p ? p->get_owner() : nullptr;
    return dynamic_cast<RenderFXGame*>(owner);
}

// The argument's text (non-strings give ""), or null when it is absent.
const char* textArg(const fn_call& fn, int n) { return n < fn.nargs ? fn.arg(n).to_string() : nullptr; }

void nativePlaySound(const fn_call& fn) {
    RenderFXGame* game = caller(fn);
    if (!game) return;
    RenderFXGame::SoundRequest request;
    request.name = textArg(fn, 0);
    if (fn.nargs > 1) request.value = static_cast<float>(fn.arg(1).to_number());
    if (fn.nargs > 2) request.loop = fn.arg(2).to_bool();
    fn.result->set_bool(game->playSound(request));
}

void nativeStopSound(const fn_call& fn) {
    RenderFXGame* game = caller(fn);
    if (!game) return;
    RenderFXGame::SoundRequest request;
    request.name = textArg(fn, 0);
    fn.result->set_bool(game->stopSound(request));
}

void nativeGetString(const fn_call& fn) {
    RenderFXGame* game = caller(fn);
    if (!game) return;
    const char* text = nullptr;
    if (fn.nargs == 1)
        text = game->getString(nullptr, fn.arg(0).to_string());
    else if (fn.nargs == 2)
        text = game->getString(fn.arg(0).to_string(), fn.arg(1).to_string());
    else
        text = game->getString(nullptr, nullptr);
    smart_ptr<as_string_holder> holder(new as_string_holder(text ? text : ""));
    fn.result->set_shared_string(holder.get_ptr());
}

void nativeSetLanguage(const fn_call& fn) {
    RenderFXGame* game = caller(fn);
    if (!game) return;
    fn.result->set_bool(false);
    if (fn.nargs != 1) return;
    const rt_string language(fn.arg(0).to_string());
    if (!game->setLanguage(language.c_str())) return;
    game->SendChangeLanguage(language.c_str());
    fn.result->set_bool(true);
}

void nativePreloadGlyphs(const fn_call& fn) {
    RenderFXGame* game = caller(fn);
    if (!game) return;
    character* clip = nullptr;
    if (fn.nargs == 1) {
        as_object* obj = fn.arg(0).to_object();
        if (obj && obj->is(AS_CHARACTER)) clip = static_cast<character*>(obj);
    }
    fn.result->set_bool(game->PreloadGlyphs(clip));
}

void nativeGetKeyState(const fn_call& fn) {
    RenderFXGame* game = caller(fn);
    if (!game) return;
    RenderFXGame::KeyState state;
    if (fn.nargs > 0) state.a = static_cast<int>(fn.arg(0).to_number());
    if (fn.nargs > 1) state.b = static_cast<int>(fn.arg(1).to_number());
    fn.result->set_int(game->getKeyState(state));
}

void nativeGetCursorState(const fn_call& fn) {
    RenderFXGame* game = caller(fn);
    if (!game) return;
    const double n = fn.nargs == 1 ? fn.arg(0).to_number() : 0.0;
    const int index = n >= 0 && n < RenderFX::CONTROLLER_COUNT ? static_cast<int>(n) : -1;
    as_object* state = game->getCursorState(index);
    if (state) fn.result->set_as_object(state);
    else fn.result->set_undefined();
}

void gameData(const fn_call& fn, bool set) {
    RenderFXGame* game = caller(fn);
    if (!game) return;
    const rt_string name(fn.nargs > 0 ? fn.arg(0).to_string() : "");
    const as_value value = fn.nargs > 1 ? fn.arg(1) : as_value();
    const char* namePtr = fn.nargs > 0 ? name.c_str() : nullptr;
    fn.result->set_bool(set ? game->setGameData(namePtr, value) : game->getGameData(namePtr, value));
}

void nativeGetGameData(const fn_call& fn) { gameData(fn, false); }
void nativeSetGameData(const fn_call& fn) { gameData(fn, true); }

} // namespace

void RenderFXGame::RegisterNatives() {
    register_native_function("playSound", nativePlaySound);
    register_native_function("stopSound", nativeStopSound);
    register_native_function("getString", nativeGetString);
    register_native_function("setLanguage", nativeSetLanguage);
    register_native_function("preloadGlyphs", nativePreloadGlyphs);
    register_native_function("getKeyState", nativeGetKeyState);
    register_native_function("getCursorState", nativeGetCursorState);
    register_native_function("getGameData", nativeGetGameData);
    register_native_function("setGameData", nativeSetGameData);
}

RenderFXGame::RenderFXGame() {
    SetListener(this);
    SetFlags(FLAG_NO_ANIMATION);
    for (int i = 1; i < CONTROLLER_COUNT; i++) SetControllerEnabled(i, false);
    RegisterNatives();
}

RenderFXGame::~RenderFXGame() { ReleaseCursorStates(); }

void RenderFXGame::ReleaseCursorStates() {
    m_nameX = m_nameY = m_nameState = nullptr;
    m_cursorStates.clear();
}

void RenderFXGame::Unload() {
    ReleaseCursorStates();
    RenderFX::Unload();
}

void RenderFXGame::UpdateCursor(const Cursor& cursor, int index) {
    if (!ValidController(index, "UpdateCursor")) return;
    const int wasDown = m_controllers[index].cursor.down;
    const unsigned serial = m_movieSerial;
    RenderFX::UpdateCursor(cursor, index);
    if (cursor.down == wasDown || serial != m_movieSerial) return;
    const as_value args[2] = {as_value(index), as_value(cursor.down)};
    InvokeMethod(GetRootMovie(), "onReceiveCursorState", args, 2);
}

bool RenderFXGame::playSound(const SoundRequest&) { return false; }
bool RenderFXGame::stopSound(const SoundRequest&) { return false; }
const char* RenderFXGame::getString(const char*, const char*) { return nullptr; }
bool RenderFXGame::setLanguage(const char*) { return false; }
int RenderFXGame::getKeyState(const KeyState&) { return 0; }
bool RenderFXGame::getGameData(const char*, const as_value&) { return false; }
bool RenderFXGame::setGameData(const char*, const as_value&) { return false; }
void RenderFXGame::OnFlashMouseEvent(const RenderFXEvent&) {}
void RenderFXGame::MenuHook() {}
bool RenderFXGame::MenuQuery() { return true; }
void RenderFXGame::OnEvent(RenderFXEvent&) {}
void RenderFXGame::OnFSCommand(const char*, const char*) {}
bool RenderFXGame::AcceptEvent(RenderFXEvent&) { return true; }

as_object* RenderFXGame::getCursorState(int index) {
    if (index < 0 || index >= CONTROLLER_COUNT || !m_player || !m_root) return nullptr;
    player* p = m_player.get_ptr();
    if (m_cursorStates.empty()) {
        for (int i = 0; i < CONTROLLER_COUNT; i++) m_cursorStates.push_back(smart_ptr<as_object>(new as_object(p)));
        m_nameX = p->get_string_table()->intern("x");
        m_nameY = p->get_string_table()->intern("y");
        m_nameState = p->get_string_table()->intern("state");
    }
    const Cursor& cursor = m_controllers[index].cursor;
    float x = cursor.x, y = cursor.y;
    m_root->screen_to_stage(&x, &y);
    as_object* state = m_cursorStates[index].get_ptr();
    state->set_member(*m_nameX, as_value(static_cast<double>(x)));
    state->set_member(*m_nameY, as_value(static_cast<double>(y)));
    state->set_member(*m_nameState, as_value(cursor.down));
    return state;
}

void RenderFXGame::SendKeyState(const KeyState& state) {
    const as_value args[3] = {as_value(state.a), as_value(state.b), as_value(state.c)};
    InvokeMethod(GetRootMovie(), "onReceiveKeyState", args, 3);
}

void RenderFXGame::SendChangeLanguage(const char* language) {
    smart_ptr<as_string_holder> holder(new as_string_holder(language ? language : ""));
    as_value arg;
    arg.set_shared_string(holder.get_ptr());
    // Held: the handlers may remove clips, or unload the movie (then the rest is not called).
    smart_ptr<player> keep(m_player);
    const unsigned serial = m_movieSerial;
    array<smart_ptr<character>> clips;
    for (character* ch : FindCharacters(GetRootMovie(), nullptr, 0))
        if (ch->is(AS_SPRITE)) clips.push_back(smart_ptr<character>(ch));
    for (const smart_ptr<character>& ch : clips) {
        if (serial != m_movieSerial) break;
        InvokeMethod(ch.get_ptr(), "onChangeLanguage", &arg, 1);
    }
}
