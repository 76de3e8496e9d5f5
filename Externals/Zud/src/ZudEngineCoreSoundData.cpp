// The engine core's sound data (creation at once or for a background load, copies into
// memory, the maintenance pass) and the resolution of handles of both kinds.
#include "ZudEngineCore.h"

#include "ZudDecoderMpc.h"
#include "ZudInputStream.h"

#include <algorithm>
#include <cstdlib>

namespace zud {

namespace {

// A block of bytes from malloc (null on failure, never a throw), freed with the holder.
struct Block {
    // Owned by this holder: the destructor frees it, so copying is deleted to keep two holders
    // from freeing the same bytes.
    std::uint8_t* data = nullptr;
    // Bytes really filled. Allocate leaves it at 0, and the reading or decoding code sets it
    // afterwards, so it can be smaller than the allocation.
    std::int64_t size = 0;

    Block() = default;
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;
    ~Block() { std::free(data); }

    bool Allocate(std::int64_t bytes) {
        // Zero, negative and over-cap sizes are refused before the cast to size_t, where a
        // negative value would turn into a huge one.
        if (bytes < 1 || bytes > kMaxMemorySoundBytes) return false;
        data = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(bytes)));
        return data != nullptr;
    }
};

// Opens a stream and a cursor, copies the cursor's format, gives both back.
bool readFormat(DataSource* source, Decoder* decoder, SoundFormat& format) {
    format = SoundFormat();
    InputStream* stream = source->CreateStream();
    if (!stream) return false;
    DecoderCursor* cursor = decoder->CreateCursor(stream);
    if (cursor) {
        format = cursor->GetFormat();
        decoder->DestroyCursor(cursor);
    }
    // The cursor was made on this stream, so it is destroyed first and the stream after it.
    source->DestroyStream(stream);
    return format.channels >= 1;
}

// Every byte of the source through one stream; the block holds what was read.
bool readAllBytes(DataSource* source, Block& block) {
    // A short source still succeeds here as long as one byte came out. A caller that needs the
    // complete data compares block.size with the source's size, as load mode 1 does.
    const std::int64_t size = source->GetSize();
    if (!block.Allocate(size)) return false;
    InputStream* stream = source->CreateStream();
    if (!stream) return false;
    std::int64_t done = 0;
    while (done < size) {
        // One read may give less than asked, so the loop continues from where the last one ended:
        // with a size of 1000, a read of 600 is followed by a request for 400. Zero or a negative
        // count ends it.
        const std::int32_t n = stream->Read(block.data + done, static_cast<std::int32_t>(size - done));
        if (n <= 0) break;
        done += n;
    }
    source->DestroyStream(stream);
    block.size = done;
    return done > 0;
}

// The whole sound through one cursor. The block is sized in 64 bits from the format and
// capped; the format returned counts the whole frames that actually came out.
bool decodeAll(DataSource* source, Decoder* decoder, Block& block, SoundFormat& format) {
    InputStream* stream = source->CreateStream();
    if (!stream) return false;
    DecoderCursor* cursor = decoder->CreateCursor(stream);
    bool ok = false;
    if (cursor) {
        format = cursor->GetFormat();
        // Stereo at 16 bits gives 2 * (16 / 8) = 4 bytes a frame. A depth below 8 bits gives 0,
        // which the check below rejects, and that also keeps the later division by frameBytes from
        // dividing by zero.
        const std::int64_t frameBytes = std::int64_t{format.channels} * (format.bitsPerSample / 8);
        if (format.channels >= 1 && frameBytes >= 1 && format.sampleCount >= 1 &&
            block.Allocate(frameBytes * format.sampleCount)) {
            const std::int64_t total = frameBytes * format.sampleCount;
            std::int64_t done = 0;
            while (done < total) {
                const std::int32_t n = cursor->Decode(block.data + done, static_cast<std::int32_t>(total - done));
                if (n <= 0) break;
                // Clamped so that a count larger than the request cannot move done past the end of
                // the block.
                done += std::min<std::int64_t>(n, total - done);
            }
            // A partial last frame is dropped: 10 bytes at 4 bytes a frame make 2 frames, so
            // block.size becomes 8.
            const std::int64_t frames = done / frameBytes;
            block.size = frames * frameBytes;
            // Corrected to what came out, because this format later describes the raw samples. The
            // count announced by the cursor could promise more frames than the block holds.
            format.sampleCount = static_cast<std::int32_t>(frames);
            ok = block.size > 0;
        }
        decoder->DestroyCursor(cursor);
    }
    source->DestroyStream(stream);
    return ok;
}

