/*
 * Turns JSON instrument descriptions into settings and renders single notes from them, added into
 * a stereo buffer that the caller has already sized. readInstrument flattens a chain of bases into
 * one object, which parse checks over the defaults of its kind. renderNote picks one of three
 * renderers by kind; each takes its length from noteSeconds, stops at the buffer's end and returns
 * the frames it covered. Oscillators, filters and noise live only for the length of a call and
 * start from the seed, so equal arguments add equal samples.
 */
#include "synth/SynthInstrument.h"

#include "ToolSupport.h"

#include <algorithm>

namespace qxtools::synth {

namespace {

// Frames between updates of pitch, cutoff and envelope, about 0.7 ms at 22050 Hz. It also sizes
// the block arrays on the stack.
constexpr std::size_t kBlock = 16;

// Returns false only for a bad value. A missing key or a null leaves out as it was, so the
// defaults set earlier stand, and an instrument can write null to drop a number taken from its
// base.
bool number(const Json::Value& v, const char* key, double& out, std::string* error) {
    const Json::Value& x = v[key];
    if (x.isNull()) return true;
    // NaN has to stop here, because later tests such as decay <= 0 would let it through.
    if (!x.isNumeric() || !std::isfinite(x.asDouble())) return fail(error, std::string(key) + " must be a number");
    out = x.asDouble();
    return true;
}

bool adsr(const Json::Value& v, const char* key, Adsr& out, std::string* error) {
    const Json::Value& x = v[key];
    if (x.isNull()) return true;
    if (!x.isArray() || x.size() != 4) return fail(error, std::string(key) + " is [attack, decay, sustain, release]");
    // Gathered first, so that out keeps its old envelope if one of the four is bad.
    double values[4];
    for (Json::ArrayIndex i = 0; i < 4; ++i) {
        if (!x[i].isNumeric() || !std::isfinite(x[i].asDouble()) || x[i].asDouble() < 0.0)
            return fail(error, std::string(key) + " takes numbers of 0 or more");
        values[i] = x[i].asDouble();
    }
    out.attack = values[0];
    out.decay = values[1];
    // Sustain is a level, not a time, so it alone is capped: [0.01, 0.2, 1.5, 0.1] sustains at 1.
    out.sustain = std::min(values[2], 1.0);
    out.release = values[3];
    return true;
}

bool oscillator(const Json::Value& v, OscillatorSettings& o, std::string* error) {
    if (!v.isObject()) return fail(error, "an oscillator is an object");
    o.fm = v.get("fm", false).asBool();
    // An FM oscillator is computed from sines in renderSynth, so its wave name is neither read nor
    // checked.
    if (!o.fm) {
        const std::string wave = v.get("wave", "saw").asString();
        if (!waveFromName(wave, o.wave)) return fail(error, "unknown wave " + wave);
    }
    double unison = 1.0;
    if (!number(v, "ratio", o.ratio, error) || !number(v, "index", o.index, error) ||
        !number(v, "indexSustain", o.indexSustain, error) || !number(v, "indexDecay", o.indexDecay, error) ||
        !number(v, "semitones", o.semitones, error) || !number(v, "cents", o.cents, error) ||
        !number(v, "level", o.level, error) || !number(v, "width", o.width, error) || !number(v, "unison", unison, error) ||
        !number(v, "spread", o.spread, error) || !number(v, "stereo", o.stereo, error))
        return false;
    // Checked before the cast to int below, which drops the fraction: 3.9 gives 3 copies. Fewer
    // than one would leave the oscillator without a voice.
    if (unison < 1.0 || unison > 8.0) return fail(error, "unison takes 1 to 8 copies");
    // indexDecay is a divisor in renderSynth.
    if (!(o.ratio > 0.0) || o.indexDecay <= 0.0) return fail(error, "ratio and indexDecay must be positive");
    o.unison = static_cast<int>(unison);
    o.stereo = std::clamp(o.stereo, 0.0, 1.0);
    return true;
}

// The order matters: the kind comes first, then the defaults of that kind, then the values given
// in the file, which overwrite them. Reading a number before the switch would lose it to a drum
// default.
bool parse(const Json::Value& v, Instrument& ins, std::string* error) {
    static const std::pair<const char*, Instrument::Kind> kKinds[] = {
        {"synth", Instrument::Synth}, {"kick", Instrument::Kick}, {"snare", Instrument::Snare}, {"hat", Instrument::Hat},
        {"clap", Instrument::Clap},   {"tom", Instrument::Tom},   {"modal", Instrument::Modal}};
    const std::string type = v.get("type", "synth").asString();
    bool known = false;
    for (const auto& [name, kind] : kKinds)
        if (type == name) {
            ins.kind = kind;
            known = true;
        }
    if (!known) return fail(error, "unknown instrument type " + type);
    // Drum defaults that differ by kind.
    switch (ins.kind) {
    case Instrument::Kick:
        ins.pitch = 48.0, ins.pitchFrom = 150.0, ins.decay = 0.35, ins.click = 0.3;
        break;
    case Instrument::Snare:
        ins.pitch = 185.0, ins.decay = 0.16, ins.noise = 0.8, ins.noiseDecay = 0.18, ins.noiseCutoff = 3500.0;
        break;
    case Instrument::Hat:
        ins.pitch = 420.0, ins.decay = 0.045, ins.tone = 0.35, ins.noiseCutoff = 7000.0;
        break;
    case Instrument::Clap:
        ins.decay = 0.2, ins.noiseCutoff = 1300.0;
        break;
    case Instrument::Tom:
        ins.pitch = 110.0, ins.pitchFrom = 170.0, ins.sweep = 0.06, ins.decay = 0.3, ins.noise = 0.15;
        break;
    case Instrument::Modal:
        ins.pitch = 440.0, ins.noise = 0.3, ins.noiseDecay = 0.01;
        // Almost no attack and a full sustain leave the shape of the note to the decays of its
        // modes; the release damps them once the gate ends.
        ins.amp = Adsr{0.0005, 0.0, 1.0, 0.05};
        break;
    case Instrument::Synth:
        break;
    }
    if (v.isMember("osc")) {
        const Json::Value& list = v["osc"];
        if (!list.isArray()) return fail(error, "osc is a list of oscillators");
        if (list.size() > 16) return fail(error, "an instrument has at most 16 oscillators");
        ins.oscillators.clear();
        for (const Json::Value& o : list) {
            OscillatorSettings settings;
            if (!oscillator(o, settings, error)) return false;
            ins.oscillators.push_back(settings);
        }
    }
    if (!adsr(v, "amp", ins.amp, error)) return false;
    if (v.isMember("filter")) {
        const Json::Value& f = v["filter"];
        if (!f.isObject()) return fail(error, "filter is an object");
        static const std::pair<const char*, Svf::Mode> kModes[] = {
            {"lowpass", Svf::LowPass}, {"highpass", Svf::HighPass}, {"bandpass", Svf::BandPass}, {"notch", Svf::Notch}};
        const std::string mode = f.get("type", "lowpass").asString();
        bool found = false;
        for (const auto& [name, m] : kModes)
            if (mode == name) {
                ins.filter.mode = m;
                found = true;
            }
        if (!found) return fail(error, "unknown filter type " + mode);
        ins.filter.enabled = true;
        if (!number(f, "cutoff", ins.filter.cutoff, error) || !number(f, "to", ins.filter.cutoffTo, error) ||
            !number(f, "q", ins.filter.q, error) || !number(f, "env", ins.filter.envOctaves, error) ||
            !adsr(f, "adsr", ins.filter.env, error) || !number(f, "keyTrack", ins.filter.keyTrack, error) ||
            !number(f, "lfoRate", ins.filter.lfoRate, error) || !number(f, "lfoOctaves", ins.filter.lfoOctaves, error))
            return false;
        // A cutoffTo of 0 passes, since renderSynth takes it as no slide. A negative one would
        // make the power of cutoffTo / cutoff NaN.
        if (!(ins.filter.cutoff > 0.0) || ins.filter.cutoffTo < 0.0 || !(ins.filter.q > 0.0))
            return fail(error, "a filter needs a positive cutoff and q");
    }
    const Json::Value& vibrato = v["vibrato"];
    if (!vibrato.isNull()) {
        if (!vibrato.isArray() || vibrato.size() < 2 || !vibrato[0].isNumeric() || !vibrato[1].isNumeric())
            return fail(error, "vibrato is [rate, cents, delay]");
        ins.vibratoRate = vibrato[0].asDouble();
        ins.vibratoCents = vibrato[1].asDouble();
        // The delay is optional; without a numeric third value the vibrato begins with the note.
        ins.vibratoDelay = vibrato.size() > 2 && vibrato[2].isNumeric() ? vibrato[2].asDouble() : 0.0;
    }
    const Json::Value& tremolo = v["tremolo"];
    if (!tremolo.isNull()) {
        if (!tremolo.isArray() || tremolo.size() != 2 || !tremolo[0].isNumeric() || !tremolo[1].isNumeric())
            return fail(error, "tremolo is [rate, depth]");
        ins.tremoloRate = tremolo[0].asDouble();
        // Within 0 to 1 the tremolo's factor cannot turn negative and flip the signal.
        ins.tremoloDepth = std::clamp(tremolo[1].asDouble(), 0.0, 1.0);
    }
    if (!number(v, "noise", ins.noise, error) || !number(v, "pitchDrop", ins.pitchDrop, error) ||
        !number(v, "pitchDropTime", ins.pitchDropTime, error) || !number(v, "glide", ins.glide, error) ||
        !number(v, "drive", ins.drive, error) || !number(v, "gain", ins.gain, error) || !number(v, "pan", ins.pan, error) ||
        !number(v, "pitch", ins.pitch, error) || !number(v, "pitchFrom", ins.pitchFrom, error) ||
        !number(v, "sweep", ins.sweep, error) || !number(v, "decay", ins.decay, error) || !number(v, "click", ins.click, error) ||
        !number(v, "tone", ins.tone, error) || !number(v, "noiseDecay", ins.noiseDecay, error) ||
        !number(v, "noiseCutoff", ins.noiseCutoff, error) || !number(v, "maxSeconds", ins.maxSeconds, error))
        return false;
    // These serve as divisors or decay times in the renderers, and noteSeconds derives lengths
    // from the two decays.
    if (ins.pitchDropTime <= 0.0 || ins.sweep <= 0.0 || ins.decay <= 0.0 || ins.noiseDecay <= 0.0 || ins.noiseCutoff <= 0.0)
        return fail(error, "times and the noise cutoff must be positive");
    // noteSeconds clamps to this value, so it bounds the work of one note: 120 s at 22050 Hz is
    // 2,646,000 frames.
    if (ins.maxSeconds <= 0.0 || ins.maxSeconds > 120.0) return fail(error, "maxSeconds runs above 0 to 120");
    ins.pan = std::clamp(ins.pan, -1.0, 1.0);
    ins.drive = std::max(ins.drive, 0.0);
    if (v.isMember("modes")) {
        const Json::Value& list = v["modes"];
        if (!list.isArray() || list.size() > 32) return fail(error, "modes is a list of at most 32 [ratio, decay, gain]");
        ins.modes.clear();
        for (const Json::Value& m : list) {
            if (!m.isArray() || m.size() != 3 || !m[0].isNumeric() || !m[1].isNumeric() || !m[2].isNumeric() ||
                !(m[0].asDouble() > 0.0) || !(m[1].asDouble() > 0.0))
                return fail(error, "a mode is [ratio, decay, gain] with a positive ratio and decay");
            // The ratio multiplies the note's pitch and the decay is a time constant in seconds:
            // [2, 0.5, 0.3] on a 440 Hz note rings at 880 Hz and falls to 37% in half a second.
            ins.modes.push_back(Mode{m[0].asDouble(), m[1].asDouble(), m[2].asDouble()});
        }
    }
    // A synth with neither oscillators nor noise would be silent, so it gets one default
    // oscillator, even when the file gives an empty list. With noise above 0 it stays a pure noise
    // instrument.
    if (ins.kind == Instrument::Synth && ins.oscillators.empty() && ins.noise <= 0.0)
        ins.oscillators.push_back(OscillatorSettings{});
    return true;
}

// Constant-power pan with unit gain in the middle.
void panGains(double pan, float& left, float& right) {
    // Maps -1..1 onto a quarter circle. Pan 0 gives 1.0 on both sides; pan 1 gives 0 on the left
    // and 1.414 on the right, so a hard-panned voice is louder than 1 on its side.
    const double angle = (std::clamp(pan, -1.0, 1.0) + 1.0) * kPi / 4.0;
    left = static_cast<float>(std::cos(angle) * std::sqrt(2.0));
    right = static_cast<float>(std::sin(angle) * std::sqrt(2.0));
}

// Soft saturation of a voice: drive 0 leaves it alone; the gain at full scale stays 1.
struct Shaper {
    // norm divides by the curve's value at full scale, so an input of 1 comes out as 1 while quiet
    // input is lifted. Drive 0.5 gives k = 3 and norm = 1.054, and an input of 0.1 becomes about
    // 0.30.
    explicit Shaper(double drive)
        : on(drive > 0.0), k(static_cast<float>(1.0 + 4.0 * drive)), norm(on ? 1.0f / softClip(k) : 1.0f) {}
    float operator()(float x) const { return on ? softClip(k * x) * norm : x; }
    // Members are initialised in the order of declaration, and norm is computed from on and k, so
    // it must stay last.
    bool on;
    float k, norm;
};

// Works out norm again at each call; the loops of the other two renderers build one Shaper before
// they start.
float shaped(float x, double drive) { return Shaper(drive)(x); }

// One unison copy of one oscillator. settings points into the instrument's list, which must not
// change while the note renders.
struct Voice {
    Oscillator osc;
    double detune = 1.0;
    // Pan gains with the oscillator's level and the unison scaling already multiplied in.
    float left = 1.0f, right = 1.0f;
    const OscillatorSettings* settings = nullptr;
    // Phase of the FM modulator in cycles; the carrier's phase is kept in osc.
    double modPhase = 0.0;
};

// Sets up the voices once, then works block by block: pitch and cutoff are held over a block, the
// voices are summed, and then noise, filter, level and saturation are applied frame by frame.
std::size_t renderSynth(const Instrument& ins, double frequency, double velocity, double gate, double rate,
                        std::uint32_t seed, double cutoffScale, StereoBuffer& out, std::size_t first) {
    // A note reaching past the buffer is cut there. The test of first keeps the unsigned
    // subtraction from wrapping when the note starts beyond the end.
    const std::size_t frames = std::min<std::size_t>(static_cast<std::size_t>(noteSeconds(ins, gate) * rate),
                                                     out.frames() > first ? out.frames() - first : 0);
    // Gives the start phases first and the noise afterwards, so an extra draw in the setup changes
    // the noise of the whole note.
    Noise random(seed);
    std::vector<Voice> voices;
    bool stereo = false;
    for (const OscillatorSettings& settings : ins.oscillators)
        for (int u = 0; u < settings.unison; ++u) {
            // Spaces the copies evenly over -1..1: three copies sit at -1, 0 and 1. A single copy
            // is handled apart, as the formula would divide by zero.
            const double spreadAt = settings.unison > 1 ? 2.0 * u / (settings.unison - 1) - 1.0 : 0.0;
            Voice v;
            v.settings = &settings;
            // Copies starting in phase would add up to a peak at the onset, so each gets a random
            // phase; a single copy starts at 0.
            v.osc = Oscillator(settings.wave, settings.unison > 1 ? random.unit() : 0.0, seed * 31u + static_cast<std::uint32_t>(u));
            // Cents become semitones and then a frequency factor. With 12 semitones and a spread
            // of 10 cents, the uppermost copy runs at 2^(12.1 / 12) = 2.012 times the note.
            v.detune = std::pow(2.0, (settings.semitones + (settings.cents + settings.spread * spreadAt) / 100.0) / 12.0);
            panGains(settings.stereo * spreadAt, v.left, v.right);
            // Copies with unrelated phases add in power, so the square root keeps loudness roughly
            // level: four copies play at half level each.
            v.left *= static_cast<float>(settings.level / std::sqrt(static_cast<double>(settings.unison)));
            v.right *= static_cast<float>(settings.level / std::sqrt(static_cast<double>(settings.unison)));
            // Set by the first voice off centre. While it stays false, one filter serves both
            // channels.
            if (settings.stereo * spreadAt != 0.0) stereo = true;
            voices.push_back(v);
        }
    Svf filterL, filterR;
    float panL, panR;
    panGains(ins.pan, panL, panR);
    const float noiseLevel = static_cast<float>(ins.noise);
    const Shaper shape(ins.drive);
    // With keyTrack 1 the cutoff follows the note, so 523.26 Hz doubles it; 0.5 gives a factor of
    // 1.41 and 0 leaves it alone. The floor of 1 Hz keeps the base of the power positive.
    const double keyFactor = std::pow(std::max(frequency, 1.0) / 261.63, ins.filter.keyTrack);
    double envNow = ins.amp.level(0.0, gate);
    for (std::size_t b = 0; b < frames; b += kBlock) {
        const double t = static_cast<double>(b) / rate;
        // Taken at the full block's end even if the last block is short, since the interpolation
        // below divides by kBlock.
        const double tEnd = static_cast<double>(b + kBlock) / rate;
        const double envNext = ins.amp.level(tEnd, gate);
        // Pitch of this block.
        double semis = ins.pitchDrop * std::exp(-t / ins.pitchDropTime);
        // Glide grows in a straight line in semitones and stays put after the gate: -12 over a 2 s
        // gate is -6 after one second. A gate of 0 would divide by zero.
        if (ins.glide != 0.0 && gate > 0.0) semis += ins.glide * std::min(t / gate, 1.0);
        if (ins.vibratoCents != 0.0 && t >= ins.vibratoDelay) {
            // Fades the vibrato in over a quarter of a second, so the pitch does not jump when the
            // delay ends.
            const double ramp = std::min(1.0, (t - ins.vibratoDelay) / 0.25);
            semis += ramp * ins.vibratoCents / 100.0 * std::sin(2.0 * kPi * ins.vibratoRate * t);
        }
        const double f = frequency * std::pow(2.0, semis / 12.0);
        if (ins.filter.enabled) {
            double cutoff = ins.filter.cutoff * keyFactor * cutoffScale;
            // The slide is even in octaves: from 400 to 1600 Hz it passes 800 Hz halfway through
            // the gate.
            if (ins.filter.cutoffTo > 0.0 && gate > 0.0)
                cutoff *= std::pow(ins.filter.cutoffTo / ins.filter.cutoff, std::min(t / gate, 1.0));
            // Softer notes open the filter less: 2 octaves at velocity 0.5 with the envelope at 1
            // raise the cutoff by one octave.
            if (ins.filter.envOctaves != 0.0) cutoff *= std::pow(2.0, ins.filter.envOctaves * velocity * ins.filter.env.level(t, gate));
            if (ins.filter.lfoOctaves != 0.0)
                cutoff *= std::pow(2.0, ins.filter.lfoOctaves * std::sin(2.0 * kPi * ins.filter.lfoRate * t));
            filterL.set(cutoff, ins.filter.q, rate);
            if (stereo) filterR.set(cutoff, ins.filter.q, rate);
        }
        double index[8] = {};
        for (std::size_t k = 0; k < voices.size() && k < 8; ++k)
            if (voices[k].settings->fm) {
                const OscillatorSettings& s = *voices[k].settings;
                // Falls from index towards indexSustain: from 4 to 1 with a decay of 0.2 s, it is
                // about 2.1 after 0.2 s.
                index[k] = s.indexSustain + (s.index - s.indexSustain) * std::exp(-t / s.indexDecay);
            }
        const std::size_t end = std::min(frames, b + kBlock);
        const std::size_t n = end - b;
        float blockL[kBlock] = {}, blockR[kBlock] = {};
        for (std::size_t k = 0; k < voices.size(); ++k) {
            Voice& v = voices[k];
            // Cycles per sample, the unit of the phases and of Oscillator.
            const double inc = f * v.detune / rate;
            float wave[kBlock] = {};
            if (v.settings->fm) {
                double carrier = v.osc.phase();
                for (std::size_t i = 0; i < n; ++i) {
                    wave[i] = static_cast<float>(std::sin(2.0 * kPi * carrier + (k < 8 ? index[k] : 0.0) * std::sin(2.0 * kPi * v.modPhase)));
                    v.modPhase += inc * v.settings->ratio;
                    // A large ratio can advance the modulator by more than one cycle a sample, so
                    // all whole cycles are removed, not just one.
                    if (v.modPhase >= 1.0) v.modPhase -= std::floor(v.modPhase);
                    carrier += inc;
                    if (carrier >= 1.0) carrier -= 1.0;
                }
                // Oscillator offers no way to set its phase, so a new one carries it into the next
                // block; without this the wave would jump every 16 frames.
                v.osc = Oscillator(Wave::Sine, carrier, 0);
            } else {
                // addBlock adds to its target, hence the zeroed wave, and the gain is 1 because
                // left and right already hold the level.
                v.osc.addBlock(wave, n, inc, static_cast<float>(v.settings->width), 1.0f);
            }
            for (std::size_t i = 0; i < n; ++i) {
                blockL[i] += wave[i] * v.left;
                blockR[i] += wave[i] * v.right;
            }
        }
        for (std::size_t i = b; i < end; ++i) {
            float l = blockL[i - b], r = blockR[i - b];
            if (noiseLevel > 0.0f) {
                // One draw feeds both channels, which keeps the noise in the centre.
                const float nz = noiseLevel * random.next();
                l += nz;
                r += nz;
            }
            if (ins.filter.enabled) {
                l = filterL.process(l, ins.filter.mode);
                // With all voices centred the two channels match, so the left result is reused and
                // filterR is never set.
                r = stereo ? filterR.process(r, ins.filter.mode) : l;
            }
            const double frac = static_cast<double>(i - b) / kBlock;
            // A straight line between the block's two envelope values; steps every 16 frames would
            // be heard as a buzz.
            double level = envNow + (envNext - envNow) * frac;
            // Starts at full level and dips to 1 - depth: a depth of 0.4 swings between 1 and 0.6.
            if (ins.tremoloDepth > 0.0)
                level *= 1.0 - ins.tremoloDepth * 0.5 * (1.0 - std::cos(2.0 * kPi * ins.tremoloRate * static_cast<double>(i) / rate));
            // Applied ahead of the saturation, so louder notes distort more, while the pan gains
            // come after it and do not alter the tone.
            const float g = static_cast<float>(level * velocity * ins.gain);
            out.samples[2 * (first + i)] += shape(l * g) * panL;
            out.samples[2 * (first + i) + 1] += shape(r * g) * panR;
        }
        envNow = envNext;
    }
    return frames;
}

// Exponential decay with time constant tau, advanced a sample at a time.
struct Decay {
    double value = 1.0, factor = 1.0;
    Decay(double tau, double rate) : factor(std::exp(-1.0 / (std::max(tau, 1e-5) * rate))) {}
    double next() {
        const double v = value;
        value *= factor;
        return v;
    }
};

// Takes no gate: a hit rings for as long as its decays last, however short the written note is.
std::size_t renderDrum(const Instrument& ins, double frequency, double velocity, double rate, std::uint32_t seed,
                       StereoBuffer& out, std::size_t first) {
    const std::size_t frames = std::min<std::size_t>(static_cast<std::size_t>(noteSeconds(ins, 0.0) * rate),
                                                     out.frames() > first ? out.frames() - first : 0);
    Noise noise(seed);
    float panL, panR;
    panGains(ins.pan, panL, panR);
    // A frequency of 0 or less plays the instrument at its own pitch.
    const double pitch = frequency > 0.0 ? frequency : ins.pitch;
    // The kick and tom fall from pitchFrom; a tuned hit keeps the ratio of the defaults.
    const double from = ins.pitchFrom > 0.0 ? ins.pitchFrom * pitch / std::max(ins.pitch, 1.0) : pitch;
    Svf band, high;
    double phase = 0.0, phase2 = 0.0;
    float previous = 0.0f;
    std::vector<Oscillator> metal;
    // Multiples of the pitch for the hat's six square waves; at 420 Hz they lie between 840 and
    // about 3448 Hz.
    static const double kMetal[6] = {2.0, 3.0, 4.16, 5.43, 6.79, 8.21};
    if (ins.kind == Instrument::Hat) {
        // Different start phases keep the edges of the six waves from coinciding at the onset.
        for (int k = 0; k < 6; ++k) metal.emplace_back(Wave::Square, 0.13 * k, seed + static_cast<std::uint32_t>(k));
        high.set(ins.noiseCutoff, 0.7, rate);
        // Keeps the cutoff below half the rate: 7000 Hz asks for 9800 Hz, which is kept at 22050
        // Hz but becomes 7200 Hz at a rate of 16000.
        band.set(std::min(ins.noiseCutoff * 1.4, 0.45 * rate), 0.6, rate);
    } else if (ins.kind == Instrument::Snare) {
        band.set(ins.noiseCutoff, 0.8, rate);
        high.set(ins.noiseCutoff * 0.3, 0.7, rate);
    } else if (ins.kind == Instrument::Clap) {
        band.set(ins.noiseCutoff, 1.3, rate);
    } else {
        // For the tom's noise; the kick does not run it.
        band.set(3000.0, 0.7, rate);
    }
    // Each of these is advanced only in the branches that use it. ring lasts two thirds as long as
    // body, so the snare's upper tone dies first.
    Decay body(ins.decay, rate), sweep(ins.sweep, rate), noiseEnv(ins.noiseDecay, rate), click(0.003, rate),
        thump(0.03, rate), snap(0.012, rate), ring(ins.decay * 0.4 / 0.6, rate);
    Decay burst(0.005, rate), tail(ins.decay, rate);
    // A ramp of 1.5 ms, about 33 frames at 22050 Hz, that keeps drum bodies from starting with a
    // click.
    const double attack = 0.0015 * rate;
    const float g = static_cast<float>(velocity * ins.gain);
    const Shaper shape(ins.drive);
    for (std::size_t b = 0; b < frames; b += kBlock) {
        const std::size_t n = std::min(kBlock, frames - b);
        // Filled only for a hat, one block at a time. The increment is held to 0.45 because
        // Oscillator needs it below 0.5.
        float metalBlock[kBlock] = {};
        if (ins.kind == Instrument::Hat)
            for (int k = 0; k < 6; ++k)
                metal[static_cast<std::size_t>(k)].addBlock(metalBlock, n, std::min(0.45, pitch * kMetal[k] / rate), 0.5f, 1.0f / 3.0f);
        for (std::size_t j = 0; j < n; ++j) {
            const std::size_t i = b + j;
            const double onset = std::min(1.0, (static_cast<double>(i) + 1.0) / attack);
            double y = 0.0;
            switch (ins.kind) {
            case Instrument::Kick:
            case Instrument::Tom: {
                // Falls from the start pitch to the final one: a default kick goes from 150
                // towards 48 Hz and is near 85.5 Hz after one sweep time.
                const double f = pitch + (from - pitch) * sweep.next();
                phase += f / rate;
                if (phase >= 1.0) phase -= 1.0;
                y = std::sin(2.0 * kPi * phase) * body.next() * onset;
                const float nz = noise.next();
                if (ins.kind == Instrument::Kick) {
                    // The difference of neighbouring noise samples has little bass, so the click
                    // stands out above the body. It is added after onset, which would otherwise
                    // blunt it.
                    y += ins.click * (nz - previous) * click.next();
                    previous = nz;
                } else {
                    y += ins.noise * band.process(nz, Svf::BandPass) * thump.next();
                }
                break;
            }
            case Instrument::Snare: {
                // The hit starts 40% sharp and settles within a few hundredths of a second: 185 Hz
                // begins at 259 Hz.
                const double f = pitch * (1.0 + 0.4 * snap.next());
                phase += f / rate;
                phase2 += 1.6 * f / rate;
                if (phase >= 1.0) phase -= 1.0;
                if (phase2 >= 1.0) phase2 -= std::floor(phase2);
                const double tone = (std::sin(2.0 * kPi * phase) * body.next() + 0.5 * std::sin(2.0 * kPi * phase2) * ring.next());
                const float nz = noise.next();
                // Band-passed noise plus some of the raw noise, with the lows then removed so they
                // do not cloud the drum's tone.
                const double rattle = high.process(band.process(nz, Svf::BandPass) * 2.0f + 0.4f * nz, Svf::HighPass);
                y = (ins.tone * tone + ins.noise * rattle * noiseEnv.next()) * onset;
                break;
            }
            case Instrument::Hat: {
                // tone blends from pure noise at 0 to pure metal at 1; the default 0.35 is 35%
                // metal.
                const float x = static_cast<float>(ins.tone * metalBlock[j] + (1.0 - ins.tone) * noise.next());
                // Has its own ramp of 0.4 ms, as the 1.5 ms of onset would dull so short a sound.
                y = high.process(band.process(x, Svf::BandPass) + 0.3f * x, Svf::HighPass) * body.next() *
                    std::min(1.0, (static_cast<double>(i) + 1.0) / (0.0004 * rate));
                break;
            }
            case Instrument::Clap: {
                // Three quick slaps 11 ms apart, then the room.
                const double t = static_cast<double>(i) / rate;
                // The first slap comes from burst; the later two are computed from the time since
                // their start. tail is first advanced at 22 ms, so the room begins at its full 0.7
                // with the third slap.
                double env = burst.next();
                if (t >= 0.011) env += std::exp(-(t - 0.011) / 0.005);
                if (t >= 0.022) env += std::exp(-(t - 0.022) / 0.005) + 0.7 * tail.next();
                y = 2.0 * band.process(noise.next(), Svf::BandPass) * env;
                break;
            }
            // renderNote sends synth and modal instruments elsewhere, so this only leaves y at 0.
            default:
                break;
            }
            const float v = shape(static_cast<float>(y) * g);
            out.samples[2 * (first + i)] += v * panL;
            out.samples[2 * (first + i) + 1] += v * panR;
        }
    }
    return frames;
}

// Each mode is a point turning on a shrinking circle, advanced by one complex multiplication a
// sample, so no sine is computed inside the loop.
std::size_t renderModal(const Instrument& ins, double frequency, double velocity, double gate, double rate,
                        std::uint32_t seed, StereoBuffer& out, std::size_t first) {
    const std::size_t frames = std::min<std::size_t>(static_cast<std::size_t>(noteSeconds(ins, gate) * rate),
                                                     out.frames() > first ? out.frames() - first : 0);
    const double pitch = frequency > 0.0 ? frequency : ins.pitch;
    Noise noise(seed);
    struct Resonance {
        // c and s are the rotation per sample, re and im the current point, and r the shrink per
        // sample.
        double c, s, re, im, r, gain;
    };
    std::vector<Resonance> modes;
    for (const Mode& m : ins.modes) {
        const double f = pitch * m.ratio;
        // A mode this close to half the rate, from about 10363 Hz at 22050 Hz, is dropped, as
        // above half the rate it would fold back as a false tone.
        if (f >= 0.47 * rate) continue;
        const double w = 2.0 * kPi * f / rate;
        // Random phases keep the modes from all peaking together. They come from the seed, so the
        // same note repeats exactly.
        const double phase = 2.0 * kPi * noise.unit();
        modes.push_back(Resonance{std::cos(w), std::sin(w), std::cos(phase), std::sin(phase), std::exp(-1.0 / (m.decay * rate)), m.gain});
    }
    Svf crack;
    crack.set(ins.noiseCutoff, 0.9, rate);
    float panL, panR;
    panGains(ins.pan, panL, panR);
    double envNow = ins.amp.level(0.0, gate);
    for (std::size_t b = 0; b < frames; b += kBlock) {
        const double envNext = ins.amp.level(static_cast<double>(b + kBlock) / rate, gate);
        const std::size_t end = std::min(frames, b + kBlock);
        for (std::size_t i = b; i < end; ++i) {
            double y = 0.0;
            for (Resonance& m : modes) {
                // Both new values are computed from the old point before either is stored;
                // updating re first would spoil im.
                const double re = m.re * m.c - m.im * m.s, im = m.re * m.s + m.im * m.c;
                m.re = re * m.r;
                m.im = im * m.r;
                y += m.gain * m.im;
            }
            const double t = static_cast<double>(i) / rate;
            // The strike noise stops after eight time constants, when it is down to about 0.03%,
            // which saves the filter work for the rest of the note.
            if (ins.noise > 0.0 && t < 8.0 * ins.noiseDecay)
                y += ins.noise * crack.process(noise.next(), Svf::BandPass) * std::exp(-t / ins.noiseDecay);
            const double level = envNow + (envNext - envNow) * static_cast<double>(i - b) / kBlock;
            const float s = shaped(static_cast<float>(y * level * velocity * ins.gain), ins.drive);
            out.samples[2 * (first + i)] += s * panL;
            out.samples[2 * (first + i) + 1] += s * panR;
        }
        envNow = envNext;
    }
    return frames;
}

} // namespace

// Follows the base names from the instrument outwards and merges them from the farthest inwards.
// On failure out may be partly filled.
bool readInstrument(const Json::Value& value, const Json::Value* table, Instrument& out, std::string* error) {
    if (!value.isObject()) return fail(error, "an instrument is an object");
    // Values of the bases first, nearest last, then the instrument's own.
    std::vector<const Json::Value*> chain{&value};
    const Json::Value* at = &value;
    while (at->isMember("base")) {
        const Json::Value& name = (*at)["base"];
        if (!name.isString() || !table || !table->isObject() || !table->isMember(name.asString()))
            return fail(error, "base " + name.toStyledString() + " names no instrument");
        at = &(*table)[name.asString()];
        // At most eight bases are accepted. The limit also ends a chain that comes back to itself,
        // which would otherwise loop forever.
        if (!at->isObject() || chain.size() > 8) return fail(error, "instrument bases nest too deep or are not objects");
        chain.push_back(at);
    }
    // Keys are replaced whole: if a base has a filter with cutoff and q and the instrument gives
    // one with only a cutoff, the base's q is lost and the default applies.
    Json::Value merged(Json::objectValue);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        for (const std::string& key : (*it)->getMemberNames()) merged[key] = (**it)[key];
    // parse leaves fields without a key untouched, so values from an earlier use of out would
    // otherwise survive.
    out = Instrument();
    return parse(merged, out, error);
}

// How long a note sounds at most, which fixes the frames each renderer works through. Only synth
// and modal notes depend on the gate.
double noteSeconds(const Instrument& ins, double gate) {
    double seconds = 0.0;
    switch (ins.kind) {
    case Instrument::Synth:
        seconds = gate + ins.amp.release + 0.002;
        break;
    case Instrument::Kick:
    case Instrument::Tom:
        // After six time constants the body is at 0.25%, so the cut is barely heard: the default
        // kick with decay 0.35 lasts 2.1 s.
        seconds = 6.0 * ins.decay;
        break;
    case Instrument::Snare:
        seconds = 6.0 * std::max(ins.decay, ins.noiseDecay);
        break;
    case Instrument::Hat:
        seconds = 7.0 * ins.decay;
        break;
    case Instrument::Clap:
        // The extra 0.03 s covers the 22 ms before the room's decay begins.
        seconds = 0.03 + 6.0 * ins.decay;
        break;
    case Instrument::Modal: {
        double longest = 8.0 * ins.noiseDecay;
        for (const Mode& m : ins.modes) longest = std::max(longest, 7.0 * m.decay);
        // Ends at whichever comes first, the modes dying out or the release finishing: a decay of
        // 0.5 s gives 3.5 s, but a 1 s gate with a 0.05 s release stops it at 1.052 s.
        seconds = std::min(longest, gate + ins.amp.release + 0.002);
        break;
    }
    }
    return std::clamp(seconds, 0.001, ins.maxSeconds);
}

// Adds to what out already holds, starting at frame first, so notes can overlap. cutoffScale
// affects only synth notes, and drums ignore the gate as well.
std::size_t renderNote(const Instrument& instrument, double frequency, double velocity, double gate, double rate,
                       std::uint32_t seed, double cutoffScale, StereoBuffer& out, std::size_t first) {
    switch (instrument.kind) {
    case Instrument::Synth:
        return renderSynth(instrument, frequency, velocity, gate, rate, seed, cutoffScale, out, first);
    case Instrument::Modal:
        return renderModal(instrument, frequency, velocity, gate, rate, seed, out, first);
    default:
        return renderDrum(instrument, frequency, velocity, rate, seed, out, first);
    }
}

} // namespace qxtools::synth
