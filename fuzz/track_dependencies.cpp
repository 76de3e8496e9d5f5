// Track dependency lists over arbitrary bytes: the input opened as the track's archive (its
// "dependancies.txt" read into texture names), and read as the list itself. Every name kept holds
// ".tga" and at most 511 characters.
#include "track/TrackScene.h"

#include "IReadFile.h"

#include <boost/intrusive_ptr.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using namespace zorvik;

namespace {

void check(const std::vector<std::string>& names) {
    for (const std::string& name : names)
        if (name.size() > static_cast<size_t>(TrackScene::kDependencyLineMax) || name.find(".tga") == std::string::npos)
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 22)) return 0;
    std::vector<uint8_t> copy(data, data + size);
    boost::intrusive_ptr<io::IReadFile> file(
        io::createMemoryReadFile(copy.data(), static_cast<s32>(copy.size()), "Track.bdae", false), false);
    check(ReadTrackDependencies(file.get()));
    check(ParseTrackDependencies(data, size));
    return 0;
}
