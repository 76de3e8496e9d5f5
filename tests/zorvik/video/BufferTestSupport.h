// A buffer with simulated platform storage for tests of the buffer base and of vertex streams.
#pragma once

#include "video/IBuffer.h"

#include <cstring>
#include <vector>

namespace qxtest {

// The vector plays the platform copy, and the hooks record their calls so that tests can tell
// which copy served a mapping. Flags and map state live in the base class.
class FakePlatformBuffer : public zorvik::video::IBuffer {
public:
    FakePlatformBuffer(zorvik::video::E_BUFFER_TYPE type, zorvik::video::E_BUFFER_USAGE usage, zorvik::u32 size,
                       void* data, bool ownsData)
        : IBuffer(type, usage, size, data, ownsData) {}

    // A client-only vertex buffer owning a fresh copy of bytes.
    static boost::intrusive_ptr<FakePlatformBuffer> makeClient(const void* bytes, zorvik::u32 size,
                                                               zorvik::video::E_BUFFER_USAGE usage =
                                                                   zorvik::video::EBU_CLIENT_ONLY) {
        // The buffer is created as owner, so the block must come from the allocator that the base
        // class frees with. Null bytes give a zeroed buffer.
        void* data = allocateClientData(size);
        if (bytes)
            std::memcpy(data, bytes, size);
        else
            std::memset(data, 0, size);
        return boost::intrusive_ptr<FakePlatformBuffer>(
            new FakePlatformBuffer(zorvik::video::EBT_VERTEX, usage, size, data, true), false);
    }

    // Copies before the reset, which may free the client data. Without client data the platform
    // copy becomes zeros. The pointer from an earlier platform mapping is invalid afterwards,
    // because assign refills the vector.
    void commit(bool releaseClientCopy) override {
        ++commits;
        platform.assign(getSize(), 0);
        if (getData()) std::memcpy(platform.data(), getData(), getSize());
        if (releaseClientCopy && getData()) reset(getSize(), nullptr, true);
        setFlags(zorvik::video::EBF_DIRTY, false);
        setFlags(zorvik::video::EBF_COMMITTED, true);
    }

    // Leaves the client copy and the dirty flag alone.
    void releasePlatformStorage() override {
        platform.clear();
        setFlags(zorvik::video::EBF_COMMITTED | zorvik::video::EBF_COMMIT_FAILED, false);
    }

    // Records the request before it can fail, so refused attempts are counted too. A successful
    // call starts the map state at a count of one.
    void* mapImpl(zorvik::video::E_BUFFER_MAP_ACCESS access) override {
        mapImplAccesses.push_back(access);
        if (!hasFlags(zorvik::video::EBF_COMMITTED) || platform.empty()) return nullptr;
        setMapState(makeMapState(1, access));
        setFlags(zorvik::video::EBF_PLATFORM_MAPPED, true);
        return platform.data();
    }

    // Clears just the flag; bringing the map state to zero is left to the caller.
    void unmapImpl() override {
        ++unmapImplCalls;
        setFlags(zorvik::video::EBF_PLATFORM_MAPPED, false);
    }

    void* getMappedPointer() override {
        return hasFlags(zorvik::video::EBF_PLATFORM_MAPPED) ? platform.data() : nullptr;
    }

    // Duplicates the client bytes into memory the clone owns. Platform bytes, flags and call
    // records are not carried over, so the clone starts uncommitted.
    boost::intrusive_ptr<IBuffer> clone() override {
        void* copy = nullptr;
        if (getData()) {
            copy = allocateClientData(getSize());
            std::memcpy(copy, getData(), getSize());
        }
        return boost::intrusive_ptr<IBuffer>(new FakePlatformBuffer(getType(), getUsage(), getSize(), copy, true),
                                             false);
    }

    // The platform copy changed behind the client copy (as a read-write platform mapping does).
    void writePlatform(zorvik::u8 value) {
        // Needs an earlier commit, since without one there are no platform bytes to fill.
        std::memset(platform.data(), value, platform.size());
        setFlags(zorvik::video::EBF_STALE, true);
    }

    zorvik::u8* bytes() { return static_cast<zorvik::u8*>(getData()); }

    std::vector<zorvik::u8> platform;
    std::vector<zorvik::video::E_BUFFER_MAP_ACCESS> mapImplAccesses;
    int commits = 0;
    int unmapImplCalls = 0;
};

} // namespace qxtest
