// The generated car models of the content tool: the nodes, meshes and morphers of each variant as
// the engine reads them back, the triangles each level shows, the wheels round their nodes, the
// outline the levels share, the silhouettes, the images, and refused parameters.
#include "cars/CarBodyMesh.h"
#include "cars/CarModelSet.h"
#include "cars/CarModelWriter.h"
#include "race/CarPackFormat.h"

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
#include <map>

// Everything below stays inside this file when unity builds join test files.
namespace car_model_writer_test {

using namespace zorvik;
using namespace qxtools::cars;

// Adds nothing to its base, from which the tests take Driver, the video driver a scene is built
// with, and Temp, the folder the written files go to. Tests that need neither still use it, since
// gtest wants one fixture class for a whole suite.
class CarModelWriter : public scenetest::SceneFixture {};

// Builds each variant into memory and loads the bytes through the engine's own database, so the
// checks see what the engine reads back and not what the writer meant to store.
TEST_F(CarModelWriter, VariantsCarryTheirNodesMeshesAndMorphers) {
    CarModelParams params;
    params.BaseName = "TestCar";
    params.DriverPoses = true;
    for (CarModelVariant variant : kCarModelVariants) {
        SCOPED_TRACE(carModelSuffix(variant));
        std::string bytes, error;
        ASSERT_TRUE(buildCarModel(params, variant, bytes, &error)) << error;
        // The database is declared after bytes and so is destroyed before it; the buffer stays
        // alive for as long as the database might point into it.
        collada::CColladaDatabase database(collada::CResFile::loadFromMemory(bytes.data(), bytes.size(), "TestCar.bdae", 0));
        ASSERT_TRUE(database.isValid());
        boost::intrusive_ptr<collada::CRootSceneNode> root = database.buildScene(Driver);
        ASSERT_TRUE(root);
        const bool hiRes = variant == CarModelVariant::HiResMorph || variant == CarModelVariant::HiResNoMorph;
        const bool morph = variant == CarModelVariant::Morph || variant == CarModelVariant::HiResMorph;
        for (int i = 0; i < kCarNodeCount; ++i) {
            scene::ISceneNode* node = root->getSceneNodeFromName(kCarNodeNames[i]);
            // Comparing the two truth values catches both errors: a node that is missing from a
            // variant that should have it, and one present in a variant that should not.
            EXPECT_EQ(node != nullptr, carModelHasNode(variant, i)) << kCarNodeNames[i];
            // Anchors (particles, fires, brakes, damage) are empty; every other node has a mesh.
            const std::string name = kCarNodeNames[i];
            // rfind with position 0 can match only at the start of the string, so this is a prefix
            // test. Damage_Effect is compared whole.
            const bool anchor = name.rfind("Particle", 0) == 0 || name.rfind("Brake", 0) == 0 || name == "Damage_Effect";
            // Works in both directions: an anchor with a mesh fails, and so does a drawn node
            // without one. Nodes absent from the variant are passed over, their absence having
            // been judged above.
            if (node) EXPECT_EQ(node->getSceneNodeFromType(collada::CMeshSceneNode::Type) == nullptr, anchor) << name;
        }
        EXPECT_EQ(root->getSceneNodeFromName("HiRes") != nullptr, hiRes);
        // Level morphers of levels 1 to 3 with front and back targets; the driver's twelve poses.
        for (int level = 1; level <= 3; ++level) {
            // The empty first entry lets the level serve as the index unchanged, so 1 gives LowRes
            // and 3 gives HiRes.
            const char* names[] = {"", "LowRes", "FullRes", "HiRes"};
            const collada::SSceneMorpher* m = database.findNamedEntry((std::string(names[level]) + "-mesh-morpher").c_str());
            // For Morph this expects levels 1 and 2 but not 3, for HiResMorph all three, and for
            // the two variants without morphing none.
            const bool expected = morph && (level < 3 || hiRes);
            // Has to be an ASSERT, because m is dereferenced below. After it a null m can only
            // mean that no morpher was expected, and the loop moves on.
            ASSERT_EQ(m != nullptr, expected) << level;
            if (!m) continue;
            ASSERT_EQ(m->Targets.size(), 2u);
            // The order of the targets matters as well as their names: front is 0 and back is 1,
            // the same part numbers from which CarModel::GetLodMeshName makes _F and _B.
            EXPECT_EQ(database.getMesh(m->Targets[0])->Name, std::string(names[level]) + "_F-mesh");
            EXPECT_EQ(database.getMesh(m->Targets[1])->Name, std::string(names[level]) + "_B-mesh");
        }
        const collada::SSceneMorpher* driver = database.findNamedEntry("Driver-mesh-morpher");
        ASSERT_EQ(driver != nullptr, morph);
        if (driver) {
            // The count and the two end names pin the table: 0 and 11 are the poses
            // CarModel::GetDriverPoseMeshName calls Driver_Stopped-mesh and Driver_RBStep-mesh.
            // Poses added or dropped on one side must be matched on the other.
            ASSERT_EQ(driver->Targets.size(), 12u);
            EXPECT_EQ(database.getMesh(driver->Targets[0])->Name, "Driver_Stopped-mesh");
            EXPECT_EQ(database.getMesh(driver->Targets[11])->Name, "Driver_RBStep-mesh");
        }
        // The materials the race car looks up, the body one naming the car's body image.
        EXPECT_TRUE(root->findMaterial("Body_Refl"));
        EXPECT_TRUE(root->findMaterial("Window_Refl"));
        bool bodyImage = false;
        // The name may sit at any index, so the results are gathered over the whole list. It must
        // be stored without a folder, since the comparison is exact.
        for (u32 i = 0; i < database.getImageCount(); ++i) bodyImage |= database.getImage(i)->File == "TestCar_Body.tga";
        EXPECT_TRUE(bodyImage);
        // The wheels stand on the ground at the wheelbase and track.
        scene::ISceneNode* wheel = root->getSceneNodeFromName("Wheel_FR");
        // Front right lies at positive x and positive z, half the track and half the wheelbase
        // from the middle; a track of 158 would give 79. The height equals the wheel radius, which
        // puts the bottom of the tyre at y = 0.
        EXPECT_FLOAT_EQ(wheel->getPosition().X, static_cast<float>(params.Track * 0.5));
        EXPECT_FLOAT_EQ(wheel->getPosition().Y, static_cast<float>(params.WheelRadius));
        EXPECT_FLOAT_EQ(wheel->getPosition().Z, static_cast<float>(params.Wheelbase * 0.5));
    }
}

// Leaves DriverPoses at its default, so it also fails if that default becomes true. The variant is
// one with morphing, and the HiRes morpher is looked up too, to show that just the driver's
// morpher is left out.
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

// Each case spoils one field of a fresh set of parameters, so a refusal can be put down to that
// field. A refusal means both a false result and a message in error.
TEST_F(CarModelWriter, RefusesBadParameters) {
    struct Case {
        const char* what;
        std::function<void(CarModelParams&)> change;
    };
    // The NaN case needs a check of its own kind: each ordered comparison with NaN is false, so a
    // test such as "length <= 0" alone would let it through.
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

// The model variants and the body and rim images carry the BaseName; the first suffix, a bare
// .bdae, is the plain morphing variant. The reflection images take no car parameters and are
// looked up by their own names. Existence is checked here, not content.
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

// A traffic model is one file, the BaseName followed by _IPAD2.bdae. ShadowNodeName replaces the
// usual node name and does not add a second node, which is why ShadowPlane must be gone while
// Shadow has a mesh.
TEST_F(CarModelWriter, TheTrafficModelHasItsShadowNodeUnderTheTrafficName) {
    CarModelParams params;
    params.BaseName = "hatch";
    params.ShadowNodeName = "Shadow";
    std::string error;
    ASSERT_TRUE(writeTrafficModel(params, Temp.path().string(), &error)) << error;
    const std::string path = Temp.file("hatch_IPAD2.bdae");
    ASSERT_TRUE(std::filesystem::exists(path));
    std::ifstream file(path, std::ios::binary);
    // The extra parentheses round the first iterator keep this from being read as a function
    // declaration. The stream is opened as binary so that no platform translates line ends inside
    // the model data.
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

// Written out by hand: a style added to the enum is not covered by the tests below until it is
// listed here as well.
const CarBodyStyle kStyles[] = {CarBodyStyle::Hatch, CarBodyStyle::Saloon, CarBodyStyle::Muscle, CarBodyStyle::Coupe,
                                CarBodyStyle::Wedge, CarBodyStyle::Bike,   CarBodyStyle::Van,    CarBodyStyle::Truck};

// A car of the style with the sample catalogue's measures (two-wheelers narrow, as the catalogue
// makes them).
CarModelParams styled(CarBodyStyle style) {
    CarModelParams p;
    p.BaseName = std::string("Car_") + carBodyStyleName(style);
    p.Style = style;
    p.Wheelbase = 260;
    p.Track = 158;
    p.WheelRadius = 33;
    p.BodyLength = 421;
    p.BodyWidth = 186;
    p.BodyHeight = 62;
    p.CabinHeight = 46;
    p.RideHeight = 16;
    if (style == CarBodyStyle::Bike) {
        // The order counts, because the track is taken from the width already narrowed: 186 * 0.45
        // = 83.7, then 83.7 * 0.6 = 50.22. Computed first, the track would come out as 111.6. The
        // length becomes 260 * 1.3 = 338.
        p.BodyWidth *= 0.45;
        p.Track = p.BodyWidth * 0.6;
        p.BodyLength = p.Wheelbase * 1.3;
    }
    // The silhouette test relies on the difference: it wants the van's roof above the saloon's,
    // with 90 and 60 here against the 62 and 46 of the other styles.
    if (style == CarBodyStyle::Van || style == CarBodyStyle::Truck) {
        p.BodyHeight = 90;
        p.CabinHeight = 60;
    }
    return p;
}

// Members are destroyed in reverse order, so the scene goes first, then the database it was built
// from, then the bytes the database was loaded from. Keep the order when adding members.
struct BuiltModel {
    std::string bytes;
    std::unique_ptr<collada::CColladaDatabase> database;
    boost::intrusive_ptr<collada::CRootSceneNode> root;
};

// Returns nothing because gtest's ASSERT macros need a void function; the model therefore comes
// back through out, which the caller must keep alive while it uses nodes or meshes from it.
void build(const CarModelParams& p, CarModelVariant variant, video::IVideoDriver* driver, BuiltModel& out) {
    std::string error;
    ASSERT_TRUE(buildCarModel(p, variant, out.bytes, &error)) << error;
    out.database = std::make_unique<collada::CColladaDatabase>(
        collada::CResFile::loadFromMemory(out.bytes.data(), out.bytes.size(), (p.BaseName + ".bdae").c_str(), 0));
    ASSERT_TRUE(out.database->isValid());
    out.root = out.database->buildScene(driver);
    ASSERT_TRUE(out.root);
}

// The mesh node under a named node of the model (null for an anchor or a missing node).
scene::CMeshSceneNode* meshOf(const BuiltModel& m, const std::string& name) {
    // The search by type is what permits the static_cast. The pointer is borrowed from the scene
    // held by m, so it must not be kept longer than m.
    scene::ISceneNode* node = m.root->getSceneNodeFromName(name.c_str());
    return node ? static_cast<scene::CMeshSceneNode*>(node->getSceneNodeFromType(collada::CMeshSceneNode::Type)) : nullptr;
}

// Adds up the primitives of the node's mesh buffers. A missing node or mesh counts as 0 without
// failing, so a caller that needs the part to exist has to check for more than 0 itself.
u32 trianglesOf(const BuiltModel& m, const std::string& name) {
    scene::CMeshSceneNode* node = meshOf(m, name);
    if (!node || !node->getMesh()) return 0;
    u32 count = 0;
    for (u32 i = 0; i < node->getMesh()->getMeshBufferCount(); ++i)
        count += node->getMesh()->getMeshBuffer(i)->getPrimitiveStream().getPrimitiveCount();
    return count;
}

TEST_F(CarModelWriter, EveryLevelKeepsToItsTriangleBudget) {
    // What the race car shows at each level: the body; from level 2 on the wheels and rims, lamps,
    // glass, shadow, interior and driver; the menus' level 3 the high-resolution wheels.
    const std::vector<std::string> detail = {"GlowHead", "LightsHeadOn", "GlowStop", "LightsStopOn", "GlassLights",
                                             "ShadowPlane", "Interior", "InteriorBack", "Seats", "SeatsBack", "Driver"};
    const char* suffix[4] = {"FL", "FR", "BL", "BR"};
    for (CarBodyStyle style : kStyles) {
        SCOPED_TRACE(carBodyStyleName(style));
        BuiltModel m;
        // A high-resolution variant is used because it holds the meshes of all four levels in one
        // model.
        build(styled(style), CarModelVariant::HiResNoMorph, Driver, m);
        u32 previous = 0;
        for (int level = 0; level < 4; ++level) {
            const char* names[4] = {"BoxRes", "LowRes", "FullRes", "HiRes"};
            const u32 body = trianglesOf(m, names[level]);
            // With previous starting at 0, the first round also proves that BoxRes is not empty.
            // After that each level needs strictly more triangles than the one before.
            EXPECT_GT(body, previous) << "each level finer than the one below: " << level;
            previous = body;
            u32 shown = body;
            // Levels 0 and 1 are measured by the body alone. From level 2 the details and eight
            // wheel meshes are added, a rim and a tyre at each corner, and level 3 swaps in the
            // HiRes_ names in place of the plain ones.
            if (level >= 2) {
                for (const std::string& n : detail) shown += trianglesOf(m, n);
                for (const char* s : suffix) {
                    const std::string rim = std::string(level == 3 ? "RimHiRes_" : "Rim_") + s;
                    const std::string tyre = std::string(level == 3 ? "WheelHiRes_" : "Wheel_") + s;
                    EXPECT_GT(trianglesOf(m, rim), 0u) << rim;
                    EXPECT_GT(trianglesOf(m, tyre), 0u) << tyre;
                    shown += trianglesOf(m, rim) + trianglesOf(m, tyre);
                }
            }
            // The budget is an inclusive limit on the whole sum, so triangles added to a lamp or a
            // seat leave fewer for the body.
            EXPECT_LE(shown, kCarTriangleBudget[level]) << names[level];
        }
    }
}

TEST_F(CarModelWriter, WheelsAndRimsStandRoundTheNodesTheCarTurns) {
    // The race car spins the rims about the node's x axis and steers wheels and rims about its y
    // axis, so each mesh must be centred on its node and round about x.
    const CarModelParams p = styled(CarBodyStyle::Coupe);
    BuiltModel m;
    build(p, CarModelVariant::HiResMorph, Driver, m);
    for (const char* name : {"Wheel_FL", "Wheel_BR", "Rim_FR", "Rim_BL", "WheelHiRes_FR", "RimHiRes_BL"}) {
        SCOPED_TRACE(name);
        scene::CMeshSceneNode* node = meshOf(m, name);
        ASSERT_NE(node, nullptr);
        // The box comes from the mesh itself, without the node's position. A wheel placed half a
        // track to the side must therefore still have its centre near 0, or it would swing round
        // the node when turned.
        const core::aabbox3df box = node->getMesh()->getBoundingBox();
        const core::vector3df centre = box.getCenter(), extent = box.getExtent();
        EXPECT_NEAR(centre.X, 0.f, 0.5f);
        EXPECT_NEAR(centre.Y, 0.f, 0.5f);
        EXPECT_NEAR(centre.Z, 0.f, 0.5f);
        // A circle about x is as high as it is deep. The 5 percent leaves room for a wheel made of
        // flat segments: at a height of 66 the depth may differ by 3.3.
        EXPECT_NEAR(extent.Y, extent.Z, 0.05f * extent.Y) << "round about the axle";
        EXPECT_LE(extent.X, static_cast<float>(p.WheelWidth) + 0.5f);
        const bool rim = std::string(name).find("Rim") == 0;
        // With the radius of 33 from styled, a rim must stay under 49.5 across, while a tyre must
        // measure 66 give or take 1.
        if (rim) EXPECT_LT(extent.Y, static_cast<float>(p.WheelRadius) * 1.5f) << "the rim sits inside the tyre";
        else EXPECT_NEAR(extent.Y, static_cast<float>(p.WheelRadius) * 2.f, 1.f) << "the tyre reaches the ground";
    }
}

TEST_F(CarModelWriter, LowerLevelsKeepTheOutlineOfTheFinest) {
    for (CarBodyStyle style : kStyles) {
        SCOPED_TRACE(carBodyStyleName(style));
        const CarModelParams p = styled(style);
        BuiltModel m;
        build(p, CarModelVariant::HiResNoMorph, Driver, m);
        const core::aabbox3df fine = meshOf(m, "HiRes")->getMesh()->getBoundingBox();
        for (const char* name : {"BoxRes", "LowRes", "FullRes"}) {
            SCOPED_TRACE(name);
            const core::aabbox3df box = meshOf(m, name)->getMesh()->getBoundingBox();
            // Length is compared at both ends with a fixed 3 units, width and height at their
            // upper edge with a share of the finest level's size. A box 186 wide would allow 7.44
            // in x.
            EXPECT_NEAR(box.MaxEdge.Z, fine.MaxEdge.Z, 3.f);
            EXPECT_NEAR(box.MinEdge.Z, fine.MinEdge.Z, 3.f);
            EXPECT_NEAR(box.MaxEdge.X, fine.MaxEdge.X, 0.04f * fine.getExtent().X);
            EXPECT_NEAR(box.MaxEdge.Y, fine.MaxEdge.Y, 0.08f * fine.getExtent().Y);
        }
    }
}

TEST_F(CarModelWriter, EveryStyleHasASilhouetteOfItsOwn) {
    // Styles differ in the roof's height or the glasshouse's place along the car.
    std::map<CarBodyStyle, CarCabinPlaces> cabins;
    for (CarBodyStyle style : kStyles) cabins[style] = carCabinPlaces(styled(style));
    for (CarBodyStyle a : kStyles)
        for (CarBodyStyle b : kStyles) {
            // Skips a style paired with itself and the mirrored pairs, so the 8 styles give 28
            // comparisons.
            if (a >= b) continue;
            const CarCabinPlaces &ca = cabins[a], &cb = cabins[b];
            // One clear difference is enough. The limits are strict, so roofs exactly 4 apart do
            // not count as distinct.
            const bool distinct = std::fabs(ca.roofY - cb.roofY) > 4 || std::fabs(ca.frontZ - cb.frontZ) > 10 ||
                                  std::fabs(ca.backZ - cb.backZ) > 10;
            EXPECT_TRUE(distinct) << carBodyStyleName(a) << " and " << carBodyStyleName(b);
        }
    // The wedge sits lower than the saloon, the van stands taller than both.
    EXPECT_LT(cabins[CarBodyStyle::Wedge].roofY, cabins[CarBodyStyle::Saloon].roofY);
    EXPECT_GT(cabins[CarBodyStyle::Van].roofY, cabins[CarBodyStyle::Saloon].roofY);
}

TEST_F(CarModelWriter, MorphTargetsMoveTheBodyWithoutChangingItsVertices) {
    for (CarBodyStyle style : kStyles)
        for (int level = 1; level < 4; ++level) {
            SCOPED_TRACE(std::string(carBodyStyleName(style)) + " level " + std::to_string(level));
            const CarModelParams p = styled(style);
            // The last argument picks the shape: -1 the plain body, 0 the front target, 1 the back
            // target. Morphing blends vertex with vertex, so a target with another vertex count
            // could not be matched to the plain mesh.
            const qxtools::track::MeshBuilder plain = carBodyMesh(p, level, -1), front = carBodyMesh(p, level, 0),
                                     back = carBodyMesh(p, level, 1);
            EXPECT_EQ(front.vertexCount(), plain.vertexCount());
            EXPECT_EQ(back.vertexCount(), plain.vertexCount());
            EXPECT_EQ(front.triangleCount(), plain.triangleCount());
        }
}

TEST_F(CarModelWriter, ModelsStartAsTheMenusShowThemAtTheirFinestLevel) {
    // The menus never run the race's visibility pass: a model must come up with its finest level,
    // that level's wheels and no stop, reverse or rank quads, or every level would draw at once.
    struct Case {
        CarModelVariant variant;
        const char* shown;
        std::vector<const char*> hidden;
    };
    // The finest level depends on the variant: HiRes with the WheelHiRes_ nodes in the first two,
    // FullRes with the plain wheels in the others. That is why Wheel_FL is hidden in one row while
    // Wheel_BL is shown in another.
    const Case cases[] = {
        {CarModelVariant::HiResMorph, "HiRes", {"BoxRes", "LowRes", "FullRes", "Wheel_FL", "Rim_BR"}},
        {CarModelVariant::HiResNoMorph, "WheelHiRes_FR", {"FullRes", "Rim_FL", "GlowStop", "LightsStopOn", "Rank"}},
        {CarModelVariant::NoMorph, "FullRes", {"BoxRes", "LowRes", "GlowReverse", "GlowStop"}},
        {CarModelVariant::Morph, "Wheel_BL", {"LowRes", "Rank", "LightsStopOn"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(carModelSuffix(c.variant));
        BuiltModel m;
        build(styled(CarBodyStyle::Saloon), c.variant, Driver, m);
        scene::ISceneNode* shown = m.root->getSceneNodeFromName(c.shown);
        ASSERT_NE(shown, nullptr);
        EXPECT_TRUE(shown->isVisible()) << c.shown;
        for (const char* name : {"LightsHeadOn", "GlowHead", "ShadowPlane", "Driver"})
            EXPECT_TRUE(m.root->getSceneNodeFromName(name)->isVisible()) << name;
        for (const char* name : c.hidden) {
            scene::ISceneNode* node = m.root->getSceneNodeFromName(name);
            // Hidden means present but not visible. A node that is missing fails here, so a
            // misspelt name in the table cannot pass as hidden.
            ASSERT_NE(node, nullptr) << name;
            EXPECT_FALSE(node->isVisible()) << name;
        }
    }
}

TEST_F(CarModelWriter, TheCatalogueGivesEachClassItsStyle) {
    struct Case {
        const char* what;
        int cls;
        bool twoWheeler;
        const char* classStyles; // JSON or null
        bool ok;
        CarBodyStyle style;
    };
    // A list is indexed by class from 1 and held at its last entry: class 2 of van and truck gives
    // truck, class 9 of a list with one entry gives that entry. The two-wheeler flag outweighs the
    // class, as 7 gives Bike. In the refused rows the style is a filler that is not compared.
    const Case cases[] = {
        {"class 1", 1, false, nullptr, true, CarBodyStyle::Hatch},
        {"class 4", 4, false, nullptr, true, CarBodyStyle::Saloon},
        {"class 6", 6, false, nullptr, true, CarBodyStyle::Muscle},
        {"class 8", 8, false, nullptr, true, CarBodyStyle::Coupe},
        {"class 10", 10, false, nullptr, true, CarBodyStyle::Wedge},
        {"a two-wheeler", 7, true, nullptr, true, CarBodyStyle::Bike},
        {"the description's list", 2, false, R"(["van", "truck"])", true, CarBodyStyle::Truck},
        {"a short list ends with its last", 9, false, R"(["muscle"])", true, CarBodyStyle::Muscle},
        {"an unknown style", 2, false, R"(["limousine"])", false, CarBodyStyle::Saloon},
        {"not a list", 2, false, R"("coupe")", false, CarBodyStyle::Saloon},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qxtools::CarFileContents car;
        car.params[carfiles::kParamClass] = c.cls;
        car.params[carfiles::kParamTwoWheeler] = c.twoWheeler ? 1 : 0;
        Json::Value models(Json::objectValue);
        if (c.classStyles) {
            Json::Reader reader;
            // The models["classStyles"] lookup creates the key, so rows without a list must not
            // get here and leave the object empty. The default reader accepts a bare string as a
            // document, which lets the "not a list" row reach carModelParamsOf and be refused
            // there.
            ASSERT_TRUE(reader.parse(c.classStyles, models["classStyles"]));
        }
        CarModelParams params;
        std::string error;
        EXPECT_EQ(carModelParamsOf(car, 3, models, params, &error), c.ok) << error;
        if (c.ok) EXPECT_EQ(params.Style, c.style);
        else EXPECT_FALSE(error.empty());
    }
}

} // namespace car_model_writer_test
