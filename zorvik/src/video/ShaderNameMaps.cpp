// The name maps from shader parameter and vertex attribute names to engine semantics.
#include "video/ShaderNameMaps.h"

#include "video/EShaderParameterTypes.h"
#include "video/EVertexAttributes.h"
#include "zorvikCleanup.h"
#include "zorvikMemory.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <utility>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace zorvik::video {

namespace {

// One spelling and the code it stands for, either a parameter type or a vertex attribute. Names
// must be written in lower case, because the lookups lower-case their input and compare exactly.
struct SNameCode {
    const char* name;
    u16 code;
};

// Literal parameter names; digits never occur in them (normalisation removes digits).
const SNameCode ParameterNames[] = {
    {"matmodelt", ESPT_MODEL_MATRIX_TRANSPOSE}, {"matmodeltrans", ESPT_MODEL_MATRIX_TRANSPOSE},
    {"matworldt", ESPT_MODEL_MATRIX_TRANSPOSE}, {"matworldtrans", ESPT_MODEL_MATRIX_TRANSPOSE},
    {"modelt", ESPT_MODEL_MATRIX_TRANSPOSE}, {"modeltrans", ESPT_MODEL_MATRIX_TRANSPOSE},
    {"modeltransposed", ESPT_MODEL_MATRIX_TRANSPOSE}, {"worldt", ESPT_MODEL_MATRIX_TRANSPOSE},
    {"worldtrans", ESPT_MODEL_MATRIX_TRANSPOSE}, {"worldtransposed", ESPT_MODEL_MATRIX_TRANSPOSE},
    {"wvp", ESPT_MODEL_VIEW_PROJECTION_MATRIX}, {"matwvp", ESPT_MODEL_VIEW_PROJECTION_MATRIX},
    {"matmodelviewprojection", ESPT_MODEL_VIEW_PROJECTION_MATRIX},
    {"matworldviewprojection", ESPT_MODEL_VIEW_PROJECTION_MATRIX},
    {"worldviewprojectionmatrix", ESPT_MODEL_VIEW_PROJECTION_MATRIX},
    {"modelviewprojection", ESPT_MODEL_VIEW_PROJECTION_MATRIX},
    {"worldviewprojection", ESPT_MODEL_VIEW_PROJECTION_MATRIX},
    {"matmodelviewprojectionit", ESPT_MODEL_VIEW_PROJECTION_INVERSE_TRANSPOSE},
    {"matworldviewprojectionit", ESPT_MODEL_VIEW_PROJECTION_INVERSE_TRANSPOSE},
    {"modelviewprojectionit", ESPT_MODEL_VIEW_PROJECTION_INVERSE_TRANSPOSE},
    {"modelviewprojectioninversetransposed", ESPT_MODEL_VIEW_PROJECTION_INVERSE_TRANSPOSE},
    {"worldviewprojectionit", ESPT_MODEL_VIEW_PROJECTION_INVERSE_TRANSPOSE},
    {"worldviewprojectioninversetransposed", ESPT_MODEL_VIEW_PROJECTION_INVERSE_TRANSPOSE},
    {"matmodelviewi", ESPT_MODEL_VIEW_INVERSE}, {"matmodelviewinv", ESPT_MODEL_VIEW_INVERSE},
    {"matworldviewi", ESPT_MODEL_VIEW_INVERSE}, {"matworldviewinv", ESPT_MODEL_VIEW_INVERSE},
    {"modelviewi", ESPT_MODEL_VIEW_INVERSE}, {"modelviewinv", ESPT_MODEL_VIEW_INVERSE},
    {"modelviewinverse", ESPT_MODEL_VIEW_INVERSE}, {"worldviewi", ESPT_MODEL_VIEW_INVERSE},
    {"worldviewinv", ESPT_MODEL_VIEW_INVERSE}, {"worldviewinverse", ESPT_MODEL_VIEW_INVERSE},
    {"wvpt", ESPT_MODEL_VIEW_PROJECTION_MATRIX_TRANSPOSE},
    {"matmodelviewprojectiont", ESPT_MODEL_VIEW_PROJECTION_MATRIX_TRANSPOSE},
    {"matmodelviewprojectiontrans", ESPT_MODEL_VIEW_PROJECTION_MATRIX_TRANSPOSE},
    {"matworldviewprojectiont", ESPT_MODEL_VIEW_PROJECTION_MATRIX_TRANSPOSE},
    {"matworldviewprojectiontrans", ESPT_MODEL_VIEW_PROJECTION_MATRIX_TRANSPOSE},
    {"modelviewprojectiont", ESPT_MODEL_VIEW_PROJECTION_MATRIX_TRANSPOSE},
    {"modelviewprojectiontrans", ESPT_MODEL_VIEW_PROJECTION_MATRIX_TRANSPOSE},
    {"modelviewprojectiontransposed", ESPT_MODEL_VIEW_PROJECTION_MATRIX_TRANSPOSE},
    {"worldviewprojectiont", ESPT_MODEL_VIEW_PROJECTION_MATRIX_TRANSPOSE},
    {"worldviewprojectiontrans", ESPT_MODEL_VIEW_PROJECTION_MATRIX_TRANSPOSE},
    {"worldviewprojectiontransposed", ESPT_MODEL_VIEW_PROJECTION_MATRIX_TRANSPOSE},
    {"matviewprojectionit", ESPT_VIEW_PROJECTION_MATRIX_INVERSE_TRANSPOSE},
    {"viewprojectionit", ESPT_VIEW_PROJECTION_MATRIX_INVERSE_TRANSPOSE},
    {"viewprojectioninversetransposed", ESPT_VIEW_PROJECTION_MATRIX_INVERSE_TRANSPOSE},
    {"matprojectioni", ESPT_PROJECTION_MATRIX_INVERSE}, {"matprojectioninv", ESPT_PROJECTION_MATRIX_INVERSE},
    {"projectioni", ESPT_PROJECTION_MATRIX_INVERSE}, {"projectioninv", ESPT_PROJECTION_MATRIX_INVERSE},
    {"projectioninverse", ESPT_PROJECTION_MATRIX_INVERSE},
    {"matviewprojectioni", ESPT_VIEW_PROJECTION_MATRIX_INVERSE},
    {"matviewprojectioninv", ESPT_VIEW_PROJECTION_MATRIX_INVERSE},
    {"viewprojectioni", ESPT_VIEW_PROJECTION_MATRIX_INVERSE},
    {"viewprojectioninv", ESPT_VIEW_PROJECTION_MATRIX_INVERSE},
    {"viewprojectioninverse", ESPT_VIEW_PROJECTION_MATRIX_INVERSE},
    {"matviewit", ESPT_VIEW_MATRIX_INVERSE_TRANSPOSE}, {"viewit", ESPT_VIEW_MATRIX_INVERSE_TRANSPOSE},
    {"viewinversetransposed", ESPT_VIEW_MATRIX_INVERSE_TRANSPOSE},
    {"matmodelit", ESPT_MODEL_MATRIX_INVERSE_TRANSPOSE}, {"matworldit", ESPT_MODEL_MATRIX_INVERSE_TRANSPOSE},
    {"modelit", ESPT_MODEL_MATRIX_INVERSE_TRANSPOSE},
    {"modelinversetransposed", ESPT_MODEL_MATRIX_INVERSE_TRANSPOSE},
    {"worldit", ESPT_MODEL_MATRIX_INVERSE_TRANSPOSE},
    {"worldinversetransposed", ESPT_MODEL_MATRIX_INVERSE_TRANSPOSE},
    {"matmodelview", ESPT_MODEL_VIEW_MATRIX}, {"matworldview", ESPT_MODEL_VIEW_MATRIX},
    {"worldviewmatrix", ESPT_MODEL_VIEW_MATRIX}, {"worldview", ESPT_MODEL_VIEW_MATRIX},
    {"modelviewmatrix", ESPT_MODEL_VIEW_MATRIX}, {"modelview", ESPT_MODEL_VIEW_MATRIX},
    {"viewmatrix", ESPT_VIEW_MATRIX}, {"matview", ESPT_VIEW_MATRIX}, {"view", ESPT_VIEW_MATRIX},
    {"matworldi", ESPT_MODEL_MATRIX_INVERSE}, {"matworldinv", ESPT_MODEL_MATRIX_INVERSE},
    {"matmodeli", ESPT_MODEL_MATRIX_INVERSE}, {"matmodelinv", ESPT_MODEL_MATRIX_INVERSE},
    {"worldi", ESPT_MODEL_MATRIX_INVERSE}, {"worldinv", ESPT_MODEL_MATRIX_INVERSE},
    {"worldinverse", ESPT_MODEL_MATRIX_INVERSE}, {"modeli", ESPT_MODEL_MATRIX_INVERSE},
    {"modelinv", ESPT_MODEL_MATRIX_INVERSE}, {"modelinverse", ESPT_MODEL_MATRIX_INVERSE},
    {"matprojection", ESPT_PROJECTION_MATRIX}, {"projectionmatrix", ESPT_PROJECTION_MATRIX},
    {"projection", ESPT_PROJECTION_MATRIX},
    {"matviewt", ESPT_VIEW_MATRIX_TRANSPOSE}, {"matviewtrans", ESPT_VIEW_MATRIX_TRANSPOSE},
    {"viewt", ESPT_VIEW_MATRIX_TRANSPOSE}, {"viewtrans", ESPT_VIEW_MATRIX_TRANSPOSE},
    {"matmodelviewprojectioni", ESPT_MODEL_VIEW_PROJECTION_INVERSE},
    {"matmodelviewprojectioninv", ESPT_MODEL_VIEW_PROJECTION_INVERSE},
    {"matworldviewprojectioni", ESPT_MODEL_VIEW_PROJECTION_INVERSE},
    {"matworldviewprojectioninv", ESPT_MODEL_VIEW_PROJECTION_INVERSE},
    {"modelviewprojectioni", ESPT_MODEL_VIEW_PROJECTION_INVERSE},
    {"modelviewprojectioninv", ESPT_MODEL_VIEW_PROJECTION_INVERSE},
    {"modelviewprojectioninverse", ESPT_MODEL_VIEW_PROJECTION_INVERSE},
    {"worldviewprojectioni", ESPT_MODEL_VIEW_PROJECTION_INVERSE},
    {"worldviewprojectioninv", ESPT_MODEL_VIEW_PROJECTION_INVERSE},
    {"worldviewprojectioninverse", ESPT_MODEL_VIEW_PROJECTION_INVERSE},
    {"matprojectiont", ESPT_PROJECTION_MATRIX_TRANSPOSE}, {"matprojectiontrans", ESPT_PROJECTION_MATRIX_TRANSPOSE},
    {"projectiont", ESPT_PROJECTION_MATRIX_TRANSPOSE}, {"projectiontrans", ESPT_PROJECTION_MATRIX_TRANSPOSE},
    {"projectiontransposed", ESPT_PROJECTION_MATRIX_TRANSPOSE},
    {"matmodelviewit", ESPT_MODEL_VIEW_MATRIX_INVERSE_TRANSPOSE},
    {"matworldviewit", ESPT_MODEL_VIEW_MATRIX_INVERSE_TRANSPOSE},
    {"modelviewit", ESPT_MODEL_VIEW_MATRIX_INVERSE_TRANSPOSE},
    {"modelviewinversetransposed", ESPT_MODEL_VIEW_MATRIX_INVERSE_TRANSPOSE},
    {"worldviewit", ESPT_MODEL_VIEW_MATRIX_INVERSE_TRANSPOSE},
    {"worldviewinversetransposed", ESPT_MODEL_VIEW_MATRIX_INVERSE_TRANSPOSE},
    {"matmodel", ESPT_MODEL_MATRIX}, {"matworld", ESPT_MODEL_MATRIX}, {"worldmatrix", ESPT_MODEL_MATRIX},
    {"world", ESPT_MODEL_MATRIX},
    {"matviewi", ESPT_VIEW_MATRIX_INVERSE}, {"matviewinv", ESPT_VIEW_MATRIX_INVERSE},
    {"viewi", ESPT_VIEW_MATRIX_INVERSE}, {"viewinv", ESPT_VIEW_MATRIX_INVERSE},
    {"viewinverse", ESPT_VIEW_MATRIX_INVERSE},
    {"matmodelviewt", ESPT_MODEL_VIEW_MATRIX_TRANSPOSE}, {"matmodelviewtrans", ESPT_MODEL_VIEW_MATRIX_TRANSPOSE},
    {"matworldviewt", ESPT_MODEL_VIEW_MATRIX_TRANSPOSE}, {"matworldviewtrans", ESPT_MODEL_VIEW_MATRIX_TRANSPOSE},
    {"modelviewt", ESPT_MODEL_VIEW_MATRIX_TRANSPOSE}, {"modelviewtrans", ESPT_MODEL_VIEW_MATRIX_TRANSPOSE},
    {"modelviewtransposed", ESPT_MODEL_VIEW_MATRIX_TRANSPOSE}, {"worldviewt", ESPT_MODEL_VIEW_MATRIX_TRANSPOSE},
    {"worldviewtrans", ESPT_MODEL_VIEW_MATRIX_TRANSPOSE},
    {"worldviewtransposed", ESPT_MODEL_VIEW_MATRIX_TRANSPOSE},
    {"matprojectionit", ESPT_PROJECTION_MATRIX_INVERSE_TRANSPOSE},
    {"projectionit", ESPT_PROJECTION_MATRIX_INVERSE_TRANSPOSE},
    {"projectioninversetransposed", ESPT_PROJECTION_MATRIX_INVERSE_TRANSPOSE},
    {"texture_bias", ESPT_TEXTURE_BIAS}, {"sampler_bias", ESPT_TEXTURE_BIAS},
    {"pointsize", ESPT_POINT_SIZE},
    {"viewportdimension", ESPT_VIEWPORT_DIMENSIONS}, {"viewportsize", ESPT_VIEWPORT_DIMENSIONS},
    {"eyepos", ESPT_EYE_POSITION}, {"eye_pos", ESPT_EYE_POSITION}, {"eyeposition", ESPT_EYE_POSITION},
    {"eye_position", ESPT_EYE_POSITION}, {"cameraposition", ESPT_EYE_POSITION}, {"camerapos", ESPT_EYE_POSITION},
    {"camera_position", ESPT_EYE_POSITION}, {"camera_pos", ESPT_EYE_POSITION},
    {"eyeposos", ESPT_EYE_POSITION_OS}, {"eye_posos", ESPT_EYE_POSITION_OS},
    {"eyepositionos", ESPT_EYE_POSITION_OS}, {"eye_positionos", ESPT_EYE_POSITION_OS},
    {"camerapositionos", ESPT_EYE_POSITION_OS}, {"cameraposos", ESPT_EYE_POSITION_OS},
    {"camera_positionos", ESPT_EYE_POSITION_OS}, {"camera_posos", ESPT_EYE_POSITION_OS},
    {"camnearandfar", ESPT_CAMERA_NEAR_AND_FAR},
    {"time", ESPT_TIME}, {"systemtime", ESPT_TIME},
    {"constant", ESPT_CONSTANT},
    {"viewportdimensioni", ESPT_VIEWPORT_DIMENSIONS_INVERSE},
    {"viewportdimensioninv", ESPT_VIEWPORT_DIMENSIONS_INVERSE},
    {"viewport", ESPT_VIEWPORT},
    {"light.specularcolor", ESPT_LIGHT_SPECULAR_COLOR}, {"light.specular_color", ESPT_LIGHT_SPECULAR_COLOR},
    {"lightspecularcolor", ESPT_LIGHT_SPECULAR_COLOR}, {"light_specular_color", ESPT_LIGHT_SPECULAR_COLOR},
    {"lightdir", ESPT_LIGHT_DIRECTION}, {"light.direction", ESPT_LIGHT_DIRECTION},
    {"light_direction", ESPT_LIGHT_DIRECTION}, {"lightdirection", ESPT_LIGHT_DIRECTION},
    {"lightdiros", ESPT_LIGHT_DIRECTION_OS}, {"light.directionos", ESPT_LIGHT_DIRECTION_OS},
    {"light_directionos", ESPT_LIGHT_DIRECTION_OS}, {"lightdirectionos", ESPT_LIGHT_DIRECTION_OS},
    {"light.spotcutoff", ESPT_LIGHT_SPOT_CUTOFF}, {"light.spot_cutoff", ESPT_LIGHT_SPOT_CUTOFF},
    {"lightspotcutoff", ESPT_LIGHT_SPOT_CUTOFF}, {"light_spot_cutoff", ESPT_LIGHT_SPOT_CUTOFF},
    {"light.ambientcolor", ESPT_LIGHT_AMBIENT_COLOR}, {"light.ambient_color", ESPT_LIGHT_AMBIENT_COLOR},
    {"lightambientcolor", ESPT_LIGHT_AMBIENT_COLOR}, {"light_ambient_color", ESPT_LIGHT_AMBIENT_COLOR},
    {"lightcolor", ESPT_LIGHT_DIFFUSE_COLOR}, {"light.diffusecolor", ESPT_LIGHT_DIFFUSE_COLOR},
    {"light.diffuse_color", ESPT_LIGHT_DIFFUSE_COLOR}, {"lightdiffusecolor", ESPT_LIGHT_DIFFUSE_COLOR},
    {"light_diffuse_color", ESPT_LIGHT_DIFFUSE_COLOR},
    {"light.attenuation", ESPT_LIGHT_ATTENUATION}, {"lightattenuation", ESPT_LIGHT_ATTENUATION},
    {"light_attenuation", ESPT_LIGHT_ATTENUATION},
    {"lightpos", ESPT_LIGHT_POSITION}, {"light.position", ESPT_LIGHT_POSITION},
    {"light_position", ESPT_LIGHT_POSITION}, {"lightposition", ESPT_LIGHT_POSITION},
    {"lightposos", ESPT_LIGHT_POSITION_OS}, {"light.positionos", ESPT_LIGHT_POSITION_OS},
    {"light_positionos", ESPT_LIGHT_POSITION_OS}, {"lightpositionos", ESPT_LIGHT_POSITION_OS},
    {"light.spotexponent", ESPT_LIGHT_SPOT_EXPONENT}, {"light.spot_exponent", ESPT_LIGHT_SPOT_EXPONENT},
    {"lightspotexponent", ESPT_LIGHT_SPOT_EXPONENT}, {"light_spot_exponent", ESPT_LIGHT_SPOT_EXPONENT},
    {"fogcolor", ESPT_FOG_COLOR}, {"fog_color", ESPT_FOG_COLOR}, {"fog.color", ESPT_FOG_COLOR},
    {"fogstartend", ESPT_FOG_START_END}, {"fog_startend", ESPT_FOG_START_END},
    {"fog_start_end", ESPT_FOG_START_END}, {"fog.startend", ESPT_FOG_START_END},
    {"fog.start_end", ESPT_FOG_START_END},
    {"fogdensity", ESPT_FOG_DENSITY}, {"fog_density", ESPT_FOG_DENSITY}, {"fog.density", ESPT_FOG_DENSITY},
    {"mattexcoord", ESPT_TEXTURE_MATRIX}, {"texture_matrix", ESPT_TEXTURE_MATRIX},
    {"texturematrix", ESPT_TEXTURE_MATRIX},
    {"textureenvcolor", ESPT_TEXTURE_ENV_COLOR},
    {"texture", ESPT_TEXTURE}, {"sampler", ESPT_TEXTURE},
    {"emissioncolormaterial", ESPT_EMISSION_COLOR}, {"emissioncolor", ESPT_EMISSION_COLOR},
    {"specularcolormaterial", ESPT_SPECULAR_COLOR}, {"specularcolor", ESPT_SPECULAR_COLOR},
    {"diffusecolormaterial", ESPT_DIFFUSE_COLOR}, {"diffusecolor", ESPT_DIFFUSE_COLOR},
    {"ambientcolormaterial", ESPT_AMBIENT_COLOR}, {"ambientcolor", ESPT_AMBIENT_COLOR},
    {"shininesscolormaterial", ESPT_SHININESS}, {"shininess", ESPT_SHININESS}, {"specularpower", ESPT_SHININESS},
    {"weightmask", ESPT_WEIGHT_MASK}, {"weight_mask", ESPT_WEIGHT_MASK},
    {"bone_texture_params", ESPT_BONE_TEXTURE_PARAMS}, {"bonetextureparams", ESPT_BONE_TEXTURE_PARAMS},
    {"bone_quat", ESPT_BONE_QUATERNIONS}, {"bonequat", ESPT_BONE_QUATERNIONS},
    {"bone_matrices", ESPT_BONE_MATRICES}, {"bonematrices", ESPT_BONE_MATRICES},
    {"bone_texture", ESPT_BONE_TEXTURE}, {"bonetexture", ESPT_BONE_TEXTURE},
    {"clipplane", ESPT_CLIP_PLANE}, {"clip_plane", ESPT_CLIP_PLANE},
    {"sceneambientlight", ESPT_SCENE_AMBIENT_LIGHT}, {"scene_ambient_light", ESPT_SCENE_AMBIENT_LIGHT},
    {"sceneambient", ESPT_SCENE_AMBIENT_LIGHT}, {"scene_ambient", ESPT_SCENE_AMBIENT_LIGHT},
    {"ambientlightmodel", ESPT_SCENE_AMBIENT_LIGHT}, {"ambient_light_model", ESPT_SCENE_AMBIENT_LIGHT},
    {"ambientlight", ESPT_SCENE_AMBIENT_LIGHT}, {"ambient_light", ESPT_SCENE_AMBIENT_LIGHT},
    {"alpharef", ESPT_ALPHA_REF}, {"alpha_ref", ESPT_ALPHA_REF},
    {"colorgencolor", ESPT_COLORGEN_CONSTANT_COLOR},
};

// Digits are part of these keys, unlike in the parameter table, since the attribute lookup keeps
// them: texcoord3 and texcoord4 are different attributes.
const SNameCode VertexAttributeNameTable[] = {
    {"vertex", EVA_POSITION}, {"pos", EVA_POSITION}, {"position", EVA_POSITION}, {"vertices", EVA_POSITION},
    {"coord", EVA_TEXCOORD0}, {"coord0", EVA_TEXCOORD0}, {"texcoord", EVA_TEXCOORD0}, {"texcoord0", EVA_TEXCOORD0},
    {"coord1", EVA_TEXCOORD1}, {"coord2", EVA_TEXCOORD2}, {"coord3", EVA_TEXCOORD3}, {"coord4", EVA_TEXCOORD4},
    {"coord5", EVA_TEXCOORD5}, {"coord6", EVA_TEXCOORD6}, {"coord7", EVA_TEXCOORD7},
    {"texcoord1", EVA_TEXCOORD1}, {"texcoord2", EVA_TEXCOORD2}, {"texcoord3", EVA_TEXCOORD3},
    {"texcoord4", EVA_TEXCOORD4}, {"texcoord5", EVA_TEXCOORD5}, {"texcoord6", EVA_TEXCOORD6},
    {"texcoord7", EVA_TEXCOORD7},
    {"normal", EVA_NORMAL}, {"normals", EVA_NORMAL},
    {"diffuse", EVA_COLOR0}, {"color", EVA_COLOR0}, {"color0", EVA_COLOR0},
    {"color1", EVA_COLOR1}, {"secondarycolor", EVA_COLOR1}, {"alternatecolor", EVA_COLOR1},
    {"tangent", EVA_TANGENT0}, {"tangents", EVA_TANGENT0}, {"tangent0", EVA_TANGENT0},
    {"tangent1", EVA_TANGENT1}, {"tangent2", EVA_TANGENT2}, {"tangent3", EVA_TANGENT3},
    {"binormal", EVA_BINORMAL0}, {"binormals", EVA_BINORMAL0}, {"binormal0", EVA_BINORMAL0},
    {"binormal1", EVA_BINORMAL1}, {"binormal2", EVA_BINORMAL2}, {"binormal3", EVA_BINORMAL3},
    {"skinweights", EVA_SKIN_WEIGHTS}, {"skinweight", EVA_SKIN_WEIGHTS},
    {"skinindices", EVA_SKIN_INDICES}, {"skinindex", EVA_SKIN_INDICES},
};

// Indexed by attribute code, so the order must follow the enum. These are names for display; the
// spellings accepted on input stand in VertexAttributeNameTable.
const c8* const VertexAttributeNames[EVA_COUNT + 1] = {
    "Position",   "TexCoord0",  "TexCoord1",  "TexCoord2",  "TexCoord3",  "TexCoord4",   "TexCoord5",   "TexCoord6",
    "TexCoord7",  "TexCoord8",  "TexCoord9",  "TexCoord10", "TexCoord11", "TexCoord12",  "TexCoord13",  "TexCoord14",
    "TexCoord15", "Normal",     "Color0",     "Color1",     "Tangent0",   "Tangent1",    "Tangent2",    "Tangent3",
    "Binormal0",  "Binormal1",  "Binormal2",  "Binormal3",  "SkinWeights", "SkinIndices", nullptr};

const c8* const VertexAttributeValueTypeNames[EVAVT_COUNT + 1] = {
    "Byte", "Unsigned Byte", "Short", "Unsigned Short", "Int", "Unsigned Int", "Float", nullptr};

// Keys are owned copies, so a lookup never depends on the shared-string table's life.
using NameMap = std::map<std::string, u16, std::less<>>;

// Each map is filled inside its call_once and only read afterwards. Every lookup goes through the
// same flag first, so threads see a complete map and need no lock for reading. Inserting later
// would break that.
NameMap g_parameterMap;
std::once_flag g_parameterMapOnce;
NameMap g_attributeMap;
std::once_flag g_attributeMapOnce;

// The lower-cased parameter type names, interned when the parameter map is built.
core::SSharedString g_lowerTypeNames[ESPT_COUNT];

// Handles plain ASCII letters and ignores the locale, so the keys come out the same on every
// system. Other bytes, including those of UTF-8 sequences, pass unchanged.
char toLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The code must be below ESPT_COUNT, as it indexes the name list directly. The result is a
// separate string, so the list itself keeps its spelling.
std::string lowerTypeName(u32 code) {
    std::string s = getShaderParameterTypeNames()[code];
    for (char& c : s) c = toLower(c);
    return s;
}

// Holding a reference to each lower-case name keeps the shared strings in existence until
// releaseTypeNames runs.
void internTypeNames() {
    for (u32 code = 0; code < ESPT_COUNT; ++code)
        g_lowerTypeNames[code] = core::SSharedString(lowerTypeName(code).c_str());
}

// Assigning an empty string drops the reference but leaves the array elements valid, so their
// destructors can still run at exit.
void releaseTypeNames() {
    for (core::SSharedString& s : g_lowerTypeNames) s = core::SSharedString();
}

// The references go before the shared-string table does. The map keeps its own keys, so
// lookups still work afterwards.
void typeNameCleanup(bool start) {
    // Nothing happens at start, because the names are interned on the first parameter lookup. The
    // call with false is the one that gives the references back.
    if (!start) releaseTypeNames();
}

// Its constructor runs during static initialisation. The shared-string heap is registered before
// this callback; keep that order, because the names have to be released while the heap still
// exists.
struct RegisterTypeNameCleanup {
    RegisterTypeNameCleanup() {
        core::CSharedStringHeap::registerCleanup();
        registerCleanupCallback(&typeNameCleanup);
    }
} g_registerTypeNameCleanup;

void buildParameterMap() {
    // The first entry of a key stays.
    for (const SNameCode& e : ParameterNames) g_parameterMap.emplace(e.name, e.code);
    // Adds each type's own lower-case name as a key. This runs after the literal table and emplace
    // does not overwrite, so where a spelling occurs in both, the literal entry decides.
    for (u32 code = 0; code < ESPT_COUNT; ++code) g_parameterMap.emplace(lowerTypeName(code), static_cast<u16>(code));
    // Runs within the same call_once as the map, so the names are interned a single time. If
    // building throws, call_once leaves the flag unset and the next lookup tries again; the keys
    // already present do no harm.
    internTypeNames();
}

// Where a key is repeated in the table, the first entry stays here as well.
void buildAttributeMap() {
    for (const SNameCode& e : VertexAttributeNameTable) g_attributeMap.emplace(e.name, e.code);
}

// A scratch text from the calling thread's process buffer heap, with the general heap as
// fall-back for the time of the call.
class CScratchText {
public:
    // Reserves one character more than the length for the terminating zero. The allocation may
    // fail, so get() can return null and each user has to test it.
    explicit CScratchText(std::size_t length)
        : m_fallback(true), m_text(static_cast<char*>(memory::allocProcessBuffer(length + 1))) {}
    // The body runs before the members are destroyed, so the buffer is returned while the
    // fall-back setting is still in force.
    ~CScratchText() {
        if (m_text) memory::releaseProcessBuffer(m_text);
    }
    // A copy would hold the same pointer and release the buffer twice.
    CScratchText(const CScratchText&) = delete;
    CScratchText& operator=(const CScratchText&) = delete;
    char* get() const { return m_text; }

private:
    // Must stay declared before m_text: members are initialised in declaration order, and the
    // fall-back has to be active when the buffer is allocated.
    memory::ScopedProcessBufferFallback m_fallback;
    char* m_text;
};

// Lower-cases the name into the scratch text; null when no scratch could be had.
char* lowerCopy(const c8* name, CScratchText& scratch) {
    char* out = scratch.get();
    if (!out) return nullptr;
    std::size_t i = 0;
    // The scratch must have been created with at least the length of this name; there is no bounds
    // check here. The terminator is written afterwards, so the result works with strstr and as a
    // key.
    for (; name[i]; ++i) out[i] = toLower(name[i]);
    out[i] = 0;
    return out;
}

// The map's transparent comparison lets find take a string_view without building a std::string.
// The value 255 reports a miss.
u16 lookup(const NameMap& map, std::string_view key) {
    auto it = map.find(key);
    return it == map.end() ? 255 : it->second;
}

} // namespace

