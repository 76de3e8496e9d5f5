#include "track/TrackEffects.h"

#include <string>

namespace qxtools::track {

namespace {

const char kColorVertex[] = R"glsl(attribute highp vec4 Vertex;
attribute lowp vec4 Color;
uniform highp mat4 WorldViewProjectionMatrix;
varying lowp vec4 vColor;

void main()
{
    vColor = Color;
    gl_Position = WorldViewProjectionMatrix * Vertex;
}
)glsl";

const char kColorFragment[] = R"glsl(#ifdef GL_ES
precision mediump float;
#endif
varying lowp vec4 vColor;

void main()
{
    gl_FragColor = vColor;
}
)glsl";

const char kTexturedVertex[] = R"glsl(attribute highp vec4 Vertex;
attribute lowp vec4 Color;
attribute mediump vec2 TexCoord0;
uniform highp mat4 WorldViewProjectionMatrix;
varying lowp vec4 vColor;
varying mediump vec2 vTexCoord0;

void main()
{
    vColor = Color;
    vTexCoord0 = TexCoord0;
    gl_Position = WorldViewProjectionMatrix * Vertex;
}
)glsl";

const char kTexturedFragment[] = R"glsl(#ifdef GL_ES
precision mediump float;
#endif
uniform sampler2D texture0;
varying lowp vec4 vColor;
varying mediump vec2 vTexCoord0;

void main()
{
    gl_FragColor = vec4(texture2D(texture0, vTexCoord0).rgb * vColor.rgb, vColor.a);
}
)glsl";

// The track's own look: the textured colour times the fade colour (the shader driver's fade);
// FADE_ENV also times the combiner colour. The uniforms' names give them their semantics, which
// the bake into grid nodes keeps.
const char kFadedFragment[] = R"glsl(#ifdef GL_ES
precision mediump float;
#endif
uniform sampler2D texture0;
uniform lowp vec4 DiffuseColor;
#ifdef FADE_ENV
uniform lowp vec4 TextureEnvColor;
#endif
varying lowp vec4 vColor;
varying mediump vec2 vTexCoord0;

void main()
{
    lowp vec4 colour = vec4(texture2D(texture0, vTexCoord0).rgb * vColor.rgb, vColor.a) * DiffuseColor;
#ifdef FADE_ENV
    colour *= TextureEnvColor;
#endif
    gl_FragColor = colour;
}
)glsl";

// The road: the road texture times the second road texture (wear and detail, same coordinates)
// and the vertex colour, times the fade colour. SPECULAR adds a sheen where the view grazes the
// road; SPECULAR_MAP the same masked by the second texture's brightness; SUN the sun's glint (the
// noise texture over the road scaled by the sun's height); FADE_ENV times the combiner colour.
const char kRoadVertex[] = R"glsl(attribute highp vec4 Vertex;
attribute mediump vec3 Normal;
attribute lowp vec4 Color;
attribute mediump vec2 TexCoord0;
uniform highp mat4 WorldViewProjectionMatrix;
uniform highp mat4 WorldViewMatrix;
varying lowp vec4 vColor;
varying mediump vec2 vTexCoord0;
varying mediump float vSheen;

void main()
{
    vColor = Color;
    vTexCoord0 = TexCoord0;
    highp vec3 eye = normalize(-(WorldViewMatrix * Vertex).xyz);
    mediump vec3 normal = normalize((WorldViewMatrix * vec4(Normal, 0.0)).xyz);
    vSheen = pow(1.0 - clamp(dot(normal, eye), 0.0, 1.0), 4.0);
    gl_Position = WorldViewProjectionMatrix * Vertex;
}
)glsl";

const char kRoadFragment[] = R"glsl(#ifdef GL_ES
precision mediump float;
#endif
uniform sampler2D texture0;
uniform sampler2D texture1;
uniform lowp vec4 DiffuseColor;
#ifdef FADE_ENV
uniform lowp vec4 TextureEnvColor;
#endif
#ifdef SUN
uniform sampler2D uNoise;
uniform mediump vec3 uSunPosition;
#endif
varying lowp vec4 vColor;
varying mediump vec2 vTexCoord0;
varying mediump float vSheen;

