// The race state's operations on generated car models: the minimum reflection, the display name,
// the driver node's visibility, the re-applied control inputs, and the frame's morph channels and
// driver poses.
#include "game/race/RaceCarTestSupport.h"

#include "race/RaceCarRaceHooks.h"

#include "collada/CRootSceneNode.h"
#include "video/CMaterial.h"
#include "video/CMaterialRenderer.h"
#include "video/ITexture.h"

#include <string>

// Everything below stays inside this file when unity builds join test files.
namespace race_car_model_state_test {

using namespace racecartest;

class RaceCarModelState : public RaceCarFixture {
protected:
    void TearDown() override {
        // The hooks are global and outlive a test, so a fresh value drops the inFrustum lambda
        // that some tests install, before the fixture takes the world down.
        GetRaceCarRaceHooks() = RaceCarRaceHooks();
        RaceCarFixture::TearDown();
    }
};

TEST_F(RaceCarModelState, MinimumReflectionSwapsTheReflectionTexture) {
    inRace();
    auto car = raceCar(1, 1);
    auto* root = dynamic_cast<collada::CRootSceneNode*>(car->m_pRootNode);
    ASSERT_NE(root, nullptr);
    // If both slots held the same texture, the pointer comparisons below would pass whichever one
    // the switch had picked.
    ASSERT_NE(car->m_pReflectionTextures[13], car->m_pReflectionTextures[0]);
    struct Case {
        bool on;
        int index;
        float minReflection;
    } cases[] = {{true, 13, 1.f}, {false, 0, 0.f}};
    // On runs before off, so the second pass shows that slot 0 and a minimum of 0 come back after
    // slot 13 and a minimum of 1 were in use.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.on);
        car->SetMinReflection(c.on);
        EXPECT_EQ(car->m_reflectionIndex, c.index);
        for (const char* name : {"Body_Refl", "Window_Refl"}) {
            boost::intrusive_ptr<video::CMaterial> material = root->findMaterial(name);
            ASSERT_TRUE(material) << name;
            video::CMaterialRenderer* renderer = material->getRenderer();
            const u16 first = renderer->getParameterIDBySemantic(video::ESPT_TEXTURE);
            // The search resumes just past the first texture parameter, so this finds the
            // material's second one, which holds the reflection.
            const u16 second = renderer->getParameterIDBySemantic(video::ESPT_TEXTURE, static_cast<u16>(first + 1));
            boost::intrusive_ptr<video::ITexture> reflection;
            material->getParameter(second, 0, reflection);
            EXPECT_EQ(reflection.get(), car->m_pReflectionTextures[c.index]) << name;
            const u16 id = renderer->getParameterID("minReflection");
            // 0xFFFF means the material has no such parameter, and then only its texture is
            // checked. The value starts at -1, which matches neither case, so a read that stores
            // nothing fails the check.
            if (id != 0xFFFF) {
                float value = -1.f;
                material->getParameter(id, 0, value);
                EXPECT_FLOAT_EQ(value, c.minReflection) << name;
            }
        }
    }
}

TEST_F(RaceCarModelState, DisplayNameAndDriverVisibility) {
    inMenu();
    auto car = showroomCar(1);
    std::string name;
    car->GetDisplayName(name);
    EXPECT_EQ(name, std::string(Cars->GetCarText(1, 1, 0)) + " " + Cars->GetCarText(1, 1, 1));
    // Two empty texts would still satisfy the comparison above, as a lone space of length 1.
    EXPECT_GT(name.size(), 2u);
    ASSERT_NE(car->m_pNodes[RaceCar::kDriver], nullptr);
    car->SetVisible(false);
    EXPECT_FALSE(car->m_bVisible);
    EXPECT_FALSE(car->m_pNodes[RaceCar::kDriver]->isVisible());
    car->SetVisible(true);
    EXPECT_TRUE(car->m_pNodes[RaceCar::kDriver]->isVisible());
}

TEST_F(RaceCarModelState, ControlInputsAndMorphChannelsReachTheLevelMorphers) {
    g_deviceDetailSettings = rowSettings(12);
    inRace();
    HighDetail = true;
    auto car = raceCar(0, 0);
    ASSERT_NE(car->m_pLodMorphers[2], nullptr);
    // Restart: the two pending inputs are applied again where their dirty bits are set.
    car->m_controlInputs[0] = 0.6f;
    car->m_controlInputs[1] = 0.3f;
    // Mask 1 is bit 0, so only input 0 goes through: element 0 gets 0.6, while the 0.3 waiting in
    // input 1 leaves element 1 at 0.
    car->m_inputDirty = 1;
    car->SyncInputVisuals();
    EXPECT_FLOAT_EQ(car->m_pLodMorphers[2]->Elements[0].Weight, 0.6f);
    EXPECT_FLOAT_EQ(car->m_pLodMorphers[2]->Elements[1].Weight, 0.f);
    // Applying the inputs does not clear their dirty bits, so the next step sets the mask to bit 1
    // alone.
    EXPECT_EQ(car->m_inputDirty, 1u);
    car->m_inputDirty = 2;
    car->SyncInputVisuals();
    EXPECT_FLOAT_EQ(car->m_pLodMorphers[3]->Elements[1].Weight, 0.3f);
    // The frame applies the channels the driving model marked changed.
    GetRaceCarRaceHooks().inFrustum = [](RaceCar&) { return true; };
    // The qualified name picks the driving model's weights even if RaceCar declares a member of
    // the same name.
    car->DrivingModel::m_morphWeights[0] = 0.9f;
    car->DrivingModel::m_morphWeights[1] = 0.2f;
    // Mask 2 is bit 1, so the frame copies only channel 1, the 0.2. Element 0 keeps the 0.6 from
    // the first sync and ignores the 0.9.
    car->m_morphChangeMask = 2;
    car->UpdateFrame(33, 0);
    EXPECT_FLOAT_EQ(car->m_pLodMorphers[1]->Elements[0].Weight, 0.6f);
    EXPECT_FLOAT_EQ(car->m_pLodMorphers[1]->Elements[1].Weight, 0.2f);
}

TEST_F(RaceCarModelState, FrameSetsTheDriverPosesThatChanged) {
    g_deviceDetailSettings = rowSettings(12);
    inRace();
    HighDetail = true;
    auto rider = raceCar(15, 0);
    ASSERT_NE(rider->m_pDriverMorpher, nullptr);
    ASSERT_TRUE(rider->m_featureWord & RaceCar::kFeatureDriverPoses);
    GetRaceCarRaceHooks().inFrustum = [](RaceCar&) { return true; };
    rider->m_poseWeights[3] = 0.7f;
    rider->m_poseWeights[4] = 0.5f;
    // Only pose 3 is marked as changed, so its 0.7 arrives while the 0.5 of pose 4 stays behind
    // and its element remains 0.
    rider->m_poseChangeMask = 1u << 3;
    rider->UpdateFrame(33, 0);
    auto& elements = rider->m_pDriverMorpher->Elements;
    // Pose targets count from 1, so a target of 5 means Elements[4], and both poses used here need
    // a target above 0.
    EXPECT_FLOAT_EQ(elements[rider->m_driverPoseTargets[3] - 1].Weight, 0.7f);
    EXPECT_FLOAT_EQ(elements[rider->m_driverPoseTargets[4] - 1].Weight, 0.f);
}

} // namespace race_car_model_state_test
