// Scene-file reading: container checks, the JSON chunk through JsonCpp, then each section into
// native records. Every member is type-checked before use (JsonCpp throws on a wrong-typed
// access), every index and binary range is checked against what it refers to.
#include "collada/CSceneFileReader.h"

#include "collada/AnimationChannel.h"
#include "collada/SceneFileFormat.h"
#include "video/ELightType.h"
#include "video/SPrimitiveStream.h"
#include "os.h"
#include "video/EShaderParameterTypes.h"
#include "video/EVertexAttributes.h"

#include "platform/json/JsonReader.h"

#include <json/json.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <set>

namespace zorvik::collada {

namespace {

// The limits here are inclusive: a name of exactly 1024 bytes still passes.
constexpr u32 MaxNameLength = 1024;
// Also bounds the userText of a node.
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
    // Joins the parts and drops a leading dot: pushing "effects", 2 and "name" gives
    // "effects[2].name". An empty path reads "document".
    std::string text() const {
        std::string s;
        for (const std::string& p : m_parts) s += p;
        return s.empty() ? std::string("document") : (s[0] == '.' ? s.substr(1) : s);
    }

private:
    std::vector<std::string> m_parts;
};

// Walks the JSON tree and fills the native records. A method returns false at the first failure
// and its callers pass that straight up, so one parser serves one document. m_path follows the
// position in the tree by matching push and pop calls. The message is built at the moment of
// failure, so an early return that leaves parts on the path does not change it.
class CParser {
public:
    // The binary chunk is borrowed, not copied. Ranges read from the JSON become views and
    // pointers into it.
    CParser(const u8* binary, u32 binarySize) : m_binary(binary), m_binarySize(binarySize) {}

    bool parse(const Json::Value& root, SSceneDocument& out);
    const std::string& error() const { return m_error; }

private:
    // Records the position and the reason, and returns false so that it can end an expression such
    // as "ok || fail(...)". The first message is kept, because a later one would describe a
    // consequence. Call it while the path still names the faulty member.
    bool fail(const char* what) {
        if (m_error.empty()) m_error = m_path.text() + ": " + what;
        return false;
    }

    // Member access; a missing member is null. The value must be an object.
    static const Json::Value* member(const Json::Value& object, const char* key) {
        return object.find(key, key + std::char_traits<char>::length(key));
    }

    bool requireObject(const Json::Value& v) { return v.isObject() || fail("expected an object"); }
    // Both bounds are inclusive. Passing the same number twice, as readFloats does, demands
    // exactly that many elements.
    bool requireArray(const Json::Value& v, u32 minSize, u32 maxSize) {
        if (!v.isArray()) return fail("expected an array");
        if (v.size() < minSize) return fail("array too short");
        if (v.size() > maxSize) return fail("array too long");
        return true;
    }

    // Optional array member: absent gives an empty list.
    bool optionalArray(const Json::Value& object, const char* key, const Json::Value*& out, u32 maxSize) {
        // Callers tell an absent list from an empty one by the null pointer. Because out is
        // assigned in either case, a pointer left from an earlier list is not used again. A member
        // that is present but holds JSON null is refused as no array.
        out = member(object, key);
        if (!out) return true;
        m_path.push(key);
        const bool ok = requireArray(*out, 0, maxSize);
        m_path.pop();
        return ok;
    }

    // An absent optional string leaves out as it was, so the record keeps its default. Length
    // counts bytes, not characters. A zero byte is refused because the text would end early
    // wherever it is used as a C string. On failure out may already hold the refused text, so
    // callers must not use it then.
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

    // JsonCpp counts a whole-valued number in range as an unsigned integer, so 3.0 passes as 3,
    // while -1, 3.5 and 4294967296 are refused. The type test has to come first, since asUInt
    // throws on a value it cannot convert. out is written only on success.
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

    // An unsigned integer that fits a byte.
    bool readByte(const Json::Value& object, const char* key, u8& out) {
        // Starts from the current value, because readU32 leaves it alone when the member is absent
        // and it is written back below.
        u32 value = out;
        if (!readU32(object, key, false, 255, value)) return false;
        out = static_cast<u8>(value);
        return true;
    }

    // An optional signed integer within [min, max].
    bool readInt(const Json::Value& object, const char* key, s32 min, s32 max, s32& out) {
        // As with the other optional readers, an absent member succeeds and leaves the default in
        // out.
        const Json::Value* v = member(object, key);
        if (!v) return true;
        m_path.push(key);
        bool ok = true;
        if (!v->isInt())
            ok = fail("expected an integer");
        else if (v->asInt() < min || v->asInt() > max)
            ok = fail("value out of range");
        else
            out = v->asInt();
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
            // The sign is tested before the cast, since -2 cast to unsigned would be a huge
            // number. With a count of 3, the values -1, 0, 1 and 2 pass, and -2 and 3 are refused.
            // With a count of 0, only -1 passes.
            const s32 i = v->asInt();
            if (i < -1 || (i >= 0 && static_cast<u32>(i) >= count))
                ok = fail("index out of range");
            else
                out = i;
        }
        m_path.pop();
        return ok;
    }

    // The range is tested as a double, before narrowing, because converting a double beyond the
    // float range is undefined. FLT_MAX is about 3.4e38, so 1e39 is refused. The type test keeps
    // out true and false, which asDouble would otherwise turn into 1 and 0.
    bool toFloat(const Json::Value& v, f32& out) {
        if (!v.isNumeric()) return fail("expected a number");
        const f64 d = v.asDouble();
        if (!std::isfinite(d) || std::fabs(d) > FLT_MAX) return fail("number out of range");
        out = static_cast<f32>(d);
        return true;
    }

    // Unlike the integer readers, this one fails on a missing member. Use readOptionalFloat where
    // the record's default may stand.
    bool readFloat(const Json::Value& object, const char* key, f32& out) {
        const Json::Value* v = member(object, key);
        m_path.push(key);
        const bool ok = v ? toFloat(*v, out) : fail("missing");
        m_path.pop();
        return ok;
    }

    // Reads an optional list of numbers and appends them to out. The values are stored as doubles,
    // so integers beyond float precision such as 16777217 stay exact. They must still fit a float,
    // which is why toFloat runs first and its result f is dropped: 1e39 is refused although a
    // double could hold it.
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
        // Both numbers are required and refer to the start of the binary chunk. The result is a
        // view, valid as long as those bytes are.
        if (!requireObject(v)) return false;
        u32 offset = 0, length = 0;
        if (!readU32(v, "offset", true, 0xFFFFFFFFu, offset) || !readU32(v, "length", true, 0xFFFFFFFFu, length))
            return false;
        // The sum is formed in 64 bits. In 32 bits, offset 0xFFFFFFFF with length 2 would wrap to
        // 1 and pass the test. A range of length 0 at the very end of the chunk is allowed.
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
    bool parseScene(const Json::Value& root, SSceneDocument& out);
    bool parseGeometry(const Json::Value& v, scene::SSceneFileGeometry& out);
    bool parseSource(const Json::Value& v, const scene::SSceneFileGeometry& geometry, scene::SSceneFileSource& out);
    bool parsePrimitive(const Json::Value& v, const scene::SSceneFileGeometry& geometry, scene::SSceneFilePrimitive& out);
    bool parseMesh(const Json::Value& v, const SSceneDocument& doc, SSceneMesh& out);
    bool parseMorpher(const Json::Value& v, const SSceneDocument& doc, SSceneMorpher& out);
    bool parseNode(const Json::Value& v, const SSceneDocument& doc, u32 index, SSceneNodeRecord& out);
    bool parseCamera(const Json::Value& v, SSceneCamera& out);
    bool parseSprite(const Json::Value& v, SSceneSprite& out);
    bool parseForce(const Json::Value& v, SSceneForce& out);
    bool parseLight(const Json::Value& v, SSceneLight& out);
    bool parseEmitter(const Json::Value& v, const SSceneDocument& doc, SSceneEmitter& out);
    bool parseEmitterRender(const Json::Value& v, const SSceneDocument& doc, SSceneEmitter& out);
    bool parsePsEmitterValues(const Json::Value& v, SSceneEmitter& out);
    bool parseColladaEmitterValues(const Json::Value& v, SSceneEmitter& out);
    bool readKindData(const Json::Value& object, const char* key, u32 needed, f32* out);
    bool parseAnimation(const Json::Value& v, SSceneDocument& out);
    bool parseChannel(const Json::Value& v, SAnimationChannel& out);
    bool parseClip(const Json::Value& v, SAnimationClipRecord& out);

