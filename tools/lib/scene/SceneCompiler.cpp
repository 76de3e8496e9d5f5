/*
 * Turns a JSON scene description into a scene file's document, with vertex, index and key data
 * going into the writer as binary blocks. The effect sections are compiled first, then one
 * SceneSourceCompiler walks the rest, because later sections refer to earlier ones by name and the
 * document stores those references as list indices. Meshes therefore come before morphers and
 * emitters, and emitters and forces before nodes. The first error stops the work and returns
 * false, and whatever was written up to then stays in the writer. Geometry packing is a function
 * of its own, working from plain arrays rather than JSON.
 */
#include "scene/SceneCompiler.h"

#include "collada/AnimationChannel.h"
#include "collada/SSceneDocument.h"
#include "scene/EffectCompiler.h"
#include "video/EVertexAttributes.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>

#include "SourceChecker.h"

namespace qxtools::scene {

namespace {

using namespace zorvik;

struct STypeName {
    const char* Name;
    unsigned Type;
};

// The names a channel's "type" may be written with, searched from the top by
// animationTargetTypeByName. The spelling must match exactly, including case. A type that has no
// name here can still be given in a description as its number.
const STypeName kTypeNames[] = {
    {"translation", collada::EATT_TRANSLATION},   {"translationX", collada::EATT_TRANSLATION_X},
    {"translationY", collada::EATT_TRANSLATION_Y}, {"translationZ", collada::EATT_TRANSLATION_Z},
    {"rotation", collada::EATT_ROTATION},         {"scale", collada::EATT_SCALE},
    {"scaleX", collada::EATT_SCALE_X},            {"scaleY", collada::EATT_SCALE_Y},
    {"scaleZ", collada::EATT_SCALE_Z},            {"visibility", collada::EATT_VISIBILITY},
    {"namedEntry", collada::EATT_NAMED_ENTRY},    {"rootTranslation", collada::EATT_ROOT_TRANSLATION},
    {"animatedValue", collada::EATT_ANIMATED_VALUE}, {"matrix", collada::EATT_MATRIX},
    {"color", collada::EATT_COLOR},               {"material", collada::EATT_MATERIAL},
    {"materialParameter", collada::EATT_MATERIAL_PARAMETER}, {"textureOffsetU", collada::EATT_TEXTURE_OFFSET_U},
    {"textureOffsetV", collada::EATT_TEXTURE_OFFSET_V}, {"textureRotate", collada::EATT_TEXTURE_ROTATE},
    {"textureScaleU", collada::EATT_TEXTURE_SCALE_U}, {"textureScaleV", collada::EATT_TEXTURE_SCALE_V},
    // Particle properties of the emitter whose id is the target; a name with X, Y or Z writes one
    // component of the vector.
    {"spinAxis", 39}, {"spinAxisVariation", 40}, {"animOffset", 41}, {"animOffsetVariation", 42},
    {"animLength", 43}, {"animLengthVariation", 44}, {"animScaleMultiplier", 45},
    {"animScaleMultiplierVariation", 46}, {"birthRate", 47}, {"birthRateVariation", 48}, {"life", 49},
    {"lifeVariation", 50}, {"targetSize", 51}, {"targetSizeX", 52}, {"targetSizeY", 53}, {"targetSizeZ", 54},
    {"sizeVariation", 55}, {"sizeVariationX", 56}, {"sizeVariationY", 57}, {"sizeVariationZ", 58},
    {"sizeScale", 59}, {"sizeScaleX", 60}, {"sizeScaleY", 61}, {"sizeScaleZ", 62}, {"speed", 63},
    {"speedVariation", 64}, {"speedScale", 65}, {"direction", 66}, {"directionX", 67}, {"directionY", 68},
    {"directionZ", 69}, {"directionVariation", 70}, {"directionVariationX", 71}, {"directionVariationY", 72},
    {"directionVariationZ", 73}, {"radiusLength", 74}, {"width", 75}, {"height", 76}, {"spinPhase", 77},
    {"spinPhaseVariation", 78}, {"spinTime", 79}, {"spinVariation", 80}, {"spinScale", 81},
    {"spinPivotPoint", 82}, {"spinPivotPointX", 83}, {"spinPivotPointY", 84}, {"spinPivotPointZ", 85},
    {"motionRandom", 86}, {"motionRandomVariation", 87}, {"motionRandomScale", 88}};

// Holds the state of one run over one description. The name tables start empty for each object, so
// a description can refer only to meshes, emitters and forces it defines itself, even when the
// writer's document already holds others. The key check, the error text and the current place in
// the source (m_where) come from the base class.
class SceneSourceCompiler : SourceChecker {
public:
    // Keeps references to the writer and to its document, so the writer must outlive this object.
    // The document is edited in place.
    SceneSourceCompiler(SceneFileWriter& writer, std::string* error)
        : SourceChecker(error, "scene"), m_writer(writer), m_doc(writer.document()) {}

    bool compile(const Json::Value& source);

private:
    // Appends the numbers under the key to out. A missing key counts as success and leaves out as
    // it was, so a caller that needs the list must test its size as well. A multiple of 0 switches
    // the group check off; with 3, a list of 7 numbers is refused. The check uses the whole of
    // out, so pass in an empty vector.
    bool floats(const Json::Value& v, const char* key, std::vector<float>& out, size_t multiple) {
        if (!v.isMember(key)) return true;
        const Json::Value& list = v[key];
        if (!list.isArray()) return fail(std::string("\"") + key + "\" must be an array of numbers");
        for (const Json::Value& n : list) {
            if (!n.isNumeric()) return fail(std::string("\"") + key + "\" must be an array of numbers");
            out.push_back(n.asFloat());
        }
        if (multiple && out.size() % multiple != 0)
            return fail(std::string("\"") + key + "\" must hold groups of " + std::to_string(multiple));
        return true;
    }

