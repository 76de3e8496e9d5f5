// The sample catalogue made by qxcontent from content/cars: the 45 car files and the 9 traffic
// files, read back through the built data folder's file index.
#include "game/core/HeadlessGame.h"

#include "race/CarDecals.h"
#include "race/CarFileNames.h"
#include "race/CarManager.h"

#include "CEngineObjectFactory.h"
#include "FileIndexFormat.h"
#include "IFileSystem.h"
#include "IReadFile.h"
#include "support/TestSupport.h"

#include <boost/intrusive_ptr.hpp>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace sample_cars_test {

namespace {

using namespace carfiles;
using qxtest::adopt;

// Loads the built car and traffic catalogues the way the game does and checks their records, texts
// and float parts against the limits the race code works with. SetUp enters the data folder, loads
// the file index and gives both managers one shared opener before either loads. The fixture's
// tests then walk the catalogues by position, and readFloats turns a numbered part into values.
// The last test does without the fixture: it starts a headless game and checks that Game::Init
// fills the same catalogue by itself.
class SampleCarsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Saved before anything can fail: a fatal assertion ends SetUp and skips the test body,
        // but TearDown still runs and needs this path.
        m_startDir = std::filesystem::current_path();
        zorvik::io::IFileSystem* raw = nullptr;
        zorvik::CEngineObjectFactory::getActive()->createFileSystem(raw);
        fs = adopt(raw);
        ASSERT_TRUE(fs);
        // The index is named without a folder, so the working directory has to be the data folder
        // before it is loaded.
        ASSERT_TRUE(fs->changeWorkingDirectoryTo((qxtest::binaryDir() + "/content/data").c_str()));
        ASSERT_TRUE(fs->loadFileIndex("file000000.dat", zorvik::io::kDefaultFileIndexFormat.key, ""));
        // The capture copies the smart pointer, so each copy of the opener held by a manager
        // shares ownership of the file system. The opener must be set before its manager loads.
        auto opener = [fs = fs](const char* name) { return fs->createAndOpenFile(name); };
        cars.SetFileOpener(opener);
        cars.LoadCars();
        traffic.SetFileOpener(opener);
        traffic.Load(".traffic");
    }
    void TearDown() override { std::filesystem::current_path(m_startDir); }

    std::vector<float> readFloats(CarDataManager& catalogue, int i, int part) {
        uint32_t size = 0;
        // The false makes the pointer take over the reference that OpenPart returns instead of
        // adding one, so the file is released on return. OpenPart also fills in the size that
        // bounds the read.
        boost::intrusive_ptr<zorvik::io::IReadFile> file(catalogue.OpenPart(i, part, &size), false);
        std::vector<float> values;
        // A part that can't be opened gives an empty vector, so callers assert the size before
        // they index into it.
        if (file) ReadFloatPart(file.get(), size, values);
        return values;
    }

    std::filesystem::path m_startDir;
    boost::intrusive_ptr<zorvik::io::IFileSystem> fs;
    CarManager cars;
    LayoutCarDataManager traffic{kTrafficPartLayout};
};

