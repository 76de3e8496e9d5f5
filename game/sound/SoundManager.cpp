/*
 * Plays the game's sounds by number through the engine, and keeps flags, sound data and two
 * instance slots for each bank entry. LoadBank has to run before the plays, since it derives the
 * flags that loading, playing and releasing read. A play loads missing data, creates an emitter
 * and returns a slot only for an instance it keeps; later calls address that instance by id and
 * slot. Music changes go through SetMusicEnabled, switched off and on again, and UpdateMusic must
 * be called repeatedly for random tracks to follow one another.
 */
#include "sound/SoundManager.h"

#include "core/Game.h"
#include "core/GameAccessors.h"
#include "track/SceneCamera.h"

#include "ZudEngineCore.h"
#include "ZudFileSystem.h"
#include "ZudRemoteIODriver.h"

#include "os.h"

#include "scene/ICameraSceneNode.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>

// Built on first use, so the hook can be set before a SoundManager exists.
SoundManagerHooks& GetSoundManagerHooks() {
    static SoundManagerHooks hooks;
    return hooks;
}

bool IsHighMemoryDevice() {
    const SoundManagerHooks& hooks = GetSoundManagerHooks();
    return hooks.highMemory ? hooks.highMemory() : true;
}

namespace {

constexpr uint32_t kAllGroups = 0xFFFFFFFFu;
constexpr int32_t kMaxEmittersPerSound = 10;

// A zero vector comes back unchanged, which avoids a division by zero when the camera's target
// equals its position.
zorvik::core::vector3df Normalised(zorvik::core::vector3df v) {
    const float length = std::sqrt(v.X * v.X + v.Y * v.Y + v.Z * v.Z);
    if (length > 0.0f) v = v * (1.0f / length);
    return v;
}

zorvik::core::vector3df Cross(const zorvik::core::vector3df& a, const zorvik::core::vector3df& b) {
    return {a.Y * b.Z - a.Z * b.Y, a.Z * b.X - a.X * b.Z, a.X * b.Y - a.Y * b.X};
}

bool StartsWith(const std::string& text, const char* prefix) {
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// PlaySound3D lets only one sound of these two ranges run at a time on a low-memory device.
bool IsLimited3D(int32_t id) { return (id >= 31 && id <= 48) || (id >= 60 && id <= 71); }

} // namespace

// Builds the camera's forward, right and up axes and projects the offset from c on each. v needs
// no normalising, because r and f are perpendicular unit vectors. With c at the origin, t at (0,
// 0, -1) and u (0, 1, 0), r is (1, 0, 0) and the point (3, 2, -5) gives (3, 2, 5).
zorvik::core::vector3df ToListenerSpace(const zorvik::core::vector3df& c, const zorvik::core::vector3df& t,
                                        const zorvik::core::vector3df& u, const zorvik::core::vector3df& p) {
    const zorvik::core::vector3df f = Normalised(t - c);
    const zorvik::core::vector3df r = Normalised(Cross(f, u));
    const zorvik::core::vector3df v = Cross(r, f);
    const zorvik::core::vector3df d = p - c;
    return {d.dotProduct(r), d.dotProduct(v), d.dotProduct(f)};
}

// Uses the camera as it stands at this call, so a playing sound keeps its place relative to the
// listener until SetSoundPosition runs again.
zorvik::core::vector3df WorldToListener(const zorvik::core::vector3df& p) {
    Game* game = Game::GetInstance();
    SceneCamera* camera = game ? game->GetActiveCamera() : nullptr;
    zorvik::scene::ICameraSceneNode* node = camera ? camera->GetCameraNode() : nullptr;
    if (!node) return p;
    return ToListenerSpace(node->getAbsolutePosition(), node->getTarget(), node->getUpVector(), p);
}

// First and last id of each family, both included. The row number is also the index into
// m_history, and the row of 590 is the random music. kFamilyCount must match the rows: a missing
// one would be filled with zeros.
const SoundManager::Family SoundManager::kFamilies[kFamilyCount] = {
    {590, 601}, {113, 120}, {121, 130}, {155, 158}, {159, 176}, {177, 185}, {193, 196}, {197, 202}, {208, 212},
};

SoundManager::SoundManager() {
    m_pBank = new SoundBankEntry[kBankSize];
    m_pEngine = zud::ZudEngineIPod::GetInstance();
    m_pEngine->SetIPodDuckGroups(2);
    m_pEngine->Init();
    m_pEngine->SetIPodStateCallback([](int32_t) {});
    m_pEngine->SetIPodSongCallback([] {});
    m_pEngine->SetIPodLibraryCallback([] {});
}

SoundManager::~SoundManager() {
    // The handles refer to the engine's objects, so they are dropped while the engine still
    // exists.
    for (int32_t i = 0; i < m_nBankSize; ++i) {
        m_pBank[i].soundData = zud::SoundDataHandle();
        m_pBank[i].slots[0] = zud::EmitterHandle();
        m_pBank[i].slots[1] = zud::EmitterHandle();
    }
    delete[] m_pBank;
    m_pBank = nullptr;
    zud::ZudEngineIPod::DestroyInstance();
    m_pEngine = nullptr;
    for (std::deque<int32_t>& history : m_history) history.clear();
}

// Derives each entry's flags from its member name and id. Names starting with mem_od wait for
// their first play, those with mem_gp do so only on a low-memory device, and the rest load here. A
// preloaded .zdn with id 100 gets 0x20 + 3 + 0x4000 = 0x4023.
void SoundManager::LoadBank() {
    const std::string path = GetResourcePath() + "file00a.bin";
    // Without the archive the sounds can still come from files on disk of the members' names.
    if (zud::FileSystem::GetInstance()->MountArchive(path.c_str(), true, true, false) != 0)
        zorvik::os::Log::writef(3, "SoundManager: the sound bank %s cannot be opened", path.c_str());
    const std::vector<std::string>& members = soundbank::MemberNames();
    const bool highMemory = IsHighMemoryDevice();
    int32_t preloaded = 0, loaded = 0;
    for (int32_t i = 0; i < m_nBankSize; ++i) {
        const std::string& m = members[i];
        uint32_t flags = 0;
        if (StartsWith(m, "mem_od"))
            flags |= kSoundOnDemand;
        else if (highMemory || !StartsWith(m, "mem_gp"))
            flags |= kSoundPreloaded;
        else
            flags |= kSoundOnDemand;
        // The ranges do not overlap, so the order of the tests is free; an id in none of them,
        // such as 0 or 607, is an effect.
        int32_t group;
        if (i >= 590 && i <= 606)
            group = SOUND_GROUP_MUSIC;
        else if ((i >= 90 && i <= 255) || (i >= 631 && i <= 634))
            group = SOUND_GROUP_VOICE;
        else if ((i >= 256 && i <= 556) || (i >= 17 && i <= 25) || i == 630)
            group = SOUND_GROUP_ENGINE;
        else
            group = SOUND_GROUP_EFFECTS;
        flags |= static_cast<uint32_t>(group);
        const std::size_t dot = m.rfind('.');
        const std::string extension = dot == std::string::npos ? std::string() : m.substr(dot);
        if (extension == ".wav")
            flags |= 1u << kSoundDecoderShift;
        else if (extension == ".zdn")
            flags |= 4u << kSoundDecoderShift;
        // Stored before LoadSound, which reads the decoder and the group from the entry.
        m_pBank[i].flags = flags;
        if (flags & kSoundPreloaded) {
            LoadSound(i);
            ++preloaded;
            if (m_pEngine->IsSoundDataValid(m_pBank[i].soundData)) ++loaded;
        }
    }
    zorvik::os::Log::writef(1, "SoundManager: bank %s, %d of %d preloaded sounds found", path.c_str(), loaded, preloaded);
}

// Valid data is kept as it is. On-demand data is also read into memory, and the handle that
// returns replaces the first one. A failed load leaves an invalid handle, so the next play tries
// again.
void SoundManager::LoadSound(int32_t id) {
    if (!IsValidId(id)) return;
    SoundBankEntry& entry = m_pBank[id];
    if (m_pEngine->IsSoundDataValid(entry.soundData)) return;
    const int32_t decoder = entry.DecoderType();
    if (decoder != zud::EEDT_WAV && decoder != zud::EEDT_MUSIC) return;
    const std::string& member = soundbank::MemberNames()[id];
    zud::SoundDataHandle data = m_pEngine->CreateSoundData(zud::EEST_FILE, member.c_str(), decoder, nullptr, entry.Group());
    if (entry.IsOnDemand() && m_pEngine->IsSoundDataValid(data)) data = m_pEngine->LoadSoundDataToMemory(data);
    entry.soundData = data;
}

// Symbolic names are searched through the whole bank before member names, so a symbolic match wins
// even at a higher id. Null or an unknown name gives -1.
int32_t SoundManager::FindSoundId(const char* name) {
    if (!name) return -1;
    const std::vector<std::string>& symbolic = soundbank::SymbolicNames();
    for (int32_t i = 0; i < kBankSize; ++i)
        if (symbolic[i] == name) return i;
    const std::vector<std::string>& members = soundbank::MemberNames();
    for (int32_t i = 0; i < kBankSize; ++i)
        if (members[i] == name) return i;
    return -1;
}

zud::SoundDataHandle SoundManager::GetSourceHandle(int32_t id) const {
    if (!IsValidId(id)) return zud::SoundDataHandle();
    return m_pBank[id].soundData;
}

// The two slots take turns. nextSlot starts at 0, so the first kept play gets slot 1, the second
// slot 0 and the third slot 1 again, cutting off without a fade what still runs there. The caller
// checks the id beforehand and stores the new emitter in the slot.
int32_t SoundManager::AllocateInstanceSlot(int32_t id) {
    SoundBankEntry& entry = m_pBank[id];
    entry.nextSlot = (entry.nextSlot + 1) % 2;
    zud::EmitterHandle& held = entry.slots[entry.nextSlot];
    if (m_pEngine->IsEmitterValid(held)) m_pEngine->StopEmitter(held, 0.0f);
    return entry.nextSlot;
}

// Data can be valid but not ready yet; a play is then dropped, not queued.
bool SoundManager::SoundReady(const SoundBankEntry& entry) {
    return m_pEngine->IsSoundDataValid(entry.soundData) && m_pEngine->IsSoundDataReady(entry.soundData);
}

// The array must have room for kMaxEmittersPerSound handles. A negative count from the engine is
// taken as none.
int32_t SoundManager::CollectEmitters(const SoundBankEntry& entry, zud::EmitterHandle* out) {
    const int32_t n = m_pEngine->GetSoundDataEmitters(entry.soundData, out, kMaxEmittersPerSound);
    return n < 0 ? 0 : (n > kMaxEmittersPerSound ? kMaxEmittersPerSound : n);
}

// Returns the slot of a looped or kept instance. A one-shot gives -1 even when it plays, so -1
// alone does not mean failure.
int32_t SoundManager::PlaySound(int32_t id, bool loop, int32_t fadeInMs, bool keep) {
    if (id >= 90 && id <= 255) {
        // A voice line is refused while the last one still plays. m_nLastVoiceLine starts at -1,
        // which IsSoundPlaying reports as not playing, so the first line gets through.
        if (IsSoundPlaying(m_nLastVoiceLine, -1)) return -1;
        m_nLastVoiceLine = id;
    }
    if (!IsValidId(id)) return -1;
    SoundBankEntry& entry = m_pBank[id];
    if (!m_pEngine->IsSoundDataValid(entry.soundData)) LoadSound(id);
    int32_t slot = -1;
    if (loop || keep) slot = AllocateInstanceSlot(id);
    if (!SoundReady(entry)) return -1;
    zud::EmitterHandle emitter = m_pEngine->CreateEmitter(entry.soundData, 0, nullptr);
    m_pEngine->SetEmitterParameter(emitter, 2, FLT_MAX);
    m_pEngine->SetEmitterGroup(emitter, entry.Group());
    m_pEngine->PlayEmitter(emitter, loop, static_cast<float>(fadeInMs) / 1000.0f);
    if (slot < 0) return -1;
    entry.slots[slot] = emitter;
    return slot;
}

// Only a looped play keeps a slot. A one-shot can be moved or stopped afterwards only through slot
// -1, together with the sound's other emitters.
int32_t SoundManager::PlaySound3D(int32_t id, const zorvik::core::vector3df& position, bool loop, float rolloff) {
    if (!IsValidId(id)) return -1;
    if (!IsHighMemoryDevice() && IsLimited3D(id)) {
        // The previous limited sound fades out over 50 ms, even when it has the same id as the new
        // one.
        if (m_nLastLimited3D != -1) StopSound(m_nLastLimited3D, 50, -1);
        m_nLastLimited3D = id;
    }
    SoundBankEntry& entry = m_pBank[id];
    if (!m_pEngine->IsSoundDataValid(entry.soundData)) LoadSound(id);
    int32_t slot = -1;
    if (loop) slot = AllocateInstanceSlot(id);
    if (!SoundReady(entry)) return -1;
    zud::EmitterHandle emitter = m_pEngine->CreateEmitter(entry.soundData, 0, nullptr);
    const zorvik::core::vector3df q = WorldToListener(position);
    m_pEngine->SetEmitterPosition(emitter, q.X, q.Y, q.Z);
    m_pEngine->SetEmitterParameter(emitter, 3, rolloff);
    m_pEngine->SetEmitterGroup(emitter, entry.Group());
    m_pEngine->PlayEmitter(emitter, loop, 0.0f);
    if (slot < 0) return -1;
    entry.slots[slot] = emitter;
    return slot;
}

// Slot 0 or 1 moves that instance; -1 moves up to ten emitters of the sound, one-shots included.
void SoundManager::SetSoundPosition(int32_t id, const zorvik::core::vector3df& position, int32_t slot) {
    if (!IsValidId(id) || slot < -1 || slot > 1) return;
    SoundBankEntry& entry = m_pBank[id];
    if (!m_pEngine->IsSoundDataValid(entry.soundData)) return;
    const zorvik::core::vector3df q = WorldToListener(position);
    if (slot != -1) {
        m_pEngine->SetEmitterPosition(entry.slots[slot], q.X, q.Y, q.Z);
        return;
    }
    zud::EmitterHandle emitters[kMaxEmittersPerSound];
    const int32_t n = CollectEmitters(entry, emitters);
    for (int32_t i = 0; i < n; ++i) m_pEngine->SetEmitterPosition(emitters[i], q.X, q.Y, q.Z);
}

// Slot -1 also reaches one-shots, which hold no slot. The handles are cleared at once, so later
// calls by slot no longer address an emitter that is fading out.
void SoundManager::StopSound(int32_t id, int32_t fadeMs, int32_t slot) {
    if (!IsValidId(id) || slot < -1 || slot > 1) return;
    SoundBankEntry& entry = m_pBank[id];
    if (!SoundReady(entry)) return;
    const float fade = static_cast<float>(fadeMs) / 1000.0f;
    if (slot != -1) {
        m_pEngine->StopEmitter(entry.slots[slot], fade);
        entry.slots[slot] = zud::EmitterHandle();
        return;
    }
    zud::EmitterHandle emitters[kMaxEmittersPerSound];
    const int32_t n = CollectEmitters(entry, emitters);
    for (int32_t i = 0; i < n; ++i) m_pEngine->StopEmitter(emitters[i], fade);
    entry.slots[0] = zud::EmitterHandle();
    entry.slots[1] = zud::EmitterHandle();
}

// Only on-demand data is released, and the next play loads it again.
void SoundManager::StopAndReleaseSound(int32_t id) {
    if (!IsValidId(id)) return;
    StopSound(id, 50, -1);
    if (m_pBank[id].IsOnDemand()) m_pBank[id].soundData = zud::SoundDataHandle();
}

bool SoundManager::IsSoundPlaying(int32_t id, int32_t slot) {
    if (!IsValidId(id) || slot < -1 || slot > 1) return false;
    SoundBankEntry& entry = m_pBank[id];
    if (slot != -1) return m_pEngine->IsEmitterValid(entry.slots[slot]) && m_pEngine->IsEmitterPlaying(entry.slots[slot]);
    zud::EmitterHandle emitters[kMaxEmittersPerSound];
    const int32_t n = CollectEmitters(entry, emitters);
    for (int32_t i = 0; i < n; ++i)
        if (m_pEngine->IsEmitterPlaying(emitters[i])) return true;
    return false;
}

// Slot -1 is not accepted here, so only kept instances can be changed.
void SoundManager::SetSoundVolume(int32_t id, int32_t slot, float volume) {
    if (!IsValidId(id) || slot < 0 || slot > 1) return;
    const zud::EmitterHandle& emitter = m_pBank[id].slots[slot];
    if (m_pEngine->IsEmitterValid(emitter)) m_pEngine->SetEmitterVolume(emitter, volume, 0.0f);
}

float SoundManager::GetGroupVolume(int32_t group) { return m_pEngine->GetGroupVolume(group); }

void SoundManager::SetGroupVolume(int32_t group, float volume) {
    // The engine takes a bit mask here but a plain number in GetGroupVolume: group 3 becomes 8.
    // Shifting by a number outside 0 to 31 would be undefined, so such a group gives an empty
    // mask.
    const uint32_t mask = group >= 0 && group < 32 ? 1u << group : 0u;
    m_pEngine->SetGroupVolume(mask, volume, 0.0f);
}

void SoundManager::SetMasterVolume(float volume) { m_pEngine->SetMasterVolume(volume, 0.0f); }

// Pauses nest: only the first one reaches the engine.
void SoundManager::PauseAll() {
    if (m_nPauseCount == 0) m_pEngine->PauseGroups(kAllGroups, 0.0f);
    ++m_nPauseCount;
    // A paused track must not look finished to UpdateMusic.
    m_bRandomMusic = false;
}

// After two pauses the first resume only lowers the count and the second restarts the sounds.
// PauseAll cleared m_bRandomMusic, so random mode is recovered from the current id lying in the
// 590 family.
void SoundManager::ResumeAll() {
    if (m_nPauseCount >= 1) --m_nPauseCount;
    if (m_nPauseCount == 0) {
        m_pEngine->ResumeGroups(kAllGroups, 0.0f);
        if (m_nCurrentMusic >= 590 && m_nCurrentMusic <= 601) m_bRandomMusic = true;
    }
}

// Switching on plays a fresh pick once in random mode, otherwise the set track looped. The play is
// kept in both cases, because UpdateMusic polls its slot. Switching off leaves m_nCurrentMusic
// set, so a fixed track starts again when music is switched back on.
void SoundManager::SetMusicEnabled(bool on) {
    if (on == m_bMusicEnabled) return;
    if (on) {
        if (m_bRandomMusic) m_nCurrentMusic = PickRandomVariant(590);
        if (m_nCurrentMusic != -1) m_nMusicSlot = PlaySound(m_nCurrentMusic, !m_bRandomMusic, 0, true);
    } else if (m_nCurrentMusic != -1) {
        StopSound(m_nCurrentMusic, 100, -1);
    }
    m_bMusicEnabled = on;
}

void SoundManager::PlayMusic(int32_t id) {
    m_bRandomMusic = false;
    if (m_bMusicEnabled) {
        // Must come before the id changes, since the old track is stopped by that id.
        SetMusicEnabled(false);
        m_nCurrentMusic = id;
        SetMusicEnabled(true);
    } else {
        m_nCurrentMusic = id;
    }
}

void SoundManager::PlayRandomMusic() {
    m_bRandomMusic = true;
    if (m_bMusicEnabled) {
        SetMusicEnabled(false);
        SetMusicEnabled(true);
    }
}

// A finished track is followed by switching music off and on, which draws the next one; the
// family's history keeps it different from the last three.
void SoundManager::UpdateMusic() {
    if (!m_bRandomMusic || !m_bMusicEnabled || m_nCurrentMusic == -1) return;
    if (IsSoundPlaying(m_nCurrentMusic, m_nMusicSlot)) return;
    SetMusicEnabled(false);
    SetMusicEnabled(true);
}

void SoundManager::StopAllSounds() {
    m_pEngine->StopGroups(kAllGroups, 0.0f);
    for (int32_t i = 0; i < m_nBankSize; ++i) {
        m_pBank[i].slots[0] = zud::EmitterHandle();
        m_pBank[i].slots[1] = zud::EmitterHandle();
    }
    // Cleared before music is switched on again, or a random track would start. With the id at -1
    // music stays enabled but silent.
    m_bRandomMusic = false;
    if (m_bMusicEnabled) {
        SetMusicEnabled(false);
        m_nCurrentMusic = -1;
        SetMusicEnabled(true);
    } else {
        m_nCurrentMusic = -1;
    }
    // A count left over would keep the next PauseAll from reaching the engine.
    m_nPauseCount = 0;
}

void SoundManager::StopAllAndReleaseSounds() {
    StopAllSounds();
    for (int32_t i = 0; i < m_nBankSize; ++i)
        if (m_pBank[i].IsOnDemand()) m_pBank[i].soundData = zud::SoundDataHandle();
}

// Unsigned arithmetic wraps at 32 bits. From state 0 the first step gives 1196435762, whose upper
// 16 bits are 18256.
uint32_t SoundManager::NextRandom() {
    m_randomState = m_randomState * 389569705u + 1196435762u;
    return m_randomState >> 16;
}

// Draws again until the id is not in the family's history. Families of up to five sounds remember
// two ids and larger ones three, fewer than they hold, so a free id remains. A draw of 18256 for
// base 590 gives 18256 % 12 = 4, thus 594. An unknown base gives -1.
int32_t SoundManager::PickRandomVariant(int32_t baseId) {
    int32_t family = -1;
    for (int32_t f = 0; f < kFamilyCount; ++f)
        if (kFamilies[f].baseId == baseId) family = f;
    if (family < 0) return -1;
    const Family& range = kFamilies[family];
    const int32_t count = range.lastId - range.baseId + 1;
    const std::size_t limit = range.lastId - range.baseId < 5 ? 2 : 3;
    std::deque<int32_t>& history = m_history[family];
    int32_t v;
    bool recent;
    do {
        v = range.baseId + static_cast<int32_t>(NextRandom() % static_cast<uint32_t>(count));
        recent = false;
        for (int32_t h : history) recent = recent || h == v;
    } while (recent);
    if (history.size() >= limit) history.pop_back();
    history.push_front(v);
    return v;
}

// An unknown base passes -1 on, which PlaySound refuses. Nothing is kept, so the result is -1 even
// when the line plays.
int32_t SoundManager::PlayRandomVariant(int32_t baseId) { return PlaySound(PickRandomVariant(baseId), false, 0, false); }

bool SoundManager::GetOutputStatus(std::string& backend, uint32_t& device, uint64_t& frames) const {
    zud::EngineCore* core = zud::EngineCore::GetInstance();
    auto* driver = core ? dynamic_cast<zud::RemoteIODriver*>(core->GetOutputDriver()) : nullptr;
    return driver && driver->GetUnitStatus(backend, device, frames);
}

// The engine instance itself stays until the destructor destroys it.
void SoundManager::StopEngineThreads() {
    std::string backend;
    uint32_t device = 0;
    uint64_t frames = 0;
    if (GetOutputStatus(backend, device, frames))
        zorvik::os::Log::writef(1, "SoundManager: output %s, %llu frames pulled", backend.c_str(),
                                static_cast<unsigned long long>(frames));
    else
        zorvik::os::Log::writef(2, "SoundManager: no sound output");
    m_pEngine->Shutdown();
}
