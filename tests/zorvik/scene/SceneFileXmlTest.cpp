/*
 * Writes scene trees to XML in memory or in a named file, loads them again and compares trees,
 * element order, log lines and user data calls. Most tests build a tree in one manager, turn it
 * into text with saveToText and feed that text to loadFromText, often on a second manager from
 * newManager. Other tests hand-write the XML to reach unknown types, wrong roots and deep nesting.
 * RecordingUserData sits on both sides: it supplies data blocks while saving and notes the calls
 * made while loading.
 */
#include "SceneFactoryTestSupport.h"

#include "CAttributes.h"
#include "CMemoryWriteFile.h"
#include "IReadFile.h"
#include "IXMLReader.h"
#include "scene/CLightSceneNode.h"
#include "scene/ICameraSceneNode.h"
#include "scene/IParticleSystemSceneNode.h"
#include "scene/ISceneNodeAnimator.h"
#include "scene/ISceneNodeAnimatorFactory.h"
#include "scene/ISceneUserDataHandler.h"
#include "scene/CSceneNodeAnimatorRotation.h"
#include "support/TestSupport.h"
#include "zorvikString.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

// Everything below stays inside this file when unity builds join test files.
namespace scene_file_xml_test {

using namespace factorytest;

namespace {

// Returns the raw bytes of the file, which hold four-byte characters and so contain zero bytes;
// the size must go into the string constructor or the text would end at the first zero. The check
// is EXPECT because ASSERT cannot be used in a function that returns a value.
std::string saveToText(CSceneManager* smgr, ISceneUserDataHandler* handler = nullptr) {
    auto file = adopt(new io::CMemoryWriteFile());
    EXPECT_TRUE(smgr->saveScene(file.get(), handler));
    return std::string(reinterpret_cast<const char*>(file->getData()), static_cast<std::size_t>(file->getSize()));
}

// The written wide characters cut to bytes, for readable comparisons.
std::string narrowText(const std::string& text) {
    // The first four-byte unit is skipped, then the first byte of each further unit is kept, which
    // is the low byte of the character on a little-endian machine. Twelve bytes thus give two
    // characters, from offsets 4 and 8, and an incomplete unit at the end is dropped.
    std::string out;
    for (std::size_t i = 4; i + 4 <= text.size(); i += 4) out.push_back(text[i]);
    return out;
}

bool loadFromText(CSceneManager* smgr, const std::string& text, ISceneUserDataHandler* handler = nullptr) {
    // The result goes back unchecked, so each caller chooses between stopping the test and going
    // on.
    auto file = adopt(io::createMemoryReadFile(text.data(), static_cast<s32>(text.size()), "scene.xml", false));
    return smgr->loadScene(file.get(), handler);
}

// The elements of a written file outside the attribute blocks, one line each, indented by
// depth; "node" elements show their type.
std::string outline(const std::string& text) {
    auto file = adopt(io::createMemoryReadFile(text.data(), static_cast<s32>(text.size()), "scene.xml", false));
    auto reader = adopt(io::createXMLReader(file.get()));
    std::string out;
    int depth = 0;
    // Counts the open elements from an "attributes" element inward. The element itself raises the
    // count to 1 after it has been printed, a value inside raises it to 2, and the two ends bring
    // it back to 0, so the next sibling is printed again.
    int insideBlock = 0;
    while (reader->read()) {
        const std::wstring name = reader->getNodeName();
        if (reader->getNodeType() == io::EXN_ELEMENT) {
            if (insideBlock == 0) {
                out += std::string(static_cast<std::size_t>(depth) * 2, ' ') + core::stringw2stringc(name.c_str()).c_str();
                if (name == L"node")
                    out += std::string("[") + core::stringw2stringc(reader->getAttributeValueSafe(L"type")).c_str() + "]";
                out += "\n";
            }
            if (insideBlock > 0 || name == L"attributes") ++insideBlock;
            // Each start must be matched by an end event, also for elements without a body, or the
            // indent would drift to the right for the rest of the file.
            ++depth;
        } else if (reader->getNodeType() == io::EXN_ELEMENT_END) {
            --depth;
            if (insideBlock > 0) --insideBlock;
        }
    }
    return out;
}

// Gives every node named in Owners a block of its own and records every call.
class RecordingUserData : public ISceneUserDataHandler {
public:
    void onCreateNode(ISceneNode* node) override { Created.push_back(node->getName()); }
    void onReadUserData(ISceneNode* node, io::IAttributes* userData) override {
        // Joins node name, owner and weight, so a block read back into the wrong node shows as two
        // different names, while a right one reads "box=box/3".
        Read.push_back(std::string(node->getName()) + "=" + userData->getString("Owner").c_str() + "/" +
                       std::to_string(userData->getInt("Weight")));
    }
    // Returns a block with the reference from new and keeps none itself, so the caller has to
    // release it. Null means the node has no data, and then no userData element is written for it.
    io::IAttributes* createUserData(ISceneNode* node) override {
        const std::string name = node->getName();
        for (const std::string& owner : Owners) {
            if (owner != name) continue;
            auto* block = new io::CAttributes();
            block->addString("Owner", name.c_str(), false);
            // The weight is the length of the name, 3 for "box", which gives each owner a number
            // the test can work out.
            block->addInt("Weight", static_cast<s32>(name.size()), false);
            ++Handed;
            return block;
        }
        return nullptr;
    }
    std::vector<std::string> Owners;
    std::vector<std::string> Created;
    std::vector<std::string> Read;
    int Handed = 0;
};

// With no parent the node goes under the manager's root. The tree holds the node, so the returned
// pointer is borrowed.
ISceneNode* addNamed(CSceneManager* smgr, const char* type, const char* name, ISceneNode* parent = nullptr) {
    ISceneNode* node = smgr->addSceneNode(type, parent);
    EXPECT_NE(node, nullptr) << type;
    if (node) node->setName(name);
    return node;
}

// createAnimator attaches the animator to the target and also hands a reference to the caller; the
// drop leaves the target as its owner. A failed ASSERT leaves this helper but not the test that
// called it.
void addAnimator(CSceneManager* smgr, const char* type, ISceneNode* target) {
    ISceneNodeAnimator* animator = smgr->AnimatorFactories[0]->createAnimator(type, target);
    ASSERT_NE(animator, nullptr) << type;
    animator->drop();
}

// A scene with most node kinds, animators on several levels and application data.
void buildScene(CSceneManager* smgr) {
    // Name, id and ambient light of the root travel in the attribute block of the scene element
    // itself, so they are set here to values the load test can recognise.
    smgr->Root->setName("world");
    smgr->Root->setID(7);
    smgr->AmbientLight = video::SColorf(0.25f, 0.5f, 0.75f, 1.f);

    ISceneNode* a = addNamed(smgr, "empty", "a");
    a->setID(1);
    a->setPosition(core::vector3df(1.f, 2.f, 3.f));
    // Rotation goes in before flyStraight; the load test expects them as front and back of the
    // list, which shows that the file keeps animator order.
    addAnimator(smgr, "rotation", a);
    addAnimator(smgr, "flyStraight", a);
    ISceneNode* lamp = addNamed(smgr, "light", "lamp", a);
    lamp->setPosition(core::vector3df(0.f, 10.f, 0.f));
    // The default radius (the largest float) does not survive the attribute text with an exponent.
    static_cast<CLightSceneNode*>(lamp)->getLight().Radius = 250.f;
    ISceneNode* box = addNamed(smgr, "mesh", "box", a);
    box->setScale(core::vector3df(2.f, 2.f, 2.f));
    addAnimator(smgr, "flyCircle", box);
    addNamed(smgr, "camera", "cam");
    ISceneNode* dummy = addNamed(smgr, "dummyTransformation", "dummy");
    ISceneNode* path = addNamed(smgr, "mesh", "path", dummy);
    addAnimator(smgr, "followSpline", path);
    addAnimator(smgr, "texture", path);
    addNamed(smgr, "skyBox", "sky");
    addNamed(smgr, "text", "label");
    addNamed(smgr, "billBoard", "sprite");
    addNamed(smgr, "animatedMesh", "puppet");
    // A particle system with a box emitter and the affectors that keep their values in the file.
    auto* smoke = dynamic_cast<IParticleSystemSceneNode*>(addNamed(smgr, "particleSystem", "smoke"));
    ASSERT_NE(smoke, nullptr);
    // The 30 is the upper particle rate that is read back after loading. The emitter comes with a
    // reference of its own, and once setEmitter has taken another, the drop below leaves it to the
    // particle system.
    IParticleEmitter* emitter = smoke->createBoxEmitter({-1.f, 0.f, -2.f, 1.f, 4.f, 2.f}, {0.f, 0.02f, 0.f}, 6, 30,
                                                        video::SColor(10, 20, 30, 255),
                                                        video::SColor(200, 210, 220, 128), 800, 1600, 15);
    smoke->setEmitter(emitter);
    emitter->drop();
    IParticleAffector* affectors[] = {smoke->createGravityAffector({0.f, -0.02f, 0.f}, 700),
                                      smoke->createSizeAffector(2.f, 10.f, 100, 300)};
    for (IParticleAffector* affector : affectors) {
        smoke->addAffector(affector);
        affector->drop();
    }
}

// Lists a node before its children and siblings in list order, so two lists compare both the names
// and the order. An unnamed root contributes an empty string at the front.
std::vector<std::string> namesInPreOrder(ISceneNode* node) {
    std::vector<std::string> names{node->getName()};
    for (ISceneNode* child : node->getChildren())
        for (const std::string& n : namesInPreOrder(child)) names.push_back(n);
    return names;
}

} // namespace

// Saves a full scene, loads it into a second manager, checks chosen values there and saves again.
// The second text must equal the first byte for byte, so an attribute that is written but not read
// back shows up even if no single check names it.
TEST(SceneFileXml, SaveLoadSaveKeepsTheWholeScene) {
    ManagerFixture f;
    buildScene(f.smgr.get());
    auto writeData = adopt(new RecordingUserData());
    writeData->Owners = {"a", "box", "world"};
    const std::string first = saveToText(f.smgr.get(), writeData.get());
    // One block for each of the three owners. "world" is the root, so the root is asked for user
    // data too.
    EXPECT_EQ(writeData->Handed, 3);

    auto copy = f.newManager();
    auto readData = adopt(new RecordingUserData());
    // The load does not need the owners; the second save below does, as it must write the same
    // blocks as the first.
    readData->Owners = writeData->Owners;
    ASSERT_TRUE(loadFromText(copy.get(), first, readData.get()));

    EXPECT_EQ(namesInPreOrder(copy->Root), namesInPreOrder(f.smgr->Root));
    EXPECT_EQ(copy->Root->getID(), 7);
    EXPECT_EQ(copy->AmbientLight, f.smgr->AmbientLight);
    ISceneNode* a = copy->getSceneNodeFromName("a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->getID(), 1);
    EXPECT_EQ(a->getPosition(), core::vector3df(1.f, 2.f, 3.f));
    ASSERT_EQ(a->getAnimators().size(), 2u);
    EXPECT_EQ(a->getAnimators().front()->getType(), ESNAT_ROTATION);
    EXPECT_EQ(a->getAnimators().back()->getType(), ESNAT_FLY_STRAIGHT);
    EXPECT_EQ(copy->getSceneNodeFromName("box")->getType(), ESNT_MESH);
    EXPECT_EQ(copy->getSceneNodeFromName("box")->getScale(), core::vector3df(2.f, 2.f, 2.f));
    EXPECT_EQ(copy->getSceneNodeFromName("path")->getAnimators().size(), 2u);
    EXPECT_EQ(copy->getActiveCamera(), copy->getSceneNodeFromName("cam")) << "a loaded camera becomes active";
    // User data stands before the child nodes in an element, so it is read from the top down: the
    // root, then "a", then "box" below it. This is the reverse of the onCreateNode calls, which
    // come children first.
    EXPECT_EQ(readData->Read, (std::vector<std::string>{"world=world/5", "a=a/1", "box=box/3"}));
    auto* smoke = dynamic_cast<IParticleSystemSceneNode*>(copy->getSceneNodeFromName("smoke"));
    ASSERT_NE(smoke, nullptr);
    ASSERT_NE(smoke->getEmitter(), nullptr);
    EXPECT_EQ(smoke->getEmitter()->getType(), EPET_BOX);
    EXPECT_EQ(smoke->getEmitter()->getMaxParticlesPerSecond(), 30u);

    const std::string second = saveToText(copy.get(), readData.get());
    // Line by line first, so a difference shows where it is.
    std::vector<std::string> firstLines, secondLines;
    for (std::vector<std::string>* lines : {&firstLines, &secondLines}) {
        const std::string text = narrowText(lines == &firstLines ? first : second);
        std::size_t start = 0;
        // Cuts at each carriage return. Text after the last one is not collected, but the
        // comparison of the whole texts at the end covers it.
        for (std::size_t end; (end = text.find('\r', start)) != std::string::npos; start = end + 1)
            lines->push_back(text.substr(start, end - start));
    }
    // The counts must agree first, because the loop below indexes the second list by the size of
    // the first.
    ASSERT_EQ(secondLines.size(), firstLines.size());
    for (std::size_t i = 0; i < firstLines.size(); ++i) ASSERT_EQ(secondLines[i], firstLines[i]) << "line " << i;
    // Compares all bytes, also the upper ones narrowText cuts away. Comparing inside EXPECT_TRUE
    // keeps a failure from printing both texts in full.
    EXPECT_TRUE(second == first);
}

// "box" has every kind of part, which fixes the order: attributes, materials, animators, user
// data, then child nodes. "leaf" and "bare" show that parts with nothing in them leave no element
// behind.
TEST(SceneFileXml, WritesElementsInTheirOrder) {
    ManagerFixture f;
    ISceneNode* box = addNamed(f.smgr.get(), "cube", "box");
    addAnimator(f.smgr.get(), "rotation", box);
    addNamed(f.smgr.get(), "empty", "leaf", box);
    addNamed(f.smgr.get(), "mesh", "bare");
    auto data = adopt(new RecordingUserData());
    data->Owners = {"box"};

    const std::string text = saveToText(f.smgr.get(), data.get());
    EXPECT_EQ(outline(text), "velm_scene\n"
                             "  attributes\n"
                             "  node[mesh]\n"
                             "    attributes\n"
                             "    materials\n"
                             "    animators\n"
                             "      attributes\n"
                             "    userData\n"
                             "      attributes\n"
                             "    node[empty]\n"
                             "      attributes\n"
                             "  node[mesh]\n"
                             "    attributes\n");
    // A cube reports the type 'mesh', which the table names "mesh".

    // The animator block names the animator first, then holds its own attributes.
    auto file = adopt(io::createMemoryReadFile(text.data(), static_cast<s32>(text.size()), "scene.xml", false));
    // A second pass over the same text collects "name=value" pairs between the start and end of
    // the animators element. Elements without a name, such as the attribute block itself, are
    // passed over.
    auto reader = adopt(io::createXMLReader(file.get()));
    bool inAnimators = false;
    std::vector<std::wstring> names;
    while (reader->read()) {
        if (reader->getNodeType() == io::EXN_ELEMENT && std::wstring(reader->getNodeName()) == L"animators")
            inAnimators = true;
        else if (reader->getNodeType() == io::EXN_ELEMENT_END && std::wstring(reader->getNodeName()) == L"animators")
            break;
        else if (inAnimators && reader->getNodeType() == io::EXN_ELEMENT && reader->getAttributeValue(L"name"))
            names.push_back(std::wstring(reader->getAttributeValue(L"name")) + L"=" + reader->getAttributeValueSafe(L"value"));
    }
    ASSERT_GE(names.size(), 2u);
    EXPECT_EQ(names[0], L"Type=rotation");
    // rfind with start position 0 can match at the very front only, so this tests for a prefix and
    // leaves the rotation's value open.
    EXPECT_EQ(names[1].rfind(L"Rotation=", 0), 0u);
}

// "underHelper" is not a debug object itself, yet it goes missing from the file with its parent.
// Writing it without the parent would move it to another place in the tree on loading.
TEST(SceneFileXml, LeavesOutDebugObjectsWithTheirSubtrees) {
    ManagerFixture f;
    ISceneNode* helper = addNamed(f.smgr.get(), "empty", "helper");
    helper->setDebugObject(true);
    addNamed(f.smgr.get(), "light", "underHelper", helper);
    addNamed(f.smgr.get(), "empty", "kept");

    const std::string text = saveToText(f.smgr.get());
    EXPECT_EQ(outline(text), "velm_scene\n  attributes\n  node[empty]\n    attributes\n");

    auto copy = f.newManager();
    ASSERT_TRUE(loadFromText(copy.get(), text));
    ASSERT_EQ(copy->Root->getChildren().size(), 1u);
    EXPECT_STREQ(copy->Root->getChildren().front()->getName(), "kept");
}

TEST(SceneFileXml, LoadedNodesJoinTheExistingTreeInFileOrder) {
    ManagerFixture f;
    addNamed(f.smgr.get(), "empty", "first");
    addNamed(f.smgr.get(), "empty", "second");
    const std::string text = saveToText(f.smgr.get());

    // Loads into the manager that still holds the saved nodes. Loading does not clear the tree;
    // the new nodes are appended after the old ones, with no check for equal names.
    ASSERT_TRUE(loadFromText(f.smgr.get(), text));
    EXPECT_EQ(namesInPreOrder(f.smgr->Root),
              (std::vector<std::string>{"", "first", "second", "first", "second"}));
}

TEST(SceneFileXml, SkipsUnknownTypesAndLogsUnknownElements) {
    // The unknown type "teapot" loses its whole element, including the animator and the child
    // "orphan". The unknown element "gizmo" is logged but still read through, so "inside" ends up
    // under the root. On "kept", the materials block does not fit an empty node and the animator
    // "wobble" is not known; both are passed over.
    const std::string text =
        "<?xml version=\"1.0\"?>\n"
        "<velm_scene>\n"
        " <node type=\"teapot\">\n"
        "  <attributes><string name=\"Name\" value=\"lost\"/></attributes>\n"
        "  <animators><attributes><string name=\"Type\" value=\"rotation\"/></attributes></animators>\n"
        "  <node type=\"empty\"><attributes><string name=\"Name\" value=\"orphan\"/></attributes></node>\n"
        " </node>\n"
        " <gizmo><node type=\"empty\"><attributes><string name=\"Name\" value=\"inside\"/></attributes></node></gizmo>\n"
        " <node type=\"empty\"><attributes><string name=\"Name\" value=\"kept\"/></attributes>\n"
        "  <materials><attributes><int name=\"Ignored\" value=\"1\"/></attributes></materials>\n"
        "  <animators>\n"
        "   <attributes><string name=\"Type\" value=\"wobble\"/></attributes>\n"
        "   <attributes><string name=\"Type\" value=\"rotation\"/>"
        "<quaternion name=\"Rotation\" value=\"0.5, 0, 0, 0.5\"/></attributes>\n"
        "  </animators>\n"
        " </node>\n"
        "</velm_scene>\n";
    ManagerFixture f;
    // Must exist before the load, as it gathers the messages logged while it lives.
    qxtest::RecordingLogger log;
    ASSERT_TRUE(loadFromText(f.smgr.get(), text));

    EXPECT_EQ(namesInPreOrder(f.smgr->Root), (std::vector<std::string>{"", "inside", "kept"}));
    EXPECT_EQ(log.count("Could not create scene node of unknown type"), 1);
    EXPECT_EQ(log.count("Found unknown element in velm scene file"), 1);
    // Picks the lines by their text and not by position, so other messages in between do not
    // matter. The hint carries the type or element name from the file.
    for (const auto& line : log.lines()) {
        if (line.text == "Could not create scene node of unknown type") {
            EXPECT_EQ(line.hint, "teapot");
            EXPECT_EQ(line.level, 1);
        }
        if (line.text == "Found unknown element in velm scene file") {
            EXPECT_EQ(line.hint, "gizmo");
            EXPECT_EQ(line.level, 1);
        }
    }

    ISceneNode* kept = f.smgr->getSceneNodeFromName("kept");
    ASSERT_NE(kept, nullptr);
    ASSERT_EQ(kept->getAnimators().size(), 1u) << "the unknown animator is skipped silently";
    auto* rotation = dynamic_cast<CSceneNodeAnimatorRotation*>(kept->getAnimators().front());
    ASSERT_NE(rotation, nullptr);
    EXPECT_EQ(rotation->getRotation(), core::quaternion(0.5f, 0.f, 0.f, 0.5f)) << "the block was read into it";
}

// Covers another root, a node outside a scene element, empty text, text without markup and end
// tags without starts. Loading reports success for each of them, so a true result alone does not
// mean that nodes were created.
TEST(SceneFileXml, OtherRootElementCreatesNothing) {
    for (const char* text : {"<scene><node type=\"empty\"/></scene>", "<node type=\"empty\"/>", "", "plain text",
                             "</velm_scene></node>"}) {
        SCOPED_TRACE(text);
        ManagerFixture f;
        EXPECT_TRUE(loadFromText(f.smgr.get(), text));
        EXPECT_TRUE(f.smgr->Root->getChildren().empty());
    }
}

TEST(SceneFileXml, HandlerHearsOfChildrenBeforeParents) {
    ManagerFixture f;
    ISceneNode* a = addNamed(f.smgr.get(), "empty", "a");
    ISceneNode* b = addNamed(f.smgr.get(), "empty", "b", a);
    addNamed(f.smgr.get(), "empty", "c", b);
    addNamed(f.smgr.get(), "empty", "d");
    f.smgr->Root->setName("root");
    const std::string text = saveToText(f.smgr.get());

    auto copy = f.newManager();
    auto data = adopt(new RecordingUserData());
    ASSERT_TRUE(loadFromText(copy.get(), text, data.get()));
    // A node is announced once its element has been read to the end, by which time its children
    // are complete: "c" before "b" before "a". The root comes last.
    EXPECT_EQ(data->Created, (std::vector<std::string>{"c", "b", "a", "d", "root"}));
    // The text was saved without a handler, so it holds no user data to read.
    EXPECT_TRUE(data->Read.empty());
}

TEST(SceneFileXml, TruncatedFileKeepsWhatWasRead) {
    ManagerFixture f;
    buildScene(f.smgr.get());
    // The cuts are byte positions and may fall inside a four-byte character. The step grows with
    // the size to keep the number of loads near 97: 9700 bytes give steps of 101 and 97 loads.
    const std::string text = saveToText(f.smgr.get());
    // Every cut point of a seeded sample; none may crash, every load succeeds.
    for (std::size_t cut = 1; cut < text.size(); cut += 1 + text.size() / 97) {
        auto copy = f.newManager();
        EXPECT_TRUE(loadFromText(copy.get(), text.substr(0, cut))) << "cut at " << cut;
    }
    auto copy = f.newManager();
    // Half of the text ends in the middle of the scene, so some nodes must be there but not all of
    // them.
    ASSERT_TRUE(loadFromText(copy.get(), text.substr(0, text.size() / 2)));
    EXPECT_FALSE(copy->Root->getChildren().empty());
    EXPECT_LT(namesInPreOrder(copy->Root).size(), namesInPreOrder(f.smgr->Root).size());
}

// Opens 400 nodes inside each other, which is more than the loader accepts, and puts a named node
// after them at the top level.
TEST(SceneFileXml, SkipsNodesNestedTooDeeply) {
    std::string text = "<velm_scene>";
    for (int i = 0; i < 400; ++i) text += "<node type=\"empty\">";
    for (int i = 0; i < 400; ++i) text += "</node>";
    text += "<node type=\"empty\"><attributes><string name=\"Name\" value=\"after\"/></attributes></node></velm_scene>";

    ManagerFixture f;
    qxtest::RecordingLogger log;
    ASSERT_TRUE(loadFromText(f.smgr.get(), text));
    int depth = 0;
    // Follows the first child downwards and counts the nodes below the root. The bounds leave the
    // exact limit open: at least 250 levels are kept and at least one of the 400 is skipped.
    for (ISceneNode* n = f.smgr->Root; !n->getChildren().empty(); n = n->getChildren().front()) ++depth;
    EXPECT_GE(depth, 250);
    EXPECT_LT(depth, 400);
    EXPECT_TRUE(log.contains("Skipped scene node nested too deeply"));
    // The head of the chain and "after". If the end tags of skipped elements were counted wrongly,
    // "after" would land somewhere inside the chain.
    ASSERT_EQ(f.smgr->Root->getChildren().size(), 2u);
    EXPECT_STREQ(f.smgr->Root->getChildren().back()->getName(), "after") << "reading goes on after the skipped element";
}

TEST(SceneFileXml, FailuresAreReported) {
    ManagerFixture f;
    qxtest::RecordingLogger log;
    EXPECT_FALSE(f.smgr->loadScene("no/such/scene.xml"));
    ASSERT_FALSE(log.lines().empty());
    EXPECT_EQ(log.lines().back().text, "Unable to open scene file");
    EXPECT_EQ(log.lines().back().hint, "no/such/scene.xml");
    EXPECT_EQ(log.lines().back().level, 3);

    log.clear();
    // The cast picks the overload that takes a file; a bare nullptr would fit the path overload as
    // well.
    EXPECT_FALSE(f.smgr->loadScene(static_cast<io::IReadFile*>(nullptr)));
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].text, "Unable to open scene file");
    EXPECT_EQ(log.lines()[0].level, 3);

    log.clear();
    EXPECT_FALSE(f.smgr->saveScene(static_cast<io::IWriteFile*>(nullptr)));
    EXPECT_FALSE(f.smgr->saveScene("/no/such/folder/scene.xml"));
    EXPECT_TRUE(log.lines().empty()) << "saving fails silently";
}

TEST(SceneFileXml, SavesAndLoadsThroughNamedFiles) {
    qxtest::TempDir dir;
    const std::string path = dir.file("level.xml");
    ManagerFixture f;
    buildScene(f.smgr.get());
    ASSERT_TRUE(f.smgr->saveScene(path.c_str()));
    // The path overload must write the same bytes as the file overload that saveToText uses.
    EXPECT_EQ(qxtest::readFileBytes(path), saveToText(f.smgr.get()));

    auto copy = f.newManager();
    ASSERT_TRUE(copy->loadScene(path.c_str()));
    EXPECT_EQ(namesInPreOrder(copy->Root), namesInPreOrder(f.smgr->Root));
}

}  // namespace scene_file_xml_test
