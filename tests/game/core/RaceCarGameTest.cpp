// Race cars in the headless game over the sample content: the model, its images and the
// reflection images come from the game's indexed data folder and texture archives, and each car
// takes the race rules of its group.
#include "game/core/HeadlessGame.h"

#include "race/CarFileNames.h"
#include "race/CarManager.h"
#include "race/DeviceDetailSettings.h"
#include "race/RaceCar.h"

#include "collada/CRootSceneNode.h"
#include "scene/ISceneNode.h"
#include "video/CMaterial.h"
#include "video/CMaterialRenderer.h"
#include "video/ITexture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

// Everything below stays inside this file when unity builds join test files.
namespace race_car_game_test {

class RaceCarGame : public HeadlessGameTest {};

TEST_F(RaceCarGame, SampleCarsLoadTheirModelsAndTakeTheirGroupsRules) {
    Game::Create();
    Game* game = Game::GetInstance();
    ASSERT_TRUE(game && game->GetDevice());
    game->Init();
    // As the application's set-up does: the default device row 12, menu detail level 3.
    ApplyDeviceDetailSettings(false);
    ASSERT_EQ(game->GetCarManager()->GetCarCount(), carfiles::kCarFileCount);
    // Race type 4: group A 0 / limit 5, group B 1 / limit 1.
    game->SetRaceType(4, -1);
    {
        auto player = std::make_unique<RaceCar>(0, nullptr, 0, true, 0, false, true, nullptr, -1, nullptr, nullptr);
        auto ai = std::make_unique<RaceCar>(0, nullptr, 1, false, 1, true, false, nullptr, -1, nullptr, nullptr);
        auto remote = std::make_unique<RaceCar>(1, nullptr, 2, false, 2, true, true, nullptr, -1, nullptr, nullptr);
        EXPECT_EQ(player->m_ruleValueA, 0);
        EXPECT_EQ(player->m_ruleValueB, 5);
        EXPECT_EQ(ai->m_ruleValueA, 1);
        EXPECT_EQ(ai->m_ruleValueB, 1);
        EXPECT_EQ(remote->m_ruleValueA, 0);
        EXPECT_EQ(remote->m_ruleValueB, 5);

        // Outside the race: a no-morph variant, every node of the high-resolution file on the
        // default device row, and the garage reflection image from the car texture archive.
        for (RaceCar* car : {player.get(), ai.get()}) {
            ASSERT_NE(car->m_pRootNode, nullptr);
            const std::string base = RaceCar::ModelBaseName(carfiles::kCarFileNames[0]);
            EXPECT_EQ(std::string(car->GetModelFileName()), base + "_HiResNoMorph.bdae");
            for (int i = 0; i < RaceCar::kNodeCount; ++i) EXPECT_NE(car->m_pNodes[i], nullptr) << RaceCar::kNodeNames[i];
            ASSERT_NE(car->m_pReflectionTextures[0], nullptr);
            EXPECT_EQ(car->m_pReflectionTextures[14], car->m_pReflectionTextures[0]);
        }
        // The body material shows the car's body image.
        auto* root = dynamic_cast<zorvik::collada::CRootSceneNode*>(player->m_pRootNode);
        ASSERT_NE(root, nullptr);
        boost::intrusive_ptr<zorvik::video::CMaterial> body = root->findMaterial("Body_Refl");
        ASSERT_TRUE(body);
        boost::intrusive_ptr<zorvik::video::ITexture> image;
        body->getParameter(body->getRenderer()->getParameterIDBySemantic(zorvik::video::ESPT_TEXTURE), 0, image);
        ASSERT_TRUE(image);
        EXPECT_NE(std::string(image->getName().c_str()).find("_Body"), std::string::npos) << image->getName().c_str();
        EXPECT_FALSE(m_logger.contains("File not found"));
    }
}

} // namespace race_car_game_test
