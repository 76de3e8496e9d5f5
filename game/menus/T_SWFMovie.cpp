/*
 * Answers the calls a menu movie makes into the game and hands its mouse events to the current
 * Game. Sound requests go first to the installed hooks and then to the sound manager, while text
 * keys go to the text manager. Nearly every path looks its singleton up afresh and tests it for
 * null, so a movie can play with no Game present. A language change touches texts, fonts, profile,
 * movies and game state in that order. The two size methods tell how large a surface the movie
 * draws on.
 */
#include "menus/T_SWFMovie.h"

#include "menus/FlashDataBase.h"
#include "menus/SWFTables.h"
#include "menus/T_SWFManager.h"
#include "menus/TextManager.h"

#include "core/BaseState.h"
#include "core/Game.h"
#include "core/GameAccessors.h"
#include "core/InputKind.h"
#include "profile/ProfileManager.h"
#include "sound/SoundManager.h"

#include "IDevice.h"
#include "video/IRenderTarget.h"
#include "video/IVideoDriver.h"

#include "swfplayer/as_object.h"

#include <algorithm>
#include <cstring>

namespace {

// The longest pack name a key may carry.
constexpr std::size_t kMaxPackName = 63;

SoundManager* gameSound() {
    Game* game = Game::GetInstance();
    return game ? game->GetSoundManager() : SoundManager::FindInstance();
}

namespace swf_movie {
zorvik::video::IVideoDriver* gameDriver() {
    Game* game = Game::GetInstance();
    zorvik::IDevice* device = game ? game->GetDevice() : nullptr;
    return device ? device->getVideoDriver() : nullptr;
}
} // namespace swf_movie

namespace swf_movie {
// Gives 0 without a Game, which leaves the size factor below at 1.
int32_t deviceModel() {
    Game* game = Game::GetInstance();
    return game ? game->m_nDeviceModel : 0;
}
} // namespace swf_movie

} // namespace

// One table shared by all movies, built at the first call; it is read again at each request, so a
// changed entry counts from the next sound.
MenuSoundHooks& GetMenuSoundHooks() {
    static MenuSoundHooks hooks;
    return hooks;
}

T_SWFMovie::T_SWFMovie() {
    for (int i = 0; i < CONTROLLER_COUNT; ++i) SetControllerEnabled(i, true);
}

T_SWFMovie::~T_SWFMovie() = default;

bool T_SWFMovie::playSound(const SoundRequest& request) {
    const MenuSoundHooks& hooks = GetMenuSoundHooks();
    const char* name = request.name ? request.name : "";
    // Lookup and playback are replaced independently: with only findSound set, its id goes to the
    // real sound manager.
    const int32_t id = hooks.findSound ? hooks.findSound(name) : SoundManager::FindSoundId(name);
    if (id == -1) return false;
    if (hooks.play) {
        hooks.play(id, request.loop);
        return true;
    }
    SoundManager* sound = gameSound();
    if (!sound) return false;
    sound->PlaySound(id, request.loop, 0, false);
    return true;
}

bool T_SWFMovie::stopSound(const SoundRequest& request) {
    const MenuSoundHooks& hooks = GetMenuSoundHooks();
    const char* name = request.name ? request.name : "";
    // A null or empty name means every sound, so this must come before the lookup.
    if (*name == 0) {
        if (hooks.stopAll) {
            hooks.stopAll();
        } else if (SoundManager* sound = gameSound()) {
            sound->StopAllSounds();
        }
        return true;
    }
    const int32_t id = hooks.findSound ? hooks.findSound(name) : SoundManager::FindSoundId(name);
    // An unknown name still counts as done, whereas playSound reports false for it.
    if (id == -1) return true;
    if (hooks.stop) {
        hooks.stop(id, 50);
    } else if (SoundManager* sound = gameSound()) {
        sound->StopSound(id, 50, -1);
    }
    return true;
}

