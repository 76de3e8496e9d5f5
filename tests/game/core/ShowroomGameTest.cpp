// The showroom in the headless game over the sample content ("NewGarage.bdae", the sample cars and
// the HUD movie): the stands filled from the owned cars and the saved layout, taps and drags,
// the close-up's previous/next and back, parking on an empty stand, the occlusion test against
// the walls, the look inputs and the car panel.
#include "game/core/SwfGameSupport.h"
#include "core/InputKind.h"

#include "core/StateFactory.h"
#include "core/StateStack.h"
#include "menus/FlashDataBase.h"
#include "menus/GS_MenuMain.h"
#include "menus/GarageLoader.h"
#include "menus/GarageManager.h"
#include "menus/ShowroomPages.h"
#include "menus/T_SWFManager.h"
#include "menus/T_SWFMovie.h"
#include "menus/TextManager.h"
#include "platform/device/Documents.h"
#include "profile/EventManager.h"
#include "profile/Profile.h"
#include "profile/ProfileManager.h"
#include "race/CarManager.h"
#include "race/RaceCar.h"
#include "race/ScriptManager.h"
#include "track/SceneCamera.h"

#include "scene/CSceneCollisionManager.h"
#include "scene/CSceneManager.h"
#include "scene/ICameraSceneNode.h"
#include "scene/ISceneNode.h"
#include "swfplayer/as_object.h"
#include "zorvikTask.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace showroom_game_test {

using namespace swfgametest;
using zorvik::core::vector3df;

constexpr int kStandX[10] = {0, -1000, 0, 1000, -1000, 0, 1000, -1000, 0, 1000};
constexpr int kStandZ[10] = {0, 700, 700, 700, -500, -500, -500, -1700, -1700, -1700};

// The main menu's garage cars, when a test goes back to it.
class NoCar final : public MenuCar {
public:
    void SetNodeVisible(bool) override {}
    void SetBodyVisible(bool) override {}
    void SetNodeName(const char*) override {}
    void AttachToScene() override {}
    void DetachFromScene() override {}
    void PlaceAt(zorvik::scene::ISceneNode*) override {}
    void SetYaw(float) override {}
    void ClearFrameFlags() override {}
};
class NoCarFactory final : public MenuCarFactory {
public:
    MenuCar* Build(int32_t, const std::atomic<bool>*) override { return new NoCar(); }
};

class Showroom : public SwfGameTest {
protected:
    void SetUp() override {
        m_headless.SetScreenSize(480, 320);
        SwfGameTest::SetUp();
        m_savedDocuments = platform::device::documentsPath();
        platform::device::setDocumentsPath(m_documents.path().string());
        m_game->GetProfileManager()->SelectSlot(1);
        GetCurrentProfile()->SetLanguage(1);
        GarageManager::ResetTapRecord();
        zorvik::task::startWorkerThreads(1);
        GarageLoader::Get().SetFactory(&m_factory);
    }
    void TearDown() override {
        stack().PopAll();
        EXPECT_EQ(GarageManager::FindInstance(), nullptr) << "leaving the showroom releases it";
        if (auto* menu = dynamic_cast<GS_MenuMain*>(sGameStates[3].state)) menu->UnloadGarage();
        GarageLoader::Get().SetFactory(nullptr);
        zorvik::task::CTaskQueue::instance().quit();
        zorvik::task::joinWorkerThreads();
        platform::device::setDocumentsPath(m_savedDocuments);
        SwfGameTest::TearDown();
    }

    StateStack& stack() { return *m_game->GetStateStack(); }
    CarManager& cars() { return *m_game->GetCarManager(); }
    Profile& profile() { return *GetCurrentProfile(); }
    GarageManager& garage() { return *GarageManager::FindInstance(); }
    void frame(int dtMs = 34) {
        stack().Update();
        m_game->Update(dtMs);
    }
    bool saved() { return std::filesystem::exists(m_documents.file("profile1.sav")); }
    void forgetSave() { std::filesystem::remove(m_documents.file("profile1.sav")); }

