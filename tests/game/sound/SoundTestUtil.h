// The game's sound manager over the game facade on manual ticks: a hand-pulled audio unit, the
// scripted media layer and the generated sound bank of the build.
#pragma once

#include "ZudIPodTestUtil.h"

#include "core/GameAccessors.h"
#include "sound/SoundManager.h"

#include <cmath>
#include <vector>

namespace soundtest {

// The data folder of the build's sample content, where the sound bank is written.
inline std::string bankFolder() { return qxtest::binaryDir() + "/content/data/"; }

class SoundManagerTest : public zudtest::IPodEngineTest {
protected:
    void SetUp() override {
        zudtest::IPodEngineTest::SetUp();
        m_savedPath = GetResourcePath();
        SetResourcePath(bankFolder());
        m_sound = SoundManager::ManageInstance();
    }
    void TearDown() override {
        SoundManager::ManageInstance(true);
        GetSoundManagerHooks() = SoundManagerHooks();
        SetResourcePath(m_savedPath);
        zud::FileSystem::DestroyInstance();
        zudtest::IPodEngineTest::TearDown();
    }
    // Engine passes of 1/30 s with the audio they cover pulled from the unit; the pulled
    // stereo samples.
    std::vector<std::int16_t> run(double seconds) {
        std::vector<std::int16_t> out;
        const int passes = static_cast<int>(std::lround(seconds * 30.0));
        for (int i = 0; i < passes; ++i) {
            update(1.0f / 30.0f);
            zud::ZudEngine::MaintenanceTick(m_engine, 0);
            const std::vector<std::int16_t> part = m_script.last->pull(m_script.sampleRate / 30);
            out.insert(out.end(), part.begin(), part.end());
        }
        return out;
    }
    static zud::Emitter* emitter(const zud::EmitterHandle& h) { return static_cast<zud::Emitter*>(h.GetObject()); }

    SoundManager* m_sound = nullptr;
    std::string m_savedPath;
};

// Energy of one channel of interleaved stereo at a frequency (Goertzel), as an amplitude.
inline double toneLevel(const std::vector<std::int16_t>& stereo, int channel, double rate, double hz,
                        std::size_t from = 0, std::size_t to = 0) {
    const std::size_t frames = stereo.size() / 2;
    if (to == 0 || to > frames) to = frames;
    const double w = 2.0 * M_PI * hz / rate;
    const double coeff = 2.0 * std::cos(w);
    double s1 = 0.0, s2 = 0.0;
    for (std::size_t f = from; f < to; ++f) {
        const double s = stereo[2 * f + channel] + coeff * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
    return 2.0 * std::sqrt(std::max(power, 0.0)) / static_cast<double>(to - from);
}

inline double rms(const std::vector<std::int16_t>& stereo, int channel, std::size_t from = 0, std::size_t to = 0) {
    const std::size_t frames = stereo.size() / 2;
    if (to == 0 || to > frames) to = frames;
    double sum = 0.0;
    for (std::size_t f = from; f < to; ++f) sum += double(stereo[2 * f + channel]) * stereo[2 * f + channel];
    return to > from ? std::sqrt(sum / static_cast<double>(to - from)) : 0.0;
}

} // namespace soundtest
