/*
 * Builds the scene file of a generated car and draws the images it refers to. buildCarModel checks
 * the sizes, describes images and materials, then feeds a SceneAssembler meshes, morph targets and
 * empty anchor nodes, and returns the finished bytes, which the two model writers save under the
 * car's base name. The texture functions describe images as lists of layers and have them
 * rendered. Models and textures meet only through file names made from the base name and through
 * the reflection image's name, so a change to a name on one side must be made on the other.
 */
#include "cars/CarModelWriter.h"
#include "cars/CarBodyMesh.h"
#include "cars/CarPaintWriter.h"

#include "TextureGenerator.h"
#include "ToolSupport.h"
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

// Must stay one of the names in carReflectionTextureNames, which is how the image comes to be
// written.
constexpr const char* kReflectionForShader = "Car_Body_Reflection_ForShader.png";
constexpr const char* kShadowEffect = "Car Shadow";
// The index is the pose number given to driverMesh, so the order matters: entry 7, the jump, is
// the one pose that is raised.
constexpr const char* kDriverPoseNames[12] = {
    "Driver_Stopped-mesh", "Driver_Accel-mesh",     "Driver_Willy-mesh", "Driver_Left-mesh",
    "Driver_HardLeft-mesh", "Driver_Right-mesh",    "Driver_HardRight-mesh", "Driver_Jump-mesh",
    "Driver_LFStep-mesh",  "Driver_LBStep-mesh",    "Driver_RFStep-mesh", "Driver_RBStep-mesh",
};
// Indexed by the level number that carBodyMesh takes, from the coarsest to the finest.
constexpr const char* kLodNames[4] = {"BoxRes", "LowRes", "FullRes", "HiRes"};
// Wheels: front left, front right, back left, back right.
constexpr const char* kWheelSuffix[4] = {"FL", "FR", "BL", "BR"};

// Resolution and morphing are independent choices; these two tests split the four variants along
// them.
bool isHiRes(CarModelVariant v) { return v == CarModelVariant::HiResMorph || v == CarModelVariant::HiResNoMorph; }
bool isMorph(CarModelVariant v) { return v == CarModelVariant::Morph || v == CarModelVariant::HiResMorph; }

// The reflection coordinate comes from the normal's x and z, moved from -1..1 to 0..1: a normal
// straight up samples the middle (0.5, 0.5), one towards the nose samples (0.5, 1). The normal is
// not multiplied by any matrix, so the reflection stays fixed to the body when the car turns.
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

// The reflection is added, not blended, so it can only brighten: a base of 0.5 under a white
// reflection gives 0.62. Alpha comes from the vertex colour alone.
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
    // Works on a copy of the track's effect description. The shadow effect is added after the
    // search loop, so the array does not grow while it is being walked.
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

// An axis-aligned box with outward faces, texture coordinates spanning each face.
void box(MeshBuilder& m, const std::string& material, const Vec3& lo, const Vec3& hi, const Rgba& colour,
         bool bottom = true) {
    // Corners 0 to 3 lie at lo.z and 4 to 7 at hi.z, both groups running round in the same x, y
    // order; the face table below depends on this numbering.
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
    // The edge at -halfV gets v = 1 and the edge at +halfV gets v = 0, so halfV should point to
    // where the image's v = 0 side belongs.
    const double uv[8] = {0, 1, 1, 1, 1, 0, 0, 0};
    m.flatQuad(material, corners, normal, colour, uv);
}

// Even k is the -x side and k below 2 the front, in step with kWheelSuffix. With a track of 160
// and a wheelbase of 270, k = 1 (FR) stands at x = 80, z = 135. The centre is one radius up, so
// the tyre rests on y = 0.
Vec3 wheelPosition(const CarModelParams& p, int k) {
    const double x = (k % 2 == 0 ? -1.0 : 1.0) * p.Track * 0.5;
    const double z = (k < 2 ? 1.0 : -1.0) * p.Wheelbase * 0.5;
    return {x, p.WheelRadius, z};
}