    // The browsing order's cars; the first count of them bought, every other one not.
    std::vector<int> own(int count) {
        std::vector<int32_t> ids;
        EventManager* events = m_game->GetEventManager();
        events->CollectCarsToUnlock(ids);
        // The sample career unlocks a few cars; its first event gives the rest of the catalogue.
        if (events->GetEventCount() > 0) {
            auto* first = const_cast<EventRecord*>(events->GetEvent(0));
            for (int32_t id = 0; id < 30; ++id)
                if (std::find(ids.begin(), ids.end(), id) == ids.end()) first->m_cars.push_back(id);
            ids.clear();
            events->CollectCarsToUnlock(ids);
        }
        std::vector<int> owned;
        for (int i = 0; i < cars().GetCarCount(); ++i) cars().SetCarState(i, 0);
        for (int32_t id : ids) {
            const int index = cars().GetCarIndexById(id);
            if (index < 0 || std::find(owned.begin(), owned.end(), index) != owned.end()) continue;
            if (static_cast<int>(owned.size()) == count) break;
            cars().SetCarState(index, 3);
            owned.push_back(index);
        }
        return owned;
    }
    int idOf(int index) { return cars().GetCarParam(index, 0); }
    // The main menu's garage button: the manager prepared, state 33 asked for.
    void enterShowroom() {
        GarageManager::ManageInstance()->Prepare();
        m_game->ChangeState(33, true, true);
        stack().Update();
        // After the stack was emptied the current id may still read 33.
        if (stack().GetCurrentId() != 33 || !stack().GetTop()) {
            stack().RequestChange(33, true);
            stack().Update();
        }
        m_game->Update(1);
        ASSERT_EQ(stack().GetCurrentId(), 33);
        ASSERT_NE(GarageManager::FindInstance(), nullptr);
        ASSERT_FALSE(garage().IsSetUpPending());
    }
    // The car index on each stand, -1 for an empty one.
    std::vector<int> standCars() {
        std::vector<int> out;
        for (int n = 1; n <= 9; ++n) {
            const RaceCar* car = garage().GetStand(n).car;
            out.push_back(car ? GarageManager::CarIndexOf(car) : -1);
        }
        return out;
    }
    zorvik::scene::ICameraSceneNode* camera() { return m_game->GetActiveCamera()->GetCameraNode(); }
    void placeCamera(const vector3df& at, const vector3df& lookAt) {
        camera()->setPosition(at);
        camera()->setTarget(lookAt);
        camera()->updateAbsolutePosition();
    }
    zorvik::scene::CSceneManager* manager() {
        return dynamic_cast<zorvik::scene::CSceneManager*>(m_game->GetSceneManager());
    }
    // The screen point of the middle of stand n's hit box, as the active camera sees it.
    zorvik::core::vector2di standPoint(int n) {
        camera()->onRegisterSceneNode();
        return manager()->getSceneCollisionManager()->getScreenCoordinatesFrom3DPosition(
            vector3df(float(kStandX[n]), 75.f, float(kStandZ[n])), camera());
    }
    void tap(int n) {
        const zorvik::core::vector2di p = standPoint(n);
        garage().OnTouch(0, p.X, p.Y, 0);
        garage().OnTouch(2, p.X, p.Y, 0);
    }
    // Stand n selected as a tap would: the camera looking at it from close by.
    void select(int n) {
        placeCamera(vector3df(float(kStandX[n]), 160.f, float(kStandZ[n]) + 300.f),
                    vector3df(float(kStandX[n]), 60.f, float(kStandZ[n])));
        garage().UpdateCarVisibility();
        tap(n);
        ASSERT_EQ(stack().GetCurrentId(), 34) << "stand " << n;
        ASSERT_EQ(garage().GetCurrentStand(), n);
        // The close-up's page takes over at the next frame.
        frame();
    }
    void advanceGameTime(int ms) { m_game->m_nGameTime += ms; }
    void flashClick(const char* name) {
        MenuEvent event;
        event.type = RenderFXEvent::CLICKED;
        event.name = name;
        m_game->OnFlashMouseEvent(&event);
    }
    void buttonClick(const char* name) {
        FlashDataBase* flash = FlashDataBase::ManageInstance();
        flash->SetString(FV_BUTTON_CLICK, name);
        m_game->OnFlashEvent("buttonClick", nullptr);
    }
    zorvik::scene::ISceneNode* findNode(const char* name) {
        return manager()->getRootSceneNode()->getSceneNodeFromName(name);
    }

    qxtest::TempDir m_documents;
    std::string m_savedDocuments;
    NoCarFactory m_factory;
};

