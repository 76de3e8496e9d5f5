// Shared helpers of the texture manager and texture data tests: a null driver whose features and
// texture formats a test can set, a texture that records where it was bound, a read file over
// memory that counts its reads, and a raw texture file format ("RAWT") with a loader for it.
#pragma once

#include "IReadFile.h"
#include "video/CNullDriver.h"
#include "video/CNullTexture.h"
#include "video/CTextureManager.h"
#include "video/ITextureFileInfo.h"
#include "support/TestSupport.h"
#include "zorvikTask.h"
#include "zorvikThread.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>
#include <map>
#include <string>
#include <vector>

namespace texmgrtest {

using namespace zorvik;
using namespace zorvik::video;

using Bytes = std::vector<u8>;

// The bind is recorded before the base class does its work, so a test can read afterwards how
// often, on which thread, with which discard argument and under which driver options it ran. The
// thread and discard fields describe the last bind, while OptionsAtBind keeps a history.
class CRecordingTexture : public CNullTexture {
public:
    CRecordingTexture(const c8* name, IVideoDriver* driver, const STextureDesc& desc)
        : CNullTexture(name, driver, desc) {}

    bool bindImpl(bool discardClientData) override {
        ++BindCalls;
        BoundOnMainThread = thread::isMainThread();
        LastDiscard = discardClientData;
        // Sampled at the moment of the bind, so an option that a caller sets around the bind and
        // restores afterwards still shows here. Without a driver no entry is added, and the vector
        // can then be shorter than BindCalls.
        if (Driver) OptionsAtBind.push_back(Driver->getOptions());
        return CNullTexture::bindImpl(discardClientData);
    }

    int BindCalls = 0;
    bool BoundOnMainThread = false;
    bool LastDiscard = false;
    std::vector<u32> OptionsAtBind;
};

// The null driver with settable features; textures can be given another format than asked, as
// a platform that lacks a format would.
class CTestNullDriver : public CNullDriver {
public:
    // These five are switched on as a starting point; setFeature turns one off or adds another per
    // test.
    CTestNullDriver() : CNullDriver(nullptr, core::dimension2di(64, 64)) {
        m_features.set(EDF_TEXTURE_NON_SQUARE);
        m_features.set(EDF_TEXTURE_NPOT);
        m_features.set(EDF_TEXTURE_3D);
        m_features.set(EDF_TEXTURE_CUBE);
        m_features.set(EDF_TEXTURE_RECT);
    }

    void setFeature(E_DRIVER_FEATURE feature, bool on) { m_features.set(feature, on); }

    // Looks the asked format up in FormatMap and, on a hit, replaces it; the rest of the
    // description passes through unchanged. With EPF_R8G8B8A8 mapped to EPF_L8, a request for the
    // first yields a texture of the second, so a caller that needs the real format has to read it
    // from the texture. An empty map changes nothing.
    void createTextureImpl(boost::intrusive_ptr<ITexture>& out, const c8* name, const STextureDesc& desc) override {
        STextureDesc actual = desc;
        const auto it = FormatMap.find(static_cast<E_PIXEL_FORMAT>(desc.Format));
        if (it != FormatMap.end()) actual.Format = it->second;
        // The false argument makes intrusive_ptr take over a reference instead of adding one of
        // its own.
        out = boost::intrusive_ptr<ITexture>(new CRecordingTexture(name, this, actual), false);
        ++TexturesMade;
    }

    std::map<E_PIXEL_FORMAT, E_PIXEL_FORMAT> FormatMap;
    int TexturesMade = 0;
};

// Built from pointer and size, so a zero byte inside the text does not cut the copy short.
inline std::string str(const core::stringc& s) { return std::string(s.c_str(), s.size()); }

// Runs work on a worker thread while this (the main) thread runs the tasks posted to it; false
// when the work did not end within ten seconds.
inline bool runOnWorkerServingMainThread(const std::function<void()>& work) {
    // Exists before the worker starts, so a task posted right away already has its consumer.
    task::CMainThreadTaskConsumer mainConsumer;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        work();
        done = true;
    });
    // Serving has to go on while work runs, because work may itself be waiting for a task it
    // posted here. The loop gives up after 30 seconds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done && std::chrono::steady_clock::now() < deadline) {
        mainConsumer.process(false);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The worker refers to work and done in this stack frame, so it has to end before the function
    // returns. Reading done after the join also counts work that finished after the loop's last
    // check.
    worker.join();
    return done;
}

// A line with exactly this text and hint.
inline bool hasLine(const qxtest::RecordingLogger& log, const std::string& text, const std::string& hint) {
    for (const auto& line : log.lines())
        if (line.text == text && line.hint == hint) return true;
    return false;
}