void main()
{
    lowp vec4 road = texture2D(texture0, vTexCoord0);
    lowp vec4 detail = texture2D(texture1, vTexCoord0);
    lowp vec3 colour = road.rgb * detail.rgb * vColor.rgb;
#if defined(SPECULAR)
    colour += vec3(0.3) * vSheen;
#elif defined(SPECULAR_MAP)
    colour += vec3(0.45) * vSheen * detail.g;
#endif
#ifdef SUN
    colour += texture2D(uNoise, vTexCoord0 * 4.0).rgb * clamp(uSunPosition.z, 0.0, 1.0) * 0.5;
#endif
    lowp vec4 result = vec4(clamp(colour, 0.0, 1.0), road.a * vColor.a) * DiffuseColor;
#ifdef FADE_ENV
    result *= TextureEnvColor;
#endif
    gl_FragColor = result;
}
)glsl";

Json::Value stage(const char* name, const char* source) {
    Json::Value s(Json::objectValue);
    s["name"] = name;
    s["source"] = source;
    return s;
}

Json::Value effect(const char* name, bool textured, const Json::Value& renderState) {
    std::vector<const char*> samplers;
    if (textured) samplers.push_back("texture0");
    return inlineEffect(name, renderState, textured ? "TrackTextured.vsh" : "TrackColor.vsh",
                        textured ? kTexturedVertex : kColorVertex, textured ? "TrackTextured.fsh" : "TrackColor.fsh",
                        textured ? kTexturedFragment : kColorFragment, samplers);
}

Json::Value colourParam(const char* name, const char* semantic) {
    Json::Value p(Json::objectValue);
    p["name"] = name;
    p["type"] = "colorf";
    p["semantic"] = semantic;
    for (int i = 0; i < 4; ++i) p["default"].append(1);
    return p;
}

// The fixed-function pass of the faded effects: the texture units given, then a unit timing the
// previous stage by the constant "env-color" (Texture Env Color of that unit).
void addFadeCombiner(Json::Value& fixed, int unit) {
    Json::Value combine(Json::objectValue);
    combine["EnvMode"] = "Combine";
    combine["RGBMode"] = "Modulate";
    combine["AlphaMode"] = "Modulate";
    Json::Value previous(Json::objectValue), constant(Json::objectValue);
    previous["RGBSource"] = previous["AlphaSource"] = "Previous";
    constant["RGBSource"] = constant["AlphaSource"] = "Constant";
    combine["CombinerState"].append(previous);
    combine["CombinerState"].append(constant);
    fixed["units"].append(combine);
    fixed["bindings"]["Texture Env Color" + std::to_string(unit)] = "env-color";
}

// "Track Faded": texture times vertex colour times "fade-color" (Diffuse Color) on the shader
// driver; on the fixed-function driver a second unit times the constant "env-color" (Texture Env
// Color). Technique "col-tex-comb" (the pause look's) also times the combiner colour.
Json::Value fadedEffect() {
    Json::Value e = inlineEffect("Track Faded", Json::Value(Json::objectValue), "TrackTextured.vsh", kTexturedVertex,
                                 "TrackFaded.fsh", kFadedFragment, {"texture0"});
    e["params"].append(colourParam("fade-color", "Diffuse Color"));
    e["params"].append(colourParam("env-color", "Texture Env Color"));
    Json::Value& pass = e["techniques"][0]["passes"][0];
    pass["glsl"]["bindings"]["DiffuseColor"] = "fade-color";
    addFadeCombiner(pass["fixed"], 1);
    Json::Value combine = e["techniques"][0];
    combine["name"] = "col-tex-comb";
    combine["passes"][0]["glsl"]["fragmentDefines"] = "#define FADE_ENV\n";
    combine["passes"][0]["glsl"]["bindings"]["TextureEnvColor"] = "env-color";
    e["techniques"].append(combine);
    return e;
}

