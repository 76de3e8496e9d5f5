// The race car's model loading over the generated sample cars: the variant by features, device
// row, state and player, the model's base name and residency, the node table, the rendering
// layers, the wheel records, the morphers and the shadow plane replacement.
#include "game/race/RaceCarTestSupport.h"

#include "collada/CResFile.h"
#include "collada/CRootSceneNode.h"
#include "collada/CMeshSceneNode.h"
#include "scene/CEmptySceneNode.h"
#include "scene/IMesh.h"
#include "scene/SceneFileWriter.h"

#include <cstring>
#include <set>

// Everything below stays inside this file when unity builds join test files.
namespace race_car_model_test {

using namespace racecartest;

class RaceCarModel : public RaceCarFixture {};

// Feature bits x device row x state x high detail x local player or opponent -> the file and the
// level of detail. Car 0 has parameter 16 (morphing), car 15 parameter 18 (driver poses), car 1
// neither.
TEST_F(RaceCarModel, PicksTheVariantByFeaturesDeviceStateAndDetail) {
    struct Row {
        int car, deviceRow;
        bool race, high, opponent;
        const char* suffix;
        int lod;
    };
    const Row rows[] = {
        {0, 12, true, false, false, ".bdae", 2},            // morphing allowed by the device
        {0, 0, true, false, false, "_NoMorph.bdae", 2},     // the device forbids morphing
        {15, 0, true, false, true, ".bdae", 2},             // parameter 18 morphs whatever the device
        {15, 0, true, true, false, "_HiRes.bdae", 3},
        {1, 12, true, false, true, "_NoMorph.bdae", 2},     // no morph feature
        {1, 12, true, true, false, "_HiResNoMorph.bdae", 3},
        {0, 12, false, false, false, "_NoMorph.bdae", 2},   // outside the race: never a morph file
        {15, 12, false, true, false, "_HiResNoMorph.bdae", 3},
        {0, 12, true, true, false, "_HiRes.bdae", 3},
        {0, 12, true, true, true, ".bdae", 2},              // high detail is the local player's only
        {1, 12, false, true, true, "_HiResNoMorph.bdae", 3}, // in the menus every car's
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "car " << r.car << " row " << r.deviceRow << " race " << r.race << " high "
                                        << r.high << " opponent " << r.opponent);
        g_deviceDetailSettings = rowSettings(r.deviceRow);
        if (r.race) inRace();
        else inMenu();
        HighDetail = r.high;
        auto car = r.opponent ? raceCar(r.car, 2) : r.race ? raceCar(r.car, 0) : showroomCar(r.car);
        EXPECT_EQ(car->m_bOpponent, r.opponent);
        const std::string base = RaceCar::ModelBaseName(carfiles::kCarFileNames[r.car]);
        EXPECT_EQ(std::string(car->GetModelFileName()), base + r.suffix);
        EXPECT_EQ(car->m_lod, r.lod);
        EXPECT_STREQ(car->m_modelName.c_str(), base.c_str());
        EXPECT_NE(car->m_pRootNode, nullptr);
        EXPECT_FALSE(g_bLoadingOpponent);
    }
}

TEST(RaceCarModelName, BaseNameIsTheFileNameUpToItsLastPoint) {
    const std::pair<const char*, const char*> cases[] = {
        {"Car.car", "Car"},          {"cars/Model.v2.car", "Model.v2"}, {"a\\b\\Old.Model.car", "Old.Model"},
        {"NoExtension", "NoExtension"}, {"dir.x/NoPoint", "NoPoint"},   {"", ""},
    };
    for (const auto& [path, base] : cases) EXPECT_EQ(RaceCar::ModelBaseName(path), base) << path;
}

// An opponent whose plain or no-morph file the resource manager already holds is resident; the
// local player's car is never marked.
TEST_F(RaceCarModel, OpponentModelResidentWhenTheManagerHoldsItsFile) {
    inRace();
    const std::string base = RaceCar::ModelBaseName(carfiles::kCarFileNames[1]);
    EXPECT_FALSE(raceCar(1, 3)->m_bModelResident);
    for (const char* held : {".bdae", "_NoMorph.bdae"}) {
        SCOPED_TRACE(held);
        boost::intrusive_ptr<collada::CResFile> file = Manager->get((base + held).c_str());
        ASSERT_TRUE(file);
        EXPECT_TRUE(raceCar(1, 3)->m_bModelResident);
        EXPECT_FALSE(raceCar(1, 0)->m_bModelResident);
    }
}

