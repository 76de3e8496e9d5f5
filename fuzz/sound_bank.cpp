// Fuzz target: a sound bank description read and every member generated (with a small cap on
// the sound made), then packed into the archive; an error is fine, a crash or a wrong archive is not.
#include "SoundBankWriter.h"
#include "scene/EffectCompiler.h"

#include <json/json.h>

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Read as the content tool reads a description file.
    Json::Value description;
    std::string error;
    if (!qxtools::scene::parseJsonText(std::string(reinterpret_cast<const char*>(data), size), description, &error)) {
        if (error.empty()) __builtin_trap();
        return 0;
    }
    std::vector<qxtools::soundbank::Member> members;
    if (!qxtools::soundbank::readSoundBank(description, "/nonexistent-sound-folder", members, &error, 4.0)) {
        if (error.empty()) __builtin_trap();
        return 0;
    }
    const std::string archive = qxtools::soundbank::soundBankArchive(members);
    std::size_t expected = 22;
    for (const auto& m : members) expected += 30 + m.name.size() + m.bytes.size();
    if (archive.size() != expected) __builtin_trap();
    return 0;
}