TEST_F(Showroom, TheFirstVisitFillsTheStandsInTheirOrderAndSavesTheLayout) {
    const std::vector<int> owned = own(12);
    ASSERT_EQ(owned.size(), 12u);
    std::fill(std::begin(profile().m_showroomLayout), std::end(profile().m_showroomLayout), 0);
    forgetSave();
    enterShowroom();
    EXPECT_EQ(garage().GetOwnedCars(), owned);
    // Stands 1, 2, 3, 5, 4, 6, 7, 8, 9 take the first nine owned cars.
    const int order[9] = {1, 2, 3, 5, 4, 6, 7, 8, 9};
    std::vector<int> expected(9, -1);
    for (int j = 0; j < 9; ++j) expected[order[j] - 1] = owned[j];
    EXPECT_EQ(standCars(), expected);
    for (int n = 1; n <= 9; ++n) {
        EXPECT_EQ(profile().m_showroomLayout[2 * (n - 1)], idOf(expected[n - 1])) << n;
        EXPECT_EQ(profile().m_showroomLayout[2 * (n - 1) + 1], n) << n;
    }
    EXPECT_TRUE(saved());
    // The saved file holds the layout.
    {
        ProfileManager reader;
        reader.LoadSlot(1);
        const Profile* reloaded = reader.GetProfile(1);
        for (int k = 0; k < 18; ++k) EXPECT_EQ(reloaded->m_showroomLayout[k], profile().m_showroomLayout[k]) << k;
    }

    // Every stand has its hit box and four corners; the car stands on the stand's node.
    for (int n = 1; n <= 9; ++n) {
        SCOPED_TRACE(n);
        ASSERT_NE(garage().GetStand(n).hitBox, nullptr);
        EXPECT_FALSE(garage().GetStand(n).hitBox->isVisible());
        EXPECT_NE(garage().GetStand(n).hitBox->getTriangleSelector(), nullptr);
        const std::string box = "cube" + std::to_string(n) + "_node";
        for (int k = 0; k < 4; ++k) EXPECT_NE(findNode((box + "_" + std::to_string(k)).c_str()), nullptr);
        const vector3df at = garage().GetStand(n).car->GetRootNode()->getAbsolutePosition();
        EXPECT_NEAR(at.X, kStandX[n], 0.5f);
        EXPECT_NEAR(at.Z, kStandZ[n], 0.5f);
        EXPECT_NE(garage().GetStand(n).car->GetRootNode()->getTriangleSelector(), nullptr);
    }
    // The overview's eye: "eyelevel_node" looking into the room, the floor and walls hidden.
    EXPECT_NEAR(camera()->getAbsolutePosition().Z, 2000.f, 1.f);
    // It looks into the room, turned towards stand 1 (x -1000) by 20 degrees.
    vector3df look = camera()->getTarget() - camera()->getAbsolutePosition();
    look.normalize();
    EXPECT_NEAR(look.Z, -0.9397f, 0.01f);
    EXPECT_NEAR(look.X, -0.3420f, 0.01f);
    EXPECT_NEAR(garage().GetEyeRotation().Y, 0.9848f, 0.001f);
    // The pose the overview keeps each frame reads back the same.
    frame();
    EXPECT_NEAR(garage().GetEyeRotation().Y, 0.9848f, 0.01f);
    EXPECT_NEAR(garage().GetEyeRotation().W, 0.1736f, 0.01f);
    EXPECT_FALSE(findNode("collisionwalls_node")->isVisible());
    EXPECT_FALSE(findNode("collisionfloor_node")->isVisible());
    EXPECT_EQ(m_game->GetActiveCamera()->GetCameraNode()->getAnimators().size(), 2u);
}

TEST_F(Showroom, ASavedLayoutIsRestoredAndStaleEntriesRefilledOrRebuilt) {
    struct Case {
        const char* what;
        int owned;
        // (position in the owned list, -1 a car no longer owned, -2 none; stand), per stand 1..9
        int saved[9];
        int expected[9];
    };
    const Case cases[] = {
        {"saved stands kept, the rest filled in order", 5, {-2, -2, -2, 0, -2, -2, 1, -2, -2}, {2, 3, 4, 0, -1, -1, 1, -1, -1}},
        {"a stale entry skipped and its stand refilled", 3, {-1, 2, -2, -2, -2, -2, -2, -2, -2}, {0, 2, 1, -1, -1, -1, -1, -1, -1}},
        {"only stale entries: rebuilt", 2, {-1, -1, -2, -2, -2, -2, -2, -2, -2}, {0, 1, -1, -1, -1, -1, -1, -1, -1}},
    };
    // A car of the catalogue that is not bought.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<int> owned = own(c.owned);
        int stale = -1;
        for (int i = 0; i < cars().GetCarCount() && stale < 0; ++i)
            if (cars().GetCarState(i) != 3) stale = i;
        for (int n = 1; n <= 9; ++n) {
            const int s = c.saved[n - 1];
            profile().m_showroomLayout[2 * (n - 1)] = s == -2 ? 0 : s == -1 ? idOf(stale) : idOf(owned[s]);
            profile().m_showroomLayout[2 * (n - 1) + 1] = n;
        }
        enterShowroom();
        std::vector<int> expected;
        for (int e : c.expected) expected.push_back(e < 0 ? -1 : owned[e]);
        EXPECT_EQ(standCars(), expected);
        for (int n = 1; n <= 9; ++n)
            if (expected[n - 1] >= 0) EXPECT_EQ(profile().m_showroomLayout[2 * (n - 1)], idOf(expected[n - 1])) << n;
        stack().PopAll();
        ASSERT_EQ(GarageManager::FindInstance(), nullptr);
    }
}

