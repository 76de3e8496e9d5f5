// The race car's test set-up: the sample car catalogue written into a temporary folder with the
// models and images of a few cars, served through an engine file system to the car catalogue
// singleton, the resource-file manager and a game scene manager over the null driver. The hooks
// of the race car and of the driven cars answer the state the test sets.
#pragma once

#include "zorvik/collada/SceneTestSupport.h"

#include "cars/CarModelSet.h"
#include "cars/CarPaintWriter.h"
#include "scene/EffectCompiler.h"
#include "race/CarFileNames.h"
#include "race/CarManager.h"
#include "race/CarRaceHooks.h"
#include "race/DeviceDetailSettings.h"
#include "race/RaceCar.h"
#include "render/GameSceneManager.h"
#include "render/TextureNameResolver.h"

#include "CEngineObjectFactory.h"
#include "IFileSystem.h"
#include "IReadFile.h"
#include "core/Game.h"
#include "core/GameAccessors.h"
#include "video/CTextureManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace racecartest {

using namespace zorvik;

// Cars with models: 0 (morphing, parameter 16), 1 (plain), 15 (a two-wheeler with driver poses,
// parameter 18). Car 2 has a pack file but no model.
inline constexpr int kModelCars[] = {0, 1, 15};

// The sample catalogue's files with the models of kModelCars, written once per process.
inline const std::string& carFolder() {
    static qxtest::TempDir dir;
    static const std::string path = [] {
        const std::string description = qxtest::sourceDir() + "/content/cars/Cars.json";
        std::string error;
        EXPECT_TRUE(qxtools::writeCarFiles(description, dir.path().string(), &error)) << error;
        qxtools::CarCatalogue catalogue;
        EXPECT_TRUE(qxtools::expandCarsDescription(description, catalogue, &error)) << error;
        for (int car : kModelCars) {
            qxtools::cars::CarModelParams params;
            EXPECT_TRUE(qxtools::cars::carModelParamsOf(catalogue.cars[car], car, Json::Value(), params, &error)) << error;
            EXPECT_TRUE(qxtools::cars::writeCarModels(params, dir.path().string(), &error)) << error;
            EXPECT_TRUE(qxtools::cars::writeCarTextures(params, dir.path().string(), &error)) << error;
        }
        EXPECT_TRUE(qxtools::cars::writeCarReflectionTextures(dir.path().string(), &error)) << error;
        Json::Value cars;
        EXPECT_TRUE(qxtools::scene::readJsonFile(description, cars, &error)) << error;
        EXPECT_TRUE(qxtools::cars::writeDecalAtlases(cars["decals"], dir.path().string(), &error)) << error;
        return dir.path().string();
    }();
    return path;
}

// The detail settings of a device row.
inline DeviceDetailSettings rowSettings(int row) {
    DeviceDetailSettings s;
    DeviceDetailInputs inputs;
    inputs.modelId = row;
    ApplyDeviceDetailSettings(inputs, nullptr, s);
    return s;
}

// What a race car needs around it, over a given driver and resource-file manager: the file
// system on the car folder, a game scene manager, the car catalogue singleton, and the hooks
// answering the state the test sets.
class RaceCarWorld {
public:
    void SetUp(video::IVideoDriver* driver, collada::CResFileManager* manager) {
        m_settings = g_deviceDetailSettings;
        m_driverType = sDriverType;
        m_menuLevel = g_nMenuDetailLevel;
        sDriverType = 1;
        io::IFileSystem* fs = nullptr;
        CEngineObjectFactory::getActive()->createFileSystem(fs);
        Files = fs;
        ASSERT_TRUE(Files->addFolderFileArchive(carFolder().c_str()));
        manager->setFileSystem(Files);
        driver->getTextureManager()->setFileSystem(Files);
        Smgr = new GameSceneManager(driver, Files, nullptr, nullptr);
        Cars = CarManager::ManageInstance();
        // The pack files open under their plain names, as the game's indexed data folder gives them.
        io::IFileSystem* files = Files;
        Cars->SetFileOpener([files](const char* name) -> io::IReadFile* {
            boost::intrusive_ptr<io::IReadFile> file(files->createAndOpenFile(name), false);
            if (!file) return nullptr;
            const s32 size = file->getSize();
            void* bytes = std::malloc(static_cast<size_t>(size > 0 ? size : 1));
            if (file->read(bytes, static_cast<u32>(size)) != size) {
                std::free(bytes);
                return nullptr;
            }
            return io::createMemoryReadFile(bytes, size, name, true);
        });
        Cars->LoadCars();
        ASSERT_EQ(Cars->GetCarCount(), 45);
        RaceCarHooks& hooks = GetRaceCarHooks();
        hooks.stateName = [this]() { return StateName.c_str(); };
        // The game's rule: in the race only the local player's car, elsewhere every car.
        hooks.highDetailLevel = [this](bool forPlayer) { return HighDetail && (StateName != "GS_Race" || forPlayer); };
        GetCarRaceHooks().stateId = [this]() { return StateId; };
        GetCarRaceHooks().networkGame = []() { return false; };
    }
    void TearDown() {
        Cars = nullptr;
        CarManager::ManageInstance(true);
        GetRaceCarHooks() = RaceCarHooks();
        GetCarRaceHooks() = CarRaceHooks();
        if (Smgr) Smgr->drop();
        Smgr = nullptr;
        if (Files) Files->drop();
        Files = nullptr;
        g_deviceDetailSettings = m_settings;
        sDriverType = m_driverType;
        g_nMenuDetailLevel = m_menuLevel;
        textureNameVariants = true;
        smallScreenTextures = false;
        g_bLoadingOpponent = false;
    }

    // A garage or menu car (control mode 5), or a race car of the slot.
    std::unique_ptr<RaceCar> showroomCar(int carId, const std::atomic<bool>* abort = nullptr) {
        return std::make_unique<RaceCar>(carId, nullptr, 0, true, 5, false, true, nullptr, -1, nullptr, abort);
    }
    std::unique_ptr<RaceCar> raceCar(int carId, int slot, int mode = -1, const PlayerInfo* net = nullptr) {
        if (mode < 0) mode = slot == 0 ? 0 : 1;
        return std::make_unique<RaceCar>(carId, nullptr, slot, slot == 0, mode, slot != 0, mode != 1, nullptr, -1, net,
                                         nullptr);
    }
    void inRace(int stateId = 42) {
        StateName = "GS_Race";
        StateId = stateId;
    }
    void inMenu(int stateId = 20) {
        StateName = "GS_MenuMain";
        StateId = stateId;
    }
    std::string file(const std::string& name) const { return carFolder() + "/" + name; }

    io::IFileSystem* Files = nullptr;
    GameSceneManager* Smgr = nullptr;
    CarManager* Cars = nullptr;
    std::string StateName = "GS_MenuMain";
    int StateId = 20;
    bool HighDetail = false;

private:
    DeviceDetailSettings m_settings;
    int32_t m_driverType = 0;
    int32_t m_menuLevel = 0;
};

// The race car's world over the null driver.
class RaceCarFixture : public scenetest::SceneFixture, public RaceCarWorld {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        RaceCarWorld::SetUp(Driver, Manager);
    }
    void TearDown() override {
        RaceCarWorld::TearDown();
        SceneFixture::TearDown();
    }
};

} // namespace racecartest