// A memory data source over a copy of the block, or null when the copy is short.
DataSource* copyIntoMemory(const Block& block) {
    const MemoryBufferDesc desc{block.data, static_cast<std::int32_t>(block.size), 1};
    auto* memory = new DataSourceMemory(&desc);
    // The source's own size tells whether the copy was made in full. Callers treat null as a
    // failed load.
    if (memory->GetSize() == block.size) return memory;
    delete memory;
    return nullptr;
}

// Puts a loaded data source (and a new decoder, when given) in place of the sound data's own.
void replaceSource(SoundData* data, DataSource* source, Decoder* decoder, const SoundFormat& format) {
    // Called only once the replacement has been read successfully, since the old source is gone
    // after this. A null decoder keeps the present one, which still fits when the bytes are the
    // same encoded ones. Decoded bytes need a new decoder along with them.
    delete data->m_dataSource;
    data->m_dataSource = source;
    if (decoder) {
        delete data->m_decoder;
        data->m_decoder = decoder;
    }
    data->m_format = format;
}

// The parameter that makes another decoder of the same kind: the raw decoder's format, the
// Musepack decoder's rate override; null for the others.
const void* sameDecoderParams(Decoder* decoder, std::int32_t& storage) {
    // The result points either into the decoder or at the caller's storage, never at a new
    // allocation. It is therefore valid only while the decoder lives or while storage is in scope.
    if (decoder->GetType() == EDT_RAW) return decoder->GetFormat();
    if (auto* mpc = dynamic_cast<DecoderMpc*>(decoder)) {
        // A negative override gives null parameters, the same as for a decoder that needs none.
        storage = mpc->GetSampleRateOverride();
        return storage >= 0 ? &storage : nullptr;
    }
    return nullptr;
}

// The cached object while the generation of the handle's cache index is unchanged; else the
// registered table, then the new one (under its lock), refreshing the handle's cache.
template <typename Object>
Object* resolveIn(const Handle& handle, const std::atomic<std::int32_t>* generations,
                  Map<std::uint64_t, Object*>& registered, Map<std::uint64_t, Object*>& fresh, RWSpinLock& freshLock) {
    const std::uint64_t id = handle.GetId();
    if (id == Handle::kInvalidId) return nullptr;
    std::int32_t generation = 0, index = 0;
    handle.GetCache(generation, index);
    // The index is range-checked before it selects a generation. Destroying sound data raises the
    // generation of its index, so a handle that cached generation 7 misses once the counter reads
    // 8. Other objects sharing that index miss too, but they are found again by id below and their
    // handles are refreshed.
    if (index >= 0 && index < kCacheSize && generation == generations[index].load())
        if (EngineObject* object = handle.GetObject()) return static_cast<Object*>(object);
    Object* found = nullptr;
    // This table is read without taking its lock here, so the caller must already hold it. Only
    // the table of new objects is locked by this function.
    auto it = registered.find(id);
    if (it != registered.end()) {
        found = it->second;
    } else {
        freshLock.LockShared();
        auto nit = fresh.find(id);
        if (nit != fresh.end()) found = nit->second;
        freshLock.UnlockShared();
    }
    if (found) {
        const std::int32_t foundIndex = found->m_cacheIndex;
        // The modulo on the unsigned value keeps the lookup inside the generation array whatever
        // the index holds. The generation stored is the current one, so the next resolve can take
        // the short path.
        handle.SetCache(generations[static_cast<std::uint32_t>(foundIndex) % kCacheSize].load(), foundIndex);
    }
    return found;
}

} // namespace

