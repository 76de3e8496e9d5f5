// Track objects over the null driver: small scene files compiled from inline descriptions and
// registered under their model names, the object services answering the test's state, race cars
// built in code, and records made in code.
#pragma once

#include "game/race/RaceStateSupport.h"
#include "zorvik/collada/SceneTestSupport.h"

#include "track/SceneObject.h"
#include "track/SceneObjectManager.h"
#include "track/SceneObjectTypes.h"

#include "IReadFile.h"
#include "collada/CColladaDatabase.h"
#include "collada/CResFile.h"
#include "collada/CResFileManager.h"
#include "collada/CRootSceneNode.h"
#include "collada/CSceneNodeAnimator.h"
#include "scene/CCameraSceneNode.h"
#include "video/CNullDriver.h"
#include "zorvikCleanup.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace sceneobjtest {

using zorvik::core::quaternion;
using zorvik::core::vector3df;

// A pickup: "idle" 0-1000, "collect" 1000-1500, "gone" 1500-2000 on the core's translation.
inline const char* kPickupScene = R"({
 "meshes": [{"name": "Core", "box": [100, 100, 100], "color": [255, 0, 0, 255]}],
 "nodes": [{"name": "pickup", "children": [{"name": "core", "uid": "core-node", "mesh": "Core"}]}],
 "animation": {"channels": [{"target": "core-node", "type": "translation", "times": [0, 1000, 2000],
                             "values": [0, 0, 0, 1000, 0, 0, 2000, 0, 0]}],
               "clips": [{"id": "idle", "start": 0, "end": 1000}, {"id": "collect", "start": 1000, "end": 1500},
                         {"id": "gone", "start": 1500, "end": 2000}, {"id": "empty", "start": 700, "end": 700}]}})";
// A model without animation.
inline const char* kStaticScene = R"({
 "meshes": [{"name": "Post", "box": [20, 200, 20], "color": [0, 255, 0, 255]}],
 "nodes": [{"name": "post", "mesh": "Post"}]})";
// An outro row: the car node turned a quarter about y, its up node straight above it.
inline const char* kOutroScene = R"({
 "nodes": [{"name": "outro", "children": [
   {"name": "outro_cam", "translation": [0, 100, 500]},
   {"name": "outro_car", "translation": [100, 0, 50], "rotation": [0, 0.70710678, 0, 0.70710678],
    "children": [{"name": "UpNode", "translation": [0, 10, 0]}]}]}],
 "animation": {"channels": [{"target": "outro_cam", "type": "translation", "times": [0, 1000],
                             "values": [0, 100, 500, 0, 100, 600]}],
               "clips": [{"id": "outro_anim", "start": 0, "end": 1000}, {"id": "outrocar_anim", "start": 0, "end": 500}]}})";

// One attribute value of a record made in code.
using Value = std::variant<int, float, std::string, bool>;

// The order of the values is the order of the attributes, and so the index the typed getters are
// asked for: a string, 5 and true land at 0, 1 and 2. Pass text as std::string, since a bare
// literal is a pointer and may convert to bool. No rotation is set here, so a test that needs a
// turned object writes it on the returned record.
inline TrackObject* MakeRecord(uint8_t type, const vector3df& position, const std::vector<Value>& values,
                               const char* name = "object") {
    auto* record = new TrackObject;
    record->m_type = type;
    record->m_name = name;
    record->m_position = position;
    record->m_scale = vector3df(1.f, 1.f, 1.f);
    for (const Value& v : values) {
        if (const int* i = std::get_if<int>(&v)) {
            auto* a = new AttributeInt;
            a->m_value = *i;
            record->m_attributes.push_back(a);
        } else if (const float* f = std::get_if<float>(&v)) {
            auto* a = new AttributeFloat;
            a->m_value = *f;
            record->m_attributes.push_back(a);
        } else if (const std::string* s = std::get_if<std::string>(&v)) {
            auto* a = new AttributeString;
            a->m_value = s->c_str();
            record->m_attributes.push_back(a);
        } else {
            auto* a = new AttributeBool;
            a->m_value = std::get<bool>(v) ? 1 : 0;
            record->m_attributes.push_back(a);
        }
    }
    return record;
}

