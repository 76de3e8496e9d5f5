#include "cars/CarModelWriter.h"
#include "cars/CarPaintWriter.h"

#include "TextureGenerator.h"
#include "track/TrackEffects.h"
#include "track/TrackMeshes.h"

#include <cmath>
#include <filesystem>
#include <fstream>

namespace qxtools::cars {

using track::MeshBuilder;
using track::Rgba;
using track::SceneAssembler;
using track::Vec3;


namespace {

constexpr const char* kReflectionForShader = "Car_Body_Reflection_ForShader.png";
constexpr const char* kShadowEffect = "Car Shadow";
constexpr const char* kDriverPoseNames[12] = {
    "Driver_Stopped-mesh", "Driver_Accel-mesh",     "Driver_Willy-mesh", "Driver_Left-mesh",
    "Driver_HardLeft-mesh", "Driver_Right-mesh",    "Driver_HardRight-mesh", "Driver_Jump-mesh",
    "Driver_LFStep-mesh",  "Driver_LBStep-mesh",    "Driver_RFStep-mesh", "Driver_RBStep-mesh",
};
constexpr const char* kLodNames[4] = {"BoxRes", "LowRes", "FullRes", "HiRes"};
// Wheels: front left, front right, back left, back right.
constexpr const char* kWheelSuffix[4] = {"FL", "FR", "BL", "BR"};

bool fail(std::string* error, const std::string& text) {
    if (error) *error = text;
    return false;
}

bool isHiRes(CarModelVariant v) { return v == CarModelVariant::HiResMorph || v == CarModelVariant::HiResNoMorph; }
bool isMorph(CarModelVariant v) { return v == CarModelVariant::Morph || v == CarModelVariant::HiResMorph; }

const char kReflectiveVertex[] = R"glsl(attribute highp vec4 Vertex;
attribute mediump vec3 Normal;
attribute lowp vec4 Color;
attribute mediump vec2 TexCoord0;
uniform highp mat4 WorldViewProjectionMatrix;
varying lowp vec4 vColor;
varying mediump vec2 vTexCoord0;
varying mediump vec2 vReflection;

void main()
{
    vColor = Color;
    vTexCoord0 = TexCoord0;
    vReflection = normalize(Normal).xz * 0.5 + 0.5;
    gl_Position = WorldViewProjectionMatrix * Vertex;
}
)glsl";

const char kReflectiveFragment[] = R"glsl(#ifdef GL_ES
precision mediump float;
#endif
uniform sampler2D texture0;
uniform sampler2D texture1;
varying lowp vec4 vColor;
varying mediump vec2 vTexCoord0;
varying mediump vec2 vReflection;

void main()
{
    vec3 base = texture2D(texture0, vTexCoord0).rgb * vColor.rgb;
    vec3 reflection = texture2D(texture1, vReflection).rgb;
    gl_FragColor = vec4(base + reflection * 0.12, vColor.a);
}
)glsl";

// The body and window effect: the texture times the vertex colour, a little of the reflection
// image added (texture1, the second texture parameter, which the race car sets).
Json::Value reflectiveEffect() {
    return track::inlineEffect("Car Reflective", Json::Value(Json::objectValue), "CarReflective.vsh", kReflectiveVertex,
                               "CarReflective.fsh", kReflectiveFragment, {"texture0", "texture1"});
}

// The car effects: the track's, "Car Reflective", and for the shadow plane "Track Colored" under
// a name of its own ("Car Shadow"). The race car's shadow node switches depth testing off in its
// material's renderer for as long as it lives, which must not reach the track's and the car's
// other vertex-coloured materials.
Json::Value carEffects() {
    Json::Value source = track::builtInTrackEffects();
    source["effects"].append(reflectiveEffect());
    Json::Value shadow;
    for (const Json::Value& effect : source["effects"])
        if (effect["name"].asString() == "Track Colored") shadow = effect;
    if (shadow.isObject()) {
        shadow["name"] = kShadowEffect;
        source["effects"].append(shadow);
    }
    return source;
}

const Rgba kWhite = {255, 255, 255, 255};

