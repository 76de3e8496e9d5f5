/*
 * Turns the JSON source of a track into a TrackDescription, refusing values of the wrong type or
 * outside their range. readTrackDescription loads a file and hands it to parseTrackDescription,
 * which resets the output, fills in the default header and then runs Parser over the source.
 * Optional keys that are missing leave the defaults standing, so those must be in place before
 * parsing starts. Parser walks the sections in a fixed order, because some checks use values read
 * earlier, such as the road's half width for traffic. The first failure ends the parse and leaves
 * the output partly filled, so a caller must not use it after a false return.
 */
#include "track/TrackDescription.h"

#include "scene/EffectCompiler.h"
#include "scene/SourceChecker.h"
#include "track/TrackTables.h"

#include <cctype>
#include <cmath>
#include <filesystem>

namespace qxtools::track {

namespace {

// Changes the letters a to z and leaves other bytes as they are, so the result does not depend on
// the locale. The text is taken by value, so the caller's string stays as it was.
std::string upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// Reads one source into one description. The small readers below share a pattern: a missing
// optional key returns true and leaves the output untouched, while a bad value returns through
// fail, so calls can be chained with || or && and stop at the first error. m_where holds the path
// of the section being read and has to be set before that section's checks.
class Parser : scene::SourceChecker {
public:
    explicit Parser(std::string* error) : SourceChecker(error, "track") {}