TEST_F(SampleCarsTest, EveryCarHasItsRecordTextsAndDrivingData) {
    // Fatal, because the loop below uses positions up to kCarFileCount in both the catalogue and
    // the name table.
    ASSERT_EQ(cars.GetCarCount(), kCarFileCount);
    std::set<std::string> names;
    for (int i = 0; i < kCarFileCount; ++i) {
        SCOPED_TRACE(kCarFileNames[i]);
        EXPECT_EQ(cars.GetCarParam(i, kParamId), i);
        // Ids equal catalogue positions, so looking up id 7 must give index 7.
        EXPECT_EQ(cars.GetCarIndexById(i), i);
        const int32_t cls = cars.GetCarParam(i, kParamClass);
        EXPECT_GE(cls, 1);
        EXPECT_LE(cls, 10);
        EXPECT_GT(cars.GetCarParam(i, kParamPrice), 0);
        EXPECT_EQ(cars.GetCarState(i), cars.GetCarParam(i, kParamInitialState));
        const int32_t presets = cars.GetCarParam(i, kParamPaintPresetCount);
        EXPECT_GE(presets, 1);
        EXPECT_LE(presets, kMaxPaintPresets);
        // Every car starts with decal set 3 (two stars).
        EXPECT_EQ(cars.GetCarParam(i, kParamDecal), 3);
        const int32_t type = cars.GetEngineSoundType(i);
        // Only even types from 0 to 20 are valid, the same eleven values that the rumble layer
        // count steps through.
        EXPECT_TRUE(type >= 0 && type <= 20 && type % 2 == 0) << type;
        EXPECT_GE(cars.GetRandomCarSoundId(i), CarManager::kFirstCrashCamSound);

        // Pair 1: maker and model; every other pair empty.
        const std::string maker = cars.GetCarText(i, 1, 0), model = cars.GetCarText(i, 1, 1);
        EXPECT_FALSE(maker.empty());
        EXPECT_FALSE(model.empty());
        // The set drops duplicates, so its final size equals the car count only if no two cars
        // share both maker and model.
        names.insert(maker + " " + model);
        EXPECT_STREQ(cars.GetCarText(i, 0, 0), "");

        const std::vector<float> drive = readFloats(cars, i, cars.GetDrivePart());
        // Guards the kDrive indexing below, which would otherwise read past the end of a short
        // part.
        ASSERT_GE(drive.size(), static_cast<size_t>(kDriveValueCount));
        EXPECT_GT(drive[kDriveMass], 0.f);
        EXPECT_GT(drive[kDriveTopSpeed], 0.f);
        EXPECT_GE(drive[kDriveGearCount], 1.f);
        EXPECT_LE(drive[kDriveGearCount], static_cast<float>(kMaxGears));
        EXPECT_GT(drive[kDriveSteerStandstill], 0.f);
        EXPECT_GT(drive[kDrivePitchStiffness], 0.f);
        const std::vector<float> torque = readFloats(cars, i, cars.GetTorquePart());
        // Both ends of the range count: a car with a maximum of 7000 rpm needs (7000 - 1000) / 100
        // + 1 = 61 values. The cast below drops an incomplete last step.
        ASSERT_GE(torque.size(), 2u);
        // Up to the maximum engine speed in 100 rpm steps from 1000 rpm.
        EXPECT_EQ(static_cast<int>(torque.size()),
                  static_cast<int>((drive[kDriveMaxRpm] - kTorqueFirstRpm) / kTorqueStepRpm) + 1);
        for (float t : torque) EXPECT_GT(t, 0.f);
        // The paint part holds the decal data: two atlases and 24 frames over the garage's pages.
        boost::intrusive_ptr<zorvik::io::IReadFile> paint(cars.OpenPart(i, cars.GetPaintPart()), false);
        ASSERT_TRUE(paint);
        DecalImageSet images;
        std::vector<DecalModule> modules;
        std::vector<DecalFrame> frames;
        ReadDecalData(paint.get(), images, modules, frames, nullptr);
        EXPECT_EQ(images.files.size(), 2u);
        EXPECT_EQ(frames.size(), static_cast<size_t>(kDecalPageCount * kDecalsPerPage));
        for (const DecalFrame& frame : frames) EXPECT_GE(frame.modules.size(), 2u);
    }
    // Checked after the loop, once every car has added its name.
    EXPECT_EQ(names.size(), static_cast<size_t>(kCarFileCount));
}