// The high-resolution file names all 42 nodes, the plain file all but the HiRes body and the
// high-resolution wheels and rims; what a file lacks stays null.
TEST_F(RaceCarModel, FillsTheNodeTableWithWhatTheFileHolds) {
    inMenu();
    HighDetail = true;
    auto full = showroomCar(1);
    for (int i = 0; i < RaceCar::kNodeCount; ++i) {
        ASSERT_NE(full->m_pNodes[i], nullptr) << RaceCar::kNodeNames[i];
        EXPECT_STREQ(full->m_pNodes[i]->getName(), RaceCar::kNodeNames[i]);
    }
    HighDetail = false;
    auto plain = showroomCar(1);
    for (int i = 0; i < RaceCar::kNodeCount; ++i) {
        const bool hiRes = i == RaceCar::kHiRes || (i >= RaceCar::kRimHiResFL && i <= RaceCar::kWheelHiResBR);
        EXPECT_EQ(plain->m_pNodes[i] == nullptr, hiRes) << RaceCar::kNodeNames[i];
    }
}

// A model whose nodes were renamed away: exactly those entries stay null, and the car builds and
// goes cleanly.
TEST_F(RaceCarModel, ModelStrippedOfNodesLeavesExactlyThoseNull) {
    inMenu();
    HighDetail = true;
    const std::string base = RaceCar::ModelBaseName(carfiles::kCarFileNames[1]);
    const std::string path = file(base + "_HiResNoMorph.bdae");
    const std::string original = qxtest::readFileBytes(path);
    const std::set<std::string> stripped = {"Rank", "WheelHiRes_BL", "GlowHead", "Driver", "ShadowPlane", "Damage_Effect"};
    std::string changed;
    ASSERT_TRUE(qxtools::scene::editSceneContainer(original, [&](Json::Value& doc) {
        for (Json::Value& node : doc["nodes"])
            if (stripped.count(node["name"].asString())) node["name"] = node["name"].asString() + "_gone";
    }, changed));
    qxtest::writeFileBytes(path, changed);
    {
        auto car = showroomCar(1);
        for (int i = 0; i < RaceCar::kNodeCount; ++i)
            EXPECT_EQ(car->m_pNodes[i] == nullptr, stripped.count(RaceCar::kNodeNames[i]) == 1) << RaceCar::kNodeNames[i];
        EXPECT_EQ(car->m_wheels[2].wheelNode, nullptr);
        EXPECT_NE(car->m_pFrontNode, nullptr);
    }
    qxtest::writeFileBytes(path, original);
}

// The layer table: the first scene-file mesh node below each named node, the glow head itself.
TEST_F(RaceCarModel, SetsTheRenderingLayers) {
    inMenu();
    HighDetail = true;
    auto car = showroomCar(1);
    auto layerOf = [&](int i) {
        scene::ISceneNode* mesh = car->m_pNodes[i]->getSceneNodeFromType(collada::CMeshSceneNode::Type);
        return mesh ? mesh->getRenderingLayer() : 99;
    };
    for (int i = 0; i < RaceCar::kNodeCount; ++i) {
        int expected = -1;
        if ((i >= RaceCar::kWheelFL && i <= RaceCar::kWheelBR) || (i >= RaceCar::kWheelHiResFL && i <= RaceCar::kWheelHiResBR))
            expected = 0;
        else if (i >= RaceCar::kInterior && i <= RaceCar::kDriver) expected = 1;
        else if (i == RaceCar::kRank || i == RaceCar::kLightsHeadOn || i == RaceCar::kLightsStopOn) expected = -2;
        else if (i == RaceCar::kGlassLights) expected = -3;
        else if (i == RaceCar::kGlowReverse || i == RaceCar::kGlowStop) expected = -4;
        if (!car->m_pNodes[i]->getSceneNodeFromType(collada::CMeshSceneNode::Type)) continue; // anchors
        EXPECT_EQ(layerOf(i), expected) << RaceCar::kNodeNames[i];
    }
    EXPECT_EQ(car->m_pNodes[RaceCar::kGlowHead]->getRenderingLayer(), -5);
}