// Reduces a name to its normal form and looks that up: letters become lower case, while digits and
// bracketed parts vanish. Light[0].Position becomes light.position, and Texture1 becomes texture.
// The index lost this way is recovered by getShaderParameterSubIDFromName. A null name or missing
// scratch space gives ESPT_NONE; an unknown name gives the 255 of lookup.
u16 getShaderParameterTypeFromName(const c8* name) {
    if (!name) return ESPT_NONE;
    std::call_once(g_parameterMapOnce, buildParameterMap);
    // The normal form is at most as long as the name, so this length suffices. No terminator is
    // written, since the key is passed on with its length.
    CScratchText scratch(std::strlen(name));
    char* out = scratch.get();
    if (!out) return ESPT_NONE;
    std::size_t n = 0;
    int depth = 0;
    for (const c8* p = name; *p; ++p) {
        const char c = *p;
        // Counts nesting, so characters are kept only outside brackets and the brackets themselves
        // are dropped. With an unclosed bracket the rest of the name is ignored; after a stray
        // closing one the depth is -1 and text is skipped until an opening bracket restores 0.
        if (c == ']') --depth;
        else if (c == '[') ++depth;
        else if (depth == 0 && !isDigit(c)) out[n++] = toLower(c);
    }
    return lookup(g_parameterMap, std::string_view(out, n));
}

