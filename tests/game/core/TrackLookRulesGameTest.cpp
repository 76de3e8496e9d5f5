// The track graphics step and the track look on small scenes in the headless game, on OpenGL ES
// 2.0 and 1.1 (Mesa): the grouping of the track model's children by name, the sun and the light,
// the road-specular rule, the registration of the track materials and the fade set-up, the sun
// materials at the screen's edge, the lens flare behind the mountains, and the frame drawing's
// split-screen view fades through the scene.
#include "game/core/RaceGameSupport.h"

#include "core/FrameDrawing.h"
#include "race/DeviceDetailSettings.h"
#include "race/RaceCar.h"
#include "render/SceneUtilities.h"
#include "track/SceneFrameLink.h"
#include "track/TrackHeader.h"
#include "track/TrackList.h"
#include "track/TrackLook.h"
#include "track/TrackScene.h"

#include "IDevice.h"
#include "collada/CColladaDatabase.h"
#include "collada/CResFile.h"
#include "collada/CRootSceneNode.h"
#include "scene/CEmptySceneNode.h"
#include "scene/CLightSceneNode.h"
#include "scene/CSceneManager.h"
#include "scene/ICameraSceneNode.h"
#include "scene/SceneCompiler.h"
#include "scene/SceneFileWriter.h"
#include "video/CLight.h"
#include "video/CMaterial.h"
#include "video/CMaterialRenderer.h"
#include "video/CTextureManager.h"
#include "video/EDriverTypes.h"
#include "video/EShaderParameterTypes.h"
#include "video/ITexture.h"
#include "video/IVideoDriver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace track_look_rules_game_test {

using namespace zorvik;
using core::vector3df;

// The id a parameter lookup gives when the renderer has no such parameter; the tests compare with
// it before they read or write one.
constexpr u16 kNoParameter = video::CMaterialRenderer::InvalidId;

// One effect for the fixtures: every technique the same pass (the textures times the fade
// colours), with the alpha reference and the sun's parameters; without colours only a plain tint.
Json::Value fixtureEffect(const std::string& name, const std::vector<std::string>& techniques, bool colours = true) {
    // The same pass value is appended to each technique below, so the techniques of an effect draw
    // alike. What tells a selected technique apart in the tests is its name.
    Json::Value pass(Json::objectValue);
    pass["renderState"] = Json::Value(Json::objectValue);
    // The "glsl" half serves the shader driver and the "fixed" half below the OpenGL ES 1.1
    // driver, so one effect source runs on both.
    pass["glsl"]["vertex"]["name"] = "Rules.vsh";
    pass["glsl"]["vertex"]["source"] =
        "attribute highp vec4 Vertex;\nattribute mediump vec2 TexCoord0;\nuniform highp mat4 WorldViewProjectionMatrix;\n"
        "varying mediump vec2 vTexCoord0;\nvoid main() { vTexCoord0 = TexCoord0; gl_Position = WorldViewProjectionMatrix * Vertex; }\n";
    pass["glsl"]["fragment"]["name"] = colours ? "Rules.fsh" : "RulesTint.fsh";
    pass["glsl"]["fragment"]["source"] =
        colours ? "#ifdef GL_ES\nprecision mediump float;\n#endif\nuniform sampler2D texture0;\nuniform sampler2D texture1;\n"
                  "uniform sampler2D noiseSampler;\nuniform lowp vec4 DiffuseColor;\nuniform lowp vec4 TextureEnvColor;\n"
                  "uniform mediump vec3 sunPosition;\nvarying mediump vec2 vTexCoord0;\nvoid main() { gl_FragColor = "
                  "texture2D(texture0, vTexCoord0) * texture2D(texture1, vTexCoord0) * texture2D(noiseSampler, vTexCoord0) * "
                  "DiffuseColor * TextureEnvColor + vec4(sunPosition * 0.0, 0.0); }\n"
                : "#ifdef GL_ES\nprecision mediump float;\n#endif\nuniform sampler2D texture0;\nuniform lowp vec4 tint;\n"
                  "varying mediump vec2 vTexCoord0;\nvoid main() { gl_FragColor = texture2D(texture0, vTexCoord0) * tint; }\n";
    // A binding ties a shader uniform to an effect parameter with another name: the uniform
    // DiffuseColor reads the parameter "fade-color". Uniforms that share their name with a
    // parameter, such as texture0, have no entry here.
    if (colours) {
        pass["glsl"]["bindings"]["DiffuseColor"] = "fade-color";
        pass["glsl"]["bindings"]["TextureEnvColor"] = "env-color";
        pass["glsl"]["bindings"]["sunPosition"] = "sun-position";
        pass["glsl"]["bindings"]["noiseSampler"] = "noise-sampler";
    }
    // The fixed-function pass binds texture0 alone. On OpenGL ES 1.1 the renderer therefore has no
    // texture1 parameter, which setTextures has to allow for.
    pass["fixed"]["vertex"]["ShadeModel"] = "Smooth";
    Json::Value unit(Json::objectValue);
    unit["EnvMode"] = "Modulate";
    pass["fixed"]["units"].append(unit);
    pass["fixed"]["bindings"]["Texture0"] = "texture0";
    // The second unit multiplies what the first unit produced ("Previous") by a constant colour
    // ("Constant"), and that constant is bound to "env-color". This gives the fixed-function
    // driver a colour for the fade to drive, as the two colour uniforms do for the shader driver.
    if (colours) {
        Json::Value combine(Json::objectValue);
        combine["EnvMode"] = "Combine";
        combine["RGBMode"] = "Modulate";
        combine["AlphaMode"] = "Modulate";
        Json::Value previous(Json::objectValue), constant(Json::objectValue);
        previous["RGBSource"] = previous["AlphaSource"] = "Previous";
        constant["RGBSource"] = constant["AlphaSource"] = "Constant";
        combine["CombinerState"].append(previous);
        combine["CombinerState"].append(constant);
        pass["fixed"]["units"].append(combine);
        pass["fixed"]["bindings"]["Texture Env Color1"] = "env-color";
        pass["fixed"]["bindings"]["Alpha Ref"] = "AlphaRef";
    }
    Json::Value e(Json::objectValue);
    e["name"] = name;
    // Appends one parameter to the effect. With a null semantic the member is left out altogether,
    // so such a parameter can be looked up by name but not by semantic.
    auto param = [&](const char* n, const char* type, const char* semantic) {
        Json::Value p(Json::objectValue);
        p["name"] = n;
        p["type"] = type;
        if (semantic) p["semantic"] = semantic;
        e["params"].append(p);
    };
    param("texture0", "sampler2D", nullptr);
    if (colours) {
        param("texture1", "sampler2D", nullptr);
        param("noise-sampler", "sampler2D", nullptr);
        param("sun-position", "float3", nullptr);
        // The semantics on the next three parameters matter: the fade test finds the colours and
        // the alpha reference by semantic, not by these names.
        param("fade-color", "colorf", "Diffuse Color");
        param("env-color", "colorf", "Texture Env Color");
        param("AlphaRef", "float", "Alpha Ref");
    } else {
        // The tint has no semantic, so a lookup for a fade colour finds nothing on this effect.
        // The fade test uses that to show that such a material keeps its colour.
        param("tint", "colorf", nullptr);
    }
    // The order of the names becomes the order of the techniques. The tests put "Default" first
    // and expect a new material to start on it, and setTechnique(1) then means the second name in
    // the list.
    for (const std::string& t : techniques) {
        Json::Value technique(Json::objectValue);
        technique["name"] = t;
        technique["passes"].append(pass);
        e["techniques"].append(technique);
    }
    return e;
}

