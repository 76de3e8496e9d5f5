// A model of a car engine for the engine-sound layers: every cylinder's firing sends a pressure
// pulse down the exhaust, whose pipes ring at a few resonances and whose silencer darkens it; the
// combustion adds noise in step with the firings, the intake a band of roar under load. The
// firing frequency is revs / 60 x cylinders / 2 (four strokes), so a layer recorded at r revs and
// played at r' revs has its harmonics exactly where the engine at r' would. Electric motors sound
// the harmonics of their pole-pair frequency and their gearbox whine instead. Loops are whole
// engine cycles and join without a seam.
#pragma once

#include <json/json.h>

#include <string>
#include <vector>

namespace qxtools::synth {

struct Resonance {
    double frequency = 300.0;
    double q = 2.0;
    double gain = 1.0;
};

// One engine kind (a car class's engine): its cylinders, firing and sound colour.
struct EngineVoice {
    int cylinders = 4;
    // When the cylinders fire within one cycle (0..1, one per cylinder); empty is even firing.
    std::vector<double> firing;
    // Relative strength of each cylinder's pulse (uneven banks burble); empty is even.
    std::vector<double> cylinderGain;
    double pulseWidth = 0.0012;
    std::vector<Resonance> exhaust;
    double body = 0.5;
    double muffler = 2500.0;
    double rasp = 0.2;
    double raspBand = 2500.0;
    double intake = 0.2;
    double intakeBand = 1300.0;
    // Turbocharger or supercharger hiss (a band of noise) under load.
    double blower = 0.0;
    double blowerBand = 4000.0;
    double jitter = 0.06;
    double idle = 900.0;
    double redline = 7500.0;
    double rumble = 3000.0;
    bool electric = false;
    int polePairs = 4;
    double gearRatio = 9.7;
};

// What one take of the engine does.
struct EngineTake {
    double rpm = 3000.0;
    // 0 coasting (no load) to 1 full throttle.
    double load = 1.0;
    double seconds = 0.5;
    bool loop = true;
    // Pops and crackles of unburnt fuel on the overrun (0 to 1).
    double crackle = 0.0;
    // Bouncing on the rev limiter: the ignition cut in short bursts.
    bool limiter = false;
    // Revs over time (seconds, revs), for takes that do not loop; empty keeps rpm.
    std::vector<std::pair<double, double>> revs;
    std::uint32_t seed = 1;
};

bool readEngineVoice(const Json::Value& value, EngineVoice& out, std::string* error);

// Mono samples of the take; actualRpm receives the revs the loop really holds (whole cycles
// in a whole number of samples move them by a hair).
std::vector<float> renderEngine(const EngineVoice& voice, const EngineTake& take, double rate, double* actualRpm = nullptr);

// Loop length of a steady take in frames: whole engine cycles (or motor turns) near the asked
// length, at least six cycles.
std::size_t engineLoopFrames(const EngineVoice& voice, double rpm, double seconds, double rate);

// The firing frequency (Hz) of a combustion engine, or the pole-pair frequency of a motor.
double engineFundamental(const EngineVoice& voice, double rpm);

} // namespace qxtools::synth
