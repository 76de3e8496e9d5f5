/*
 * Shows the player's pending unlocks one at a time in a Flash movie, with a 3D model when the
 * unlock is a car. Activate loads the scene, its camera and one light, sorts the pending list and
 * hands the first entry to ShowUnlock; button clicks then arrive in OnFlashEvent, which shows the
 * next entry, drops the rest, buys the car or leaves. ShowUnlock copies the entry into
 * m_resumeEntry, which the purchase and the return from the store both work on. The car is drawn
 * from a display callback while the movie renders, and stays hidden otherwise.
 */
#include "menus/UnlocksPage.h"

#include "menus/AStorePage.h"
#include "menus/CareerNatives.h"
#include "menus/FlashCharacterRect.h"
#include "menus/FlashDataBase.h"
#include "menus/GarageLoader.h"
#include "menus/T_SWFManager.h"
#include "menus/T_SWFMovie.h"
#include "menus/TextManager.h"
#include "menus/TuningKits.h"

#include "core/Game.h"
#include "core/StateFactory.h"
#include "profile/CareerManager.h"
#include "profile/Profile.h"
#include "profile/ProfileManager.h"
#include "profile/UnlockManager.h"
#include "race/CarManager.h"
#include "race/CarPackFormat.h"
#include "race/RaceCar.h"
#include "render/GameSceneManager.h"
#include "render/SceneUtilities.h"
#include "sound/SoundManager.h"
#include "track/TrackList.h"

#include "IDevice.h"
#include "collada/CCameraSceneNode.h"
#include "os.h"
#include "quaternion.h"
#include "scene/CLightSceneNode.h"
#include "scene/ICameraSceneNode.h"
#include "scene/ISceneManager.h"
#include "scene/ISceneNode.h"
#include "swfplayer/as_object.h"
#include "swfplayer/character.h"
#include "swfplayer/ref_counted.h"
#include "video/CTextureManager.h"
#include "video/IRenderTarget.h"
#include "video/IVideoDriver.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace zorvik;