TEST_F(Showroom, ATapSelectsADragEndDoesNotAndTheCloseUpLocksItsButtonsForASecond) {
    const std::vector<int> owned = own(3);
    std::fill(std::begin(profile().m_showroomLayout), std::end(profile().m_showroomLayout), 0);
    enterShowroom();
    placeCamera(vector3df(0.f, 160.f, 1500.f), vector3df(0.f, 60.f, 700.f));
    garage().UpdateCarVisibility();
    const zorvik::core::vector2di p = standPoint(2);
    ASSERT_GT(p.X, 0);
    ASSERT_GT(p.Y, 0);

    // A drag: the end within 2000 ms of the last move selects nothing.
    garage().OnTouch(0, p.X - 40, p.Y, 0);
    garage().OnTouch(1, p.X, p.Y, 0);
    advanceGameTime(1999);
    garage().OnTouch(2, p.X, p.Y, 0);
    EXPECT_EQ(stack().GetCurrentId(), 33);
    EXPECT_EQ(garage().GetLookTouchId(), -1);
    // A drag whose finger rested 2000 ms before lifting selects.
    garage().OnTouch(0, p.X - 40, p.Y, 0);
    garage().OnTouch(1, p.X, p.Y, 0);
    advanceGameTime(2000);
    garage().OnTouch(2, p.X, p.Y, 0);
    EXPECT_EQ(stack().GetCurrentId(), 34);
    EXPECT_EQ(garage().GetLastTappedStand(), 2);
    EXPECT_EQ(ScriptManager::FindInstance()->m_scriptCameraName, "car2_node_cam");
    frame();

    // The close-up's camera is the stand's camera of the scene file (aimed when it is drawn).
    camera()->updateAbsolutePosition();
    camera()->onRegisterSceneNode();
    const vector3df eye = camera()->getAbsolutePosition();
    EXPECT_NEAR(eye.X, 450.f, 1.f);
    EXPECT_NEAR(eye.Z, 1250.f, 1.f);
    vector3df view = camera()->getTarget() - eye;
    view.normalize();
    vector3df toStand = vector3df(0.f, 60.f, 700.f) - eye;
    toStand.normalize();
    EXPECT_GT(view.dotProduct(toStand), 0.999f) << view.X << " " << view.Y << " " << view.Z << " / " << toStand.X << " "
                                                << toStand.Y << " " << toStand.Z;

    // Previous and next within 1000 ms of the selection do nothing.
    ASSERT_EQ(GarageManager::CarIndexOf(garage().GetCurrentCar()), owned[1]);
    advanceGameTime(999 - (m_game->GetGameTime() - garage().GetSelectionTime()));
    flashClick("btn_next_vehicle");
    flashClick("btn_previous_vehicle");
    EXPECT_EQ(GarageManager::CarIndexOf(garage().GetCurrentCar()), owned[1]);
    advanceGameTime(1);
    flashClick("btn_next_vehicle");
    EXPECT_EQ(GarageManager::CarIndexOf(garage().GetCurrentCar()), owned[2]);
    EXPECT_EQ(garage().GetStand(2).car, garage().GetCurrentCar());
    flashClick("btn_next_vehicle");
    EXPECT_EQ(GarageManager::CarIndexOf(garage().GetCurrentCar()), owned[0]) << "forward wraps to the first";
    flashClick("btn_previous_vehicle");
    flashClick("btn_previous_vehicle");
    EXPECT_EQ(GarageManager::CarIndexOf(garage().GetCurrentCar()), owned[1]);
    flashClick("btn_previous_vehicle");
    flashClick("btn_previous_vehicle");
    EXPECT_EQ(GarageManager::CarIndexOf(garage().GetCurrentCar()), owned[2]) << "backward wraps to the last";
}

TEST_F(Showroom, CyclingWithOneOwnedCarDoesNothing) {
    const std::vector<int> owned = own(1);
    std::fill(std::begin(profile().m_showroomLayout), std::end(profile().m_showroomLayout), 0);
    enterShowroom();
    select(1);
    RaceCar* before = garage().GetCurrentCar();
    advanceGameTime(5000);
    forgetSave();
    garage().CycleCar(true);
    garage().CycleCar(false);
    flashClick("btn_next_vehicle");
    EXPECT_EQ(garage().GetCurrentCar(), before);
    EXPECT_EQ(garage().GetStand(1).car, before);
    EXPECT_EQ(GarageManager::CarIndexOf(before), owned[0]);
    EXPECT_FALSE(saved());
}