// An axis-aligned box with outward faces, texture coordinates spanning each face.
void box(MeshBuilder& m, const std::string& material, const Vec3& lo, const Vec3& hi, const Rgba& colour,
         bool bottom = true) {
    const Vec3 c[8] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z},
                       {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
    struct Face {
        int a, b, cc, d;
        Vec3 n;
    };
    const Face faces[6] = {{0, 1, 2, 3, {0, 0, -1}}, {5, 4, 7, 6, {0, 0, 1}}, {4, 0, 3, 7, {-1, 0, 0}},
                           {1, 5, 6, 2, {1, 0, 0}},  {3, 2, 6, 7, {0, 1, 0}},  {4, 5, 1, 0, {0, -1, 0}}};
    const double uv[8] = {0, 1, 1, 1, 1, 0, 0, 0};
    for (const Face& f : faces) {
        if (!bottom && f.n.y < 0) continue;
        const Vec3 corners[4] = {c[f.a], c[f.b], c[f.cc], c[f.d]};
        m.flatQuad(material, corners, f.n, colour, uv);
    }
}

// A quad in the plane of two edge vectors, facing normal.
void quad(MeshBuilder& m, const std::string& material, const Vec3& centre, const Vec3& halfU, const Vec3& halfV,
          const Vec3& normal, const Rgba& colour) {
    const Vec3 corners[4] = {centre - halfU - halfV, centre + halfU - halfV, centre + halfU + halfV,
                             centre - halfU + halfV};
    const double uv[8] = {0, 1, 1, 1, 1, 0, 0, 0};
    m.flatQuad(material, corners, normal, colour, uv);
}

// A wheel (or a rim disc when rim) centred on the origin, its axle along x.
void wheel(MeshBuilder& m, const std::string& material, double radius, double width, int segments, bool rim,
           const Rgba& colour) {
    const double half = width * 0.5;
    std::vector<Vec3> ring;
    for (int k = 0; k < segments; ++k) {
        const double a = 2.0 * M_PI * k / segments;
        ring.push_back({0, std::sin(a) * radius, std::cos(a) * radius});
    }
    for (int side = -1; side <= 1; side += 2) {
        const Vec3 axis{static_cast<double>(side), 0, 0};
        const double x = side * (rim ? half + 0.5 : half);
        const uint32_t centre = m.vertex({x, 0, 0}, axis, 0.5, 0.5, colour);
        std::vector<uint32_t> edge;
        for (const Vec3& p : ring)
            edge.push_back(m.vertex({x, p.y * (rim ? 0.75 : 1.0), p.z * (rim ? 0.75 : 1.0)}, axis,
                                    0.5 + p.z / radius * 0.5, 0.5 - p.y / radius * 0.5, colour));
        for (int k = 0; k < segments; ++k) {
            const uint32_t a = edge[k], b = edge[(k + 1) % segments];
            if (side > 0) m.triangle(material, centre, a, b);
            else m.triangle(material, centre, b, a);
        }
    }
    if (rim) return;
    for (int k = 0; k < segments; ++k) {
        const Vec3 p = ring[k], q = ring[(k + 1) % segments];
        const Vec3 n = (p + q).normalized();
        const Vec3 corners[4] = {{-half, p.y, p.z}, {half, p.y, p.z}, {half, q.y, q.z}, {-half, q.y, q.z}};
        const double uv[8] = {0, 0, 1, 0, 1, 1, 0, 1};
        m.flatQuad(material, corners, n, colour, uv);
    }
}

// The body of a level of detail: the lower box and the cabin (windows), finer levels with a
// bonnet and boot step. squash: front (0) or back (1) pushed in, for the morph targets; -1 none.
MeshBuilder bodyMesh(const CarModelParams& p, int level, int squash) {
    MeshBuilder m;
    const double hx = p.BodyWidth * 0.5, hz = p.BodyLength * 0.5;
    double front = hz, back = -hz;
    if (squash == 0) front -= p.BodyLength * 0.12;
    if (squash == 1) back += p.BodyLength * 0.12;
    const double y0 = p.RideHeight, y1 = p.RideHeight + p.BodyHeight;
    if (level == 0) {
        box(m, "Body_Refl", {-hx, y0, back}, {hx, y1 + p.CabinHeight, front}, kWhite);
        return m;
    }
    box(m, "Body_Refl", {-hx, y0, back}, {hx, y1, front}, kWhite);
    const double cabinFront = front - p.BodyLength * (level >= 2 ? 0.38 : 0.35);
    const double cabinBack = back + p.BodyLength * (level >= 2 ? 0.22 : 0.2);
    const Rgba glass = {40, 55, 80, 255};
    box(m, "Window_Refl", {-hx * 0.86, y1, cabinBack}, {hx * 0.86, y1 + p.CabinHeight, cabinFront}, glass, false);
    if (level >= 2) {
        // Roof panel and a spoiler lip in body paint.
        box(m, "Body_Refl", {-hx * 0.8, y1 + p.CabinHeight, cabinBack + 8}, {hx * 0.8, y1 + p.CabinHeight + 4, cabinFront - 8},
            kWhite, false);
        box(m, "Body_Refl", {-hx * 0.9, y1, back}, {hx * 0.9, y1 + 10, back + 14}, kWhite, false);
    }
    if (level >= 3) {
        // Side skirts and bumpers.
        box(m, "Body_Refl", {-hx - 3, y0 - 4, back + 40}, {-hx, y0 + 12, front - 40}, kWhite);
        box(m, "Body_Refl", {hx, y0 - 4, back + 40}, {hx + 3, y0 + 12, front - 40}, kWhite);
        box(m, "Body_Refl", {-hx * 0.95, y0 - 6, front - 6}, {hx * 0.95, y0 + 14, front + 4}, kWhite);
        box(m, "Body_Refl", {-hx * 0.95, y0 - 6, back - 4}, {hx * 0.95, y0 + 14, back + 6}, kWhite);
    }
    return m;
}