// The cast is unchecked, so pass only textures made by CTestNullDriver or built directly as
// CRecordingTexture; null gives null. The result holds no reference and is valid only while an
// owner keeps the texture.
inline CRecordingTexture* recording(const boost::intrusive_ptr<ITexture>& texture) {
    return static_cast<CRecordingTexture*>(texture.get());
}

// A read file over a copy of the bytes that counts its reads.
class CCountingReadFile : public io::IReadFile {
public:
    CCountingReadFile(Bytes bytes, std::string name) : m_bytes(std::move(bytes)), m_name(std::move(name)) {}

    // Delivers at most what is left: with 10 bytes and the position at 8, a request for 4 returns
    // 2 and the next one returns 0. A call that delivers nothing is counted too.
    s32 read(void* buffer, u32 sizeToRead) override {
        ++Reads;
        // The position never passes the size, since read advances by at most what is left and seek
        // rejects targets beyond the end, so this unsigned subtraction cannot wrap.
        const u64 left = m_bytes.size() - m_pos;
        const u32 count = static_cast<u32>(std::min<u64>(left, sizeToRead));
        if (count) std::memcpy(buffer, m_bytes.data() + m_pos, count);
        m_pos += count;
        return static_cast<s32>(count);
    }
    // Refused outright, so bytes can be had only through read, where they are counted.
    bool readAsync(void*, u32, s32, io::ReadAsyncCallback, void*) override { return false; }
    // The end itself is a valid target; anything before the start or past the end fails and leaves
    // the position alone. From position 8 of 10 bytes, a relative 2 succeeds and a relative 3 does
    // not.
    bool seek(s32 finalPos, bool relativeMovement = false) override {
        const s64 target = relativeMovement ? static_cast<s64>(m_pos) + finalPos : finalPos;
        if (target < 0 || target > static_cast<s64>(m_bytes.size())) return false;
        m_pos = static_cast<size_t>(target);
        return true;
    }
    io::IReadFile* clone(bool) override { return nullptr; }
    s32 getSize() const override { return static_cast<s32>(m_bytes.size()); }
    s32 getPos() const override { return static_cast<s32>(m_pos); }
    const char* getPathName() const override { return m_name.c_str(); }
    const char* getFileName() const override { return m_name.c_str(); }

    int Reads = 0;

private:
    Bytes m_bytes;
    std::string m_name;
    size_t m_pos = 0;
};

// "RAWT" files: the tag, then format, type, width, height, depth, mip flag, level-0 pitch and
// face skip as 32-bit words, then the texel data.
constexpr u32 RawHeaderBytes = 36;

// The defaults describe a single-level 4 x 4 texture, so a test sets just the fields it is about.
// Texel data is not part of this and has to be appended after rawHeader.
struct SRawLayout {
    E_PIXEL_FORMAT Format = EPF_R8G8B8A8;
    E_TEXTURE_TYPE Type = ETT_2D;
    u32 Width = 4;
    u32 Height = 4;
    u32 Depth = 1;
    bool Mips = false;
    u32 Level0Pitch = 0;
    u32 FaceSkip = 0;
};

// Lowest byte first whatever the host's order: 0x0204 is stored as 04 02 00 00. getWord reverses
// this.
inline void putWord(Bytes& bytes, u32 value) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<u8>(value >> (8 * i)));
}

// A u8 promotes to int, where a top byte of 0x80 or more shifted by 24 would not fit, hence the
// cast before that shift.
inline u32 getWord(const u8* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<u32>(p[3]) << 24; }

// Four tag bytes and eight words give 4 + 8 * 4 = 36, which is RawHeaderBytes. The order of the
// words fixes the offsets CRawTextureLoader reads, from the format at 4 to the pitch at 28 and the
// face skip at 32, so both sides have to change together.
inline Bytes rawHeader(const SRawLayout& layout) {
    Bytes bytes = {'R', 'A', 'W', 'T'};
    for (u32 v : {static_cast<u32>(layout.Format), static_cast<u32>(layout.Type), layout.Width, layout.Height, layout.Depth,
                  layout.Mips ? 1u : 0u, layout.Level0Pitch, layout.FaceSkip})
        putWord(bytes, v);
    return bytes;
}

class CRawFileInfo : public ITextureFileInfo {
public:
    CRawFileInfo(u32 dataSize, u32 level0Pitch, u32 faceSkip, bool native = true)
        : m_dataSize(dataSize), m_level0Pitch(level0Pitch), m_faceSkip(faceSkip), m_native(native) {}
    u32 getDataSize() const override { return m_dataSize; }
    u32 getLevelPitch(u32 level) const override { return level == 0 ? m_level0Pitch : 0; }
    u32 getFaceSkip() const override { return m_faceSkip; }
    bool isNativeByteOrder() const override { return m_native; }
    bool isFlipped() const override { return false; }

private:
    u32 m_dataSize, m_level0Pitch, m_faceSkip;
    bool m_native;
};

