// readTextureData: texel data read straight from a texture file into a texture's client copy,
// in one block, face by face or level by level, through a staging buffer only where the bits per
// pixel or the level-0 pitch differ; converted, and byte-swapped, where the file asks for it.
// Every source range a conversion reads is checked against the data the file declares, and that
// against what the file holds, before anything is staged.
#include "video/ITextureFileInfo.h"

#include "IReadFile.h"
#include "os.h"
#include "video/PixelConvert.h"
#include "zorvikMemory.h"

#include <algorithm>
#include <bit>
#include <new>

namespace zorvik::video {

namespace {

u32 levelDim(u32 size, u32 level) { return std::max(1u, level < 32 ? size >> level : 0u); }

// Rows of blocks of a level (pixel rows for uncompressed formats), all slices.
u64 blockRows(E_PIXEL_FORMAT format, u32 height, u32 depth) {
    const u32 bh = std::max<u32>(1u, PixelFormatDescs[format].BlockHeight);
    return static_cast<u64>((height + bh - 1) / bh) * depth;
}

struct STextureMapping {
    boost::intrusive_ptr<ITexture> Texture;
    // Face 0, level 0.
    u8* Data = nullptr;
    u8* Staging = nullptr;
    u32 StagingSize = 0;
    E_BUFFER_MAP_ACCESS Access = EBMA_WRITE_CLIENT;
    bool Convert = false;
    bool ByteSwap = false;
};

// What every strategy shares: the file, its description, the mapping, the positions of the walk
// and the guarded read.
class CTextureDataReader {
public:
    CTextureDataReader(io::IReadFile* file, const ITextureFileInfo& info, const STextureDesc& fileDesc,
                       STextureMapping& mapping)
        : m_file(file), m_info(info), m_fileDesc(fileDesc), m_mapping(mapping), m_texture(mapping.Texture.get()) {
        m_fileFormat = static_cast<E_PIXEL_FORMAT>(fileDesc.Format);
        m_textureFormat = m_texture->getPixelFormat();
        m_fileDepth = fileDesc.Type == ETT_3D ? std::max(1u, fileDesc.Depth) : 1u;
        const bool fileMips = fileDesc.HasMipMaps;
        m_fileChainLevels = fileMips ? static_cast<u32>(std::bit_width(std::max({fileDesc.Width, fileDesc.Height,
                                                                                 m_fileDepth})))
                                     : 1u;
        if (m_fileChainLevels == 0) m_fileChainLevels = 1;
        const u32 levels = m_texture->getLevelCount();
        if (!fileMips)
            m_fileLevelsPerFace = 1;
        else if (levels < 2)
            m_fileLevelsPerFace = static_cast<u32>(std::bit_width(
                std::max({m_texture->getWidth(), m_texture->getHeight(), m_texture->getDepth()})));
        else if (m_texture->hasFlags(ETXF_LEVEL0_ONLY))
            m_fileLevelsPerFace = 1;
        else
            m_fileLevelsPerFace = levels;
        m_walkLevels = std::min({levels, m_fileLevelsPerFace, m_fileChainLevels});
        m_pitchDerived = info.getLevelPitch(0) == 0;
        m_sourcePitch = m_mapping.Staging ? sourceLevelPitch(0) : texturePitch(0);
    }
    virtual ~CTextureDataReader() = default;

    // The first reads; true when the per-level walk is needed.
    virtual bool prepare() = 0;
    // Positions source and destination at (face, level), reading where the strategy reads; the
    // block strategies have read everything already.
    virtual bool advance(u32 face, u32 level) {
        moveTo(face, level);
        return true;
    }

    bool run() {
        m_destination = m_mapping.Data;
        m_source = m_mapping.Staging ? m_mapping.Staging : m_mapping.Data;
        if (!prepare()) return !m_error;
        if (m_error) return false;
        const u32 faces = m_texture->getFaceCount();
        for (u32 face = 0; face < faces; ++face) {
            for (u32 level = 0; level < m_walkLevels; ++level) {
                if (!advance(face, level)) return false;
                if (!m_mapping.Convert) continue;
                const u32 width = levelDim(m_texture->getWidth(), level);
                const u32 rows = levelDim(m_texture->getHeight(), level) * levelDim(m_texture->getDepth(), level);
                if (!convertPixels(m_fileFormat, m_source, m_sourcePitch, m_textureFormat, m_destination,
                                   texturePitch(level), width, rows, m_info.isFlipped())) {
                    m_error = true;
                    return false;
                }
            }
        }
        return !m_error;
    }