// Wheel k gets its wheel and rim node (high-resolution ones only at level 3 outside the race
// states 38 to 46), the node's height as rest height, zeroed values, and the wheel constants
// taken crosswise.
TEST_F(RaceCarModel, BindsTheWheelRecordsCrosswise) {
    struct Row {
        int stateId;
        bool high;
        int firstWheel, firstRim;
    };
    const Row rows[] = {{20, true, RaceCar::kWheelHiResFL, RaceCar::kRimHiResFL},
                        {47, true, RaceCar::kWheelHiResFL, RaceCar::kRimHiResFL},
                        {42, true, RaceCar::kWheelFL, RaceCar::kRimFL},
                        {20, false, RaceCar::kWheelFL, RaceCar::kRimFL}};
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "state " << r.stateId << " high " << r.high);
        inMenu(r.stateId);
        HighDetail = r.high;
        auto car = showroomCar(1);
        DriveData data = car->GetDriveData();
        for (int k = 0; k < 4; ++k) data.values[carfiles::kDriveWheelConstants + k] = 11.f + k;
        car->SetDriveData(data);
        for (DrivingModel::Wheel& w : car->m_wheels) std::fill(std::begin(w.zeroed), std::end(w.zeroed), 5.f);
        car->FindNodes();
        const float crosswise[4] = {12.f, 11.f, 14.f, 13.f};
        for (int k = 0; k < 4; ++k) {
            const DrivingModel::Wheel& w = car->m_wheels[k];
            ASSERT_EQ(w.wheelNode, car->m_pNodes[r.firstWheel + k]);
            EXPECT_EQ(w.rimNode, car->m_pNodes[r.firstRim + k]);
            EXPECT_FLOAT_EQ(w.restHeight, car->m_pNodes[r.firstWheel + k]->getPosition().Y);
            EXPECT_EQ(w.zeroed[0] + w.zeroed[1] + w.zeroed[2] + w.zeroed[3], 0.f);
            EXPECT_FLOAT_EQ(w.perWheelValue, crosswise[k]);
            for (int j = 0; j < 4; ++j) EXPECT_FLOAT_EQ(w.constants[j], crosswise[j]);
        }
    }
}

// Level-of-detail morphers (levels 1 to 3, entry 0 null) with their front and back targets stored
// + 1, and the twelve driver poses for a car with parameter 18; a missing target stays 0.
TEST_F(RaceCarModel, FindsTheMorphersAndStoresTargetsPlusOne) {
    g_deviceDetailSettings = rowSettings(12);
    inRace();
    HighDetail = true;
    auto car = raceCar(0, 0);
    EXPECT_EQ(car->m_pLodMorphers[0], nullptr);
    for (int level = 1; level <= 3; ++level) {
        ASSERT_NE(car->m_pLodMorphers[level], nullptr) << level;
        EXPECT_EQ(car->m_pLodMorphers[level]->Name, CarModel::GetLodMorpherName(level).c_str());
        EXPECT_EQ(car->m_lodMorphTargets[level][0], 1);
        EXPECT_EQ(car->m_lodMorphTargets[level][1], 2);
    }
    EXPECT_EQ(car->m_pDriverMorpher, nullptr); // parameter 18 clear
    car->SetMorphWeight(0, 0.75f);
    EXPECT_FLOAT_EQ(car->GetMorphWeight(0), 0.75f);
    EXPECT_FLOAT_EQ(car->m_pLodMorphers[2]->Elements[0].Weight, 0.75f);
    EXPECT_FLOAT_EQ(car->m_pLodMorphers[2]->Elements[1].Weight, 0.f);

    // The device without morphing: no level morphers, and the weights read 0.
    g_deviceDetailSettings = rowSettings(0);
    auto plain = raceCar(0, 0);
    for (auto* m : plain->m_pLodMorphers) EXPECT_EQ(m, nullptr);
    EXPECT_FLOAT_EQ(plain->GetMorphWeight(0), 0.f);

    // Driver poses, with pose 7's target renamed away.
    const std::string base = RaceCar::ModelBaseName(carfiles::kCarFileNames[15]);
    const std::string path = file(base + "_HiRes.bdae");
    const std::string original = qxtest::readFileBytes(path);
    std::string changed;
    ASSERT_TRUE(qxtools::scene::editSceneContainer(original, [](Json::Value& doc) {
        for (Json::Value& mesh : doc["meshes"])
            if (mesh["name"].asString() == "Driver_Jump-mesh") mesh["name"] = "Driver_Gone-mesh";
    }, changed));
    qxtest::writeFileBytes(path, changed);
    {
        auto rider = raceCar(15, 0);
        ASSERT_NE(rider->m_pDriverMorpher, nullptr);
        for (int pose = 0; pose < RaceCar::kDriverPoseCount; ++pose)
            EXPECT_EQ(rider->m_driverPoseTargets[pose], pose == 7 ? 0 : pose + 1) << pose;
    }
    qxtest::writeFileBytes(path, original);
}

