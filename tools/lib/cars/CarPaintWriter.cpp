/*
 * Turns paint layouts into JSON texture descriptions for writeTextureImage, and turns a "decals"
 * description into packed decal bytes. For decals, readDecalSet checks the JSON and fills a
 * DecalSetDescription, and buildDecalData then packs that structure without checking it again, so
 * it relies on the ranges readDecalSet enforces. The atlas images are written separately from the
 * same JSON object. Paint layouts are given as fractions of the image, so one set of constants
 * serves both the 512 and the 256 pixel images. The only state kept between calls is the list of
 * already painted files in writeCarPaintImages.
 */
#include "cars/CarPaintWriter.h"

#include "TextureGenerator.h"
#include "ToolSupport.h"

#include <filesystem>

namespace qxtools::cars {

namespace {

Json::Value colour(int r, int g, int b, int a = 255) {
    Json::Value c(Json::arrayValue);
    for (int v : {r, g, b, a}) c.append(v);
    return c;
}

Json::Value point(double u, double v) {
    Json::Value p(Json::arrayValue);
    p.append(u);
    p.append(v);
    return p;
}

Json::Value rect(const Json::Value& c, double u0, double v0, double u1, double v1) {
    Json::Value l(Json::objectValue);
    l["type"] = "rect";
    l["color"] = c;
    l["from"] = point(u0, v0);
    l["to"] = point(u1, v1);
    return l;
}

// Layout of the body texture in u, v: a trim border, the main colour, a stripe of colour 1 and a
// lower band of colour 2.
// The body image's areas (docs/car-models.md): both sides above v 0.57 (their shoulder line near
// v 0.15), the top (bonnet, roof, boot) from v 0.60, its centre line at v 0.785; the glass patch
// in the right border.
constexpr double kTrim = 0.03;
constexpr double kTopStripes[2][2] = {{0.745, 0.772}, {0.798, 0.825}};
constexpr double kPinstripe[2] = {0.15, 0.20};
constexpr double kSill[2] = {0.47, 0.57};
// In the order u0, v0, u1, v1. The left edge at 0.975 lies inside the right trim border, which
// starts at 0.97, so the mask leaves the glass black and no paint colour reaches it.
constexpr double kGlass[4] = {0.975, 0.3, 1.0, 0.7};

// The base image: mid-grey (the paint colours come out as they are) with a soft highlight band,
// the trim border dark.
Json::Value baseImage(int size) {
    Json::Value d(Json::objectValue);
    d["width"] = size;
    d["height"] = size;
    Json::Value fill(Json::objectValue);
    fill["type"] = "fill";
    fill["color"] = colour(128, 128, 128);
    d["layers"].append(fill);
    Json::Value band(Json::objectValue);
    band["type"] = "linearGradient";
    // Alpha rises from 0 to 40 of 255 and falls back, so the white adds at most about 16 percent
    // and fades out at both ends.
    band["colors"].append(colour(255, 255, 255, 0));
    band["colors"].append(colour(255, 255, 255, 40));
    band["colors"].append(colour(255, 255, 255, 0));
    d["layers"].append(band);
    const Json::Value trim = colour(40, 40, 44);
    d["layers"].append(rect(trim, 0, 0, 1, kTrim));
    d["layers"].append(rect(trim, 0, 1 - kTrim, 1, 1));
    d["layers"].append(rect(trim, 0, 0, kTrim, 1));
    d["layers"].append(rect(trim, 1 - kTrim, 0, 1, 1));
    // Comes after the right trim strip because the two overlap; in the other order the trim would
    // cover the glass.
    d["layers"].append(rect(colour(22, 30, 44), kGlass[0], kGlass[1], kGlass[2], kGlass[3]));
    return d;
}

// The mask: green for colour 0, red for colour 1, blue for colour 2, opaque black unpainted.
Json::Value maskImage(int size) {
    Json::Value d(Json::objectValue);
    d["width"] = size;
    d["height"] = size;
    // Black covers the whole image first, and the green that follows stops kTrim short of each
    // edge, which leaves the border unpainted. The red and blue areas replace green, so they must
    // come after it.
    d["layers"].append(rect(colour(0, 0, 0), 0, 0, 1, 1));
    d["layers"].append(rect(colour(0, 255, 0), kTrim, kTrim, 1 - kTrim, 1 - kTrim));
    for (const auto& stripe : kTopStripes) d["layers"].append(rect(colour(255, 0, 0), kTrim, stripe[0], 1 - kTrim, stripe[1]));
    d["layers"].append(rect(colour(255, 0, 0), kTrim, kPinstripe[0], 1 - kTrim, kPinstripe[1]));
    d["layers"].append(rect(colour(0, 0, 255), kTrim, kSill[0], 1 - kTrim, kSill[1]));
    return d;
}

// Reads one bounded integer from a JSON list. The type and size tests come before the indexing, so
// a short list or a non-list gives false. The value is stored before its range is tested, so out
// may hold a rejected number when the result is false.
bool intAt(const Json::Value& list, Json::ArrayIndex i, int min, int max, int& out) {
    if (!list.isArray() || i >= list.size() || !list[i].isInt()) return false;
    out = list[i].asInt();
    return out >= min && out <= max;
}

} // namespace

// Multi-byte counts come before the records they describe, so the sections must stay in this
// order. The field widths set the limits: an image id and a frame's placement count take one byte
// each, the total placement count two.
std::string buildDecalData(const DecalSetDescription& set) {
    std::string out;
    putU16(out, 0);
    putU32(out, 0);
    for (size_t id = 0; id < set.images.size(); ++id) {
        // The length includes the closing zero byte, so "ab" is written as 3. Even an empty name
        // would give 1, which keeps the length of 0 free to end the list.
        putU32(out, static_cast<uint32_t>(set.images[id].size() + 1));
        out += set.images[id];
        out += '\0';
        putU32(out, static_cast<uint32_t>(id));
    }
    putU32(out, 0);
    putU16(out, static_cast<uint32_t>(set.modules.size()));
    for (const DecalModuleRecord& m : set.modules) {
        putU8(out, static_cast<uint32_t>(m.image));
        for (int v : {m.x, m.y, m.width, m.height}) putU16(out, static_cast<uint32_t>(v));
    }
    size_t placements = 0;
    for (const auto& frame : set.frames) placements += frame.size();
    putU16(out, static_cast<uint32_t>(placements));
    for (const auto& frame : set.frames)
        for (const DecalPlacementRecord& p : frame) {
            putU8(out, static_cast<uint32_t>(p.module));
            putU16(out, static_cast<uint32_t>(p.x));
            putU16(out, static_cast<uint32_t>(p.y));
            // The module's upper two bits share this byte with the flags, in bits 6 and 7. Module
            // 600 with flags 5 gives 88 as the low byte above and 2 * 64 + 5 = 133 here.
            putU8(out, static_cast<uint32_t>((p.flags & 0x7) | ((p.module >> 8) & 0x3) << 6));
        }
    putU16(out, static_cast<uint32_t>(set.frames.size()));
    size_t first = 0;
    for (const auto& frame : set.frames) {
        putU8(out, static_cast<uint32_t>(frame.size()));
        putU8(out, 0);
        // Index of the frame's first placement in the shared list. Frames of 3, 2 and 4 placements
        // get 0, 3 and 5, which holds only while this loop and the placement loop visit the frames
        // in the same order.
        putU16(out, static_cast<uint32_t>(first));
        first += frame.size();
    }
    out.append(set.frames.size() * 4, '\0');
    return out;
}

// Stops at the first error, and out then keeps whatever was read up to that point, so use it only
// after a true result.
bool readDecalSet(const Json::Value& decals, DecalSetDescription& out, std::string* error) {
    out = DecalSetDescription();
    if (!decals.isObject()) return fail(error, "\"decals\" must be an object");
    const Json::Value& images = decals["images"];
    if (!images.isArray() || images.empty() || images.size() > 256)
        return fail(error, "\"decals\": \"images\" lists 1 to 256 atlas names");
    for (const Json::Value& name : images) {
        if (!name.isString() || name.asString().empty()) return fail(error, "\"decals\": an image name must be a text");
        out.images.push_back(name.asString());
    }
    const Json::Value& modules = decals["modules"];
    if (!modules.isArray() || modules.size() > 1024) return fail(error, "\"decals\": \"modules\" lists at most 1024 modules");
    for (Json::ArrayIndex i = 0; i < modules.size(); ++i) {
        DecalModuleRecord m;
        // The image index is checked against the list read above, so images must be read before
        // modules. The size test at the end refuses extra elements, which intAt does not notice.
        if (!intAt(modules[i], 0, 0, static_cast<int>(out.images.size()) - 1, m.image) ||
            !intAt(modules[i], 1, 0, 32767, m.x) || !intAt(modules[i], 2, 0, 32767, m.y) ||
            !intAt(modules[i], 3, 1, 32767, m.width) || !intAt(modules[i], 4, 1, 32767, m.height) ||
            modules[i].size() != 5)
            return fail(error, "\"decals\": module " + std::to_string(i) +
                                   " is [image, x, y, width, height] with a listed image and a positive size");
        out.modules.push_back(m);
    }
    const Json::Value& frames = decals["frames"];
    if (!frames.isArray() || frames.size() > 65535) return fail(error, "\"decals\": \"frames\" must be a list");
    size_t placements = 0;
    for (Json::ArrayIndex f = 0; f < frames.size(); ++f) {
        if (!frames[f].isArray() || frames[f].size() > 255)
            return fail(error, "\"decals\": frame " + std::to_string(f) + " lists at most 255 placements");
        auto& frame = out.frames.emplace_back();
        for (const Json::Value& p : frames[f]) {
            DecalPlacementRecord s;
            // With no modules the upper bound is -1, so every placement is refused and only empty
            // frames pass.
            if (!intAt(p, 0, 0, static_cast<int>(out.modules.size()) - 1, s.module) || !intAt(p, 1, -32768, 32767, s.x) ||
                !intAt(p, 2, -32768, 32767, s.y) || !intAt(p, 3, 0, 7, s.flags) || p.size() != 4)
                return fail(error, "\"decals\": a placement of frame " + std::to_string(f) +
                                       " is [module, x, y, flags] with a listed module and flags 0 to 7");
            frame.push_back(s);
        }
        placements += frame.size();
    }
    // The total and each frame's first index are written in 16 bits. The limit per frame is not
    // enough: 258 frames of 255 placements already make 65790.
    if (placements > 65535) return fail(error, "\"decals\": more than 65535 placements");
    return true;
}

bool writeDecalAtlases(const Json::Value& decals, const std::string& dir, std::string* error) {
    const Json::Value& atlases = decals["atlases"];
    if (!atlases.isObject()) return fail(error, "\"decals\": \"atlases\" must map image names to descriptions");
    std::error_code ec;
    // The error code overload keeps a failure here from throwing; ec itself is not read.
    std::filesystem::create_directories(dir, ec);
    for (const std::string& name : atlases.getMemberNames()) {
        std::string inner;
        if (!writeTextureImage(atlases[name], (std::filesystem::path(dir) / name).string(), &inner))
            return fail(error, "decal atlas " + name + ": " + inner);
    }
    return true;
}

// The order matters to writeCarPaintImages, which picks the picture by position: even entries are
// bodies, odd ones masks, and the last two are the small pair.
std::vector<std::string> carPaintImageNames(const std::string& baseName) {
    return {baseName + "_Body.tga", baseName + "_mask.tga", baseName + "_Body_low.tga", baseName + "_mask_low.tga"};
}

bool writeCarPaintImages(const std::string& baseName, const std::string& dir, std::string* error) {
    const std::vector<std::string> names = carPaintImageNames(baseName);
    // Every car has the same four images under its own names: each is painted once and copied
    // while the first file written stays.
    static std::string written[4];
    for (int k = 0; k < 4; ++k) {
        const std::string path = (std::filesystem::path(dir) / names[static_cast<size_t>(k)]).string();
        std::error_code ec;
        // The remembered file may have been deleted since it was painted, so its existence is
        // tested each time. If it is gone or the copy fails, the image is painted again and its
        // path becomes the new source.
        if (!written[k].empty() && std::filesystem::exists(written[k], ec)) {
            // Source and target are the same file, so there is nothing to copy; copy_file would
            // report an error for it.
            if (written[k] == path) continue;
            std::filesystem::copy_file(written[k], path, std::filesystem::copy_options::overwrite_existing, ec);
            if (!ec) continue;
        }
        const Json::Value image = k % 2 == 0 ? baseImage(k < 2 ? 512 : 256) : maskImage(k < 2 ? 512 : 256);
        if (!writeTextureImage(image, path, error)) return false;
        written[k] = path;
    }
    return true;
}

} // namespace qxtools::cars