    // Only validates: the numbers read here are dropped, and compileNode copies the original JSON
    // afterwards. A missing key passes, while a list that is present must have exactly n numbers,
    // so an empty one fails.
    bool fixedFloats(const Json::Value& v, const char* key, size_t n) {
        std::vector<float> values;
        if (!floats(v, key, values, 0)) return false;
        if (v.isMember(key) && values.size() != n)
            return fail(std::string("\"") + key + "\" must hold " + std::to_string(n) + " numbers");
        return true;
    }

    // Searches the document, not the description, so the materials must have been compiled before
    // this is called. With equal names the first one is taken; -1 means that none matched.
    int materialIndex(const std::string& name) {
        const Json::Value& materials = m_doc["materials"];
        for (Json::ArrayIndex i = 0; i < materials.size(); ++i)
            if (materials[i]["name"].asString() == name) return static_cast<int>(i);
        return -1;
    }

    bool compileMesh(const Json::Value& mesh);
    bool compileEmitter(const Json::Value& emitter);
    bool compileForce(const Json::Value& force);
    bool compileColladaEmitterData(const Json::Value& emitter, Json::Value& out);
    bool compileNode(const Json::Value& node, int parent);
    bool compileChannel(const Json::Value& channel);

    SceneFileWriter& m_writer;
    Json::Value& m_doc;
    // These three tables map a name or id to the index of its entry in the document's list of the
    // same kind. Each is filled as its section is compiled, so a lookup finds only what came
    // earlier in compile().
    std::map<std::string, unsigned> m_meshes;
    std::map<std::string, unsigned> m_emitters;
    std::map<std::string, unsigned> m_forces;
};

// Appends a box centred on the origin: 24 vertices and one primitive of 36 indices. Corners are
// not shared between faces because each face needs its own normal and texture coordinates.
void boxGeometry(const float size[3], GeometryInput& out) {
    // Six faces, four corners each, with outward normals; counter-clockwise seen from outside.
    static const float faces[6][3][3] = {
        {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},  {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},
        {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}}, {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}}};
    // Factors for the face's u and v axes. In the first face (n = +X, u = +Z, v = +Y) of a box
    // sized 2, 4, 6, the corner (-1, -1) gives 0.5 * size * (1, -1, -1), which is the point (1,
    // -2, -3).
    static const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    GeometryInput::Primitive primitive;
    for (unsigned f = 0; f < 6; ++f) {
        const float* n = faces[f][0];
        const float* u = faces[f][1];
        const float* v = faces[f][2];
        // Taken before the face's corners are added, so it is the number of the face's first
        // vertex: 0, 4, 8 and so on when out starts empty.
        const uint32_t base = static_cast<uint32_t>(out.Positions.size() / 3);
        for (const auto& c : corners) {
            for (unsigned k = 0; k < 3; ++k) {
                out.Positions.push_back(0.5f * size[k] * (n[k] + c[0] * u[k] + c[1] * v[k]));
                out.Normals.push_back(n[k]);
            }
            out.TexCoords.push_back(0.5f * (c[0] + 1.f));
            // The second coordinate runs against the v axis: corner (-1, -1) gets (0, 1) and
            // corner (1, 1) gets (1, 0).
            out.TexCoords.push_back(0.5f * (1.f - c[1]));
        }
        // Splits the face along the diagonal from corner 0 to corner 2, so both triangles run
        // round in the same direction.
        for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) primitive.Indices.push_back(base + i);
    }
    out.Primitives.push_back(std::move(primitive));
}