TEST_F(Showroom, EveryDeletedCarLeavesTheRayTestsAndTheSceneFirstAndAStandWithoutItsNodeStaysEmpty) {
    own(3);
    std::fill(std::begin(profile().m_showroomLayout), std::end(profile().m_showroomLayout), 0);
    enterShowroom();
    select(1);
    advanceGameTime(1000);
    // The car stepped away from: its node (kept alive here) is out of the ray tests and the scene.
    zorvik::scene::ISceneNode* old = garage().GetCurrentCar()->GetRootNode();
    old->grab();
    ASSERT_NE(old->getTriangleSelector(), nullptr);
    flashClick("btn_next_vehicle");
    EXPECT_EQ(old->getTriangleSelector(), nullptr);
    EXPECT_EQ(old->getParent(), nullptr);
    old->drop();
    // The duplicate's car, deleted by back, the same.
    ASSERT_EQ(garage().GetDuplicateStand(), 2);
    zorvik::scene::ISceneNode* duplicate = garage().GetStand(2).car->GetRootNode();
    duplicate->grab();
    buttonClick("btn_back");
    EXPECT_EQ(duplicate->getTriangleSelector(), nullptr);
    EXPECT_EQ(duplicate->getParent(), nullptr);
    duplicate->drop();
    frame();

    // A stand whose node went missing: stepping its car leaves the stand empty, not pointing at
    // the deleted car.
    select(3);
    advanceGameTime(1000);
    findNode("car3_node")->remove();
    flashClick("btn_next_vehicle");
    EXPECT_EQ(garage().GetStand(3).car, nullptr);
    EXPECT_EQ(garage().GetCurrentCar(), nullptr);
    flashClick("btn_next_vehicle");
    frame();
    buttonClick("btn_back");
    frame();
    frame();
    EXPECT_EQ(stack().GetCurrentId(), 33);
}

TEST_F(Showroom, SteppingOntoACarAnotherStandHoldsEmptiesThatStandOnBack) {
    const std::vector<int> owned = own(3);
    std::fill(std::begin(profile().m_showroomLayout), std::end(profile().m_showroomLayout), 0);
    enterShowroom();
    // Stands 1, 2, 3 hold owned cars 0, 1, 2; stand 1 steps back onto car 2 of stand 3.
    select(1);
    advanceGameTime(1000);
    forgetSave();
    flashClick("btn_previous_vehicle");
    EXPECT_TRUE(saved()) << "each placement saves";
    EXPECT_EQ(GarageManager::CarIndexOf(garage().GetCurrentCar()), owned[2]);
    EXPECT_EQ(garage().GetDuplicateStand(), 3);
    RaceCar* duplicate = garage().GetStand(3).car;
    ASSERT_NE(duplicate, nullptr);
    buttonClick("btn_back");
    EXPECT_EQ(stack().GetCurrentId(), 33);
    EXPECT_EQ(garage().GetStand(3).car, nullptr);
    EXPECT_EQ(profile().m_showroomLayout[4], 0);
    EXPECT_EQ(profile().m_showroomLayout[5], 3) << "the stand number stays";
    EXPECT_EQ(garage().GetDuplicateStand(), 0);
    frame();
    // The overview is back at the eye it left; a tap on the emptied stand parks the first owned
    // car that stands nowhere: car 1's id is on stand 2, car 2's on stand 1, car 0's nowhere.
    placeCamera(vector3df(1000.f, 160.f, 1000.f), vector3df(1000.f, 60.f, 700.f));
    garage().UpdateCarVisibility();
    forgetSave();
    tap(3);
    EXPECT_EQ(stack().GetCurrentId(), 34);
    ASSERT_NE(garage().GetStand(3).car, nullptr);
    EXPECT_EQ(GarageManager::CarIndexOf(garage().GetStand(3).car), owned[0]);
    EXPECT_EQ(garage().GetCurrentCar(), garage().GetStand(3).car);
    EXPECT_TRUE(saved());
    // With every owned car standing, an empty stand parks nothing.
    frame();
    buttonClick("btn_back");
    frame();
    placeCamera(vector3df(-1000.f, 160.f, 0.f), vector3df(-1000.f, 60.f, -500.f));
    garage().UpdateCarVisibility();
    tap(4);
    EXPECT_EQ(stack().GetCurrentId(), 33);
    EXPECT_EQ(garage().GetStand(4).car, nullptr);
    EXPECT_EQ(garage().GetLastTappedStand(), 4);
}

