/*
 * Turns a JSON effect description into index-linked entries of the scene document held by a
 * SceneFileWriter. Each entry point call builds one Compiler, which handles images, then effects,
 * then materials, since later sections look up what earlier ones recorded. Inside an effect,
 * parameters and attribute lists come before the passes, whose GLSL or fixed-function programs
 * refer to them by index. A failing step reports through the inherited fail() and makes its
 * callers return false; entries appended before it stay in the document.
 */
#include "scene/EffectCompiler.h"

#include "scene/FixedFunctionKeys.h"
#include "scene/GlslReflect.h"
#include "video/ERenderStateEnums.h"
#include "video/EShaderParameterTypes.h"
#include "video/EVertexAttributes.h"
#include "video/SRenderState.h"
#include "video/ShaderNameMaps.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "SourceChecker.h"
#include "ToolSupport.h"

namespace qxtools::scene {

namespace {

using namespace zorvik;

// Index of a name in a null-terminated engine name table, or -1.
int indexIn(const char* const* names, const std::string& name) {
    // The position found is stored as the enum code, so the table order must match the enum
    // values. The loop ends at the null entry; a table without one would be read past its end.
    for (int i = 0; names[i]; ++i)
        if (name == names[i]) return i;
    return -1;
}

// Holds the state of one compilation: the name-to-index maps, the writer and, through
// SourceChecker, the m_where text that methods extend as they descend into a source. The small
// readers share one convention: a missing optional key succeeds and leaves the out value as it
// was, so the caller's initial value is the default.
class Compiler : SourceChecker {
public:
    // The writer is kept by reference and must outlive this object; baseDir is copied.
    Compiler(const std::string& baseDir, SceneFileWriter& writer, std::string* error)
        : SourceChecker(error, "source"), m_baseDir(baseDir), m_writer(writer) {}

    bool compile(const Json::Value& source);

private:
    // An empty string passes, so callers that need real text test empty() themselves.
    bool string(const Json::Value& v, const char* key, std::string& out, bool required) {
        if (!v.isMember(key)) return !required || fail(std::string("missing \"") + key + "\"");
        if (!v[key].isString()) return fail(std::string("\"") + key + "\" must be a string");
        out = v[key].asString();
        return true;
    }

    bool flag(const Json::Value& v, const char* key, bool& out) {
        if (!v.isMember(key)) return true;
        if (!v[key].isBool()) return fail(std::string("\"") + key + "\" must be true or false");
        out = v[key].asBool();
        return true;
    }

    bool number(const Json::Value& v, const char* key, float& out) {
        if (!v.isMember(key)) return true;
        if (!v[key].isNumeric()) return fail(std::string("\"") + key + "\" must be a number");
        out = v[key].asFloat();
        return true;
    }

    // A value that is not a string takes the same -1 path as an unknown name. out is written after
    // the check, so a failure never leaves -1 in it.
    bool enumName(const Json::Value& v, const char* key, const char* const* names, int& out) {
        if (!v.isMember(key)) return true;
        const int i = v[key].isString() ? indexIn(names, v[key].asString()) : -1;
        if (i < 0) return fail(std::string("unknown value of \"") + key + "\"");
        out = i;
        return true;
    }

    // Accepts an array of finite numbers or the word "identity". A single number must still be
    // wrapped, as in [0.5].
    bool numbers(const Json::Value& v, Json::Value& out) {
        if (v.isString() && v.asString() == "identity") {
            out = Json::Value(Json::arrayValue);
            // i % 5 is 0 for 0, 5, 10 and 15, the diagonal of a 4x4 matrix, which reads the same
            // by rows or by columns.
            for (int i = 0; i < 16; ++i) out.append(i % 5 == 0 ? 1.0 : 0.0);
            return true;
        }
        if (!v.isArray() || v.empty()) return fail("values must be a non-empty array of numbers");
        out = Json::Value(Json::arrayValue);
        for (const Json::Value& n : v) {
            // isNumeric() comes first because asDouble() raises an error on a string, an array or
            // an object.
            if (!n.isNumeric() || !std::isfinite(n.asDouble())) return fail("values must be numbers");
            out.append(n.asDouble());
        }
        return true;
    }

