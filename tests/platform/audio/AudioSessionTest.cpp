/*
 * Checks how the audio session keeps its category and activation counts and passes interruptions
 * to its one listener, then how SDL device events turn into interruption states. The session is a
 * process-wide singleton, so its test resets it at both ends.
 */
#include "platform/audio/AudioSession.h"
#include "platform/audio/DeviceInterruptions.h"

#include <gtest/gtest.h>

#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace audio_session_test {

using namespace platform::audio;

namespace {

// The session takes a plain function and a user pointer, so listen is static and finds its
// recorder through user.
struct Recorder {
    std::vector<int> states;
    static void listen(void* user, int state) { static_cast<Recorder*>(user)->states.push_back(state); }
};

TEST(AudioSession, StoresCategoryRecordsActivationAndDeliversInterruptions) {
    AudioSession& session = AudioSession::instance();
    session.reset();
    Recorder first, second;
    ScriptedInterruptionSource call;
    // If this early interruption were stored and delivered later, first.states would hold an extra
    // entry below.
    call.begin(); // nobody listens yet
    session.initialize(&Recorder::listen, &first);
    session.setCategory(0x616D6269);
    session.setActive(true);
    session.setActive(false);
    session.setActive(true);
    EXPECT_EQ(session.category(), 0x616D6269u);
    EXPECT_TRUE(session.isActive());
    EXPECT_EQ(session.activations(), 2);
    EXPECT_EQ(session.deactivations(), 1);
    call.begin();
    call.end();
    EXPECT_EQ(first.states, (std::vector<int>{kInterruptionBegin, kInterruptionEnd}));

    session.initialize(&Recorder::listen, &second);
    session.removeListener(&first); // no longer the listener: kept
    call.begin();
    session.removeListener(&second);
    // With second removed, this end reaches nobody, so second keeps only the begin.
    call.end();
    EXPECT_EQ(second.states, std::vector<int>{kInterruptionBegin});
    session.reset();
    EXPECT_EQ(session.category(), 0u);
    EXPECT_FALSE(session.isActive());
}

TEST(SdlInterruptionMapping, RemovalBeginsAndOutputArrivalEnds) {
    // One source handles all the steps, because each result depends on the losses before it. A
    // state of -1 means that the event changes nothing.
    SdlInterruptionSource source;
    const struct {
        Uint32 type;
        Uint32 which;
        Uint8 capture;
        int state;
    } steps[] = {
        {SDL_AUDIODEVICEADDED, 0, 0, -1},   // no loss yet
        {SDL_AUDIODEVICEREMOVED, 3, 1, -1}, // capture device
        {SDL_AUDIODEVICEREMOVED, 3, 0, kInterruptionBegin},
        {SDL_AUDIODEVICEREMOVED, 4, 0, -1}, // already interrupted
        {SDL_AUDIODEVICEADDED, 1, 1, -1},   // a microphone
        {SDL_AUDIODEVICEADDED, 1, 0, kInterruptionEnd},
        {SDL_KEYDOWN, 0, 0, -1},
    };
    for (const auto& s : steps) {
        SDL_Event e{};
        e.type = s.type;
        e.adevice.which = s.which;
        e.adevice.iscapture = s.capture;
        EXPECT_EQ(source.map(e), s.state) << "event " << s.type << " device " << s.which;
    }
}

} // namespace

} // namespace audio_session_test