TEST_F(Showroom, TheDistanceShortcutAndTheSightLinesPerStand) {
    own(9);
    std::fill(std::begin(profile().m_showroomLayout), std::end(profile().m_showroomLayout), 0);
    enterShowroom();
    struct Case {
        int stand;
        vector3df camera;
        bool withShortcut;
        bool withoutShortcut;
    };
    // Stands 5, 6 and 8 behind their walls, 9 behind stand 6's wall, 1, 4 and 7 behind the west
    // wall; stand 2 in view. Each just inside and just outside its shortcut's distance.
    const Case cases[] = {
        {5, {0, 160, 800}, true, false},        {5, {0, 160, 1000}, false, false},
        {6, {1000, 160, 1600}, true, false},    {6, {1000, 160, 1900}, false, false},
        {4, {-2500, 160, -500}, true, false},   {4, {-3300, 160, -500}, false, false},
        {8, {0, 160, 900}, true, false},        {8, {0, 160, 1200}, false, false},
        {9, {1000, 160, 200}, true, false},     {9, {1000, 160, 1200}, false, false},
        {7, {-2600, 160, -1700}, true, false},  {7, {-3900, 160, -1700}, false, false},
        {1, {-2000, 160, 700}, false, false},   {2, {0, 160, -300}, false, false},
        {2, {0, 160, 1500}, true, true},        {5, {-1000, 160, -500}, true, true},
    };
    const std::vector<int> placed = standCars();
    ASSERT_EQ(std::count(placed.begin(), placed.end(), -1), 0) << testing::PrintToString(placed);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "stand " << c.stand << " from " << c.camera.X << ", " << c.camera.Z);
        placeCamera(c.camera, vector3df(float(kStandX[c.stand]), 0.f, float(kStandZ[c.stand])));
        EXPECT_EQ(garage().IsSlotVisible(c.stand, true), c.withShortcut);
        EXPECT_EQ(garage().IsSlotVisible(c.stand, false), c.withoutShortcut);
        EXPECT_EQ(garage().GetSightLines().size(), 4u);
        garage().UpdateCarVisibility();
        EXPECT_EQ(garage().GetStand(c.stand).car->GetRootNode()->isVisible(), c.withShortcut);
    }
    // From the entrance the walls hide stands 5, 6 and 8 only.
    placeCamera(vector3df(0.f, 160.f, 1500.f), vector3df(0.f, 60.f, 0.f));
    garage().UpdateCarVisibility();
    for (int n = 1; n <= 9; ++n)
        EXPECT_EQ(garage().GetStand(n).car->GetRootNode()->isVisible(), n != 5 && n != 6 && n != 8) << n;
}

TEST_F(Showroom, ACarBehindAWallIsNotSelectableOnStandsFiveSixAndEightOnly) {
    own(9);
    std::fill(std::begin(profile().m_showroomLayout), std::end(profile().m_showroomLayout), 0);
    enterShowroom();
    struct Case {
        int stand;
        vector3df camera;
        bool selected;
    };
    // Each camera is close enough for the shortcut to show the car, and every sight line hits.
    const Case cases[] = {
        {5, {0, 160, 200}, false},       {6, {1000, 160, 200}, false}, {8, {0, 160, -1000}, false},
        {9, {1000, 160, 200}, true},     {4, {-2500, 160, -500}, true}, {7, {-2600, 160, -1700}, true},
        {5, {-1000, 160, -500}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "stand " << c.stand);
        placeCamera(c.camera, vector3df(float(kStandX[c.stand]), 0.f, float(kStandZ[c.stand])));
        garage().UpdateCarVisibility();
        ASSERT_TRUE(garage().GetStand(c.stand).car->GetRootNode()->isVisible());
        garage().SelectCar(c.stand, garage().GetStand(c.stand).car);
        EXPECT_EQ(stack().GetCurrentId(), c.selected ? 34 : 33);
        if (stack().GetCurrentId() == 34) {
            EXPECT_EQ(garage().GetCurrentStand(), c.stand);
            frame();
            buttonClick("btn_back");
            frame();
        }
    }
    // A hidden car is not selected at all.
    placeCamera(vector3df(0.f, 160.f, 1500.f), vector3df(0.f, 60.f, 0.f));
    garage().UpdateCarVisibility();
    garage().SelectCar(9, garage().GetStand(9).car);
    EXPECT_EQ(stack().GetCurrentId(), 34);
    frame();
    buttonClick("btn_back");
    frame();
    garage().UpdateCarVisibility();
    ASSERT_FALSE(garage().GetStand(6).car->GetRootNode()->isVisible());
    garage().SelectCar(9, garage().GetStand(6).car);
    EXPECT_EQ(stack().GetCurrentId(), 33);
}