Emitter* EngineCore::ResolveEmitter(const Handle& handle) {
    return resolveIn(handle, m_generations, m_emitters, m_newEmitters, m_newEmitterLock);
}

// The caller holds m_soundDataLock, shared or exclusive, for the call and for as long as it uses
// the pointer. The maintenance pass needs that lock exclusively to take sound data out of the
// tables.
SoundData* EngineCore::ResolveSoundData(const Handle& handle) {
    return resolveIn(handle, m_generations, m_soundData, m_newSoundData, m_newSoundDataLock);
}

SoundDataHandle EngineCore::AdoptNewSoundData(SoundData* data) {
    // The handle's reference exists before the maintenance pass can see the sound data.
    data->m_usageCount = 1;
    std::int32_t generation = 0;
    AddNewSoundData(data, &generation);
    // The handle takes over the count of 1 set above instead of adding its own. A second count
    // would never be given back, and the sound data would never become free to destroy.
    return SoundDataHandle(AdoptReference{}, data->m_id, GetInstanceSlot(), data, generation, data->m_cacheIndex);
}

// Builds sound data that is not yet in any table and belongs to the caller. With readNow the
// format is read at once and a failure gives null; without it the source is not opened, and a bad
// one shows only when the load fails.
SoundData* EngineCore::MakeSoundData(std::int32_t sourceType, const void* sourceParams, std::int32_t decoderType,
                                     const void* decoderParams, std::int32_t group, bool readNow) {
    DataSourceCreator makeSource = GetDataSourceCreator(sourceType);
    DecoderCreator makeDecoder = GetDecoderCreator(decoderType);
    if (!makeSource || !makeDecoder) return nullptr;
    DataSource* source = makeSource(sourceParams);
    if (!source) return nullptr;
    Decoder* decoder = makeDecoder(decoderParams);
    SoundFormat format;
    // The format is read before the SoundData exists, so a failure has just these two objects to
    // undo. The decoder may be null here, and deleting null does nothing.
    if (!decoder || (readNow && !readFormat(source, decoder, format))) {
        delete decoder;
        delete source;
        return nullptr;
    }
    auto* data = new SoundData();
    data->m_group = group;
    data->m_bank = 0;
    data->m_format = format;
    data->m_dataSource = source;
    data->m_decoder = decoder;
    // The state decides what a later maintenance pass does: LoadInBackground works on waiting
    // sound data and returns at once for any other state.
    data->m_loadState = readNow ? ESDS_READY : ESDS_WAITING;
    return data;
}

SoundDataHandle EngineCore::CreateSoundData(std::int32_t sourceType, const void* sourceParams,
                                            std::int32_t decoderType, const void* decoderParams, std::int32_t group) {
    SoundData* data = MakeSoundData(sourceType, sourceParams, decoderType, decoderParams, group, true);
    return data ? AdoptNewSoundData(data) : SoundDataHandle();
}

// The release queue doubles as the load queue. The pass finds the new handle's count of 1, so it
// does not destroy the sound data and goes on to load it. Should the count be back at 0 by then
// with no emitters, it is destroyed without being loaded.
SoundDataHandle EngineCore::CreateSoundDataAsync(std::int32_t sourceType, const void* sourceParams,
                                                 std::int32_t decoderType, const void* decoderParams,
                                                 std::int32_t group, std::uint16_t loadMode) {
    SoundData* data = MakeSoundData(sourceType, sourceParams, decoderType, decoderParams, group, false);
    if (!data) return SoundDataHandle();
    // Set before the sound data is published and queued, because the maintenance pass may run on
    // it from then on and chooses the kind of load by this value.
    data->m_loadMode = loadMode;
    SoundDataHandle handle = AdoptNewSoundData(data);
    // The next maintenance pass loads it.
    QueueSoundDataRelease(data);
    return handle;
}