Vec3 wheelPosition(const CarModelParams& p, int k) {
    const double x = (k % 2 == 0 ? -1.0 : 1.0) * p.Track * 0.5;
    const double z = (k < 2 ? 1.0 : -1.0) * p.Wheelbase * 0.5;
    return {x, p.WheelRadius, z};
}

// A driver box, leaning by pose (0 upright).
MeshBuilder driverMesh(const CarModelParams& p, int pose) {
    MeshBuilder m;
    const double y1 = p.RideHeight + p.BodyHeight;
    const double lean = pose < 0 ? 0.0 : (pose % 4 - 1.5) * 3.0;
    const double rise = pose == 7 ? 6.0 : 0.0;
    const Rgba suit = {30, 30, 34, 255}, helmet = {230, 230, 230, 255};
    box(m, "Interior", {-p.BodyWidth * 0.22 + lean, y1 - 20 + rise, -30}, {-p.BodyWidth * 0.06 + lean, y1 + 18 + rise, -8},
        suit);
    box(m, "Interior", {-p.BodyWidth * 0.2 + lean, y1 + 18 + rise, -26}, {-p.BodyWidth * 0.08 + lean, y1 + 34 + rise, -12},
        helmet);
    return m;
}

bool validParams(const CarModelParams& p, std::string* error) {
    if (p.BaseName.empty()) return fail(error, "car model: empty base name");
    if (p.BaseName.find_first_of("/\\") != std::string::npos) return fail(error, "car model: base name holds a folder");
    const double sizes[] = {p.BodyLength, p.BodyWidth, p.BodyHeight, p.CabinHeight, p.Wheelbase,
                            p.Track,      p.WheelRadius, p.WheelWidth};
    for (double s : sizes)
        if (!(s > 0 && s < 100000)) return fail(error, "car model " + p.BaseName + ": sizes must be positive");
    if (!(p.RideHeight >= 0 && p.RideHeight < 100000)) return fail(error, "car model " + p.BaseName + ": bad ride height");
    return true;
}

} // namespace

const char* carModelSuffix(CarModelVariant variant) {
    return carmodel::kModelSuffixes[static_cast<int>(variant)];
}

bool carModelHasNode(CarModelVariant variant, int node) {
    if (node < 0 || node >= kCarNodeCount) return false;
    const bool hiResNode = node == 3 || (node >= 17 && node <= 24);
    return !hiResNode || isHiRes(variant);
}