// A pickup record of the standard layout: amount, ground flag, reset time, model, four clips,
// sound.
inline TrackObject* PickupRecord(uint8_t type, const vector3df& position, int amount, bool ground, int resetMs,
                                 const char* model = "pickup.bdae", const char* goneClip = "gone") {
    // The list fixes the indices: 0 amount, 1 ground flag, 2 reset time, 3 model, 4 to 7 the
    // clips, 8 the sound. The idle clip fills both 4 and 5. Keep the types as they are, because a
    // getter of another type reads the slot as absent.
    return MakeRecord(type, position,
                      {amount, ground, resetMs, std::string(model), std::string("idle"), std::string("idle"),
                       std::string("collect"), std::string(goneClip), std::string("SFX_PICKUP")});
}

// Stands in for the game around the track objects. The state services are lambdas that read this
// fixture's fields when called, so a test can change Mode, Views or InView between two updates and
// the next one sees it. Records go in through Load, clip time through RunClip, and effects come
// back in Played, Built and PickupCount.
class SceneObjectFixture : public racestate::RaceStateFixture {
protected:
    void SetUp() override {
        RaceStateFixture::SetUp();
        zorvik::initCleanupCallbacks();
        // The manager has to exist before Register, which loads through it. Manager and Driver are
        // raw pointers whose references TearDown drops.
        Manager = new zorvik::collada::CResFileManager(nullptr);
        Driver = new zorvik::video::CNullDriver(nullptr, zorvik::core::dimension2di(64, 64));
        Register("pickup.bdae", kPickupScene);
        Register("post.bdae", kStaticScene);
        Register("outro.bdae", kOutroScene);

        SceneObjectServices& s = GetSceneObjectServices();
        s.networkMode = [this] { return Mode; };
        s.multiplayerRace = [this] { return Multiplayer; };
        s.playerCount = [this] { return Players; };
        s.viewCount = [this] { return Views; };
        s.raceType = [this] { return RaceType; };
        s.deviceModel = [this] { return DeviceModel; };
        s.networkGameActive = [this] { return NetworkGame; };
        s.sponsorBonus = [this] { return SponsorBonus; };
        s.countPickup = [this] { ++PickupCount; };
        // SFX_PICKUP gives 7 and other names give -1, so a 7 in Played shows that the record's
        // sound attribute was looked up.
        s.findSoundId = [](const char* name) { return std::string(name) == "SFX_PICKUP" ? 7 : -1; };
        s.playSound = [this](int32_t id) { Played.push_back(id); };
        s.playSound3D = [this](int32_t id, const vector3df&, float) { Played.push_back(id); };
        // A negative index falls back to camera 0, while an index past the list gives null, as
        // does index 0 before a camera is added.
        s.camera = [this](int i) -> zorvik::scene::ICameraSceneNode* {
            const size_t k = i < 0 ? 0 : static_cast<size_t>(i);
            return k < Cameras.size() ? Cameras[k].get() : nullptr;
        };
        s.boxVisible = [this](zorvik::scene::ICameraSceneNode*, const zorvik::core::aabbox3df&) { return InView; };
        s.raceCar = [this](int i) -> RaceCar* {
            return i >= 0 && i < static_cast<int>(Cars.size()) ? Cars[static_cast<size_t>(i)].get() : nullptr;
        };
        s.raceCarCount = [this] { return static_cast<int>(Cars.size()); };
        s.activeCameraIndex = [] { return 0; };
        s.dropOnFloor = [](vector3df& p) {
            p.Y = 0.f;
            return true;
        };
        s.buildScene = [this](const char* file, const vector3df& position, const quaternion& rotation,
                              const vector3df& scale, bool) -> zorvik::scene::ISceneNode* {
            Built.push_back(file);
            zorvik::collada::CColladaDatabase database(file);
            if (!database.isValid()) return nullptr;
            boost::intrusive_ptr<zorvik::collada::CRootSceneNode> root = database.buildScene(Driver);
            if (!root) return nullptr;
            root->setPosition(position);
            root->setRotation(rotation);
            root->setScale(scale);
            root->updateAbsolutePosition(true);
            // detach hands the reference to the caller; without it the intrusive_ptr would release
            // the root on return. removeNode below is the matching release.
            return root.detach();
        };
        s.buildCameraAnimation = [this](const char* file, bool) -> zorvik::scene::ISceneNode* {
            CameraFiles.push_back(file);
            zorvik::collada::CColladaDatabase database(file);
            if (!database.isValid()) return nullptr;
            boost::intrusive_ptr<zorvik::collada::CRootSceneNode> root = database.buildScene(Driver);
            return root ? root.detach() : nullptr;
        };
        // Unlinks the node from its parent first, then drops the reference that buildScene
        // detached, so the pointer must not be used afterwards.
        s.removeNode = [](zorvik::scene::ISceneNode* node) {
            node->remove();
            node->drop();
        };
        s.debugSphere = [](const vector3df&, float, const float*) {};
    }