// Whatever precedes the first dot is ignored, so input.TexCoord3 is looked up as texcoord3. With
// several dots the remainder keeps the later ones: a.b.color is searched as b.color and finds
// nothing. A null name, missing scratch space and an unknown name all return 255.
u16 getVertexAttributeFromName(const c8* name) {
    if (!name) return 255;
    std::call_once(g_attributeMapOnce, buildAttributeMap);
    const c8* dot = std::strchr(name, '.');
    const c8* text = dot ? dot + 1 : name;
    CScratchText scratch(std::strlen(text));
    const char* lower = lowerCopy(text, scratch);
    if (!lower) return 255;
    return lookup(g_attributeMap, lower);
}

// Finds the first occurrence of keyword, skips to the next digit and reads the number there. With
// the keyword light, both Light[2].Color and lightColor2 give 2. The keyword must be in lower
// case, because the name is lowered before the search. The value 255 means that no index was
// found, so a real index of 255 cannot be told apart from that.
u8 parseIndexAfter(const c8* name, const c8* keyword) {
    if (!name || !keyword) return 255;
    CScratchText scratch(std::strlen(name));
    const char* lower = lowerCopy(name, scratch);
    if (!lower) return 255;
    const char* found = std::strstr(lower, keyword);
    // Later occurrences of the keyword are not tried; digits standing before the first one do not
    // count.
    if (!found) return 255;
    const char* p = found + std::strlen(keyword);
    while (*p && !isDigit(*p)) ++p;
    if (!*p) return 255;
    u32 value = 0;
    // Only the value modulo 256 matters, so the running value is kept small.
    for (; isDigit(*p); ++p) value = (value * 10 + static_cast<u32>(*p - '0')) & 0xFF;
    return static_cast<u8>(value);
}