// Keep the sections in this order: each lookup by name needs its table filled by then. m_where is
// set before each entry so that an error can tell which one it came from.
bool SceneSourceCompiler::compile(const Json::Value& source) {
    // Images, effects and materials are accepted here but not read; compileSceneSource has already
    // passed them to the effect compiler.
    if (!checkKeys(source, {"images", "effects", "materials", "meshes", "nodes", "morphers", "emitters", "forces", "animation"}))
        return false;
    // Lists already in the document are kept, and new entries are numbered on from their end. The
    // missing ones are created even when the description has no such section, so these lists are
    // present after any successful run.
    for (const char* section : {"geometries", "meshes", "nodes", "cameras", "lights", "morphers"})
        if (!m_doc.isMember(section)) m_doc[section] = Json::Value(Json::arrayValue);
    if (source.isMember("meshes")) {
        if (!source["meshes"].isArray()) return fail("\"meshes\" must be an array");
        for (Json::ArrayIndex i = 0; i < source["meshes"].size(); ++i) {
            m_where = "meshes[" + std::to_string(i) + "]";
            if (!compileMesh(source["meshes"][i])) return false;
        }
    }
    if (source.isMember("morphers")) {
        if (!source["morphers"].isArray()) return fail("\"morphers\" must be an array");
        for (Json::ArrayIndex i = 0; i < source["morphers"].size(); ++i) {
            m_where = "morphers[" + std::to_string(i) + "]";
            const Json::Value& m = source["morphers"][i];
            if (!checkKeys(m, {"name", "base", "targets", "weights"})) return false;
            Json::Value out(Json::objectValue);
            out["name"] = m["name"].asString();
            auto mesh = m_meshes.find(m["base"].asString());
            if (mesh == m_meshes.end()) return fail("unknown base mesh");
            out["base"] = mesh->second;
            out["targets"] = Json::Value(Json::arrayValue);
            // Targets are stored as mesh indices in the order given. A morpher without "targets"
            // gets an empty list.
            for (const Json::Value& t : m["targets"]) {
                auto target = m_meshes.find(t.asString());
                if (target == m_meshes.end()) return fail("unknown target mesh \"" + t.asString() + "\"");
                out["targets"].append(target->second);
            }
            if (m.isMember("weights")) out["weights"] = m["weights"];
            m_doc["morphers"].append(out);
        }
    }
    if (source.isMember("emitters")) {
        if (!source["emitters"].isArray()) return fail("\"emitters\" must be an array");
        // Unlike meshes and nodes, this list starts afresh, so emitter indices count from 0 within
        // this description. The force list below is treated the same way.
        m_doc["emitters"] = Json::Value(Json::arrayValue);
        for (Json::ArrayIndex i = 0; i < source["emitters"].size(); ++i) {
            m_where = "emitters[" + std::to_string(i) + "]";
            if (!compileEmitter(source["emitters"][i])) return false;
        }
    }
    if (source.isMember("forces")) {
        if (!source["forces"].isArray()) return fail("\"forces\" must be an array");
        m_doc["forces"] = Json::Value(Json::arrayValue);
        for (Json::ArrayIndex i = 0; i < source["forces"].size(); ++i) {
            m_where = "forces[" + std::to_string(i) + "]";
            if (!compileForce(source["forces"][i])) return false;
        }
    }
    if (source.isMember("nodes")) {
        if (!source["nodes"].isArray()) return fail("\"nodes\" must be an array");
        for (Json::ArrayIndex i = 0; i < source["nodes"].size(); ++i) {
            m_where = "nodes[" + std::to_string(i) + "]";
            if (!compileNode(source["nodes"][i], -1)) return false;
        }
    }
    if (source.isMember("animation")) {
        const Json::Value& a = source["animation"];
        m_where = "animation";
        if (!checkKeys(a, {"channels", "clips", "defaultClip"})) return false;
        Json::Value& out = m_doc["animation"];
        // Must be set before the loop, since compileChannel appends to this list through the
        // document. It also drops channels that were there before. Clips are copied further down
        // without being checked here.
        out["channels"] = Json::Value(Json::arrayValue);
        for (Json::ArrayIndex i = 0; i < a["channels"].size(); ++i) {
            m_where = "animation.channels[" + std::to_string(i) + "]";
            if (!compileChannel(a["channels"][i])) return false;
        }
        if (a.isMember("clips")) out["clips"] = a["clips"];
        if (a.isMember("defaultClip")) out["defaultClip"] = a["defaultClip"];
    }
    return true;
}

// Builds the vertex data either from "box" or from explicit arrays, hands it to addGeometry, then
// writes a mesh entry that joins the geometry's index to a material index for each primitive.
bool SceneSourceCompiler::compileMesh(const Json::Value& mesh) {
    if (!checkKeys(mesh, {"name", "box", "positions", "normals", "texcoords", "colors", "primitives", "indices",
                          "type", "material", "color"}))
        return false;
    if (!mesh["name"].isString() || mesh["name"].asString().empty()) return fail("a mesh needs a name");
    GeometryInput input;
    input.Name = mesh["name"].asString();
    std::vector<Json::Value> primitives;
    if (mesh.isMember("box")) {
        std::vector<float> size;
        if (!floats(mesh, "box", size, 0) || size.size() != 3) return fail("\"box\" must hold 3 sizes");
        boxGeometry(size.data(), input);
        std::vector<float> color;
        if (!floats(mesh, "color", color, 0) || (mesh.isMember("color") && color.size() != 4))
            return fail("\"color\" must hold 4 bytes");
        // Repeats the one colour for each vertex, 96 bytes for a box. Without "color" the loop
        // does not run and the geometry has no colour attribute. Values are clamped before the
        // cast, because converting an out-of-range float to a byte is undefined: 300 becomes 255,
        // -5 becomes 0, and 127.9 is cut to 127.
        for (size_t v = 0; color.size() == 4 && v < input.Positions.size() / 3; ++v)
            for (float c : color) input.Colors.push_back(static_cast<unsigned char>(std::fmin(std::fmax(c, 0.f), 255.f)));
        Json::Value p(Json::objectValue);
        if (mesh.isMember("material")) p["material"] = mesh["material"];
        primitives.push_back(p);
    } else {
        std::vector<float> colors;
        if (!floats(mesh, "positions", input.Positions, 3) || !floats(mesh, "normals", input.Normals, 3) ||
            !floats(mesh, "texcoords", input.TexCoords, 2) || !floats(mesh, "colors", colors, 4))
            return false;
        for (float c : colors) input.Colors.push_back(static_cast<unsigned char>(std::fmin(std::fmax(c, 0.f), 255.f)));
        if (mesh.isMember("primitives"))
            for (const Json::Value& p : mesh["primitives"]) primitives.push_back(p);
        else
            primitives.push_back(mesh);
        for (const Json::Value& p : primitives) {
            GeometryInput::Primitive primitive;
            static const char* const types[] = {"triangles", "triangleStrip", "lines", "lineStrip", "lineLoop"};
            const std::string type = p.get("type", "triangles").asString();
            // The stored type is the position in the table, so "lines" gives 2 and the order of
            // the names must not change. 5 is one past the last position and marks a name that was
            // not found; a longer table needs this number and the loop's limit raised together.
            primitive.Type = 5;
            for (unsigned t = 0; t < 5; ++t)
                if (type == types[t]) primitive.Type = t;
            if (primitive.Type == 5) return fail("unknown primitive type \"" + type + "\"");
            // A primitive without "indices" ends up with none and is written with a count of 0.
            // The upper bound is not tested here; addGeometry compares each index with the vertex
            // count.
            for (const Json::Value& i : p["indices"]) {
                if (!i.isUInt()) return fail("indices must be unsigned integers");
                primitive.Indices.push_back(i.asUInt());
            }
            input.Primitives.push_back(std::move(primitive));
        }
    }
    unsigned geometry = 0;
    if (!addGeometry(input, m_writer, geometry, m_error)) return false;
    Json::Value out(Json::objectValue);
    out["name"] = input.Name;
    out["geometry"] = geometry;
    out["materials"] = Json::Value(Json::arrayValue);
    // One entry per primitive, in the same order as in the geometry, so the two lists can be
    // matched by position. -1 stands for a primitive without a material.
    for (const Json::Value& p : primitives) {
        if (!p.isMember("material")) {
            out["materials"].append(-1);
            continue;
        }
        const int m = materialIndex(p["material"].asString());
        if (m < 0) return fail("unknown material \"" + p["material"].asString() + "\"");
        out["materials"].append(m);
    }
    // Read before the append, so the size is the index the new entry will get. If a name is used
    // twice both meshes stay in the document, and later references by that name reach the newer
    // one.
    m_meshes[input.Name] = m_doc["meshes"].size();
    m_doc["meshes"].append(out);
    return true;
}