TEST_F(SampleCarsTest, CatalogueCoversClassesFlagsAndRumbleLayers) {
    // Every row of the opponent-class table finds candidates.
    const struct {
        int32_t low, high;
    } rows[] = {{1, 2}, {1, 3}, {2, 4}, {3, 4}, {4, 6}, {5, 7}, {6, 8}, {7, 8}, {8, 9}, {9, 10}};
    for (const auto& r : rows) {
        // Declared inside the loop so that each row starts with an empty list and can't pass on
        // ids found for an earlier row.
        std::vector<int32_t> ids;
        cars.GetCarIdsInRange(r.low, r.high, ids);
        EXPECT_GE(ids.size(), 2u) << r.low << "-" << r.high;
    }
    int twoWheelers = 0, morphing = 0, poses = 0, unlocked = 0, rumbleTypes = 0;
    for (int i = 0; i < kCarFileCount; ++i) {
        // Each comparison adds 0 or 1, so these sums are counts of cars. Morphing accepts any
        // value but zero, while the other two flags must be exactly 1.
        twoWheelers += cars.GetCarParam(i, kParamTwoWheeler) == 1;
        morphing += cars.GetCarParam(i, kParamMorphing) != 0;
        poses += cars.GetCarParam(i, kParamDriverPoses) == 1;
        unlocked += cars.GetCarState(i) != 0;
    }
    for (int32_t type = 0; type <= 20; type += 2) rumbleTypes += cars.HasEngineSoundLayer(type);
    // One example of each feature is enough; the exact numbers stay free, so cars can be changed
    // without touching this test.
    EXPECT_GE(twoWheelers, 1);
    EXPECT_GE(morphing, 1);
    EXPECT_GE(poses, 1);
    EXPECT_GE(unlocked, 1);
    EXPECT_GE(rumbleTypes, 1);
    EXPECT_EQ(cars.GetCarState(0), 3);
}

TEST_F(SampleCarsTest, TrafficVehiclesCarrySteeringLimitAndBaseSpeed) {
    ASSERT_EQ(traffic.GetCarCount(), kTrafficFileCount);
    for (int v = 0; v < kTrafficFileCount; ++v) {
        SCOPED_TRACE(kTrafficFileNames[v]);
        // Traffic records carry no id of their own and no maker text, unlike the cars, so a
        // vehicle is known by its position alone.
        EXPECT_EQ(traffic.GetCarParam(v, kParamId), 0);
        EXPECT_STREQ(traffic.GetCarText(v, 1, 0), "");
        const std::vector<float> drive = readFloats(traffic, v, traffic.GetDrivePart());
        ASSERT_GE(drive.size(), static_cast<size_t>(kDriveValueCount));
        // These two drive values are checked for traffic only; the car test leaves them out.
        EXPECT_GT(drive[kDriveTrafficSteerLimit], 0.f);
        EXPECT_GT(drive[kDriveTrafficBaseSpeed], 0.f);
        EXPECT_FALSE(readFloats(traffic, v, traffic.GetTorquePart()).empty());
        boost::intrusive_ptr<zorvik::io::IReadFile> model(traffic.OpenPart(v, traffic.GetModelPart()), false);
        ASSERT_TRUE(model);
        // Ties position to file: the model opened for vehicle v must come from the v-th name in
        // the table, which would show up a shifted or reordered catalogue.
        EXPECT_STREQ(model->getFileName(), kTrafficFileNames[v]);
    }
}

// Game::Init loads the catalogue through the game's own file system.
TEST(SampleCarsGameTest, GameInitLoadsTheCarCatalogue) {
    qxtest::RecordingLogger logger;
    HeadlessGame headless;
    headless.Prepare();
    Game::Create();
    Game* game = Game::GetInstance();
    // Init is called through this pointer, so a missing game or device has to end the test here.
    ASSERT_TRUE(game && game->GetDevice());
    game->Init();
    CarManager* cars = game->GetCarManager();
    // The game's own pointer and the static lookup must give the same object, not two catalogues.
    ASSERT_EQ(cars, CarManager::FindInstance());
    ASSERT_EQ(cars->GetCarCount(), kCarFileCount);
    for (int i = 0; i < kCarFileCount; ++i) {
        EXPECT_EQ(cars->GetCarParam(i, kParamId), i);
        EXPECT_STRNE(cars->GetCarText(i, 1, 1), "");
    }
    // Release takes the catalogue down with the game, so the cars and game pointers must not be
    // used after this line.
    headless.Release();
    EXPECT_EQ(CarManager::FindInstance(), nullptr);
}

} // namespace

}  // namespace sample_cars_test