    // Staged source ranges of the walk, checked against the staging buffer before it is filled.
    bool stagedRangesFit() const {
        const u64 size = m_mapping.StagingSize;
        if (m_info.getFaceSkip() != 0 && faceStride() * m_texture->getFaceCount() > size) return false;
        for (u32 face = 0, faces = m_texture->getFaceCount(); face < faces; ++face) {
            for (u32 level = 0; level < m_walkLevels; ++level) {
                const u32 width = levelDim(m_texture->getWidth(), level);
                const u64 rows = blockRows(m_fileFormat, levelDim(m_texture->getHeight(), level),
                                           levelDim(m_texture->getDepth(), level));
                const u64 rowBytes = getPixelFormatPitch(m_fileFormat, width);
                if (rows == 0) return false;
                // Compressed decoders read at least the format's minimum block data.
                const u64 span = std::max<u64>(sourceLevelPitch(level) * (rows - 1) + rowBytes,
                                               PixelFormatDescs[m_fileFormat].MinDataBytes);
                if (stagingOffset(face, level) + span > size) return false;
            }
        }
        return true;
    }

protected:
    bool guardedRead(void* buffer, u32 count) {
        if (m_error) return false;
        if (count && m_file->read(buffer, count) != static_cast<s32>(count)) {
            m_error = true;
            os::Log::writef(3, "loading %s: read error", fileName());
            return false;
        }
        if (m_mapping.ByteSwap) swapPixelByteOrder(m_fileFormat, buffer, count, false, buffer);
        return true;
    }

    bool skip(u64 bytes) {
        if (m_error) return false;
        if (bytes == 0) return true;
        if (bytes > 0x7FFFFFFFu || !m_file->seek(static_cast<s32>(bytes), true)) {
            m_error = true;
            os::Log::writef(3, "loading %s: read error", fileName());
            return false;
        }
        return true;
    }

    // Fills the staging buffer: in one read, or face by face behind each face skip.
    bool fillStaging() {
        const u32 faceSkip = m_info.getFaceSkip();
        if (faceSkip == 0) return guardedRead(m_mapping.Staging, m_mapping.StagingSize);
        const u64 stride = faceStride();
        for (u32 face = 0, faces = m_texture->getFaceCount(); face < faces; ++face) {
            if (!skip(faceSkip)) return false;
            if (!guardedRead(m_mapping.Staging + face * stride, static_cast<u32>(stride))) return false;
        }
        return true;
    }

    // Row pitch of a level in the file.
    u32 sourceLevelPitch(u32 level) const {
        const u32 given = m_info.getLevelPitch(level);
        if (given) return given;
        return std::max(1u, getPixelFormatPitch(m_fileFormat, levelDim(m_fileDesc.Width, level)));
    }
    // Bytes of a level in the file.
    u64 sourceLevelBytes(u32 level) const {
        const u32 given = m_info.getLevelPitch(level);
        if (!given)
            return getPixelFormatLevelSize(m_fileFormat, m_fileDesc.Width, m_fileDesc.Height, m_fileDepth, level,
                                           false);
        return static_cast<u64>(given) *
               blockRows(m_fileFormat, levelDim(m_fileDesc.Height, level), levelDim(m_fileDepth, level));
    }
    // Bytes of one face's whole chain in the file.
    u64 faceStride() const {
        u64 sum = 0;
        for (u32 level = 0; level < m_fileChainLevels; ++level) sum += sourceLevelBytes(level);
        return sum;
    }
    u64 stagingOffset(u32 face, u32 level) const {
        u64 offset = faceStride() * face;
        for (u32 l = 0; l < level; ++l) offset += sourceLevelBytes(l);
        return offset;
    }
    // Bytes of one face's chain in the file when it is read directly (texture rows).
    u64 directFaceBytes() const {
        u64 sum = 0;
        const bool uniform = m_texture->getLayout() == ETL_LINEAR_UNIFORM_PITCH;
        for (u32 level = 0; level < m_fileChainLevels; ++level)
            sum += getPixelFormatLevelSize(m_textureFormat, m_texture->getWidth(), m_texture->getHeight(),
                                           m_texture->getDepth(), level, uniform);
        return sum;
    }