// Copies the values its family allows, replaces material and mesh names with indices, and gathers
// what concerns drawing in a "render" object. The key names are kept as they are, so the tables
// below serve both as the list of allowed keys and as the list of what to copy.
bool SceneSourceCompiler::compileEmitter(const Json::Value& emitter) {
    // Values copied as they are (numbers and vectors, checked by the reader).
    static const char* const kValues[] = {
        "EmitterType", "RadiusLength", "Width", "Height", "BirthRate", "BirthRateVariation", "MaxParticles",
        "MaxParticlesVariation", "Life", "LifeVariation", "TargetSize", "SizeVariation", "SizeScale", "Speed",
        "SpeedVariation", "SpeedScale", "Direction", "DirectionVariation", "StartAngleType", "SpinPhase",
        "SpinPhaseVariation", "SpinTime", "SpinVariation", "SpinScale", "SpinAxisType", "SpinAxis",
        "SpinAxisVariation", "SpinPivotPoint", "MotionRandom", "MotionRandomVariation", "MotionRandomScale",
        "TextureSubDiviseH", "TextureSubDiviseV"};
    // The Collada family's values: scalar sizes and variations; "Direction" and
    // "DirectionVariation" become the direction kind and its data, "SpinAxis" and
    // "SpinAxisVariation" the spin-axis data (and "SpinAxisType" 1 unless given).
    static const char* const kColladaValues[] = {
        "EmitterType", "RadiusLength", "Width", "Height", "MaxParticles", "BirthRate", "Life", "LifeVariation",
        "TargetSize", "SizeVariation", "SizeGrowthTime", "SizeFadeTime", "Speed", "SpeedVariation", "AnimOffset",
        "AnimOffsetVariation", "AnimKeyMappingType", "AnimLength", "AnimLengthVariation", "AnimScaleMultiplier",
        "AnimScaleMultiplierVariation", "SpinTime", "SpinVariation", "SpinPhase", "SpinPhaseVariation",
        "SpinAxisType"};
    // Byte flags: true and false are written as 1 and 0.
    static const char* const kFlags[] = {"SizeScaleOverLife", "SpeedScaleOverLife", "SpinKeepAlignedToMotion",
                                         "SpinScaleOverLife", "SpinAxisInLocalSpace", "MotionRandomScaleOverLife",
                                         "TextureSubDiviseRandomPick"};
    const std::string family = emitter.get("family", "ps").asString();
    if (family != "ps" && family != "collada") return fail("an emitter's family is ps or collada");
    const bool collada = family == "collada";
    // The keys both families share. The family decides the rest, so a key that belongs only to the
    // other family is refused as unknown instead of being dropped silently. A new value must go
    // into its family's table to be accepted and copied.
    std::set<std::string> allowed = {"id", "family", "kind", "material", "mesh", "orientation", "forces"};
    if (collada) {
        for (const char* key : kColladaValues) allowed.insert(key);
        allowed.insert({"Direction", "DirectionVariation", "SpinAxis", "SpinAxisVariation"});
    } else {
        allowed.insert({"UpVector", "AlignUpToVelocity", "KeepAlignUpToVelocity"});
        for (const char* key : kValues) allowed.insert(key);
        for (const char* key : kFlags) allowed.insert(key);
    }
    if (!checkKeys(emitter, allowed)) return false;
    // Turns true into 1 and false into 0; a value that is not a boolean passes through unchanged.
    const auto flag = [](const Json::Value& v) { return v.isBool() ? Json::Value(v.asBool() ? 1 : 0) : v; };

    Json::Value out(Json::objectValue);
    if (!emitter["id"].isString() || emitter["id"].asString().empty()) return fail("an emitter needs an id");
    const std::string id = emitter["id"].asString();
    // Nodes name their emitter by id, so a second emitter with the same id would make that
    // reference ambiguous.
    if (m_emitters.count(id)) return fail("duplicate emitter id \"" + id + "\"");
    out["id"] = id;
    // Written only when given, while "kind" below is written even when it is the default.
    if (emitter.isMember("family")) out["family"] = emitter["family"];
    const std::string kind = emitter.get("kind", "billboard").asString();
    if (kind != "billboard" && kind != "mesh") return fail("an emitter's kind is billboard or mesh");
    out["kind"] = kind;
    if (collada) {
        for (const char* key : kColladaValues)
            if (emitter.isMember(key)) out[key] = emitter[key];
        // Comes after the copy loop, because it fills in "SpinAxisType" when the description has
        // none and must not be overwritten.
        if (!compileColladaEmitterData(emitter, out)) return false;
    } else {
        for (const char* key : kValues)
            if (emitter.isMember(key)) out[key] = emitter[key];
        for (const char* key : kFlags)
            if (emitter.isMember(key)) out[key] = flag(emitter[key]);
    }
    if (emitter.isMember("material")) {
        const int m = materialIndex(emitter["material"].asString());
        if (m < 0) return fail("unknown material \"" + emitter["material"].asString() + "\"");
        out["material"] = m;
    }
    Json::Value render(Json::objectValue);
    if (kind == "mesh") {
        auto mesh = m_meshes.find(emitter.get("mesh", "").asString());
        if (mesh == m_meshes.end()) return fail("a mesh emitter needs a known \"mesh\"");
        render["mesh"] = mesh->second;
        for (const char* key : {"UpVector", "AlignUpToVelocity", "KeepAlignUpToVelocity"})
            if (emitter.isMember(key)) render[key] = flag(emitter[key]);
    } else if (emitter.isMember("mesh") || emitter.isMember("UpVector")) {
        return fail("\"mesh\" and \"UpVector\" belong to mesh emitters");
    }
    if (emitter.isMember("orientation")) {
        // Billboard orientation: {"mode", "right", "up", "axesInNodeSpace"}.
        const Json::Value& o = emitter["orientation"];
        if (kind != "billboard") return fail("\"orientation\" belongs to billboard emitters");
        if (!checkKeys(o, {"mode", "right", "up", "axesInNodeSpace"})) return false;
        // Each optional part has a "has" flag next to it, so that an axis left out can be told
        // from one that was given. The mode is 0 when it is missing.
        render["hasOrientation"] = 1;
        render["orientationMode"] = o.get("mode", 0);
        if (o.isMember("right")) {
            render["hasRightAxis"] = 1;
            render["rightAxis"] = o["right"];
        }
        if (o.isMember("up")) {
            render["hasUpAxis"] = 1;
            render["upAxis"] = o["up"];
        }
        if (o.isMember("axesInNodeSpace")) render["axesInNodeSpace"] = flag(o["axesInNodeSpace"]);
    }
    // Left out entirely when nothing was set, as for a plain billboard without an orientation.
    if (!render.empty()) out["render"] = render;
    if (emitter.isMember("forces")) {
        if (!emitter["forces"].isArray()) return fail("\"forces\" must be an array of node ids");
        // These ids are stored as text and not looked up, since forces and nodes are compiled
        // after the emitters. An id "wind1" is written as "#wind1".
        out["forces"] = Json::Value(Json::arrayValue);
        // The file keeps each id behind one prefix character.
        for (const Json::Value& f : emitter["forces"]) {
            if (!f.isString() || f.asString().empty()) return fail("\"forces\" must be an array of node ids");
            out["forces"].append("#" + f.asString());
        }
    }
    m_emitters[id] = m_doc["emitters"].size();
    m_doc["emitters"].append(out);
    return true;
}