// Mesh nodes named after their effects, one box each.
struct Fixture {
    // Also goes into the names of the material ("M_" + node) and the mesh ("B_" + node), so it has
    // to be unique within one scene.
    std::string node;
    // The material refers to the effect by the "name" inside this value.
    Json::Value effect;
};

// Runs each test once per driver: parameter 1 is OpenGL ES 2.0 and 0 is OpenGL ES 1.1. The tests
// write to global settings, sun lists and candidates, so SetUp and TearDown empty or restore these
// around each run.
class TrackLookRules : public RaceGameTest, public ::testing::WithParamInterface<int> {
protected:
    // The driver choice is made in the constructor because RaceGameTest::SetUp runs after it and
    // needs the choice in place when it starts the game.
    TrackLookRules() {
        driverType = GetParam();
        realES1 = true;
    }
    void SetUp() override {
        RaceGameTest::SetUp();
        // Copied after the base set-up, so whatever that leaves in the settings is part of what
        // TearDown puts back.
        m_settings = g_deviceDetailSettings;
        GetSunMaterialLists().Clear();
        GetSunCandidates().clear();
        // Many expectations branch on es2(). If the game came up on another driver they would be
        // checked against the wrong branch, so the test stops here instead.
        ASSERT_EQ(driver()->getDriverType(), es2() ? video::EDT_OGLES2 : video::EDT_OGLES1);
    }
    // Lets go in order of dependence: first the scene roots, then the databases they were built
    // from, then the global lists that hold materials, then the track scene. The base class takes
    // the game down last. The check on game covers a set-up that stopped before there was one.
    void TearDown() override {
        m_roots.clear();
        m_databases.clear();
        GetSunMaterialLists().Clear();
        GetSunCandidates().clear();
        g_deviceDetailSettings = m_settings;
        if (game && game->GetScene()) game->DeleteScene();
        RaceGameTest::TearDown();
    }

    video::IVideoDriver* driver() { return game->GetDevice()->getVideoDriver(); }
    scene::ISceneNode* sceneRoot() { return game->GetSceneManager()->getRootSceneNode(); }
    bool es2() const { return GetParam() == 1; }

    // A fresh track scene for the track, the game's current scene.
    TrackScene* newScene(int track) {
        // Deletes the current scene first, so a loop can ask for a new one in each round. The
        // pointer from the round before is dead after this call. The game holds the new scene, and
        // callers don't delete it.
        if (game->GetScene()) game->DeleteScene();
        TrackScene* s = CreateTrackScene(track);
        game->SetScene(s);
        return s;
    }
    // A hand-made track model under the scene root: empty children with names and positions.
    scene::ISceneNode* handMadeModel(TrackScene* s, const std::vector<std::pair<std::string, vector3df>>& children) {
        // Nodes are reference counted: addChild takes a reference and drop gives up the one from
        // new, so afterwards the parent alone keeps the node alive. The children below follow the
        // same pattern.
        auto* root = new scene::CEmptySceneNode(-1);
        sceneRoot()->addChild(root);
        root->drop();
        // LoadTrackGraphics takes the model from this member, sorts its children and leaves the
        // member null. Anything to be added to the returned root has to be added before that call.
        s->m_pSecondRoot = root;
        for (const auto& [name, position] : children) {
            auto* child = new scene::CEmptySceneNode(-1);
            child->setName(name.c_str());
            child->setPosition(position);
            root->addChild(child);
            child->drop();
        }
        return root;
    }

    // The fixture scene: one box mesh node per entry, its material on the entry's effect.
    collada::CRootSceneNode* buildScene(const std::vector<Fixture>& fixtures) {
        // Builds a scene source in memory in which the parts refer to each other by name: node to
        // mesh, mesh to material, material to effect. It is then compiled to the engine's file
        // format and loaded back, so the fixtures pass through the same database code as a file
        // would.
        Json::Value source(Json::objectValue);
        for (const Fixture& f : fixtures) {
            source["effects"].append(f.effect);
            Json::Value material(Json::objectValue);
            material["name"] = "M_" + f.node;
            material["effect"] = f.effect["name"];
            source["materials"].append(material);
            Json::Value mesh(Json::objectValue);
            mesh["name"] = "B_" + f.node;
            mesh["box"].append(100);
            mesh["box"].append(100);
            mesh["box"].append(100);
            mesh["material"] = "M_" + f.node;
            source["meshes"].append(mesh);
            Json::Value node(Json::objectValue);
            node["name"] = f.node;
            node["mesh"] = "B_" + f.node;
            source["nodes"].append(node);
        }
        qxtools::scene::SceneFileWriter writer;
        std::string error;
        EXPECT_TRUE(qxtools::scene::compileSceneSource(source, ".", writer, &error)) << error;
        const std::string bytes = writer.finish();
        // The database is kept in m_databases because the scene built from it is used until the
        // end of the test.
        m_databases.emplace_back(new collada::CColladaDatabase(
            collada::CResFile::loadFromMemory(bytes.data(), bytes.size(), "rules.bdae", 0)));
        EXPECT_TRUE(m_databases.back()->isValid());
        boost::intrusive_ptr<collada::CRootSceneNode> root = m_databases.back()->buildScene(driver());
        EXPECT_TRUE(root);
        // The reference kept here is what makes the raw pointer returned below valid until
        // TearDown, even when the caller moves nodes out of the root.
        m_roots.push_back(root);
        return root.get();
    }

