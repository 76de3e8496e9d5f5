// Handles of the sound engine facade with the real engine core on manual ticks: reference
// counts, stale handles, the generation cache, the facade's edge cases and its answers
// without an engine core.
#include "ZudFacadeTestUtil.h"

#include "ZudDecoderRaw.h"
#include "support/Wait.h"

#include <cstring>
#include <functional>
#include <unistd.h>

// Everything below stays inside this file when unity builds join test files.
namespace zud_handle_test {

namespace {

using namespace zudtest;

// The engine passes run just when a test calls update(), maintain(), tick() or a tick function
// itself, so the state cannot change between two statements.
class HandleTest : public FacadeTest {};

TEST_F(HandleTest, FreshHandlesHoldExactlyOneReference) {
    zud::SoundDataHandle data = constantSound();
    ASSERT_FALSE(data.IsInvalid());
    EXPECT_EQ(usage(data), 1);
    const std::string wav = wavFile("tone.wav", 1, 22050, zudfiles::sineTone(2205, 1, 22050, 440.0));

    // The maker returns a pointer to the common base class, so emitter and sound handles can go
    // through one loop.
    struct Case {
        const char* name;
        std::function<zud::Handle*()> make;
    };
    std::vector<zud::SoundDataHandle> sounds;
    std::vector<zud::EmitterHandle> emitters;
    // The cases return pointers into these vectors. Four sounds and two emitters are made, so with
    // room for eight no growth moves or copies a handle during the checks.
    sounds.reserve(8);
    emitters.reserve(8);
    const Case cases[] = {
        {"CreateEmitter", [&] { return &emitters.emplace_back(m_engine->CreateEmitter(data, 0, nullptr)); }},
        {"CreateEmitterImmediate",
         [&] { return &emitters.emplace_back(m_engine->CreateEmitterImmediate(data, 0, nullptr)); }},
        {"CreateSoundDataAsync",
         [&] {
             return &sounds.emplace_back(
                 m_engine->CreateSoundDataAsync(zud::EEST_FILE, wav.c_str(), zud::EEDT_WAV, nullptr, 0, 0));
         }},
        {"LoadSoundDataToMemory", [&] { return &sounds.emplace_back(m_engine->LoadSoundDataToMemory(data)); }},
        {"DecodeSoundDataToMemory", [&] { return &sounds.emplace_back(m_engine->DecodeSoundDataToMemory(data)); }},
        {"CreateSoundDataFromFile",
         [&] { return &sounds.emplace_back(zud::CreateSoundDataFromFile(wav.c_str(), zud::EEDT_WAV, 0, 0)); }},
    };
    for (const Case& c : cases) {
        // The handle is looked at where it is stored, so no temporary copy adds to the count being
        // checked.
        zud::Handle* h = c.make();
        ASSERT_FALSE(h->IsInvalid()) << c.name;
        EXPECT_EQ(usage(*h), 1) << c.name;
    }
    EXPECT_EQ(usage(data), 1) << "the memory copies leave the source's count alone";

    zud::EmitterHandle found[4];
    // The call fills the array with handles that hold references of their own, so each emitter
    // goes from 1 to 2. The result is the number found, not the room offered.
    EXPECT_EQ(m_engine->GetSoundDataEmitters(data, found, 4), 2);
    EXPECT_EQ(usage(emitters[0]), 2);
    EXPECT_EQ(usage(emitters[1]), 2);
}

// Follows the counts through each way a handle gains or loses its object. A missed release would
// keep the object alive for good, and a doubled one would let it be destroyed while a handle still
// uses it.
TEST_F(HandleTest, CopiesAssignmentsAndDestructionsMoveTheCountByOne) {
    zud::SoundDataHandle data = constantSound();
    zud::SoundDataHandle other = constantSound();
    zud::EmitterHandle e = m_engine->CreateEmitter(data, 0, nullptr);
    zud::EmitterHandle f = m_engine->CreateEmitter(data, 0, nullptr);
    {
        zud::EmitterHandle copy(e);
        EXPECT_EQ(usage(e), 2);
        zud::EmitterHandle assigned;
        assigned = e;
        EXPECT_EQ(usage(e), 3);
        // Assigning a handle to itself is a net change of zero: e, copy and assigned still hold
        // three references.
        zud::EmitterHandle& same = assigned;
        assigned = same; // to itself
        EXPECT_EQ(usage(e), 3);
        assigned = f; // the old object loses one, the new one gains one
        EXPECT_EQ(usage(e), 2);
        EXPECT_EQ(usage(f), 2);
        // Assigning an empty handle just releases, which leaves e as the sole holder.
        copy = zud::EmitterHandle();
        EXPECT_EQ(usage(e), 1);
        EXPECT_TRUE(copy.IsInvalid());
    }
    EXPECT_EQ(usage(f), 1) << "the destructor released";
    {
        zud::SoundDataHandle copy(data);
        zud::SoundDataHandle assigned;
        assigned = other;
        EXPECT_EQ(usage(data), 2);
        EXPECT_EQ(usage(other), 2);
        // The assigned handle moves from other to data: other falls from 2 to 1, and data rises to
        // 3 with data, copy and assigned.
        assigned = copy;
        EXPECT_EQ(usage(data), 3);
        EXPECT_EQ(usage(other), 1);
    }
    EXPECT_EQ(usage(data), 1);
    // Made from an id alone, a handle takes its reference from the table.
    zud::SoundDataHandle byId(data.GetId(), zud::EngineCore::GetInstanceSlot(), nullptr, 0, 0);
    // The constructor got a null object and an empty cache, so the matching pointer can only have
    // come from looking up the id. The new handle counts like any copy.
    EXPECT_EQ(byId.GetObject(), data.GetObject());
    EXPECT_EQ(usage(data), 2);
}

TEST_F(HandleTest, InvalidHandlesHaveIdMinusOne) {
    const zud::EmitterHandle e;
    const zud::SoundDataHandle d;
    EXPECT_EQ(e.GetId(), ~std::uint64_t{0});
    EXPECT_EQ(d.GetId(), ~std::uint64_t{0});
    // Both start at 7 so that the zeros below prove GetCache wrote them.
    std::int32_t generation = 7, index = 7;
    e.GetCache(generation, index);
    EXPECT_EQ(generation, 0);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(e.GetObject(), nullptr);
    EXPECT_EQ(e.GetEngine(), nullptr);
    // Failing creations give the same.
    const zud::EmitterHandle failed = m_engine->CreateEmitter(zud::SoundDataHandle(), 0, nullptr);
    EXPECT_EQ(failed.GetId(), ~std::uint64_t{0});
}

TEST_F(HandleTest, IdsCountUpAndAreNeverUsedAgain) {
    zud::SoundDataHandle a = constantSound();
    const std::uint64_t first = a.GetId();
    a = zud::SoundDataHandle();
    // Dropping the last handle does not destroy the sound data at once; a pass does, and only then
    // is the table empty.
    tick(); // destroys it
    EXPECT_EQ(m_core->GetSoundDataCount(), 0u);
    zud::SoundDataHandle b = constantSound();
    // The table is empty at this point, so a reused id would show up here as the first one again.
    EXPECT_EQ(b.GetId(), first + 1);
    zud::EmitterHandle e1 = m_engine->CreateEmitter(b, 0, nullptr);
    zud::EmitterHandle e2 = m_engine->CreateEmitter(b, 0, nullptr);
    EXPECT_EQ(e2.GetId(), e1.GetId() + 1) << "emitters count on their own";
}

// A decoder whose first cursor reads a format and every later one fails: the format check of
// CreateSoundData passes, the emitter's set-up fails.
class OnceDecoder : public zud::DecoderRaw {
public:
    explicit OnceDecoder(const zud::SoundFormat* format) : zud::DecoderRaw(format) {}
    // The counter belongs to the decoder object. Its first call gives a normal cursor; later ones
    // get a default format, which has no channel and so cannot be played.
    zud::DecoderCursor* CreateCursor(zud::InputStream* stream) override {
        if (m_cursors++ == 0) return zud::DecoderRaw::CreateCursor(stream);
        const zud::SoundFormat zero;
        return new zud::DecoderRawCursor(this, stream, zero);
    }
    int m_cursors = 0;
};

// The creator signature passes the format untyped, so the pointer given to CreateSoundData for
// this type must be a SoundFormat.
zud::Decoder* createOnceDecoder(const void* format) {
    return new OnceDecoder(static_cast<const zud::SoundFormat*>(format));
}

TEST_F(HandleTest, StaleHandlesDoNothingAndAnswerAsTheTableSays) {
    const std::int32_t onceType = m_core->RegisterDecoder(createOnceDecoder);
    // The built-in decoders take the numbers 0 to 4 and the empty entry comes next, so the first
    // one added by a test is 6.
    ASSERT_EQ(onceType, 6);
    const std::vector<std::int16_t> samples = constantSamples(3200, 1, 5000);
    const zud::SoundFormat format = format16(1, 32000, 3200);
    const zud::MemoryBufferDesc desc{samples.data(), static_cast<std::int32_t>(samples.size() * 2), 1};
    // The format check uses up the decoder's one good cursor here, which leaves a failing one for
    // the emitter.
    zud::SoundDataHandle data = m_engine->CreateSoundData(zud::EEST_MEMORY, &desc, onceType, &format, 2);
    ASSERT_FALSE(data.IsInvalid());
    zud::EmitterHandle stale = m_engine->CreateEmitter(data, 0, nullptr);
    // The emitter is in the table from its creation on; its set-up is not tried until the update
    // pass.
    ASSERT_TRUE(m_engine->IsEmitterValid(stale));
    update(); // the set-up fails: the emitter goes despite its handle
    ASSERT_FALSE(m_engine->IsEmitterValid(stale));

    zud::SoundDataHandle live = constantSound(32000, 2, 8000, 2);
    // Created after the first emitter is gone, so a call through the stale handle that reached the
    // wrong object would show on this one.
    zud::EmitterHandle other = m_engine->CreateEmitter(live, 0, nullptr);
    m_engine->PlayEmitter(other, true, 0.0f);
    update();
    auto* survivor = object<zud::Emitter>(other);
    const float volume = survivor->m_volume;

    // None of these calls may find an object. Each carries a value that differs from the live
    // emitter's state or would stop it, so a misdirected one would be noticed below.
    m_engine->PlayEmitter(stale, true, 0.0f);
    m_engine->PauseEmitter(stale, 0.0f);
    m_engine->ResumeEmitter(stale, 0.0f);
    m_engine->StopEmitter(stale, 0.0f);
    m_engine->SetEmitterVolume(stale, 0.1f, 0.0f);
    m_engine->SetEmitterPitch(stale, 2.0f, 0.0f);
    m_engine->SetEmitterGroup(stale, 3);
    m_engine->SetEmitterParameter(stale, 1, 5.0f);
    m_engine->SetEmitterParameters(stale, zud::EmitterParameters());
    m_engine->SetEmitterPosition(stale, 1.0f, 2.0f, 3.0f);
    m_engine->SetEmitterVelocity(stale, 1.0f, 2.0f, 3.0f);
    m_engine->SetEmitterDirection(stale, 1.0f, 2.0f, 3.0f);
    EXPECT_FALSE(m_engine->IsEmitterValid(stale));
    EXPECT_FALSE(m_engine->IsEmitterPlaying(stale));
    // An emitter that is no longer in the table counts as done, so code waiting for a sound to end
    // does not wait forever.
    EXPECT_TRUE(m_engine->IsEmitterDone(stale));
    {
        // Copying, assigning and destroying stale handles must work without the object, and the
        // copy stays as stale as its source.
        zud::EmitterHandle copy(stale);
        zud::EmitterHandle assigned;
        assigned = stale;
        EXPECT_FALSE(m_engine->IsEmitterValid(copy));
    }
    EXPECT_TRUE(m_engine->IsEmitterPlaying(other)) << "the live emitter is untouched";
    EXPECT_EQ(survivor->m_volume, volume);
    EXPECT_EQ(usage(other), 1);

    // A stale sound data: a background probe of bytes no decoder reads fails, and the next
    // pass destroys it while the handle still names it.
    const std::string junk = "definitely not a sound";
    const zud::MemoryBufferDesc junkDesc{junk.data(), static_cast<std::int32_t>(junk.size()), 1};
    // The async call checks just the types and registers the sound at once; the bytes are not
    // looked at until the maintenance pass, so a valid handle comes back even for junk.
    zud::SoundDataHandle failed = m_engine->CreateSoundDataAsync(zud::EEST_MEMORY, &junkDesc, zud::EEDT_WAV, nullptr, 0, 0);
    ASSERT_TRUE(m_engine->IsSoundDataValid(failed));
    maintain(); // loads: fails
    // Between the two passes the sound is still in the table but will never be ready, so valid and
    // ready have to be asked separately.
    EXPECT_TRUE(m_engine->IsSoundDataValid(failed));
    EXPECT_FALSE(m_engine->IsSoundDataReady(failed));
    maintain(); // destroys
    EXPECT_FALSE(m_engine->IsSoundDataValid(failed));
    EXPECT_FALSE(m_engine->IsSoundDataReady(failed));
    // Everything made from a stale sound is an invalid handle, and the list of its emitters is
    // empty.
    EXPECT_TRUE(m_engine->CreateEmitter(failed, 0, nullptr).IsInvalid());
    EXPECT_TRUE(m_engine->CreateEmitterImmediate(failed, 0, nullptr).IsInvalid());
    EXPECT_TRUE(m_engine->LoadSoundDataToMemory(failed).IsInvalid());
    EXPECT_TRUE(m_engine->DecodeSoundDataToMemory(failed).IsInvalid());
    zud::EmitterHandle out[2];
    EXPECT_EQ(m_engine->GetSoundDataEmitters(failed, out, 2), 0);
    zud::SoundDataHandle copy(failed);
    EXPECT_FALSE(m_engine->IsSoundDataValid(copy));
}

// A handle remembers a cache index and the generation seen there. While that generation is still
// current, the stored object is used without a table lookup; destroying an object on the same
// index changes the generation, so a live handle has to look itself up once and store the new
// value.
TEST_F(HandleTest, ALiveHandleWhoseCacheIndexWasSharedResolvesThroughTheTableOnce) {
    zud::SoundDataHandle data = constantSound();
    zud::EmitterHandle keeper = m_engine->CreateEmitter(data, 0, nullptr);
    std::int32_t generation = 0, index = 0;
    keeper.GetCache(generation, index);
    // Emitters until one shares the keeper's cache index (sound data and emitters take turns).
    std::vector<zud::EmitterHandle> others;
    zud::EmitterHandle twin;
    // The first emitter with the keeper's index ends the search, with 16 tries as the limit. The
    // misses are kept in others, since an unplayed emitter without a handle would be destroyed by
    // the update below.
    for (int i = 0; i < 16 && twin.IsInvalid(); ++i) {
        zud::EmitterHandle e = m_engine->CreateEmitter(data, 0, nullptr);
        std::int32_t g = 0, x = 0;
        e.GetCache(g, x);
        if (x == index)
            twin = e;
        else
            others.push_back(e);
    }
    ASSERT_FALSE(twin.IsInvalid());
    // The id is saved before the handle is dropped, because it is the one way left to ask for the
    // twin afterwards.
    const std::uint64_t twinId = twin.GetId();
    twin = zud::EmitterHandle();
    update(); // the twin was never played and has no handle: it goes
    // A handle built from an id alone goes to the table, so a null object shows the twin has left
    // it.
    zud::EmitterHandle probe(twinId, zud::EngineCore::GetInstanceSlot(), nullptr, 0, 0);
    EXPECT_TRUE(probe.GetObject() == nullptr) << "the twin is gone";
    EXPECT_NE(m_core->GetGeneration(index), generation) << "destroying it counted its generation";

    std::int32_t cachedBefore = 0, indexBefore = 0;
    // Reading the cache does not refresh it, so the old generation is still seen although the
    // core's has moved on.
    keeper.GetCache(cachedBefore, indexBefore);
    EXPECT_EQ(cachedBefore, generation) << "nothing refreshed the cache yet";
    // This query does two things: it finds the emitter by its id and writes the current generation
    // into the handle, const or not.
    EXPECT_TRUE(m_engine->IsEmitterValid(keeper)) << "found through the table";
    std::int32_t cachedAfter = 0, indexAfter = 0;
    keeper.GetCache(cachedAfter, indexAfter);
    EXPECT_EQ(cachedAfter, m_core->GetGeneration(index)) << "the cache is refreshed";
    EXPECT_EQ(indexAfter, index);
    // From now on the fast path answers.
    m_core->GetEmitterTableLock().LockShared();
    // ResolveEmitter is called directly here, so the test holds the emitter table's lock itself,
    // shared, for the length of the lookup.
    EXPECT_EQ(m_core->ResolveEmitter(keeper), keeper.GetObject());
    m_core->GetEmitterTableLock().UnlockShared();
    // These sit on other cache indexes, and the twin's destruction must not have cost any of them
    // its emitter.
    for (auto& e : others) EXPECT_TRUE(m_engine->IsEmitterValid(e));
}

TEST_F(HandleTest, FacadeEdgeCases) {
    zud::SoundDataHandle data = constantSound(32000, 1);
    zud::EmitterHandle e = m_engine->CreateEmitter(data, 0, nullptr);
    auto* emitter = object<zud::Emitter>(e);

    const struct {
        std::int32_t group;
        std::int32_t expected;
    } groups[] = {{5, 5}, {31, 31}, {32, 0}, {-1, 0}, {1000, 0}};
    // Groups run from 0 to 31. Setting 7 first shows that a number outside the range moves the
    // emitter to group 0 and is not simply ignored: 32 gives 0, not 7.
    for (const auto& c : groups) {
        m_engine->SetEmitterGroup(e, 7);
        m_engine->SetEmitterGroup(e, c.group);
        EXPECT_EQ(emitter->m_group, c.expected) << "group " << c.group;
    }

    const zud::EmitterParameters before = emitter->m_parameters;
    // Parameter numbers run from 1 to 7. Comparing the whole structure shows that a number just
    // outside writes nothing into a neighbouring field either.
    for (std::int32_t ignored : {0, 8, -1, 9}) {
        m_engine->SetEmitterParameter(e, ignored, 42.0f);
        EXPECT_EQ(std::memcmp(&emitter->m_parameters, &before, sizeof before), 0) << "parameter " << ignored;
    }
    m_engine->SetEmitterParameter(e, 1, 42.0f);
    EXPECT_EQ(emitter->m_parameters.maxDistance, 42.0f);
    m_engine->SetEmitterParameter(e, 7, 3.0f);
    EXPECT_EQ(emitter->m_parameters.parameter7, 3.0f);

    // The first argument is a mask with one bit per group, so 1u << 3 reaches group 3 alone.
    // GetGroupVolume below takes the plain number 3.
    m_engine->SetGroupVolume(1u << 3, 0.25f, 1.0f);
    update();
    EXPECT_EQ(m_engine->GetGroupVolume(3), 0.25f) << "the target, during the fade";
    EXPECT_GT(m_core->GetGroupLevel(3), 0.25f);
    // A group out of range answers 0, while group 0, which nobody has touched, is at full volume.
    EXPECT_EQ(m_engine->GetGroupVolume(32), 0.0f);
    EXPECT_EQ(m_engine->GetGroupVolume(-1), 0.0f);
    EXPECT_EQ(m_engine->GetGroupVolume(0), 1.0f);

    // Decoder and data-source types that name nothing, or the empty entry.
    const std::size_t count = m_core->GetSoundDataCount();
    const std::vector<std::int16_t> samples = constantSamples(100, 1, 100);
    const zud::SoundFormat format = format16(1, 32000, 100);
    // 100 mono frames of 16 bits make 200 bytes, so the description itself is valid and the
    // refusals below come from the types alone.
    const zud::MemoryBufferDesc desc{samples.data(), 200, 1};
    // The first four rows pair a valid source with a decoder that is empty, not registered or out
    // of range; the last two pair a valid decoder with a bad source.
    const struct {
        std::int32_t source;
        std::int32_t decoder;
    } types[] = {{0, 5}, {0, 6}, {0, -1}, {0, 31}, {2, 0}, {-1, 0}};
    // The async call must refuse at once as well. A sound registered first and dropped by a later
    // pass would raise the count checked after the loop.
    for (const auto& t : types) {
        EXPECT_TRUE(m_engine->CreateSoundData(t.source, &desc, t.decoder, &format, 0).IsInvalid())
            << "source " << t.source << " decoder " << t.decoder;
        EXPECT_TRUE(m_engine->CreateSoundDataAsync(t.source, &desc, t.decoder, &format, 0, 0).IsInvalid())
            << "source " << t.source << " decoder " << t.decoder;
    }
    EXPECT_EQ(m_core->GetSoundDataCount(), count) << "nothing registered";
    // A format without a channel is refused too.
    const zud::SoundFormat none;
    EXPECT_TRUE(m_engine->CreateSoundData(0, &desc, zud::EEDT_RAW, &none, 0).IsInvalid());
    EXPECT_EQ(m_core->GetSoundDataCount(), count);

    const zud::EmitterHandle invalid;
    // An invalid handle answers like one whose emitter is gone: done, not playing and not valid.
    EXPECT_TRUE(m_engine->IsEmitterDone(invalid));
    EXPECT_FALSE(m_engine->IsEmitterPlaying(invalid));
    EXPECT_FALSE(m_engine->IsEmitterValid(invalid));
    EXPECT_FALSE(m_engine->IsSuspended());
    // Two suspensions need two resumes: the count goes 2, 1, 0, and the engine runs again only at
    // 0.
    m_engine->Suspend();
    m_engine->Suspend();
    m_engine->Resume();
    EXPECT_TRUE(m_engine->IsSuspended()) << "suspension counts";
    m_engine->Resume();
    EXPECT_FALSE(m_engine->IsSuspended());
}

TEST_F(HandleTest, InitRegistersTheTypesInOrderAndOnlyOnce) {
    const zud::DecoderCreator decoders[] = {zud::CreateRawDecoder, zud::CreateWavDecoder, zud::CreateOggDecoder,
                                            zud::CreateMpcDecoder, zud::CreateMusicDecoder};
    // The creator's position is its decoder type number, so a changed order would make callers get
    // another decoder than the one they name.
    for (std::int32_t i = 0; i < 5; ++i) EXPECT_EQ(m_core->GetDecoderCreator(i), decoders[i]) << i;
    EXPECT_EQ(m_core->GetDecoderCreator(zud::EEDT_EMPTY), nullptr);
    EXPECT_EQ(m_core->GetDataSourceCreator(0), zud::CreateMemoryDataSource);
    EXPECT_EQ(m_core->GetDataSourceCreator(1), zud::CreateFileDataSource);
    m_engine->Init();
    // Registering returns the next free number. Had the second Init added the types again, it
    // would be higher than 6.
    EXPECT_EQ(m_core->RegisterDecoder(zud::CreateRawDecoder), 6) << "a second Init added nothing";
    EXPECT_FALSE(m_engine->HasThreads()) << "manual ticks";
}

TEST_F(HandleTest, UpdateTickMeasuresTheElapsedTimeOnTheEngineClock) {
    zud::SoundDataHandle data = constantSound();
    m_engine->SetGroupVolume(1u, 0.0f, 1.0f);
    // Half a second in one pass: the core clamps it to 0.1 s.
    zud::ZudEngine::UpdateTick(m_engine, 0);
    FakeClock::now() += 0.5;
    zud::ZudEngine::UpdateTick(m_engine, 0);
    // A fade of 1 s runs at 1/1.001 per second, so the clamped 0.1 s lowers the level from 1 to
    // about 0.9001. Without the clamp it would be near 0.5.
    EXPECT_NEAR(m_core->GetGroupLevel(0), 1.0f - 0.1f / 1.001f, 1e-4f);
    // A clock that went backwards counts as no time.
    FakeClock::now() -= 0.3;
    zud::ZudEngine::UpdateTick(m_engine, 0);
    // The clock is still 0.25 s behind the latest time seen. Had the backward tick moved the
    // reference, these 0.05 s would count as elapsed.
    FakeClock::now() += 0.05;
    zud::ZudEngine::UpdateTick(m_engine, 0);
    EXPECT_NEAR(m_core->GetGroupLevel(0), 1.0f - 0.1f / 1.001f, 1e-4f) << "no time until the clock is back";
    FakeClock::now() += 0.3;
    zud::ZudEngine::UpdateTick(m_engine, 0);
    // Steps of -0.3, +0.05 and +0.3 end 0.05 s past the latest time seen. With the earlier 0.1 s
    // that makes 0.15 s of fading, a level of about 0.850.
    EXPECT_NEAR(m_core->GetGroupLevel(0), 1.0f - 0.15f / 1.001f, 1e-3f);
}

TEST_F(HandleTest, DestroyingTheFacadeWhileHandlesLiveLeavesThemHarmless) {
    zud::SoundDataHandle data = constantSound();
    zud::EmitterHandle playing = m_engine->CreateEmitter(data, 0, nullptr);
    m_engine->PlayEmitter(playing, true, 0.0f);
    tick();
    zud::EmitterHandle copy = playing;
    // Kept on the heap so that its destructor can be run at a chosen moment, after the engine is
    // gone.
    auto* dropped = new zud::SoundDataHandle(data);
    zud::ZudEngine::DestroyInstance();
    EXPECT_EQ(zud::EngineCore::GetInstance(), nullptr);
    // The handle finds its engine through the instance slot and not through a stored pointer, so
    // it sees at once that there is none.
    EXPECT_EQ(playing.GetEngine(), nullptr);
    delete dropped; // with no engine at all
    // Releasing by assignment has to cope with the missing engine just as the destructor does.
    copy = zud::EmitterHandle();
    EXPECT_TRUE(zud::CreateSoundDataFromFile("x.wav", zud::EEDT_WAV, 0, 0).IsInvalid()) << "no facade";

    // A new engine: the old handles name nothing in it, although ids and cache indexes start over
    // where the old core left them.
    SetUp();
    zud::SoundDataHandle fresh = constantSound();
    zud::EmitterHandle freshEmitter = m_engine->CreateEmitter(fresh, 0, nullptr);
    // The id counters carry on across cores. If they began again, an old handle could carry the id
    // of a new object and control it.
    EXPECT_GT(fresh.GetId(), data.GetId());
    EXPECT_GT(freshEmitter.GetId(), playing.GetId());
    EXPECT_FALSE(m_engine->IsEmitterValid(playing));
    EXPECT_FALSE(m_engine->IsSoundDataValid(data));
    // Old handles passed to the new engine must reach nothing in it; the counts of 1 below show
    // that no reference was taken or released on the fresh objects.
    m_engine->PlayEmitter(playing, false, 0.0f);
    m_engine->StopEmitter(playing, 0.0f);
    EXPECT_TRUE(m_engine->IsEmitterDone(playing));
    EXPECT_TRUE(m_engine->CreateEmitter(data, 0, nullptr).IsInvalid());
    EXPECT_EQ(usage(freshEmitter), 1);
    EXPECT_EQ(usage(fresh), 1);
    tick();
}

// A facade without an engine core gives the fixed answers.
class CorelessEngine : public zud::ZudEngine {
public:
    // Hands the base class a null core, the state in which each facade call has to answer by
    // itself.
    CorelessEngine() : zud::ZudEngine(nullptr) {}
};

TEST(FacadeWithoutCore, EveryOperationGivesItsFixedAnswer) {
    CorelessEngine engine;
    engine.Init();
    EXPECT_FALSE(engine.HasThreads());
    engine.Suspend();
    engine.Resume();
    // Without a core there is no count to follow: the answer stays true even after a Suspend and a
    // matching Resume.
    EXPECT_TRUE(engine.IsSuspended());
    engine.SetMasterVolume(0.5f, 0.0f);
    engine.SetGroupVolume(~0u, 0.5f, 0.0f);
    // A live facade gives 1 for an untouched group; without a core the answer is 0 whatever was
    // set before.
    EXPECT_EQ(engine.GetGroupVolume(0), 0.0f);
    const zud::MemoryBufferDesc desc{"abcd", 4, 1};
    EXPECT_TRUE(engine.CreateSoundData(0, &desc, 0, nullptr, 0).IsInvalid());
    EXPECT_TRUE(engine.CreateSoundDataAsync(0, &desc, 0, nullptr, 0, 0).IsInvalid());
    const zud::SoundDataHandle data;
    const zud::EmitterHandle e;
    EXPECT_TRUE(engine.LoadSoundDataToMemory(data).IsInvalid());
    EXPECT_TRUE(engine.DecodeSoundDataToMemory(data).IsInvalid());
    EXPECT_FALSE(engine.IsSoundDataValid(data));
    EXPECT_FALSE(engine.IsSoundDataReady(data));
    zud::EmitterHandle out[1];
    EXPECT_EQ(engine.GetSoundDataEmitters(data, out, 1), 0);
    EXPECT_TRUE(engine.CreateEmitter(data, 0, nullptr).IsInvalid());
    EXPECT_TRUE(engine.CreateEmitterImmediate(data, 0, nullptr).IsInvalid());
    engine.PlayEmitter(e, true, 0.0f);
    engine.PauseGroups(~0u, 0.0f);
    engine.ResumeGroups(~0u, 0.0f);
    engine.StopGroups(~0u, 0.0f);
    EXPECT_FALSE(engine.IsEmitterValid(e));
    EXPECT_FALSE(engine.IsEmitterPlaying(e));
    EXPECT_TRUE(engine.IsEmitterDone(e));
    // The ticks are static functions that get the engine as an argument. They are called directly
    // here because Init started no threads to run them.
    zud::ZudEngine::UpdateTick(&engine, 0);
    zud::ZudEngine::MaintenanceTick(&engine, 0);
    engine.Shutdown();
}

TEST(FacadeThreads, InitStartsBothPassesAndShutdownStopsThem) {
    // The sink configuration is shared by the whole process, so it is saved here and put back at
    // the end for the tests that follow. It has to be set before Init starts the engine.
    platform::audio::SinkConfig saved = zud::RemoteIODriver::GetSinkConfig();
    platform::audio::SinkConfig config;
    config.backend = "null";
    config.realTime = false;
    zud::RemoteIODriver::SetSinkConfig(config);
    zud::ZudEngine* engine = zud::ZudEngine::GetInstance();
    EXPECT_EQ(zud::ZudEngine::GetInstance(), engine) << "one facade";
    engine->Init();
    EXPECT_TRUE(engine->HasThreads());
    // An async sound becomes ready without any call: the maintenance thread loads it.
    const std::vector<std::int16_t> samples = constantSamples(320, 1, 1000);
    const zud::SoundFormat format = format16(1, 32000, 320);
    const zud::MemoryBufferDesc desc{samples.data(), 640, 1};
    zud::SoundDataHandle data = engine->CreateSoundDataAsync(0, &desc, zud::EEDT_RAW, &format, 0, 0);
    zud::EmitterHandle e;
    // The condition does the work: each try asks for an emitter and stores the handle, which stays
    // invalid until the maintenance thread has loaded the sound. The wait ends with a usable
    // handle in e.
    qxtest::waitUntil([&] { return !(e = engine->CreateEmitter(data, 0, nullptr)).IsInvalid(); }, {}, 2);
    ASSERT_FALSE(e.IsInvalid());
    engine->PlayEmitter(e, false, 0.0f);
    // The update thread plays it to its end (10 ms of sound).
    qxtest::waitUntil([&] { return engine->IsEmitterDone(e); }, {}, 2);
    EXPECT_TRUE(engine->IsEmitterDone(e));
    // Shutdown stops the threads but keeps the core, so the engine can still be queried;
    // destroying the instance is a separate step.
    engine->Shutdown();
    EXPECT_FALSE(engine->HasThreads());
    EXPECT_NE(engine->GetEngineCore(), nullptr) << "the core stays";
    zud::ZudEngine::DestroyInstance();
    // PeekInstance is used because GetInstance would create a new facade and hide the result. The
    // handles data and e are released after this, with no engine left.
    EXPECT_EQ(zud::ZudEngine::PeekInstance(), nullptr);
    zud::RemoteIODriver::SetSinkConfig(saved);
}

} // namespace

}  // namespace zud_handle_test