// A force: its name (for the nodes), kind and values by their attribute names.
bool SceneSourceCompiler::compileForce(const Json::Value& force) {
    // Tested first because the kind is read before checkKeys is called: it decides which keys are
    // allowed.
    if (!force.isObject()) return fail("a force must be an object");
    const std::string kind = force.get("kind", "").asString();
    std::vector<std::string> allowed;
    if (kind == "gravity")
        allowed = {"strength", "decay", "type"};
    else if (kind == "wind")
        allowed = {"strength", "decay", "type", "turbulence", "frequency", "scale"};
    else if (kind == "deflector")
        allowed = {"bounce", "variation", "chaos", "friction", "inheritVelocity", "width", "length"};
    else
        return fail("a force's kind is gravity, wind or deflector");
    // The name and kind join only the set used for the key check. The loop below runs over the
    // shorter list, so it copies just the values of the chosen kind.
    std::set<std::string> keys(allowed.begin(), allowed.end());
    keys.insert("name");
    keys.insert("kind");
    if (!checkKeys(force, keys)) return false;
    if (!force["name"].isString() || force["name"].asString().empty()) return fail("a force needs a name");
    const std::string name = force["name"].asString();
    if (m_forces.count(name)) return fail("duplicate force name \"" + name + "\"");
    // The name is not written to the entry. It lives in m_forces, where compileNode exchanges it
    // for the index.
    Json::Value out(Json::objectValue);
    out["kind"] = kind;
    for (const std::string& key : allowed) {
        if (!force.isMember(key)) continue;
        const Json::Value& v = force[key];
        if (key == "type" ? !v.isInt() : !v.isNumeric())
            return fail("\"" + key + "\" must be " + (key == "type" ? "an integer" : "a number"));
        // Both ends are allowed. The test is written as "not within" so that a value that compares
        // false with everything would be refused too.
        if (key == "friction" && !(v.asDouble() >= 0.0 && v.asDouble() <= 1.0))
            return fail("\"friction\" must lie within 0 and 1");
        out[key] = v;
    }
    m_forces[name] = m_doc["forces"].size();
    m_doc["forces"].append(out);
    return true;
}

