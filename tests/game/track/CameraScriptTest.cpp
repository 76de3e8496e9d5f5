// The track's camera script: the type-20 shots built from their instances and sorted, and a scene
// camera in script mode playing them (order, wrap with doubled times, the fade before a shot ends,
// view transitions between shots, and the mends for short and empty scripts).
#include "game/track/SceneCameraSupport.h"

#include "track/CameraScript.h"
#include "track/SceneObjectManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace camera_script_test {

namespace {

using namespace scenecamtest;

// The three flags pick the kind and the first one set wins: a gives kind 0, b kind 1, c kind 2,
// none kind 3, so {true, true, false} is kind 0. A numeric name becomes the view, "12" giving view
// 12, while "camangle1" ends up as view 3.
struct Shot {
    int32_t order;
    const char* name;
    bool a, b, c;
    int32_t time;
    int32_t speed;  // hundredths
    bool preset;
};

template <typename T, typename V>
void add(TrackObject& o, V value) {
    auto* attribute = new T();
    attribute->m_value = value;
    o.m_attributes.push_back(attribute);
}

// The attributes carry no names here, so their position is what identifies them: order at 1, name
// at 2, flags at 3 to 5, time at 7, speed at 8, preset at 10. The constant zeros at 0, 6 and 9
// hold places; dropping one would shift everything behind it.
TrackObject* makeShot(const Shot& s) {
    auto* o = new TrackObject();
    o->m_type = 20;
    add<AttributeInt>(*o, 0);
    add<AttributeInt>(*o, s.order);
    add<AttributeString>(*o, s.name);
    add<AttributeBool>(*o, s.a ? 1 : 0);
    add<AttributeBool>(*o, s.b ? 1 : 0);
    add<AttributeBool>(*o, s.c ? 1 : 0);
    add<AttributeBool>(*o, 0);
    add<AttributeInt>(*o, s.time);
    add<AttributeInt>(*o, s.speed);
    add<AttributeBool>(*o, 0);
    add<AttributeBool>(*o, s.preset ? 1 : 0);
    return o;
}

// A test calls load before Setup with mode 9, because Setup is where the camera takes shot 0, or
// falls back when the script is empty.
class CameraScript : public CameraGameFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(CameraGameFixture::SetUp());
        ASSERT_NO_FATAL_FAILURE(enter(42));
        scene = makeScene();
        camera = scene->GetCamera(0);
    }
    void TearDown() override {
        SceneObjectManager::ManageInstance(true);
        CameraGameFixture::TearDown();
    }
    // Can be called again within a test: Clear drops the earlier shots, so load({}) leaves an
    // empty script. If the script object is not there yet, ManageInstance has to run before it can
    // be looked up.
    SceneObjectType20& load(const std::vector<Shot>& shots) {
        SceneObjectType20* script = GetCameraScriptObject();
        if (!script) {
            SceneObjectManager::ManageInstance();
            script = GetCameraScriptObject();
        }
        script->Clear();
        for (const Shot& s : shots) script->AddInstance(makeShot(s));
        script->LoadInstances(0, 20);
        return *script;
    }
    // Chase shots of view 3 with the given times.
    static std::vector<Shot> chaseShots(const std::vector<int32_t>& times) {
        std::vector<Shot> shots;
        for (size_t i = 0; i < times.size(); ++i)
            shots.push_back({static_cast<int32_t>(i), "3", false, true, false, times[i], 100, false});
        return shots;
    }

    Scene* scene = nullptr;
    SceneCamera* camera = nullptr;
};