    // A range whose offset is a multiple of alignment.
    bool readAlignedRange(const Json::Value& object, const char* key, u32 alignment, std::string_view& out) {
        // The member is required. An empty range passes here, so callers compare the size with
        // what they need.
        const Json::Value* v = member(object, key);
        m_path.push(key);
        bool ok = v ? readRange(*v, out) : fail("missing");
        // Measured from the start of the chunk, so this is a rule about the offset: for alignment
        // 4, offset 8 passes and 6 does not. Indices are later read through 16-bit and 32-bit
        // pointers into these bytes.
        if (ok && (out.data() - reinterpret_cast<const char*>(m_binary)) % alignment != 0)
            ok = fail("range not aligned for its values");
        m_path.pop();
        return ok;
    }

    // Exactly n floats.
    bool readFloats(const Json::Value& object, const char* key, f32* out, u32 n) {
        // Absent passes and keeps the defaults in out. If present, the length must be exact: for n
        // = 3, lists of two or four numbers are refused. A failure part way leaves the earlier
        // elements overwritten.
        const Json::Value* v = member(object, key);
        if (!v) return true;
        m_path.push(key);
        bool ok = requireArray(*v, n, n);
        for (u32 i = 0; ok && i < n; ++i) {
            m_path.push(i);
            ok = toFloat((*v)[i], out[i]);
            m_path.pop();
        }
        m_path.pop();
        return ok;
    }

    bool readOptionalFloat(const Json::Value& object, const char* key, f32& out) {
        return !member(object, key) || readFloat(object, key, out);
    }

    bool readBool(const Json::Value& object, const char* key, bool& out) {
        const Json::Value* v = member(object, key);
        if (!v) return true;
        if (!v->isBool()) {
            m_path.push(key);
            fail("expected true or false");
            m_path.pop();
            return false;
        }
        out = v->asBool();
        return true;
    }

    // A name out of a table; absent leaves out unchanged.
    bool readEnum(const Json::Value& object, const char* key, const char* const* names, u32 count, u8& out) {
        std::string text;
        if (!member(object, key)) return true;
        if (!readString(object, key, true, true, MaxNameLength, text)) return false;
        for (u32 i = 0; i < count; ++i)
            if (text == names[i]) {
                out = static_cast<u8>(i);
                return true;
            }
        m_path.push(key);
        fail("unknown name");
        m_path.pop();
        return false;
    }

    // Runs f on the elements in order and stops at the first failure. The path reads "key[i]"
    // while f runs, so a fail inside f names the right element. Elements must be objects; lists of
    // arrays, strings or plain numbers are therefore walked by hand elsewhere. Callers size the
    // native list beforehand and use i to pick the record, so references into that list stay valid
    // during the walk.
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

    // Borrowed. Views and data pointers in the finished document point into these bytes, so they
    // must stay in place for as long as the document is used.
    const u8* m_binary;
    u32 m_binarySize;
    CPath m_path;
    // Empty until the first failure; fail relies on that to keep the first message.
    std::string m_error;
};