// Packs the direction and spin axis with their variations into single arrays. For example, a
// "Direction" of [0, 1, 0] with a variation of 0.2 becomes [0, 1, 0, 0.2] with kind 1, while the
// variation alone becomes [0, 0.2] with kind 2. With neither key, no kind and no data are written.
bool SceneSourceCompiler::compileColladaEmitterData(const Json::Value& emitter, Json::Value& out) {
    // Checks the list and appends its numbers to the target, leaving room for the caller to add
    // the variation at the end.
    const auto numbers = [&](const char* key, Json::ArrayIndex n, Json::Value& to) {
        const Json::Value& v = emitter[key];
        if (!v.isArray() || v.size() != n) return fail("\"" + std::string(key) + "\" must be an array of three numbers");
        for (const Json::Value& x : v) {
            if (!x.isNumeric()) return fail("\"" + std::string(key) + "\" must be an array of three numbers");
            to.append(x);
        }
        return true;
    };
    const auto number = [&](const char* key) { return emitter.get(key, 0.0); };
    // Done before anything is packed, because number() returns the value as it stands, or 0 when
    // the key is missing.
    for (const char* key : {"DirectionVariation", "SpinAxisVariation"})
        if (emitter.isMember(key) && !emitter[key].isNumeric()) return fail("\"" + std::string(key) + "\" must be a number");
    // Kind 1 a given direction with its variation, kind 2 the variation alone, kind 0 random.
    Json::Value direction(Json::arrayValue);
    if (emitter.isMember("Direction")) {
        if (!numbers("Direction", 3, direction)) return false;
        direction.append(number("DirectionVariation"));
        out["directionKind"] = 1;
        out["direction"] = direction;
    } else if (emitter.isMember("DirectionVariation")) {
        direction.append(0.0);
        direction.append(number("DirectionVariation"));
        out["directionKind"] = 2;
        out["direction"] = direction;
    }
    if (emitter.isMember("SpinAxis")) {
        Json::Value axis(Json::arrayValue);
        if (!numbers("SpinAxis", 3, axis)) return false;
        axis.append(number("SpinAxisVariation"));
        out["spinAxis"] = axis;
        // A type given in the description was already copied by compileEmitter and is kept.
        if (!emitter.isMember("SpinAxisType")) out["SpinAxisType"] = 1;
    } else if (emitter.isMember("SpinAxisVariation")) {
        // Here a variation alone is an error, whereas a direction variation alone is a valid form
        // of its own.
        return fail("\"SpinAxisVariation\" needs a \"SpinAxis\"");
    }
    return true;
}