bool buildCarModel(const CarModelParams& p, CarModelVariant variant, std::string& out, std::string* error) {
    if (!validParams(p, error)) return false;
    const std::string bodyImage = p.BaseName + "_Body.tga";
    const std::string rimImage = p.BaseName + "_Rim.tga";
    Json::Value images(Json::arrayValue), materials(Json::arrayValue);
    auto image = [&](const std::string& id, const std::string& file) {
        Json::Value i(Json::objectValue);
        i["id"] = id;
        i["file"] = file;
        images.append(i);
    };
    auto material = [&](const std::string& name, const char* effect, const char* texture0, const char* texture1) {
        Json::Value m(Json::objectValue);
        m["name"] = name;
        m["effect"] = effect;
        if (texture0) m["values"]["texture0"]["image"] = texture0;
        if (texture1) m["values"]["texture1"]["image"] = texture1;
        materials.append(m);
    };
    image("body", bodyImage);
    image("rim", rimImage);
    image("reflection", kReflectionForShader);
    material("Body_Refl", "Car Reflective", "body", "reflection");
    material("Window_Refl", "Car Reflective", "body", "reflection");
    material("Rim", "Track Textured", "rim", nullptr);
    material("Tyre", "Track Colored", nullptr, nullptr);
    material("Interior", "Track Colored", nullptr, nullptr);
    material("Lights", "Track Colored", nullptr, nullptr);
    material("Glow", "Track Glow", nullptr, nullptr);
    material("Shadow", kShadowEffect, nullptr, nullptr);
    // The rank badge shows the track's rank image of the car's position (the first until the race sets it).
    image("rank", "rank_1.tga");
    material("Rank", "Track Textured", "rank", nullptr);

    SceneAssembler scene;
    if (!scene.begin(carEffects(), ".", materials, images, error)) return false;
    const bool hiRes = isHiRes(variant), morph = isMorph(variant);
    const double hx = p.BodyWidth * 0.5, hz = p.BodyLength * 0.5;
    const double y1 = p.RideHeight + p.BodyHeight;
    auto meshNode = [&](const char* name, const MeshBuilder& m, const Vec3* at = nullptr) {
        return scene.meshNode(-1, name, m, error, nullptr, at) >= 0;
    };

    // Levels of detail, each with its front and back morph targets in the morph variants.
    int baseMesh[4] = {-1, -1, -1, -1};
    for (int level = 0; level < 4; ++level) {
        if (level == 3 && !hiRes) continue;
        if (!meshNode(kLodNames[level], bodyMesh(p, level, -1))) return false;
        baseMesh[level] = scene.lastMesh();
    }
    if (morph)
        for (int level = 1; level < 4; ++level) {
            if (baseMesh[level] < 0) continue;
            std::vector<int> targets;
            for (int part = 0; part < 2; ++part) {
                const std::string name = std::string(kLodNames[level]) + (part == 0 ? "_F-mesh" : "_B-mesh");
                const int t = scene.mesh(name, bodyMesh(p, level, part), error);
                if (t < 0) return false;
                targets.push_back(t);
            }
            scene.morpher(std::string(kLodNames[level]) + "-mesh-morpher", baseMesh[level], targets);
        }

    // Interior, seats and driver.
    const Rgba trim = {60, 58, 55, 255}, seat = {35, 35, 38, 255};
    MeshBuilder interior, interiorBack, seats, seatsBack;
    box(interior, "Interior", {-hx * 0.8, y1 - 18, 0}, {hx * 0.8, y1 + 2, hz * 0.3}, trim);
    box(interiorBack, "Interior", {-hx * 0.8, y1 - 18, -hz * 0.45}, {hx * 0.8, y1 - 2, -hz * 0.1}, trim);
    box(seats, "Interior", {-hx * 0.6, y1 - 22, -30}, {hx * 0.6, y1 + 10, -12}, seat);
    box(seatsBack, "Interior", {-hx * 0.6, y1 - 22, -hz * 0.4}, {hx * 0.6, y1 + 4, -hz * 0.25}, seat);
    if (!meshNode("Interior", interior) || !meshNode("InteriorBack", interiorBack) || !meshNode("Seats", seats) ||
        !meshNode("SeatsBack", seatsBack) || !meshNode("Driver", driverMesh(p, -1)))
        return false;
    if (morph && p.DriverPoses) {
        const int base = scene.lastMesh();
        std::vector<int> targets;
        for (int pose = 0; pose < 12; ++pose) {
            const int t = scene.mesh(kDriverPoseNames[pose], driverMesh(p, pose), error);
            if (t < 0) return false;
            targets.push_back(t);
        }
        scene.morpher("Driver-mesh-morpher", base, targets);
    }

    // Rims and wheels, plain then high-resolution.
    const Rgba rimColour = {p.RimColour[0], p.RimColour[1], p.RimColour[2], 255};
    const Rgba tyre = {28, 28, 30, 255};
    for (int set = 0; set < (hiRes ? 2 : 1); ++set) {
        const int segments = set == 0 ? 10 : 20;
        MeshBuilder rim, tyreMesh;
        wheel(rim, "Rim", p.WheelRadius, p.WheelWidth, segments, true, rimColour);
        wheel(tyreMesh, "Tyre", p.WheelRadius, p.WheelWidth, segments, false, tyre);
        for (int k = 0; k < 4; ++k) {
            const Vec3 at = wheelPosition(p, k);
            const std::string rimName = std::string(set == 0 ? "Rim_" : "RimHiRes_") + kWheelSuffix[k];
            if (!meshNode(rimName.c_str(), rim, &at)) return false;
        }
        for (int k = 0; k < 4; ++k) {
            const Vec3 at = wheelPosition(p, k);
            const std::string wheelName = std::string(set == 0 ? "Wheel_" : "WheelHiRes_") + kWheelSuffix[k];
            if (!meshNode(wheelName.c_str(), tyreMesh, &at)) return false;
        }
    }

    // Lights and glows: head lights at the front face, stop and reverse lights at the back.
    const Vec3 fwd{0, 0, 1}, backN{0, 0, -1};
    const double ly = p.RideHeight + p.BodyHeight * 0.6;
    MeshBuilder glowHead, glowReverse, glowStop, lightsHead, lightsStop, glass;
    const Rgba headColour = {255, 250, 220, 255}, stopColour = {255, 20, 10, 255}, reverseColour = {240, 240, 255, 255};
    for (double side : {-1.0, 1.0}) {
        quad(glowHead, "Glow", {side * hx * 0.7, ly, hz + 2}, {hx * 0.18, 0, 0}, {0, 8, 0}, fwd, headColour);
        quad(lightsHead, "Lights", {side * hx * 0.7, ly, hz + 1}, {hx * 0.14, 0, 0}, {0, 6, 0}, fwd, headColour);
        quad(glass, "Lights", {side * hx * 0.7, ly, hz + 1.5}, {hx * 0.16, 0, 0}, {0, 7, 0}, fwd, {200, 210, 220, 255});
        quad(glowStop, "Glow", {side * hx * 0.75, ly, -hz - 2}, {hx * 0.15, 0, 0}, {0, 7, 0}, backN, stopColour);
        quad(lightsStop, "Lights", {side * hx * 0.75, ly, -hz - 1}, {hx * 0.12, 0, 0}, {0, 5, 0}, backN, stopColour);
        quad(glowReverse, "Glow", {side * hx * 0.45, ly, -hz - 2}, {hx * 0.06, 0, 0}, {0, 5, 0}, backN, reverseColour);
    }
    if (!meshNode("GlowHead", glowHead) || !meshNode("GlowReverse", glowReverse) || !meshNode("GlowStop", glowStop) ||
        !meshNode("LightsHeadOn", lightsHead) || !meshNode("LightsStopOn", lightsStop))
        return false;

    // The shadow plane just above the ground.
    MeshBuilder shadow;
    quad(shadow, "Shadow", {0, 1, 0}, {hx * 1.05, 0, 0}, {0, 0, hz * 1.02}, {0, 1, 0}, {0, 0, 0, 255});
    if (!meshNode(p.ShadowNodeName.c_str(), shadow)) return false;

    // Effect anchors: wheel particles at the contact points, exhaust fires, brakes, damage.
    for (int k = 0; k < 4; ++k) {
        Vec3 at = wheelPosition(p, k);
        at.y = 0;
        scene.node(-1, std::string("ParticleWheel") + kWheelSuffix[k], &at);
    }
    const Vec3 fireL{-hx * 0.5, p.RideHeight + 6, -hz - 4}, fireR{hx * 0.5, p.RideHeight + 6, -hz - 4};
    scene.node(-1, "ParticleFireL", &fireL);
    scene.node(-1, "ParticleFireR", &fireR);
    const Vec3 brakeL{-hx * 0.75, ly, -hz}, brakeR{hx * 0.75, ly, -hz};
    scene.node(-1, "BrakeL", &brakeL);
    scene.node(-1, "BrakeR", &brakeR);

    // The rank badge above the roof and the light glass.
    MeshBuilder rank;
    quad(rank, "Rank", {0, y1 + p.CabinHeight + 60, 0}, {25, 0, 0}, {0, 25, 0}, backN, {255, 255, 255, 255});
    if (!meshNode("Rank", rank) || !meshNode("GlassLights", glass)) return false;
    const Vec3 damage{0, y1, hz * 0.6};
    scene.node(-1, "Damage_Effect", &damage);

    out = scene.finish();
    return true;
}