// Gets the array index or unit number that a parameter name carries, choosing the keyword by type.
// Lights, clip planes, fog and textures fall back to 0, so a plain lightColor means light 0. Bone
// quaternions keep 255 when there is no number, and types without an index return 255 as well.
u8 getShaderParameterSubIDFromName(const c8* name, u32 type) {
    auto orZero = [](u8 v) -> u8 { return v == 255 ? 0 : v; };
    // Compares enum positions, so the light types have to stay together between these two values;
    // a light type placed outside them would fall through to the switch.
    if (type >= ESPT_LIGHT_POSITION && type <= ESPT_LIGHT_CONE_ANGLES) return orZero(parseIndexAfter(name, "light"));
    switch (type) {
    case ESPT_BONE_QUATERNIONS: {
        const u8 v = parseIndexAfter(name, "bonequat");
        // The second spelling is tried when the first gives no index, whether the keyword was
        // absent or no digit followed it.
        return v != 255 ? v : parseIndexAfter(name, "bone_quat");
    }
    case ESPT_CLIP_PLANE: {
        const u8 v = parseIndexAfter(name, "clipplane");
        return orZero(v != 255 ? v : parseIndexAfter(name, "clip_plane"));
    }
    case ESPT_FOG_DENSITY:
    case ESPT_FOG_START_END:
    case ESPT_FOG_COLOR: return orZero(parseIndexAfter(name, "fog"));
    case ESPT_TEXTURE:
    case ESPT_TEXTURE_BIAS: {
        // The sampler number takes precedence over the texture number. For texture1_sampler no
        // digit follows sampler, so the search falls back to texture and gives 1.
        const u8 v = parseIndexAfter(name, "sampler");
        return orZero(v != 255 ? v : parseIndexAfter(name, "texture"));
    }
    default: return 255;
    }
}