    // The material of the fixture node.
    boost::intrusive_ptr<video::CMaterial> material(scene::ISceneNode* root, const std::string& node) {
        // A missing node is recorded as a failure and gives null; a node without materials gives
        // null with no failure of its own. Callers that go on to use the result need it to be
        // non-null.
        scene::ISceneNode* n = root->getSceneNodeFromName(node.c_str());
        EXPECT_NE(n, nullptr) << node;
        return n && n->getMaterialCount() ? n->getMaterial(0) : nullptr;
    }
    // Textures by name on the material's first two samplers (null: left empty).
    void setTextures(const boost::intrusive_ptr<video::CMaterial>& m, const char* first, const char* second) {
        // The material is read through at once, so it must not be null. The textures are 2 by 2
        // pixels because the rules under test look at their names and not at their content.
        const video::CMaterialRenderer* r = m->getRenderer();
        const char* names[2] = {first, second};
        const char* params[2] = {"texture0", "texture1"};
        for (int i = 0; i < 2; ++i) {
            if (!names[i]) continue;
            boost::intrusive_ptr<video::ITexture> t = driver()->getTextureManager()->addTexture2D(
                core::dimension2d<u32>(2, 2), names[i], video::EPF_R8G8B8A8, true);
            // A fatal assertion in this helper returns from the helper alone; the calling test
            // carries on with the failure recorded.
            ASSERT_TRUE(t);
            // The fixed-function pass leaves the second sampler out.
            const u16 id = r->getParameterID(params[i]);
            // Tolerated on OpenGL ES 1.1 only. On the shader driver a missing sampler falls
            // through to the assertion below and fails.
            if (id == kNoParameter && !es2()) continue;
            ASSERT_TRUE(m->setParameter(id, 0, t)) << params[i];
        }
    }
    // Turns a technique index into text, so that a failed comparison shows names. Index 255 stands
    // for no technique and gives "none" without a look at the material; an index unknown to the
    // renderer gives "?".
    std::string techniqueName(const boost::intrusive_ptr<video::CMaterial>& m, uint8_t index) {
        if (index == 255) return "none";
        const video::SMaterialTechnique* t = m->getRenderer()->getTechnique(index);
        return t ? t->Name.c_str() : "?";
    }
    // Starts from zero in all four channels, so a parameter that can't be read as a float colour
    // shows up as a mismatch against the grey the test expects.
    static video::SColorf colour(const boost::intrusive_ptr<video::CMaterial>& m, const char* name) {
        video::SColorf c(0.f, 0.f, 0.f, 0.f);
        m->getParameter(m->getRenderer()->getParameterID(name), 0, c);
        return c;
    }

    DeviceDetailSettings m_settings;
    // Declared before m_roots, so that even without TearDown the roots would be destroyed before
    // the databases, as members go in reverse order.
    std::vector<std::unique_ptr<collada::CColladaDatabase>> m_databases;
    std::vector<boost::intrusive_ptr<collada::CRootSceneNode>> m_roots;
};

// Loads a model with a single child in each round, so whichever group exists afterwards must have
// come from that child.
TEST_P(TrackLookRules, TheTrackModelsChildrenGoToTheirGroupsByName) {
    // Which node a single child ends in: A road grid, B low-detail grid, E general grid, W live in
    // the weather group, S the sun, - dropped.
    struct Case {
        const char* name;
        // Put into the global settings before the load; it decides whether a dynamic light stays
        // live.
        int deviceRow;
        char group;
    };
    // The rows also fix which word wins when a name holds several. "x_road_low" goes with the
    // roads and not with the low-detail nodes, "x_skybox_road" is kept although "old_skybox" is
    // dropped, and "x_sun_low" is a sun. A dynamic light goes to the weather group on row 12, but
    // on rows 11 and 0 it joins the general grid.
    const Case cases[] = {
        {"track_road_00", 12, 'A'},      {"x_road_low", 12, 'A'},   {"x_skybox_road", 12, 'A'},
        {"hill_low", 12, 'B'},           {"terrain", 12, 'E'},      {"old_skybox", 12, '-'},
        {"lamp_node", 12, '-'},          {"track_sun", 12, 'S'},    {"x_sun_low", 12, 'S'},
        {"street_dynamiclight", 12, 'W'}, {"street_dynamiclight", 11, 'E'}, {"street_dynamiclight", 0, 'E'},
    };
    // Differs from the sun's default place (80000, 5000, 80000), so the sun can be at this point
    // only if the child's position was taken.
    const vector3df at(1200.f, 3400.f, -5600.f);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " on row " << c.deviceRow);
        g_deviceDetailSettings.deviceRow = c.deviceRow;
        TrackScene* s = newScene(0);
        handMadeModel(s, {{c.name, at}});
        s->LoadTrackGraphics();
        EXPECT_EQ(s->m_pSecondRoot, nullptr);
        EXPECT_EQ(s->m_pRenderNodeA != nullptr, c.group == 'A');
        EXPECT_EQ(s->m_pRenderNodeB != nullptr, c.group == 'B');
        EXPECT_EQ(s->m_pExtraRoot != nullptr, c.group == 'E');
        // The weather group is expected in each case, also when nothing goes into it; the child
        // count tells the cases apart.
        ASSERT_NE(s->m_pWeatherMeshGroup, nullptr);
        EXPECT_EQ(s->m_pWeatherMeshGroup->getChildren().size(), c.group == 'W' ? 1u : 0u);
        EXPECT_EQ(s->GetSunPosition() == at, c.group == 'S');
        // The lookup goes through the live scene graph. A child that went into a grid, gave its
        // position to the sun or was dropped can't be found by name any more; one in the weather
        // group can.
        EXPECT_EQ(game->GetSceneManager()->getSceneNodeFromName(c.name) != nullptr, c.group == 'W');
    }
}