// The driver: body and helmet on the seat under the roof, leaning by pose (-1 upright).
MeshBuilder driverMesh(const CarModelParams& p, int pose) {
    // Each pose yields the same two boxes in the same order, only moved, so the vertices of the
    // poses correspond, as the targets of a morph must.
    MeshBuilder m;
    const CarCabinPlaces cabin = carCabinPlaces(p);
    // The remainder gives four sideways leans, -4.5, -1.5, 1.5 and 4.5, so poses four apart lean
    // alike. The upright pose needs its own case, since -1 % 4 is -1 in C++ and would lean by
    // -7.5.
    const double lean = pose < 0 ? 0.0 : (pose % 4 - 1.5) * 3.0;
    const double rise = pose == 7 ? 4.0 : 0.0;
    // The driver fits whatever cabin the style has: the head ends 5 below the roof and the seat
    // lies 20 under the belt.
    const double head = cabin.roofY - 5.0, seat = cabin.beltY - 20.0;
    // The helmet takes 30 percent of the sitting height up to 16: a height of 40 gives 12, a
    // height of 60 would give 18 and is cut to 16.
    const double helmet = std::min(16.0, (head - seat) * 0.3);
    const double z = (cabin.backZ + cabin.frontZ) * 0.5 - 10.0;
    const Rgba suit = {30, 30, 34, 255}, visor = {230, 230, 230, 255};
    // Both edges are on the -x side of the car: a body 188.8 wide puts the driver from about -41.5
    // to -11.3 before the lean.
    const double x0 = -p.BodyWidth * 0.22 + lean, x1 = -p.BodyWidth * 0.06 + lean;
    box(m, "Interior", {x0, seat + rise, z - 11}, {x1, head - helmet + rise, z + 11}, suit);
    box(m, "Interior", {x0 + 2, head - helmet + rise, z - 8}, {x1 - 2, head + rise, z + 6}, visor);
    return m;
}

// Called before anything is built or drawn, by both buildCarModel and writeCarTextures, so either
// can be used alone.
bool validParams(const CarModelParams& p, std::string* error) {
    if (p.BaseName.empty()) return fail(error, "car model: empty base name");
    // The base name is joined to the output folder to make file names, so a separator in it would
    // send the files elsewhere.
    if (p.BaseName.find_first_of("/\\") != std::string::npos) return fail(error, "car model: base name holds a folder");
    const double sizes[] = {p.BodyLength, p.BodyWidth, p.BodyHeight, p.CabinHeight, p.Wheelbase,
                            p.Track,      p.WheelRadius, p.WheelWidth};
    // Zero, negative, NaN and oversized values all fail this negated test. The ride height is
    // checked apart because it may be zero.
    for (double s : sizes)
        if (!(s > 0 && s < 100000)) return fail(error, "car model " + p.BaseName + ": sizes must be positive");
    if (!(p.RideHeight >= 0 && p.RideHeight < 100000)) return fail(error, "car model " + p.BaseName + ": bad ride height");
    return true;
}

} // namespace

// The enum's value is the index into the suffix table, so the two must keep the same order.
const char* carModelSuffix(CarModelVariant variant) {
    return carmodel::kModelSuffixes[static_cast<int>(variant)];
}

// Answers by node number alone, so it has to follow the order in which buildCarModel adds its
// nodes. Numbers out of range are reported as absent.
bool carModelHasNode(CarModelVariant variant, int node) {
    if (node < 0 || node >= kCarNodeCount) return false;
    // Counted from 0 in a high-resolution build, node 3 is the HiRes body, 17 to 20 are the
    // RimHiRes nodes and 21 to 24 the WheelHiRes nodes. Adding or moving a node before these
    // shifts the numbers.
    const bool hiResNode = node == 3 || (node >= 17 && node <= 24);
    return !hiResNode || isHiRes(variant);
}