    u32 texturePitch(u32 level) const {
        const u32 width = m_texture->getLayout() == ETL_LINEAR_UNIFORM_PITCH ? m_texture->getWidth()
                                                                              : levelDim(m_texture->getWidth(), level);
        return getPixelFormatPitch(m_textureFormat, width);
    }

    // Positions inside the client copy mapped from its start, and the staging buffer.
    void moveTo(u32 face, u32 level) {
        m_destination = m_mapping.Data + m_texture->getFaceOffset(face) + m_texture->getLevelOffset(level);
        if (m_mapping.Staging) {
            m_source = m_mapping.Staging + stagingOffset(face, level);
            m_sourcePitch = sourceLevelPitch(level);
        } else {
            m_source = m_destination;
            m_sourcePitch = texturePitch(level);
        }
    }

    const char* fileName() const {
        const char* name = m_file->getFileName();
        return name ? name : "";
    }

    io::IReadFile* m_file;
    const ITextureFileInfo& m_info;
    const STextureDesc& m_fileDesc;
    STextureMapping& m_mapping;
    ITexture* m_texture;
    E_PIXEL_FORMAT m_fileFormat;
    E_PIXEL_FORMAT m_textureFormat;
    u32 m_fileDepth = 1;
    u8* m_source = nullptr;
    u8* m_destination = nullptr;
    u32 m_sourcePitch = 0;
    bool m_error = false;
    // Levels per face the walk covers, as the file and the texture agree on them.
    u32 m_fileLevelsPerFace = 1;
    // Levels per face the file actually holds.
    u32 m_fileChainLevels = 1;
    u32 m_walkLevels = 1;
    bool m_pitchDerived = true;
};

// Everything in one read.
class CWholeTextureDataReader final : public CTextureDataReader {
public:
    using CTextureDataReader::CTextureDataReader;

    bool prepare() override {
        m_texture->markLevelsDirty(false);
        if (m_mapping.Staging) {
            if (!fillStaging()) return false;
        } else if (!guardedRead(m_mapping.Data, m_texture->getClientDataSize())) {
            return false;
        }
        return m_mapping.Convert;
    }
};

// One read per face, behind each face skip.
class CFaceTextureDataReader final : public CTextureDataReader {
public:
    using CTextureDataReader::CTextureDataReader;

    bool prepare() override {
        m_texture->markLevelsDirty(false);
        if (m_mapping.Staging) {
            if (!fillStaging()) return false;
            return m_mapping.Convert;
        }
        const u32 faces = m_texture->getFaceCount();
        const u64 fileFace = directFaceBytes();
        const u64 read = std::min<u64>(m_texture->getFaceSize(), fileFace);
        for (u32 face = 0; face < faces; ++face) {
            if (!skip(m_info.getFaceSkip())) return false;
            if (!guardedRead(m_mapping.Data + m_texture->getFaceOffset(face), static_cast<u32>(read))) return false;
            // The file's levels the client copy does not hold.
            if (face + 1 < faces && !skip(fileFace - read)) return false;
        }
        return m_mapping.Convert;
    }
};

// Level by level, re-mapping the texture at each one.
class CLevelTextureDataReader final : public CTextureDataReader {
public:
    using CTextureDataReader::CTextureDataReader;

    bool prepare() override {
        if (m_mapping.Staging) {
            if (!fillStaging()) return false;
            return true;
        }
        if (!skip(m_info.getFaceSkip())) return false;
        if (!guardedRead(m_mapping.Data, m_texture->getLevelSize(0))) return false;
        m_readInFace = m_texture->getLevelSize(0);
        return true;
    }