// The two suns stand on either side of an ordinary child, so the result depends on the children's
// order: b_sun comes later and its (4, 5, 6) replaces the (1, 2, 3) of a_sun.
TEST_P(TrackLookRules, TheLastSunWinsAndWithoutOneTheSunHasItsDefaultPlace) {
    TrackScene* s = newScene(0);
    handMadeModel(s, {{"a_sun", vector3df(1.f, 2.f, 3.f)}, {"terrain", vector3df()}, {"b_sun", vector3df(4.f, 5.f, 6.f)}});
    s->LoadTrackGraphics();
    EXPECT_EQ(s->GetSunPosition(), vector3df(4.f, 5.f, 6.f));
    EXPECT_TRUE(m_logger.contains("Sun position: (4.000000, 5.000000, 6.000000)"));

    // A new scene has to fall back to the default place; the position found in the scene before
    // must not carry over.
    s = newScene(0);
    handMadeModel(s, {{"terrain", vector3df()}});
    s->LoadTrackGraphics();
    EXPECT_EQ(s->GetSunPosition(), vector3df(80000.f, 5000.f, 80000.f));
}

TEST_P(TrackLookRules, TheLightPointsAlongTheSunWithoutADirectionAndIsWhiteOnOpenGLES11) {
    // The constness is cast away because the test writes the three direction words straight into
    // the shared track record. They are set before each scene is made, and the saved values go
    // back after the last case.
    auto* info = const_cast<TrackInfo*>(TrackList::FindInstance()->GetTrackInfo(0));
    ASSERT_NE(info, nullptr);
    int32_t* direction = &info->m_header[track::WORD_LIGHT_DIRECTION_X];
    const int32_t saved[3] = {direction[0], direction[1], direction[2]};
    struct Case {
        const char* what;
        int32_t direction[3];
        vector3df expected;
    };
    // Its length is 50000, and the first case expects m_lightDirection to equal it unchanged,
    // which shows that the stored direction isn't normalised.
    const vector3df sun(30000.f, 40000.f, 0.f);
    const Case cases[] = {
        {"no direction: along the sun", {0, 0, 0}, sun},
        {"the record's direction", {0, -10, 10}, vector3df(0.f, -10.f, 10.f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int i = 0; i < 3; ++i) direction[i] = c.direction[i];
        TrackScene* s = newScene(0);
        handMadeModel(s, {{"track_sun", sun}});
        s->LoadTrackGraphics();
        EXPECT_EQ(s->m_lightDirection, c.expected);
        auto* light = dynamic_cast<scene::CLightSceneNode*>(s->m_pLightNode);
        ASSERT_NE(light, nullptr);
        // The light's placement turns its direction onto +z.
        vector3df d = c.expected;
        // A rotation keeps lengths, so the vector is brought to length 1 before it is compared
        // with (0, 0, 1). For the record's direction (0, -10, 10), of length about 14.14, that
        // gives about (0, -0.707, 0.707).
        d.normalize();
        light->getAbsoluteTransformation().rotateVect(d);
        EXPECT_NEAR(d.X, 0.f, 1e-5f);
        EXPECT_NEAR(d.Y, 0.f, 1e-5f);
        EXPECT_NEAR(d.Z, 1.f, 1e-5f);
        // A reference into the light itself, so the check after SetCarLightOverride reads the
        // light's state at that moment and not an earlier copy.
        const video::CLight& data = *light->getLightData();
        const video::SColorf white(1.f, 1.f, 1.f, 1.f);
        // The scene keeps its colours as numbers from 0 to 255 and the light has floats from 0 to
        // 1: 51 becomes 0.2, for example. Alpha is expected to be 1.
        const video::SColorf ambient(s->m_ambientColour[0] / 255.f, s->m_ambientColour[1] / 255.f,
                                     s->m_ambientColour[2] / 255.f, 1.f);
        const video::SColorf diffuse(s->m_lightColour[0] / 255.f, s->m_lightColour[1] / 255.f,
                                     s->m_lightColour[2] / 255.f, 1.f);
        // If the track's own light were white, the two drivers' expectations would agree and the
        // checks below would prove nothing.
        ASSERT_FALSE(diffuse == white);
        EXPECT_EQ(data.AmbientColor, es2() ? ambient : white);
        EXPECT_EQ(data.DiffuseColor, es2() ? diffuse : white);
        // On the shader driver the specular colour is a fixed one, about (0.64, 0.46, 0.30), and
        // doesn't come from the scene's colours as the other two do.
        EXPECT_EQ(data.SpecularColor, es2() ? video::SColorf(164 / 255.f, 117 / 255.f, 77 / 255.f, 1.f) : white);
        // The fixed-function driver keeps its white light under the car light's override.
        s->SetCarLightOverride(true, 0.5f, 0.5f);
        if (!es2()) EXPECT_EQ(data.DiffuseColor, white);
    }
    for (int i = 0; i < 3; ++i) direction[i] = saved[i];
}

// The first case meets each condition and switches. The others break one condition at a time: the
// track (6 or 9), the device row (10), or the texture name.
TEST_P(TrackLookRules, RoadMaterialsTakeTheRoadSpecularTechniqueExceptOnTracksSixAndNine) {
    g_deviceDetailSettings.roadSpecular = 1;
    g_deviceDetailSettings.deviceRow = 12;
    struct Case {
        int track;
        int deviceRow;
        // Goes on the material's first sampler; its name is what marks the surface as a road
        // texture.
        const char* texture;
        // The expectation for the shader driver. OpenGL ES 1.1 is expected to stay on "Default" in
        // each case.
        bool switched;
    };
    const Case cases[] = {
        {0, 12, "Alps_Quorvex.tga", true}, {6, 12, "Alps_Quorvex.tga", false}, {9, 12, "Alps_Quorvex.tga", false},
        {0, 10, "Alps_Quorvex.tga", false}, {0, 12, "gravel.tga", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "track " << c.track << " row " << c.deviceRow << " " << c.texture);
        g_deviceDetailSettings.deviceRow = c.deviceRow;
        TrackScene* s = newScene(c.track);
        // Starts without children; the road node is added below, because it needs a mesh under it.
        scene::ISceneNode* model = handMadeModel(s, {});
        // Offers the plain and the map variant of the road-specular technique, so taking the plain
        // one is a real choice and not the lack of another.
        collada::CRootSceneNode* fixture = buildScene(
            {{"road_mesh", fixtureEffect("Road", {"Default", "roadspecular_opaque", "roadspecularmap_opaque"})}});
        // Held by its own reference before the load, so the material can still be examined after
        // LoadTrackGraphics has regrouped the nodes.
        const boost::intrusive_ptr<video::CMaterial> m = material(fixture, "road_mesh");
        ASSERT_TRUE(m);
        setTextures(m, c.texture, nullptr);
        auto* road = new scene::CEmptySceneNode(-1);
        road->setName("track_road_07");
        model->addChild(road);
        road->drop();
        // Moves the mesh node out of the fixture's scene and under the road node, so that the
        // track step meets the material below a child with a road name. This has to happen before
        // LoadTrackGraphics.
        road->addChild(fixture->getSceneNodeFromName("road_mesh"));
        s->LoadTrackGraphics();
        // One texture coordinate set: the plain road-specular technique; never on OpenGL ES 1.1.
        EXPECT_EQ(techniqueName(m, m->getSelectedTechnique()), es2() && c.switched ? "roadspecular_opaque" : "Default");
    }
}

// Registers materials that differ in effect name, techniques and textures, and checks two separate
// results: the pause technique kept in the map, and the entry in the sun lists.
TEST_P(TrackLookRules, RegistrationPicksThePauseTechniqueByRendererNameAndTheSunCandidates) {
    g_deviceDetailSettings.sunFlag = 1;
    struct Case {
        const char* node;
        const char* effect;
        std::vector<std::string> techniques;
        const char* textures[2];
        // Expected pause technique; "none" stands both for a material that isn't in the map and
        // for one stored with index 255.
        const char* pause;
        // Whether the material should be listed for the sun, on the shader driver and on a track
        // other than 6.
        bool sun;
    };
    const std::vector<std::string> all = {"Default", "col-tex-comb", "col-tex-comb-alpha", "road_lm"};
    // The effect's name picks the pause technique: "Glass_reflection" gets none although it offers
    // both, and "Leaf_alphatest" gets the alpha variant. For the sun, both samplers need a texture
    // and one of them a road name. "road_no_sun" has the two in swapped order and an upper-case
    // extension and still counts, "road_single" lacks the second texture, and "plain_pair" has no
    // road texture.
    const Case cases[] = {
        {"scenery", "Scenery", all, {"wall.tga", nullptr}, "col-tex-comb", false},
        {"glass", "Glass_reflection", all, {"wall.tga", nullptr}, "none", false},
        {"leaves", "Leaf_alphatest", all, {"wall.tga", nullptr}, "col-tex-comb-alpha", false},
        {"bare", "Bare", {"Default"}, {"wall.tga", nullptr}, "none", false},
        {"road", "Road", all, {"Alps_Quorvex.tga", "lightmap.tga"}, "col-tex-comb", true},
        {"road_single", "RoadSingle", all, {"ICE_Quorvex2.tga", nullptr}, "col-tex-comb", false},
        {"plain_pair", "PlainPair", all, {"wall.tga", "lightmap.tga"}, "col-tex-comb", false},
        {"road_no_sun", "RoadNoSun", {"Default", "col-tex-comb"}, {"lightmap.tga", "LA_road01.TGA"}, "col-tex-comb", true},
    };
    std::vector<Fixture> fixtures;
    for (const Case& c : cases) fixtures.push_back({c.node, fixtureEffect(c.effect, c.techniques)});
    // Track 6 gets the same materials as track 0 but must collect no sun materials.
    for (int track : {0, 6}) {
        SCOPED_TRACE(testing::Message() << "track " << track);
        // RegisterTrackMaterials isn't given a track, so the scene for the track has to be the
        // game's current one before the call.
        TrackScene* s = newScene(track);
        (void)s;
        collada::CRootSceneNode* root = buildScene(fixtures);
        // The textures have to be in place before the registration, because the sun rule goes by
        // their names.
        for (const Case& c : cases) setTextures(material(root, c.node), c.textures[0], c.textures[1]);
        // Emptied so that the counts below come from this registration alone.
        GetSunMaterialLists().Clear();
        MaterialInfoMap infos;
        RegisterTrackMaterials(root, infos);
        const SunMaterialLists& lists = GetSunMaterialLists();
        for (const Case& c : cases) {
            SCOPED_TRACE(c.node);
            const boost::intrusive_ptr<video::CMaterial> m = material(root, c.node);
            const auto it = infos.find(m);
            EXPECT_EQ(it == infos.end() ? "none" : techniqueName(m, it->second.pauseTechnique), c.pause);
            if (it != infos.end()) {
                EXPECT_EQ(techniqueName(m, it->second.normalTechnique), "Default");
                EXPECT_EQ(it->second.word, -1);
            }
            // The registration leaves the material on its own technique.
            EXPECT_EQ(techniqueName(m, m->getSelectedTechnique()), "Default");
            const bool listed = lists.Contains(m.get());
            EXPECT_EQ(listed, es2() && track != 6 && c.sun);
        }
        if (es2() && track != 6) {
            // The two are "road" and "road_no_sun", in the order of the nodes. The lists run in
            // parallel: one index gives a material, its own technique and its sun technique. The
            // second entry has 255 because its effect offers no "road_lm".
            ASSERT_EQ(lists.materials.size(), 2u);
            EXPECT_EQ(techniqueName(lists.materials[0], lists.ownTechniques[0]), "Default");
            EXPECT_EQ(techniqueName(lists.materials[0], lists.sunTechniques[0]), "road_lm");
            EXPECT_EQ(lists.sunTechniques[1], 255);
            // Met again on another technique: the first entry stays, once.
            lists.materials[0]->setTechnique(1);
            RegisterTrackMaterials(root, infos);
            ASSERT_EQ(lists.materials.size(), 2u);
            EXPECT_EQ(techniqueName(lists.materials[0], lists.ownTechniques[0]), "Default");
        } else {
            EXPECT_TRUE(lists.materials.empty());
        }
        // The registration also fills this global set, so it is emptied before the next track is
        // tried.
        GetSunCandidates().clear();
    }
}

TEST_P(TrackLookRules, TheFadeSetUpAppliesColoursFromRowElevenAndSwitchesTheSunMaterials) {
    g_deviceDetailSettings.sunFlag = 1;
    const std::vector<std::string> all = {"Default", "col-tex-comb", "road_lm"};
    // One row on each side of the limit at 11, from which the fade set-up shows its colours at
    // once.
    for (int row : {10, 12}) {
        SCOPED_TRACE(testing::Message() << "row " << row);
        g_deviceDetailSettings.deviceRow = row;
        newScene(0);
        GetSunMaterialLists().Clear();
        collada::CRootSceneNode* root =
            buildScene({{"road", fixtureEffect("Road", all)}, {"cloth", fixtureEffect("Cloth", all, false)}});
        const auto road = material(root, "road");
        const auto cloth = material(root, "cloth");
        setTextures(road, "Alps_Quorvex.tga", "lightmap.tga");
        setTextures(cloth, "wall.tga", nullptr);
        // The fade's colour: semantic 4 on the fixed-function driver when there is one, else 6.
        const video::CMaterialRenderer* r = road->getRenderer();
        const u16 env = r->getParameterIDBySemantic(video::ESPT_TEXTURE_ENV_COLOR);
        if (!es2()) ASSERT_NE(env, kNoParameter) << "the fixed-function pass binds its environment colour";
        const u16 colourId = !es2() ? env : r->getParameterIDBySemantic(video::ESPT_DIFFUSE_COLOR);
        ASSERT_NE(colourId, kNoParameter);
        // Read as floats whether the parameter holds floats or bytes.
        auto roadColour = [&] {
            video::SColorf c(0.f, 0.f, 0.f, 0.f);
            video::SColor b;
            // The first read fails when the parameter isn't a float colour; then it is read as
            // bytes and scaled, so 255 becomes 1.
            if (!road->getParameter(colourId, 0, c) && road->getParameter(colourId, 0, b))
                c = video::SColorf(b.getRed() / 255.f, b.getGreen() / 255.f, b.getBlue() / 255.f, b.getAlpha() / 255.f);
            return c;
        };
        const video::SColorf grey(0.25f, 0.25f, 0.25f, 0.25f);
        road->setParameterCvt(colourId, 0, grey);
        // Read back instead of taking 0.25 for granted: if the parameter holds bytes, the
        // conversion rounds, and 64 comes back as about 0.251.
        const float rest = roadColour().r;
        // The fixed-function pass has no tint: the plain material is the shader driver's case.
        const u16 tint = cloth->getRenderer()->getParameterID("tint");
        if (es2()) ASSERT_TRUE(cloth->setParameter(tint, 0, grey));
        // The log is searched below for a message from the sun switch, so earlier lines must be
        // gone.
        m_logger.clear();

        SceneColorFade fade;
        // Only the last root is given, so the materials collected are those of the fixture. Attach
        // does the whole set-up by itself: it registers the materials, applies the colours and
        // switches the sun materials.
        fade.Attach(nullptr, nullptr, nullptr, nullptr, root);
        EXPECT_EQ(GetMaterialInfoMap().count(road), 1u);
        // Rows 11 to 13 show the colours at time 0 at once (0.2 brighter on OpenGL ES 1.1). Below,
        // the shader driver's colour stays; the fixed-function one is the "env-color" that the
        // registration has set white.
        if (es2())
            EXPECT_FLOAT_EQ(roadColour().r, row >= 11 ? 1.f : rest);
        else
            EXPECT_FLOAT_EQ(roadColour().r, row >= 11 ? 1.2f : 1.f);
        // OpenGL ES 1.1: every collected material gets the alpha reference.
        if (const u16 ref = r->getParameterIDBySemantic(video::ESPT_ALPHA_REF); ref != kNoParameter) {
            // Starts at 0, which is also what the shader driver is expected to show; on OpenGL ES
            // 1.1 the set-up must have written 0.5.
            float alphaRef = 0.f;
            road->getParameter(ref, 0, alphaRef);
            EXPECT_FLOAT_EQ(alphaRef, es2() ? 0.f : 0.5f);
        }
        // On OpenGL ES 1.1 the plain material is expected in the separate fixed-function fade set,
        // on the shader driver not.
        EXPECT_EQ(GetFixedFadeMaterials().count(cloth), es2() ? 0u : 1u);
        // The sun candidate takes the sun technique with the noise texture; the set is emptied.
        EXPECT_EQ(techniqueName(road, road->getSelectedTechnique()), es2() ? "road_lm" : "Default");
        boost::intrusive_ptr<video::ITexture> noise;
        // The pointer stays null if nothing can be read, and the check below then counts as no
        // noise texture. That is the result expected on OpenGL ES 1.1.
        road->getParameter(road->getRenderer()->getParameterID("noise-sampler"), 0, noise);
        EXPECT_EQ(noise && std::string(noise->getName().c_str()).find("fakespec") != std::string::npos, es2());
        EXPECT_EQ(m_logger.contains("number of sets: 1"), es2());
        EXPECT_TRUE(GetSunCandidates().empty());

        // A fade over it all never touches the material without a colour parameter.
        fade.Start(1, 1, 0x808080u, 0x808080u, 0x808080u);
        // Runs the fade before the reset, so that the colour of 1 checked below comes after a fade
        // to grey and isn't just left over from Attach.
        fade.Step(5, true);
        ResetFadeMaterialColours();
        EXPECT_FLOAT_EQ(roadColour().r, 1.f);
        if (es2()) EXPECT_EQ(colour(cloth, "tint"), grey);
        // Both collections are global and keep the materials of this round, so they are emptied
        // before the next row registers its own.
        GetMaterialInfoMap().clear();
        GetFixedFadeMaterials().clear();
    }
}

// Runs the suite with OpenGL ES 2.0 first and then 1.1; the function turns the parameter into a
// readable ending for the test names.
INSTANTIATE_TEST_SUITE_P(Drivers, TrackLookRules, ::testing::Values(1, 0),
                         [](const ::testing::TestParamInfo<int>& info) { return info.param == 1 ? "ES2" : "ES1"; });

// The sample track raced: the sun materials at the screen's edge, the flare behind the
// mountains, and the split-screen view fade through the frame drawing.
class TrackLookRace : public RaceGameTest, public ::testing::WithParamInterface<int> {
protected:
    // Set before the base class starts the game, as in the suite above.
    TrackLookRace() {
        driverType = GetParam();
        realES1 = true;
    }
    void SetUp() override {
        RaceGameTest::SetUp();
        m_settings = g_deviceDetailSettings;
        // A fatal failure inside LoadRace returns only from LoadRace; the wrapper makes it stop
        // the set-up here too, before a test uses a race that isn't there.
        ASSERT_NO_FATAL_FAILURE(LoadRace(0));
    }
    void TearDown() override {
        // The lists hold references to materials, so they are emptied while the game and its
        // driver still exist.
        GetSunMaterialLists().Clear();
        g_deviceDetailSettings = m_settings;
        RaceGameTest::TearDown();
    }
    // Gives null when the scene manager isn't a CSceneManager or has no active camera, so the
    // tests check the result before use.
    scene::ICameraSceneNode* engineCamera() {
        auto* smgr = dynamic_cast<scene::CSceneManager*>(game->GetSceneManager());
        return smgr ? smgr->getActiveCamera() : nullptr;
    }
    DeviceDetailSettings m_settings;
};

// Puts the sun at points just inside, on and just outside the limits, and checks after each update
// which technique the material is on.
TEST_P(TrackLookRace, TheSunExactlyAtThreeQuartersToTheSideIsOffScreen) {
    g_deviceDetailSettings.sunFlag = 1;
    scene::ICameraSceneNode* camera = engineCamera();
    ASSERT_NE(camera, nullptr);
    // From the origin along +z with a projection whose x scale is exactly 1: x = X / Z.
    const float fov = 2.f * std::atan(1.f);
    camera->setPosition(vector3df(0.f, 0.f, 0.f));
    camera->setTarget(vector3df(0.f, 0.f, 1.f));
    camera->setUpVector(vector3df(0.f, 1.f, 0.f));
    camera->setFOV(fov);
    // The field of view is 90 degrees. The y scale is 1 / tan(fov / 2), and dividing it by an
    // aspect ratio of the same value gives an x scale of 1 even if the tangent is rounded. A sun
    // at X = 750, Z = 1000 then lands at 0.75, right on the limit.
    camera->setAspectRatio(1.f / std::tan(fov / 2.f));
    camera->updateAbsolutePosition();
    // Comes after the position update, as the view matrix is made from the camera's absolute
    // position.
    camera->recalculateViewMatrix();
    // A track model material with its pause technique stands in for a road material.
    boost::intrusive_ptr<collada::CRootSceneNode> model =
        collada::CColladaDatabase::constructScene("Alps.bdae", game->GetDevice()->getVideoDriver(), nullptr, nullptr);
    ASSERT_TRUE(model);
    MaterialInfoMap infos;
    RegisterTrackMaterials(model.get(), infos);
    boost::intrusive_ptr<video::CMaterial> m;
    // Any material with a pause technique will do, as the test needs one with a second technique
    // to switch to; the last one met is used.
    for (const auto& [material, info] : infos)
        if (info.pauseTechnique != 255) m = material;
    ASSERT_TRUE(m);
    const uint8_t own = m->getSelectedTechnique();
    const uint8_t sun = infos.at(m).pauseTechnique;
    SunMaterialLists& lists = GetSunMaterialLists();
    // The lists are filled by hand, with one entry in each, because they are read in parallel by
    // index.
    lists.Clear();
    lists.materials.push_back(m);
    lists.ownTechniques.push_back(own);
    lists.sunTechniques.push_back(sun);
    // Cleared so that the sun's position alone decides the outcome.
    scene->m_bSunHidden = false;
    struct Case {
        vector3df sun;
        bool lit;
    };
    // To the side 0.749 is lit and 0.75 is not, on the left as on the right. Downwards the limit
    // lies at the screen's edge: 0.999 is lit, 1.001 is not. The last sun has X and Y at 0 but
    // stands behind the camera, so the depth has to be checked as well as the place on the screen.
    const Case cases[] = {
        {{749.f, 0.f, 1000.f}, true},  {{750.f, 0.f, 1000.f}, false},   {{-750.f, 0.f, 1000.f}, false},
        {{-749.f, 0.f, 1000.f}, true}, {{0.f, -999.f, 1000.f}, true},  {{0.f, -1001.f, 1000.f}, false},
        {{0.f, 0.f, -1000.f}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sun.X << ", " << c.sun.Y << ", " << c.sun.Z);
        scene->m_sunPosition = c.sun;
        // Puts the material back on its own technique, so a switch made in the case before can't
        // pass for a result of this one.
        m->setTechnique(own);
        scene->UpdateSunMaterials();
        EXPECT_EQ(m->getSelectedTechnique(), GetParam() == 1 && c.lit ? sun : own);
    }
    m->setTechnique(own);
}

// Moves only the sun and the hidden flag between cases, with the camera fixed above the first car,
// and reads the flare node's visibility after each update.
TEST_P(TrackLookRace, TheLensFlareHidesBehindTheMountains) {
    scene::ICameraSceneNode* camera = engineCamera();
    ASSERT_NE(camera, nullptr);
    RaceCar* car = scene->GetRaceCar(0);
    ASSERT_NE(car, nullptr);
    const vector3df eye = car->m_position + vector3df(0.f, 300.f, 0.f);
    camera->setPosition(eye);
    camera->updateAbsolutePosition();
    ASSERT_NE(scene->m_pLensFlareNode, nullptr);
    struct Case {
        const char* what;
        vector3df sun;
        // An input, copied to the scene's m_bSunHidden; the next field is the expected result.
        bool hidden;
        bool visible;
    };
    // The mountain ring stands far around the track; low on the horizon the sun is behind it.
    const Case cases[] = {
        {"overhead", eye + vector3df(1000.f, 400000.f, 0.f), false, true},
        {"low behind the mountains", eye + vector3df(400000.f, 500.f, 0.f), false, false},
        {"low behind the mountains, other side", eye + vector3df(0.f, 500.f, -400000.f), false, false},
        {"overhead on a track whose sun is hidden", eye + vector3df(1000.f, 400000.f, 0.f), true, false},
    };
    // The overhead sun is 400000 up and only 1000 aside, so almost straight above. The low one is
    // 500 up over a distance of 400000, about 0.07 degrees above the horizon. The last case
    // repeats the first one's position, so the hidden flag alone makes the difference.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scene->m_sunPosition = c.sun;
        scene->m_bSunHidden = c.hidden;
        scene->UpdateLensFlare();
        EXPECT_EQ(scene->m_pLensFlareNode->isVisible(), c.visible);
    }
    scene->m_bSunHidden = false;
}