    bool parse(const Json::Value& v, TrackDescription& d);

private:
    bool number(const Json::Value& v, const char* key, double& out, double low, double high) {
        if (!v.isMember(key)) return true;
        if (!v[key].isNumeric()) return fail(std::string("\"") + key + "\" must be a number");
        const double x = v[key].asDouble();
        // Written as a negated "inside" test so that NaN, which fails both comparisons, is refused
        // too. Both limits themselves are accepted.
        if (!(x >= low && x <= high))
            return fail(std::string("\"") + key + "\" must lie in " + std::to_string(low) + ".." + std::to_string(high));
        out = x;
        return true;
    }
    // Goes through number with a double seeded from the current value, so a missing key passes and
    // writes the default back unchanged. With limits 1 to 64, 7 is stored, 7.5 fails the floor
    // test and 65 already fails in number.
    bool count(const Json::Value& v, const char* key, uint32_t& out, uint32_t low, uint32_t high) {
        double x = out;
        if (!number(v, key, x, low, high)) return false;
        if (x != std::floor(x)) return fail(std::string("\"") + key + "\" must be a whole number");
        out = static_cast<uint32_t>(x);
        return true;
    }
    // Components are range-checked as doubles and then cut to a byte, so 127.9 is stored as 127.
    // Components before a bad one have already been written when it fails.
    bool rgb(const Json::Value& v, const char* key, Rgb& out) {
        if (!v.isMember(key)) return true;
        const Json::Value& c = v[key];
        if (!c.isArray() || c.size() != 3) return fail(std::string("\"") + key + "\" must hold 3 bytes");
        for (Json::ArrayIndex i = 0; i < 3; ++i) {
            if (!c[i].isNumeric() || c[i].asDouble() < 0 || c[i].asDouble() > 255)
                return fail(std::string("\"") + key + "\" must hold 3 bytes");
            out[i] = static_cast<uint8_t>(c[i].asDouble());
        }
        return true;
    }
    bool fraction(const Json::Value& v, const char* key, double& out) { return number(v, key, out, 0.0, 1.0); }
    // Unlike the other readers this one requires its keys. The end must lie strictly after the
    // start, so a stretch cannot run over the lap's end: 0.2 to 0.4 passes, 0.9 to 0.1 and 0.5 to
    // 0.5 are refused.
    bool range(const Json::Value& v, double& from, double& to) {
        if (!v.isMember("from") || !v.isMember("to")) return fail("needs \"from\" and \"to\"");
        if (!fraction(v, "from", from) || !fraction(v, "to", to)) return false;
        if (!(to > from)) return fail("\"to\" must come after \"from\"");
        return true;
    }
    bool surface(const std::string& name) {
        // Index 0 from FindSurface counts as no match here. The killzone surface is refused by
        // name although the table has it; a killzone stretch is described by its own "killzone"
        // section.
        if (name.empty() || ::track::FindSurface(name.c_str()) == 0 || name == "killzone")
            return fail("\"" + name + "\" is not a surface of the table (other than quorvex and killzone)");
        return true;
    }
    // Both spellings give the same word: "#FF8000" and 16744448 are each stored as 0xFF8000, with
    // red in the highest of the three bytes.
    bool colourWord(const Json::Value& v, int32_t& out) {
        if (v.isIntegral() && v.asInt64() >= 0 && v.asInt64() <= 0xFFFFFF) {
            out = static_cast<int32_t>(v.asInt64());
            return true;
        }
        const std::string text = v.isString() ? v.asString() : "";
        if (text.size() != 7 || text[0] != '#') return fail("a colour is \"#RRGGBB\" or a number up to 0xFFFFFF");
        // isxdigit needs a value in the range of unsigned char, hence the cast. Checking the six
        // digits first also means stoul below cannot throw or stop early, and 0xFFFFFF fits in an
        // int32_t.
        for (size_t i = 1; i < 7; ++i)
            if (!std::isxdigit(static_cast<unsigned char>(text[i])))
                return fail("a colour is \"#RRGGBB\" or a number up to 0xFFFFFF");
        out = static_cast<int32_t>(std::stoul(text.substr(1), nullptr, 16));
        return true;
    }
    // Fills n consecutive header words from index first, so the caller must pick a start with n
    // words of that group behind it. The list must have exactly n entries; a shorter list does not
    // mean "keep the rest". Words ahead of a bad entry are already overwritten when it fails.
    bool words(const Json::Value& v, const char* key, int32_t* header, int first, Json::ArrayIndex n, bool colours) {
        if (!v.isMember(key)) return true;
        const Json::Value& list = v[key];
        if (!list.isArray() || list.size() != n)
            return fail(std::string("\"") + key + "\" must hold " + std::to_string(n) + " values");
        for (Json::ArrayIndex i = 0; i < n; ++i) {
            if (colours) {
                if (!colourWord(list[i], header[first + static_cast<int>(i)])) return false;
            } else {
                if (!list[i].isInt()) return fail(std::string("\"") + key + "\" must hold whole numbers");
                header[first + static_cast<int>(i)] = list[i].asInt();
            }
        }
        return true;
    }
    bool headerWord(const Json::Value& v, const char* key, int32_t& out, bool colour) {
        if (!v.isMember(key)) return true;
        if (colour) return colourWord(v[key], out);
        if (!v[key].isInt()) return fail(std::string("\"") + key + "\" must be a whole number");
        out = v[key].asInt();
        return true;
    }
    bool parseHeader(const Json::Value& v, int32_t* h);
    bool parseObject(const Json::Value& v, TrackObjectDesc& o);
};

// The && chain writes words in order and stops at the first bad one. Keys left out keep what
// setDefaultHeader put there, so a source may override a single word. Colour groups pass true as
// the last argument and thereby also accept "#RRGGBB" strings.
bool Parser::parseHeader(const Json::Value& v, int32_t* h) {
    using namespace ::track;
    if (!checkKeys(v, {"trackId", "weatherKind", "renderFactor", "lightingKind", "ambient", "light", "fog", "raceGoals",
                       "initialState", "fade1", "fade2", "pause", "farDistances", "lightDirection", "trafficInterval"}))
        return false;
    return headerWord(v, "trackId", h[WORD_TRACK_ID], false) &&
           headerWord(v, "weatherKind", h[WORD_WEATHER_KIND], false) &&
           headerWord(v, "renderFactor", h[WORD_RENDER_FACTOR], false) &&
           headerWord(v, "lightingKind", h[WORD_LIGHTING_KIND], false) &&
           headerWord(v, "ambient", h[WORD_AMBIENT_COLOR], true) && headerWord(v, "light", h[WORD_LIGHT_COLOR], true) &&
           headerWord(v, "fog", h[WORD_FOG_COLOR], true) && words(v, "raceGoals", h, WORD_RACE_GOAL_0, 3, false) &&
           headerWord(v, "initialState", h[WORD_INITIAL_STATE], false) &&
           words(v, "fade1", h, WORD_FADE1_COLOR_A, 3, true) && words(v, "fade2", h, WORD_FADE2_COLOR_A, 3, true) &&
           words(v, "pause", h, WORD_PAUSE_COLOR_A, 3, true) && words(v, "farDistances", h, WORD_FAR_DISTANCE_0, 12, false) &&
           words(v, "lightDirection", h, WORD_LIGHT_DIRECTION_X, 3, false) &&
           headerWord(v, "trafficInterval", h[WORD_TRAFFIC_INTERVAL], false);
}

bool Parser::parseObject(const Json::Value& v, TrackObjectDesc& o) {
    if (!checkKeys(v, {"type", "name", "position", "at", "route", "lateral", "lift", "rotation", "faceTrack", "scale",
                       "attributes"}))
        return false;
    double type = 0;
    // The type is mandatory, so the member test comes before number, which would let a missing key
    // pass.
    if (!v.isMember("type") || !number(v, "type", type, 0, 255)) return fail("an object needs a \"type\" of 0 to 255");
    o.Type = static_cast<uint8_t>(type);
    o.Name = v.get("name", "").asString();
    if (o.Name.size() > 255) return fail("an object name holds at most 255 bytes");
    // A missing key returns true and keeps the vector's default, which lets position, rotation and
    // scale share one chain. Integers are accepted as well as fractions.
    auto vector3 = [&](const char* key, std::array<float, 3>& out) {
        if (!v.isMember(key)) return true;
        const Json::Value& a = v[key];
        if (!a.isArray() || a.size() != 3 || !a[0].isNumeric() || !a[1].isNumeric() || !a[2].isNumeric())
            return fail(std::string("\"") + key + "\" must hold 3 numbers");
        for (Json::ArrayIndex i = 0; i < 3; ++i) out[i] = a[i].asFloat();
        return true;
    };
    // Equal answers mean both keys or neither, so this one comparison demands exactly one way of
    // placing the object.
    if (v.isMember("position") == v.isMember("at")) return fail("an object needs either \"position\" or \"at\"");
    o.HasPosition = v.isMember("position");
    if (!vector3("position", o.Position) || !vector3("rotation", o.Rotation) || !vector3("scale", o.Scale)) return false;
    // "at" has two forms: a string names an anchor and goes to Anchor, while a number from 0 to 1
    // goes to At. With "at": 0.25, Anchor keeps its default and At becomes 0.25.
    if (v.isMember("at")) {
        if (v["at"].isString()) {
            o.Anchor = v["at"].asString();
            if (o.Anchor != "start" && o.Anchor != "jump" && o.Anchor != "shortcut" && o.Anchor != "killzone")
                return fail("\"at\" names an anchor: start, jump, shortcut or killzone");
        } else if (!fraction(v, "at", o.At)) {
            return false;
        }
    }
    if (v.isMember("route")) {
        if (!v["route"].isString() || v["route"].asString() != "shortcut")
            return fail("\"route\" names the side route: shortcut");
        // The side route needs a number to place the object along it, so an explicit position or a
        // named anchor is refused together with "route".
        if (!v.isMember("at") || v["at"].isString()) return fail("an object on the side route needs a fraction \"at\"");
        o.Route = "shortcut";
    }
    if (!number(v, "lateral", o.Lateral, -1e6, 1e6) || !number(v, "lift", o.Lift, -1e6, 1e6)) return false;
    o.FaceTrack = v.get("faceTrack", false).asBool();
    // A missing key yields a null value here, whose size is 0, so the loop below is simply
    // skipped.
    const Json::Value& attributes = v["attributes"];
    if (!attributes.isNull() && !attributes.isArray()) return fail("\"attributes\" must be a list");
    if (attributes.size() > 255) return fail("an object holds at most 255 attributes");
    for (Json::ArrayIndex i = 0; i < attributes.size(); ++i) {
        const Json::Value& a = attributes[i];
        if (!a.isArray() || a.size() < 2 || a.size() > 3 || !a[0].isString())
            return fail("an attribute is [kind, value] or [kind, value, id]");
        ObjectAttributeDesc out;
        // Without an id of its own an attribute takes its place in the list: the third entry gets
        // id 2. The limit of 255 entries keeps the highest such index at 254, within a byte.
        out.Id = static_cast<uint8_t>(i);
        if (a.size() == 3) {
            if (!a[2].isUInt() || a[2].asUInt() > 255) return fail("an attribute id is a byte");
            out.Id = static_cast<uint8_t>(a[2].asUInt());
        }
        const std::string kind = a[0].asString();
        const Json::Value& value = a[1];
        // The kind word and the value's type must agree, and Kind tells which of the four value
        // fields was filled. A whole number passes as "float", so ["float", 3] gives 3.0, but
        // ["int", 3.5] matches no branch and ends in the error.
        if (kind == "int" && value.isInt()) {
            out.Kind = 0;
            out.Int = value.asInt();
        } else if (kind == "float" && value.isNumeric()) {
            out.Kind = 1;
            out.Float = value.asFloat();
        } else if (kind == "string" && value.isString() && value.asString().size() <= 255) {
            out.Kind = 2;
            out.Text = value.asString();
        } else if (kind == "bool" && value.isBool()) {
            out.Kind = 3;
            out.Bool = value.asBool();
        } else {
            return fail("attribute " + std::to_string(i) +
                        ": kinds are int, float, string (at most 255 bytes) and bool, with a value of that kind");
        }
        o.Attributes.push_back(out);
    }
    return true;
}

// Sections are read in the order of the code, not of the source, so dependent checks see final
// values. Present flags are set when an optional section appears, which tells an absent jump or
// killzone from one left at its defaults.
bool Parser::parse(const Json::Value& v, TrackDescription& d) {
    if (!checkKeys(v, {"seed", "shape", "points", "road", "verge", "wall", "elevation", "banking", "jump",
                       "surfaceSection", "killzone", "shortcut", "traffic", "look", "header", "objects", "effects",
                       "minimap"}))
        return false;
    if (v.isMember("seed")) {
        if (!v["seed"].isUInt()) return fail("\"seed\" must be a whole number");
        d.Seed = v["seed"].asUInt();
    }
    if (!count(v, "points", d.Points, 16, 30000)) return false;
    if (v.isMember("shape")) {
        const Json::Value& s = v["shape"];
        m_where = "track.shape";
        if (!checkKeys(s, {"radius", "controlPoints", "irregularity", "points"})) return false;
        if (!number(s, "radius", d.Radius, 2000, 1e6) || !count(s, "controlPoints", d.ShapePoints, 4, 64) ||
            !number(s, "irregularity", d.Irregularity, 0, 0.6))
            return false;
        // An explicit outline needs at least 4 points, the same minimum as "controlPoints".
        // Without this list ControlPoints stays empty.
        if (s.isMember("points")) {
            if (!s["points"].isArray() || s["points"].size() < 4) return fail("\"points\" must list 4 or more [x, z]");
            for (const Json::Value& p : s["points"]) {
                if (!p.isArray() || p.size() != 2 || !p[0].isNumeric() || !p[1].isNumeric())
                    return fail("\"points\" must list [x, z] pairs");
                d.ControlPoints.push_back({p[0].asDouble(), p[1].asDouble()});
            }
        }
    }
    if (v.isMember("road")) {
        const Json::Value& r = v["road"];
        m_where = "track.road";
        if (!checkKeys(r, {"halfWidth", "segments", "texture", "tone"}) ||
            !number(r, "halfWidth", d.RoadHalfWidth, 200, 5000) || !count(r, "segments", d.RoadSegments, 1, 64) ||
            !rgb(r, "tone", d.RoadTone))
            return false;
        if (r.isMember("texture")) d.RoadTexture = r["texture"].asString();
    }
    // Stands outside the road block so that the default texture name is checked as well when the
    // source has no "road".
    if (!isRoadTextureName(d.RoadTexture))
        return fail("road texture \"" + d.RoadTexture + "\" is not a name of the road texture table");
    if (v.isMember("verge")) {
        const Json::Value& g = v["verge"];
        m_where = "track.verge";
        if (!checkKeys(g, {"width", "segments", "kerb", "surface", "tint"}) ||
            !number(g, "width", d.VergeWidth, 50, 5000) || !count(g, "segments", d.VergeSegments, 1, 32) ||
            !number(g, "kerb", d.KerbWidth, 20, 1000) || !rgb(g, "tint", d.VergeTint))
            return false;
        if (g.isMember("surface")) d.VergeSurface = g["surface"].asString();
        // Checks the surface in effect, be it the source's or the default, whenever a verge
        // section is given.
        if (!surface(d.VergeSurface)) return false;
        // The comparison applies from two verge segments on; with a single segment any kerb width
        // in range passes. Equal widths are refused too: a kerb of 300 needs a verge wider than
        // 300.
        if (d.VergeSegments >= 2 && d.KerbWidth >= d.VergeWidth) return fail("the kerb must be narrower than the verge");
    }
    if (v.isMember("wall")) {
        const Json::Value& w = v["wall"];
        m_where = "track.wall";
        if (!checkKeys(w, {"height", "segments", "tint"}) || !number(w, "height", d.WallHeight, 20, 5000) ||
            !count(w, "segments", d.WallSegments, 1, 32) || !rgb(w, "tint", d.BarrierTint))
            return false;
    }
    // Elevation and banking are keys of the track itself, so the label goes back from the last
    // section read.
    m_where = "track";
    if (v.isMember("elevation")) {
        const Json::Value& e = v["elevation"];
        if (!e.isArray()) return fail("\"elevation\" must list [fraction, height] keys");
        // Starting below 0 lets the first key sit at fraction 0. Each later fraction must be
        // strictly greater, so 0, 0.25, 0.5 passes while a repeated 0.25 is refused, as is 1.0.
        double last = -1.0;
        for (const Json::Value& k : e) {
            if (!k.isArray() || k.size() != 2 || !k[0].isNumeric() || !k[1].isNumeric() || k[0].asDouble() < 0 ||
                k[0].asDouble() >= 1.0 || k[0].asDouble() <= last || std::fabs(k[1].asDouble()) > 1e5)
                return fail("\"elevation\" must list [fraction, height] keys with rising fractions below 1");
            last = k[0].asDouble();
            d.Elevation.push_back({k[0].asDouble(), k[1].asDouble()});
        }
    }
    if (!number(v, "banking", d.BankingDegrees, 0, 30)) return false;
    if (v.isMember("jump")) {
        const Json::Value& j = v["jump"];
        m_where = "track.jump";
        d.JumpRamp.Present = true;
        if (!checkKeys(j, {"at", "rise", "up", "down"}) || !fraction(j, "at", d.JumpRamp.At) ||
            !number(j, "rise", d.JumpRamp.Rise, 10, 2000) || !number(j, "up", d.JumpRamp.Up, 100, 20000) ||
            !number(j, "down", d.JumpRamp.Down, 100, 40000))
            return false;
    }
    if (v.isMember("surfaceSection")) {
        const Json::Value& s = v["surfaceSection"];
        m_where = "track.surfaceSection";
        d.SurfaceSection.Present = true;
        if (!checkKeys(s, {"from", "to", "surface"}) || !range(s, d.SurfaceSection.From, d.SurfaceSection.To)) return false;
        d.SurfaceSection.Surface = s.get("surface", "").asString();
        if (!surface(d.SurfaceSection.Surface)) return false;
    }
    if (v.isMember("killzone")) {
        const Json::Value& k = v["killzone"];
        m_where = "track.killzone";
        d.KillzonePatch.Present = true;
        if (!checkKeys(k, {"from", "to", "width"}) || !range(k, d.KillzonePatch.From, d.KillzonePatch.To) ||
            !number(k, "width", d.KillzonePatch.Width, 200, 10000))
            return false;
    }
    if (v.isMember("minimap")) {
        const Json::Value& m = v["minimap"];
        m_where = "track.minimap";
        if (!checkKeys(m, {"name", "scale", "offset", "backdrop"})) return false;
        // The name is required: a missing one reads as null and fails isString. Ruling out
        // slashes, backslashes and dots keeps folders and extensions out of it.
        if (!m["name"].isString() || m["name"].asString().empty() || m["name"].asString().size() > 48 ||
            m["name"].asString().find_first_of("/\\.") != std::string::npos)
            return fail("\"name\" must be a plain file name of at most 48 characters, without extension");
        d.Map.Present = true;
        d.Map.Name = m["name"].asString();
        if (!number(m, "scale", d.Map.Scale, 1000, 10000000)) return false;
        if (m.isMember("offset")) {
            const Json::Value& o = m["offset"];
            if (!o.isArray() || o.size() != 2 || !o[0].isNumeric() || !o[1].isNumeric())
                return fail("\"offset\" must be two numbers");
            d.Map.OffsetX = o[0].asDouble();
            d.Map.OffsetZ = o[1].asDouble();
        }
        if (m.isMember("backdrop")) {
            const Json::Value& b = m["backdrop"];
            if (!b.isArray() || b.size() != 4) return fail("\"backdrop\" must be four numbers 0 to 255 (red, green, blue, alpha)");
            for (Json::ArrayIndex i = 0; i < 4; ++i) {
                // Stricter than rgb above: a fraction such as 127.5 is refused here instead of
                // being cut.
                if (!b[i].isIntegral() || b[i].asInt64() < 0 || b[i].asInt64() > 255)
                    return fail("\"backdrop\" must be four numbers 0 to 255 (red, green, blue, alpha)");
                d.Map.Backdrop[i] = static_cast<uint8_t>(b[i].asInt());
            }
        }
    }
    if (v.isMember("shortcut")) {
        const Json::Value& s = v["shortcut"];
        m_where = "track.shortcut";
        d.ShortcutRoute.Present = true;
        if (!checkKeys(s, {"from", "to", "halfWidth"}) || !number(s, "halfWidth", d.ShortcutRoute.HalfWidth, 150, 3000))
            return false;
        // With neither end given the section asks for automatic placement. Giving just one of them
        // clears Auto, and range then refuses the section because the other is missing.
        d.ShortcutRoute.Auto = !s.isMember("from") && !s.isMember("to");
        if (!d.ShortcutRoute.Auto && !range(s, d.ShortcutRoute.From, d.ShortcutRoute.To)) return false;
    }
    if (v.isMember("traffic")) {
        m_where = "track.traffic";
        // An empty list is an error; a track without traffic leaves the key out.
        if (!v["traffic"].isArray() || v["traffic"].empty()) return fail("\"traffic\" must list lines");
        for (const Json::Value& t : v["traffic"]) {
            TrafficLineDesc line;
            // The lateral limits come from the road's half width, so "road" must have been read
            // before this. With a half width of 800 a line may lie from -800 to 800.
            if (!checkKeys(t, {"lateral", "from", "to", "reverse"}) ||
                !number(t, "lateral", line.Lateral, -d.RoadHalfWidth, d.RoadHalfWidth) || !fraction(t, "from", line.From) ||
                !fraction(t, "to", line.To))
                return false;
            // Either end may be left out, so this compares the effective values, defaults
            // included.
            if (!(line.To > line.From)) return fail("\"to\" must come after \"from\"");
            line.Reverse = t.get("reverse", false).asBool();
            d.Traffic.push_back(line);
        }
    }
    if (v.isMember("look")) {
        const Json::Value& l = v["look"];
        m_where = "track.look";
        if (!checkKeys(l, {"zenith", "horizon", "ground", "sun", "hills", "mountains", "trees", "foliage"}) ||
            !rgb(l, "zenith", d.SkyZenith) || !rgb(l, "horizon", d.SkyHorizon) || !rgb(l, "ground", d.GroundTint) ||
            !rgb(l, "foliage", d.Foliage) || !number(l, "hills", d.Hills, 0, 20000) ||
            !number(l, "mountains", d.Mountains, 0, 50000) || !count(l, "trees", d.Trees, 0, 5000))
            return false;
        if (l.isMember("sun")) {
            const Json::Value& s = l["sun"];
            // The elevation is held between 1 and 89 degrees, which excludes a sun on the horizon
            // or straight overhead. The azimuth has no limits here.
            if (!s.isArray() || s.size() != 2 || !s[0].isNumeric() || !s[1].isNumeric() || s[1].asDouble() < 1 ||
                s[1].asDouble() > 89)
                return fail("\"sun\" is [azimuth, elevation] in degrees, elevation 1 to 89");
            d.SunAzimuth = s[0].asDouble();
            d.SunElevation = s[1].asDouble();
        }
    }
    if (v.isMember("header")) {
        m_where = "track.header";
        if (!parseHeader(v["header"], d.Header)) return false;
    }
    if (v.isMember("objects")) {
        const Json::Value& list = v["objects"];
        if (!list.isArray()) return fail("\"objects\" must be a list");
        // 32767 is the largest signed 16-bit value.
        if (list.size() > 32767) return fail("a track holds at most 32767 objects");
        for (Json::ArrayIndex i = 0; i < list.size(); ++i) {
            // Set anew for each entry, so an error in the third object is reported under
            // track.objects[2].
            m_where = "track.objects[" + std::to_string(i) + "]";
            TrackObjectDesc o;
            if (!parseObject(list[i], o)) return false;
            d.Objects.push_back(std::move(o));
        }
    }
    // The remaining checks concern keys of the track again, not the last object.
    m_where = "track";
    if (v.isMember("effects")) {
        if (!v["effects"].isString() || v["effects"].asString().empty()) return fail("\"effects\" names a file");
        d.EffectsFile = v["effects"].asString();
    }
    // Runs last and without condition, so a default count is checked too. With 7 equal segments
    // the centre falls in the middle of the fourth; with 8 it would fall on the edge between the
    // fourth and fifth.
    if (d.RoadSegments % 2 == 0)
        return fail("road segments must be odd, so that the centre route runs inside the floor's triangles");
    return true;
}

} // namespace

// The parameter is a reference to an array of exactly kHeaderWords, so a header of another size
// does not compile. Colours are 0xRRGGBB, the form colourWord produces.
void setDefaultHeader(int32_t (&h)[::track::kHeaderWords]) {
    using namespace ::track;
    // Clears the whole header first, so words without a default below, such as the light
    // direction, start at 0 and not at whatever the array held.
    for (int32_t& w : h) w = 0;
    h[WORD_TRACK_ID] = 1;
    h[WORD_WEATHER_KIND] = 2;
    h[WORD_RENDER_FACTOR] = 60;
    h[WORD_LIGHTING_KIND] = 0;
    h[WORD_AMBIENT_COLOR] = 0x606878;
    h[WORD_LIGHT_COLOR] = 0xFFF4E0;
    h[WORD_FOG_COLOR] = 0xB0C0D0;
    const int32_t goals[3] = {120, 45, 45};
    const int32_t colours[9] = {0xFFE8C8, 0xFFFFFF, 0xE0E8FF, 0xC8D8FF, 0xFFFFFF, 0xFFE0C0,
                                0x8890A0, 0x8890A0, 0x9098A8};
    // Word 28 (rows 11 to 13, whose far range is the last tenth of the distance) is 100000: the
    // low-detail model's mountain ring, drawn in the far range only, lies there; a longer
    // distance moves the far range past it and the ring is drawn nowhere.
    const int32_t far[12] = {30000, 30000, 40000, 45000, 50000, 60000, 60000, 70000, 100000, 80000, 90000, 100000};
    for (int i = 0; i < 3; ++i) h[WORD_RACE_GOAL_0 + i] = goals[i];
    // One loop fills three groups, three words each for fade1, fade2 and pause. It relies on those
    // nine words following one another from WORD_FADE1_COLOR_A; if the layout of the header
    // changes, this must be split.
    for (int i = 0; i < 9; ++i) h[WORD_FADE1_COLOR_A + i] = colours[i];
    for (int i = 0; i < 12; ++i) h[WORD_FAR_DISTANCE_0 + i] = far[i];
    h[WORD_TRAFFIC_INTERVAL] = 4000;
}

// Both sides are put in upper case, so the match ignores the case of ASCII letters but otherwise
// needs the whole name. An unknown name returns false without an error text.
bool isRoadTextureName(const std::string& name) {
    const std::string key = upper(name);
    for (const char* entry : ::track::kRoadTextureNames)
        if (upper(entry) == key) return true;
    return false;
}

bool parseTrackDescription(const Json::Value& source, const std::string& baseName, const std::string& baseDir,
                           TrackDescription& out, std::string* error) {
    // The reset drops anything left from an earlier parse. This matters because the parser appends
    // to lists such as Objects and Elevation, and a reused output would otherwise collect both
    // tracks.
    out = TrackDescription();
    out.BaseName = baseName;
    out.BaseDir = baseDir;
    setDefaultHeader(out.Header);
    // The base name is checked before the source is looked at, so a folder in it fails however
    // good the JSON is.
    if (baseName.empty() || baseName.find_first_of("/\\") != std::string::npos) {
        if (error) *error = "track: the base name must be a plain file name";
        return false;
    }
    return Parser(error).parse(source, out);
}

// The file's own path supplies the names: "tracks/coast.json" gives base name "coast" and
// directory "tracks", while a bare "coast.json" gives the directory ".".
bool readTrackDescription(const std::string& path, TrackDescription& out, std::string* error) {
    Json::Value source;
    if (!scene::readJsonFile(path, source, error)) return false;
    const std::filesystem::path p(path);
    const std::string dir = p.parent_path().string();
    if (!parseTrackDescription(source, p.stem().string(), dir.empty() ? "." : dir, out, error)) {
        // Parse errors name the place inside the track, so the path is put in front here. A
        // failure of readJsonFile is passed on as it is.
        if (error) *error = path + ": " + *error;
        return false;
    }
    return true;
}

} // namespace qxtools::track