// Copies the bytes still encoded, so the new sound data needs a decoder of the same kind with the
// same parameters. The original is left as it is.
SoundDataHandle EngineCore::LoadSoundDataToMemory(const SoundDataHandle& handle) {
    Block block;
    std::int32_t decoderType = -1, group = 0, storage = 0;
    const void* decoderParams = nullptr;
    SoundFormat rawFormat;
    // Held across the whole read: the maintenance pass cannot remove the sound data meanwhile. The
    // ready state is required as well, because a background load swaps the source and decoder
    // while holding this lock only shared.
    m_soundDataLock.LockShared();
    SoundData* data = ResolveSoundData(handle);
    bool ok = data && data->m_loadState == ESDS_READY && data->m_dataSource && data->m_decoder &&
              readAllBytes(data->m_dataSource, block);
    if (ok) {
        decoderType = data->m_decoder->GetType();
        group = data->m_group;
        decoderParams = sameDecoderParams(data->m_decoder, storage);
        // Copied: the sound data may go once the lock is released.
        if (decoderParams && decoderType == EDT_RAW) {
            rawFormat = *static_cast<const SoundFormat*>(decoderParams);
            decoderParams = &rawFormat;
        }
    }
    m_soundDataLock.UnlockShared();
    if (!ok) return SoundDataHandle();
    const MemoryBufferDesc desc{block.data, static_cast<std::int32_t>(block.size), 1};
    return CreateSoundData(0, &desc, decoderType, decoderParams, group);
}

// Gives independent sound data holding raw samples. Its format comes from decodeAll, with the
// sample count matching the frames decoded, so the raw decoder is told the true length.
SoundDataHandle EngineCore::DecodeSoundDataToMemory(const SoundDataHandle& handle) {
    Block block;
    SoundFormat format;
    std::int32_t group = 0;
    m_soundDataLock.LockShared();
    SoundData* data = ResolveSoundData(handle);
    const bool ok = data && data->m_loadState == ESDS_READY && data->m_dataSource && data->m_decoder &&
                    decodeAll(data->m_dataSource, data->m_decoder, block, format);
    if (ok) group = data->m_group;
    m_soundDataLock.UnlockShared();
    if (!ok) return SoundDataHandle();
    const MemoryBufferDesc desc{block.data, static_cast<std::int32_t>(block.size), 1};
    return CreateSoundData(0, &desc, EDT_RAW, &format, group);
}

std::size_t EngineCore::GetSoundDataCount() {
    // Both tables are held at once, the registered one first as in the maintenance pass. Counting
    // them under separate locks could miss or double an entry that moves from one to the other in
    // between.
    m_soundDataLock.LockShared();
    m_newSoundDataLock.LockShared();
    const std::size_t count = m_soundData.size() + m_newSoundData.size();
    m_newSoundDataLock.UnlockShared();
    m_soundDataLock.UnlockShared();
    return count;
}

bool EngineCore::IsSoundDataReady(const SoundDataHandle& handle) {
    m_soundDataLock.LockShared();
    SoundData* data = ResolveSoundData(handle);
    const bool ready = data && data->m_loadState == ESDS_READY;
    m_soundDataLock.UnlockShared();
    return ready;
}