// Goes through the link first, to show that the frame drawing and the test reach the same scene
// and car, and then draws twice: once with the fade requested and once without.
TEST_P(TrackLookRace, TheSplitScreenViewFadeRunsOnItsOwnFadeThroughTheFrameDrawing) {
    // The hook may be unset, so it is tested before it is called; an unset hook then fails as a
    // null link.
    ASSERT_EQ(GetFrameDrawHooks().scene ? GetFrameDrawHooks().scene() : nullptr, GetSceneFrameLink());
    FrameScene* link = GetSceneFrameLink();
    ASSERT_NE(link, nullptr);
    RaceCar* car = scene->GetRaceCar(0);
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(link->GetRaceCar(0), car);
    EXPECT_EQ(link->GetRaceCarCount(), 1);
    EXPECT_EQ(link->GetActiveCameraIndex(), scene->GetActiveCameraIndex());
    // Four different numbers, so a mix-up of the corners on the way in and out would show.
    const zorvik::core::recti view(10, 20, 50, 40);
    link->SetActiveViewport(view);
    zorvik::core::recti back;
    ASSERT_TRUE(link->GetActiveViewport(back));
    EXPECT_EQ(back, view);

    // The track-wide fade runs; the split-screen views stop it and drive fade 1 for view 0.
    scene->m_colorFades[0].Start(200, 1400, 0, 0, 0);
    // The car carries the request. The drawing answers it by starting the fade and setting
    // m_bViewFadeRunning, which the test reads back below.
    car->m_bViewFadeRequested = true;
    const int32_t views = game->m_nViewCount;
    // One view is enough for view 0; the former count is put back at the end.
    game->m_nViewCount = 1;
    game->RenderRaceViews();
    // Fade 0 was started with the same 200 and 1400 that fade 1 is expected to have, so this check
    // matters: it shows that the view's fade isn't the track-wide one still running.
    EXPECT_FALSE(scene->m_colorFades[0].m_bActive);
    // A reference, so the checks after the second drawing see the same fade in its new state.
    const SceneColorFade& fade = scene->m_colorFades[ViewFadeIndex(0)];
    EXPECT_EQ(ViewFadeIndex(0), 1);
    EXPECT_TRUE(car->m_bViewFadeRunning);
    EXPECT_TRUE(fade.m_bActive);
    EXPECT_EQ(fade.m_fadeInMs, 200);
    EXPECT_EQ(fade.m_fadeOutMs, 1400);
    // The cast to unsigned comes before the shifts, because a header word is a signed number and
    // its top bit may be set.
    const auto header = [](int w) { return static_cast<uint32_t>(TrackList::FindInstance()->GetHeaderWord(0, w)); };
    // The colours are packed one byte per channel: bits 16 to 23 hold the first channel and bits 0
    // to 7 the third. From 0x804020 the first would be 128 / 255, about 0.50, and the third 32 /
    // 255, about 0.13. The second colour is in the word after the first.
    EXPECT_FLOAT_EQ(fade.m_colourA[0], ((header(track::WORD_PAUSE_COLOR_A) >> 16) & 0xff) / 255.f);
    EXPECT_FLOAT_EQ(fade.m_colourB[2], (header(track::WORD_PAUSE_COLOR_A + 1) & 0xff) / 255.f);
    // The overlay shows only while the view draws.
    if (scene->m_pOverlayRoot) EXPECT_FALSE(scene->m_pOverlayRoot->isVisible());

    // With the request withdrawn, the next drawing has to stop the fade at once, although its 200
    // and 1400 ms have not been played out.
    car->m_bViewFadeRequested = false;
    game->RenderRaceViews();
    EXPECT_FALSE(car->m_bViewFadeRunning);
    EXPECT_FALSE(fade.m_bActive);
    game->m_nViewCount = views;
}

// Same two drivers and name endings as for the suite above.
INSTANTIATE_TEST_SUITE_P(Drivers, TrackLookRace, ::testing::Values(1, 0),
                         [](const ::testing::TestParamInfo<int>& info) { return info.param == 1 ? "ES2" : "ES1"; });

} // namespace track_look_rules_game_test
