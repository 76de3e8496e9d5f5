// Scene-file reading: container checks, the JSON chunk through JsonCpp, then each section into
// native records. Every member is type-checked before use (JsonCpp throws on a wrong-typed
// access), every index and binary range is checked against what it refers to.
#include "collada/CSceneFileReader.h"

#include "collada/SceneFileFormat.h"
#include "os.h"
#include "video/EShaderParameterTypes.h"
#include "video/EVertexAttributes.h"

#include <json/json.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <exception>
#include <memory>
#include <set>

namespace zorvik::collada {

namespace {

constexpr u32 MaxNameLength = 1024;
constexpr u32 MaxDefinesLength = 64 * 1024;
constexpr u32 MaxNumbers = 65536;
constexpr s32 MaxArraySize = 65535;
constexpr u32 MaxAttributePairs = video::EVA_COUNT;
// Bounds on list lengths so that a small hostile file cannot ask for huge native arrays.
constexpr u32 MaxListLength = 1u << 20;

// Where the reader is, for the refusal message ("effects[2].techniques[0]...").
class CPath {
public:
    void push(const char* key) { m_parts.push_back(std::string(".") + key); }
    void push(u32 index) { m_parts.push_back("[" + std::to_string(index) + "]"); }
    void pop() { m_parts.pop_back(); }
    std::string text() const {
        std::string s;
        for (const std::string& p : m_parts) s += p;
        return s.empty() ? std::string("document") : (s[0] == '.' ? s.substr(1) : s);
    }

private:
    std::vector<std::string> m_parts;
};

class CParser {
public:
    CParser(const u8* binary, u32 binarySize) : m_binary(binary), m_binarySize(binarySize) {}

    bool parse(const Json::Value& root, SSceneDocument& out);
    const std::string& error() const { return m_error; }

private:
    bool fail(const char* what) {
        if (m_error.empty()) m_error = m_path.text() + ": " + what;
        return false;
    }

    // Member access; a missing member is null. The value must be an object.
    static const Json::Value* member(const Json::Value& object, const char* key) {
        return object.find(key, key + std::char_traits<char>::length(key));
    }

    bool requireObject(const Json::Value& v) { return v.isObject() || fail("expected an object"); }
    bool requireArray(const Json::Value& v, u32 minSize, u32 maxSize) {
        if (!v.isArray()) return fail("expected an array");
        if (v.size() < minSize) return fail("array too short");
        if (v.size() > maxSize) return fail("array too long");
        return true;
    }

    // Optional array member: absent gives an empty list.
    bool optionalArray(const Json::Value& object, const char* key, const Json::Value*& out, u32 maxSize) {
        out = member(object, key);
        if (!out) return true;
        m_path.push(key);
        const bool ok = requireArray(*out, 0, maxSize);
        m_path.pop();
        return ok;
    }

    bool readString(const Json::Value& object, const char* key, bool required, bool nonEmpty, u32 maxLength,
                    std::string& out) {
        const Json::Value* v = member(object, key);
        if (!v) {
            if (!required) return true;
            m_path.push(key);
            fail("missing");
            m_path.pop();
            return false;
        }
        m_path.push(key);
        bool ok = true;
        if (!v->isString())
            ok = fail("expected a string");
        else {
            out = v->asString();
            if (nonEmpty && out.empty())
                ok = fail("empty string");
            else if (out.size() > maxLength)
                ok = fail("string too long");
            else if (out.find('\0') != std::string::npos)
                ok = fail("string holds a zero byte");
        }
        m_path.pop();
        return ok;
    }

    bool toU32(const Json::Value& v, u32 max, u32& out) {
        if (!v.isUInt()) return fail("expected an unsigned 32-bit integer");
        const u32 value = v.asUInt();
        if (value > max) return fail("value out of range");
        out = value;
        return true;
    }

    bool readU32(const Json::Value& object, const char* key, bool required, u32 max, u32& out) {
        const Json::Value* v = member(object, key);
        if (!v) {
            if (!required) return true;
            m_path.push(key);
            fail("missing");
            m_path.pop();
            return false;
        }
        m_path.push(key);
        const bool ok = toU32(*v, max, out);
        m_path.pop();
        return ok;
    }