const char* T_SWFMovie::getString(const char* group, const char* id) {
    (void)group;
    // The returned pointer is into m_string, so each call overwrites the previous answer.
    m_string.clear();
    if (!id) return m_string.c_str();
    const char* colon = std::strchr(id, ':');
    // Only the first colon splits: "a:b:c" is text "b:c" of pack "a".
    if (!colon || static_cast<std::size_t>(colon - id) > kMaxPackName) return m_string.c_str();
    const std::string pack(id, colon);
    TextManager* texts = TextManager::GetInstance();
    // The wording of the input in use, where the packs have one.
    const char* text = nullptr;
    // With a suffix, the text's name plus suffix is tried first; a null result falls through to
    // the plain name.
    if (const char* suffix = InputWordingSuffix(); texts && *suffix)
        text = texts->GetTextByName(pack.c_str(), (std::string(colon + 1) + suffix).c_str());
    if (!text && texts) text = texts->GetTextByName(pack.c_str(), colon + 1);
    if (text) m_string = text;
    return m_string.c_str();
}

bool T_SWFMovie::setLanguage(const char* language) {
    TextManager* texts = TextManager::GetInstance();
    // The new packs are loaded before the broadcast and the state's callback, so texts fetched
    // from there are already in the new language.
    if (texts) {
        texts->SetLanguageByName(language);
        texts->LoadPacks(1);
    }
    RenderFX::ClearFonts();
    if (Profile* profile = GetCurrentProfile()) {
        // Read after SetLanguageByName, so the profile saves the index now in force, or 0 without
        // a text manager.
        profile->SetLanguage(texts ? texts->GetLanguageIndex() : 0);
        if (ProfileManager* profiles = ProfileManager::FindInstance()) profiles->Save();
    }
    if (T_SWFManager* manager = T_SWFManager::FindInstance()) manager->BroadcastLanguageChange(language);
    if (Game* game = Game::GetInstance()) {
        if (BaseState* state = game->GetCurrentState()) state->OnLanguageChanged();
        game->RestartPushRegistration();
    }
    return true;
}

int T_SWFMovie::getKeyState(const KeyState& state) {
    (void)state;
    return 0;
}

bool T_SWFMovie::getGameData(const char* name, const swfplayer::as_value& value) {
    return BindScreenVariables(name, value);
}

bool T_SWFMovie::setGameData(const char* name, const swfplayer::as_value& value) {
    swfplayer::as_object* object = value.to_object();
    FlashDataBase* data = FlashDataBase::ManageInstance();
    // Stored before the event goes out, so a handler reading the data base finds the new values;
    // the result reports the copy alone.
    const bool copied = data->SetFromObject(name, object);
    if (Game* game = Game::GetInstance()) game->OnFlashEvent(name, object);
    return copied;
}

void T_SWFMovie::ForwardMouseEvent(RenderFXEvent& event) {
    Game* game = Game::GetInstance();
    if (!game) return;
    // The game works on a copy and only its handled flag comes back; without a Game the flag stays
    // as it was.
    MenuEvent record(event);
    game->OnFlashMouseEvent(&record);
    event.handled = record.handled;
}

void T_SWFMovie::OnFlashMouseEvent(const RenderFXEvent& event) {
    // The event is const here, so the handled answer ends with this copy.
    RenderFXEvent copy = event;
    ForwardMouseEvent(copy);
}

void T_SWFMovie::OnEvent(RenderFXEvent& event) { ForwardMouseEvent(event); }

int32_t T_SWFMovie::GetTargetWidth() const {
    if (m_b2D || !m_pRecord) {
        zorvik::video::IVideoDriver* driver = swf_movie::gameDriver();
        zorvik::video::IRenderTarget* target = driver ? driver->getCurrentRenderTarget() : nullptr;
        return target ? target->getSize().Width : 0;
    }
    const float scale = swf_movie::deviceModel() == 12 ? 4.0f : 1.0f;
    // On model 12 a row width of 400 gives 1600, while 600 gives 2400 and is cut to 2048.
    return std::min(static_cast<int32_t>(static_cast<float>(m_pRecord->width) * scale), 2048);
}

int32_t T_SWFMovie::GetTargetHeight() const {
    if (m_b2D || !m_pRecord) {
        zorvik::video::IVideoDriver* driver = swf_movie::gameDriver();
        zorvik::video::IRenderTarget* target = driver ? driver->getCurrentRenderTarget() : nullptr;
        return target ? target->getSize().Height : 0;
    }
    // Decided ahead of the model factor and the cap: a row height of 900 gives 1800 here even on
    // model 12, where the lines below would give 1536.
    if (sDriverType == 1) return m_pRecord->height * 2;
    const float scale = swf_movie::deviceModel() == 12 ? 4.0f : 1.0f;
    return std::min(static_cast<int32_t>(static_cast<float>(m_pRecord->height) * scale), 1536);
}
