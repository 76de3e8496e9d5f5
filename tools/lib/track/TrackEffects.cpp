#include "track/TrackEffects.h"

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
    Json::Value unit(Json::objectValue);
    unit["EnvMode"] = "Combine";
    unit["RGBMode"] = "Modulate";
    unit["AlphaMode"] = "Modulate";
    Json::Value previous(Json::objectValue), constant(Json::objectValue);
    previous["RGBSource"] = previous["AlphaSource"] = "Previous";
    constant["RGBSource"] = constant["AlphaSource"] = "Constant";
    unit["CombinerState"].append(previous);
    unit["CombinerState"].append(constant);
    pass["fixed"]["units"].append(unit);
    pass["fixed"]["bindings"]["Texture Env Color1"] = "env-color";
    Json::Value combine = e["techniques"][0];
    combine["name"] = "col-tex-comb";
    combine["passes"][0]["glsl"]["fragmentDefines"] = "#define FADE_ENV\n";
    combine["passes"][0]["glsl"]["bindings"]["TextureEnvColor"] = "env-color";
    e["techniques"].append(combine);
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