// Fills at most capacity handles and returns how many; with a capacity of 4 and six matching
// emitters it returns 4. Elements of out past the returned count keep their old contents.
std::int32_t EngineCore::GetSoundDataEmitters(const SoundDataHandle& handle, EmitterHandle* out,
                                              std::int32_t capacity) {
    if (!out || capacity < 1) return 0;
    struct Found {
        HandleSeed seed;
        Emitter* emitter;
    };
    Vector<Found> found;
    m_soundDataLock.LockShared();
    if (SoundData* data = ResolveSoundData(handle)) {
        m_emitterLock.LockShared();
        m_newEmitterLock.LockShared();
        auto collect = [&](EmitterMap& table) {
            for (auto& entry : table) {
                Emitter* e = entry.second;
                if (static_cast<std::int32_t>(found.size()) >= capacity) return;
                if (e->m_soundData != data) continue;
                // The reference the handle below takes over.
                e->AddRef();
                // The id, generation and index are taken while the emitter tables are locked,
                // since the handle itself is built only after all locks are released.
                found.push_back(Found{HandleSeed{e->m_id, GetGeneration(e->m_cacheIndex), e->m_cacheIndex}, e});
            }
        };
        collect(m_emitters);
        collect(m_newEmitters);
        m_newEmitterLock.UnlockShared();
        m_emitterLock.UnlockShared();
    }
    m_soundDataLock.UnlockShared();
    // Assigned with no table lock held: the old contents release through the locks.
    for (std::size_t i = 0; i < found.size(); ++i)
        out[i] = EmitterHandle(AdoptReference{}, found[i].seed.id, GetInstanceSlot(), found[i].emitter,
                               found[i].seed.generation, found[i].seed.cacheIndex);
    return static_cast<std::int32_t>(found.size());
}

void EngineCore::UpdateSources() {
    // While the core is suspended nothing is published, loaded or destroyed; the queue simply
    // waits for the first pass after the resume.
    if (GetSuspendCount() > 0) return;

    PublishNew(m_soundData, m_soundDataLock, m_newSoundData, m_newSoundDataLock);

    // Only what was queued when the pass started, so a flood of releases cannot hold it.
    m_releaseQueueMutex.Lock();
    const std::size_t queued = m_releaseQueue.size();
    m_releaseQueueMutex.Unlock();

    Vector<std::uint64_t> emitterIds;
    for (std::size_t i = 0; i < queued; ++i) {
        // Taken anew for each entry rather than once for the pass, so other threads can resolve
        // handles between two entries.
        m_soundDataLock.LockExclusive();
        m_releaseQueueMutex.Lock();
        SoundData* data = nullptr;
        if (!m_releaseQueue.empty()) {
            data = m_releaseQueue.front();
            m_releaseQueue.pop_front();
        }
        m_releaseQueueMutex.Unlock();
        if (!data) {
            m_soundDataLock.UnlockExclusive();
            break;
        }
        data->m_mutex.Lock();
        // Two ways to go: nothing uses it any more, neither emitter nor handle, or its load
        // failed. In the second case handles may still name it; they then resolve to null.
        const bool destroy =
            (data->m_emitters.empty() && data->m_usageCount == 0) || data->m_loadState == ESDS_FAILED;
        if (destroy) {
            // Erased from both tables, because sound data created after the publishing step above
            // is still in the new one.
            m_soundData.erase(data->m_id);
            m_newSoundDataLock.LockExclusive();
            m_newSoundData.erase(data->m_id);
            m_newSoundDataLock.UnlockExclusive();
            // Counted while no handle can be resolving it, so none can take the cached
            // pointer after the sound data is gone. Its queued flag stays set: destroying its
            // emitters below must not queue it again.
            m_generations[static_cast<std::uint32_t>(data->m_cacheIndex) % kCacheSize].fetch_add(1);
            // Copied while the mutex is held, since the list belongs to the sound data and its
            // emitters are destroyed after the mutex is released.
            emitterIds.assign(data->m_emitters.begin(), data->m_emitters.end());
            data->m_mutex.Unlock();
            m_soundDataLock.UnlockExclusive();
            DestroySoundData(data, emitterIds);
        } else {
            m_releaseQueueMutex.Lock();
            // Cleared before the load starts, so a release that arrives during it can queue the
            // sound data again.
            data->m_queued = 0;
            m_releaseQueueMutex.Unlock();
            data->m_mutex.Unlock();
            m_soundDataLock.UnlockExclusive();
            // The load can be slow, so it runs under the shared lock: other threads go on
            // resolving handles, while nothing can be erased from the table.
            m_soundDataLock.LockShared();
            LoadInBackground(data);
            // A failed load goes with the next pass, handles or not.
            if (data->m_loadState == ESDS_FAILED) QueueSoundDataRelease(data);
            m_soundDataLock.UnlockShared();
        }
    }
}