namespace {

constexpr const char* kSceneFile = "unlock.bdae";
constexpr const char* kCarCharacter = "RenderUnlockedCar";
constexpr const char* kScreenCharacter = "screen";
constexpr int32_t kPackUnlockable = 9;

// Values compared with the index that GetButtonIndex reports for a "buttonClick" event; other
// indices do nothing but end a planned return to a car.
enum Button : int32_t { kBackToMain = 70, kNext = 71, kSkip = 72, kBuy = 73 };

// Car parameters read here.
enum CarParam : int {
    kParamId = 0,
    kParamPrice = 5,
    kParamVoiceKind = 13,
};
constexpr int32_t kCarBought = 3;

// Generator state shared by SetRandomSeed and NextRandom. It starts at 0, so until a seed is set
// the sequence of voice choices is the same.
uint32_t sVoiceSeed = 0;

// The pack sits in the upper half of the id and the index in the lower 16 bits: pack 9, index 5
// gives 589829.
int32_t unlockTextId(int32_t pack, int32_t index) { return pack << 16 | index; }

// Never returns null, so callers can build a std::string from the result directly; a negative id,
// a missing manager and a missing text all end as the empty string.
const char* text(int32_t id) {
    TextManager* texts = TextManager::GetInstance();
    const char* t = texts && id >= 0 ? texts->GetText(id) : nullptr;
    return t ? t : "";
}

FlashDataBase* flash() { return FlashDataBase::ManageInstance(); }
int var(const char* name) { return FlashDataBase::FindVariable(name); }
void setString(const char* name, const std::string& value) { flash()->SetString(var(name), value.c_str()); }
void setInt(const char* name, int32_t value) { flash()->SetInt(var(name), value); }

// Without a TextManager the amount is shown as plain digits.
std::string moneyText(int32_t amount) {
    std::string out;
    if (TextManager* texts = TextManager::GetInstance())
        texts->FormatMoney(amount, out, 2);
    else
        out = std::to_string(amount);
    return out;
}

void appendSeparated(std::string& out, const char* appended) {
    if (TextManager* texts = TextManager::GetInstance())
        texts->AppendText(out, appended);
    else
        out += std::string(" ") + (appended ? appended : "");
}

int32_t profileMoney() {
    Profile* profile = GetCurrentProfile();
    return profile ? profile->m_money : 0;
}

// An installed hook replaces the sound manager entirely; the early return keeps the sound from
// being played twice.
void play(int32_t id) {
    const UnlocksPageHooks& hooks = GetUnlocksPageHooks();
    if (hooks.play) {
        hooks.play(id);
        return;
    }
    if (SoundManager* sound = SoundManager::FindInstance()) sound->PlaySound(id, false, 0, false);
}

bool playing(int32_t id) {
    const UnlocksPageHooks& hooks = GetUnlocksPageHooks();
    if (hooks.isPlaying) return hooks.isPlaying(id);
    SoundManager* sound = SoundManager::FindInstance();
    return sound && sound->IsSoundPlaying(id, -1);
}

// The first-time line when the profile has not heard it (marking it heard), else the later one.
int32_t chooseVoice(int32_t first, int32_t later) {
    // Without a profile the later line is chosen and nothing is marked. The mark is only set on
    // the profile here; this function does not save it.
    Profile* profile = GetCurrentProfile();
    if (profile && !profile->IsVoicePlayed(first)) {
        profile->SetVoicePlayed(first);
        return first;
    }
    return later;
}

T_SWFMovie* unlockMovie() {
    T_SWFManager* movies = T_SWFManager::FindInstance();
    return movies ? movies->GetMovie(GP_Unlocks::kMovie) : nullptr;
}

GameSceneManager* sceneManager() {
    Game* game = Game::GetInstance();
    return dynamic_cast<GameSceneManager*>(game ? game->GetSceneManager() : nullptr);
}

void changeState(int32_t id) {
    if (Game* game = Game::GetInstance()) game->ChangeState(id, false, true);
}

// Registered by ShowUnlock with the page as user pointer. The static_cast checks nothing, so no
// other type may be registered with this callback.
void drawUnlockedCarCallback(const swfplayer::display_info& info, void* user) {
    auto* page = static_cast<GP_Unlocks*>(user);
    if (!page) return;
    // A character without bounds on the target (no shapes of its own) draws the car unclipped.
    GP_Unlocks::ScreenRect clip{};
    page->DrawUnlockedCar(CharacterScreenRect(info, clip) ? &clip : nullptr);
}

// The first 'daec' node of the subtree, depth first.
scene::ICameraSceneNode* findCamera(scene::ISceneNode* node) {
    // Lets Activate pass in a scene that failed to load; the camera is then simply null.
    if (!node) return nullptr;
    if (node->getType() == collada::CCameraSceneNode::Type) return dynamic_cast<scene::ICameraSceneNode*>(node);
    for (scene::ISceneNode* child : node->getChildren())
        if (scene::ICameraSceneNode* found = findCamera(child)) return found;
    return nullptr;
}

// A name longer than 255 characters is cut by snprintf rather than overrunning the buffer.
std::string carName(const CarManager& cars, int32_t index) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, "%s %s", cars.GetCarText(index, 1, 0), cars.GetCarText(index, 1, 1));
    return buffer;
}

// The figure of a statistic as the screen shows it, a dash for a car without it.
std::string figureText(const CarManager& cars, int32_t index, int32_t stat) {
    float figure = 0.f;
    return CarStatFigure(cars, index, stat, figure) ? FormatKitStatValue(stat, figure) : std::string("-");
}