// Texture loader of "RAWT" files; counts what it is asked.
class CRawTextureLoader : public IImageLoader {
public:
    bool isALoadableFileExtension(const c8* fileName) const override {
        ++ExtensionQuestions;
        return std::strstr(fileName, ".rawt") != nullptr;
    }
    // Reads from the current position without seeking, so the caller must have placed the file at
    // the tag. The position is left behind the bytes read.
    bool isALoadableFileFormat(io::IReadFile* file) const override {
        ++FormatQuestions;
        u8 tag[4] = {};
        return file->read(tag, 4) == 4 && std::memcmp(tag, "RAWT", 4) == 0;
    }
    CImage* loadImage(io::IReadFile*) const override { return nullptr; }
    bool isATextureLoader() const override { return true; }
    // Rewinds first, since a format check may have moved the file. A short file, a wrong tag or a
    // format word from EPF_UNKNOWN up fails before desc is touched.
    bool loadTextureHeader(io::IReadFile* file, STextureDesc& desc) const override {
        u8 header[RawHeaderBytes];
        if (!file->seek(0) || file->read(header, RawHeaderBytes) != static_cast<s32>(RawHeaderBytes)) return false;
        if (std::memcmp(header, "RAWT", 4) != 0 || getWord(header + 4) >= EPF_UNKNOWN) return false;
        desc.Format = getWord(header + 4);
        desc.Type = getWord(header + 8);
        desc.Width = getWord(header + 12);
        desc.Height = getWord(header + 16);
        desc.Depth = getWord(header + 20);
        desc.HasMipMaps = getWord(header + 24) != 0;
        desc.Layout = ETL_LINEAR;
        return true;
    }
    // Reads the header again for the pitch and face skip, which loadTextureHeader does not pass
    // on. That also leaves the file at the first texel byte when readTextureData takes over.
    bool loadTextureData(io::IReadFile* file, ITexture* texture, const STextureDesc& fileDesc, bool,
                         s32) const override {
        u8 header[RawHeaderBytes];
        if (!file->seek(0) || file->read(header, RawHeaderBytes) != static_cast<s32>(RawHeaderBytes)) return false;
        // The whole header was just read, so the size is at least 36 and the subtraction cannot
        // wrap; a 100-byte file leaves 64 bytes of texels.
        const CRawFileInfo info(static_cast<u32>(file->getSize()) - RawHeaderBytes, getWord(header + 28),
                                getWord(header + 32));
        return readTextureData(file, info, fileDesc, texture);
    }

    mutable int ExtensionQuestions = 0;
    mutable int FormatQuestions = 0;
};

// An image loader that answers by a tag and makes a 2 x 2 R8G8B8A8 image of the tag's byte 4.
class CTaggedImageLoader : public IImageLoader {
public:
    // The journal is borrowed, may be null and must outlive the loader. Loaders sharing one
    // journal show the order in which they were asked.
    CTaggedImageLoader(std::string tag, std::string extension, std::vector<std::string>* journal)
        : m_tag(std::move(tag)), m_extension(std::move(extension)), m_journal(journal) {}

    bool isALoadableFileExtension(const c8* fileName) const override {
        if (m_journal) m_journal->push_back(m_tag + ":ext");
        return std::strstr(fileName, m_extension.c_str()) != nullptr;
    }
    bool isALoadableFileFormat(io::IReadFile* file) const override {
        // The position is noted before the read moves it, which shows whether the caller rewound
        // the file between two loaders.
        if (m_journal) m_journal->push_back(m_tag + ":fmt@" + std::to_string(file->getPos()));
        char tag[4] = {};
        const bool match = file->read(tag, 4) == 4 && std::memcmp(tag, m_tag.data(), 4) == 0;
        return match;
    }
    CImage* loadImage(io::IReadFile* file) const override {
        if (m_journal) m_journal->push_back(m_tag + ":load@" + std::to_string(file->getPos()));
        u8 bytes[5] = {};
        file->seek(0);
        // A tag followed by the byte 0x7F gives an image filled with 0x7F; a file shorter than
        // five bytes gives one filled with zeros.
        const u8 value = file->read(bytes, 5) == 5 ? bytes[4] : 0;
        auto* image = new CImage(EPF_R8G8B8A8, core::dimension2d<u32>(2, 2));
        std::memset(image->Data, value, image->DataSize);
        return image;
    }

private:
    std::string m_tag;
    std::string m_extension;
    std::vector<std::string>* m_journal;
};

} // namespace texmgrtest