TEST_F(Showroom, TheLookInputsSteerTheCamera) {
    own(2);
    enterShowroom();
    SceneCamera* cam = m_game->GetActiveCamera();
    FlashDataBase& flash = *FlashDataBase::ManageInstance();
    // The movie's drag: whole deltas over the screen size.
    flash.SetNumber(FlashDataBase::FindVariable("xDelta"), 48.7);
    flash.SetNumber(FlashDataBase::FindVariable("yDelta"), -32.2);
    m_game->OnFlashEvent("FPV_move", nullptr);
    EXPECT_FLOAT_EQ(cam->m_lookDelta[0], 48.f / 480.f);
    EXPECT_FLOAT_EQ(cam->m_lookDelta[1], -32.f / 320.f);
    // The joystick: clamped and negated by the camera.
    flash.SetNumber(FlashDataBase::FindVariable("joysticX"), 0.5);
    flash.SetNumber(FlashDataBase::FindVariable("joysticY"), -3.0);
    m_game->OnFlashEvent("joystic", nullptr);
    EXPECT_FLOAT_EQ(cam->m_moveInput[0], -0.5f);
    EXPECT_FLOAT_EQ(cam->m_moveInput[1], 1.f);

    // The direction keys.
    struct Key {
        uint32_t keys;
        float x, y;
    };
    const Key keys[] = {{1, 0, -1}, {2, 0, 1}, {4, -1, 0}, {8, 1, 0}, {3, 0, 0}, {0, 0, 0}, {16, 0, 0}};
    for (const Key& k : keys) {
        float x = 9.f, y = 9.f;
        GarageManager::KeyJoystick(k.keys, x, y);
        EXPECT_EQ(x, k.x) << k.keys;
        EXPECT_EQ(y, k.y) << k.keys;
    }
    GarageManager::SendKeyJoystick(cam, 0.f, -1.f);
    EXPECT_FLOAT_EQ(cam->m_moveInput[1], 1.f);
    // (0, 0) after (0, 0) is not sent: a joystick input of the movie stays.
    GarageManager::SendKeyJoystick(cam, 0.f, 0.f);
    EXPECT_FLOAT_EQ(cam->m_moveInput[1], 0.f);
    cam->SetMoveInput(0.25f, 0.f);
    GarageManager::SendKeyJoystick(cam, 0.f, 0.f);
    EXPECT_FLOAT_EQ(cam->m_moveInput[0], -0.25f);
    // Key release: the camera stops.
    sGamePages[2]->OnKey(2, 0);
    EXPECT_FLOAT_EQ(cam->m_moveInput[0], 0.f);

    // A finger steers the look: the motion since its last point.
    cam->m_lookDelta[0] = cam->m_lookDelta[1] = 0.f;
    garage().OnTouch(0, 100, 100, 3);
    EXPECT_EQ(garage().GetLookTouchId(), 3);
    garage().OnTouch(0, 300, 300, 1);
    garage().OnTouch(1, 400, 10, 1);
    EXPECT_EQ(cam->m_lookDelta[0], 0.f) << "a second finger does not steer";
    garage().OnTouch(1, 124, 90, 3);
    EXPECT_FLOAT_EQ(cam->m_lookDelta[0], 24.f / 480.f);
    EXPECT_FLOAT_EQ(cam->m_lookDelta[1], -10.f / 320.f);
    garage().OnTouch(2, 124, 90, 3);
    EXPECT_EQ(garage().GetLookTouchId(), -1);
}

