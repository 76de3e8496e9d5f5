/*
 * Packs the JSON description of a fixed-function pass into one vertex word and 17 fragment words:
 * four for each of four texture units, then one of shared flags. packFixedFunctionKeys() gives the
 * units their defaults, then either copies raw words or lets Packer overwrite the fields that the
 * source names. The shifts and widths passed to setBits() define the binary layout. Once a unit's
 * fields are set, refreshDerivedFlags() recomputes two bits that summarise them; raw words skip
 * that step.
 */
#include "scene/FixedFunctionKeys.h"

#include "video/ERenderStateEnums.h"

#include <cstring>
#include <set>
#include <vector>

namespace qxtools::scene {

namespace {

using Names = std::vector<const char*>;

// In these tables the position of a name is the code that gets packed, and names are compared
// character for character. Reordering or respelling an entry changes what existing sources mean or
// makes them fail.
const Names kShadeModel = {"Flat", "Smooth"};
const Names kFogMode = {"None", "Linear", "Exp", "Exp2"};
const Names kHint = {"Fastest", "Nicest", "Don't Care"};
const Names kEnvMode = {"Modulate", "Replace", "Decal", "Blend", "Add", "Combine"};
// refreshDerivedFlags() tests codes 1 (Replace) and 4 (Interpolate) by number, so this order is
// tied to it.
const Names kCombineMode = {"Modulate", "Replace", "Add", "Add Signed", "Interpolate", "Substract", "DOT3 RGB"};
const Names kCombineSource = {"Texture", "Constant", "Previous", "Primary Color"};
const Names kCombineOperand = {"Source Color", "1 - Source Color", "Source Alpha", "1 - Source Alpha"};
const Names kTexGen = {"None", "Simple Sphere Map", "Sphere Map"};
// Code 7 (constant colour) has no name; it is given as the number 7.
const Names kColorGen = {"None",
                         "Skinned Mesh - ObjectSpace Directional Light",
                         "Skinned Mesh - ObjectSpace Point Light",
                         "ObjectSpace Directional Light",
                         "ObjectSpace Point Light",
                         "TangentSpace Directional Light",
                         "TangentSpace Point Light "};

// These must equal the table positions: "Blend" is entry 3 and "Combine" entry 5 of kEnvMode,
// "Texture" entry 0 and "Constant" entry 1 of kCombineSource.
constexpr uint32_t EnvModeBlend = 3;
constexpr uint32_t EnvModeCombine = 5;
constexpr uint32_t SourceTexture = 0;
constexpr uint32_t SourceConstant = 1;

// Checks values and packs them. The value readers write their result after the check, so a bad
// field leaves its bits in the word unchanged.
class Packer {
public:
    explicit Packer(std::string* error) : m_error(error) {}

    // Returns false so that callers can report and leave in one statement; with a null m_error the
    // text is dropped.
    bool fail(const std::string& where, const std::string& what) {
        if (m_error) *m_error = where + ": " + what;
        return false;
    }

    bool checkKeys(const Json::Value& v, const std::string& where, std::set<std::string> allowed) {
        if (!v.isObject()) return fail(where, "expected an object");
        for (const std::string& key : v.getMemberNames())
            if (!allowed.count(key)) return fail(where, "unknown field \"" + key + "\"");
        return true;
    }

    // A name of the table, or a number below limit (the table size unless given).
    bool enumValue(const Json::Value& v, const Names& names, const std::string& where, uint32_t& out,
                   uint32_t limit = 0) {
        if (!limit) limit = static_cast<uint32_t>(names.size());
        if (v.isString()) {
            for (size_t i = 0; i < names.size(); ++i)
                if (v.asString() == names[i]) {
                    out = static_cast<uint32_t>(i);
                    return true;
                }
            return fail(where, "unknown name \"" + v.asString() + "\"");
        }
        if (v.isUInt() && v.asUInt() < limit) {
            out = v.asUInt();
            return true;
        }
        return fail(where, "expected a name or a code");
    }

    bool boolValue(const Json::Value& v, const std::string& where, bool& out) {
        if (!v.isBool()) return fail(where, "expected true or false");
        out = v.asBool();
        return true;
    }

    bool uintValue(const Json::Value& v, const std::string& where, uint32_t max, uint32_t& out) {
        if (!v.isUInt() || v.asUInt() > max) return fail(where, "expected a number up to " + std::to_string(max));
        out = v.asUInt();
        return true;
    }

    // Copies the float's bits instead of converting its value, as the key words hold scales in
    // that form: 2 becomes 0x40000000.
    bool floatValue(const Json::Value& v, const std::string& where, uint32_t& bits) {
        if (!v.isNumeric()) return fail(where, "expected a number");
        const float f = v.asFloat();
        std::memcpy(&bits, &f, 4);
        return true;
    }