    bool images(const Json::Value& source);
    bool effect(const Json::Value& source, Json::Value& out);
    bool parameter(const Json::Value& source, Json::Value& out);
    bool renderState(const Json::Value& source, Json::Value& out);
    bool glsl(const Json::Value& source, const Json::Value& effectOut, Json::Value& out);
    bool stage(const Json::Value& source, const std::string& defines, Json::Value& out, std::string& text);
    bool fixed(const Json::Value& source, const Json::Value& effectOut, Json::Value& out);
    bool bindings(const Json::Value& source, const Json::Value& effectOut, const GlslInterface* uniforms,
                  Json::Value& out);
    bool attributeList(const Json::Value& program, Json::Value& out);
    bool material(const Json::Value& source, Json::Value& out);

    std::string m_baseDir;
    SceneFileWriter& m_writer;
    // Image id to index in the document's images array; parameter() and material() resolve their
    // images here.
    std::map<std::string, int> m_imageIds;
    // Effect name to index in the document's effects array, including effects that were there
    // before this compilation.
    std::map<std::string, int> m_effectIds;
    // List name to index within the attributeLists of the effect being compiled, not within the
    // document.
    std::map<std::string, int> m_attributeLists;
};

// Appends to the three arrays and leaves existing entries alone, so indices already stored in the
// document stay valid.
bool Compiler::compile(const Json::Value& source) {
    if (!checkKeys(source, {"images", "effects", "materials"})) return false;
    Json::Value& doc = m_writer.document();
    if (!doc.isMember("images")) doc["images"] = Json::Value(Json::arrayValue);
    if (!doc.isMember("effects")) doc["effects"] = Json::Value(Json::arrayValue);
    if (!doc.isMember("materials")) doc["materials"] = Json::Value(Json::arrayValue);
    // Seeding the maps from the document lets a source refer to images and effects added by an
    // earlier call, and makes a reused id fail as a duplicate.
    for (Json::ArrayIndex i = 0; i < doc["images"].size(); ++i)
        m_imageIds[doc["images"][i]["id"].asString()] = static_cast<int>(i);
    for (Json::ArrayIndex i = 0; i < doc["effects"].size(); ++i)
        m_effectIds[doc["effects"][i]["name"].asString()] = static_cast<int>(i);

    // Images go first because effect() resolves parameter images and material() resolves value
    // images through m_imageIds.
    if (source.isMember("images") && !images(source["images"])) return false;
    if (source.isMember("effects")) {
        if (!source["effects"].isArray()) return fail("\"effects\" must be an array");
        for (const Json::Value& e : source["effects"]) {
            Json::Value out(Json::objectValue);
            if (!effect(e, out)) return false;
            // The size before append() is the index the new effect will get: with 2 effects
            // present it is recorded as 2. Registration waits until effect() has succeeded, as
            // that method treats a known name as a duplicate.
            m_effectIds[out["name"].asString()] = static_cast<int>(doc["effects"].size());
            doc["effects"].append(out);
        }
    }
    if (source.isMember("materials")) {
        if (!source["materials"].isArray()) return fail("\"materials\" must be an array");
        for (const Json::Value& m : source["materials"]) {
            Json::Value out(Json::objectValue);
            if (!material(m, out)) return false;
            doc["materials"].append(out);
        }
    }
    return true;
}

// Records the file name without opening the file; the id is what parameters and materials use to
// refer to the image.
bool Compiler::images(const Json::Value& source) {
    if (!source.isArray()) return fail("\"images\" must be an array");
    Json::Value& list = m_writer.document()["images"];
    for (const Json::Value& image : source) {
        m_where = "images";
        std::string id, file;
        if (!checkKeys(image, {"id", "file"}) || !string(image, "id", id, true) || !string(image, "file", file, true))
            return false;
        if (file.empty()) return fail("empty file name");
        // emplace() both tests and reserves the id. The value is the list size before the append,
        // so the first image added to a document with 3 images gets index 3.
        if (!m_imageIds.emplace(id, static_cast<int>(list.size())).second) return fail("duplicate image id " + id);
        Json::Value out(Json::objectValue);
        out["id"] = id;
        out["file"] = file;
        list.append(out);
    }
    return true;
}

// Builds the effect into out, which the caller appends on success. The order matters: bindings()
// searches out["params"] and attributeList() searches m_attributeLists, so both must be complete
// before a pass is compiled.
bool Compiler::effect(const Json::Value& source, Json::Value& out) {
    m_where = "effect";
    if (!checkKeys(source, {"name", "params", "attributeLists", "techniques"})) return false;
    std::string name;
    if (!string(source, "name", name, true)) return false;
    if (name.empty()) return fail("empty effect name");
    if (m_effectIds.count(name)) return fail("duplicate effect " + name);
    m_where = "effect \"" + name + "\"";
    out["name"] = name;

    out["params"] = Json::Value(Json::arrayValue);
    if (source.isMember("params")) {
        if (!source["params"].isArray()) return fail("\"params\" must be an array");
        std::set<std::string> names;
        for (const Json::Value& p : source["params"]) {
            Json::Value param(Json::objectValue);
            if (!parameter(p, param)) return false;
            // Names must be unique because bindings() and material() turn a parameter name into an
            // index by comparing names.
            if (!names.insert(param["name"].asString()).second)
                return fail("duplicate parameter " + param["name"].asString());
            out["params"].append(param);
        }
    }

    // Without the clear, a pass could name a list of the previous effect and receive an index that
    // means nothing in this one.
    m_attributeLists.clear();
    if (source.isMember("attributeLists")) {
        const Json::Value& lists = source["attributeLists"];
        if (!lists.isObject()) return fail("\"attributeLists\" must map list names to [slot, semantic] pairs");
        out["attributeLists"] = Json::Value(Json::arrayValue);
        // JsonCpp returns member names sorted, so indices follow the names and not the order in
        // the source: lists written as "b", "a" get indices 1 and 0.
        for (const std::string& listName : lists.getMemberNames()) {
            const Json::Value& pairs = lists[listName];
            if (!pairs.isArray()) return fail("attribute list " + listName + " must be an array");
            Json::Value list(Json::arrayValue);
            for (const Json::Value& pair : pairs) {
                // Both names are looked up in the same vertex attribute table. A wrong pair shape
                // or slot name gives -1, which forces semantic to -1 as well, so the single test
                // on semantic catches each case.
                const int slot = pair.isArray() && pair.size() == 2 && pair[0].isString()
                                     ? indexIn(video::getVertexAttributeNames(), pair[0].asString())
                                     : -1;
                const int semantic = slot >= 0 && pair[1].isString()
                                         ? indexIn(video::getVertexAttributeNames(), pair[1].asString())
                                         : -1;
                if (semantic < 0) return fail("attribute list " + listName + ": pairs are [slot name, semantic name]");
                Json::Value p(Json::arrayValue);
                p.append(slot);
                p.append(semantic);
                list.append(p);
            }
            m_attributeLists[listName] = static_cast<int>(out["attributeLists"].size());
            out["attributeLists"].append(list);
        }
    }

    // source is const, so a missing key reads as null instead of being created, and isArray() then
    // rejects it.
    const Json::Value& techniques = source["techniques"];
    if (!techniques.isArray() || techniques.empty() || techniques.size() > 16)
        return fail("\"techniques\" must hold 1 to 16 techniques");
    out["techniques"] = Json::Value(Json::arrayValue);
    std::set<std::string> techniqueNames;
    const std::string effectWhere = m_where;
    for (const Json::Value& t : techniques) {
        // The previous round left m_where at its last pass, so it is reset before checkKeys() can
        // report on this technique.
        m_where = effectWhere;
        std::string techniqueName;
        if (!checkKeys(t, {"name", "passes"}) || !string(t, "name", techniqueName, true)) return false;
        if (techniqueName.empty() || !techniqueNames.insert(techniqueName).second)
            return fail("technique names must be unique and not empty");
        m_where = effectWhere + " technique \"" + techniqueName + "\"";
        const Json::Value& passes = t["passes"];
        if (!passes.isArray() || passes.empty() || passes.size() > 255)
            return fail("\"passes\" must hold 1 to 255 passes");
        Json::Value technique(Json::objectValue);
        technique["name"] = techniqueName;
        technique["passes"] = Json::Value(Json::arrayValue);
        // Kept so that each pass builds its location from the technique's text instead of
        // extending that of the pass before.
        const std::string techniqueWhere = m_where;
        for (Json::ArrayIndex k = 0; k < passes.size(); ++k) {
            m_where = techniqueWhere + " pass " + std::to_string(k);
            const Json::Value& p = passes[k];
            if (!checkKeys(p, {"renderState", "glsl", "fixed"})) return false;
            if (!p.isMember("glsl") && !p.isMember("fixed")) return fail("a pass needs \"glsl\" or \"fixed\"");
            Json::Value pass(Json::objectValue);
            // A pass without renderState goes through the same function with an empty object, so
            // the output holds a complete state with the defaults filled in.
            if (!renderState(p.isMember("renderState") ? p["renderState"] : Json::Value(Json::objectValue),
                             pass["renderState"]))
                return false;
            // A pass may hold both programs. out is handed over for its parameter list. The &&
            // stops before pass["glsl"] is evaluated when the source lacks the key, so no empty
            // entry is created.
            if (p.isMember("glsl") && !glsl(p["glsl"], out, pass["glsl"])) return false;
            if (p.isMember("fixed") && !fixed(p["fixed"], out, pass["fixed"])) return false;
            technique["passes"].append(pass);
        }
        out["techniques"].append(technique);
    }
    return true;
}

// Translates type and semantic names into engine codes. m_where gains the parameter name for the
// messages and is put back before the successful return, because the caller reports duplicates and
// reads the next parameter under the effect's own location.
bool Compiler::parameter(const Json::Value& source, Json::Value& out) {
    if (!checkKeys(source, {"name", "type", "semantic", "arraySize", "default", "image"})) return false;
    std::string name, type = "auto", semantic;
    if (!string(source, "name", name, true) || !string(source, "type", type, false) ||
        !string(source, "semantic", semantic, false))
        return false;
    if (name.empty()) return fail("empty parameter name");
    const std::string paramWhere = m_where;
    m_where += " parameter \"" + name + "\"";
    int valueType = video::ESPVT_NONE;
    // "auto" skips the name table and is written as ESPVT_NONE.
    if (type != "auto") {
        valueType = indexIn(video::getShaderParameterValueTypeNames(), type);
        if (valueType < 0) return fail("unknown type " + type);
    }
    int semanticCode = video::ESPT_NONE;
    if (!semantic.empty()) {
        semanticCode = indexIn(video::getShaderParameterTypeNames(), semantic);
        if (semanticCode < 0) return fail("unknown semantic " + semantic);
    } else if (video::isSamplerValueType(static_cast<zorvik::u32>(valueType))) {
        // A sampler without a semantic gets the texture semantic, while an explicit semantic takes
        // the first branch and is kept. valueType cannot be negative in the test above, since an
        // unknown type has already failed.
        semanticCode = video::ESPT_TEXTURE;
    }
    // Without arraySize, an "auto" parameter gets -1 and one with a named type gets 1. The source
    // may override either; 0 is refused.
    int arraySize = valueType == video::ESPVT_NONE ? -1 : 1;
    if (source.isMember("arraySize")) {
        const Json::Value& size = source["arraySize"];
        if (!size.isInt() || (size.asInt() != -1 && (size.asInt() < 1 || size.asInt() > 65535)))
            return fail("arraySize must be -1 or 1 to 65535");
        arraySize = size.asInt();
    }
    out["name"] = name;
    out["type"] = valueType;
    out["semantic"] = semanticCode;
    out["arraySize"] = arraySize;
    if (source.isMember("default") && !numbers(source["default"], out["default"])) return false;
    if (source.isMember("image")) {
        // A value that is not a string and an unknown id both become end(), so one test covers
        // them.
        const auto it = source["image"].isString() ? m_imageIds.find(source["image"].asString()) : m_imageIds.end();
        if (it == m_imageIds.end()) return fail("unknown image");
        out["image"] = it->second;
    }
    m_where = paramWhere;
    return true;
}

// Reads the settings into variables preset to the defaults, packs them into an SRenderState and
// writes its fields. out is assigned after the last check, so a failed state leaves it unchanged.
bool Compiler::renderState(const Json::Value& source, Json::Value& out) {
    if (!checkKeys(source, {"blend", "blendSrc", "blendDst", "blendEquation", "blendColor", "depthTest", "depthFunc",
                            "depthWrite", "cull", "cullFace", "frontFace", "fill", "shadeMode", "lineWidth",
                            "pointSize", "polygonOffsetFill", "polygonOffsetLine", "polygonOffsetPoint",
                            "polygonOffsetFactor", "polygonOffsetUnits", "sampleAlphaToCoverage", "sampleCoverage",
                            "sampleCoverageInvert", "sampleCoverageValue"}))
        return false;
    // Defaults: opaque, depth tested and written, back faces culled, filled, smooth.
    bool blend = false, depthTest = true, depthWrite = true, cull = true, offsetFill = false, offsetLine = false,
         offsetPoint = false, alphaToCoverage = false, coverage = false, coverageInvert = false;
    // Plain ints, because enumName() writes a table index through an int reference; the casts to
    // the enum types happen at the setters.
    int src = video::EBLF_ONE, dst = video::EBLF_ZERO, equation = video::EBE_ADD, depthFunc = video::ECMP_LESS_OR_EQUAL,
        cullFace = video::ECULL_BACK, frontFace = video::EFF_COUNTERCLOCKWISE, fill = video::EFILL_FILL;
    video::SRenderState state;
    state.LineWidth = state.PointSize = 1.0f;
    state.PolygonOffsetFactor = 0.0f;
    state.PolygonOffsetUnits = 1.0f;
    state.SampleCoverageValue = 1.0f;
    // The chain stops at the first bad field, so the error names that one.
    if (!flag(source, "blend", blend) || !flag(source, "depthTest", depthTest) ||
        !flag(source, "depthWrite", depthWrite) || !flag(source, "cull", cull) ||
        !flag(source, "polygonOffsetFill", offsetFill) || !flag(source, "polygonOffsetLine", offsetLine) ||
        !flag(source, "polygonOffsetPoint", offsetPoint) || !flag(source, "sampleAlphaToCoverage", alphaToCoverage) ||
        !flag(source, "sampleCoverage", coverage) || !flag(source, "sampleCoverageInvert", coverageInvert) ||
        !enumName(source, "blendSrc", video::getBlendFactorNames(), src) ||
        !enumName(source, "blendDst", video::getBlendFactorNames(), dst) ||
        !enumName(source, "blendEquation", video::getBlendEquationNames(), equation) ||
        !enumName(source, "depthFunc", video::getCompareFunctionNames(), depthFunc) ||
        !enumName(source, "cullFace", video::getCullFaceNames(), cullFace) ||
        !enumName(source, "frontFace", video::getFrontFaceNames(), frontFace) ||
        !enumName(source, "fill", video::getFillModeNames(), fill) || !number(source, "lineWidth", state.LineWidth) ||
        !number(source, "pointSize", state.PointSize) ||
        !number(source, "polygonOffsetFactor", state.PolygonOffsetFactor) ||
        !number(source, "polygonOffsetUnits", state.PolygonOffsetUnits) ||
        !number(source, "sampleCoverageValue", state.SampleCoverageValue))
        return false;
    // The output carries the blend, depth, cull and fill settings through Flags alone. It starts
    // from zero so that its bits come from the setters that follow.
    state.Flags = 0;
    state.setBlendSrc(static_cast<video::E_BLEND_FACTOR>(src));
    state.setBlendDst(static_cast<video::E_BLEND_FACTOR>(dst));
    state.setBlendEquation(static_cast<video::E_BLEND_EQUATION>(equation));
    state.setDepthFunc(static_cast<video::E_COMPARE_FUNCTION>(depthFunc));
    state.setCullFace(static_cast<video::E_CULL_FACE>(cullFace));
    state.setFillMode(static_cast<video::E_FILL_MODE>(fill));
    // Shade mode has no names in the source, just a number; 1 applies when the key is missing.
    state.setShadeMode(1);
    if (source.isMember("shadeMode")) {
        if (!source["shadeMode"].isUInt() || source["shadeMode"].asUInt() > 3) return fail("shadeMode must be 0 to 3");
        state.setShadeMode(source["shadeMode"].asUInt());
    }
    state.setFrontFace(static_cast<video::E_FRONT_FACE>(frontFace));
    state.setBlendEnable(blend);
    state.setCullEnable(cull);
    state.setDepthTestEnable(depthTest);
    state.setDepthWriteEnable(depthWrite);
    state.setPolygonOffsetFillEnable(offsetFill);
    state.setPolygonOffsetLineEnable(offsetLine);
    state.setPolygonOffsetPointEnable(offsetPoint);
    state.setSampleAlphaToCoverageEnable(alphaToCoverage);
    state.setSampleCoverageEnable(coverage);
    state.setSampleCoverageInvert(coverageInvert);
    if (source.isMember("blendColor")) {
        const Json::Value& c = source["blendColor"];
        // All four channels are required: [255, 0, 0] fails on the size, and the range test runs
        // before the channels reach SColor.
        if (!c.isArray() || c.size() != 4) return fail("blendColor must be [r, g, b, a] bytes");
        for (const Json::Value& v : c)
            if (!v.isUInt() || v.asUInt() > 255) return fail("blendColor must be [r, g, b, a] bytes");
        state.BlendColor = video::SColor(c[0].asUInt(), c[1].asUInt(), c[2].asUInt(), c[3].asUInt());
    }
    out = Json::Value(Json::objectValue);
    out["flags"] = state.Flags;
    out["blendColor"] = state.BlendColor.toRGBA();
    out["lineWidth"] = state.LineWidth;
    out["pointSize"] = state.PointSize;
    out["polygonOffsetFactor"] = state.PolygonOffsetFactor;
    out["polygonOffsetUnits"] = state.PolygonOffsetUnits;
    out["sampleCoverageValue"] = state.SampleCoverageValue;
    return true;
}

// Gives two results: out, the stage entry for the document, and text, the source that glsl() hands
// to reflection. A file stage fills text from disk, an inline one from its "source" field.
bool Compiler::stage(const Json::Value& source, const std::string& defines, Json::Value& out, std::string& text) {
    // "file.vsh", {"file": "file.vsh", "embed": false} or {"name": "inline.vsh", "source": "..."}.
    std::string file, name;
    bool embed = true;
    if (source.isString()) {
        file = source.asString();
    } else if (source.isObject()) {
        if (!checkKeys(source, {"file", "embed", "name", "source"}) || !string(source, "file", file, false) ||
            !flag(source, "embed", embed) || !string(source, "name", name, false))
            return false;
        if (source.isMember("source")) {
            // Inline text needs a name since no file name can supply one. A file beside it is
            // refused, because reading the file would overwrite the text.
            if (!source["source"].isString() || name.empty() || !file.empty())
                return fail("an inline stage has a \"name\" and a \"source\" text");
            text = source["source"].asString();
        }
    } else {
        return fail("a stage is a file name or an object");
    }
    if (!file.empty()) {
        // The path operator drops the base folder when file is absolute, so an absolute name is
        // opened as given.
        const std::filesystem::path path = std::filesystem::path(m_baseDir) / file;
        // Binary mode keeps the bytes as they are, with no line-end conversion on Windows.
        std::ifstream in(path, std::ios::binary);
        if (!in) return fail("cannot read " + path.string());
        std::ostringstream s;
        s << in.rdbuf();
        text = s.str();
        // The folder part is dropped, and a "name" given beside "file" is overwritten:
        // "water/surface.vsh" is stored as "surface.vsh".
        name = std::filesystem::path(file).filename().string();
    }
    // Reached with an empty name when the stage is an empty string or an object with neither file
    // nor name.
    if (name.empty()) return fail("a stage needs a file or a name");
    out = Json::Value(Json::objectValue);
    out["name"] = name;
    out["defines"] = defines;
    // With "embed": false the entry holds name and defines but no text; the file was still read,
    // because reflection needs it.
    if (embed) out["text"] = m_writer.addText(text);
    return true;
}

// Shared by glsl() and fixed(). The name must be one that effect() has entered in m_attributeLists
// for the current effect.
bool Compiler::attributeList(const Json::Value& program, Json::Value& out) {
    if (!program.isMember("attributes")) return true;
    const auto it = program["attributes"].isString() ? m_attributeLists.find(program["attributes"].asString())
                                                      : m_attributeLists.end();
    if (it == m_attributeLists.end()) return fail("unknown attribute list");
    out["attributeList"] = it->second;
    return true;
}

// Maps each shader parameter either to an index in the effect's params or to the name of a global.
// program is null for fixed-function passes, which have no reflected uniforms to compare with.
bool Compiler::bindings(const Json::Value& source, const Json::Value& effectOut, const GlslInterface* program,
                        Json::Value& out) {
    if (!source.isMember("bindings")) return true;
    const Json::Value& list = source["bindings"];
    if (!list.isObject()) return fail("\"bindings\" must map shader parameters to parameters or globals");
    out["bindings"] = Json::Value(Json::arrayValue);
    for (const std::string& shaderParameter : list.getMemberNames()) {
        const Json::Value& target = list[shaderParameter];
        Json::Value binding(Json::objectValue);
        binding["shaderParameter"] = shaderParameter;
        std::string parameter, global;
        int stageIndex = 0;
        // A plain string is shorthand for an object with "parameter" alone, so its stage is 0.
        if (target.isString()) {
            parameter = target.asString();
        } else if (target.isObject()) {
            if (!checkKeys(target, {"parameter", "global", "stage"}) ||
                !string(target, "parameter", parameter, false) || !string(target, "global", global, false))
                return false;
            if (target.isMember("stage")) {
                if (!target["stage"].isUInt() || target["stage"].asUInt() > 1) return fail("a stage is 0 or 1");
                stageIndex = static_cast<int>(target["stage"].asUInt());
            }
        }
        // The comparison is true when both are empty or both are set, so exactly one must be
        // given. A target that is neither string nor object leaves both empty and fails here too.
        if (parameter.empty() == global.empty())
            return fail("binding of " + shaderParameter + " names one parameter or one global");
        // Stage 0 is left out of the entry, so a reader has to take a missing stage as 0.
        if (stageIndex) binding["stage"] = stageIndex;
        if (!global.empty()) {
            binding["global"] = global;
        } else {
            int index = -1;
            const Json::Value& params = effectOut["params"];
            // At most one entry can match, because effect() refuses duplicate parameter names.
            for (Json::ArrayIndex i = 0; i < params.size(); ++i)
                if (params[i]["name"].asString() == parameter) index = static_cast<int>(i);
            if (index < 0) return fail("binding of " + shaderParameter + " to an undeclared parameter " + parameter);
            binding["parameter"] = index;
        }
        // A misspelt uniform name fails here instead of being written to the scene file.
        if (program) {
            bool found = false;
            for (const GlslUniform& u : program->uniforms) found = found || u.name == shaderParameter;
            if (!found) return fail("binding of " + shaderParameter + ": no such active uniform");
        }
        out["bindings"].append(binding);
    }
    return true;
}

// Reads both stages, reflects them together, and resolves the attribute list and bindings last,
// because bindings() checks names against the reflected uniforms.
bool Compiler::glsl(const Json::Value& source, const Json::Value& effectOut, Json::Value& out) {
    if (!checkKeys(source, {"vertex", "fragment", "defines", "vertexDefines", "fragmentDefines", "bindings",
                            "attributes"}))
        return false;
    std::string common, vertexDefines, fragmentDefines;
    if (!string(source, "defines", common, false) || !string(source, "vertexDefines", vertexDefines, false) ||
        !string(source, "fragmentDefines", fragmentDefines, false))
        return false;
    // The strings are joined with nothing between them, so the common defines have to end with
    // their own line break to stay apart from the stage's first one.
    vertexDefines = common + vertexDefines;
    fragmentDefines = common + fragmentDefines;
    if (!source.isMember("vertex") || !source.isMember("fragment"))
        return fail("glsl needs a vertex and a fragment stage");
    std::string vertexText, fragmentText;
    out = Json::Value(Json::objectValue);
    if (!stage(source["vertex"], vertexDefines, out["vertex"], vertexText) ||
        !stage(source["fragment"], fragmentDefines, out["fragment"], fragmentText))
        return false;

    GlslInterface program;
    std::string error;
    // Reflection gets the same defines that stage() stored, so the uniforms and attributes listed
    // belong to the variant this entry describes.
    if (!reflectGlslProgram(vertexDefines, vertexText, fragmentDefines, fragmentText, program, &error))
        return fail("GLSL: " + error);
    out["uniforms"] = Json::Value(Json::arrayValue);
    for (const GlslUniform& u : program.uniforms) {
        Json::Value uniform(Json::objectValue);
        uniform["name"] = u.name;
        uniform["type"] = u.valueType;
        uniform["arraySize"] = u.arraySize;
        out["uniforms"].append(uniform);
    }
    out["attributes"] = Json::Value(Json::arrayValue);
    for (const std::string& a : program.attributes) out["attributes"].append(a);
    return attributeList(source, out) && bindings(source, effectOut, &program, out);
}

// "bindings" and "attributes" share the source object with the key fields: packFixedFunctionKeys()
// accepts both names without reading them, and they are handled here afterwards.
bool Compiler::fixed(const Json::Value& source, const Json::Value& effectOut, Json::Value& out) {
    FixedFunctionKeys keys;
    std::string error;
    if (!packFixedFunctionKeys(source, keys, &error)) return fail("fixed: " + error);
    out = Json::Value(Json::objectValue);
    out["vertexWord"] = keys.vertexWord;
    out["fragment"] = Json::Value(Json::arrayValue);
    // The whole block is written, so texture units that a source does not mention appear with
    // their initial values.
    for (uint32_t word : keys.fragment) out["fragment"].append(word);
    return attributeList(source, out) && bindings(source, effectOut, nullptr, out);
}

// Resolves effect, technique and parameter names against the compiled effect in the document,
// which may come from this source or from an earlier call.
bool Compiler::material(const Json::Value& source, Json::Value& out) {
    m_where = "material";
    std::string name, effectName, technique;
    if (!checkKeys(source, {"name", "effect", "technique", "values"}) || !string(source, "name", name, true) ||
        !string(source, "effect", effectName, true) || !string(source, "technique", technique, false))
        return false;
    m_where = "material \"" + name + "\"";
    const auto effect = m_effectIds.find(effectName);
    if (effect == m_effectIds.end()) return fail("unknown effect " + effectName);
    // A reference into the document, valid while the effects array is unchanged; that holds here
    // because material() writes to out alone.
    const Json::Value& effectOut = m_writer.document()["effects"][effect->second];
    out["name"] = name;
    out["effect"] = effect->second;
    // When no technique is named, the key is left out of the entry.
    if (!technique.empty()) {
        bool found = false;
        for (const Json::Value& t : effectOut["techniques"]) found = found || t["name"].asString() == technique;
        if (!found) return fail("unknown technique " + technique);
        out["technique"] = technique;
    }
    // Written even when the source gives no values, so each material has the key.
    out["values"] = Json::Value(Json::arrayValue);
    if (!source.isMember("values")) return true;
    if (!source["values"].isObject()) return fail("\"values\" must map parameter names to values");
    for (const std::string& parameter : source["values"].getMemberNames()) {
        int index = -1;
        for (Json::ArrayIndex i = 0; i < effectOut["params"].size(); ++i)
            if (effectOut["params"][i]["name"].asString() == parameter) index = static_cast<int>(i);
        if (index < 0) return fail("unknown parameter " + parameter);
        const Json::Value& v = source["values"][parameter];
        Json::Value value(Json::objectValue);
        value["parameter"] = index;
        // An object means an image reference; other values go to numbers(). A missing "image"
        // reads as null on this const value and becomes end(), so it fails like an unknown id.
        if (v.isObject()) {
            const auto image = v["image"].isString() ? m_imageIds.find(v["image"].asString()) : m_imageIds.end();
            if (!checkKeys(v, {"image"}) || image == m_imageIds.end()) return fail("unknown image for " + parameter);
            value["image"] = image->second;
        } else if (!numbers(v, value["values"])) {
            return false;
        }
        out["values"].append(value);
    }
    return true;
}

} // namespace

// Shares its rules with parseJsonText(), so files and text accept the same syntax.
bool readJsonFile(const std::string& path, Json::Value& out, std::string* error) {
    return platform::json::ReadJsonFile(path, out, error, descriptionJsonRules());
}

// The reason is collected in a local so that the prefix can be added and a null error pointer is
// accepted.
bool parseJsonText(const std::string& text, Json::Value& out, std::string* error) {
    std::string reason;
    if (platform::json::ParseJson(text, out, &reason, descriptionJsonRules())) return true;
    if (error) *error = "JSON text: " + reason;
    return false;
}

// Uses a fresh Compiler for each call. References to earlier calls still resolve, because
// compile() rebuilds its maps from the writer's document.
bool compileEffectSource(const Json::Value& source, const std::string& baseDir, SceneFileWriter& writer,
                         std::string* error) {
    return Compiler(baseDir, writer, error).compile(source);
}

bool compileEffectFile(const std::string& sourcePath, SceneFileWriter& writer, std::string* error) {
    Json::Value source;
    if (!readJsonFile(sourcePath, source, error)) return false;
    // A bare name such as "water.json" has an empty parent path, which is replaced by ".";
    // "fx/water.json" gives "fx".
    const std::string base = std::filesystem::path(sourcePath).parent_path().string();
    if (!compileEffectSource(source, base.empty() ? "." : base, writer, error)) {
        // Puts the source path before messages from the compilation; those of readJsonFile() are
        // passed on as they come.
        if (error) *error = sourcePath + ": " + *error;
        return false;
    }
    return true;
}

} // namespace qxtools::scene