TEST_F(Showroom, TheHudLookPadSendsItsDragAndItsStick) {
    own(2);
    enterShowroom();
    SceneCamera* cam = m_game->GetActiveCamera();
    T_SWFMovie* hud = m_manager->GetMovie(7);
    ASSERT_NE(hud, nullptr);
    swfplayer::character* pad = hud->FindCharacter("showroom_panel.look_pad");
    swfplayer::character* stick = hud->FindCharacter("showroom_panel.look_stick");
    ASSERT_NE(pad, nullptr);
    ASSERT_NE(stick, nullptr);
    EXPECT_TRUE(hud->FindCharacter("showroom_panel")->get_visible()) << "the showroom's panel in its use state";
    // Touch controls: hidden on the keys, shown once a touch arrives (the view's input notes it
    // before the game takes the touch).
    NoteInputKind(InputKind::Keyboard);
    frame(34);
    EXPECT_FALSE(pad->get_visible());
    EXPECT_FALSE(stick->get_visible());
    NoteInputKind(InputKind::Touch);
    // On the 480 x 320 screen: the pad at (330..470, 170..274), the stick at (96..188, 186..274).
    // Device row 12 loads the tablet variant stretched onto the screen: the same screen points.
    cam->m_lookDelta[0] = cam->m_lookDelta[1] = 0.f;
    auto run = [&](int phase, int x, int y) {
        stack().TouchTop(phase, x, y, 0);
        frame(34);
    };
    auto view = [&] {
        vector3df v = camera()->getTarget() - camera()->getAbsolutePosition();
        v.normalize();
        return v;
    };
    run(0, 360, 200);
    const vector3df before = view();
    run(1, 380, 190);
    frame(34);
    // The pad sent FPV_move and the first-person camera turned by it.
    EXPECT_LT(view().dotProduct(before), 0.9999f);
    EXPECT_GT(FlashDataBase::ManageInstance()->GetNumber(FlashDataBase::FindVariable("xDelta")), 0.0);
    EXPECT_LT(FlashDataBase::ManageInstance()->GetNumber(FlashDataBase::FindVariable("yDelta")), 0.0);
    run(2, 380, 190);

    run(0, 177, 230);
    frame(34);
    EXPECT_NEAR(FlashDataBase::ManageInstance()->GetNumber(FlashDataBase::FindVariable("joysticX")), 0.76, 0.1);
    EXPECT_NEAR(FlashDataBase::ManageInstance()->GetNumber(FlashDataBase::FindVariable("joysticY")), 0.0, 0.1);
    EXPECT_LT(cam->m_moveInput[0], -0.5f);
    run(2, 177, 230);
    EXPECT_EQ(cam->m_moveInput[0], 0.f) << "letting go of the stick stops the camera";
    EXPECT_TRUE(pad->get_visible());
    NoteInputKind(InputKind::Keyboard);
    frame(34);
    EXPECT_FALSE(pad->get_visible()) << "the next key hides them again";
}

TEST_F(Showroom, TheCarPanelShowsTheCarsNamePriceStateAndStars) {
    const std::vector<int> owned = own(2);
    enterShowroom();
    takeTraces();
    ShowGarageCarStats(owned[1]);
    const std::vector<std::string> lines = takeTraces();
    const char* maker = cars().GetCarText(owned[1], 1, 0);
    const char* model = cars().GetCarText(owned[1], 1, 1);
    std::string expected = std::string("_root.set_car_stats(") + maker + " " + model;
    for (int k = 1; k <= 16; ++k) expected += ", 0";
    std::string price;
    TextManager::GetInstance()->FormatMoney(cars().GetCarParam(owned[1], 5), price, 2);
    expected += ", " + std::to_string(cars().GetCarParam(owned[1], 5)) + ", " + price + ", " +
                std::to_string(cars().GetCarParam(owned[1], 1)) + ", " + std::to_string(cars().GetCarState(owned[1])) +
                ", false, " + std::to_string(cars().GetCarParam(owned[1], 57)) + ")";
    EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << (lines.empty() ? "" : lines[0]);
    std::string money;
    TextManager::GetInstance()->FormatMoney(profile().m_money, money, 2);
    const std::string career = "_root.setCareerStuff(" + money + ", " +
                               std::to_string(cars().GetCarParam(owned[1], 57)) + ", 0)";
    EXPECT_NE(std::find(lines.begin(), lines.end(), career), lines.end());
    // An index outside the catalogue calls nothing.
    ShowGarageCarStats(-1);
    ShowGarageCarStats(cars().GetCarCount());
    EXPECT_TRUE(takeTraces().empty());
}

TEST_F(Showroom, EnterCycleParkAndBackTwiceLeaveNothingBehind) {
    const std::vector<int> owned = own(4);
    std::fill(std::begin(profile().m_showroomLayout), std::end(profile().m_showroomLayout), 0);
    // The four cars on stands 1, 2, 3, 5; stand 3's is taken off the layout, so stand 4 parks.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        enterShowroom();
        for (int n = 0; n < 3; ++n) frame();
        select(2);
        frame();
        advanceGameTime(1000);
        flashClick("btn_next_vehicle");
        flashClick("btn_next_vehicle");
        frame();
        buttonClick("btn_back");
        frame();
        frame();
        EXPECT_EQ(stack().GetCurrentId(), 33);
        placeCamera(vector3df(-1000.f, 160.f, 0.f), vector3df(-1000.f, 60.f, -500.f));
        garage().UpdateCarVisibility();
        tap(4);
        frame();
        buttonClick("btn_back");
        frame();
        EXPECT_EQ(stack().GetCurrentId(), 33);
        forgetSave();
        buttonClick("btn_back");
        EXPECT_EQ(GarageManager::FindInstance(), nullptr);
        EXPECT_TRUE(saved()) << "Clear saves";
        frame();
        frame();
        EXPECT_EQ(stack().GetCurrentId(), 3);
        EXPECT_EQ(findNode("cube1_node"), nullptr);
    }
}

} // namespace showroom_game_test