// The order of the sections matters, because an index is checked against a list that must already
// be filled: effect parameters name images, materials name effects and images, and the meshes read
// in parseScene name materials. A section moved ahead of one it refers to would have its valid
// indices refused.
bool CParser::parse(const Json::Value& root, SSceneDocument& out) {
    if (!root.isObject()) return fail("the JSON chunk is not an object");
    if (!parseImages(root, out)) return false;

    const Json::Value* effects = nullptr;
    if (!optionalArray(root, "effects", effects, MaxListLength)) return false;
    if (effects) {
        // Sized once before the walk. parseEffect gets a reference to an element, which growing
        // the vector during the walk would invalidate.
        out.Effects.resize(effects->size());
        std::set<std::string> names;
        if (!forEach(*effects, "effects", [&](const Json::Value& v, u32 i) {
                if (!parseEffect(v, out, out.Effects[i])) return false;
                // insert reports false in second when the name is already in the set, so two
                // effects of one name refuse the document. Material names are not held to this
                // rule.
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
    return parseScene(root, out);
}

bool CParser::parseImages(const Json::Value& root, SSceneDocument& out) {
    const Json::Value* images = nullptr;
    if (!optionalArray(root, "images", images, MaxListLength)) return false;
    if (!images) return true;
    out.Images.resize(images->size());
    return forEach(*images, "images", [&](const Json::Value& v, u32 i) {
        SSceneImage& image = out.Images[i];
        // The id must be present but may be empty; the file name must hold at least one character.
        return readString(v, "id", true, false, MaxNameLength, image.Id) &&
               readString(v, "file", true, true, MaxNameLength, image.File);
    });
}

// Parameters and attribute lists are read before techniques, because the passes refer to both by
// index and are checked against their sizes.
bool CParser::parseEffect(const Json::Value& v, const SSceneDocument& doc, SEffect& out) {
    if (!readString(v, "name", true, true, MaxNameLength, out.Name)) return false;

    const Json::Value* params = nullptr;
    if (!optionalArray(v, "params", params, 0xFFFE)) return false;
    if (params) {
        out.Params.resize(params->size());
        std::set<std::string> names;
        if (!forEach(*params, "params", [&](const Json::Value& p, u32 i) {
                if (!parseParameter(p, doc, out.Params[i])) return false;
                // Uniqueness holds within one effect, since the set is local to this call. Two
                // effects may both have a parameter of the same name.
                return names.insert(out.Params[i].Name).second || fail("duplicate parameter name");
            }))
            return false;
    }

    const Json::Value* lists = nullptr;
    if (!optionalArray(v, "attributeLists", lists, 0xFFFF)) return false;
    if (lists) {
        out.AttributeLists.resize(lists->size());
        // Elements here are arrays of pairs, not objects, so forEach would refuse them and the
        // path is kept by hand.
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
    // An effect needs at least one technique, and below, a technique at least one pass. Both lists
    // are required, so an absent one is a failure and not an empty list.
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
        // The effect is passed on while its techniques are still being filled. This works because
        // a pass reads just the effect's parameters and attribute lists, which are complete by
        // now.
        return forEach(*passes, "passes",
                       [&](const Json::Value& p, u32 k) { return parsePass(p, out, technique.Passes[k]); });
    });
}

bool CParser::parseParameter(const Json::Value& v, const SSceneDocument& doc, SEffectParameter& out) {
    if (!readString(v, "name", true, true, MaxNameLength, out.Name)) return false;
    // Absent members stay at the NONE values. Below, a number passes if it is under the enum's
    // count or equal to NONE, so a file may also write NONE out in full. The limit of 255 lets the
    // type be stored in one byte.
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
        // Allowed are -1 and 1 to 65535; 0 and other negative numbers are refused. If the member
        // is absent, the record's default stays.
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
    // The image is an index with -1 for none, checked against the images read at the start.
    return readNumbers(v, "default", out.Default) &&
           readIndex(v, "image", static_cast<u32>(doc.Images.size()), out.Image);
}

// Stores the pairs flattened: [[a, b], [c, d]] becomes a, b, c, d, so entry 2k is the slot and
// entry 2k + 1 the semantic of pair k. Both numbers must be below EVA_COUNT, which also lets them
// fit a byte here. An empty list is allowed.
bool CParser::parseAttributeList(const Json::Value& v, SEffectAttributeList& out) {
    if (!requireArray(v, 0, MaxAttributePairs)) return false;
    for (Json::ArrayIndex i = 0; i < v.size(); ++i) {
        m_path.push(i);
        const Json::Value& pair = v[i];
        bool ok = requireArray(pair, 2, 2);
        u32 slot = 0, semantic = 0;
        if (ok) {
            // The literal is 0u because a plain 0 would be ambiguous between the index and the key
            // overload of push.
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

// The render state is required. The two kinds of program are each optional, and a pass may carry
// both, but it must have at least one.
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
    // Present is set by parseProgram, which both program readers run, so this sees which of the
    // two members were there.
    if (!out.GLSL.Present && !out.Fixed.Present) return fail("a pass needs a glsl or a fixed program");
    return true;
}

// All members are required here, the floats included, so a record is not a mix of file values and
// defaults.
bool CParser::parseRenderState(const Json::Value& v, video::SRenderState& out) {
    if (!requireObject(v)) return false;
    u32 flags = 0, blendColor = 0;
    // Flags with the top bit set are refused, while the color may use all 32 bits, which are taken
    // as RGBA.
    if (!readU32(v, "flags", true, 0x7FFFFFFFu, flags) || !readU32(v, "blendColor", true, 0xFFFFFFFFu, blendColor))
        return false;
    out.Flags = flags;
    out.BlendColor = video::SColor::fromRGBA(blendColor);
    return readFloat(v, "lineWidth", out.LineWidth) && readFloat(v, "pointSize", out.PointSize) &&
           readFloat(v, "polygonOffsetFactor", out.PolygonOffsetFactor) &&
           readFloat(v, "polygonOffsetUnits", out.PolygonOffsetUnits) &&
           readFloat(v, "sampleCoverageValue", out.SampleCoverageValue);
}

// Reads what a glsl and a fixed program have in common; out is the common part of either record.
// The effect's parameters and attribute lists must already be filled, since the indices are
// checked against them.
bool CParser::parseProgram(const Json::Value& v, const SEffect& effect, SEffectPassProgram& out) {
    // Marks the program as given even if it has no bindings or attribute list; parsePass tests
    // this flag.
    out.Present = true;
    // -1 means no attribute list, and an absent member keeps the record's default.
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
    // Both stages are required. The two arrays run in parallel, so a key and its record must stay
    // at the same position.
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
                // An absent arraySize means one element. An explicit 0 passes the range check of
                // readU32 and is therefore refused separately below.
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
            // These are bare strings, not members of an object, so readString cannot be used and
            // its checks are repeated: a string, not empty, at most MaxNameLength bytes, no zero
            // byte. The type is tested first, before asString is called.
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

// The shader text is optional and lies in the binary chunk; out.Text is a view into it, without a
// terminating zero, so its length must be carried along.
bool CParser::parseStage(const Json::Value& v, SEffectShaderStage& out) {
    if (!requireObject(v) || !readString(v, "name", true, true, MaxNameLength, out.Name) ||
        !readString(v, "defines", false, false, MaxDefinesLength, out.Defines))
        return false;
    if (const Json::Value* text = member(v, "text")) {
        m_path.push("text");
        const bool ok = readRange(*text, out.Text);
        m_path.pop();
        if (!ok) return false;
        // Tells a text of length 0, which readRange accepts, from no text at all.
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
    // The array must have exactly FragmentWords entries, because the record holds a fixed number
    // of them. The loop starts from ok, so a missing or wrong-sized array is not indexed.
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
    // Stage is 0 or 1, and 0 when absent.
    out.Stage = static_cast<u8>(stage);
    const bool hasParameter = member(v, "parameter") != nullptr;
    const bool hasGlobal = member(v, "global") != nullptr;
    // The two flags are equal when both members are present or both are absent, and either case is
    // refused. After this test, exactly one of them is there.
    if (hasParameter == hasGlobal) return fail("a binding names one parameter or one global");
    if (hasGlobal) return readString(v, "global", true, true, MaxNameLength, out.Global);
    u32 index = 0;
    if (!readU32(v, "parameter", true, 0xFFFFFFFFu, index)) return false;
    // The index is read as unsigned, so -1 is not accepted as "none" here. The cast below cannot
    // overflow, as an effect has at most 0xFFFE parameters.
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
    // Must pass before the effect is looked up below, because the material's values are checked
    // against that effect's parameters.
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
        // A parameter index counts within the material's own effect: with three parameters there,
        // 0 to 2 are valid.
        if (entry.Parameter >= effect.Params.size()) return fail("parameter index out of range");
        if (!readNumbers(value, "values", entry.Values) ||
            !readIndex(value, "image", static_cast<u32>(doc.Images.size()), entry.Image))
            return false;
        // An entry that gives an empty list and image -1 would set nothing, so it is refused.
        // Numbers and an image together are allowed.
        return !entry.Values.empty() || entry.Image >= 0 || fail("a value needs numbers or an image");
    });
}

// Reads the scene lists in order of dependence: geometries before meshes, meshes before morphers
// and emitters, and the payload lists before the nodes that index them. The one pointer list is
// reused, which works because optionalArray resets it to null for an absent section.
bool CParser::parseScene(const Json::Value& root, SSceneDocument& out) {
    const Json::Value* list = nullptr;
    if (!optionalArray(root, "geometries", list, MaxListLength)) return false;
    if (list) {
        out.Geometries.resize(list->size());
        if (!forEach(*list, "geometries",
                     [&](const Json::Value& v, u32 i) { return parseGeometry(v, out.Geometries[i]); }))
            return false;
    }
    if (!optionalArray(root, "meshes", list, MaxListLength)) return false;
    if (list) {
        out.Meshes.resize(list->size());
        if (!forEach(*list, "meshes", [&](const Json::Value& v, u32 i) { return parseMesh(v, out, out.Meshes[i]); }))
            return false;
    }
    if (!optionalArray(root, "morphers", list, MaxListLength)) return false;
    if (list) {
        out.Morphers.resize(list->size());
        if (!forEach(*list, "morphers",
                     [&](const Json::Value& v, u32 i) { return parseMorpher(v, out, out.Morphers[i]); }))
            return false;
    }
    if (!optionalArray(root, "cameras", list, MaxListLength)) return false;
    if (list) {
        out.Cameras.resize(list->size());
        if (!forEach(*list, "cameras", [&](const Json::Value& v, u32 i) { return parseCamera(v, out.Cameras[i]); }))
            return false;
    }
    if (!optionalArray(root, "lights", list, MaxListLength)) return false;
    if (list) {
        out.Lights.resize(list->size());
        if (!forEach(*list, "lights", [&](const Json::Value& v, u32 i) { return parseLight(v, out.Lights[i]); }))
            return false;
    }
    if (!optionalArray(root, "sprites", list, MaxListLength)) return false;
    if (list) {
        out.Sprites.resize(list->size());
        if (!forEach(*list, "sprites", [&](const Json::Value& v, u32 i) { return parseSprite(v, out.Sprites[i]); }))
            return false;
    }
    if (!optionalArray(root, "emitters", list, MaxListLength)) return false;
    if (list) {
        out.Emitters.resize(list->size());
        if (!forEach(*list, "emitters",
                     [&](const Json::Value& v, u32 i) { return parseEmitter(v, out, out.Emitters[i]); }))
            return false;
    }
    if (!optionalArray(root, "forces", list, MaxListLength)) return false;
    if (list) {
        out.Forces.resize(list->size());
        if (!forEach(*list, "forces", [&](const Json::Value& v, u32 i) { return parseForce(v, out.Forces[i]); }))
            return false;
    }
    if (!optionalArray(root, "nodes", list, MaxListLength)) return false;
    if (list) {
        out.Nodes.resize(list->size());
        // The position i is passed as well, because a node's parent is checked against it.
        if (!forEach(*list, "nodes", [&](const Json::Value& v, u32 i) { return parseNode(v, out, i, out.Nodes[i]); }))
            return false;
    }
    if (const Json::Value* animation = member(root, "animation")) {
        m_path.push("animation");
        const bool ok = requireObject(*animation) && parseAnimation(*animation, out);
        m_path.pop();
        if (!ok) return false;
    }
    return true;
}

// Reads a vertex block in one of two layouts. Interleaved geometry has one data range with a
// stride, and its sources are offsets into a vertex; otherwise each source brings its own range.
// The layout, count and stride must be set before the sources are read, and the sources before the
// primitives, as each step checks against the one before.
bool CParser::parseGeometry(const Json::Value& v, scene::SSceneFileGeometry& out) {
    if (!readString(v, "name", false, false, MaxNameLength, out.Name) || !readBool(v, "interleaved", out.Interleaved) ||
        !readU32(v, "vertexCount", true, 1u << 24, out.VertexCount))
        return false;
    if (out.Interleaved) {
        if (!readU32(v, "stride", true, 1024, out.VertexStride)) return false;
        // A stride of 0 would make the size test below pass for any data.
        if (out.VertexStride == 0 || out.VertexStride % 4 != 0) {
            m_path.push("stride");
            fail("stride must be a non-zero multiple of 4");
            m_path.pop();
            return false;
        }
        std::string_view data;
        if (!readAlignedRange(v, "data", 4, data)) return false;
        // The product is formed in 64 bits: 2^24 vertices of 1024 bytes are 2^34 bytes, which
        // would wrap to 0 in 32 bits. A range longer than needed is accepted.
        if (data.size() < static_cast<u64>(out.VertexCount) * out.VertexStride) {
            m_path.push("data");
            fail("range shorter than vertexCount x stride");
            m_path.pop();
            return false;
        }
        out.VertexData = reinterpret_cast<const u8*>(data.data());
    }
    const Json::Value* sources = member(v, "sources");
    m_path.push("sources");
    bool ok = sources ? requireArray(*sources, 1, video::EVA_COUNT) : fail("missing");
    m_path.pop();
    if (!ok) return false;
    out.Sources.resize(sources->size());
    // One bit for each semantic seen. A source whose bit is already set is a duplicate and is
    // refused, as a vertex can have just one value for a semantic.
    u32 mask = 0;
    if (!forEach(*sources, "sources", [&](const Json::Value& s, u32 i) {
            if (!parseSource(s, out, out.Sources[i])) return false;
            const u32 bit = 1u << out.Sources[i].Semantic;
            if (mask & bit) return fail("two sources of one semantic");
            mask |= bit;
            return true;
        }))
        return false;
    // Bit 0 stands for semantic 0, the position, which a geometry must have.
    if (!(mask & 1u)) {
        m_path.push("sources");
        fail("no position source");
        m_path.pop();
        return false;
    }
    const Json::Value* primitives = member(v, "primitives");
    m_path.push("primitives");
    ok = primitives ? requireArray(*primitives, 1, 0xFFFF) : fail("missing");
    m_path.pop();
    if (!ok) return false;
    out.Primitives.resize(primitives->size());
    return forEach(*primitives, "primitives",
                   [&](const Json::Value& p, u32 i) { return parsePrimitive(p, out, out.Primitives[i]); });
}

// The geometry passed in is only partly filled: its layout, stride and vertex count are valid, and
// its source list is the one being written.
bool CParser::parseSource(const Json::Value& v, const scene::SSceneFileGeometry& geometry,
                          scene::SSceneFileSource& out) {
    u32 semantic = 0, type = video::EVAVT_FLOAT, components = 0;
    if (!readU32(v, "semantic", true, video::EVA_COUNT - 1, semantic) ||
        !readU32(v, "type", true, video::EVAVT_COUNT - 1, type) || !readU32(v, "components", true, 4, components))
        return false;
    if (components == 0) return fail("a source needs 1 to 4 components");
    out.Semantic = static_cast<u16>(semantic);
    out.ValueType = static_cast<u16>(type);
    out.ComponentCount = static_cast<u8>(components);
    const u32 valueSize = video::getVertexAttributeValueTypeSize(type);
    const u32 size = valueSize * components;
    if (geometry.Interleaved) {
        if (!readU32(v, "offset", true, 1024, out.Offset)) return false;
        // The offset is a multiple of the size of one value, not of the whole source: three 4-byte
        // values may start at byte 4.
        if (out.Offset % valueSize != 0) return fail("source offset not aligned for its values");
        // With a stride of 16, three 4-byte values at offset 4 end at 16 and pass; at offset 8
        // they would end at 20 and reach into the next vertex.
        if (out.Offset + size > geometry.VertexStride) return fail("source runs past the vertex stride");
    } else {
        std::string_view data;
        // Separate data is aligned to 4 whatever the value type is.
        if (!readAlignedRange(v, "data", 4, data)) return false;
        if (data.size() < static_cast<u64>(geometry.VertexCount) * size) return fail("source data shorter than the vertices");
        out.Data = reinterpret_cast<const u8*>(data.data());
        out.DataSize = static_cast<u32>(data.size());
        // Counts single values, not vertices: 100 vertices of 3 components give 300. DataSize
        // above is the full range and may be larger than these values need. The product stays
        // within 2^24 x 4 = 2^26.
        out.ValueCount = geometry.VertexCount * components;
    }
    // The presence is tested here because readFloats also succeeds for an absent member and would
    // not tell the two cases apart. If present, it must hold exactly six numbers.
    if (member(v, "dequantization")) {
        out.HasDequantization = true;
        if (!readFloats(v, "dequantization", out.Dequantization, 6)) return false;
    }
    return true;
}

// Needs the vertex count and the sources of the geometry to be complete: indices are checked
// against the first and slots are filled from the second.
bool CParser::parsePrimitive(const Json::Value& v, const scene::SSceneFileGeometry& geometry,
                             scene::SSceneFilePrimitive& out) {
    u32 type = 0, indexType = video::EIT_16BIT, count = 0;
    if (!readU32(v, "type", true, scene::ESFP_COUNT - 1, type) || !readU32(v, "indexType", false, 2, indexType) ||
        !readU32(v, "count", true, 1u << 26, count))
        return false;
    if (indexType == 0) return fail("index type must be 1 (16-bit) or 2 (32-bit)");
    out.Type = static_cast<u8>(type);
    out.IndexType = static_cast<u16>(indexType);
    out.IndexCount = count;
    // Decides the alignment, the size test and how the indices are read, so the three agree.
    const u32 indexSize = indexType == video::EIT_32BIT ? 4 : 2;
    std::string_view data;
    if (!readAlignedRange(v, "indices", indexSize, data)) return false;
    // A count of 10 needs 20 bytes with 16-bit indices and 40 with 32-bit ones. Surplus bytes are
    // accepted.
    if (data.size() < static_cast<u64>(count) * indexSize) return fail("index range shorter than count");
    out.Indices = reinterpret_cast<const u8*>(data.data());
    // Every index must name a vertex: the draw reads what they reach.
    u32 lo = 0xFFFFFFFFu, hi = 0;
    // Checks the indices and finds the range of vertices they reach in one pass. For 5, 2, 9 the
    // result is 2 and 9; with nine vertices the same list is refused, since the last valid index
    // is then 8.
    for (u32 i = 0; i < count; ++i) {
        u32 index;
        if (indexSize == 2)
            index = reinterpret_cast<const u16*>(out.Indices)[i];
        else
            index = reinterpret_cast<const u32*>(out.Indices)[i];
        if (index >= geometry.VertexCount) return fail("index past the last vertex");
        lo = index < lo ? index : lo;
        hi = index > hi ? index : hi;
    }
    // Without indices lo would still be at its starting value 0xFFFFFFFF, so an empty primitive
    // reports 0 and 0.
    out.MinIndex = count ? lo : 0;
    out.MaxIndex = count ? hi : 0;
    // Links draw slots to the geometry's sources: a slot whose attribute equals a source's
    // semantic gets that source's position in the list. Slots without a match keep the record's
    // default.
    for (u32 i = 0; i < geometry.Sources.size(); ++i)
        for (u32 slot = 0; slot < scene::ESFS_COUNT; ++slot)
            if (scene::getSceneFileSlotAttribute(slot) == geometry.Sources[i].Semantic)
                out.Sources[slot] = static_cast<s16>(i);
    return true;
}

bool CParser::parseMesh(const Json::Value& v, const SSceneDocument& doc, SSceneMesh& out) {
    if (!readString(v, "name", true, true, MaxNameLength, out.Name) ||
        !readU32(v, "geometry", true, 0xFFFFFFFFu, out.Geometry))
        return false;
    if (out.Geometry >= doc.Geometries.size()) return fail("geometry index out of range");
    const u32 primitives = static_cast<u32>(doc.Geometries[out.Geometry].Primitives.size());
    // Starts with one entry per primitive, each -1 for no material. The list in the file may be
    // shorter but not longer: for three primitives, [4] gives 4, -1, -1.
    out.Materials.assign(primitives, -1);
    const Json::Value* materials = nullptr;
    if (!optionalArray(v, "materials", materials, primitives)) return false;
    if (!materials) return true;
    m_path.push("materials");
    for (Json::ArrayIndex i = 0; i < materials->size(); ++i) {
        const Json::Value& m = (*materials)[i];
        m_path.push(i);
        // The type and the sign are tested before the cast, and -1 is allowed explicitly to skip a
        // primitive.
        const bool ok = m.isInt() && m.asInt() >= -1 && (m.asInt() < 0 || static_cast<u32>(m.asInt()) < doc.Materials.size());
        if (!ok) return fail("material index out of range");
        out.Materials[i] = m.asInt();
        m_path.pop();
    }
    m_path.pop();
    return true;
}

// Base and targets are indices into the meshes, which must be read first; unlike a node's parent,
// -1 is not accepted. A morpher without targets is allowed.
bool CParser::parseMorpher(const Json::Value& v, const SSceneDocument& doc, SSceneMorpher& out) {
    if (!readString(v, "name", true, true, MaxNameLength, out.Name) || !readU32(v, "base", true, 0xFFFFFFFFu, out.Base))
        return false;
    if (out.Base >= doc.Meshes.size()) return fail("base mesh index out of range");
    const Json::Value* targets = nullptr;
    if (!optionalArray(v, "targets", targets, 0xFFFF)) return false;
    const u32 n = targets ? targets->size() : 0;
    out.Targets.resize(n);
    // Targets start without influence; a weights list replaces these zeros and must then have
    // exactly one number per target.
    out.Weights.assign(n, 0.f);
    m_path.push("targets");
    for (u32 i = 0; i < n; ++i) {
        m_path.push(i);
        if (!toU32((*targets)[i], 0xFFFFFFFFu, out.Targets[i])) return false;
        if (out.Targets[i] >= doc.Meshes.size()) return fail("mesh index out of range");
        m_path.pop();
    }
    m_path.pop();
    if (member(v, "weights")) return readFloats(v, "weights", out.Weights.data(), n);
    return true;
}

// index is the node's own position in the list. It serves as the upper bound for the parent: node
// 3 may name -1, 0, 1 or 2. Parents thus come before their children, a cycle is impossible, and
// one forward pass over the list can link the tree.
bool CParser::parseNode(const Json::Value& v, const SSceneDocument& doc, u32 index, SSceneNodeRecord& out) {
    static const char* const kinds[] = {"node", "mesh", "camera", "light", "sprite", "emitter", "force"};
    if (!readIndex(v, "parent", index, out.Parent) || !readEnum(v, "kind", kinds, 7, out.Kind) ||
        !readString(v, "name", false, false, MaxNameLength, out.Name) ||
        !readString(v, "uid", false, false, MaxNameLength, out.Uid) ||
        !readString(v, "sid", false, false, MaxNameLength, out.Sid) ||
        !readString(v, "userText", false, false, MaxDefinesLength, out.UserText) ||
        !readFloats(v, "translation", out.Translation, 3) || !readFloats(v, "rotation", out.Rotation, 4) ||
        !readFloats(v, "scale", out.Scale, 3) || !readBool(v, "visible", out.Visible))
        return false;
    // Keeps an empty user text apart from an absent one; the string alone is empty in both cases.
    out.HasUserText = member(v, "userText") != nullptr;
    const f32 q = out.Rotation[0] * out.Rotation[0] + out.Rotation[1] * out.Rotation[1] +
                  out.Rotation[2] * out.Rotation[2] + out.Rotation[3] * out.Rotation[3];
    // The rotation need not have unit length; just one with a length of about 1e-6 or less is
    // refused, since it cannot be normalized to a useful rotation. The test also covers the
    // default when the file gives none.
    if (!(q > 1e-12f)) return fail("rotation is not a quaternion");
    // Payload by kind.
    const char* key = nullptr;
    u32 count = 0;
    // Picks the member that holds the payload index and the list it counts in. The lists have been
    // read before the nodes. A plain node returns early and keeps the default payload. A new kind
    // needs a case here and its name in the table above, at its enum position.
    switch (out.Kind) {
    case ESNK_MESH: key = "mesh"; count = static_cast<u32>(doc.Meshes.size()); break;
    case ESNK_CAMERA: key = "camera"; count = static_cast<u32>(doc.Cameras.size()); break;
    case ESNK_LIGHT: key = "light"; count = static_cast<u32>(doc.Lights.size()); break;
    case ESNK_SPRITE: key = "sprite"; count = static_cast<u32>(doc.Sprites.size()); break;
    case ESNK_EMITTER: key = "emitter"; count = static_cast<u32>(doc.Emitters.size()); break;
    case ESNK_FORCE: key = "force"; count = static_cast<u32>(doc.Forces.size()); break;
    default: return true;
    }
    u32 payload = 0;
    // For a kind that has a payload the index is required and cannot be -1.
    if (!readU32(v, key, true, 0xFFFFFFFFu, payload)) return false;
    if (payload >= count) {
        m_path.push(key);
        fail("index out of range");
        m_path.pop();
        return false;
    }
    out.Payload = static_cast<s32>(payload);
    return true;
}

// A force record: its kind and the values by their attribute names (absent: 0). Numbers must be
// finite floats, the type an integer, the deflector's friction within 0 to 1.
bool CParser::parseForce(const Json::Value& v, SSceneForce& out) {
    static const char* const kinds[] = {"gravity", "wind", "deflector"};
    if (!member(v, "kind")) return fail("a force needs a kind");
    if (!readEnum(v, "kind", kinds, 3, out.Kind)) return false;
    static const char* const gravity[] = {"strength", "decay", "type"};
    static const char* const wind[] = {"strength", "decay", "type", "turbulence", "frequency", "scale"};
    static const char* const deflector[] = {"bounce", "variation", "chaos", "friction", "inheritVelocity", "width",
                                            "length"};
    const char* const* names = out.Kind == ESFK_GRAVITY ? gravity : out.Kind == ESFK_WIND ? wind : deflector;
    // These counts must match the lengths of the three tables above, as the loop indexes the
    // chosen table with them.
    const u32 count = out.Kind == ESFK_GRAVITY ? 3 : out.Kind == ESFK_WIND ? 6 : 7;
    for (u32 i = 0; i < count; ++i) {
        // For gravity and wind, entry 2 is the type, which is read and stored as an integer. For a
        // deflector, entry 2 is chaos, a float like the rest, so it takes the path below.
        if (out.Kind != ESFK_DEFLECTOR && i == 2) {
            s32 type = 0;
            if (!readInt(v, "type", INT32_MIN, INT32_MAX, type)) return false;
            out.setInt(2, type);
            continue;
        }
        // Reset for each entry, so an absent value is stored as 0 and not as the one read before
        // it.
        f32 value = 0.f;
        if (!readOptionalFloat(v, names[i], value)) return false;
        // Entry 3 of a deflector is the friction. For wind, entry 3 is the turbulence, which has
        // no such bounds. Both 0 and 1 are allowed.
        if (out.Kind == ESFK_DEFLECTOR && i == 3 && !(value >= 0.f && value <= 1.f)) {
            m_path.push(names[i]);
            fail("friction must lie within 0 and 1");
            m_path.pop();
            return false;
        }
        out.setFloat(i, value);
    }
    return true;
}

// The checks at the end run on the finished record, so they cover defaults mixed with file values:
// a file that gives just znear is refused if that lies at or beyond the default zfar.
bool CParser::parseCamera(const Json::Value& v, SSceneCamera& out) {
    static const char* const types[] = {"perspective", "orthographic"};
    u8 type = 0;
    if (!readString(v, "name", false, false, MaxNameLength, out.Name) || !readEnum(v, "type", types, 2, type) ||
        !readOptionalFloat(v, "yfov", out.YFov) || !readOptionalFloat(v, "ymag", out.YMag) ||
        !readOptionalFloat(v, "aspect", out.Aspect) || !readOptionalFloat(v, "znear", out.ZNear) ||
        !readOptionalFloat(v, "zfar", out.ZFar))
        return false;
    out.Orthographic = type == 1;
    if (!(out.ZNear > 0.f) || !(out.ZFar > out.ZNear)) return fail("clip planes need 0 < znear < zfar");
    // Both projections' values are checked whichever type the camera has. An aspect of 0 is
    // allowed, while a yfov or ymag of 0 is not.
    if (!(out.YFov > 0.f && out.YFov < 3.14159f) || !(out.YMag > 0.f) || out.Aspect < 0.f)
        return fail("projection values out of range");
    return true;
}

bool CParser::parseSprite(const Json::Value& v, SSceneSprite& out) {
    return readString(v, "name", false, false, MaxNameLength, out.Name) && readOptionalFloat(v, "width", out.Width) &&
           readOptionalFloat(v, "height", out.Height) && readOptionalFloat(v, "spinRate", out.SpinRate) &&
           readOptionalFloat(v, "spinOffset", out.SpinOffset) && readU32(v, "valueA", false, 0xFFFFFFFFu, out.ValueA) &&
           readU32(v, "valueB", false, 0xFFFFFFFFu, out.ValueB) && readBool(v, "flag", out.Flag);
}

bool CParser::parseLight(const Json::Value& v, SSceneLight& out) {
    static const char* const types[] = {"point", "spot", "directional", "ambient"};
    // readBool needs a bool to write to. Starting from the record's value keeps the default when
    // the member is absent.
    bool castShadows = out.CastShadows;
    if (!readString(v, "name", false, false, MaxNameLength, out.Name) || !readEnum(v, "type", types, 4, out.Type) ||
        !readFloats(v, "ambient", out.Ambient, 4) || !readFloats(v, "diffuse", out.Diffuse, 4) ||
        !readFloats(v, "specular", out.Specular, 4) || !readFloats(v, "attenuation", out.Attenuation, 3) ||
        !readOptionalFloat(v, "radius", out.Radius) || !readOptionalFloat(v, "innerCone", out.InnerCone) ||
        !readOptionalFloat(v, "outerCone", out.OuterCone) || !readOptionalFloat(v, "falloff", out.Falloff) ||
        !readBool(v, "castShadows", castShadows))
        return false;
    out.CastShadows = castShadows;
    return true;
}

namespace {
// Counts beyond what one draw can hold (16-bit indices of quads) are refused.
constexpr s32 MaxEmitterCount = 16384;
} // namespace

// Reads the values that both families share, then those of the emitter's family, then forces and
// render settings. Family, kind and type are read first because the later steps branch on them.
bool CParser::parseEmitter(const Json::Value& v, const SSceneDocument& doc, SSceneEmitter& out) {
    static const char* const families[] = {"ps", "collada"};
    static const char* const kinds[] = {"billboard", "mesh"};
    if (!readString(v, "id", true, true, MaxNameLength, out.Id) || !readEnum(v, "family", families, 2, out.Family) ||
        !readEnum(v, "kind", kinds, 2, out.Kind) ||
        !readInt(v, "EmitterType", INT32_MIN, INT32_MAX, out.EmitterType))
        return false;
    // The shape values in the order the type reads them.
    f32 radius = out.Shape[0], width = out.Shape[1], height = out.Shape[2];
    if (!readOptionalFloat(v, "RadiusLength", radius) || !readOptionalFloat(v, "Width", width) ||
        !readOptionalFloat(v, "Height", height))
        return false;
    out.Shape[0] = radius;
    // For type 2 the second shape value is the height, so radius 1, width 2, height 3 are stored
    // as 1, 3, 3; other types store 1, 2, 3.
    out.Shape[1] = out.EmitterType == 2 ? height : width;
    out.Shape[2] = height;
    // The family decides which member names are read. Names known just to the other family are not
    // looked at, so they raise no error.
    const bool values = out.Family == ESEF_COLLADA ? parseColladaEmitterValues(v, out) : parsePsEmitterValues(v, out);
    if (!values || !readIndex(v, "material", static_cast<u32>(doc.Materials.size()), out.Material)) return false;

    const Json::Value* forces = nullptr;
    if (!optionalArray(v, "forces", forces, 0xFFFF)) return false;
    if (forces) {
        m_path.push("forces");
        for (Json::ArrayIndex i = 0; i < forces->size(); ++i) {
            const Json::Value& f = (*forces)[i];
            m_path.push(i);
            // The same rules as in readString, repeated because the elements are bare strings. The
            // ids are stored as text and are not matched against the nodes here.
            const bool ok = (f.isString() && !f.asString().empty() && f.asString().size() <= MaxNameLength &&
                             f.asString().find('\0') == std::string::npos) ||
                            fail("expected a force node id (its prefix character first)");
            m_path.pop();
            if (!ok) {
                m_path.pop();
                return false;
            }
            out.Forces.push_back(f.asString());
        }
        m_path.pop();
    }
    const Json::Value* render = member(v, "render");
    // A billboard emitter can do without render settings and keeps its defaults. A mesh emitter
    // cannot, because its mesh index is in there.
    if (!render) {
        if (out.Kind != ESEK_MESH) return true;
        m_path.push("render");
        fail("a mesh emitter needs its render settings");
        m_path.pop();
        return false;
    }
    m_path.push("render");
    const bool ok = requireObject(*render) && parseEmitterRender(*render, doc, out);
    m_path.pop();
    return ok;
}

bool CParser::parsePsEmitterValues(const Json::Value& v, SSceneEmitter& out) {
    // Absent members keep the record's defaults. Both particle counts must lie within 0 and 16384,
    // the number of quads whose corners 16-bit indices can name: 16384 x 4 = 65536. Switches are
    // read as bytes, so the file writes them as numbers and not as true or false.
    if (!readOptionalFloat(v, "BirthRate", out.BirthRate) ||
        !readOptionalFloat(v, "BirthRateVariation", out.BirthRateVariation) ||
        !readInt(v, "MaxParticles", 0, MaxEmitterCount, out.MaxParticles) ||
        !readInt(v, "MaxParticlesVariation", 0, MaxEmitterCount, out.MaxParticlesVariation) ||
        !readOptionalFloat(v, "Life", out.Life) || !readOptionalFloat(v, "LifeVariation", out.LifeVariation) ||
        !readFloats(v, "TargetSize", out.TargetSize, 3) || !readFloats(v, "SizeVariation", out.SizeVariation, 3) ||
        !readFloats(v, "SizeScale", out.SizeScale, 3) || !readByte(v, "SizeScaleOverLife", out.SizeScaleOverLife) ||
        !readOptionalFloat(v, "Speed", out.Speed) || !readOptionalFloat(v, "SpeedVariation", out.SpeedVariation) ||
        !readOptionalFloat(v, "SpeedScale", out.SpeedScale) ||
        !readByte(v, "SpeedScaleOverLife", out.SpeedScaleOverLife) || !readFloats(v, "Direction", out.Direction, 3) ||
        !readFloats(v, "DirectionVariation", out.DirectionVariation, 3) ||
        !readByte(v, "StartAngleType", out.StartAngleType) ||
        !readByte(v, "SpinKeepAlignedToMotion", out.SpinKeepAlignedToMotion) ||
        !readOptionalFloat(v, "SpinPhase", out.SpinPhase) ||
        !readOptionalFloat(v, "SpinPhaseVariation", out.SpinPhaseVariation) ||
        !readOptionalFloat(v, "SpinTime", out.SpinTime) || !readOptionalFloat(v, "SpinVariation", out.SpinVariation) ||
        !readOptionalFloat(v, "SpinScale", out.SpinScale) || !readByte(v, "SpinScaleOverLife", out.SpinScaleOverLife) ||
        !readByte(v, "SpinAxisType", out.SpinAxisType) ||
        !readByte(v, "SpinAxisInLocalSpace", out.SpinAxisInLocalSpace) ||
        !readFloats(v, "SpinAxis", out.SpinAxis, 3) || !readFloats(v, "SpinAxisVariation", out.SpinAxisVariation, 3) ||
        !readFloats(v, "SpinPivotPoint", out.SpinPivotPoint, 3) ||
        !readOptionalFloat(v, "MotionRandom", out.MotionRandom) ||
        !readOptionalFloat(v, "MotionRandomVariation", out.MotionRandomVariation) ||
        !readOptionalFloat(v, "MotionRandomScale", out.MotionRandomScale) ||
        !readByte(v, "MotionRandomScaleOverLife", out.MotionRandomScaleOverLife) ||
        !readByte(v, "TextureSubDiviseH", out.TextureSubDiviseH) ||
        !readByte(v, "TextureSubDiviseV", out.TextureSubDiviseV) ||
        !readByte(v, "TextureSubDiviseRandomPick", out.TextureSubDiviseRandomPick))
        return false;
    // A flip-book of no columns or rows is one frame.
    if (out.TextureSubDiviseH == 0) out.TextureSubDiviseH = 1;
    // The same for rows; running after the reads, it covers a zero from the file as well as one
    // from the defaults.
    if (out.TextureSubDiviseV == 0) out.TextureSubDiviseV = 1;
    return true;
}

// Data of a kind: up to four numbers, at least needed of them (missing: nothing needed, zeros).
bool CParser::readKindData(const Json::Value& object, const char* key, u32 needed, f32* out) {
    const Json::Value* v = member(object, key);
    if (!v) {
        if (needed == 0) return true;
        m_path.push(key);
        fail("missing");
        m_path.pop();
        return false;
    }
    m_path.push(key);
    // With needed = 2, lists of two, three or four numbers pass. The upper bound matches the room
    // that out must have. Elements that the list does not give are left as they were.
    bool ok = requireArray(*v, needed, 4);
    for (u32 i = 0; ok && i < v->size(); ++i) {
        m_path.push(i);
        ok = toFloat((*v)[i], out[i]);
        m_path.pop();
    }
    m_path.pop();
    return ok;
}

bool CParser::parseColladaEmitterValues(const Json::Value& v, SSceneEmitter& out) {
    // Values with a counterpart in the other family go to the shared record, the rest to this
    // part.
    SSceneColladaEmitter& c = out.Collada;
    if (!readInt(v, "MaxParticles", 0, MaxEmitterCount, out.MaxParticles) ||
        !readOptionalFloat(v, "BirthRate", out.BirthRate) || !readOptionalFloat(v, "Life", out.Life) ||
        !readOptionalFloat(v, "LifeVariation", out.LifeVariation) ||
        !readOptionalFloat(v, "TargetSize", c.TargetSize) || !readOptionalFloat(v, "SizeVariation", c.SizeVariation) ||
        !readOptionalFloat(v, "SizeGrowthTime", c.SizeGrowthTime) ||
        !readOptionalFloat(v, "SizeFadeTime", c.SizeFadeTime) || !readOptionalFloat(v, "Speed", out.Speed) ||
        !readOptionalFloat(v, "SpeedVariation", out.SpeedVariation) ||
        !readInt(v, "directionKind", INT32_MIN, INT32_MAX, c.DirectionKind) ||
        !readOptionalFloat(v, "AnimOffset", c.AnimOffset) ||
        !readOptionalFloat(v, "AnimOffsetVariation", c.AnimOffsetVariation) ||
        !readInt(v, "AnimKeyMappingType", INT32_MIN, INT32_MAX, c.AnimKeyMappingType) ||
        !readOptionalFloat(v, "AnimLength", c.AnimLength) ||
        !readOptionalFloat(v, "AnimLengthVariation", c.AnimLengthVariation) ||
        !readOptionalFloat(v, "AnimScaleMultiplier", c.AnimScaleMultiplier) ||
        !readOptionalFloat(v, "AnimScaleMultiplierVariation", c.AnimScaleMultiplierVariation) ||
        !readOptionalFloat(v, "SpinTime", out.SpinTime) || !readOptionalFloat(v, "SpinVariation", out.SpinVariation) ||
        !readOptionalFloat(v, "SpinPhase", out.SpinPhase) ||
        !readOptionalFloat(v, "SpinPhaseVariation", out.SpinPhaseVariation) ||
        !readInt(v, "SpinAxisType", INT32_MIN, INT32_MAX, c.SpinAxisType))
        return false;
    // Kind 1 reads x, y, z and the variation, kind 2 the variation as its second value.
    const u32 direction = c.DirectionKind == 1 ? 4 : c.DirectionKind == 2 ? 2 : 0;
    // Runs after the kinds are known, since they set how many numbers are required. A direction of
    // kind 0 needs none, but a list that is there is still checked and stored.
    return readKindData(v, "direction", direction, c.DirectionValues) &&
           readKindData(v, "spinAxis", c.SpinAxisType == 1 ? 4 : 0, c.SpinAxisValues);
}

bool CParser::parseEmitterRender(const Json::Value& v, const SSceneDocument& doc, SSceneEmitter& out) {
    // The kind selects which settings are read; billboard settings need no member at all, as each
    // of them may be absent.
    if (out.Kind == ESEK_BILLBOARD) {
        SSceneEmitterBillboard& b = out.Billboard;
        return readByte(v, "hasOrientation", b.HasOrientation) && readByte(v, "orientationMode", b.OrientationMode) &&
               readByte(v, "axesInNodeSpace", b.AxesInNodeSpace) && readByte(v, "hasRightAxis", b.HasRightAxis) &&
               readByte(v, "hasUpAxis", b.HasUpAxis) && readFloats(v, "rightAxis", b.RightAxis, 3) &&
               readFloats(v, "upAxis", b.UpAxis, 3);
    }
    SSceneEmitterMesh& m = out.MeshSettings;
    u32 mesh = 0;
    if (!readFloats(v, "UpVector", m.UpVector, 3) || !readByte(v, "AlignUpToVelocity", m.AlignUpToVelocity) ||
        !readByte(v, "KeepAlignUpToVelocity", m.KeepAlignUpToVelocity) || !readU32(v, "mesh", true, 0xFFFFFFFFu, mesh))
        return false;
    // The meshes have been read by now. -1 cannot be given, so a mesh emitter that gets through
    // has a mesh.
    if (mesh >= doc.Meshes.size()) {
        m_path.push("mesh");
        fail("index out of range");
        m_path.pop();
        return false;
    }
    m.Mesh = static_cast<s32>(mesh);
    return true;
}

bool CParser::parseAnimation(const Json::Value& v, SSceneDocument& out) {
    const Json::Value* list = nullptr;
    if (!optionalArray(v, "channels", list, MaxListLength)) return false;
    if (list) {
        out.Channels.resize(list->size());
        if (!forEach(*list, "channels",
                     [&](const Json::Value& c, u32 i) { return parseChannel(c, out.Channels[i]); }))
            return false;
    }
    out.AnimationLibrary = static_cast<u32>(out.Channels.size());
    if (!optionalArray(v, "clips", list, MaxListLength)) return false;
    if (list) {
        out.Clips.resize(list->size());
        if (!forEach(*list, "clips", [&](const Json::Value& c, u32 i) { return parseClip(c, out.Clips[i]); }))
            return false;
    }
    // The default clip ends at the latest key of any channel. parseChannel makes sure that times
    // do not go backwards, so the last key of a channel is its latest: channels ending at 800 and
    // 1200 give 1200. Without channels the end is 0.
    u32 length = 0;
    for (const SAnimationChannel& c : out.Channels)
        if (!c.Times.empty() && c.Times.back() > length) length = c.Times.back();
    out.DefaultClip.End = length;
    // Comes after the computed end, because a clip in the file replaces it.
    if (const Json::Value* clip = member(v, "defaultClip")) {
        m_path.push("defaultClip");
        const bool ok = requireObject(*clip) && parseClip(*clip, out.DefaultClip);
        m_path.pop();
        if (!ok) return false;
    }
    return true;
}

// Reads one animated value: what it targets, how keys are blended, and the keys themselves from
// two ranges of the binary chunk, one for times and one for values.
bool CParser::parseChannel(const Json::Value& v, SAnimationChannel& out) {
    static const char* const interpolations[] = {"step", "linear", "slerp"};
    // subIndex stays 255 when the file does not give one.
    u32 type = 0, subIndex = 255, components = 0;
    if (!readString(v, "target", true, true, MaxNameLength, out.Target) ||
        !readString(v, "name", false, false, MaxNameLength, out.Name) || !readU32(v, "type", true, 109, type) ||
        !readU32(v, "subIndex", false, 255, subIndex) ||
        !readString(v, "parameter", false, false, MaxNameLength, out.Parameter) ||
        !readEnum(v, "interpolation", interpolations, 3, out.Interpolation) ||
        !readU32(v, "components", true, kMaxChannelComponents, components))
        return false;
    if (type == 0) return fail("target type must be 1 to 109");
    if (components == 0) return fail("a channel needs 1 to 16 components");
    out.Type = static_cast<u16>(type);
    out.SubIndex = static_cast<u8>(subIndex);
    out.Components = static_cast<u8>(components);
    // A result of 0 means that the target type does not fix a count, so the file's own number
    // stands.
    const u32 expected = getAnimationTargetComponents(type);
    if (expected && expected != components) return fail("component count does not fit the target type");
    if (out.Interpolation == EAI_SLERP && components != 4) return fail("slerp needs quaternion keys");
    if (type >= EATT_MATERIAL_PARAMETER && out.Parameter.empty()) return fail("a parameter channel needs a parameter");
    // An unnamed channel is named after its target and type: target "arm" with type 5 becomes
    // "arm/5".
    if (out.Name.empty()) out.Name = out.Target + "/" + std::to_string(type);

    // Times: u32 milliseconds, non-decreasing; values: f32, components per key.
    std::string_view times, values;
    if (!readAlignedRange(v, "times", 4, times) || !readAlignedRange(v, "values", 4, values)) return false;
    // The number of keys follows from the byte length: 12 bytes are three keys. The division
    // rounds down, so 14 bytes would also give three; the remainder test on the next line refuses
    // them.
    const u32 keys = static_cast<u32>(times.size() / 4);
    if (times.size() % 4 != 0 || keys == 0) return fail("times must hold whole 32-bit keys, at least one");
    // The sizes must match exactly, unlike vertex and index ranges, which may be longer. Three
    // keys of four components take 3 x 4 x 4 = 48 bytes.
    if (values.size() != static_cast<u64>(keys) * components * 4) return fail("values do not match keys x components");
    out.Times.resize(keys);
    // Keys are copied out, so a channel does not depend on the binary chunk staying in memory, as
    // geometry and shader text do.
    std::memcpy(out.Times.data(), times.data(), times.size());
    out.Values.resize(static_cast<size_t>(keys) * components);
    std::memcpy(out.Values.data(), values.data(), values.size());
    // Equal neighbours are allowed, so 0, 500, 500, 900 passes and two values can share one time.
    for (u32 i = 1; i < keys; ++i)
        if (out.Times[i] < out.Times[i - 1]) return fail("key times go backwards");
    // These floats come from raw bytes and have not been through toFloat, so infinities and NaN
    // have to be caught here.
    for (f32 f : out.Values)
        if (!std::isfinite(f)) return fail("a key value is not a finite number");
    return true;
}

bool CParser::parseClip(const Json::Value& v, SAnimationClipRecord& out) {
    if (!readString(v, "id", true, false, MaxNameLength, out.Id) ||
        !readU32(v, "start", true, 0xFFFFFFFFu, out.Start) || !readU32(v, "end", true, 0xFFFFFFFFu, out.End))
        return false;
    // A clip may start and end at the same time. The id must be present but may be empty.
    return out.End >= out.Start || fail("clip ends before it starts");
}

} // namespace

// Checks the container, parses the JSON chunk and lets CParser fill a document. On success, out
// refers to bytes inside data, which must therefore stay in place as long as out is used; on
// refusal, error holds the reason.
bool parseSceneFile(const u8* data, u64 size, SSceneDocument& out, std::string& error) {
    // Clears what an earlier call left, so a refused file leaves an empty document and no stale
    // one.
    out = SSceneDocument();
    SSceneFileHeader header;
    if (const char* reason = checkSceneFileLayout(data, size, header)) {
        error = reason;
        // A version of 0 adds nothing to the message. Otherwise, a major number other than the one
        // this reader knows is appended to the reason, together with the one it reads.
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
        platform::json::ReadRules rules;
        rules.strict = true;
        // Bounds the nesting, so that deeply nested input is refused before it can use up the
        // stack.
        rules.depthLimit = static_cast<int>(kSceneFileMaxJsonDepth);
        std::string errors;
        // The JSON text has no terminating zero and is followed by other data, so its length is
        // passed with it.
        if (!platform::json::ParseJson(std::string_view(json, header.JsonSize), root, &errors, rules)) {
            error = "invalid JSON: " + errors;
            return false;
        }
        CParser parser(data + header.getBinaryOffset(), header.BinarySize);
        // Filled separately and moved to out at the end, so a failure half way does not show. The
        // move keeps the views and pointers valid, because they lead to the binary chunk and not
        // into the document.
        SSceneDocument document;
        document.Version = header.Version;
        if (!parser.parse(root, document)) {
            error = parser.error();
            return false;
        }
        out = std::move(document);
        return true;
    } catch (const Json::Exception& e) {
        // Catches what JsonCpp throws, such as on a conversion it cannot do, and turns it into an
        // ordinary refusal. Other exceptions, for example from a failed allocation, pass on to the
        // caller.
        error = std::string("invalid JSON: ") + e.what();
    }
    return false;
}

// Wraps parseSceneFile for callers that need no message of their own: the reason goes to the log
// with the file name, or with an empty one when the name is null.
bool readSceneFile(const u8* data, u64 size, const c8* fileName, SSceneDocument& out) {
    std::string error;
    if (parseSceneFile(data, size, out, error)) return true;
    const std::string text = "Scene file refused: " + error;
    os::Log::write(text.c_str(), fileName ? fileName : "", 3);
    return false;
}

} // namespace zorvik::collada
