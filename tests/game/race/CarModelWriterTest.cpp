// The box-and-wheel car models of the content tool: the nodes, meshes and morphers of each
// variant as the engine reads them back, the images, and refused parameters.
#include "cars/CarModelWriter.h"

#include "support/TestSupport.h"
#include "zorvik/collada/SceneTestSupport.h"

#include "collada/CColladaDatabase.h"
#include "collada/CMeshSceneNode.h"
#include "collada/CResFile.h"
#include "collada/CRootSceneNode.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

// Everything below stays inside this file when unity builds join test files.
namespace car_model_writer_test {

using namespace zorvik;
using namespace qxtools::cars;

class CarModelWriter : public scenetest::SceneFixture {};

TEST_F(CarModelWriter, VariantsCarryTheirNodesMeshesAndMorphers) {
    CarModelParams params;
    params.BaseName = "TestCar";
    params.DriverPoses = true;
    for (CarModelVariant variant : kCarModelVariants) {
        SCOPED_TRACE(carModelSuffix(variant));
        std::string bytes, error;
        ASSERT_TRUE(buildCarModel(params, variant, bytes, &error)) << error;
        collada::CColladaDatabase database(collada::CResFile::loadFromMemory(bytes.data(), bytes.size(), "TestCar.bdae", 0));
        ASSERT_TRUE(database.isValid());
        boost::intrusive_ptr<collada::CRootSceneNode> root = database.buildScene(Driver);
        ASSERT_TRUE(root);
        const bool hiRes = variant == CarModelVariant::HiResMorph || variant == CarModelVariant::HiResNoMorph;
        const bool morph = variant == CarModelVariant::Morph || variant == CarModelVariant::HiResMorph;
        for (int i = 0; i < kCarNodeCount; ++i) {
            scene::ISceneNode* node = root->getSceneNodeFromName(kCarNodeNames[i]);
            EXPECT_EQ(node != nullptr, carModelHasNode(variant, i)) << kCarNodeNames[i];
            // Anchors (particles, fires, brakes, damage) are empty; every other node has a mesh.
            const std::string name = kCarNodeNames[i];
            const bool anchor = name.rfind("Particle", 0) == 0 || name.rfind("Brake", 0) == 0 || name == "Damage_Effect";
            if (node) EXPECT_EQ(node->getSceneNodeFromType(collada::CMeshSceneNode::Type) == nullptr, anchor) << name;
        }
        EXPECT_EQ(root->getSceneNodeFromName("HiRes") != nullptr, hiRes);
        // Level morphers of levels 1 to 3 with front and back targets; the driver's twelve poses.
        for (int level = 1; level <= 3; ++level) {
            const char* names[] = {"", "LowRes", "FullRes", "HiRes"};
            const collada::SSceneMorpher* m = database.findNamedEntry((std::string(names[level]) + "-mesh-morpher").c_str());
            const bool expected = morph && (level < 3 || hiRes);
            ASSERT_EQ(m != nullptr, expected) << level;
            if (!m) continue;
            ASSERT_EQ(m->Targets.size(), 2u);
            EXPECT_EQ(database.getMesh(m->Targets[0])->Name, std::string(names[level]) + "_F-mesh");
            EXPECT_EQ(database.getMesh(m->Targets[1])->Name, std::string(names[level]) + "_B-mesh");
        }
        const collada::SSceneMorpher* driver = database.findNamedEntry("Driver-mesh-morpher");
        ASSERT_EQ(driver != nullptr, morph);
        if (driver) {
            ASSERT_EQ(driver->Targets.size(), 12u);
            EXPECT_EQ(database.getMesh(driver->Targets[0])->Name, "Driver_Stopped-mesh");
            EXPECT_EQ(database.getMesh(driver->Targets[11])->Name, "Driver_RBStep-mesh");
        }
        // The materials the race car looks up, the body one naming the car's body image.
        EXPECT_TRUE(root->findMaterial("Body_Refl"));
        EXPECT_TRUE(root->findMaterial("Window_Refl"));
        bool bodyImage = false;
        for (u32 i = 0; i < database.getImageCount(); ++i) bodyImage |= database.getImage(i)->File == "TestCar_Body.tga";
        EXPECT_TRUE(bodyImage);
        // The wheels stand on the ground at the wheelbase and track.
        scene::ISceneNode* wheel = root->getSceneNodeFromName("Wheel_FR");
        EXPECT_FLOAT_EQ(wheel->getPosition().X, static_cast<float>(params.Track * 0.5));
        EXPECT_FLOAT_EQ(wheel->getPosition().Y, static_cast<float>(params.WheelRadius));
        EXPECT_FLOAT_EQ(wheel->getPosition().Z, static_cast<float>(params.Wheelbase * 0.5));
    }
}

TEST_F(CarModelWriter, NoDriverPosesWithoutTheFlag) {
    CarModelParams params;
    params.BaseName = "Plain";
    std::string bytes, error;
    ASSERT_TRUE(buildCarModel(params, CarModelVariant::HiResMorph, bytes, &error)) << error;
    collada::CColladaDatabase database(collada::CResFile::loadFromMemory(bytes.data(), bytes.size(), "Plain.bdae", 0));
    ASSERT_TRUE(database.isValid());
    EXPECT_EQ(database.findNamedEntry("Driver-mesh-morpher"), nullptr);
    EXPECT_NE(database.findNamedEntry("HiRes-mesh-morpher"), nullptr);
}

TEST_F(CarModelWriter, RefusesBadParameters) {
    struct Case {
        const char* what;
        std::function<void(CarModelParams&)> change;
    };
    const Case cases[] = {
        {"empty name", [](CarModelParams& p) { p.BaseName.clear(); }},
        {"folder in the name", [](CarModelParams& p) { p.BaseName = "a/b"; }},
        {"zero wheelbase", [](CarModelParams& p) { p.Wheelbase = 0; }},
        {"negative wheel", [](CarModelParams& p) { p.WheelRadius = -3; }},
        {"not a number", [](CarModelParams& p) { p.BodyLength = std::nan(""); }},
        {"negative ride height", [](CarModelParams& p) { p.RideHeight = -1; }},
    };
    for (const Case& c : cases) {
        CarModelParams params;
        params.BaseName = "Car";
        c.change(params);
        std::string bytes, error;
        EXPECT_FALSE(buildCarModel(params, CarModelVariant::Morph, bytes, &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

TEST_F(CarModelWriter, WritesTheFourFilesAndTheImages) {
    CarModelParams params;
    params.BaseName = "Written";
    std::string error;
    ASSERT_TRUE(writeCarModels(params, Temp.path().string(), &error)) << error;
    ASSERT_TRUE(writeCarTextures(params, Temp.path().string(), &error)) << error;
    ASSERT_TRUE(writeCarReflectionTextures(Temp.path().string(), &error)) << error;
    for (const char* suffix : {".bdae", "_NoMorph.bdae", "_HiRes.bdae", "_HiResNoMorph.bdae", "_Body.tga", "_Rim.tga"})
        EXPECT_TRUE(std::filesystem::exists(Temp.file(std::string("Written") + suffix))) << suffix;
    for (const std::string& name : carReflectionTextureNames()) EXPECT_TRUE(std::filesystem::exists(Temp.file(name))) << name;
}

TEST_F(CarModelWriter, TheTrafficModelHasItsShadowNodeUnderTheTrafficName) {
    CarModelParams params;
    params.BaseName = "hatch";
    params.ShadowNodeName = "Shadow";
    std::string error;
    ASSERT_TRUE(writeTrafficModel(params, Temp.path().string(), &error)) << error;
    const std::string path = Temp.file("hatch_IPAD2.bdae");
    ASSERT_TRUE(std::filesystem::exists(path));
    std::ifstream file(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    collada::CColladaDatabase database(collada::CResFile::loadFromMemory(bytes.data(), bytes.size(), "hatch_IPAD2.bdae", 0));
    ASSERT_TRUE(database.isValid());
    boost::intrusive_ptr<collada::CRootSceneNode> root = database.buildScene(Driver);
    ASSERT_TRUE(root);
    scene::ISceneNode* shadow = root->getSceneNodeFromName("Shadow");
    ASSERT_NE(shadow, nullptr);
    EXPECT_NE(shadow->getSceneNodeFromType(collada::CMeshSceneNode::Type), nullptr);
    EXPECT_EQ(root->getSceneNodeFromName("ShadowPlane"), nullptr);
    EXPECT_NE(root->getSceneNodeFromName("LowRes"), nullptr);
}

} // namespace car_model_writer_test
