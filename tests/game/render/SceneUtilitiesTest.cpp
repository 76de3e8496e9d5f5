// The shared scene, material and texture routines on small trees: light stripping, visibility,
// mesh lookup, technique and material swaps, colour parameters, texture swaps, debug shapes and
// textures with chosen sampling.
#include "GameSceneTestSupport.h"

#include "render/SceneUtilities.h"
#include "scene/CMeshSceneNode.h"
#include "video/CNullTexture.h"
#include "video/CTextureManager.h"
#include "zorvik/scene/ContentEffectsTestSupport.h"

#include <cmath>

namespace gamerender {
// Everything below stays inside this file when unity builds join test files.
namespace scene_utilities_test {
namespace {

// Codes that FindMeshSceneNode falls back on when the tree has no ESNT_MESH node: 'daem' before
// 'daes'.
const u32 kDaem = makeSceneNodeType('d', 'a', 'e', 'm');
const u32 kDaes = makeSceneNodeType('d', 'a', 'e', 's');

// A mesh node of the given type over a test mesh.
class TypedMeshNode : public CMeshSceneNode {
public:
    TypedMeshNode(const boost::intrusive_ptr<IMesh>& mesh, u32 type)
        : CMeshSceneNode(mesh, -1, vector3df(0.f, 0.f, 0.f), noRotation(), vector3df(1.f, 1.f, 1.f)), Type(type) {}
    // Reads the public field on each call, so a test can retype a node that is already in the tree
    // without detaching it.
    u32 getType() const override { return Type; }
    u32 Type;
};

// The materials made here share one Renderer, so parameter indexes follow the order of the
// shader's list for all of them: 0 texture, 1 diffuse, 2 ambient, 3 emission. The tests pass these
// indexes to getParameter and setParameter directly.
class SceneUtilitiesTest : public GameSceneFixture {
protected:
    void SetUp() override {
        // The base goes first because the shader and renderer below are made from its Driver.
        GameSceneFixture::SetUp();
        // Four techniques; a texture and a colour parameter of each kind.
        Shader = batchtest::makeBatchShader(Driver.get(), "UtilityShader", {EVA_POSITION},
                                            {{"Tex", ESPT_TEXTURE, ESPVT_SAMPLER2D},
                                             {"Diffuse", ESPT_DIFFUSE_COLOR, ESPVT_COLORF},
                                             {"Ambient", ESPT_AMBIENT_COLOR, ESPVT_FLOAT4},
                                             {"Emission", ESPT_EMISSION_COLOR, ESPVT_COLOR}});
        // The four render states are equal, so the techniques differ only by index. Four are
        // needed because two flags select indexes 0 to 3.
        Renderer = batchtest::makeRenderer(Driver.get(), "UtilityRenderer", Shader,
                                           {SRenderState(), SRenderState(), SRenderState(), SRenderState()});
        ASSERT_TRUE(Renderer);
        ASSERT_EQ(Renderer->getTechniqueCount(), 4u);
    }
    void TearDown() override {
        // The fixture gives up its own references before the base is torn down, so neither object
        // is held past that point by these members.
        Renderer = nullptr;
        Shader = nullptr;
        GameSceneFixture::TearDown();
    }
    boost::intrusive_ptr<CMaterial> material(const c8* name) { return CMaterial::allocate(Renderer, name); }
    // A mesh node of n buffers, each with its own material, under parent.
    TypedMeshNode* meshNode(ISceneNode* parent, u32 n, u32 type = ESNT_MESH) {
        auto mesh = adopt(new CTestMesh());
        for (u32 i = 0; i < n; ++i)
            mesh->add(makeTriangleBuffer(Driver.get()), material(("m" + std::to_string(i)).c_str()));
        // The new node starts with one reference and addChild takes another, so the drop leaves
        // the parent as owner. The returned pointer is borrowed and holds only while the node
        // stays in the tree.
        auto* node = new TypedMeshNode(mesh, type);
        parent->addChild(node);
        node->drop();
        return node;
    }
    boost::intrusive_ptr<ITexture> texture(const c8* name) {
        return Driver->getTextureManager()->addTexture2D(core::dimension2d<u32>(4, 4), name, EPF_R8G8B8A8, false);
    }
    // Reads parameter 0, the texture slot. The result of the lookup is ignored: t starts as null,
    // which is what the tests compare with when nothing is written to it.
    static boost::intrusive_ptr<ITexture> textureOf(const boost::intrusive_ptr<CMaterial>& m) {
        boost::intrusive_ptr<ITexture> t;
        m->getParameter(0, 0, t);
        return t;
    }