// Appends the node and then, by recursion, its children, so a parent's index is lower than those
// of its descendants. A parent of -1 marks a root, which gets no "parent" entry.
bool SceneSourceCompiler::compileNode(const Json::Value& node, int parent) {
    if (!checkKeys(node, {"name", "uid", "sid", "userText", "translation", "rotation", "scale", "visible", "mesh",
                          "camera", "light", "sprite", "emitter", "force", "children"}))
        return false;
    if (!fixedFloats(node, "translation", 3) || !fixedFloats(node, "rotation", 4) || !fixedFloats(node, "scale", 3))
        return false;
    Json::Value out(Json::objectValue);
    if (parent >= 0) out["parent"] = parent;
    const std::string name = node.get("name", "").asString();
    out["name"] = name;
    // The uid falls back to the name, so a node without either has both as empty text.
    out["uid"] = node.isMember("uid") ? node["uid"].asString() : name;
    for (const char* key : {"sid", "userText", "translation", "rotation", "scale", "visible"})
        if (node.isMember(key)) out[key] = node[key];
    out["kind"] = "node";
    // A node has one kind. If it carries several of these keys, the first in the order of this
    // chain decides and the others are not read. With none of them it remains a plain "node".
    if (node.isMember("mesh")) {
        auto mesh = m_meshes.find(node["mesh"].asString());
        if (mesh == m_meshes.end()) return fail("unknown mesh \"" + node["mesh"].asString() + "\"");
        out["kind"] = "mesh";
        out["mesh"] = mesh->second;
    } else if (node.isMember("camera")) {
        if (!checkKeys(node["camera"], {"type", "yfov", "ymag", "aspect", "znear", "zfar"})) return false;
        out["kind"] = "camera";
        // The camera's settings move to a list of their own and the node keeps just the index,
        // read before the append. Lights and sprites work the same way, and each entry takes over
        // the node's name.
        out["camera"] = m_doc["cameras"].size();
        Json::Value camera = node["camera"];
        camera["name"] = name;
        m_doc["cameras"].append(camera);
    } else if (node.isMember("light")) {
        if (!checkKeys(node["light"], {"type", "ambient", "diffuse", "specular", "attenuation", "radius", "innerCone",
                                       "outerCone", "falloff", "castShadows"}))
            return false;
        out["kind"] = "light";
        out["light"] = m_doc["lights"].size();
        Json::Value light = node["light"];
        light["name"] = name;
        m_doc["lights"].append(light);
    } else if (node.isMember("emitter")) {
        auto emitter = m_emitters.find(node["emitter"].asString());
        if (emitter == m_emitters.end()) return fail("unknown emitter \"" + node["emitter"].asString() + "\"");
        out["kind"] = "emitter";
        out["emitter"] = emitter->second;
    } else if (node.isMember("force")) {
        auto force = m_forces.find(node["force"].asString());
        if (force == m_forces.end()) return fail("unknown force \"" + node["force"].asString() + "\"");
        out["kind"] = "force";
        out["force"] = force->second;
    } else if (node.isMember("sprite")) {
        if (!checkKeys(node["sprite"], {"width", "height", "spinRate", "spinOffset", "valueA", "valueB", "flag"}))
            return false;
        out["kind"] = "sprite";
        // compile() does not create this list. A missing member counts as size 0, and the append
        // turns it into an array.
        out["sprite"] = m_doc["sprites"].size();
        Json::Value sprite = node["sprite"];
        sprite["name"] = name;
        m_doc["sprites"].append(sprite);
    }
    // Must be read before the append and kept, because the children need it as their parent after
    // the list has grown.
    const int index = static_cast<int>(m_doc["nodes"].size());
    m_doc["nodes"].append(out);
    if (node.isMember("children")) {
        if (!node["children"].isArray()) return fail("\"children\" must be an array");
        // The children overwrite m_where, so the path is built from this copy. A grandchild is
        // then reported as, say, nodes[2].children[0].children[1], and the parent's own path is
        // put back after the loop.
        const std::string where = m_where;
        for (Json::ArrayIndex i = 0; i < node["children"].size(); ++i) {
            m_where = where + ".children[" + std::to_string(i) + "]";
            if (!compileNode(node["children"][i], index)) return false;
        }
        m_where = where;
    }
    return true;
}

// Stores a channel as two binary blocks, key times and values, with the number of components per
// key worked out from their lengths.
bool SceneSourceCompiler::compileChannel(const Json::Value& channel) {
    if (!checkKeys(channel, {"name", "target", "type", "subIndex", "parameter", "interpolation", "times", "values"}))
        return false;
    Json::Value out(Json::objectValue);
    unsigned type = 0;
    if (channel["type"].isString())
        type = animationTargetTypeByName(channel["type"].asString());
    else if (channel["type"].isUInt())
        type = channel["type"].asUInt();
    // 0 covers an unknown name, a missing type and a value that is neither text nor an unsigned
    // number. The upper limit matters for types given as numbers, which bypass the name table.
    if (type == 0 || type > 109) return fail("unknown channel type");
    std::vector<float> times, values;
    if (!floats(channel, "times", times, 0) || !floats(channel, "values", values, 0)) return false;
    if (times.empty()) return fail("a channel needs keys");
    // With 2 times and 8 values each key has 4 components; 7 values would be refused. The test for
    // empty times above also keeps this from dividing by zero.
    if (values.size() % times.size() != 0) return fail("values must hold the same count per key");
    const unsigned components = static_cast<unsigned>(values.size() / times.size());
    std::vector<uint32_t> ms;
    for (float t : times) {
        if (t < 0.f) return fail("key times must not be negative");
        // Times are stored as whole unsigned numbers rounded to the nearest, so 16.6 becomes 17.
        // Keys closer together than that can end up with the same time. Negative times are refused
        // above because they have no unsigned form.
        ms.push_back(static_cast<uint32_t>(std::lround(t)));
    }
    for (const char* key : {"name", "target", "subIndex", "parameter"})
        if (channel.isMember(key)) out[key] = channel[key];
    out["type"] = type;
    out["components"] = components;
    // Rotations default to "slerp" and other types to "linear". The comparison uses the resolved
    // type, so it also holds when the type was given as a number.
    out["interpolation"] = channel.get("interpolation", type == collada::EATT_ROTATION ? "slerp" : "linear").asString();
    out["times"] = m_writer.addBinary(ms.data(), ms.size() * 4, 4);
    out["values"] = m_writer.addBinary(values.data(), values.size() * 4, 4);
    m_doc["animation"]["channels"].append(out);
    return true;
}

} // namespace

// Returns 0 for a name that is not in the table, which compileChannel reports as an unknown type.
unsigned animationTargetTypeByName(const std::string& name) {
    for (const STypeName& t : kTypeNames)
        if (name == t.Name) return t.Type;
    return 0;
}