// Builds a common name for the parameters of one light, so that Light2.Position and
// light[2].DiffuseColor both give light2. Without a number the group is just light. An empty
// string comes back for a null name, for a name without light in it, and when no scratch space
// could be had.
core::SSharedString getLightParameterGroupName(const c8* name) {
    if (!name) return core::SSharedString();
    CScratchText scratch(std::strlen(name));
    char* lower = lowerCopy(name, scratch);
    if (!lower) return core::SSharedString();
    char* found = std::strstr(lower, "light");
    if (!found) return core::SSharedString();
    // Skips the five letters of light, then any text up to the first digit, as in lightColor3,
    // which gives light3.
    const char* p = found + 5;
    while (*p && !isDigit(*p)) ++p;
    std::string group = "light";
    while (isDigit(*p)) group += *p++;
    return core::SSharedString(group.c_str());
}

// Moves the records with automatic semantics to the front and returns how many there are. Both
// groups keep their original order, so the caller can treat the array as two consecutive runs
// split at the result. The result is a u16, so the number of automatic records must fit in 16
// bits.
u16 partitionAutomaticShaderParameters(SShaderParameter* records, u32 count) {
    if (count == 0 || !records) return 0;
    // Relies on enum order: the automatic types are those from ESPT_POINT_SIZE up to and including
    // ESPT_TIME. A new type placed between the two becomes automatic.
    auto isAutomatic = [](u16 type) { return type >= ESPT_POINT_SIZE && type <= ESPT_TIME; };
    // The caller's fall-back setting decides whether the general heap may serve.
    // Process buffer blocks are only 4-byte aligned; the records hold pointers.
    constexpr std::size_t align = alignof(SShaderParameter);
    // The extra align - 1 bytes leave room to round the start address up without losing space for
    // the last record.
    void* scratch = memory::allocProcessBuffer(sizeof(SShaderParameter) * count + align - 1);
    if (!scratch) {
        // No scratch space: a stable in-place partition, one record at a time.
        u32 front = 0;
        for (u32 i = 0; i < count; ++i) {
            if (!isAutomatic(records[i].Semantic)) continue;
            // Swapping neighbours step by step shifts the skipped records back by one place each
            // and so preserves their order. The cost can grow with the square of count, in
            // exchange for needing no memory.
            for (u32 j = i; j > front; --j) std::swap(records[j], records[j - 1]);
            ++front;
        }
        return static_cast<u16>(front);
    }
    // Rounds up to the next multiple of the alignment. With an alignment of 8, an address ending
    // in 0x04 becomes one ending in 0x08, and an aligned address stays as it is.
    const std::uintptr_t aligned = (reinterpret_cast<std::uintptr_t>(scratch) + align - 1) & ~(align - 1);
    auto* copies = reinterpret_cast<SShaderParameter*>(aligned);
    // The buffer is raw memory, so the copies have to be constructed in place; assigning would
    // treat garbage as live objects. Afterwards the records are moved-from but still valid targets
    // for assignment.
    for (u32 i = 0; i < count; ++i) new (&copies[i]) SShaderParameter(std::move(records[i]));
    u32 front = 0;
    u32 back = 0;
    // The other records wait, in order, at the front of the copies meanwhile.
    for (u32 i = 0; i < count; ++i) {
        // front cannot pass i, and each record was emptied by the loop above, so nothing that is
        // still needed gets overwritten.
        if (isAutomatic(copies[i].Semantic)) records[front++] = std::move(copies[i]);
        else {
            // Skips moving a record onto itself. When back is behind i, its slot has already been
            // moved out and is free to take the record.
            if (back != i) copies[back] = std::move(copies[i]);
            ++back;
        }
    }
    // For records M1, A1, M2, A2, with A automatic, the loop above leaves A1 and A2 in places 0
    // and 1 and M1 and M2 at the front of the copies. This step puts those two in places 2 and 3,
    // and the function returns 2.
    for (u32 i = 0; i < back; ++i) records[front + i] = std::move(copies[i]);
    // Objects made by placement new need explicit destruction, the moved-from ones included, and
    // it has to happen before their memory is released.
    for (u32 i = 0; i < count; ++i) copies[i].~SShaderParameter();
    // Takes the address that was allocated, not the rounded one.
    memory::releaseProcessBuffer(scratch);
    return static_cast<u16>(front);
}

// The list ends in a null pointer and is static, so callers may keep the address but must not free
// it.
const c8* const* getVertexAttributeNames() { return VertexAttributeNames; }

const c8* const* getVertexAttributeValueTypeNames() { return VertexAttributeValueTypeNames; }

} // namespace zorvik::video