// The car's statistics: the Flash data and the members of the unlock object. The four shown in
// order: top speed, acceleration, grip, nitro speed.
void fillCarData(const CarManager& cars, int32_t index, swfplayer::as_object* object) {
    // The position in stats ties the outputs together: k = 0 is top speed and fills car_stat_1,
    // value1, title1 and string1. Changing the order means changing the titles below as well.
    auto param = [&](int n) { return cars.GetCarParam(index, n); };
    using namespace carfiles;
    const int stats[4] = {kStatTopSpeed, kStatAcceleration, kStatGrip, kStatNitroSpeed};
    setString("car_name", carName(cars, index));
    char name[16];
    for (int k = 0; k < 4; ++k) {
        std::snprintf(name, sizeof name, "car_stat_%d", k + 1);
        setInt(name, param(kParamStats + stats[k]));
    }
    setInt("car_stat_5", 0);
    // A car the player owns already has nothing to buy.
    flash()->SetBool(var("buy_now"), cars.GetCarState(index) != kCarBought);
    setString("car_price", moneyText(param(kParamPrice)));
    // Without the movie's object the Flash variables above are all that is filled in.
    if (!object) return;
    swfplayer::as_object& unlock = *object;

    // The "value" members carry the raw car parameters as numbers, while the "string" members
    // further down carry the same statistics as formatted figures with units.
    for (int k = 0; k < 4; ++k) {
        std::snprintf(name, sizeof name, "value%d", k + 1);
        unlock.set_member(name, swfplayer::as_value(static_cast<double>(param(kParamStats + stats[k]))));
    }
    const bool miles = SpeedsInMiles();
    std::string acceleration = miles ? "0 - 60" : "0 - 100";
    appendSeparated(acceleration, text(unlockTextId(textpacks::kPackGeneral, miles ? 203 : 202)));
    auto textValue = [](const std::string& t) {
        swfplayer::as_value v;
        v.set_string(t.c_str());
        return v;
    };
    // The text indices do not run in title order: grip, the third title, uses 279 and nitro speed,
    // the fourth, uses 278.
    unlock.set_member("title1", textValue(text(unlockTextId(textpacks::kPackGeneral, 277))));
    unlock.set_member("title2", textValue(acceleration));
    unlock.set_member("title3", textValue(text(unlockTextId(textpacks::kPackGeneral, 279))));
    unlock.set_member("title4", textValue(text(unlockTextId(textpacks::kPackGeneral, 278))));
    // Kept outside the loop because the log line below prints the same four texts.
    std::string shown[4];
    for (int k = 0; k < 4; ++k) {
        std::snprintf(name, sizeof name, "string%d", k + 1);
        shown[k] = figureText(cars, index, stats[k]);
        unlock.set_member(name, textValue(shown[k]));
    }
    os::Log::writef(1, "GP_Unlocks: car %d, %s: %s, %s, %s, %s (%s)", param(kParamId), carName(cars, index).c_str(),
                    shown[0].c_str(), shown[1].c_str(), shown[2].c_str(), shown[3].c_str(),
                    moneyText(param(kParamPrice)).c_str());
    unlock.set_member("generalTitle", textValue(text(unlockTextId(kPackUnlockable, 10))));
}

// The track's name text through its number in the track list; "" for an unknown track.
std::string trackName(int32_t trackId) {
    // Two lookups: the track id gives the index in the track list, and the first header word of
    // that track gives its text row. A miss at either step leads to the empty string.
    TrackList* tracks = TrackList::FindInstance();
    const int32_t index = tracks ? tracks->FindTrack(trackId) : -1;
    const TrackTextRow* row = index >= 0 ? FindTrackTextRow(tracks->GetHeaderWord(index, 0)) : nullptr;
    return row ? text(row->name) : "";
}

std::string cupName(int32_t cupId) {
    CareerManager* career = CareerManager::FindInstance();
    const int32_t index = career ? career->FindCup(cupId) : -1;
    return index >= 0 ? text(career->GetCupNameText(index)) : "";
}

} // namespace

// The hooks are created on the first call and handed out by reference, so a hook set through it
// takes effect at the next play or playing call.
UnlocksPageHooks& GetUnlocksPageHooks() {
    static UnlocksPageHooks hooks;
    return hooks;
}

void GP_Unlocks::SetRandomSeed(uint32_t seed) { sVoiceSeed = seed; }

// Linear congruential generator that relies on unsigned 32-bit wraparound. Only the upper 16 bits
// are returned, since the low bits of such a generator repeat after short periods; results lie in
// 0..65535. From seed 0 the first result is 1196435762 >> 16 = 18256.
uint32_t GP_Unlocks::NextRandom() {
    sVoiceSeed = sVoiceSeed * 389569705u + 1196435762u;
    return sVoiceSeed >> 16;
}

// Null when slot 19 is empty or holds a page of another type, so callers must test the result.
GP_Unlocks* GP_Unlocks::Find() { return dynamic_cast<GP_Unlocks*>(sGamePages[19]); }

void SetUnlocksReturnState(int32_t stateId) {
    if (GP_Unlocks* page = GP_Unlocks::Find()) page->SetReturnState(stateId);
}

// Both helpers reset their pointers to null, so running them again after Deactivate does no harm.
// The car goes first because its node hangs under the unlock scene.
GP_Unlocks::~GP_Unlocks() {
    DeleteCar();
    RemoveUnlockScene();
}