// Interleaves the attribute arrays into one vertex block, writes an index block for each primitive
// and appends the geometry to the document. The index is set only on success. Normals, texture
// coordinates and colours are optional, but one that is present must cover each vertex. error may
// be null.
bool addGeometry(const GeometryInput& input, SceneFileWriter& writer, unsigned& index, std::string* error) {
    auto fail = [&](const std::string& what) {
        if (error) *error = "geometry \"" + input.Name + "\": " + what;
        return false;
    };
    const size_t n = input.Positions.size() / 3;
    if (n == 0 || input.Positions.size() % 3) return fail("no positions");
    const bool normals = !input.Normals.empty(), texcoords = !input.TexCoords.empty(), colors = !input.Colors.empty();
    if ((normals && input.Normals.size() != n * 3) || (texcoords && input.TexCoords.size() != n * 2) ||
        (colors && input.Colors.size() != n * 4))
        return fail("attribute counts differ from the position count");
    Json::Value sources(Json::arrayValue);
    uint32_t stride = 0;
    // The offset is the stride so far, which then grows by the attribute's size in bytes. With all
    // four attributes the offsets are 0, 12, 20 and 32 and the stride is 36; without texture
    // coordinates the normals move up to 12.
    auto addSource = [&](unsigned semantic, unsigned type, unsigned components, unsigned size) {
        Json::Value s(Json::objectValue);
        s["semantic"] = semantic;
        s["type"] = type;
        s["components"] = components;
        s["offset"] = stride;
        sources.append(s);
        stride += size;
    };
    addSource(video::EVA_POSITION, video::EVAVT_FLOAT, 3, 12);
    if (texcoords) addSource(video::EVA_TEXCOORD0, video::EVAVT_FLOAT, 2, 8);
    if (normals) addSource(video::EVA_NORMAL, video::EVAVT_FLOAT, 3, 12);
    if (colors) addSource(video::EVA_COLOR0, video::EVAVT_UBYTE, 4, 4);
    std::string data(n * stride, '\0');
    // Copies in the same order as the addSource calls above: position, texture coordinates,
    // normal, colour. The two must change together, or the offsets would point at the wrong data.
    for (size_t v = 0; v < n; ++v) {
        char* p = &data[v * stride];
        std::memcpy(p, &input.Positions[v * 3], 12);
        p += 12;
        if (texcoords) {
            std::memcpy(p, &input.TexCoords[v * 2], 8);
            p += 8;
        }
        if (normals) {
            std::memcpy(p, &input.Normals[v * 3], 12);
            p += 12;
        }
        if (colors) std::memcpy(p, &input.Colors[v * 4], 4);
    }
    Json::Value geometry(Json::objectValue);
    geometry["name"] = input.Name;
    geometry["vertexCount"] = static_cast<Json::UInt>(n);
    geometry["stride"] = stride;
    geometry["data"] = writer.addBinary(data.data(), data.size(), 4);
    geometry["sources"] = sources;
    geometry["primitives"] = Json::Value(Json::arrayValue);
    if (input.Primitives.empty()) return fail("no primitives");
    for (const GeometryInput::Primitive& p : input.Primitives) {
        uint32_t maxIndex = 0;
        for (uint32_t i : p.Indices) {
            // Vertex numbers start at 0, so the vertex count itself is already too large. The
            // check runs before the indices are narrowed or written.
            if (i >= n) return fail("index " + std::to_string(i) + " past the last vertex");
            maxIndex = std::max(maxIndex, i);
        }
        Json::Value out(Json::objectValue);
        out["type"] = p.Type;
        out["count"] = static_cast<Json::UInt>(p.Indices.size());
        // Chosen for each primitive separately: a highest index of 65535 still fits 16 bits, 65536
        // needs 32. An empty primitive leaves the highest index at 0 and takes the short form.
        if (maxIndex < 0x10000) {
            // The cast drops nothing, because the highest index was tested just above.
            std::vector<uint16_t> small(p.Indices.begin(), p.Indices.end());
            out["indexType"] = 1;
            out["indices"] = writer.addBinary(small.data(), small.size() * 2, 4);
        } else {
            out["indexType"] = 2;
            out["indices"] = writer.addBinary(p.Indices.data(), p.Indices.size() * 4, 4);
        }
        geometry["primitives"].append(out);
    }
    Json::Value& list = writer.document()["geometries"];
    // Needed when this is called without SceneSourceCompiler, which would have created the list.
    if (list.isNull()) list = Json::Value(Json::arrayValue);
    index = list.size();
    list.append(geometry);
    return true;
}

// Takes the folder for the effect compiler's files separately, so a description that did not come
// from a file can be compiled too.
bool compileSceneSource(const Json::Value& source, const std::string& baseDir, SceneFileWriter& writer,
                        std::string* error) {
    if (!source.isObject()) {
        if (error) *error = "a scene description must be an object";
        return false;
    }
    // Only the three effect sections are passed on. This step has to succeed first, since meshes
    // and emitters look up their materials in the document.
    Json::Value effects(Json::objectValue);
    for (const char* key : {"images", "effects", "materials"})
        if (source.isMember(key)) effects[key] = source[key];
    if (!compileEffectSource(effects, baseDir, writer, error)) return false;
    return SceneSourceCompiler(writer, error).compile(source);
}

bool compileSceneFile(const std::string& sourcePath, SceneFileWriter& writer, std::string* error) {
    Json::Value source;
    if (!readJsonFile(sourcePath, source, error)) return false;
    const std::string base = std::filesystem::path(sourcePath).parent_path().string();
    // A bare file name such as "scene.json" has no parent folder, so the current folder is used
    // instead.
    if (!compileSceneSource(source, base.empty() ? "." : base, writer, error)) {
        // Puts the path in front of the compiler's message. Errors from reading the file return
        // earlier and keep their own text.
        if (error) *error = sourcePath + ": " + *error;
        return false;
    }
    return true;
}

} // namespace qxtools::scene