bool writeCarModels(const CarModelParams& params, const std::string& dir, std::string* error) {
    for (CarModelVariant variant : kCarModelVariants) {
        std::string bytes;
        if (!buildCarModel(params, variant, bytes, error)) return false;
        const std::string path = (std::filesystem::path(dir) / (params.BaseName + carModelSuffix(variant))).string();
        std::ofstream file(path, std::ios::binary);
        if (!file.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) || !file.flush())
            return fail(error, "cannot write " + path);
    }
    return true;
}

bool writeTrafficModel(const CarModelParams& params, const std::string& dir, std::string* error) {
    std::string bytes;
    if (!buildCarModel(params, CarModelVariant::NoMorph, bytes, error)) return false;
    const std::string path = (std::filesystem::path(dir) / (params.BaseName + "_IPAD2.bdae")).string();
    std::ofstream file(path, std::ios::binary);
    if (!file.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) || !file.flush())
        return fail(error, "cannot write " + path);
    return true;
}

namespace {

Json::Value colourArray(const std::array<uint8_t, 3>& c, int alpha = 255) {
    Json::Value a(Json::arrayValue);
    for (uint8_t v : c) a.append(v);
    a.append(alpha);
    return a;
}

Json::Value layer(const char* type) {
    Json::Value l(Json::objectValue);
    l["type"] = type;
    return l;
}

bool writeImage(const Json::Value& description, const std::string& dir, const std::string& name, std::string* error) {
    return writeTextureImage(description, (std::filesystem::path(dir) / name).string(), error);
}

} // namespace