// The flag is kept apart from the state, so no state id has to stand for "none". Leave uses the
// request once; the back-to-main button discards it.
void GP_Unlocks::SetReturnState(int32_t stateId) {
    m_returnState = stateId;
    m_bReturnPending = true;
}

void GP_Unlocks::Activate() {
    GameSceneManager* manager = sceneManager();
    if (manager) {
        // A scene kept from an earlier visit goes first: one unlock scene, one light.
        RemoveUnlockScene();
        m_unlockScene = manager->AddColladaScene(nullptr, kSceneFile, 1, nullptr, nullptr, nullptr, false);
        if (!m_unlockScene) os::Log::writef(2, "GP_Unlocks: %s did not load; no car is drawn", kSceneFile);
        m_camera = findCamera(m_unlockScene);
        scene::ISceneNode* root = manager->getRootSceneNode();
        // Must run before the new light is added under the same root, or it would take that one
        // away too.
        RemoveLightSceneNodes(root);
        auto* light = new scene::CLightSceneNode(-1, core::vector3df(0.f, 0.f, 0.f), video::SColorf(1.f, 1.f, 1.f, 1.f),
                                                 100000.f);
        video::CLight& data = light->getLight();
        data.Type = video::ELT_DIRECTIONAL;
        data.AmbientColor = video::SColorf(1.f, 1.f, 1.f, 1.f);
        data.SpecularColor = video::SColorf(0.f, 0.f, 0.f, 0.f);
        data.Attenuation = core::vector3df(1.f, 0.f, 0.f);
        root->addChild(light);
        // m_light keeps the reference that came with new; RemoveUnlockScene drops it.
        m_light = light;
        if (m_camera) manager->setActiveCamera(m_camera);
    }
    UnlockManager* unlocks = UnlockManager::ManageInstance();
    if (m_bResumeCar && m_resumeEntry.type == UnlockManager::kCar) {
        // Back from the store the player went to for the car's money: the same car again, and the
        // unlocks still to show (the menus' scene set-up drops the pending list).
        m_bResumeCar = false;
        // Only entries that are not pending already are added back, compared by type and id. With
        // a kit and a cup kept and the cup still pending, only the kit is added, so nothing is
        // shown twice.
        for (const UnlockInfos& kept : m_resumeRest) {
            const std::vector<UnlockInfos>& now = unlocks->Pending();
            if (std::none_of(now.begin(), now.end(),
                             [&](const UnlockInfos& e) { return e.type == kept.type && e.id == kept.id; }))
                unlocks->AddPending(kept.type, kept.id);
        }
        m_resumeRest.clear();
        unlocks->SortPending();
        // A copy, because ShowUnlock assigns its argument to m_resumeEntry. Nothing is popped on
        // this path: this car already left the pending list when it was first shown.
        const UnlockInfos entry = m_resumeEntry;
        ShowUnlock(*this, &entry);
        return;
    }
    m_bResumeCar = false;
    m_resumeRest.clear();
    // Sorting comes first, as it decides which entry is the first. The entry is popped only after
    // ShowUnlock has copied it; with a null entry it returns false and the list is left alone.
    unlocks->SortPending();
    if (ShowUnlock(*this, unlocks->GetFirstPending())) unlocks->PopFirstPending();
}

void GP_Unlocks::Update(int dtMs) {
    (void)dtMs;
    // Money a store pack brought while the screen shows (the prompt of a car's purchase).
    if (const int32_t money = profileMoney(); money != m_shownMoney) {
        m_shownMoney = money;
        setString("career_cash", moneyText(money));
    }
    // The car's name waits until the unlock line has ended. 186 to 190 together with
    // kFirstCarVoice are the lines ShowUnlock can start for a car.
    if (playing(kFirstCarVoice)) return;
    for (int32_t id = 186; id <= 190; ++id)
        if (playing(id)) return;
    CarManager* cars = CarManager::FindInstance();
    Profile* profile = GetCurrentProfile();
    // A car whose model could not be built leaves m_car null and gets no name line.
    if (!m_car || !cars || !profile || m_carIndex < 0 || m_carIndex >= cars->GetCarCount()) return;
    // Each car has its own line at the base plus its id parameter, so a car with id 7 uses base +
    // 7. It is marked as played before it starts, so the next frame does not start it again.
    const int32_t line = kCarNameVoiceBase + cars->GetCarParam(m_carIndex, kParamId);
    if (profile->IsVoicePlayed(line)) return;
    profile->SetVoicePlayed(line);
    play(line);
}

