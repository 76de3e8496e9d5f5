// The name rules of the track's texture preload: which file a listed texture name stands for on
// this device and under which key it is registered, and the small string cutter the track's
// graphics set-up shares.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct TrackTextureFlags {
    bool twoBit = false;      // 2-bit compressed variants
    bool television = false;  // television-output variants
    bool smallScreen = false; // low-resolution and marker-free variants
    int deviceModel = 0;      // 12: the double-resolution tablets
    int trackIndex = 0;
};

// Asks the texture manager for a file under a key; true when it yields a texture.
using TrackTextureProbe = std::function<bool(const std::string& file, const std::string& key)>;

// The key of a name: 'a' to 'z' become upper case, every other byte stays.
std::string TrackTextureKey(const std::string& name);

// Runs the rules on one listed name: each probe and the final request go through probe, in order.
void PreloadTrackTextureName(const std::string& listed, const TrackTextureFlags& flags, const TrackTextureProbe& probe);

// Appends the pieces of text between delimiters to out (an empty piece between two delimiters
// stays, a trailing delimiter adds none) and returns it.
std::vector<std::string>& SplitString(std::vector<std::string>& out, const std::string& text, char delimiter);
