// A car model drawn alone through the game scene manager (its recording driver): only the car's
// nodes draw, lit by the scene's first light, which goes back to its place afterwards.
#include "game/render/GameSceneTestSupport.h"

#include "race/CarModel.h"
#include "scene/CLightSceneNode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace car_model_render_test {

using namespace gamerender;

class Model : public CarModel {
public:
    Model() : CarModel(0) {}
    void SetMorphWeight(int, float) override {}
    float GetMorphWeight(int) override { return 0.f; }
};

class RenderAloneTest : public GameSceneFixture {};

TEST_F(RenderAloneTest, OnlyTheCarDrawsAndTheLightGoesBack) {
    auto material = solidMaterial();
    TypedNode* track = addNode("track", GameSceneManager::EGP_SOLID, material);
    ISceneNode* lights = addNode("lights", -2000);
    auto* light = new CLightSceneNode(-1, vector3df(0.f, 100.f, 0.f), video::SColorf(1.f, 1.f, 1.f, 1.f), 500.f);
    lights->addChild(light);
    light->drop();
    TypedNode* car = addNode("car", GameSceneManager::EGP_CAR, material);
    addNode("wheel", GameSceneManager::EGP_CAR, material, car);

    ISceneNode* lightParentWhileDrawn = nullptr;
    car->OnRender = [&] { lightParentWhileDrawn = light->getParent(); };

    Model model;
    model.SetRootNode(car);
    Values.frameCounter = 2;
    Smgr->animate(0.f);
    model.RenderAlone();
    EXPECT_EQ(lightParentWhileDrawn, car); // the light lit the car from under its root
    const std::vector<std::string> drawn = renders();
    auto has = [&](const std::string& prefix) {
        for (const std::string& line : drawn)
            if (line.rfind(prefix, 0) == 0) return true;
        return false;
    };
    EXPECT_TRUE(has("car:")) << ::testing::PrintToString(drawn);
    EXPECT_TRUE(has("wheel:"));
    EXPECT_FALSE(has("track:"));
    EXPECT_EQ(track->Registered, 0);
    EXPECT_EQ(light->getParent(), lights);
    EXPECT_EQ(light->getReferenceCount(), 1);
    EXPECT_EQ(car->getChildren().size(), 1u);
}

TEST_F(RenderAloneTest, WithoutALightTheCarStillDraws) {
    auto material = solidMaterial();
    TypedNode* car = addNode("car", GameSceneManager::EGP_CAR, material);
    Model model;
    model.SetRootNode(car);
    Values.frameCounter = 2;
    Smgr->animate(0.f);
    model.RenderAlone();
    EXPECT_EQ(renders().size(), 1u);
    EXPECT_EQ(car->getParent(), Smgr->Root);
}

} // namespace car_model_render_test
