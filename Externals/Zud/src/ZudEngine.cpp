/*
 * Forwards the game's sound calls to the engine core and drives that core from two threads, one
 * advancing time and one running its source pass. GetInstance makes the facade and, when there is
 * none, the core; Init then fills the creator tables before it starts the threads, so the tables
 * are complete by the first tick. Calls on one emitter resolve its handle and run under the shared
 * emitter table lock, while volume and group calls go straight to the core, which does its own
 * locking. Shutdown ends the threads but leaves the core, so a later Init can start a new pair.
 */
#include "ZudEngine.h"

#include "ZudClock.h"
#include "ZudDataSource.h"
#include "ZudDecoder.h"
#include "ZudEngineCore.h"
#include "ZudThread.h"

#include <atomic>

namespace zud {

ZudEngine* ZudEngine::s_instance = nullptr;

namespace {

// Atomic because the update thread reads it in GetTime while another thread may be setting it. It
// belongs to no facade, so it outlives DestroyInstance.
std::atomic<double (*)()> g_timeSource{nullptr};

} // namespace

// Returns whichever facade is installed, including a derived one set through SetInstance. Nothing
// runs yet after this call: the output driver, creator tables and threads come with Init.
ZudEngine* ZudEngine::GetInstance() {
    if (s_instance) return s_instance;
    // A core that already exists is adopted rather than doubled. Either way the facade owns it
    // from here on, and its destructor deletes it.
    EngineCore* core = EngineCore::GetInstance();
    if (!core) core = new EngineCore();
    s_instance = new ZudEngine(core);
    return s_instance;
}

void ZudEngine::DestroyInstance() {
    // The instance is cleared before the delete, so PeekInstance already answers null while the
    // destructor is stopping threads and freeing the core.
    ZudEngine* engine = s_instance;
    s_instance = nullptr;
    delete engine;
}

ZudEngine::~ZudEngine() {
    // The ticks work on m_core, so both threads must have ended before it is deleted.
    StopThreads();
    delete m_core;
    m_core = nullptr;
    // A facade that is not the installed one must leave the installed pointer alone.
    if (s_instance == this) s_instance = nullptr;
}

void ZudEngine::Init() {
    if (!m_core) return;
    m_core->Init();
    // A second Init must not shift the type numbers or start a second pair of threads.
    if (!m_core->GetDataSourceCreator(EEST_MEMORY)) {
        m_core->RegisterDataSourceCreator(CreateMemoryDataSource);
        m_core->RegisterDataSourceCreator(CreateFileDataSource);
    }
    if (!m_core->GetDecoderCreator(EEDT_RAW)) {
        m_core->RegisterDecoder(CreateRawDecoder);
        m_core->RegisterDecoder(CreateWavDecoder);
        m_core->RegisterDecoder(CreateOggDecoder);
        m_core->RegisterDecoder(CreateMpcDecoder);
        m_core->RegisterDecoder(CreateMusicDecoder);
        // The null entry still uses up number 5, so a decoder registered later gets 6 at the
        // earliest.
        m_core->RegisterDecoder(nullptr);
    }
    // Set before the update thread starts: from then on only its ticks touch it.
    if (!HasThreads()) m_previousUpdateTime = GetTime();
    // The manual flag counts at this moment only: setting it after Init does not stop threads that
    // already run.
    if (!m_manualTicks && !HasThreads()) {
        m_updateThread = new UpdateThread();
        m_updateThread->Start(&ZudEngine::UpdateTick, this, 0);
        m_maintenanceThread = new UpdateThread();
        m_maintenanceThread->Start(&ZudEngine::MaintenanceTick, this, 0);
    }
}

// Goes through pointers to the two members so that the members themselves are reset. Cleared
// members make a repeated call do nothing and make HasThreads false, which lets Init start threads
// again.
void ZudEngine::StopThreads() {
    for (UpdateThread** thread : {&m_updateThread, &m_maintenanceThread}) {
        if (!*thread) continue;
        (*thread)->Stop();
        // The thread object is freed only after Stop, since the running thread belongs to it.
        delete *thread;
        *thread = nullptr;
    }
}

void ZudEngine::Shutdown() { StopThreads(); }

void ZudEngine::Suspend() {
    if (m_core) m_core->Suspend();
}

void ZudEngine::Resume() {
    if (m_core) m_core->Resume();
}

bool ZudEngine::IsSuspended() { return m_core ? m_core->IsSuspended() : true; }

double ZudEngine::GetTime() {
    // Loaded once into a local, so the null test and the call use the same pointer even if
    // SetTimeSource runs in between.
    double (*source)() = g_timeSource.load();
    return source ? source() : ClockSeconds();
}

void ZudEngine::SetTimeSource(double (*source)()) { g_timeSource.store(source); }

// Measures the time since the last tick and hands it to the core. The stamp also moves on while
// the core is suspended and ignores the step, so the suspended time does not arrive as one large
// step after Resume.
void ZudEngine::UpdateTick(void* user, std::int32_t) {
    auto* engine = static_cast<ZudEngine*>(user);
    if (!engine || !engine->m_core) return;
    const double now = GetTime();
    double elapsed = now - engine->m_previousUpdateTime;
    if (elapsed < 0.0) elapsed = 0.0;
    // The stamp only moves forwards. With a stamp of 10.0 and a clock that falls back to 9.5, the
    // step is 0 and the stamp stays; a next reading of 10.2 then gives 0.2 rather than 0.7.
    if (now > engine->m_previousUpdateTime) engine->m_previousUpdateTime = now;
    // Narrowed to float only after the subtraction, so a large clock value costs the small step no
    // precision.
    engine->m_core->Update(static_cast<float>(elapsed));
}

// Uses neither the clock nor the stamp, so it shares no timing state with UpdateTick on the other
// thread.
void ZudEngine::MaintenanceTick(void* user, std::int32_t) {
    auto* engine = static_cast<ZudEngine*>(user);
    if (engine && engine->m_core) engine->m_core->UpdateSources();
}

void ZudEngine::SetMasterVolume(float volume, float fade) {
    if (m_core) m_core->SetMasterVolume(volume, fade);
}

void ZudEngine::SetGroupVolume(std::uint32_t groupMask, float volume, float fade) {
    if (m_core) m_core->SetGroupVolume(groupMask, volume, fade);
}

float ZudEngine::GetGroupVolume(std::int32_t group) { return m_core ? m_core->GetGroupVolume(group) : 0.0f; }

// What sourceParams points to depends on the source type; for EEST_FILE it is the path string, as
// CreateSoundDataFromFile passes it.
SoundDataHandle ZudEngine::CreateSoundData(std::int32_t sourceType, const void* sourceParams,
                                           std::int32_t decoderType, const void* decoderParams, std::int32_t group) {
    if (!m_core) return SoundDataHandle();
    return m_core->CreateSoundData(sourceType, sourceParams, decoderType, decoderParams, group);
}

SoundDataHandle ZudEngine::CreateSoundDataAsync(std::int32_t sourceType, const void* sourceParams,
                                                std::int32_t decoderType, const void* decoderParams,
                                                std::int32_t group, std::uint16_t loadMode) {
    if (!m_core) return SoundDataHandle();
    return m_core->CreateSoundDataAsync(sourceType, sourceParams, decoderType, decoderParams, group, loadMode);
}

SoundDataHandle ZudEngine::LoadSoundDataToMemory(const SoundDataHandle& data) {
    return m_core ? m_core->LoadSoundDataToMemory(data) : SoundDataHandle();
}

SoundDataHandle ZudEngine::DecodeSoundDataToMemory(const SoundDataHandle& data) {
    return m_core ? m_core->DecodeSoundDataToMemory(data) : SoundDataHandle();
}

// The lock covers the lookup alone, so the answer describes that moment and may be outdated by the
// time the caller uses it.
bool ZudEngine::IsSoundDataValid(const SoundDataHandle& data) {
    if (!m_core) return false;
    RWSpinLock& lock = m_core->GetSoundDataTableLock();
    lock.LockShared();
    const bool valid = m_core->ResolveSoundData(data) != nullptr;
    lock.UnlockShared();
    return valid;
}

bool ZudEngine::IsSoundDataReady(const SoundDataHandle& data) {
    return m_core ? m_core->IsSoundDataReady(data) : false;
}

std::int32_t ZudEngine::GetSoundDataEmitters(const SoundDataHandle& data, EmitterHandle* out, std::int32_t capacity) {
    return m_core ? m_core->GetSoundDataEmitters(data, out, capacity) : 0;
}

EmitterHandle ZudEngine::CreateEmitter(const SoundDataHandle& data, std::int32_t priority,
                                       const std::int32_t* bufferCount) {
    return m_core ? m_core->CreateEmitter(data, priority, bufferCount) : EmitterHandle();
}

EmitterHandle ZudEngine::CreateEmitterImmediate(const SoundDataHandle& data, std::int32_t priority,
                                                const std::int32_t* bufferCount) {
    return m_core ? m_core->CreateEmitterImmediate(data, priority, bufferCount) : EmitterHandle();
}

// The update pass destroys emitters under the exclusive side of this lock, so the pointer stays
// good for as long as fn runs and must not be kept afterwards. fn must not create an emitter,
// because RegisterEmitter takes the same lock exclusively.
template <typename Fn>
void ZudEngine::WithEmitter(const EmitterHandle& emitter, Fn fn) {
    if (!m_core) return;
    RWSpinLock& lock = m_core->GetEmitterTableLock();
    lock.LockShared();
    if (Emitter* e = m_core->ResolveEmitter(emitter)) fn(e);
    lock.UnlockShared();
}

void ZudEngine::PlayEmitter(const EmitterHandle& emitter, bool loop, float fade) {
    WithEmitter(emitter, [&](Emitter* e) { m_core->PlayEmitter(e, loop, fade); });
}

void ZudEngine::PauseEmitter(const EmitterHandle& emitter, float fade) {
    WithEmitter(emitter, [&](Emitter* e) { m_core->PauseEmitter(e, fade); });
}

void ZudEngine::ResumeEmitter(const EmitterHandle& emitter, float fade) {
    WithEmitter(emitter, [&](Emitter* e) { m_core->ResumeEmitter(e, fade); });
}

void ZudEngine::StopEmitter(const EmitterHandle& emitter, float fade) {
    WithEmitter(emitter, [&](Emitter* e) { m_core->StopEmitter(e, fade); });
}

// Does not hold the table lock here, as the single-emitter calls do: the core locks both emitter
// tables itself while it walks them.
void ZudEngine::PauseGroups(std::uint32_t groupMask, float fade) {
    if (m_core) m_core->PauseGroups(groupMask, fade);
}

void ZudEngine::ResumeGroups(std::uint32_t groupMask, float fade) {
    if (m_core) m_core->ResumeGroups(groupMask, fade);
}

void ZudEngine::StopGroups(std::uint32_t groupMask, float fade) {
    if (m_core) m_core->StopGroups(groupMask, fade);
}

void ZudEngine::SetEmitterVolume(const EmitterHandle& emitter, float volume, float fade) {
    WithEmitter(emitter, [&](Emitter* e) { m_core->SetEmitterVolume(e, volume, fade); });
}

void ZudEngine::SetEmitterPitch(const EmitterHandle& emitter, float pitch, float fade) {
    WithEmitter(emitter, [&](Emitter* e) { m_core->SetEmitterPitch(e, pitch, fade); });
}

void ZudEngine::SetEmitterGroup(const EmitterHandle& emitter, std::int32_t group) {
    WithEmitter(emitter, [&](Emitter* e) { m_core->SetEmitterGroup(e, group); });
}

void ZudEngine::SetEmitterParameter(const EmitterHandle& emitter, std::int32_t number, float value) {
    WithEmitter(emitter, [&](Emitter* e) { m_core->SetEmitterParameter(e, number, value); });
}

void ZudEngine::SetEmitterParameters(const EmitterHandle& emitter, const EmitterParameters& parameters) {
    WithEmitter(emitter, [&](Emitter* e) { m_core->SetEmitterParameters(e, parameters); });
}

void ZudEngine::SetEmitterPosition(const EmitterHandle& emitter, float x, float y, float z) {
    WithEmitter(emitter, [&](Emitter* e) { m_core->SetEmitterPosition(e, x, y, z); });
}

void ZudEngine::SetEmitterVelocity(const EmitterHandle& emitter, float x, float y, float z) {
    WithEmitter(emitter, [&](Emitter* e) { m_core->SetEmitterVelocity(e, x, y, z); });
}

void ZudEngine::SetEmitterDirection(const EmitterHandle& emitter, float x, float y, float z) {
    WithEmitter(emitter, [&](Emitter* e) { m_core->SetEmitterDirection(e, x, y, z); });
}

// The callback runs only for a handle that resolves, so reaching it is the whole test.
bool ZudEngine::IsEmitterValid(const EmitterHandle& emitter) {
    bool valid = false;
    WithEmitter(emitter, [&](Emitter*) { valid = true; });
    return valid;
}

bool ZudEngine::IsEmitterPlaying(const EmitterHandle& emitter) {
    bool playing = false;
    WithEmitter(emitter, [&](Emitter* e) { playing = m_core->IsEmitterPlaying(e); });
    return playing;
}

bool ZudEngine::IsEmitterDone(const EmitterHandle& emitter) {
    // The starting value is the answer when nothing resolves, so a loop waiting for the end also
    // finishes once the update pass has destroyed the emitter.
    bool done = true;
    WithEmitter(emitter, [&](Emitter* e) { done = m_core->IsEmitterDone(e); });
    return done;
}

SoundDataHandle CreateSoundDataFromFile(const char* path, std::int32_t decoderType, std::uint32_t flags,
                                        std::int32_t group) {
    // Peeks rather than gets, so loading a file does not bring an engine into being.
    ZudEngine* engine = ZudEngine::PeekInstance();
    if (!engine) return SoundDataHandle();
    // Tested first, because the low bits mean something else here: 0x10001 loads in the background
    // with load mode 1 and does not reach the memory copy below.
    if (flags & kSoundFileAsync)
        return engine->CreateSoundDataAsync(EEST_FILE, path, decoderType, nullptr, group,
                                            static_cast<std::uint16_t>(flags & 0xFFFFu));
    SoundDataHandle data = engine->CreateSoundData(EEST_FILE, path, decoderType, nullptr, group);
    // Bit 0 wins over decoding: flags 3 copies into memory. Flags 6 matches neither test, as bit 0
    // is clear and the value is not exactly 2, and returns the plain sound data.
    if (flags & kSoundFileToMemory) return engine->LoadSoundDataToMemory(data);
    if (flags == kSoundFileDecode) return engine->DecodeSoundDataToMemory(data);
    return data;
}

} // namespace zud
