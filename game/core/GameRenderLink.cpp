/*
 * Carries game state to the render code through a record and a set of callbacks.
 * UpdateGameRenderValues copies a snapshot into the record, which keeps those values until the
 * next call. Most of the installed lambdas look up the current game, scene or text manager each
 * time they run, so they follow a scene that is replaced. ConnectGameRender takes the Collada
 * factory from the shell once, so the shell has to be installed first, and DisconnectGameRender
 * has to run before the scene manager is destroyed.
 */
#include "core/GameRenderLink.h"

#include "core/BaseState.h"
#include "core/Game.h"
#include "core/GameShell.h"
#include "core/ScreenFader.h"
#include "core/StateStack.h"

#include "menus/TextManager.h"
#include "race/DeviceDetailSettings.h"
#include "race/RaceCar.h"
#include "render/GameColladaFactory.h"
#include "render/GameRenderValues.h"
#include "render/GameRenderHooks.h"
#include "render/GameSceneManager.h"
#include "render/ReflectionPlaneNode.h"
#include "render/TextFormatting.h"
#include "render/TintedMeshSceneNode.h"
#include "track/Scene.h"
#include "track/SceneFrameLink.h"

void UpdateGameRenderValues(uint32_t frameCounter) {
    GameRenderValues& values = GetGameRenderValues();
    Game* game = Game::GetInstance();
    StateStack* stack = StateStack::FindInstance();
    BaseState* top = stack ? stack->GetTop() : nullptr;

    // Without a state stack the id is -1 and the name empty; without a game the track is -1 as
    // well.
    values.stateId = stack ? stack->GetCurrentId() : -1;
    values.SetStateName(top ? top->GetName() : "");
    values.frameCounter = frameCounter;
    values.currentTrack = game ? game->m_nCurrentTrack : -1;
    values.driverType = sDriverType;
    values.networkFlag = game && game->m_bMultiplayerRace;
    values.deviceModel = GetGameShell().DeviceModelId();
    values.detailModel = g_deviceDetailSettings.deviceRow;
    values.detail = DetailValuesFromSettings(g_deviceDetailSettings);
}

// The names on the two sides differ, so go by the pairs and not by likeness: carReflection 1 with
// carMorphing 0 gives neonShadow true and meshShadow false. Any nonzero flag counts as true, while
// the two capacities and the scale are copied as numbers.
DeviceDetailValues DetailValuesFromSettings(const DeviceDetailSettings& s) {
    DeviceDetailValues d;
    d.oldDevice = s.pvrtc2Textures != 0;
    d.highDetailEffects = s.highDetailEffects != 0;
    d.roadLightMap = s.sunFlag != 0;
    d.neonShadow = s.carReflection != 0;
    d.meshShadow = s.carMorphing != 0;
    d.skidTrailSegments = s.skidTrailCapacity;
    d.nitroTrailSegments = s.nitroTrailCapacity;
    d.smallScreen = s.smallScreen != 0;
    d.renderScale = s.postEffectScale;
    d.dynamicResolution = s.postEffectFlag != 0;
    return d;
}

namespace {
bool s_faderConnected = false;
}

void ConnectGameRender(zorvik::scene::ISceneManager* manager) {
    auto* game = dynamic_cast<GameSceneManager*>(manager);
    if (!game) return;
    // The drawer holds a plain pointer to this manager and does not keep it alive, hence the
    // disconnect before the manager goes.
    ScreenFader::SetQuadDrawer([game](uint32_t colour) { game->drawFadeQuad(colour); });
    game->setColladaFactory(GetGameShell().ColladaFactory());
    // The frame render's viewport is the scene's active camera; the scene's extra pass runs when
    // the viewport changes.
    game->hooks().activeCameraIndex = []() -> int32_t {
        Game* current = Game::GetInstance();
        Scene* scene = current ? current->GetScene() : nullptr;
        // -1 tells the renderer that there is no scene, and so no active camera.
        return scene ? scene->GetActiveCameraIndex() : -1;
    };
    game->hooks().extraRenderPass = []() {
        Game* current = Game::GetInstance();
        if (Scene* scene = current ? current->GetScene() : nullptr) scene->RenderExtraNodes();
    };
    // The frame drawing reaches the scene's cameras, fades and race cars.
    ConnectSceneFrameDrawing();
    s_faderConnected = true;
}