    bool advance(u32 face, u32 level) override {
        if (face != 0 || level != 0) {
            if (!m_mapping.Staging && level == 0) {
                // The rest of the previous face's chain in the file, then this face's skip.
                const u64 fileFace = directFaceBytes();
                if (!skip(fileFace > m_readInFace ? fileFace - m_readInFace : 0)) return false;
                if (!skip(m_info.getFaceSkip())) return false;
                m_readInFace = 0;
            }
            m_texture->unmap();
            u8* pointer = static_cast<u8*>(m_texture->map(m_mapping.Access, face, level));
            if (!pointer) {
                m_error = true;
                os::Log::writef(3, "loading %s: map failed", fileName());
                return false;
            }
            m_destination = pointer;
            if (!m_mapping.Staging) {
                const u32 size = m_texture->getLevelSize(level);
                if (!guardedRead(pointer, size)) return false;
                m_readInFace += size;
            }
        } else {
            m_destination = m_mapping.Data;
        }
        if (m_mapping.Staging) {
            m_source = m_mapping.Staging + stagingOffset(face, level);
            m_sourcePitch = sourceLevelPitch(level);
        } else {
            m_source = m_destination;
            m_sourcePitch = texturePitch(level);
        }
        return true;
    }

private:
    u64 m_readInFace = 0;
};

} // namespace

bool readTextureData(io::IReadFile* file, const ITextureFileInfo& info, const STextureDesc& fileDesc,
                     ITexture* texture) {
    if (!file || !texture) return false;
    const char* name = file->getFileName() ? file->getFileName() : "";
    if (fileDesc.Format >= EPF_UNKNOWN || texture->getPixelFormat() >= EPF_UNKNOWN) {
        os::Log::writef(3, "loading %s: unknown pixel format", name);
        return false;
    }
    const E_PIXEL_FORMAT fileFormat = static_cast<E_PIXEL_FORMAT>(fileDesc.Format);
    const E_PIXEL_FORMAT textureFormat = texture->getPixelFormat();
    const SPixelFormatDesc& fileFormatDesc = PixelFormatDescs[fileFormat];

    STextureMapping mapping;
    mapping.Texture = texture;
    mapping.ByteSwap = !info.isNativeByteOrder() && !(fileFormatDesc.Flags & EPFF_COMPRESSED) &&
                       fileFormatDesc.ComponentType != EPCT_U8;

    const u32 level0Pitch = info.getLevelPitch(0);
    const bool direct = fileFormatDesc.BitsPerPixel == PixelFormatDescs[textureFormat].BitsPerPixel &&
                        (level0Pitch == 0 || level0Pitch == getPixelFormatPitch(textureFormat, texture->getWidth()));
    bool sizeMismatch = false;
    if (direct) {
        mapping.Convert = fileFormat != textureFormat;
        sizeMismatch = info.getDataSize() != texture->getClientDataSize();
    } else {
        // A staging buffer larger than what is left of the file could never be filled.
        const s64 left = static_cast<s64>(file->getSize()) - file->getPos();
        if (static_cast<s64>(info.getDataSize()) > left) {
            os::Log::writef(3, "loading %s: read error", name);
            return false;
        }
        mapping.StagingSize = info.getDataSize();
        try {
            mapping.Staging = new (memory::EMH_NONE) u8[mapping.StagingSize ? mapping.StagingSize : 1];
        } catch (const std::bad_alloc&) {
            mapping.Staging = nullptr;
        }
        if (!mapping.Staging) {
            os::Log::writef(3, "loading %s: out of memory", name);
            return false;
        }
        mapping.Convert = true;
    }

    const bool superfluous = texture->getLevelCount() == 1 && fileDesc.HasMipMaps;
    if (mapping.Convert && !mapping.Staging)
        mapping.Access = EBMA_READ_WRITE_CLIENT;
    else
        mapping.Access = mapping.ByteSwap ? EBMA_READ_WRITE_CLIENT : EBMA_WRITE_CLIENT;

    auto release = [&mapping] {
        if (mapping.Staging) ::operator delete[](mapping.Staging, memory::EMH_NONE);
        mapping.Staging = nullptr;
    };

    mapping.Data = static_cast<u8*>(texture->map(mapping.Access, 0, 0));
    if (!mapping.Data) {
        os::Log::writef(3, "loading %s: map failed", name);
        release();
        return false;
    }

    CTextureDataReader* reader = nullptr;
    CWholeTextureDataReader whole(file, info, fileDesc, mapping);
    CFaceTextureDataReader perFace(file, info, fileDesc, mapping);
    CLevelTextureDataReader perLevel(file, info, fileDesc, mapping);
    if (!texture->hasFlags(ETXF_MAPPED_FROM_START) || superfluous) {
        if (superfluous)
            os::Log::writef(2, "loading %s: superfluous texture data (texture file has mipmaps but texture requests none)",
                            name);
        reader = &perLevel;
    } else if (sizeMismatch || info.getFaceSkip() != 0) {
        reader = &perFace;
    } else {
        reader = &whole;
    }

    bool result = false;
    if (mapping.Staging && !reader->stagedRangesFit())
        os::Log::writef(3, "loading %s: texture data size mismatches its levels", name);
    else
        result = reader->run();

    release();
    texture->unmap();
    mapping.Texture.reset();
    return result;
}

} // namespace zorvik::video
