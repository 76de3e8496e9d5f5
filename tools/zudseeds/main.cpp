// Writes seed inputs for the sound engine's fuzz targets, and the test tones that the
// build encodes into Ogg Vorbis and Musepack fixtures.
// Usage: zudseeds [kind] <dir>; without a kind, the folder's name is the kind
// (zud_wav, zud_adpcm, zud_archive, tone).
#include "ZudFileWriters.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

using namespace zudfiles;

namespace {

// Generates small sound files, raw ADPCM blocks and archives in memory and saves each under a
// fixed name. main settles the directory and the kind, then calls one write function for that
// kind; these get their bytes from the zudfiles helpers and store them through writeFile. Each
// function collects the results in one flag, which main turns into the exit code.
bool writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A file that could not be opened leaves the stream failed, so the write does nothing and the
    // result is false.
    return static_cast<bool>(f);
}

// frames is used twice, for the length of the tone and as the count handed to wavImaAdpcm, so the
// two agree.
std::string adpcmFile(int channels, int blockAlign, std::uint32_t frames) {
    const auto tone = sineTone(frames, channels, 22050, 440.0);
    return wavImaAdpcm(channels, 22050, blockAlign, ImaAdpcmEncoder::encode(tone, channels, blockAlign), frames);
}

bool writeWavSeeds(const std::filesystem::path& dir) {
    // &= on bool does not short-circuit, so the remaining files are still written after one fails;
    // && would skip them.
    bool ok = true;
    ok &= writeFile(dir / "pcm_mono16.wav", wavPcm16(1, 22050, sineTone(300, 1, 22050, 440.0)));
    ok &= writeFile(dir / "pcm_stereo16.wav", wavPcm16(2, 44100, sineTone(200, 2, 44100, 440.0)));
    std::string pcm8;
    // Eight-bit WAV samples are unsigned with 128 as silence. The ramp runs from 128 to 252 and
    // restarts every 32 samples, so it stays within a byte.
    for (int i = 0; i < 100; ++i) pcm8 += static_cast<char>(128 + (i % 32) * 4);
    ok &= writeFile(dir / "pcm_mono8.wav", riffWave(chunk("fmt ", fmtPayload(1, 1, 8000, 1, 8)) + chunk("data", pcm8)));
    const std::string a = pcm16Bytes(sineTone(50, 2, 22050, 300.0));
    const std::string b = pcm16Bytes(sineTone(70, 2, 22050, 600.0));
    // The LIST payload is seven bytes long, an odd size, after which RIFF calls for a pad byte
    // before the next chunk. The fourth fmtPayload argument is the frame size: two channels of two
    // bytes make 4.
    ok &= writeFile(dir / "pcm_two_data.wav",
                    riffWave(chunk("fmt ", fmtPayload(1, 2, 22050, 4, 16)) + chunk("data", a) +
                             chunk("LIST", "INFOodd") + chunk("data", b)));
    ok &= writeFile(dir / "adpcm_mono.wav", adpcmFile(1, 256, 1200));
    ok &= writeFile(dir / "adpcm_stereo.wav", adpcmFile(2, 512, 1000));
    ok &= writeFile(dir / "adpcm_no_fact.wav",
                    wavImaAdpcm(1, 22050, 36, ImaAdpcmEncoder::encode(sineTone(130, 1, 22050, 440.0), 1, 36), 130, false));
    ok &= writeFile(dir / "not_riff.wav", chunk("fmt ", fmtPayload(1, 1, 8000, 2, 16)) + chunk("data", "abcd"));
    // The 64 samples alone take 128 bytes, so a cut at 70 falls before the data ends.
    ok &= writeFile(dir / "truncated.wav", wavPcm16(1, 8000, sineTone(64, 1, 8000, 200.0)).substr(0, 70));
    return ok;
}