    // The order matters. The prototypes are cleared while the services, driver and manager still
    // exist. The services are then replaced by default ones, because their lambdas hold this
    // fixture's pointer and would outlive it. The scene files are released before the manager that
    // loaded them.
    void TearDown() override {
        SceneObjectManager::ManageInstance(true);
        for (auto& prototype : Prototypes) prototype->Clear();
        Prototypes.clear();
        Cameras.clear();
        GetSceneObjectServices() = SceneObjectServices();
        RaceStateFixture::TearDown();
        Files.clear();
        Driver->drop();
        Manager->drop();
        zorvik::runCleanupCallbacks();
    }

    // The scene file of the description, registered under the name.
    void Register(const std::string& name, const char* json) {
        // The memory file reads these bytes in place, so the map keeps them, and a std::map does
        // not move its strings when others are added. Registering a name twice replaces its bytes.
        Bytes[name] = scenetest::compileScene(json);
        const std::string& bytes = Bytes[name];
        boost::intrusive_ptr<zorvik::io::IReadFile> file(
            zorvik::io::createMemoryReadFile(bytes.data(), static_cast<zorvik::s32>(bytes.size()), name.c_str(), false),
            false);
        Files.push_back(Manager->getFromFile(file.get()));
        // A failed assertion returns from Register only. SetUp goes on with the next file, and
        // GoogleTest then skips the test body because a fatal failure is recorded.
        ASSERT_TRUE(Files.back()) << name;
    }

    // A prototype owned by the test, with its records loaded as the type.
    template <typename T>
    T& Load(int type, std::vector<TrackObject*> records, uint8_t enabled = 1) {
        // The reference is taken before the unique_ptr moves into Prototypes; the object itself
        // stays where it is on the heap, so the result is valid until TearDown. The records are
        // added first because LoadInstances works on the added list. A further Load leaves the
        // earlier prototypes alive.
        auto prototype = std::make_unique<T>();
        T& out = *prototype;
        for (TrackObject* record : records) out.AddInstance(record);
        out.LoadInstances(enabled, type);
        Prototypes.push_back(std::move(prototype));
        return out;
    }

    // Advances the item's clip clock by ms.
    void RunClip(sAnimatedObjectItem* item, int ms) {
        ASSERT_NE(item->animator, nullptr);
        zorvik::collada::CClipTimeline& timeline = item->animator->getTimeline();
        // The first call updates the timeline at 0 to give it a starting time, so the next update
        // advances by ms: 400 and then 600 update at 0, 400 and 1000. Clock is shared by the items
        // of a test, so a second item would not get this starting update.
        if (Clock == 0) timeline.update(Clock);
        Clock += static_cast<zorvik::u32>(ms);
        timeline.update(Clock);
    }

    // A camera node at the position.
    void AddCamera(const vector3df& position) {
        // The target lies one unit ahead on +Z. The false makes the pointer adopt the reference
        // from new instead of adding one. The order of the AddCamera calls gives the index, and
        // index 0 is the active camera.
        boost::intrusive_ptr<zorvik::scene::ICameraSceneNode> camera(
            new zorvik::scene::CCameraSceneNode(-1, position, position + vector3df(0.f, 0.f, 1.f)), false);
        camera->updateAbsolutePosition();
        Cameras.push_back(camera);
    }

    zorvik::collada::CResFileManager* Manager = nullptr;
    zorvik::video::CNullDriver* Driver = nullptr;
    std::map<std::string, std::string> Bytes;
    std::vector<boost::intrusive_ptr<zorvik::collada::CResFile>> Files;
    std::vector<std::unique_ptr<SceneObject>> Prototypes;
    std::vector<boost::intrusive_ptr<zorvik::scene::ICameraSceneNode>> Cameras;
    std::vector<std::string> Built;
    std::vector<std::string> CameraFiles;
    std::vector<int32_t> Played;
    zorvik::u32 Clock = 0;
    // Mode 2 is the plain case in these tests: mode 1 holds the pickups back and mode 3 hides
    // them.
    int Mode = 2;
    bool Multiplayer = false;
    int Players = 1;
    int Views = 1;
    int DeviceModel = 12;
    bool NetworkGame = false;
    int32_t SponsorBonus = 0;
    int PickupCount = 0;
    bool InView = true;
};

} // namespace sceneobjtest