bool writeCarTextures(const CarModelParams& p, const std::string& dir, std::string* error) {
    if (!validParams(p, error)) return false;
    // Body: the paint colour with a soft highlight band.
    Json::Value body(Json::objectValue);
    body["width"] = 64;
    body["height"] = 64;
    Json::Value fill = layer("fill");
    fill["color"] = colourArray(p.BodyColour);
    body["layers"].append(fill);
    Json::Value band = layer("linearGradient");
    band["colors"].append(colourArray({255, 255, 255}, 0));
    band["colors"].append(colourArray({255, 255, 255}, 40));
    band["colors"].append(colourArray({255, 255, 255}, 0));
    body["layers"].append(band);
    // Rim: spokes as a ring and a hub.
    Json::Value rim(Json::objectValue);
    rim["width"] = 32;
    rim["height"] = 32;
    Json::Value rimFill = layer("fill");
    rimFill["color"] = colourArray(p.RimColour);
    rim["layers"].append(rimFill);
    Json::Value ring = layer("ring");
    ring["color"] = colourArray({60, 60, 64});
    ring["radius"] = 0.36;
    ring["width"] = 0.08;
    rim["layers"].append(ring);
    Json::Value hub = layer("disc");
    hub["color"] = colourArray({90, 90, 95});
    hub["radius"] = 0.12;
    rim["layers"].append(hub);
    if (!writeImage(rim, dir, p.BaseName + "_Rim.tga", error)) return false;
    return p.Paintable ? writeCarPaintImages(p.BaseName, dir, error) : writeImage(body, dir, p.BaseName + "_Body.tga", error);
}

const std::vector<std::string>& carReflectionTextureNames() {
    static const std::vector<std::string> names = {
        "Car_Body_Reflection_ForShader.png", "Car_Body_Reflection_Zorireruvi_ForShader.png",
        "Car_Body_Reflection_Fixed.PVRTC4.tga", "Garage_Car_Body_Reflection_ForShader.png",
        "Garage_Car_Body_Reflection.PVRTC4.tga"};
    return names;
}

bool writeCarReflectionTextures(const std::string& dir, std::string* error) {
    // A sky-over-ground environment: blue above, grey-brown below, a bright horizon; the garage
    // ones a warmer studio light.
    for (const std::string& name : carReflectionTextureNames()) {
        const bool garage = name.rfind("Garage", 0) == 0;
        Json::Value d(Json::objectValue);
        d["width"] = 64;
        d["height"] = 64;
        Json::Value g = layer("linearGradient");
        if (garage) {
            g["colors"].append(colourArray({250, 240, 220}));
            g["colors"].append(colourArray({120, 110, 100}));
            g["colors"].append(colourArray({40, 38, 36}));
        } else {
            g["colors"].append(colourArray({90, 140, 220}));
            g["colors"].append(colourArray({235, 240, 250}));
            g["colors"].append(colourArray({90, 85, 75}));
        }
        d["layers"].append(g);
        if (!writeImage(d, dir, name, error)) return false;
    }
    return true;
}

} // namespace qxtools::cars