void GP_Unlocks::OnFlashEvent(const char* name, swfplayer::as_object* arguments) {
    (void)arguments;
    if (!name || std::strcmp(name, "buttonClick") != 0) return;
    UnlockManager* unlocks = UnlockManager::ManageInstance();
    const int32_t button = flash()->GetButtonIndex(FV_BUTTON_CLICK);
    // Any other button means the player has moved on from the car, so a later Activate must not
    // bring it back.
    if (button != kBuy) {
        m_bResumeCar = false;
        m_resumeRest.clear();
    }
    switch (button) {
    case kBackToMain:
        // The return state belonged to this visit; a later one goes its own way.
        m_bReturnPending = false;
        changeState(3);
        break;
    case kNext:
        // ShowUnlock returns false once there is no entry left, and the same button then leaves
        // the screen.
        if (ShowUnlock(*this, unlocks->GetFirstPending()))
            unlocks->PopFirstPending();
        else
            Leave();
        break;
    case kSkip:
        unlocks->ClearPending();
        Leave();
        break;
    case kBuy:
        BuyShownCar();
        break;
    default:
        break;
    }
}

// Returns true when the car is owned at the end, which includes a car that was owned before the
// call and costs nothing. False means no purchase took place, for instance because the store's
// prompt was opened.
bool GP_Unlocks::BuyShownCar() {
    CarManager* cars = CarManager::FindInstance();
    Profile* profile = GetCurrentProfile();
    if (!cars || !profile || m_resumeEntry.type != UnlockManager::kCar) return false;
    // The entry's car, whether or not its model could be built for the screen.
    const int32_t index = cars->GetCarIndexById(m_resumeEntry.id);
    if (index < 0) return false;
    const int32_t price = cars->GetCarParam(index, kParamPrice);
    if (cars->GetCarState(index) != kCarBought) {
        // Too little money: the store's prompt says what is missing and offers the pack; the car
        // comes back when the store page returns here.
        if (AskForMoneyToBuyCar(price)) {
            m_bResumeCar = true;
            // The shown car was popped earlier, so this copy holds only the unlocks after it;
            // Activate merges them back in.
            if (UnlockManager* unlocks = UnlockManager::FindInstance()) m_resumeRest = unlocks->Pending();
            return false;
        }
        cars->BuyCar(index);
        // Success is read from the car's state after the purchase, and only then is the profile
        // saved.
        if (cars->GetCarState(index) != kCarBought) return false;
        os::Log::writef(1, "GP_Unlocks: car %d bought for %d", m_resumeEntry.id, price);
        if (ProfileManager* profiles = ProfileManager::FindInstance()) profiles->Save();
    }
    flash()->SetBool(var("buy_now"), false);
    // Keeps Update from writing the same amount again in the next frame.
    m_shownMoney = profileMoney();
    setString("career_cash", moneyText(m_shownMoney));
    if (T_SWFManager* movies = T_SWFManager::FindInstance()) {
        // The total is passed as plain digits, unlike "career_cash", which gets the formatted
        // text.
        const swfplayer::as_value total(std::to_string(static_cast<uint32_t>(profileMoney())).c_str());
        movies->CallMethod(kResultMovie, kScreenCharacter, "new_career_total", &total, 1);
    }
    return true;
}

void GP_Unlocks::Leave() {
    if (m_bReturnPending) {
        m_bReturnPending = false;
        changeState(m_returnState);
        return;
    }
    // Without a requested return state the career decides: 52 while a next event is found, 53 when
    // there is none or no career manager exists.
    CareerManager* career = CareerManager::FindInstance();
    int32_t cup = -1;
    changeState(career && career->FindNextEvent(cup, true) >= 0 ? 52 : 53);
}

void GP_Unlocks::Deactivate() {
    DeleteCar();
    RemoveUnlockScene();
}

// Setting the index to -1 along with the pointer keeps Update from naming a car that is gone.
void GP_Unlocks::DeleteCar() {
    delete m_car;
    m_car = nullptr;
    m_carIndex = -1;
}