void DisconnectGameRender() {
    // If no game scene manager was ever connected, the fader's drawer is left as it is.
    if (!s_faderConnected) return;
    ScreenFader::SetQuadDrawer(nullptr);
    s_faderConnected = false;
}

void ConnectGameTextsAndCarNodes() {
    GameTextSource& texts = GetGameTextSource();
    texts.getText = [](int32_t textId) -> std::string {
        TextManager* manager = TextManager::GetInstance();
        const char* text = manager ? manager->GetText(textId) : nullptr;
        // A std::string must not be built from a null pointer, so a missing manager or text
        // becomes an empty string.
        return text ? text : "";
    };
    texts.formatTime = [](uint32_t ms, std::string* hours, std::string* minutes, std::string* seconds,
                          std::string* fraction, int32_t precision, bool separators) {
        // Without a text manager the output strings stay untouched, so the caller should give them
        // usable values first.
        if (TextManager* manager = TextManager::GetInstance())
            manager->FormatTime(ms, hours, minutes, seconds, fraction, precision, separators);
    };

    RaceCarHooks& cars = GetRaceCarHooks();
    // The Linux shell's focus: a paint while the window has none is uploaded at the resume.
    cars.appActive = [] { return GetGameShell().IsAppActive(); };
    const zorvik::core::vector3df origin(0.f, 0.f, 0.f), unit(1.f, 1.f, 1.f);
    // Captures by value because the lambda outlives this function; references to origin and unit
    // would dangle. The new node is returned as a raw pointer and nothing here keeps hold of it.
    cars.makeCarMeshNode = [=](const boost::intrusive_ptr<zorvik::scene::IMesh>& mesh) -> zorvik::scene::ISceneNode* {
        auto* node = new CarMeshSceneNode(mesh, -1, origin, zorvik::core::quaternion(), unit);
        node->setColor(0, 0, 0, 255);
        return node;
    };
    cars.makeGlowNode = [=](const boost::intrusive_ptr<zorvik::scene::IMesh>& mesh) -> zorvik::scene::ISceneNode* {
        return new TintedMeshSceneNode(mesh, -1, origin, zorvik::core::quaternion(), unit);
    };
    cars.makeReflectionPlane = [](float extentX, float extentZ) -> zorvik::scene::ISceneNode* {
        GameSceneManager* manager = GetGameSceneManager();
        // Null when there is no game scene manager, since the plane needs its driver.
        return manager ? new ReflectionPlaneNode(manager->Driver, extentX, extentZ) : nullptr;
    };
    // The projected shadows' fallback reads race car 0 of the current scene.
    GetPlayerCarGroundHook() = []() -> PlayerCarGround {
        Game* game = Game::GetInstance();
        Scene* scene = game ? game->GetScene() : nullptr;
        RaceCar* car = scene ? scene->GetRaceCar(0) : nullptr;
        PlayerCarGround ground;
        // With no game, scene or car the record goes back as constructed, without exists being set
        // here.
        if (!car) return ground;
        ground.exists = true;
        ground.x = car->m_position.X;
        ground.y = car->m_position.Y;
        ground.z = car->m_position.Z;
        // 0 while every wheel holds the floor; in the air, the car's height over its ground point.
        bool grounded = true;
        // One lifted wheel is enough to count as airborne: with three of four on the floor and a
        // height of 0.4 the lift is 0.4, with all four down it is 0.
        for (const DrivingModel::Wheel& wheel : car->m_wheels) grounded = grounded && wheel.onFloor;
        ground.wheelLift = grounded ? 0.f : car->m_heightAboveGround;
        return ground;
    };
}