// "Track Road": the road texture times the second road texture. Techniques: "Default",
// "col-tex-comb" (the pause look's), the road-specular ones the loader switches capable devices
// to ("roadspecular_opaque", "roadspecularmap_opaque" and their blended "_trans" forms) and
// "road_lm", the sun's. Every technique reads the same vertex attributes, so whichever one the
// road is baked with finds its streams. The fixed-function pass is the same in all of them.
Json::Value roadEffect() {
    Json::Value e(Json::objectValue);
    e["name"] = "Track Road";
    auto param = [&](const char* name, const char* type) {
        Json::Value p(Json::objectValue);
        p["name"] = name;
        p["type"] = type;
        e["params"].append(p);
        return &e["params"][e["params"].size() - 1];
    };
    param("texture0", "sampler2D");
    param("texture1", "sampler2D");
    e["params"].append(colourParam("fade-color", "Diffuse Color"));
    e["params"].append(colourParam("env-color", "Texture Env Color"));
    param("noise-sampler", "sampler2D");
    Json::Value* sun = param("sun-position", "float3");
    for (int i = 0; i < 3; ++i) (*sun)["default"].append(0);

    Json::Value fixed(Json::objectValue);
    fixed["vertex"]["ShadeModel"] = "Smooth";
    for (int u = 0; u < 2; ++u) {
        Json::Value unit(Json::objectValue);
        unit["EnvMode"] = "Modulate";
        fixed["units"].append(unit);
    }
    fixed["bindings"]["Texture0"] = "texture0";
    fixed["bindings"]["Texture1"] = "texture1";
    addFadeCombiner(fixed, 2);

    struct Technique {
        const char* Name;
        const char* Defines;
        bool Blend;
    };
    const Technique techniques[] = {
        {"Default", "", false},
        {"col-tex-comb", "#define FADE_ENV\n", false},
        {"roadspecular_opaque", "#define SPECULAR\n", false},
        {"roadspecular_trans", "#define SPECULAR\n", true},
        {"roadspecularmap_opaque", "#define SPECULAR_MAP\n", false},
        {"roadspecularmap_trans", "#define SPECULAR_MAP\n", true},
        {"road_lm", "#define SUN\n", false},
    };
    for (const Technique& t : techniques) {
        Json::Value pass(Json::objectValue);
        pass["renderState"] = Json::Value(Json::objectValue);
        if (t.Blend) {
            pass["renderState"]["blend"] = true;
            pass["renderState"]["blendSrc"] = "Source Alpha";
            pass["renderState"]["blendDst"] = "1 - Source Alpha";
        }
        pass["glsl"]["vertex"] = stage("TrackRoad.vsh", kRoadVertex);
        pass["glsl"]["fragment"] = stage("TrackRoad.fsh", kRoadFragment);
        if (*t.Defines) pass["glsl"]["fragmentDefines"] = t.Defines;
        pass["glsl"]["bindings"]["DiffuseColor"] = "fade-color";
        if (std::string(t.Name) == "col-tex-comb") pass["glsl"]["bindings"]["TextureEnvColor"] = "env-color";
        if (std::string(t.Name) == "road_lm") {
            pass["glsl"]["bindings"]["uNoise"] = "noise-sampler";
            pass["glsl"]["bindings"]["uSunPosition"] = "sun-position";
        }
        pass["fixed"] = fixed;
        Json::Value technique(Json::objectValue);
        technique["name"] = t.Name;
        technique["passes"].append(pass);
        e["techniques"].append(technique);
    }
    return e;
}

Json::Value make() {
    Json::Value source(Json::objectValue);
    Json::Value none(Json::objectValue);
    Json::Value sky(Json::objectValue);
    sky["depthTest"] = false;
    sky["depthWrite"] = false;
    sky["cull"] = false;
    Json::Value glow(Json::objectValue);
    glow["blend"] = true;
    glow["blendSrc"] = "Source Alpha";
    glow["blendDst"] = "One";
    glow["depthWrite"] = false;
    glow["cull"] = false;
    source["effects"].append(effect("Track Textured", true, none));
    source["effects"].append(effect("Track Colored", false, none));
    source["effects"].append(effect("Track Sky", false, sky));
    source["effects"].append(effect("Track Glow", false, glow));
    source["effects"].append(fadedEffect());
    source["effects"].append(roadEffect());
    return source;
}

} // namespace

Json::Value inlineEffect(const char* name, const Json::Value& renderState, const char* vertexName, const char* vertex,
                         const char* fragmentName, const char* fragment, const std::vector<const char*>& samplers) {
    Json::Value pass(Json::objectValue);
    pass["renderState"] = renderState;
    pass["glsl"]["vertex"] = stage(vertexName, vertex);
    pass["glsl"]["fragment"] = stage(fragmentName, fragment);
    pass["fixed"]["vertex"]["ShadeModel"] = "Smooth";
    Json::Value e(Json::objectValue);
    e["name"] = name;
    e["params"] = Json::Value(Json::arrayValue);
    for (const char* sampler : samplers) {
        Json::Value p(Json::objectValue);
        p["name"] = sampler;
        p["type"] = "sampler2D";
        e["params"].append(p);
    }
    if (!samplers.empty()) {
        Json::Value unit(Json::objectValue);
        unit["EnvMode"] = "Modulate";
        pass["fixed"]["units"].append(unit);
        pass["fixed"]["bindings"]["Texture0"] = samplers.front();
    }
    Json::Value technique(Json::objectValue);
    technique["name"] = "Default";
    technique["passes"].append(pass);
    e["techniques"].append(technique);
    return e;
}

const Json::Value& builtInTrackEffects() {
    static const Json::Value source = make();
    return source;
}

} // namespace qxtools::track
