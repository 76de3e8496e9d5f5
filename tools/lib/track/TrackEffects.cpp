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
