// What the game installs for the race code: a race car of the sample content gets a car mesh
// node tinted black in place of its shadow plane (depth testing off in its materials while the
// car lives, in renderers no other material shares) and a tinted mesh node in place of its head
// glow; the HUD texts come from the game's text packs.
#include "game/core/HeadlessGame.h"

#include "menus/TextManager.h"
#include "race/DeviceDetailSettings.h"
#include "race/RaceCar.h"
#include "render/TextFormatting.h"
#include "render/TintedMeshSceneNode.h"

#include "IDevice.h"
#include "scene/IMesh.h"
#include "video/CMaterial.h"
#include "video/CMaterialRenderer.h"
#include "video/CMaterialRendererManager.h"
#include "video/IVideoDriver.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace race_car_mesh_nodes_game_test {

class RaceCarMeshNodesGame : public HeadlessGameTest {};

TEST_F(RaceCarMeshNodesGame, ShadowPlaneAndHeadGlowBecomeTheGamesMeshNodes) {
    Game::Create();
    Game* game = Game::GetInstance();
    ASSERT_TRUE(game && game->GetDevice());
    game->Init();
    ApplyDeviceDetailSettings(false);

    auto car = std::make_unique<RaceCar>(0, nullptr, 0, true, 0, false, true, nullptr, -1, nullptr, nullptr);
    ASSERT_NE(car->m_pRootNode, nullptr);
    auto* plane = dynamic_cast<CarMeshSceneNode*>(car->m_pNodes[RaceCar::kShadowPlane]);
    ASSERT_NE(plane, nullptr);
    EXPECT_EQ(plane->getParent(), car->m_pRootNode);
    EXPECT_EQ(plane->getRed(), 0);
    EXPECT_EQ(plane->getGreen(), 0);
    EXPECT_EQ(plane->getBlue(), 0);
    EXPECT_EQ(plane->getAlpha(), 255);
    EXPECT_EQ(plane->getScale(), zorvik::core::vector3df(1.2f, 1.2f, 1.2f));
    ASSERT_TRUE(plane->getMesh());
    ASSERT_GT(plane->getHeldPassCount(), 0u);
    for (zorvik::u32 i = 0; i < plane->getMesh()->getMeshBufferCount(); ++i) {
        boost::intrusive_ptr<zorvik::video::CMaterial> m = plane->getMesh()->getMaterial(i);
        ASSERT_TRUE(m);
        EXPECT_FALSE(m->getRenderer()->getPass(m->getTechnique(), 0)->RenderState.getDepthTestEnable()) << i;
    }
    // The switch reaches the shadow plane's own renderer only: the car's other materials (tyres,
    // interior, lights and the rank quad are vertex-coloured like the shadow) and the track
    // scenery's vertex-coloured paint keep testing depth.
    std::set<const zorvik::video::CMaterialRenderer*> shadowRenderers;
    for (zorvik::u32 i = 0; i < plane->getMesh()->getMeshBufferCount(); ++i)
        shadowRenderers.insert(plane->getMesh()->getMaterial(i)->getRenderer());
    int others = 0;
    std::vector<zorvik::scene::ISceneNode*> stack{car->m_pRootNode};
    while (!stack.empty()) {
        zorvik::scene::ISceneNode* node = stack.back();
        stack.pop_back();
        for (zorvik::scene::ISceneNode* child : node->getChildren()) stack.push_back(child);
        if (node == plane) continue;
        for (zorvik::u32 i = 0; i < node->getMaterialCount(); ++i) {
            const boost::intrusive_ptr<zorvik::video::CMaterial> m = node->getMaterial(i);
            if (!m) continue;
            ++others;
            const zorvik::video::CMaterialRenderer* renderer = m->getRenderer();
            EXPECT_EQ(shadowRenderers.count(renderer), 0u) << node->getName() << " " << renderer->getName();
            EXPECT_TRUE(renderer->getPass(m->getTechnique(), 0)->RenderState.getDepthTestEnable())
                << node->getName() << " " << renderer->getName();
        }
    }
    EXPECT_GT(others, 10);
    zorvik::video::CMaterialRendererManager* renderers = game->GetDevice()->getVideoDriver()->getMaterialRendererManager();
    const boost::intrusive_ptr<zorvik::video::CMaterialRenderer> paint =
        renderers->getMaterialRenderer(renderers->getMaterialRendererID("Track Colored"));
    ASSERT_TRUE(paint);
    EXPECT_TRUE(paint->getPass(0, 0)->RenderState.getDepthTestEnable());

    auto* glow = dynamic_cast<TintedMeshSceneNode*>(car->m_pNodes[RaceCar::kGlowHead]);
    ASSERT_NE(glow, nullptr);
    EXPECT_EQ(dynamic_cast<CarMeshSceneNode*>(glow), nullptr);
    EXPECT_STREQ(glow->getName(), "GlowHead");
    EXPECT_EQ(glow->getRed() & glow->getGreen() & glow->getBlue() & glow->getAlpha(), 255);

    // The HUD's words are the game's.
    TextManager* texts = TextManager::GetInstance();
    ASSERT_NE(texts, nullptr);
    const std::string first = texts->GetText(0x60023);
    EXPECT_EQ(first, "1st");
    EXPECT_EQ(GetPositionText(1), first);
    EXPECT_EQ(GetPositionText(6), "6th");
    EXPECT_EQ(FormatSignedNumber(-61999), "-61.99");
    // Unnamed cars: the player's default name, and the opponents' without its number.
    EXPECT_EQ(FormatPlayerName(car.get(), 0), "Player");
    auto ai = std::make_unique<RaceCar>(1, nullptr, 1, false, 1, true, false, nullptr, -1, nullptr, nullptr);
    EXPECT_EQ(FormatPlayerName(ai.get(), 0), "Opponent ");
    car.reset();
}

} // namespace race_car_mesh_nodes_game_test