// Nodes are added in a fixed order that carModelHasNode relies on, and some steps read the mesh
// added just before them. A failure at any step returns false and leaves out as it was, since it
// is assigned only at the very end.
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
    // A null texture leaves the value out altogether, as for the materials coloured by their
    // vertices. Texture arguments are image ids, not file names.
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
    // Body and windows share effect and images; the windows turn dark because their texture
    // coordinates fall on the glass patch of the body image.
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
    // The materials and images are handed over here, so all of them must be described before this
    // call.
    if (!scene.begin(carEffects(), ".", materials, images, error)) return false;
    const bool hiRes = isHiRes(variant), morph = isMorph(variant);
    const double hx = p.BodyWidth * 0.5, hz = p.BodyLength * 0.5;
    const double y1 = p.RideHeight + p.BodyHeight;
    // Nodes start as a car shown outside a race looks at its finest level (the menus never run
    // the race's visibility pass on their cars): the lower levels, the wheels of the other set,
    // the stop, reverse and rank quads hidden. The race shows and hides them by its own rules.
    const int finest = hiRes ? 3 : 2;
    // Decides by node name, so renaming a node can change whether it starts visible. A
    // high-resolution car starts with HiRes and the high-resolution wheels showing, any other with
    // FullRes and the plain wheels. "RimHiRes_" does not begin with "Rim_", so the prefix tests
    // keep the wheel sets apart.
    auto startsHidden = [&](const std::string& name) {
        for (int level = 0; level < 4; ++level)
            if (name == kLodNames[level]) return level != finest;
        const bool hiResWheel = name.rfind("RimHiRes_", 0) == 0 || name.rfind("WheelHiRes_", 0) == 0;
        const bool wheel = name.rfind("Rim_", 0) == 0 || name.rfind("Wheel_", 0) == 0;
        if (hiResWheel) return false;
        if (wheel) return hiRes;
        return name == "GlowReverse" || name == "GlowStop" || name == "LightsStopOn" || name == "Rank";
    };
    // Adds a mesh with its node and applies the starting visibility; a negative node number means
    // failure and comes back as false.
    auto meshNode = [&](const char* name, const MeshBuilder& m, const Vec3* at = nullptr) {
        const int node = scene.meshNode(-1, name, m, error, nullptr, at);
        if (node >= 0 && startsHidden(name)) scene.hide(node);
        return node >= 0;
    };

    // Levels of detail, each with its front and back morph targets in the morph variants.
    int baseMesh[4] = {-1, -1, -1, -1};
    // Without high resolution level 3 is passed over and its baseMesh entry stays -1, which the
    // morph loop takes as nothing to do.
    for (int level = 0; level < 4; ++level) {
        if (level == 3 && !hiRes) continue;
        if (!meshNode(kLodNames[level], carBodyMesh(p, level, -1))) return false;
        // Has to be read before another mesh is added, because lastMesh refers to the latest one.
        baseMesh[level] = scene.lastMesh();
    }
    // Starts at level 1, so BoxRes has no morph targets.
    if (morph)
        for (int level = 1; level < 4; ++level) {
            if (baseMesh[level] < 0) continue;
            std::vector<int> targets;
            // part doubles as the squash argument: 0 is the front ("_F-mesh"), 1 the back
            // ("_B-mesh"). Targets are kept in that order, which is the order any weights would
            // follow.
            for (int part = 0; part < 2; ++part) {
                const std::string name = std::string(kLodNames[level]) + (part == 0 ? "_F-mesh" : "_B-mesh");
                const int t = scene.mesh(name, carBodyMesh(p, level, part), error);
                if (t < 0) return false;
                targets.push_back(t);
            }
            scene.morpher(std::string(kLodNames[level]) + "-mesh-morpher", baseMesh[level], targets);
        }

    // Interior, seats and driver.
    // Dashboard, rear shelf and seats kept under the belt of the glasshouse.
    const Rgba trim = {60, 58, 55, 255}, seat = {35, 35, 38, 255};
    const CarCabinPlaces cabin = carCabinPlaces(p);
    const double belt = cabin.beltY, mid = (cabin.backZ + cabin.frontZ) * 0.5, reach = cabin.frontZ - cabin.backZ;
    MeshBuilder interior, interiorBack, seats, seatsBack;
    // The dashboard and rear pieces scale with the cabin's reach, while the front seats keep a
    // fixed distance from its middle. For a cabin from z = -100 to 60, mid is -20 and reach 160:
    // the dashboard spans -0.8 to 56, the front seats -44 to -28, the rear seats -68 to -48.8 and
    // the shelf -96 to -68, ending where the rear seats begin.
    box(interior, "Interior", {-hx * 0.8, belt - 18, mid + reach * 0.12}, {hx * 0.8, belt - 1, cabin.frontZ - 4}, trim);
    box(interiorBack, "Interior", {-hx * 0.8, belt - 18, cabin.backZ + 4}, {hx * 0.8, belt - 3, mid - reach * 0.3}, trim);
    box(seats, "Interior", {-hx * 0.6, belt - 22, mid - 24}, {hx * 0.6, belt + 8, mid - 8}, seat);
    box(seatsBack, "Interior", {-hx * 0.6, belt - 22, mid - reach * 0.3}, {hx * 0.6, belt + 2, mid - reach * 0.18}, seat);
    // The || chain adds the nodes from left to right and stops at the first failure. The driver
    // must stay last, as the morph step below takes the latest mesh as its base.
    if (!meshNode("Interior", interior) || !meshNode("InteriorBack", interiorBack) || !meshNode("Seats", seats) ||
        !meshNode("SeatsBack", seatsBack) || !meshNode("Driver", driverMesh(p, -1)))
        return false;
    if (morph && p.DriverPoses) {
        // Saved before the pose meshes are added, since those would change what lastMesh returns.
        const int base = scene.lastMesh();
        std::vector<int> targets;
        for (int pose = 0; pose < 12; ++pose) {
            const int t = scene.mesh(kDriverPoseNames[pose], driverMesh(p, pose), error);
            if (t < 0) return false;
            targets.push_back(t);
        }
        scene.morpher("Driver-mesh-morpher", base, targets);
    }

    // Rims and tyres, plain then high-resolution; each node stands at its wheel's centre, which
    // the race car turns (rims spin and steer, tyres steer).
    for (int set = 0; set < (hiRes ? 2 : 1); ++set) {
        // The second set has twice the segments round the wheel and is built only for the
        // high-resolution variants.
        const int segments = set == 0 ? 12 : 24;
        // One rim and one tyre per set serve all four wheels: the meshes are centred on the origin
        // and the node's position moves them into place.
        const MeshBuilder rim = carRimMesh(p, segments), tyreMesh = carTyreMesh(p, segments);
        // All four rims go in before the four tyres, which gives the blocks of four that the node
        // numbers expect.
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

    // Lights and glows over the lamp housings of the body: head lights on the nose, stop and
    // reverse lights on the tail.
    const CarLampPlaces lamp = carLampPlaces(p);
    const Vec3 fwd{0, 0, 1}, backN{0, 0, -1};
    MeshBuilder glowHead, glowReverse, glowStop, lightsHead, lightsStop, glass;
    const Rgba headColour = {255, 250, 220, 255}, stopColour = {255, 20, 10, 255}, reverseColour = {240, 240, 255, 255};
    // Both sides go into the same builders, so a single node switches the left and the right lamp
    // together.
    for (double side : {-1.0, 1.0}) {
        const double hxl = side * lamp.headX, txl = side * lamp.tailX;
        // The quads over a head lamp are stacked at different depths so that they do not share a
        // plane: lit surface 1.2 in front of the nose, glass 1.8, glow 3. The glow is larger than
        // the lamp and the lit surface smaller, so the glass covers it with a margin.
        quad(glowHead, "Glow", {hxl, lamp.headY, lamp.frontZ + 3}, {lamp.headHalfWidth * 1.3, 0, 0},
             {0, lamp.headHalfHeight * 1.6, 0}, fwd, headColour);
        quad(lightsHead, "Lights", {hxl, lamp.headY, lamp.frontZ + 1.2}, {lamp.headHalfWidth * 0.85, 0, 0},
             {0, lamp.headHalfHeight * 0.8, 0}, fwd, headColour);
        quad(glass, "Lights", {hxl, lamp.headY, lamp.frontZ + 1.8}, {lamp.headHalfWidth, 0, 0},
             {0, lamp.headHalfHeight, 0}, fwd, {200, 210, 220, 255});
        // The tail mirrors the nose: offsets are subtracted and the normal points backwards.
        quad(glowStop, "Glow", {txl, lamp.tailY, lamp.backZ - 3}, {lamp.tailHalfWidth * 1.3, 0, 0},
             {0, lamp.tailHalfHeight * 1.6, 0}, backN, stopColour);
        quad(lightsStop, "Lights", {txl, lamp.tailY, lamp.backZ - 1.2}, {lamp.tailHalfWidth * 0.9, 0, 0},
             {0, lamp.tailHalfHeight * 0.85, 0}, backN, stopColour);
        quad(glowReverse, "Glow", {side * lamp.tailX * 0.55, lamp.tailY, lamp.backZ - 3}, {lamp.tailHalfWidth * 0.35, 0, 0},
             {0, lamp.tailHalfHeight, 0}, backN, reverseColour);
    }
    if (!meshNode("GlowHead", glowHead) || !meshNode("GlowReverse", glowReverse) || !meshNode("GlowStop", glowStop) ||
        !meshNode("LightsHeadOn", lightsHead) || !meshNode("LightsStopOn", lightsStop))
        return false;

    // The shadow plane just above the ground.
    // The shadow plane: a rounded patch just inside the body's outline, darkest in the middle.
    MeshBuilder shadow;
    {
        const int sides = 16;
        // The patch lies at y = 1 so that it does not fight with ground at y = 0 for the same
        // depth. The texture coordinates are constant because the shadow is coloured by its
        // vertices.
        const uint32_t centre = shadow.vertex({0, 1, 0}, {0, 1, 0}, 0.5, 0.5, {8, 8, 10, 255});
        std::vector<uint32_t> edge;
        std::vector<Vec3> at;
        for (int k = 0; k < sides; ++k) {
            const double a = 2.0 * M_PI * k / sides;
            const double c = std::cos(a), s = std::sin(a);
            // A rounded rectangle: a superellipse of the body's half sizes.
            const double x = hx * 0.98 * (c < 0 ? -1 : 1) * std::pow(std::fabs(c), 0.4);
            // The power is taken of the absolute value and the sign put back, as pow of a negative
            // base with a fractional exponent is NaN. At 45 degrees 0.707 becomes about 0.87,
            // which pushes the corner outwards from the ellipse towards a rectangle.
            const double z = hz * 0.97 * (s < 0 ? -1 : 1) * std::pow(std::fabs(s), 0.4);
            at.push_back({x, 1, z});
            edge.push_back(shadow.vertex(at.back(), {0, 1, 0}, 0.5, 0.5, {26, 26, 30, 255}));
        }
        for (int k = 0; k < sides; ++k) {
            // The wrap joins the last edge point to the first, closing the fan: k = 15 pairs with
            // 0. The sign of the cross product's y then chooses the order of the two edge points,
            // so each triangle faces up whichever way the outline runs.
            const int k1 = (k + 1) % sides;
            // Counter-clockwise seen from above.
            if ((at[k1] - Vec3{0, 1, 0}).cross(at[k] - Vec3{0, 1, 0}).y >= 0) shadow.triangle("Shadow", centre, edge[k1], edge[k]);
            else shadow.triangle("Shadow", centre, edge[k], edge[k1]);
        }
    }
    if (!meshNode(p.ShadowNodeName.c_str(), shadow)) return false;

    // Effect anchors: wheel particles at the contact points, exhaust fires, brakes, damage.
    for (int k = 0; k < 4; ++k) {
        // Reuses the wheel's centre and drops it to the ground, so the anchors move with the track
        // and wheelbase.
        Vec3 at = wheelPosition(p, k);
        at.y = 0;
        scene.node(-1, std::string("ParticleWheel") + kWheelSuffix[k], &at);
    }
    // The exhaust anchors sit 4 behind the body's end and 6 above its underside, halfway out to
    // each side.
    const Vec3 fireL{-hx * 0.5, p.RideHeight + 6, -hz - 4}, fireR{hx * 0.5, p.RideHeight + 6, -hz - 4};
    scene.node(-1, "ParticleFireL", &fireL);
    scene.node(-1, "ParticleFireR", &fireR);
    // Placed at the tail lamps' centres, so they follow the lamps of each body style.
    const Vec3 brakeL{-lamp.tailX, lamp.tailY, lamp.backZ}, brakeR{lamp.tailX, lamp.tailY, lamp.backZ};
    scene.node(-1, "BrakeL", &brakeL);
    scene.node(-1, "BrakeR", &brakeR);

    // The rank badge above the roof and the light glass.
    MeshBuilder rank;
    // The badge is 50 by 50 with its centre 60 above the roof, so its lower edge clears the roof
    // by 35. It faces backwards, towards a viewer behind the car.
    quad(rank, "Rank", {0, cabin.roofY + 60, 0}, {25, 0, 0}, {0, 25, 0}, backN, {255, 255, 255, 255});
    if (!meshNode("Rank", rank) || !meshNode("GlassLights", glass)) return false;
    // The damage anchor is at the top of the lower body, without the cabin, 60 percent of the way
    // from the middle to the nose.
    const Vec3 damage{0, y1, hz * 0.6};
    scene.node(-1, "Damage_Effect", &damage);

    out = scene.finish();
    return true;
}

