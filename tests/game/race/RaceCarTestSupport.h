// The race car's test set-up: the sample car catalogue written into a temporary folder with the
// models and images of a few cars, served through an engine file system to the car catalogue
// singleton, the resource-file manager and a game scene manager over the null driver. The hooks
// of the race car and of the driven cars answer the state the test sets.
#pragma once

#include "zorvik/collada/SceneTestSupport.h"

#include "cars/CarModelSet.h"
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
#include "app/Game.h"
#include "app/GameAccessors.h"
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

class RaceCarFixture : public scenetest::SceneFixture {
protected:
    static void SetUpTestSuite() {
        s_dir = new qxtest::TempDir();
        const std::string description = qxtest::sourceDir() + "/content/cars/Cars.json";
        std::string error;
        ASSERT_TRUE(qxtools::writeCarFiles(description, s_dir->path().string(), &error)) << error;
        qxtools::CarCatalogue catalogue;
        ASSERT_TRUE(qxtools::expandCarsDescription(description, catalogue, &error)) << error;
        for (int car : kModelCars) {
            qxtools::cars::CarModelParams params;
            ASSERT_TRUE(qxtools::cars::carModelParamsOf(catalogue.cars[car], car, Json::Value(), params, &error)) << error;
            ASSERT_TRUE(qxtools::cars::writeCarModels(params, s_dir->path().string(), &error)) << error;
            ASSERT_TRUE(qxtools::cars::writeCarTextures(params, s_dir->path().string(), &error)) << error;
        }
        ASSERT_TRUE(qxtools::cars::writeCarReflectionTextures(s_dir->path().string(), &error)) << error;
    }
    static void TearDownTestSuite() {
        delete s_dir;
        s_dir = nullptr;
    }

    void SetUp() override {
        SceneFixture::SetUp();
        m_settings = g_deviceDetailSettings;
        m_driverType = sDriverType;
        m_menuLevel = g_nMenuDetailLevel;
        sDriverType = 1;
        io::IFileSystem* fs = nullptr;
        CEngineObjectFactory::getActive()->createFileSystem(fs);
        Files = fs;
        ASSERT_TRUE(Files->addFolderFileArchive(s_dir->path().string().c_str()));
        Manager->setFileSystem(Files);
        Driver->getTextureManager()->setFileSystem(Files);
        Smgr = new GameSceneManager(Driver, Files, nullptr, nullptr);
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
        hooks.highDetailLevel = [this](bool) { return HighDetail; };
        GetCarRaceHooks().stateId = [this]() { return StateId; };
        GetCarRaceHooks().networkGame = []() { return false; };
    }
    void TearDown() override {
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
        SceneFixture::TearDown();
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

    static inline qxtest::TempDir* s_dir = nullptr;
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

} // namespace racecartest
