// Ten minutes of racing on the first sample track (whose snow zone snows on every lap until its
// weather zone switches it off again), read back from drawn frames: each snow particle the frame
// shows by itself is a soft flake inside its triangle, never the solid white cone the rain drop's
// sprite drawn without its alpha made. The race runs headless at 33 ms a frame on a 240 x 160
// screen; only sampled frames are drawn (every 10 s, and every second while it snows), each twice,
// with and without the weather, so the weather's own pixels are read. A restart leaves no snow at
// the start line.
#include "game/core/RaceGameSupport.h"

#include "race/GS_Race.h"
#include "render/GameSceneManager.h"
#include "render/WeatherManager.h"
#include "scene/CSceneCollisionManager.h"
#include "scene/ICameraSceneNode.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <vector>

namespace race_weather_frames_test {

using zorvik::core::vector2d;
using zorvik::core::vector3df;

constexpr int kWidth = 240;
constexpr int kHeight = 160;
constexpr int kStepMs = 33;
constexpr int kRaceFrames = 10 * 60 * 1000 / kStepMs;
constexpr int kSampleEvery = 300;
constexpr int kSnowSampleEvery = 30;
// The particles' sprite coordinates (CWeatherManager): base right, base left, apex.
constexpr float kSpriteUV[3][2] = {{1.083f, 0.848f}, {-0.093f, 0.848f}, {0.495f, -0.098f}};

class RaceWeatherFrames : public RaceGameTest {
protected:
    void SetUp() override {
        m_game.SetScreenSize(kWidth, kHeight);
        RaceGameTest::SetUp();
    }
    std::vector<unsigned char> Draw() {
        std::vector<unsigned char> px(static_cast<size_t>(kWidth) * kHeight * 4, 0);
        game->BeginScreen();
        game->Render();
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        game->EndScreen();
        return px;
    }
    // The most any colour channel of a pixel (rows from the top) differs between two frames.
    static int Change(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b, vector2d<int> at) {
        if (at.X < 0 || at.Y < 0 || at.X >= kWidth || at.Y >= kHeight) return -1;
        const size_t i = (static_cast<size_t>(kHeight - 1 - at.Y) * kWidth + at.X) * 4;
        int most = 0;
        for (int c = 0; c < 3; ++c) most = std::max(most, std::abs(int(a[i + c]) - int(b[i + c])));
        return most;
    }
};

struct Box {
    int x0, y0, x1, y1;
    bool overlaps(const Box& o) const { return x0 <= o.x1 && o.x0 <= x1 && y0 <= o.y1 && o.y0 <= y1; }
};

TEST_F(RaceWeatherFrames, TenMinutesOfSnowDrawFlakesAndNeverACone) {
    GetRaceLaunch().autopilot = true;
    game->SetRaceType(0, -1);
    game->m_nLapCount = 99;
    StartRace(1);
    CWeatherManager* weather = CWeatherManager::FindInstance();
    GameSceneManager* smgr = GetGameSceneManager();
    ASSERT_TRUE(weather && smgr);
    int snowSamples = 0, flakesChecked = 0, flakesLit = 0;
    std::vector<std::string> cones;
    // The race and its crash views (wreck, takedown, camera cut, slow motion).
    auto racing = [&] { return StateId() >= GS_Race::kStateRace && StateId() <= 46; };
    int frame = 0;
    for (; frame < kRaceFrames && racing(); ++frame) {
        Frame(kStepMs);
        const bool snowing = weather->m_bActive && weather->m_nType == 2;
        if (frame % kSampleEvery != 0 && !(snowing && frame % kSnowSampleEvery == 0)) continue;
        const bool active = weather->m_bActive;
        weather->m_bActive = false;
        const std::vector<unsigned char> dry = Draw();
        weather->m_bActive = active;
        const std::vector<unsigned char> drawn = Draw();
        if (!snowing) continue;
        ++snowSamples;
        zorvik::scene::ICameraSceneNode* camera = smgr->getActiveCamera();
        zorvik::scene::CSceneCollisionManager* collision = smgr->getSceneCollisionManager();
        ASSERT_TRUE(camera && collision);
        const CWeatherManager::SParticleVertex* v = weather->ParticleVertices();
        const int n = weather->m_nParticles;
        auto world = [&](int i, int k) { return vector3df(v[3 * i + k].X, v[3 * i + k].Y, v[3 * i + k].Z); };
        auto screen = [&](const vector3df& p) { return collision->getScreenCoordinatesFrom3DPosition(p, camera); };
        // Each particle's box on the screen (none for one behind the camera).
        std::vector<Box> boxes(static_cast<size_t>(n), Box{1, 1, 0, 0});
        std::vector<bool> inFront(static_cast<size_t>(n), true);
        for (int i = 0; i < n; ++i) {
            Box b{kWidth * 4, kHeight * 4, -kWidth * 4, -kHeight * 4};
            for (int k = 0; k < 3; ++k) {
                const vector2d<int> s = screen(world(i, k));
                if (s.X <= -10000) inFront[static_cast<size_t>(i)] = false;
                b = {std::min(b.x0, s.X), std::min(b.y0, s.Y), std::max(b.x1, s.X), std::max(b.y1, s.Y)};
            }
            boxes[static_cast<size_t>(i)] = b;
        }
        for (int i = 0; i < n; ++i) {
            const Box& b = boxes[static_cast<size_t>(i)];
            // Particles drawn large enough to tell a flake from a cone, whole on the screen, and
            // alone there (no other particle's triangle over them).
            if (!inFront[static_cast<size_t>(i)] || b.y1 - b.y0 < 12 || b.x0 < 0 || b.y0 < 0 || b.x1 >= kWidth ||
                b.y1 >= kHeight)
                continue;
            bool alone = true;
            for (int j = 0; j < n && alone; ++j)
                alone = j == i || !inFront[static_cast<size_t>(j)] || !b.overlaps(boxes[static_cast<size_t>(j)]);
            if (!alone) continue;
            ++flakesChecked;
            const vector3df base0 = world(i, 0), base1 = world(i, 1), apex = world(i, 2);
            const vector3df centroid = (base0 + base1 + apex) / 3.f;
            // The triangle's apex and base corners, a tenth of the way inwards: clear of the flake.
            for (const vector3df& corner : {apex, base0, base1}) {
                const int change = Change(drawn, dry, screen(corner + (centroid - corner) * 0.1f));
                if (change > 12)
                    cones.push_back("frame " + std::to_string(frame) + " particle " + std::to_string(i) +
                                    " changes a corner of its triangle by " + std::to_string(change));
            }
            // The sprite's middle, (0.5, 0.5) in the triangle's sprite coordinates.
            const float du1 = kSpriteUV[1][0] - kSpriteUV[0][0], dv1 = kSpriteUV[1][1] - kSpriteUV[0][1];
            const float du2 = kSpriteUV[2][0] - kSpriteUV[0][0], dv2 = kSpriteUV[2][1] - kSpriteUV[0][1];
            const float u = 0.5f - kSpriteUV[0][0], w = 0.5f - kSpriteUV[0][1];
            const float det = du1 * dv2 - du2 * dv1;
            const float a = (u * dv2 - du2 * w) / det, c = (du1 * w - u * dv1) / det;
            const vector3df middle = base0 + (base1 - base0) * a + (apex - base0) * c;
            if (Change(drawn, dry, screen(middle)) > 20) ++flakesLit;
        }
    }
    EXPECT_EQ(frame, kRaceFrames) << "the race ran for ten minutes";
    EXPECT_TRUE(cones.empty()) << cones.size() << " cones, the first: " << (cones.empty() ? "" : cones.front());
    EXPECT_GE(snowSamples, 30) << "the snow zone was reached on several laps";
    EXPECT_GE(flakesChecked, 50);
    EXPECT_GE(flakesLit * 2, flakesChecked) << "most flakes show (some are behind the car or the scenery)";

    // A restart puts the track's own weather back: no snow at the start line.
    weather->SetWeather(2, 50, 1000, 90, 3);
    race->RestartRace(true);
    Frame(kStepMs);
    EXPECT_FALSE(weather->m_bActive);
}

} // namespace race_weather_frames_test