    // An index: -1 (none) or below count.
    bool readIndex(const Json::Value& object, const char* key, u32 count, s32& out) {
        const Json::Value* v = member(object, key);
        if (!v) return true;
        m_path.push(key);
        bool ok = true;
        if (!v->isInt())
            ok = fail("expected an index");
        else {
            const s32 i = v->asInt();
            if (i < -1 || (i >= 0 && static_cast<u32>(i) >= count))
                ok = fail("index out of range");
            else
                out = i;
        }
        m_path.pop();
        return ok;
    }

    bool toFloat(const Json::Value& v, f32& out) {
        if (!v.isNumeric()) return fail("expected a number");
        const f64 d = v.asDouble();
        if (!std::isfinite(d) || std::fabs(d) > FLT_MAX) return fail("number out of range");
        out = static_cast<f32>(d);
        return true;
    }

    bool readFloat(const Json::Value& object, const char* key, f32& out) {
        const Json::Value* v = member(object, key);
        m_path.push(key);
        const bool ok = v ? toFloat(*v, out) : fail("missing");
        m_path.pop();
        return ok;
    }

    bool readNumbers(const Json::Value& object, const char* key, std::vector<f64>& out) {
        const Json::Value* list = nullptr;
        if (!optionalArray(object, key, list, MaxNumbers)) return false;
        if (!list) return true;
        m_path.push(key);
        out.reserve(list->size());
        for (Json::ArrayIndex i = 0; i < list->size(); ++i) {
            f32 f;
            m_path.push(i);
            const bool ok = toFloat((*list)[i], f);
            m_path.pop();
            if (!ok) {
                m_path.pop();
                return false;
            }
            out.push_back((*list)[i].asDouble());
        }
        m_path.pop();
        return true;
    }

    // {"offset", "length"} inside the binary chunk.
    bool readRange(const Json::Value& v, std::string_view& out) {
        if (!requireObject(v)) return false;
        u32 offset = 0, length = 0;
        if (!readU32(v, "offset", true, 0xFFFFFFFFu, offset) || !readU32(v, "length", true, 0xFFFFFFFFu, length))
            return false;
        if (static_cast<u64>(offset) + length > m_binarySize) return fail("range outside the binary chunk");
        out = std::string_view(reinterpret_cast<const char*>(m_binary) + offset, length);
        return true;
    }

    bool parseImages(const Json::Value& root, SSceneDocument& out);
    bool parseEffect(const Json::Value& v, const SSceneDocument& doc, SEffect& out);
    bool parseParameter(const Json::Value& v, const SSceneDocument& doc, SEffectParameter& out);
    bool parseAttributeList(const Json::Value& v, SEffectAttributeList& out);
    bool parsePass(const Json::Value& v, const SEffect& effect, SEffectPass& out);
    bool parseRenderState(const Json::Value& v, video::SRenderState& out);
    bool parseProgram(const Json::Value& v, const SEffect& effect, SEffectPassProgram& out);
    bool parseGLSL(const Json::Value& v, const SEffect& effect, SEffectPassGLSL& out);
    bool parseStage(const Json::Value& v, SEffectShaderStage& out);
    bool parseFixed(const Json::Value& v, const SEffect& effect, SEffectPassFixed& out);
    bool parseBinding(const Json::Value& v, const SEffect& effect, SEffectBinding& out);
    bool parseMaterial(const Json::Value& v, const SSceneDocument& doc, SSceneMaterial& out);

    template <typename F>
    bool forEach(const Json::Value& list, const char* key, F&& f) {
        m_path.push(key);
        for (Json::ArrayIndex i = 0; i < list.size(); ++i) {
            m_path.push(i);
            const bool ok = requireObject(list[i]) && f(list[i], i);
            m_path.pop();
            if (!ok) {
                m_path.pop();
                return false;
            }
        }
        m_path.pop();
        return true;
    }