// Each variant is built completely in memory before its file is opened, so a failed build does not
// leave a cut-off file. Variants written before the failure remain.
bool writeCarModels(const CarModelParams& params, const std::string& dir, std::string* error) {
    for (CarModelVariant variant : kCarModelVariants) {
        std::string bytes;
        if (!buildCarModel(params, variant, bytes, error)) return false;
        const std::string path = (std::filesystem::path(dir) / (params.BaseName + carModelSuffix(variant))).string();
        std::ofstream file(path, std::ios::binary);
        // Also catches a file that could not be opened, since writing to a failed stream fails;
        // the flush brings out errors the buffer would otherwise hold back.
        if (!file.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) || !file.flush())
            return fail(error, "cannot write " + path);
    }
    return true;
}

// Traffic gets one file, built without morph targets or high-resolution nodes, under a fixed
// suffix.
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

// The rim image is written for every vehicle, while the body image takes one of two routes at the
// end, depending on Paintable.
bool writeCarTextures(const CarModelParams& p, const std::string& dir, std::string* error) {
    if (!validParams(p, error)) return false;
    // Body: the paint colour with a soft highlight band.
    Json::Value body(Json::objectValue);
    body["width"] = 64;
    body["height"] = 64;
    // The order of the layers matters: the paint goes down first, then the highlight, then the
    // trim strip, then the glass patch on top of the strip.
    Json::Value fill = layer("fill");
    fill["color"] = colourArray(p.BodyColour);
    body["layers"].append(fill);
    Json::Value band = layer("linearGradient");
    band["colors"].append(colourArray({255, 255, 255}, 0));
    band["colors"].append(colourArray({255, 255, 255}, 40));
    band["colors"].append(colourArray({255, 255, 255}, 0));
    body["layers"].append(band);
    // A trim border and the glass patch the windows sample (docs/car-models.md).
    Json::Value trim = layer("rect");
    trim["color"] = colourArray({40, 40, 44});
    // The strip starts at u = 0.97, which is 1 - kBorder in the body's texture layout, so the
    // painted areas of the mesh end where it begins.
    trim["from"].append(0.97);
    trim["from"].append(0.0);
    trim["to"].append(1.0);
    trim["to"].append(1.0);
    body["layers"].append(trim);
    Json::Value glassPatch = layer("rect");
    glassPatch["color"] = colourArray({22, 30, 44});
    // The patch must contain the point (kGlassU, kGlassV) = (0.985, 0.5) that the layout reserves
    // for glass; it spans 0.975 to 1 in u and 0.3 to 0.7 in v. Moving one without the other would
    // give the windows the trim or paint colour.
    glassPatch["from"].append(0.975);
    glassPatch["from"].append(0.3);
    glassPatch["to"].append(1.0);
    glassPatch["to"].append(0.7);
    body["layers"].append(glassPatch);
    // Rim: five spokes from the hub to the rim's lip over the dark barrel, the lip a bright ring;
    // the image turns with the rim, so the wheels are seen to spin.
    Json::Value rim(Json::objectValue);
    rim["width"] = 64;
    rim["height"] = 64;
    Json::Value rimFill = layer("fill");
    rimFill["color"] = colourArray({38, 38, 42});
    rim["layers"].append(rimFill);
    Json::Value spokes = layer("star");
    spokes["color"] = colourArray(p.RimColour);
    spokes["radius"] = 0.47;
    spokes["inner"] = 0.3;
    spokes["points"] = 5;
    rim["layers"].append(spokes);
    Json::Value lip = layer("ring");
    lip["color"] = colourArray(p.RimColour);
    lip["radius"] = 0.46;
    lip["width"] = 0.06;
    rim["layers"].append(lip);
    // Added last so that the hub covers the middle of the star, where the spokes meet.
    Json::Value hub = layer("disc");
    hub["color"] = colourArray({150, 150, 156});
    hub["radius"] = 0.1;
    rim["layers"].append(hub);
    if (!writeImage(rim, dir, p.BaseName + "_Rim.tga", error)) return false;
    // Paintable cars get their body images from writeCarPaintImages, which is given only the base
    // name; the layered body above, with BodyColour in it, is written for the others.
    return p.Paintable ? writeCarPaintImages(p.BaseName, dir, error) : writeImage(body, dir, p.BaseName + "_Body.tga", error);
}

// The list is built on the first call and kept for the life of the program, so callers may hold on
// to the reference.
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
        // The file name's prefix alone selects the garage colours, so a new garage image must
        // begin with "Garage" to get them.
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