// Expects sound data already out of both tables. Its emitters go first because they point at it
// through m_soundData, and the object itself is deleted last.
void EngineCore::DestroySoundData(SoundData* data, const Vector<std::uint64_t>& emitterIds) {
    for (std::uint64_t id : emitterIds) {
        // Locked per emitter, with the new table's lock nested inside, the same order
        // GetSoundDataEmitters uses. DestroyEmitter runs with this lock held. An id found in
        // neither table has already gone and is skipped.
        m_emitterLock.LockExclusive();
        Emitter* emitter = nullptr;
        auto it = m_emitters.find(id);
        if (it != m_emitters.end()) {
            emitter = it->second;
            m_emitters.erase(it);
        } else {
            m_newEmitterLock.LockExclusive();
            auto nit = m_newEmitters.find(id);
            if (nit != m_newEmitters.end()) {
                emitter = nit->second;
                m_newEmitters.erase(nit);
            }
            m_newEmitterLock.UnlockExclusive();
        }
        if (emitter) DestroyEmitter(emitter);
        m_emitterLock.UnlockExclusive();
    }
    delete data;
}

void EngineCore::LoadInBackground(SoundData* data) {
    data->m_loadMutex.Lock();
    // Sound data also comes through here after an ordinary release, already loaded; it must not be
    // loaded a second time.
    if (data->m_loadState != ESDS_WAITING) {
        data->m_loadMutex.Unlock();
        return;
    }
    // Failure is assumed, and only a path that completes changes it, so each early way out of a
    // case reports a failed load.
    std::int32_t state = ESDS_FAILED;
    switch (data->m_loadMode) {
    // Mode 0 reads just the format; the sound stays in its original source.
    case 0: {
        SoundFormat format;
        if (readFormat(data->m_dataSource, data->m_decoder, format)) {
            data->m_format = format;
            state = ESDS_READY;
        }
        break;
    }
    // Mode 1 moves the encoded bytes into memory and keeps the decoder. Every byte must arrive: a
    // short read counts as a failure here, although readAllBytes itself accepts it.
    case 1: {
        Block block;
        SoundFormat format;
        DataSource* memory = readAllBytes(data->m_dataSource, block) && block.size == data->m_dataSource->GetSize()
                                 ? copyIntoMemory(block)
                                 : nullptr;
        // The format is read from the copy, before the swap. If that fails the copy is deleted and
        // the sound data keeps its original source.
        if (memory && readFormat(memory, data->m_decoder, format)) {
            replaceSource(data, memory, nullptr, format);
            state = ESDS_READY;
        } else {
            delete memory;
        }
        break;
    }
    // Mode 2 decodes the whole sound, so the source and the decoder are both replaced: raw samples
    // can no longer go through the original decoder.
    case 2: {
        Block block;
        SoundFormat format;
        if (DataSource* memory = decodeAll(data->m_dataSource, data->m_decoder, block, format) ? copyIntoMemory(block)
                                                                                               : nullptr) {
            replaceSource(data, memory, CreateRawDecoder(&format), format);
            state = ESDS_READY;
        }
        break;
    }
    default:
        state = ESDS_READY;
        break;
    }
    // Written last, once source, decoder and format are in place, because other methods take the
    // ready state as leave to use all three.
    data->m_loadState = state;
    data->m_loadMutex.Unlock();
}

} // namespace zud