void GP_Unlocks::RemoveUnlockScene() {
    GameSceneManager* manager = sceneManager();
    // The camera belongs to the scene removed below, so the manager must let go of it first. A
    // camera that something else has made active is left in place.
    if (manager && m_camera && manager->getActiveCamera() == m_camera) manager->setActiveCamera(nullptr);
    m_camera = nullptr;
    if (m_light) {
        // The light may have been detached already, hence the test of its parent. The page's own
        // reference keeps it alive through remove() until the drop.
        if (m_light->getParent()) m_light->remove();
        m_light->drop();
        m_light = nullptr;
    }
    if (m_unlockScene) {
        // Only a scene still directly under the root goes through the manager; otherwise, or
        // without a manager, it is detached here and its reference dropped.
        if (manager && m_unlockScene->getParent() == manager->getRootSceneNode()) {
            manager->RemoveSceneNode(m_unlockScene, nullptr);
        } else {
            if (m_unlockScene->getParent()) m_unlockScene->remove();
            m_unlockScene->drop();
        }
        m_unlockScene = nullptr;
    }
}

// The previous car is deleted before the textures are cleared and the next model is built, so the
// page never holds two cars at once. If the build fails, m_car stays null and m_carIndex stays -1,
// but the entry can still be bought.
void GP_Unlocks::ShowCar(int32_t carIndex) {
    DeleteCar();
    Game* game = Game::GetInstance();
    IDevice* device = game ? game->GetDevice() : nullptr;
    if (video::IVideoDriver* driver = device ? device->getVideoDriver() : nullptr) {
        if (video::CTextureManager* textures = driver->getTextureManager()) {
            textures->removeUnusedFallbackTextures();
            textures->removeAllTextures(false);
        }
    }
    m_car = GarageLoader::Get().Factory().Build(carIndex, nullptr);
    if (!m_car) {
        os::Log::writef(2, "GP_Unlocks: car %d could not be built", carIndex);
        return;
    }
    m_carIndex = carIndex;
    scene::ISceneNode* node = m_car->GetNode();
    // The node joins the unlock scene, so that scene must be loaded before a car is shown.
    if (node && m_unlockScene) m_unlockScene->addChild(node);
    m_car->SetBodyVisible(false);
    if (RaceCar* car = m_car->GetRaceCar()) {
        car->m_lod = CarModel::kLodHigh;
        car->UpdateVisibility(0);
    }
    // Hidden until the movie draws it.
    m_car->SetNodeVisible(false);
}

void GP_Unlocks::DrawUnlockedCar(const ScreenRect* clip) {
    Game* game = Game::GetInstance();
    IDevice* device = game ? game->GetDevice() : nullptr;
    video::IVideoDriver* driver = device ? device->getVideoDriver() : nullptr;
    if (!driver) return;
    // What was drawn earlier in the frame must not hide the car by its depth values. This happens
    // even when there is no car to draw.
    driver->clearBuffers(video::ECB_DEPTH);
    scene::ISceneNode* node = m_car ? m_car->GetNode() : nullptr;
    GameSceneManager* manager = sceneManager();
    if (!node || !manager) return;
    node->setVisible(true);
    // Position and rotation are applied anew at each draw, so a change to the page's values shows
    // the next time the movie draws the car.
    node->setPosition(core::vector3df(m_carPosition[0], m_carPosition[1], m_carPosition[2]));
    core::quaternion rotation;
    rotation.setFromEuler(m_carRotation[0], m_carRotation[1], m_carRotation[2]);
    rotation.normalize();
    node->setRotation(rotation);
    // Brings the absolute transform up to date for the drawAll below, which runs within this same
    // call.
    node->updateAbsolutePosition(true);
    // The call comes in the middle of the movie's own rendering, so the scissor state is saved
    // here and put back after the car is drawn.
    const bool scissor = driver->getScissorTestEnable();
    const core::recti scissorRect = driver->getScissorRect();
    if (clip) {
        driver->setScissorRect(core::recti(clip->x0, clip->y0, clip->x1, clip->y1));
        driver->setScissorTestEnable(true);
    }
    manager->drawAll(nullptr, false, false, true);
    if (clip) {
        driver->setScissorRect(scissorRect);
        driver->setScissorTestEnable(scissor);
    }
    // Hidden again so that the regular scene render does not draw the car a second time, outside
    // the movie.
    node->setVisible(false);
    // The frame's own render rebuilds its lists without the car.
    manager->requestRefresh();
}