TEST_F(CameraScript, ShotsAreSortedByOrderAndTakeTheirKindAndViewFromTheFlags) {
    // The orders come in as 7, -2, 3, 5, so a list kept in insertion order would fail, and the
    // negative one has to sort first.
    SceneObjectType20& script = load({{7, "12", true, true, false, 900, 150, true},
                                      {-2, "camangle1", false, false, false, 400, 25, false},
                                      {3, "14", false, true, true, 500, 50, false},
                                      {5, "trackpreview", false, false, true, 600, 100, true}});
    struct Expected {
        int32_t order, kind, view, time;
        float speed;
        int32_t preset;
        const char* name;
    };
    const Expected expected[] = {{-2, 3, 3, 400, 0.25f, 0, "camangle1"},
                                 {3, 1, 14, 500, 0.5f, 0, "14"},
                                 {5, 2, 3, 600, 1.f, 1, "trackpreview"},
                                 {7, 0, 12, 900, 1.5f, 1, "12"}};
    ASSERT_EQ(script.GetScriptInfoCount(), 4);
    for (int i = 0; i < 4; ++i) {
        const sCameraScriptInfo* e = script.GetScriptInfo(i);
        ASSERT_NE(e, nullptr) << i;
        EXPECT_EQ(e->order, expected[i].order) << i;
        EXPECT_EQ(e->kind, expected[i].kind) << i;
        EXPECT_EQ(e->view, expected[i].view) << i;
        EXPECT_EQ(e->time, expected[i].time) << i;
        EXPECT_FLOAT_EQ(e->speed, expected[i].speed) << i;
        EXPECT_EQ(e->preset, expected[i].preset) << i;
        EXPECT_STREQ(e->name.c_str(), expected[i].name) << i;
    }
    EXPECT_EQ(script.GetScriptInfo(4), nullptr);
    EXPECT_EQ(script.GetScriptInfo(-1), nullptr);
    // Nothing of type 20 is enabled or driven by the manager.
    EXPECT_FALSE(SceneObjectManager::IsTypeEnabled(20));
    script.Clear();
    EXPECT_EQ(script.GetScriptInfoCount(), 0);
}

TEST_F(CameraScript, FiveShotsPlayInOrderThenTwoThreeAndFourAgainWithDoubledTimes) {
    load(chaseShots({100, 200, 300, 400, 500}));
    camera->Setup(9, 9, nullptr, nullptr, nullptr, nullptr, nullptr, false);
    EXPECT_EQ(camera->m_nMode, 9);
    std::vector<int32_t> order{camera->m_nScriptIndex};
    std::vector<int32_t> times{camera->m_scriptEntry.time};
    // Twelve entries need 1500 + 2 x 2400 = 6300 ms, or 630 updates of 10 ms. The bound of 800
    // just ends the loop if the camera stops advancing.
    for (int frame = 0; frame < 800 && order.size() < 12; ++frame) {
        const int32_t before = camera->m_nScriptIndex;
        const bool wrapped = camera->m_bScriptWrapped;
        camera->Update(10);
        // The wrapped flag is compared as well, since a wrap could land on the index it left, as
        // with a single shot, and the index alone would miss it.
        if (camera->m_nScriptIndex != before || camera->m_bScriptWrapped != wrapped) {
            order.push_back(camera->m_nScriptIndex);
            times.push_back(camera->m_scriptEntry.time);
        }
    }
    EXPECT_EQ(order, (std::vector<int32_t>{0, 1, 2, 3, 4, 2, 3, 4, 2, 3, 4, 2}));
    // The doubling applies to the script's own times, not to the doubled ones: shot 2 goes from
    // 300 to 600 and is 600 again on the next round, not 1200.
    EXPECT_EQ(times, (std::vector<int32_t>{100, 200, 300, 400, 500, 600, 800, 1000, 600, 800, 1000, 600}));
    EXPECT_TRUE(camera->m_bScriptWrapped);
    EXPECT_EQ(camera->m_nMode, 9);
}

TEST_F(CameraScript, TheFadeStartsWithTheTimeLeftAndTheNextShotWhenLessThanOneMillisecondRemains) {
    load(chaseShots({350, 1000, 1000}));
    camera->Setup(9, 9, nullptr, nullptr, nullptr, nullptr, nullptr, false);
    ScreenFader& fader = game->GetCurrentState()->GetFader();
    // The entry's time counts down 350, 250, 150, 1. At 250 ms the fader still idles; at 150 it
    // starts with the remaining time as its length, so the fade and the shot end together.
    camera->Update(100);
    EXPECT_EQ(fader.GetState(), ScreenFader::Idle);
    camera->Update(100);
    EXPECT_EQ(fader.GetState(), ScreenFader::FadeOut);
    EXPECT_EQ(fader.GetFadeTime(), 150);
    EXPECT_EQ(fader.GetHoldTime(), 1);
    camera->Update(149);
    EXPECT_EQ(camera->m_nScriptIndex, 0);
    EXPECT_EQ(camera->m_scriptEntry.time, 1);
    camera->Update(1);
    EXPECT_EQ(camera->m_nScriptIndex, 1);
    EXPECT_EQ(camera->m_scriptEntry.time, 1000);
}