// States 33 and 34 keep the authored shadow plane; elsewhere it becomes the car mesh node over its
// mesh, scaled 1.2, with a reflection plane of its extents on the shader path.
TEST_F(RaceCarModel, ReplacesTheShadowPlaneOutsideStates33And34) {
    g_deviceDetailSettings = rowSettings(12);
    std::vector<scene::IMesh*> meshes;
    std::vector<std::pair<float, float>> planes;
    RaceCarHooks& hooks = GetRaceCarHooks();
    hooks.makeCarMeshNode = [&](const boost::intrusive_ptr<scene::IMesh>& mesh) -> scene::ISceneNode* {
        meshes.push_back(mesh.get());
        auto* node = new collada::CMeshSceneNode(mesh, -1, core::vector3df(0.f, 0.f, 0.f), core::quaternion(),
                                                 core::vector3df(1.f, 1.f, 1.f));
        node->setName("CarMesh");
        return node;
    };
    hooks.makeReflectionPlane = [&](float x, float z) -> scene::ISceneNode* {
        planes.emplace_back(x, z);
        return new scene::CEmptySceneNode(-1);
    };
    for (int state : {33, 34, 20}) {
        SCOPED_TRACE(state);
        meshes.clear();
        planes.clear();
        inMenu(state);
        auto car = showroomCar(1);
        scene::ISceneNode* plane = car->m_pNodes[RaceCar::kShadowPlane];
        ASSERT_NE(plane, nullptr);
        if (state != 20) {
            EXPECT_STREQ(plane->getName(), "ShadowPlane");
            EXPECT_TRUE(meshes.empty());
            EXPECT_EQ(car->m_pReflectionPlane, nullptr);
            continue;
        }
        ASSERT_EQ(meshes.size(), 1u);
        EXPECT_NE(meshes[0], nullptr);
        EXPECT_STREQ(plane->getName(), "CarMesh");
        EXPECT_EQ(plane->getParent(), car->m_pRootNode);
        EXPECT_FLOAT_EQ(plane->getScale().X, 1.2f);
        EXPECT_EQ(car->m_pRootNode->getSceneNodeFromName("ShadowPlane"), nullptr);
        ASSERT_EQ(planes.size(), 1u);
        float x = 0.f, z = 0.f;
        RaceCar::GetMeshExtentXZ(plane, x, z);
        EXPECT_GT(x, 0.f);
        EXPECT_FLOAT_EQ(planes[0].first, x);
        EXPECT_FLOAT_EQ(planes[0].second, z);
        EXPECT_EQ(car->m_pReflectionPlane->getParent(), car->m_pRootNode);
    }
}

// GlowHead becomes the glow node over its mesh, keeps its name and place in the table, joins the
// body root with the other lights and carries layer -5.
TEST_F(RaceCarModel, ReplacesTheHeadGlow) {
    inMenu();
    scene::IMesh* given = nullptr;
    scene::ISceneNode* made = nullptr;
    GetRaceCarHooks().makeGlowNode = [&](const boost::intrusive_ptr<scene::IMesh>& mesh) -> scene::ISceneNode* {
        given = mesh.get();
        made = new scene::CEmptySceneNode(-1);
        return made;
    };
    auto car = showroomCar(1);
    ASSERT_NE(made, nullptr);
    EXPECT_NE(given, nullptr);
    EXPECT_EQ(car->m_pNodes[RaceCar::kGlowHead], made);
    EXPECT_STREQ(made->getName(), "GlowHead");
    EXPECT_EQ(made->getParent(), car->m_BodyRootNode);
    EXPECT_EQ(made->getRenderingLayer(), -5);
    EXPECT_EQ(car->m_pRootNode->getSceneNodeFromName("GlowHead"), made);
}

} // namespace race_car_model_test