// Returns false only for a null entry. An unknown type or a car id that is not found still counts
// as shown, so the caller pops it and the list cannot get stuck on it.
bool ShowUnlock(GP_Unlocks& page, const UnlockInfos* entry) {
    if (!entry) return false;
    T_SWFMovie* movie = unlockMovie();
    swfplayer::player* player = movie ? movie->GetPlayer() : nullptr;
    // Without the movie there is no player to make the object in: only the Flash data are set.
    swfplayer::smart_ptr<swfplayer::as_object> unlock(player ? new swfplayer::as_object(player) : nullptr);
    const int32_t type = entry->type;
    const int32_t value = entry->id;
    // Copied before anything else, because the caller may pop the entry afterwards and BuyShownCar
    // needs its type and id.
    page.m_resumeEntry = *entry;
    // A cup entry with id -1 names no cup: "unlock_type", the name and the icon keep their former
    // values, while the jingle, the money and the movie call below still follow.
    const bool noCup = type == UnlockManager::kCup && value == -1;
    if (!noCup) setInt("unlock_type", type);

    switch (type) {
    case UnlockManager::kCar: {
        CarManager* cars = CarManager::FindInstance();
        const int32_t index = cars ? cars->GetCarIndexById(value) : -1;
        if (index < 0) {
            os::Log::writef(2, "GP_Unlocks: no car with id %d to show", value);
            // Removes the car of an earlier entry, which would otherwise be drawn under this one.
            page.DeleteCar();
            break;
        }
        if (movie) movie->SetDisplayCallback(kCarCharacter, drawUnlockedCarCallback, &page);
        fillCarData(*cars, index, unlock.get_ptr());
        page.ShowCar(index);
        int32_t voice = GP_Unlocks::kFirstCarVoice;
        Profile* profile = GetCurrentProfile();
        if (profile && profile->IsVoicePlayed(GP_Unlocks::kFirstCarVoice)) {
            // Once the first-car line has been heard, one of the general lines is picked. Voice
            // kind 1 draws from 187 to 190 and never gets 186; other kinds draw from 186 to 190.
            // With r = 10, kind 1 gets 187 + 2 = 189 and the others 186 + 0 = 186.
            const uint32_t r = GP_Unlocks::NextRandom();
            voice = cars->GetCarParam(index, kParamVoiceKind) == 1 ? 187 + static_cast<int32_t>(r % 4)
                                                                     : 186 + static_cast<int32_t>(r % 5);
        } else if (profile) {
            profile->SetVoicePlayed(GP_Unlocks::kFirstCarVoice);
        }
        play(voice);
        break;
    }
    case UnlockManager::kTuningKit:
        setString("tuning_kit_name", text(unlockTextId(kPackUnlockable, 5)));
        // Icons for kits, cups and sponsors count from 1 while the ids count from 0, so kit 0
        // shows icon 1. Tracks differ: their icon is the id itself.
        setInt("unlock_icon", value + 1);
        play(chooseVoice(100, 192));
        break;
    case UnlockManager::kDecal:
        setString("decal_name", text(unlockTextId(kPackUnlockable, 4)));
        play(chooseVoice(99, 191));
        break;
    case UnlockManager::kEvent:
        // The event's value is itself the text index, 0 or 1; other values leave "event_name" as
        // it was.
        if (value == 0 || value == 1) setString("event_name", text(unlockTextId(kPackUnlockable, value)));
        break;
    case UnlockManager::kCup:
        if (!noCup) {
            setString("cup_name", cupName(value));
            setInt("unlock_icon", value + 1);
        }
        break;
    case UnlockManager::kSponsor:
        setString("sponsor_name", "");
        setInt("unlock_icon", value + 1);
        break;
    case UnlockManager::kTrack:
        setString("map_name", trackName(value));
        setInt("unlock_icon", value);
        break;
    default:
        os::Log::writef(2, "GP_Unlocks: unknown unlock type %d (value %d)", type, value);
        break;
    }

    play(GP_Unlocks::kJingle);
    page.m_shownMoney = profileMoney();
    setString("career_cash", moneyText(page.m_shownMoney));
    // The movie is told last, when all the variables and the object's members are filled in, so
    // its screen starts from the complete entry.
    if (unlock.get_ptr()) {
        const swfplayer::as_value argument(unlock.get_ptr());
        if (T_SWFManager* movies = T_SWFManager::FindInstance())
            movies->CallMethod(GP_Unlocks::kMovie, kScreenCharacter, "init_unlockables_screen", &argument, 1);
    }
    return true;
}
