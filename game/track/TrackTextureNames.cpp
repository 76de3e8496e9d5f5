/*
 * Turns one listed texture name into a sequence of file requests, from the preferred device
 * variant down to the name itself. Two strings travel through the rules: the file to ask for and
 * the name its key is made from, and they may differ on purpose. The small-screen rules stop at
 * the first probe that succeeds; otherwise the last request is made and its result ignored.
 */
#include "track/TrackTextureNames.h"

namespace {

constexpr size_t kTwoBitMinLength = 6;
constexpr int kDoubleResModel = 12;
constexpr int kLastTelevisionTrack = 1;
// The no-mip-map marker and the character after it.
constexpr size_t kMarkerCut = 9;

bool replaceFirst(std::string& text, const char* from, const char* to) {
    const size_t at = text.find(from);
    if (at == std::string::npos) return false;
    text.replace(at, std::char_traits<char>::length(from), to);
    return true;
}

// The name without the marker at p and the character after it; a marker at the very end goes
// alone.
std::string withoutMarker(const std::string& name, size_t p) {
    // With "wall_nomipmap_a.tga" and p = 5, rest is 14 and the result is "wall_a.tga".
    const size_t rest = p + kMarkerCut;
    return name.substr(0, p) + (rest < name.size() ? name.substr(rest) : std::string());
}

} // namespace

std::string TrackTextureKey(const std::string& name) {
    std::string key = name;
    for (char& c : key)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return key;
}

void PreloadTrackTextureName(const std::string& listed, const TrackTextureFlags& flags,
                             const TrackTextureProbe& probe) {
    std::string file = listed;
    std::string keyBase = listed;

    if (flags.twoBit && file.size() >= kTwoBitMinLength) {
        if (file.find("pvrtc4") != std::string::npos) {
            replaceFirst(file, "pvrtc4", "pvrtc2");
            replaceFirst(keyBase, "pvrtc4", "pvrtc2");
        } else if (file.find("PVRTC4") != std::string::npos) {
            replaceFirst(file, "PVRTC4", "PVRTC2");
            replaceFirst(keyBase, "PVRTC4", "PVRTC2");
        }
    }

    // Only file gets the prefix, so "tv_road.tga" is still requested under the key "ROAD.TGA" and
    // users of the listed name find it.
    if (flags.television && flags.trackIndex <= kLastTelevisionTrack) file = "tv_" + file;

    if (flags.deviceModel == kDoubleResModel) {
        const size_t dot = file.find('.');
        std::string doubled = file;
        // The suffix goes before the first dot: "road.tga" becomes "road_x2.tga". A hit doesn't
        // end the rules; the doubled name replaces file for the steps below.
        doubled.insert(dot == std::string::npos ? doubled.size() : dot, "_x2");
        if (probe(doubled, TrackTextureKey(doubled))) file = doubled;
    }

    if (flags.smallScreen) {
        size_t p = file.find("NOMIPMAP");
        // A marker at position 0 doesn't count, since removing it would leave no name in front.
        if (p == std::string::npos || p == 0) p = file.find("nomipmap");
        const bool marker = p != std::string::npos && p > 0;
        if (flags.twoBit) {
            const std::string low = "lowRes_" + file;
            // Set before the probe, so it outlives a miss: if nothing later replaces it, "a.tga"
            // is finally requested under "LOWRES_A.TGA".
            keyBase = low;
            if (probe(low, TrackTextureKey(low))) return;
            if (marker) {
                const std::string lowPlain = "lowRes_" + withoutMarker(file, p);
                keyBase = lowPlain;
                if (probe(lowPlain, TrackTextureKey(lowPlain))) return;
            }
        }
        if (marker) {
            const std::string plain = withoutMarker(file, p);
            keyBase = plain;
            if (probe(plain, TrackTextureKey(plain))) return;
        }
    }

    probe(file, TrackTextureKey(keyBase));
}

std::vector<std::string>& SplitString(std::vector<std::string>& out, const std::string& text, char delimiter) {
    size_t start = 0;
    // Stopping at the end of the text is what drops a trailing empty piece: "a,,b," gives "a", ""
    // and "b", and an empty text adds nothing.
    while (start < text.size()) {
        const size_t end = text.find(delimiter, start);
        if (end == std::string::npos) {
            out.push_back(text.substr(start));
            break;
        }
        out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}
