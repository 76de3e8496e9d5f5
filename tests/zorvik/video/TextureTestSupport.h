// A texture with simulated platform storage for tests of the texture base: it records what the
// base asks of the platform and keeps a platform copy of the client data.
#pragma once

#include "video/ITexture.h"
#include "zorvikThread.h"

#include <cstring>
#include <vector>

namespace texturetest {

using namespace zorvik;
using namespace zorvik::video;

inline STextureDesc makeDesc(u32 type, u32 format, u32 w, u32 h, u32 d = 1, bool mips = false) {
    STextureDesc desc;
    desc.Type = type;
    desc.Format = format;
    desc.Width = w;
    desc.Height = h;
    desc.Depth = d;
    desc.HasMipMaps = mips;
    return desc;
}

class CFakePlatformTexture : public ITexture {
public:
    CFakePlatformTexture(const c8* name, IVideoDriver* driver, const STextureDesc& desc)
        : ITexture(name, driver, desc) {}

    // Uploads the dirty state: everything becomes clean and committed.
    bool bindImpl(bool discardClientData) override {
        ++BindCalls;
        BoundOnMainThread = thread::isMainThread();
        const bool uploaded = (DirtyBits & ETDB_DATA) != 0;
        Platform.assign(getClientDataSize() == 0xFFFFFFFFu ? 0 : getClientDataSize(), 0);
        if (ClientData) std::memcpy(Platform.data(), ClientData, Platform.size());
        clearDirtyLevels();
        DirtyBits = 0;
        setFlags(ETXF_COMMITTED, true);
        if (discardClientData && ClientData) setClientData(nullptr, true, (Flags & ETXF_LEVEL0_ONLY) != 0);
        return uploaded;
    }
    void unbindImpl() override {
        ++UnbindCalls;
        setFlags(ETXF_COMMITTED, false);
    }
    void* mapImpl(E_BUFFER_MAP_ACCESS access, u32 face, u32 level) override {
        MapImplAccesses.push_back(access);
        if (Platform.empty()) return nullptr;
        setMapped(access, face, level);
        setFlags(ETXF_PLATFORM_MAPPED, true);
        return Platform.data();
    }
    void unmapImpl() override { ++UnmapImplCalls; }
    void* getMappedDataImpl(u32 count, u32, u32) override {
        MappedDataCounts.push_back(count);
        return Platform.data();
    }
    void regenerateMipmapLevelsImpl() override { ++RegenerateCalls; }

    // Direct access for checks that have no public form.
    void forceFlags(u8 flags, bool on) { setFlags(flags, on); }
    const u32* levelTable() const { return LevelTable; }

    std::vector<u8> Platform;
    std::vector<E_BUFFER_MAP_ACCESS> MapImplAccesses;
    std::vector<u32> MappedDataCounts;
    int BindCalls = 0;
    int UnbindCalls = 0;
    int UnmapImplCalls = 0;
    int RegenerateCalls = 0;
    bool BoundOnMainThread = false;
};

inline boost::intrusive_ptr<CFakePlatformTexture> makeTexture(const STextureDesc& desc, IVideoDriver* driver = nullptr,
                                                              const c8* name = "t") {
    return boost::intrusive_ptr<CFakePlatformTexture>(new CFakePlatformTexture(name, driver, desc), false);
}

// Every per-level dirty bit as "face.level" pairs, in face then level order.
inline std::vector<std::pair<u32, u32>> dirtyLevels(const ITexture& t) {
    std::vector<std::pair<u32, u32>> out;
    for (u32 f = 0; f < t.getFaceCount(); ++f)
        for (u32 l = 0; l < t.getLevelCount(); ++l)
            if (t.isLevelDirty(f, l)) out.emplace_back(f, l);
    return out;
}

} // namespace texturetest