    boost::intrusive_ptr<IShader> Shader;
    boost::intrusive_ptr<CMaterialRenderer> Renderer;
};

TEST_F(SceneUtilitiesTest, LightRemovalVisitsEveryChildOnce) {
    TypedNode* top = addNode("top", -2000);
    auto light = [&](const std::string& name, ISceneNode* parent) {
        auto* n = new TypedNode(name, nullptr, ESNT_LIGHT, core::aabbox3df());
        parent->addChild(n);
        n->drop();
        return n;
    };
    // Two lights side by side: if removing l1 moved l2 into its place and the walk then stepped
    // on, l2 would be left behind.
    light("l1", top);
    light("l2", top);
    TypedNode* next = addNode("next", -2000, nullptr, top);
    light("l3", next);
    addNode("kept", -2000, nullptr, next);
    TypedNode* l4 = light("l4", top);
    // This node is not a light itself but hangs under l4, so it has to vanish together with its
    // parent.
    addNode("under a light", -2000, nullptr, l4);
    RemoveLightSceneNodes(top);
    std::vector<std::string> left;
    core::array<ISceneNode*> nodes;
    // The search includes the start node and lists parents before children, so the expected names
    // start with "top" and also fix the order of what is left.
    top->getSceneNodesFromType(ESNT_ANY, nodes);
    for (ISceneNode* n : nodes) left.push_back(n->getName());
    EXPECT_EQ(left, (std::vector<std::string>{"top", "next", "kept"}));
    // A null root has to be accepted; the check is simply that the call returns.
    RemoveLightSceneNodes(nullptr);
}

TEST_F(SceneUtilitiesTest, VisibilityAndMeshLookupWalkTheSubtree) {
    TypedNode* top = addNode("top", -2000);
    TypedNode* a = addNode("a", -2000, nullptr, top);
    // The tree is top with children a and collada, skinned under a, and plain under collada. The
    // mesh nodes thus sit at different depths, and the preferred type comes last in the walk.
    TypedMeshNode* skinned = meshNode(a, 1, kDaes);
    TypedMeshNode* collada = meshNode(top, 1, kDaem);
    TypedMeshNode* plain = meshNode(collada, 1, ESNT_MESH);
    SetVisibleRecursive(false, top);
    for (ISceneNode* n : {static_cast<ISceneNode*>(top), static_cast<ISceneNode*>(a), static_cast<ISceneNode*>(skinned),
                          static_cast<ISceneNode*>(plain)})
        EXPECT_FALSE(n->isVisible());
    SetVisibleRecursive(true, top);
    // The deepest node stands for the whole subtree here: it is visible again only if the call
    // passed through collada to reach it.
    EXPECT_TRUE(plain->isVisible());
    SetVisibleRecursive(true, nullptr);

    // A depth-first walk meets skinned and collada before plain, yet plain wins, so the type
    // outranks the place in the tree.
    EXPECT_EQ(FindMeshSceneNode(top), plain) << "'mesh' first, wherever it is";
    // Retyping the current winner takes it out of the choice while its children stay reachable,
    // which uncovers the next type in the order.
    plain->Type = ESNT_UNKNOWN;
    EXPECT_EQ(FindMeshSceneNode(top), collada) << "then 'daem'";
    collada->Type = ESNT_UNKNOWN;
    EXPECT_EQ(FindMeshSceneNode(top), skinned) << "then 'daes'";
    skinned->Type = ESNT_UNKNOWN;
    EXPECT_EQ(FindMeshSceneNode(top), nullptr);
    EXPECT_EQ(FindMeshSceneNode(nullptr), nullptr);
}

TEST_F(SceneUtilitiesTest, TechniquesSpareReflectionAndAlphaTestMaterials) {
    // Starts with no buffers so that the four named materials added below get indexes 0 to 3, with
    // the ordinary "body" at 0.
    TypedMeshNode* node = meshNode(Smgr->Root, 0);
    auto mesh = boost::static_pointer_cast<CTestMesh>(node->getMesh());
    for (const char* name : {"body", "glass_reflection", "leaves_alphatest_2", "_reflectionX"})
        mesh->add(makeTriangleBuffer(Driver.get()), material(name));
    // First adds 1 and Second adds 2, so both give technique 3. The closing case with neither flag
    // expects 0 after 3, which shows that the technique is set anew each time and not only raised.
    const struct {
        bool First, Second;
        u8 Technique;
    } cases[] = {{true, false, 1}, {false, true, 2}, {true, true, 3}, {false, false, 0}};
    for (const auto& c : cases) {
        SetNodeMaterialsTechnique(node, c.First, c.Second);
        EXPECT_EQ(mesh->Materials[0]->getTechnique(), c.Technique);
        // The marker can stand at the end, in the middle or at the start of the name, and each
        // such material keeps technique 0 throughout.
        for (size_t i = 1; i < 4; ++i)
            EXPECT_EQ(mesh->Materials[i]->getTechnique(), 0) << mesh->Materials[i]->getName().c_str();
    }
    SetNodeMaterialsTechnique(nullptr, true, true);
}

TEST_F(SceneUtilitiesTest, MaterialSwapsReachEveryNestedMeshNode) {
    TypedMeshNode* outer = meshNode(Smgr->Root, 2);
    // A node without a mesh between the two mesh nodes: the walk must go on through it to reach
    // inner.
    TypedNode* plainNode = addNode("plain", -2000, nullptr, outer);
    TypedMeshNode* inner = meshNode(plainNode, 2, kDaem);
    auto outerMesh = boost::static_pointer_cast<CTestMesh>(outer->getMesh());
    auto innerMesh = boost::static_pointer_cast<CTestMesh>(inner->getMesh());
    // This reference keeps the old material alive while the swap takes it out of both meshes, as
    // ReplaceNodeMaterial gets only a raw pointer to it.
    const boost::intrusive_ptr<CMaterial> old = outerMesh->Materials[1];
    // The old material now sits at buffer 1 of the outer mesh and buffer 0 of the inner one, so a
    // swap that went by buffer index instead of by material would fail.
    innerMesh->Materials[0] = old;
    const boost::intrusive_ptr<CMaterial> untouched = outerMesh->Materials[0];
    auto replacement = material("new");
    ReplaceNodeMaterial(outer, replacement, old.get());
    EXPECT_EQ(outerMesh->Materials[0], untouched);
    EXPECT_EQ(outerMesh->Materials[1], replacement);
    EXPECT_EQ(innerMesh->Materials[0], replacement);
    EXPECT_NE(innerMesh->Materials[1], replacement);

    // Unlike the swap above, this call names no old material, so every buffer of both meshes must
    // end up with the new one.
    auto all = material("all");
    SetNodeMaterialRecursive(outer, all);
    for (const auto& m : outerMesh->Materials) EXPECT_EQ(m, all);
    for (const auto& m : innerMesh->Materials) EXPECT_EQ(m, all);
}

TEST_F(SceneUtilitiesTest, ColourParametersTakeTheirTypesForm) {
    auto m = material("c");
    const float colour[4] = {0.5f, 1.0f, 0.25f, 0.999f}; // alpha, red, green, blue
    // The four-float form keeps full precision and only moves alpha from the front to the back:
    // {0.5, 1, 0.25, 0.999} is stored as (1, 0.25, 0.999, 0.5).
    SetMaterialColorParameter(colour, m.get(), ESPT_AMBIENT_COLOR);
    core::vector4df float4;
    ASSERT_TRUE(m->getParameter(2, 0, float4));
    EXPECT_EQ(float4, core::vector4df(1.0f, 0.25f, 0.999f, 0.5f));

    // In bytes, 0.25 x 255 = 63.75 becomes 63, 0.999 x 255 = 254.745 becomes 254 and 0.5 x 255 =
    // 127.5 becomes 127. Rounding would give 64, 255 and 128.
    SetMaterialColorParameter(colour, m.get(), ESPT_EMISSION_COLOR);
    SColor bytes;
    ASSERT_TRUE(m->getParameter(3, 0, bytes));
    EXPECT_EQ(bytes, SColor(255, 63, 254, 127)) << "x 255, truncated";

    // The float colour goes through the same truncated bytes, so green comes back as 63 / 255,
    // about 0.247, and not as the 0.25 passed in.
    SetMaterialColorParameter(colour, m.get(), ESPT_DIFFUSE_COLOR);
    SColorf floats;
    ASSERT_TRUE(m->getParameter(1, 0, floats));
    EXPECT_NEAR(floats.r, 1.0f, 1e-6f);
    EXPECT_NEAR(floats.g, 63.f / 255.f, 1e-6f);
    EXPECT_NEAR(floats.b, 254.f / 255.f, 1e-6f);
    EXPECT_NEAR(floats.a, 127.f / 255.f, 1e-6f);

    // A semantic the renderer lacks changes nothing.
    auto before = m->getSortKey();
    // The sort key stands in for the material's state: it has to be the same before and after the
    // call.
    SetMaterialColorParameter(colour, m.get(), ESPT_SPECULAR_COLOR);
    EXPECT_EQ(m->getSortKey(), before);
    SetMaterialColorParameter(colour, nullptr, ESPT_DIFFUSE_COLOR);

    // -1 means not found, both for an unknown name and for a null renderer, so callers must test
    // for it before using the result as an index.
    EXPECT_EQ(GetTechniqueIndexByName(Renderer.get(), "missing"), -1);
    EXPECT_EQ(GetTechniqueIndexByName(nullptr, "x"), -1);
}

TEST_F(SceneUtilitiesTest, TextureSwapsFollowTheOldTexturesName) {
    TypedMeshNode* node = meshNode(Smgr->Root, 4, kDaem);
    TypedMeshNode* child = meshNode(node, 1);
    auto mesh = boost::static_pointer_cast<CTestMesh>(node->getMesh());
    auto childMesh = boost::static_pointer_cast<CTestMesh>(child->getMesh());
    auto road = texture("road"), grass = texture("grass"), fresh = texture("fresh");
    // Buffer 0 road, 1 grass, 2 none, 3 none; the child's road.
    mesh->Materials[0]->setParameter(0, 0, road);
    mesh->Materials[1]->setParameter(0, 0, grass);
    childMesh->Materials[0]->setParameter(0, 0, road);
    // A texture of the same name but another object counts as the old one.
    auto namesake = adopt<ITexture>(new CNullTexture("road", Driver.get(), STextureDesc()));

    // Passes the namesake, which no material holds, so road can only be matched by its name. Grass
    // stays because its name differs.
    ReplaceNodeTexture(node, namesake.get(), fresh);
    EXPECT_EQ(textureOf(mesh->Materials[0]), fresh);
    EXPECT_EQ(textureOf(mesh->Materials[1]), grass);
    EXPECT_EQ(textureOf(mesh->Materials[2]), fresh) << "a material without texture takes the new one";
    EXPECT_EQ(textureOf(childMesh->Materials[0]), fresh);

    // With a null old texture there is no name to compare, so grass is replaced too, and all four
    // buffers hold road.
    ReplaceNodeTexture(node, nullptr, road);
    for (const auto& m : mesh->Materials) EXPECT_EQ(textureOf(m), road) << "a null old texture replaces every one";
    SetNodeTextureRecursive(node, grass);
    EXPECT_EQ(textureOf(childMesh->Materials[0]), grass);

    // The 'mesh' child comes before its 'daem' parent.
    SetMeshNodeTexture(Smgr->Root, fresh);
    // Only the node that FindMeshSceneNode's order prefers is changed, so the 'daem' parent keeps
    // the grass set just before.
    EXPECT_EQ(textureOf(childMesh->Materials[0]), fresh);
    EXPECT_EQ(textureOf(mesh->Materials[0]), grass);
    TypedNode* bare = addNode("bare", -2000);
    SetMeshNodeTexture(bare, fresh); // no mesh node: nothing happens
    SetMeshNodeTexture(nullptr, fresh);
}

// Adds the effect content that the built-in colour material needs; the plain fixture has only the
// test's own renderer.
class SceneUtilitiesBuiltInTest : public SceneUtilitiesTest {
protected:
    void SetUp() override {
        SceneUtilitiesTest::SetUp();
        Effects =
            std::make_unique<scenetest::CContentEffects>(Folder, std::initializer_list<const char*>{"DefaultEffects"});
    }
    void TearDown() override {
        // Effects is let go after the base teardown, not before it, so it is still in place while
        // the scene is taken down.
        SceneUtilitiesTest::TearDown();
        Effects.reset();
    }
    // The built-in colour material of a node's mesh buffer 0, as red, green, blue, alpha.
    static SColorf diffuseOf(ISceneNode* node) {
        // Pass mesh nodes only: the result of the cast is used without a check.
        auto* meshNode = dynamic_cast<IMeshSceneNode*>(node);
        boost::intrusive_ptr<CMaterial> m = meshNode->getMesh()->getMaterial(0);
        // The start value lies outside the colour range, so a missing material or parameter fails
        // the comparisons instead of passing for black.
        SColorf c(-1.f, -1.f, -1.f, -1.f);
        // The index is looked up by semantic because the built-in renderer has its own parameter
        // list, and the fixed indexes of the test shader do not apply.
        if (m) m->getParameter(m->getRenderer()->getParameterIDBySemantic(ESPT_DIFFUSE_COLOR), 0, c);
        return c;
    }
    // Declared before Effects, which is built from it, so the folder is also destroyed after it.
    qxtest::TempDir Folder;
    std::unique_ptr<scenetest::CContentEffects> Effects;
};

TEST_F(SceneUtilitiesBuiltInTest, DebugShapesAreColouredAndPlaced) {
    // Alpha comes first, as in the other colour arrays: this is opaque red, not yellow.
    const float red[4] = {1.f, 1.f, 0.f, 0.f};
    auto colour = CreateColorMaterial(red);
    ASSERT_TRUE(colour);
    EXPECT_STREQ(colour->getRenderer()->getName(), "Unlit Non Textured Blend Material Color");

    TypedNode* parent = addNode("parent", -2000);
    ISceneNode* sphere = AddSphereSceneNode(vector3df(1.f, 2.f, 3.f), 25.f, parent, red);
    ASSERT_NE(sphere, nullptr);
    EXPECT_EQ(sphere->getParent(), parent);
    EXPECT_TRUE(sphere->getPosition().equals(vector3df(1.f, 2.f, 3.f)));
    // A size of 25 gives a scale of 5 on each axis.
    EXPECT_TRUE(sphere->getScale().equals(vector3df(5.f, 5.f, 5.f)));
    const SColorf c = diffuseOf(sphere);
    EXPECT_FLOAT_EQ(c.r, 1.f);
    EXPECT_FLOAT_EQ(c.g, 0.f);
    EXPECT_FLOAT_EQ(c.a, 1.f);

    // The box is off centre but measures 4 on each axis (3 - -1, 2 - -2, 1 - -3), and the cube's
    // scale must equal those extents, not the corner values.
    const core::aabbox3df box(-1.f, -2.f, -3.f, 3.f, 2.f, 1.f);
    const f32 pi = 3.14159265f;
    // The null parent puts the cube under the root node, and the null colour has to be accepted as
    // well.
    ISceneNode* cube = AddCubeSceneNode(vector3df(4.f, 5.f, 6.f), vector3df(pi / 2, 0.f, 0.f), box, nullptr, nullptr);
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->getParent(), Smgr->getRootSceneNode());
    EXPECT_TRUE(cube->getScale().equals(vector3df(4.f, 4.f, 4.f)));
    // The rotation is given in radians. A quarter turn about X has a half angle of 45 degrees, so
    // X and W are both the square root of 0.5.
    const core::quaternion q = cube->getRotation();
    EXPECT_NEAR(q.X, std::sqrt(0.5f), 1e-6f);
    EXPECT_NEAR(q.W, std::sqrt(0.5f), 1e-6f);
    EXPECT_NEAR(q.Y, 0.f, 1e-6f);
    // Half angles (0.3, 0.2, 0.1) against the formula.
    ISceneNode* turned = AddCubeSceneNode(vector3df(), vector3df(0.6f, 0.4f, 0.2f), box, nullptr, nullptr);
    // Three different angles make a swapped axis or a wrong order of turns show up, which the
    // single-axis turn above cannot do.
    const f64 sr = std::sin(0.3), cr = std::cos(0.3), sp = std::sin(0.2), cp = std::cos(0.2), sy = std::sin(0.1),
              cy = std::cos(0.1);
    const core::quaternion t = turned->getRotation();
    EXPECT_NEAR(t.X, sr * cp * cy - cr * sp * sy, 1e-6);
    EXPECT_NEAR(t.Y, cr * sp * cy + sr * cp * sy, 1e-6);
    EXPECT_NEAR(t.Z, cr * cp * sy - sr * sp * cy, 1e-6);
    EXPECT_NEAR(t.W, cr * cp * cy + sr * sp * sy, 1e-6);
}

TEST_F(SceneUtilitiesTest, ShapesAndColourMaterialsNeedTheGameSceneManager) {
    // Constructing a second manager makes it the current one, although the fixture's own still
    // exists.
    auto other = adopt(new GameSceneManager(Driver.get(), nullptr, nullptr, nullptr));
    EXPECT_EQ(GetGameSceneManager(), other.get()) << "the latest one";
    // This drops the last reference. The current manager then becomes null and does not fall back
    // to the fixture's, so the helpers below have none to work with and must return null.
    other = nullptr;
    EXPECT_EQ(GetGameSceneManager(), nullptr);
    EXPECT_EQ(CreateColorMaterial(nullptr), nullptr);
    EXPECT_EQ(AddSphereSceneNode(vector3df(), 1.f, nullptr, nullptr), nullptr);
    EXPECT_EQ(CreateScreenTexture(4, 4, "s"), nullptr);
}

// A 4 x 4 32-bit TGA file.
std::string tgaFile() {
    // The 18-byte TGA header, zero but for type 2 (uncompressed true colour), the low bytes of
    // width and height, and 32 bits per pixel.
    std::string bytes(18, '\0');
    bytes[2] = 2;
    bytes[12] = 4;
    bytes[14] = 4;
    bytes[16] = 32;
    // All 64 pixel bytes are equal, so neither channel order nor row order matters.
    bytes += std::string(4 * 4 * 4, '\x7f');
    return bytes;
}

TEST_F(SceneUtilitiesTest, TexturesAreLoadedWithTheMipmapOptionAskedAndPutBack) {
    qxtest::TempDir folder;
    // In each case the option beforehand is the opposite of the mipmaps asked for, so the loader
    // has to change it and then restore it. A 4 x 4 texture with mipmaps has 3 levels (4, 2, 1);
    // with a single level, a mipmap minifying filter falls back to ETF_LINEAR.
    const struct {
        const char* Name;
        bool OptionBefore, Mipmaps;
        u32 MinFilter, MagFilter;
        u32 Levels, ExpectedMin, ExpectedMag;
    } cases[] = {
        {"mipmapped, trilinear", false, true, ETF_LINEAR_MIPMAP_LINEAR, ETF_LINEAR, 3, ETF_LINEAR_MIPMAP_LINEAR,
         ETF_LINEAR},
        {"one level keeps its filter", true, false, ETF_LINEAR_MIPMAP_LINEAR, ETF_NEAREST, 1, ETF_LINEAR, ETF_NEAREST},
        {"one level, plain filter", true, false, ETF_NEAREST, ETF_NEAREST, 1, ETF_NEAREST, ETF_NEAREST},
    };
    int i = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case has its own file name, so a texture loaded earlier cannot be handed back with
        // the earlier case's levels and filters.
        const std::string path = folder.file("t" + std::to_string(i++) + ".tga");
        qxtest::writeFileBytes(path, tgaFile());
        Driver->setOption(EDO_TEXTURE_MIPMAPS, c.OptionBefore);
        boost::intrusive_ptr<ITexture> t = GetTextureWithFilters(path.c_str(), c.Mipmaps, c.MinFilter, c.MagFilter);
        ASSERT_TRUE(t);
        EXPECT_EQ(Driver->getOption(EDO_TEXTURE_MIPMAPS), c.OptionBefore) << "the option is put back";
        EXPECT_EQ(t->getLevelCount(), c.Levels);
        EXPECT_EQ(t->getMinFilter(), c.ExpectedMin);
        EXPECT_EQ(t->getMagFilter(), c.ExpectedMag);
    }
    EXPECT_EQ(GetTextureWithFilters(folder.file("missing.tga").c_str(), false, 0, 0), nullptr);
}

TEST_F(SceneUtilitiesTest, ScreenTexturesClampWithoutMipmaps) {
    // Runs with the option on and off: the texture must have one level both times, and the option
    // must keep the value it had.
    for (bool option : {true, false}) {
        Driver->setOption(EDO_TEXTURE_MIPMAPS, option);
        boost::intrusive_ptr<ITexture> t = CreateScreenTexture(64, 64, "Screen");
        ASSERT_TRUE(t);
        EXPECT_EQ(Driver->getOption(EDO_TEXTURE_MIPMAPS), option);
        EXPECT_EQ(t->getLevelCount(), 1u);
        EXPECT_EQ(t->getPixelFormat(), EPF_R8G8B8A8);
        EXPECT_EQ(t->getWidth(), 64u);
        EXPECT_EQ(t->getHeight(), 64u);
        EXPECT_EQ(t->getWrapU(), ETC_CLAMP_TO_EDGE);
        EXPECT_EQ(t->getWrapV(), ETC_CLAMP_TO_EDGE);
        EXPECT_EQ(t->getWrapW(), ETC_CLAMP_TO_EDGE);
        // The new wrap mode must also be flagged as changed, not just readable from the texture.
        EXPECT_TRUE(t->getDirtyBits() & ETDB_WRAP_U);
    }
}

TEST_F(SceneUtilitiesTest, MemorySizeCountsThePlainFormatsOnly) {
    // An 8 x 8 texture has 64 pixels, so the sizes are 3 or 4 bytes times 64. Other formats report
    // 0 rather than their real size: R5G6B5 would take 128 bytes.
    const struct {
        E_PIXEL_FORMAT Format;
        u32 Bytes;
    } cases[] = {{EPF_R8G8B8, 3 * 64},
                 {EPF_A8R8G8B8, 4 * 64},
                 {EPF_B8G8R8A8, 4 * 64},
                 {EPF_R8G8B8A8, 4 * 64},
                 {EPF_R5G6B5, 0},
                 {EPF_L8, 0},
                 {EPF_COMPRESSED_RGBA_PVRTC_4BPP, 0},
                 {EPF_COMPRESSED_RGB_S3TC_DXT1, 0}};
    for (const auto& c : cases) {
        STextureDesc desc;
        desc.Format = c.Format;
        desc.Width = 8;
        desc.Height = 8;
        auto t = adopt<ITexture>(new CNullTexture("m", Driver.get(), desc));
        EXPECT_EQ(GetTextureMemorySize(t.get()), c.Bytes) << c.Format;
    }
    // A null texture counts as 0 bytes.
    EXPECT_EQ(GetTextureMemorySize(nullptr), 0u);
}

} // namespace
}  // namespace scene_utilities_test
} // namespace gamerender