    const u8* m_binary;
    u32 m_binarySize;
    CPath m_path;
    std::string m_error;
};

bool CParser::parse(const Json::Value& root, SSceneDocument& out) {
    if (!root.isObject()) return fail("the JSON chunk is not an object");
    if (!parseImages(root, out)) return false;

    const Json::Value* effects = nullptr;
    if (!optionalArray(root, "effects", effects, MaxListLength)) return false;
    if (effects) {
        out.Effects.resize(effects->size());
        std::set<std::string> names;
        if (!forEach(*effects, "effects", [&](const Json::Value& v, u32 i) {
                if (!parseEffect(v, out, out.Effects[i])) return false;
                return names.insert(out.Effects[i].Name).second || fail("duplicate effect name");
            }))
            return false;
    }

    const Json::Value* materials = nullptr;
    if (!optionalArray(root, "materials", materials, MaxListLength)) return false;
    if (materials) {
        out.Materials.resize(materials->size());
        if (!forEach(*materials, "materials",
                     [&](const Json::Value& v, u32 i) { return parseMaterial(v, out, out.Materials[i]); }))
            return false;
    }
    return true;
}

bool CParser::parseImages(const Json::Value& root, SSceneDocument& out) {
    const Json::Value* images = nullptr;
    if (!optionalArray(root, "images", images, MaxListLength)) return false;
    if (!images) return true;
    out.Images.resize(images->size());
    return forEach(*images, "images", [&](const Json::Value& v, u32 i) {
        SSceneImage& image = out.Images[i];
        return readString(v, "id", true, false, MaxNameLength, image.Id) &&
               readString(v, "file", true, true, MaxNameLength, image.File);
    });
}

bool CParser::parseEffect(const Json::Value& v, const SSceneDocument& doc, SEffect& out) {
    if (!readString(v, "name", true, true, MaxNameLength, out.Name)) return false;

    const Json::Value* params = nullptr;
    if (!optionalArray(v, "params", params, 0xFFFE)) return false;
    if (params) {
        out.Params.resize(params->size());
        std::set<std::string> names;
        if (!forEach(*params, "params", [&](const Json::Value& p, u32 i) {
                if (!parseParameter(p, doc, out.Params[i])) return false;
                return names.insert(out.Params[i].Name).second || fail("duplicate parameter name");
            }))
            return false;
    }

    const Json::Value* lists = nullptr;
    if (!optionalArray(v, "attributeLists", lists, 0xFFFF)) return false;
    if (lists) {
        out.AttributeLists.resize(lists->size());
        m_path.push("attributeLists");
        for (Json::ArrayIndex i = 0; i < lists->size(); ++i) {
            m_path.push(i);
            const bool ok = parseAttributeList((*lists)[i], out.AttributeLists[i]);
            m_path.pop();
            if (!ok) return false;
        }
        m_path.pop();
    }

    const Json::Value* techniques = member(v, "techniques");
    m_path.push("techniques");
    const bool listOk = techniques ? requireArray(*techniques, 1, SEffect::MaxTechniques) : fail("missing");
    m_path.pop();
    if (!listOk) return false;
    out.Techniques.resize(techniques->size());
    std::set<std::string> names;
    return forEach(*techniques, "techniques", [&](const Json::Value& t, u32 i) {
        SEffectTechnique& technique = out.Techniques[i];
        if (!readString(t, "name", true, true, MaxNameLength, technique.Name)) return false;
        if (!names.insert(technique.Name).second) return fail("duplicate technique name");
        const Json::Value* passes = member(t, "passes");
        m_path.push("passes");
        const bool ok = passes ? requireArray(*passes, 1, SEffect::MaxPasses) : fail("missing");
        m_path.pop();
        if (!ok) return false;
        technique.Passes.resize(passes->size());
        return forEach(*passes, "passes",
                       [&](const Json::Value& p, u32 k) { return parsePass(p, out, technique.Passes[k]); });
    });
}

bool CParser::parseParameter(const Json::Value& v, const SSceneDocument& doc, SEffectParameter& out) {
    if (!readString(v, "name", true, true, MaxNameLength, out.Name)) return false;
    u32 semantic = video::ESPT_NONE, type = video::ESPVT_NONE;
    if (!readU32(v, "semantic", false, 255, semantic) || !readU32(v, "type", false, 255, type)) return false;
    if (semantic >= video::ESPT_COUNT && semantic != video::ESPT_NONE) {
        m_path.push("semantic");
        fail("unknown semantic");
        m_path.pop();
        return false;
    }
    if (type >= video::ESPVT_COUNT && type != video::ESPVT_NONE) {
        m_path.push("type");
        fail("unknown value type");
        m_path.pop();
        return false;
    }
    out.Semantic = static_cast<u16>(semantic);
    out.ValueType = static_cast<u8>(type);
    if (const Json::Value* size = member(v, "arraySize")) {
        m_path.push("arraySize");
        const bool ok = size->isInt() && (size->asInt() == -1 || (size->asInt() >= 1 && size->asInt() <= MaxArraySize));
        m_path.pop();
        if (!ok) {
            m_path.push("arraySize");
            fail("expected -1 or 1 to 65535");
            m_path.pop();
            return false;
        }
        out.ArraySize = size->asInt();
    }
    return readNumbers(v, "default", out.Default) &&
           readIndex(v, "image", static_cast<u32>(doc.Images.size()), out.Image);
}

bool CParser::parseAttributeList(const Json::Value& v, SEffectAttributeList& out) {
    if (!requireArray(v, 0, MaxAttributePairs)) return false;
    for (Json::ArrayIndex i = 0; i < v.size(); ++i) {
        m_path.push(i);
        const Json::Value& pair = v[i];
        bool ok = requireArray(pair, 2, 2);
        u32 slot = 0, semantic = 0;
        if (ok) {
            m_path.push(0u);
            ok = toU32(pair[0], video::EVA_COUNT - 1, slot);
            m_path.pop();
        }
        if (ok) {
            m_path.push(1u);
            ok = toU32(pair[1], video::EVA_COUNT - 1, semantic);
            m_path.pop();
        }
        m_path.pop();
        if (!ok) return false;
        out.Pairs.push_back(static_cast<u8>(slot));
        out.Pairs.push_back(static_cast<u8>(semantic));
    }
    return true;
}

bool CParser::parsePass(const Json::Value& v, const SEffect& effect, SEffectPass& out) {
    const Json::Value* state = member(v, "renderState");
    m_path.push("renderState");
    const bool stateOk = state ? parseRenderState(*state, out.RenderState) : fail("missing");
    m_path.pop();
    if (!stateOk) return false;

    if (const Json::Value* glsl = member(v, "glsl")) {
        m_path.push("glsl");
        const bool ok = parseGLSL(*glsl, effect, out.GLSL);
        m_path.pop();
        if (!ok) return false;
    }
    if (const Json::Value* fixed = member(v, "fixed")) {
        m_path.push("fixed");
        const bool ok = parseFixed(*fixed, effect, out.Fixed);
        m_path.pop();
        if (!ok) return false;
    }
    if (!out.GLSL.Present && !out.Fixed.Present) return fail("a pass needs a glsl or a fixed program");
    return true;
}

bool CParser::parseRenderState(const Json::Value& v, video::SRenderState& out) {
    if (!requireObject(v)) return false;
    u32 flags = 0, blendColor = 0;
    if (!readU32(v, "flags", true, 0x7FFFFFFFu, flags) || !readU32(v, "blendColor", true, 0xFFFFFFFFu, blendColor))
        return false;
    out.Flags = flags;
    out.BlendColor = video::SColor::fromRGBA(blendColor);
    return readFloat(v, "lineWidth", out.LineWidth) && readFloat(v, "pointSize", out.PointSize) &&
           readFloat(v, "polygonOffsetFactor", out.PolygonOffsetFactor) &&
           readFloat(v, "polygonOffsetUnits", out.PolygonOffsetUnits) &&
           readFloat(v, "sampleCoverageValue", out.SampleCoverageValue);
}

bool CParser::parseProgram(const Json::Value& v, const SEffect& effect, SEffectPassProgram& out) {
    out.Present = true;
    if (!readIndex(v, "attributeList", static_cast<u32>(effect.AttributeLists.size()), out.AttributeList)) return false;
    const Json::Value* bindings = nullptr;
    if (!optionalArray(v, "bindings", bindings, 0xFFFF)) return false;
    if (!bindings) return true;
    out.Bindings.resize(bindings->size());
    return forEach(*bindings, "bindings",
                   [&](const Json::Value& b, u32 i) { return parseBinding(b, effect, out.Bindings[i]); });
}

bool CParser::parseGLSL(const Json::Value& v, const SEffect& effect, SEffectPassGLSL& out) {
    if (!requireObject(v) || !parseProgram(v, effect, out)) return false;
    const char* stageKeys[2] = {"vertex", "fragment"};
    SEffectShaderStage* stages[2] = {&out.Vertex, &out.Fragment};
    for (int s = 0; s < 2; ++s) {
        const Json::Value* stage = member(v, stageKeys[s]);
        m_path.push(stageKeys[s]);
        const bool ok = stage ? parseStage(*stage, *stages[s]) : fail("missing");
        m_path.pop();
        if (!ok) return false;
    }

    const Json::Value* uniforms = nullptr;
    if (!optionalArray(v, "uniforms", uniforms, 0xFFFF)) return false;
    if (uniforms) {
        out.Uniforms.resize(uniforms->size());
        if (!forEach(*uniforms, "uniforms", [&](const Json::Value& u, u32 i) {
                SEffectUniform& uniform = out.Uniforms[i];
                u32 type = 0, size = 1;
                if (!readString(u, "name", true, true, MaxNameLength, uniform.Name) ||
                    !readU32(u, "type", true, 255, type) || !readU32(u, "arraySize", false, MaxArraySize, size))
                    return false;
                if (type >= video::ESPVT_COUNT && type != video::ESPVT_NONE) return fail("unknown value type");
                if (size == 0) return fail("array size 0");
                uniform.ValueType = static_cast<u8>(type);
                uniform.ArraySize = size;
                return true;
            }))
            return false;
    }

    const Json::Value* attributes = nullptr;
    if (!optionalArray(v, "attributes", attributes, 255)) return false;
    if (attributes) {
        m_path.push("attributes");
        for (Json::ArrayIndex i = 0; i < attributes->size(); ++i) {
            m_path.push(i);
            const Json::Value& a = (*attributes)[i];
            const bool ok = (a.isString() && !a.asString().empty() && a.asString().size() <= MaxNameLength &&
                             a.asString().find('\0') == std::string::npos) ||
                            fail("expected an attribute name");
            m_path.pop();
            if (!ok) {
                m_path.pop();
                return false;
            }
            out.Attributes.push_back(a.asString());
        }
        m_path.pop();
    }
    return true;
}

bool CParser::parseStage(const Json::Value& v, SEffectShaderStage& out) {
    if (!requireObject(v) || !readString(v, "name", true, true, MaxNameLength, out.Name) ||
        !readString(v, "defines", false, false, MaxDefinesLength, out.Defines))
        return false;
    if (const Json::Value* text = member(v, "text")) {
        m_path.push("text");
        const bool ok = readRange(*text, out.Text);
        m_path.pop();
        if (!ok) return false;
        out.HasText = true;
    }
    return true;
}

bool CParser::parseFixed(const Json::Value& v, const SEffect& effect, SEffectPassFixed& out) {
    if (!requireObject(v) || !parseProgram(v, effect, out) ||
        !readU32(v, "vertexWord", true, 0xFFFFFFFFu, out.VertexWord))
        return false;
    const Json::Value* fragment = member(v, "fragment");
    m_path.push("fragment");
    bool ok = fragment ? requireArray(*fragment, SEffectPassFixed::FragmentWords, SEffectPassFixed::FragmentWords)
                       : fail("missing");
    for (u32 i = 0; ok && i < SEffectPassFixed::FragmentWords; ++i) {
        m_path.push(i);
        ok = toU32((*fragment)[i], 0xFFFFFFFFu, out.Fragment[i]);
        m_path.pop();
    }
    m_path.pop();
    return ok;
}

bool CParser::parseBinding(const Json::Value& v, const SEffect& effect, SEffectBinding& out) {
    u32 stage = 0;
    if (!readString(v, "shaderParameter", true, true, MaxNameLength, out.ShaderParameter) ||
        !readU32(v, "stage", false, 1, stage))
        return false;
    out.Stage = static_cast<u8>(stage);
    const bool hasParameter = member(v, "parameter") != nullptr;
    const bool hasGlobal = member(v, "global") != nullptr;
    if (hasParameter == hasGlobal) return fail("a binding names one parameter or one global");
    if (hasGlobal) return readString(v, "global", true, true, MaxNameLength, out.Global);
    u32 index = 0;
    if (!readU32(v, "parameter", true, 0xFFFFFFFFu, index)) return false;
    if (index >= effect.Params.size()) {
        m_path.push("parameter");
        fail("index out of range");
        m_path.pop();
        return false;
    }
    out.Parameter = static_cast<s32>(index);
    return true;
}

bool CParser::parseMaterial(const Json::Value& v, const SSceneDocument& doc, SSceneMaterial& out) {
    if (!readString(v, "name", true, false, MaxNameLength, out.Name) ||
        !readString(v, "technique", false, false, MaxNameLength, out.Technique) ||
        !readU32(v, "effect", true, 0xFFFFFFFFu, out.Effect))
        return false;
    if (out.Effect >= doc.Effects.size()) {
        m_path.push("effect");
        fail("index out of range");
        m_path.pop();
        return false;
    }
    const SEffect& effect = doc.Effects[out.Effect];
    const Json::Value* values = nullptr;
    if (!optionalArray(v, "values", values, 0xFFFF)) return false;
    if (!values) return true;
    out.Values.resize(values->size());
    return forEach(*values, "values", [&](const Json::Value& value, u32 i) {
        SSceneMaterialValue& entry = out.Values[i];
        if (!readU32(value, "parameter", true, 0xFFFFFFFFu, entry.Parameter)) return false;
        if (entry.Parameter >= effect.Params.size()) return fail("parameter index out of range");
        if (!readNumbers(value, "values", entry.Values) ||
            !readIndex(value, "image", static_cast<u32>(doc.Images.size()), entry.Image))
            return false;
        return !entry.Values.empty() || entry.Image >= 0 || fail("a value needs numbers or an image");
    });
}

} // namespace

bool parseSceneFile(const u8* data, u64 size, SSceneDocument& out, std::string& error) {
    out = SSceneDocument();
    SSceneFileHeader header;
    if (const char* reason = checkSceneFileLayout(data, size, header)) {
        error = reason;
        if (header.Version && header.getMajor() != kSceneFileVersionMajor) {
            char text[96];
            std::snprintf(text, sizeof(text), "%s %u.%u (this engine reads %u.x)", reason, header.getMajor(),
                          header.getMinor(), kSceneFileVersionMajor);
            error = text;
        }
        return false;
    }

    const char* json = reinterpret_cast<const char*>(data + kSceneFileHeaderSize);
    Json::Value root;
    try {
        Json::CharReaderBuilder builder;
        Json::CharReaderBuilder::strictMode(&builder.settings_);
        builder.settings_["stackLimit"] = kSceneFileMaxJsonDepth;
        std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        std::string errors;
        if (!reader->parse(json, json + header.JsonSize, &root, &errors)) {
            const size_t end = errors.find('\n');
            error = "invalid JSON: " + errors.substr(0, end);
            return false;
        }
        CParser parser(data + header.getBinaryOffset(), header.BinarySize);
        SSceneDocument document;
        document.Version = header.Version;
        if (!parser.parse(root, document)) {
            error = parser.error();
            return false;
        }
        out = std::move(document);
        return true;
    } catch (const Json::Exception& e) {
        error = std::string("invalid JSON: ") + e.what();
    }
    return false;
}

bool readSceneFile(const u8* data, u64 size, const c8* fileName, SSceneDocument& out) {
    std::string error;
    if (parseSceneFile(data, size, out, error)) return true;
    const std::string text = "Scene file refused: " + error;
    os::Log::write(text.c_str(), fileName ? fileName : "", 3);
    return false;
}

} // namespace zorvik::collada