    // Replaces one field and keeps the others. With shift 4, width 3 and value 2 the mask is 0x70
    // and the field becomes 0x20. Bits of value beyond the width are cut off silently, so callers
    // check ranges first. Width must stay below 32, where the shift would be undefined.
    static void setBits(uint32_t& word, uint32_t shift, uint32_t width, uint32_t value) {
        const uint32_t mask = ((1u << width) - 1) << shift;
        word = (word & ~mask) | ((value << shift) & mask);
    }

    bool vertex(const Json::Value& v, uint32_t& word);
    bool unit(const Json::Value& v, const std::string& where, uint32_t* record);
    bool fragment(const Json::Value& source, uint32_t* block);

private:
    std::string* m_error;
};

// Named fields replace their bits and the rest keep what word held. From a zero word, LightCount 2
// and FogMode "Linear" give (2 << 4) | (1 << 12) = 0x1020.
bool Packer::vertex(const Json::Value& v, uint32_t& word) {
    const std::string where = "vertex";
    if (!checkKeys(v, where,
                   {"ColorMaterialEnable", "NormalizeEnable", "ShadeModel", "LightModelTwoSideEnable", "LightCount",
                    "FogMode", "FogHint", "TexGen", "ColorGen"}))
        return false;
    bool b = false;
    uint32_t n = 0;
    if (v.isMember("ColorMaterialEnable")) {
        if (!boolValue(v["ColorMaterialEnable"], where + ".ColorMaterialEnable", b)) return false;
        setBits(word, 0, 1, b);
    }
    if (v.isMember("NormalizeEnable")) {
        if (!boolValue(v["NormalizeEnable"], where + ".NormalizeEnable", b)) return false;
        setBits(word, 1, 1, b);
    }
    if (v.isMember("ShadeModel")) {
        if (!enumValue(v["ShadeModel"], kShadeModel, where + ".ShadeModel", n)) return false;
        setBits(word, 2, 1, n);
    }
    if (v.isMember("LightModelTwoSideEnable")) {
        if (!boolValue(v["LightModelTwoSideEnable"], where + ".LightModelTwoSideEnable", b)) return false;
        setBits(word, 3, 1, b);
    }
    if (v.isMember("LightCount")) {
        if (!uintValue(v["LightCount"], where + ".LightCount", 255, n)) return false;
        setBits(word, 4, 8, n);
    }
    if (v.isMember("FogMode")) {
        if (!enumValue(v["FogMode"], kFogMode, where + ".FogMode", n)) return false;
        setBits(word, 12, 2, n);
    }
    if (v.isMember("FogHint")) {
        if (!enumValue(v["FogHint"], kHint, where + ".FogHint", n)) return false;
        setBits(word, 14, 2, n);
    }
    if (v.isMember("TexGen")) {
        const Json::Value& list = v["TexGen"];
        if (!list.isArray() || list.size() > 4) return fail(where + ".TexGen", "expected up to 4 names");
        for (Json::ArrayIndex u = 0; u < list.size(); ++u) {
            if (!enumValue(list[u], kTexGen, where + ".TexGen[" + std::to_string(u) + "]", n)) return false;
            // Three bits per unit from bit 16: unit 2 lands in bits 22 to 24, and unit 3 ends at
            // bit 27, just under ColorGen.
            setBits(word, 16 + 3 * u, 3, n);
        }
    }
    if (v.isMember("ColorGen")) {
        if (!enumValue(v["ColorGen"], kColorGen, where + ".ColorGen", n, 8)) return false;
        setBits(word, 28, 3, n);
    }
    return true;
}

// Fills one four-word record: the mode, the packed combiner fields, then the RGB and alpha scales
// as float bits. record must already hold initTexEnv() values, because fields not named are left
// alone and still feed the derived flags.
bool Packer::unit(const Json::Value& v, const std::string& where, uint32_t* record) {
    if (!checkKeys(v, where, {"EnvMode", "RGBScale", "AlphaScale", "RGBMode", "AlphaMode", "CombinerState"}))
        return false;
    uint32_t n = 0;
    if (v.isMember("EnvMode")) {
        if (!enumValue(v["EnvMode"], kEnvMode, where + ".EnvMode", n)) return false;
        record[0] = n;
    }
    if (v.isMember("RGBScale") && !floatValue(v["RGBScale"], where + ".RGBScale", record[2])) return false;
    if (v.isMember("AlphaScale") && !floatValue(v["AlphaScale"], where + ".AlphaScale", record[3])) return false;
    if (v.isMember("RGBMode")) {
        if (!enumValue(v["RGBMode"], kCombineMode, where + ".RGBMode", n)) return false;
        setBits(record[1], 0, 3, n);
    }
    if (v.isMember("AlphaMode")) {
        if (!enumValue(v["AlphaMode"], kCombineMode, where + ".AlphaMode", n)) return false;
        setBits(record[1], 3, 3, n);
    }
    if (v.isMember("CombinerState")) {
        const Json::Value& args = v["CombinerState"];
        if (!args.isArray() || args.size() > 3) return fail(where + ".CombinerState", "expected up to 3 arguments");
        // Each argument takes two bits in each of four groups, starting at bits 6, 12, 18 and 24.
        // AlphaSource of argument 2 fills bits 28 and 29, right below the derived flags.
        for (Json::ArrayIndex a = 0; a < args.size(); ++a) {
            const std::string at = where + ".CombinerState[" + std::to_string(a) + "]";
            const Json::Value& arg = args[a];
            if (!checkKeys(arg, at, {"RGBOperand", "AlphaOperand", "RGBSource", "AlphaSource"})) return false;
            if (arg.isMember("RGBOperand")) {
                if (!enumValue(arg["RGBOperand"], kCombineOperand, at + ".RGBOperand", n)) return false;
                setBits(record[1], 6 + 2 * a, 2, n);
            }
            if (arg.isMember("AlphaOperand")) {
                if (!enumValue(arg["AlphaOperand"], kCombineOperand, at + ".AlphaOperand", n)) return false;
                setBits(record[1], 12 + 2 * a, 2, n);
            }
            if (arg.isMember("RGBSource")) {
                if (!enumValue(arg["RGBSource"], kCombineSource, at + ".RGBSource", n)) return false;
                setBits(record[1], 18 + 2 * a, 2, n);
            }
            if (arg.isMember("AlphaSource")) {
                if (!enumValue(arg["AlphaSource"], kCombineSource, at + ".AlphaSource", n)) return false;
                setBits(record[1], 24 + 2 * a, 2, n);
            }
        }
    }
    // Has to come last, since mode, functions and sources all feed the two flags. From the
    // defaults, EnvMode "Combine", RGBMode "Replace" and RGBSource "Constant" for argument 0 turn
    // word 1 from 0x5862A000 into 0xD866A001.
    refreshDerivedFlags(record);
    return true;
}

// Unit u starts at block[4 * u], and block[16] collects the flags. Unknown fields of source are
// not detected here; packFixedFunctionKeys() checks them beforehand.
bool Packer::fragment(const Json::Value& source, uint32_t* block) {
    uint32_t& word = block[16];
    uint32_t units = 0;
    if (source.isMember("units")) {
        const Json::Value& list = source["units"];
        if (!list.isArray() || list.size() > 4) return fail("units", "expected up to 4 texture units");
        for (Json::ArrayIndex u = 0; u < list.size(); ++u)
            if (!unit(list[u], "units[" + std::to_string(u) + "]", block + 4 * u)) return false;
        units = list.size();
    }
    // An explicit ActiveUnitCount replaces the count taken from the list. Two listed units without
    // it store 2 << 4 = 0x20; with neither key the count is 0.
    if (source.isMember("ActiveUnitCount") && !uintValue(source["ActiveUnitCount"], "ActiveUnitCount", 4, units))
        return false;
    setBits(word, 4, 3, units);
    bool b = false;
    uint32_t n = 0;
    if (source.isMember("AlphaTestEnable")) {
        if (!boolValue(source["AlphaTestEnable"], "AlphaTestEnable", b)) return false;
        setBits(word, 0, 1, b);
    }
    if (source.isMember("AlphaFunc")) {
        Names compare;
        for (const char* const* name = zorvik::video::getCompareFunctionNames(); *name; ++name)
            compare.push_back(*name);
        // Eight entries also fit the 3-bit field; setBits() would cut a code of 8 down to 0.
        compare.resize(8); // "Separate" has no alpha test
        if (!enumValue(source["AlphaFunc"], compare, "AlphaFunc", n)) return false;
        setBits(word, 1, 3, n);
    }
    if (source.isMember("ClipPlaneEnable")) {
        const Json::Value& list = source["ClipPlaneEnable"];
        if (!list.isArray() || list.size() > 6) return fail("ClipPlaneEnable", "expected up to 6 flags");
        for (Json::ArrayIndex p = 0; p < list.size(); ++p) {
            if (!boolValue(list[p], "ClipPlaneEnable[" + std::to_string(p) + "]", b)) return false;
            // Six planes fill bits 7 to 12, so the point sprite flags can start at 13. Planes
            // beyond the end of the list keep their bits.
            setBits(word, 7 + p, 1, b);
        }
    }
    if (source.isMember("PointSpriteCoordReplace")) {
        const Json::Value& list = source["PointSpriteCoordReplace"];
        if (!list.isArray() || list.size() > 4) return fail("PointSpriteCoordReplace", "expected up to 4 flags");
        for (Json::ArrayIndex u = 0; u < list.size(); ++u) {
            if (!boolValue(list[u], "PointSpriteCoordReplace[" + std::to_string(u) + "]", b)) return false;
            setBits(word, 13 + u, 1, b);
        }
    }
    return true;
}

} // namespace

void initTexEnv(uint32_t* unit) {
    const float one = 1.0f;
    unit[0] = 0;
    // In the layout used by Packer::unit(): Modulate for RGB and alpha, operands Source Color and
    // Source Alpha, sources Texture, Previous, Constant, and bit 30 set. refreshDerivedFlags()
    // computes the same flags for mode 0, so an untouched unit needs no refresh.
    unit[1] = 0x5862A000u;
    std::memcpy(&unit[2], &one, 4);
    std::memcpy(&unit[3], &one, 4);
}

// Recomputes bit 30 (the unit reads the texture) and bit 31 (it reads the constant) of word 1.
// Outside Combine the texture bit is set whatever the mode, and the constant bit for Blend alone.
void refreshDerivedFlags(uint32_t* unit) {
    const uint32_t mode = unit[0];
    uint32_t& w = unit[1];
    bool texture = true, constant = false;
    if (mode != EnvModeCombine) {
        constant = mode == EnvModeBlend;
    } else {
        auto evaluate = [&](uint32_t function, uint32_t sourceShift, bool& t, bool& c) {
            uint32_t s[3];
            for (int a = 0; a < 3; ++a) s[a] = (w >> (sourceShift + 2 * a)) & 3;
            // Replace reads one argument, Interpolate three and the others two. The default third
            // source is Constant: Modulate ignores it, while Interpolate counts it and so sets the
            // constant flag.
            int used = 2;
            if (function == 1) used = 1;
            else if (function == 4) used = 3;
            else if (function == 7) {
                // Function 7 has no name in kCombineMode; it counts as reading the texture and not
                // the constant, whatever the source fields hold.
                t = true;
                c = false;
                return;
            }
            t = c = false;
            for (int a = 0; a < used; ++a) {
                t = t || s[a] == SourceTexture;
                c = c || s[a] == SourceConstant;
            }
        };
        bool rgbT, rgbC, alphaT, alphaC;
        evaluate(w & 7, 18, rgbT, rgbC);
        evaluate((w >> 3) & 7, 24, alphaT, alphaC);
        texture = rgbT || alphaT;
        constant = rgbC || alphaC;
    }
    // The mask keeps bits 0 to 29 and drops both old flags, so repeated calls give the same word.
    w = (w & 0x3FFFFFFFu) | (texture ? 1u << 30 : 0) | (constant ? 1u << 31 : 0);
}

// "vertexWord" or "fragment" selects the raw form. The two forms cannot be mixed, as each has its
// own key list. out is reset first and filled step by step, so after a failure it may hold a
// partial result.
bool packFixedFunctionKeys(const Json::Value& source, FixedFunctionKeys& out, std::string* error) {
    Packer packer(error);
    out = FixedFunctionKeys();
    for (int u = 0; u < 4; ++u) initTexEnv(out.fragment + 4 * u);
    if (!source.isObject()) return packer.fail("fixed", "expected an object");

    if (source.isMember("vertexWord") || source.isMember("fragment")) {
        if (!packer.checkKeys(source, "fixed", {"vertexWord", "fragment", "bindings", "attributes"})) return false;
        // A missing key reads as null and fails, so the raw form needs both keys.
        if (!packer.uintValue(source["vertexWord"], "vertexWord", 0xFFFFFFFFu, out.vertexWord)) return false;
        const Json::Value& words = source["fragment"];
        if (!words.isArray() || words.size() != FixedFunctionKeys::FragmentWords)
            return packer.fail("fragment", "expected 17 numbers");
        // Words are stored as given, without refreshDerivedFlags(), so the source supplies bits 30
        // and 31 of each unit itself.
        for (int i = 0; i < FixedFunctionKeys::FragmentWords; ++i)
            if (!packer.uintValue(words[i], "fragment", 0xFFFFFFFFu, out.fragment[i])) return false;
        return true;
    }

    if (!packer.checkKeys(source, "fixed",
                          {"vertex", "units", "ActiveUnitCount", "AlphaTestEnable", "AlphaFunc", "ClipPlaneEnable",
                           "PointSpriteCoordReplace", "bindings", "attributes"}))
        return false;
    if (source.isMember("vertex") && !packer.vertex(source["vertex"], out.vertexWord)) return false;
    return packer.fragment(source, out.fragment);
}

} // namespace qxtools::scene