// Each seed: channels (1 byte), block align (2 bytes), then blocks of that size.
bool writeAdpcmSeeds(const std::filesystem::path& dir) {
    bool ok = true;
    // A standard mono block of 256 bytes holds 505 frames: one in the 4-byte header and two in
    // each of the other 252 bytes. So 1010 frames fill two blocks, while 200 frames at block size
    // 36, with 65 per block, run into a fourth.
    const struct {
        const char* name;
        int channels;
        int blockAlign;
        std::uint32_t frames;
    } seeds[] = {{"mono256", 1, 256, 1010}, {"stereo512", 2, 512, 505}, {"mono36", 1, 36, 200},
                 {"quad128", 4, 128, 100}, {"eight64", 8, 64, 30}};
    for (const auto& s : seeds) {
        const std::string blocks = ImaAdpcmEncoder::encode(sineTone(s.frames, s.channels, 22050, 500.0), s.channels, s.blockAlign);
        ok &= writeFile(dir / (std::string(s.name) + ".bin"),
                        std::string(1, static_cast<char>(s.channels)) + le16(static_cast<std::uint16_t>(s.blockAlign)) + blocks);
    }
    return ok;
}

bool writeArchiveSeeds(const std::filesystem::path& dir) {
    bool ok = true;
    const std::string wav = wavPcm16(1, 8000, sineTone(40, 1, 8000, 300.0));
    ok &= writeFile(dir / "plain.bin", zipArchive({{"sfx/Engine.WAV", wav}, {"music/theme.ogg", "OggS-not-really"}}));
    ZipMember own{"own.wav", wav};
    own.signature = 0x05044C51;
    ok &= writeFile(dir / "own_signature.bin", zipArchive({own, {"second.raw", "0123456789"}}));
    ZipMember described{"described.raw", "described bytes"};
    described.descriptor = true;
    // The literal is split because a to d are hex digits and would join the escape before them.
    // The size of 8 keeps the zero bytes.
    described.extra = std::string("\x01\x00\x04\x00" "abcd", 8);
    ok &= writeFile(dir / "descriptor.bin", zipArchive({described}));
    ZipMember deflated{"packed.raw", "not really deflated"};
    deflated.method = 8;
    // Method 8 means deflate in a ZIP archive, but the content is plain text. The other two
    // members share a base name that differs only in case, in different folders.
    ok &= writeFile(dir / "deflated.bin", zipArchive({deflated, {"a/Dup.raw", "first"}, {"b/dup.raw", "second"}}));
    ok &= writeFile(dir / "damaged.bin", zipArchive({{"ok.raw", "fine"}}, false) + "garbage" + zipArchive({{"lost.raw", "x"}}));
    return ok;
}

bool writeTones(const std::filesystem::path& dir) {
    bool ok = true;
    ok &= writeFile(dir / "tone_mono22050.wav", wavPcm16(1, 22050, sineTone(22050, 1, 22050, 440.0)));
    ok &= writeFile(dir / "tone_stereo44100.wav", wavPcm16(2, 44100, sineTone(44100, 2, 44100, 440.0)));
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: zudseeds [kind] <dir>\n");
        return 2;
    }
    const std::filesystem::path dir = argv[argc - 1];
    // With a single argument the last path component is the kind. A trailing slash makes that
    // component empty, which ends as an unknown kind.
    const std::string kind = argc >= 3 ? argv[1] : dir.filename().string();
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // Needs no initial value, since each branch below either sets it or returns.
    bool ok;
    if (kind == "zud_wav")
        ok = writeWavSeeds(dir);
    else if (kind == "zud_adpcm")
        ok = writeAdpcmSeeds(dir);
    else if (kind == "zud_archive")
        ok = writeArchiveSeeds(dir);
    else if (kind == "tone")
        ok = writeTones(dir);
    else {
        std::fprintf(stderr, "zudseeds: unknown kind %s\n", kind.c_str());
        return 2;
    }
    if (!ok) {
        std::fprintf(stderr, "zudseeds: could not write into %s\n", dir.string().c_str());
        return 1;
    }
    return 0;
}