TEST_F(CameraScript, AShortScriptWrapsToItsFirstShotAndAnEmptyOneShowsTheChase) {
    load(chaseShots({50, 60}));
    camera->Setup(9, 9, nullptr, nullptr, nullptr, nullptr, nullptr, false);
    // With two shots there is no index 2 to wrap to, so index 0 follows after 50 + 60 ms, its 50
    // ms doubled to 100.
    camera->Update(50);
    camera->Update(60);
    EXPECT_EQ(camera->m_nScriptIndex, 0);
    EXPECT_TRUE(camera->m_bScriptWrapped);
    EXPECT_EQ(camera->m_scriptEntry.time, 100);

    load({});
    // Mode 9 is asked for but mode 3 results, so the requested mode and m_nMode can differ after
    // Setup.
    camera->Setup(9, 9, nullptr, nullptr, nullptr, nullptr, nullptr, false);
    EXPECT_EQ(camera->m_nMode, 3);
    EXPECT_NE(camera->GetCameraNode(), nullptr);
}

TEST_F(CameraScript, ChaseShotTransitionsComeFromThePresetSelectorOfTheTrackData) {
    // The track data's selector is a boolean: every shot after the first has a transition view
    // of 0 or 1, never "none".
    load({{0, "10", false, true, false, 1000, 50, false}, {1, "17", false, true, false, 2000, 40, true}});
    camera->Setup(9, 9, nullptr, nullptr, nullptr, nullptr, nullptr, false);
    // The first shot follows the camera's cleared entry: no transition.
    EXPECT_EQ(camera->m_nTransitionDuration, -1);
    EXPECT_EQ(camera->m_nViewMode, 10);
    camera->Update(1000);
    EXPECT_EQ(camera->m_nScriptIndex, 1);
    EXPECT_EQ(camera->m_nViewMode, 17);
    // The duration is the shot's time multiplied by its speed: 2000 ms x 0.40 = 800 ms. The blend
    // starts from preset view 1, selected by the second shot's true flag, and not from view 10,
    // which was shown before.
    EXPECT_EQ(camera->m_nTransitionDuration, 800);
    EXPECT_FLOAT_EQ(camera->m_transitionStart.fov, sCameraPresets[1].fov);
    EXPECT_FLOAT_EQ(camera->m_transitionStart.posY, sCameraPresets[1].posY);
}

TEST_F(CameraScript, AChaseShotAfterARoadsideShotWithoutATransitionViewStartsWithoutATransition) {
    load({{0, "roadside", true, false, false, 1000, 100, false}, {1, "10", false, true, false, 1000, 50, false}});
    // Mode 4 keeps Setup from starting the script. The mode and the previous entry are then
    // written by hand, so StartScriptEntry(1) meets exactly the predecessor this test needs.
    camera->Setup(4, 4, nullptr, nullptr, nullptr, nullptr, nullptr, false);
    camera->m_nMode = 9;
    camera->m_scriptEntry = CameraScriptEntry();
    camera->m_scriptEntry.kind = 0;
    camera->m_scriptEntry.transitionView = -1;
    camera->StartScriptEntry(1);
    EXPECT_EQ(camera->m_nTransitionDuration, -1);
    EXPECT_EQ(camera->m_nViewMode, 10);
    EXPECT_EQ(camera->m_scriptEntry.kind, 1);
    // A chase shot after a chase shot without a transition view blends from the first's view.
    camera->m_scriptEntry.transitionView = -1;
    // The current entry is already shot 1, of kind 1 and view 10, so restarting it makes it its
    // own predecessor. The blend lasts 1000 ms x 0.50 = 500 ms.
    camera->StartScriptEntry(1);
    EXPECT_EQ(camera->m_nTransitionDuration, 500);
    EXPECT_FLOAT_EQ(camera->m_transitionStart.fov, sCameraPresets[10].fov);
}

} // namespace

} // namespace camera_script_test
