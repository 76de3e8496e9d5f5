// Writes XML scene files as the scene manager saves them, plus hand-made variants with unknown
// kinds, stray elements, broken nesting and cut-off text: xmlsceneseeds <corpus dir>
#include "AttributeSeeds.h"
#include "ContentFolder.h"

#include "CAttributes.h"
#include "CEngineObjectFactory.h"
#include "IFileSystem.h"
#include "scene/CSceneManager.h"
#include "scene/IParticleSystemSceneNode.h"
#include "scene/ISceneNodeAnimator.h"
#include "scene/ISceneNodeAnimatorFactory.h"
#include "scene/ISceneNodeFactory.h"
#include "scene/ISceneUserDataHandler.h"
#include "video/CNullDriver.h"

#include <filesystem>
#include <string>

using namespace zorvik;
using namespace zorvik::scene;

namespace {

// Builds scenes on a null driver, lets the scene manager save them, and adds cut copies of the
// largest one and hand-written texts. Each creatable node kind gets a scene of its own and also
// joins one scene of all kinds, which is saved after the loop. SeedUserData supplies the user data
// for some of these saves. Failures are counted rather than ending the run, so one bad scene does
// not cost the other seeds.
class SeedUserData : public ISceneUserDataHandler {
public:
    void onCreateNode(ISceneNode*) override {}
    void onReadUserData(ISceneNode*, io::IAttributes*) override {}
    // Makes a new block on each call and hands it over without keeping a pointer. Depth only tells
    // whether the node has a parent, so it is 1 at any level below the top.
    io::IAttributes* createUserData(ISceneNode* node) override {
        auto* block = new io::CAttributes();
        block->addString("Owner", node->getName(), false);
        block->addInt("Depth", node->getParent() ? 1 : 0, false);
        return block;
    }
};

// The radius of -1e39 is beyond the range of a 32-bit float. Other texts leave nodes unclosed,
// close ones never opened, nest a scene in a scene or give a node an empty type or none.
const char* const kHandMade[] = {
    "<velm_scene><node type=\"teapot\"><attributes><string name=\"Name\" value=\"x\"/></attributes>"
    "<node type=\"empty\"/></node><gizmo><node type=\"light\"/></gizmo></velm_scene>",
    "<velm_scene><node type=\"empty\"><animators><attributes><string name=\"Type\" value=\"wobble\"/></attributes>"
    "<attributes><string name=\"Type\" value=\"flyCircle\"/><float name=\"Radius\" value=\"-1e39\"/></attributes>"
    "</animators><materials><attributes><int name=\"m\" value=\"1\"/></attributes></materials>"
    "<userData><attributes/></userData></node></velm_scene>",
    "<scene><node type=\"empty\"/></scene><node type=\"cube\"/>",
    "<velm_scene><node type=\"camera\"><node type=\"cameraFPS\"><node type=\"cameraMaya\"></velm_scene>",
    "<velm_scene><velm_scene><attributes><string name=\"Name\" value=\"inner\"/></attributes></velm_scene>"
    "</node></node><node type=\"\"/><node/></velm_scene>",
    "<velm_scene><node type=\"sphere\"><attributes><group name=\"g\"><int name=\"i\" value=\"1\"/>"
    "</attributes></node><node type=\"followSpline\"/><animators/></velm_scene>",
};

// A particle system gets an emitter (a box, or a point when pointEmitter) and every affector kind
// that is saved, so its attributes are in the corpus.
void dressParticles(ISceneNode* node, bool pointEmitter) {
    // The cast gives null for any other kind of node, so callers can pass every node without
    // checking its type.
    auto* particles = dynamic_cast<IParticleSystemSceneNode*>(node);
    if (!particles) return;
    const video::SColor dark(20, 30, 40, 255), light(250, 240, 230, 128);
    IParticleEmitter* emitter =
        pointEmitter ? particles->createPointEmitter({0.f, 0.05f, 0.f}, 4, 12, dark, light, 500, 1500, 20)
                     : static_cast<IParticleEmitter*>(particles->createBoxEmitter(
                           {-2.f, 0.f, -2.f, 2.f, 1.f, 2.f}, {0.f, 0.02f, 0.f}, 4, 12, dark, light, 500, 1500, 20));
    particles->setEmitter(emitter);
    // Gives up the reference from the create call. This must come after setEmitter, since dropping
    // the only reference would destroy the emitter before it was handed over; the affectors below
    // follow the same order.
    emitter->drop();
    IParticleAffector* affectors[] = {particles->createFadeOutAffector(dark, 400),
                                      particles->createGravityAffector({0.f, -0.01f, 0.f}, 800),
                                      particles->createSizeAffector(3.f, 25.f, 200, 300),
                                      particles->createSpinAffector(900, 10.f)};
    for (IParticleAffector* affector : affectors) {
        particles->addAffector(affector);
        affector->drop();
    }
}

void addAnimator(CSceneManager* smgr, s32 type, ISceneNode* target) {
    // The factory may return null, and then the node simply has no animator. Otherwise only the
    // reference from creation is given up here.
    if (ISceneNodeAnimator* animator = smgr->AnimatorFactories[0]->createAnimator(type, target)) animator->drop();
}

bool writeSeeds(const std::filesystem::path& dir) {
    io::IFileSystem* fs = nullptr;
    CEngineObjectFactory::getActive()->createFileSystem(fs);
    video::IVideoDriver* driver = video::createNullDriver(nullptr, core::dimension2di(64, 64));
    SeedUserData* handler = new SeedUserData();
    int failures = 0;

    // One scene per node kind, each node with one animator kind and a child.
    CSceneManager* all = new CSceneManager(driver, fs);
    // This factory belongs to the scene of all kinds, so that manager must live until the loop is
    // over.
    ISceneNodeFactory* nodes = all->NodeFactories[0].get();
    for (u32 i = 0; i < nodes->getCreatableTypeCount(); ++i) {
        // A fresh manager for each kind keeps the saved file down to that node, its animator and
        // one child.
        CSceneManager* smgr = new CSceneManager(driver, fs);
        const c8* kind = nodes->getCreatableTypeNameByIndex(i);
        if (ISceneNode* node = smgr->addSceneNode(kind)) {
            node->setName(kind);
            node->setPosition(core::vector3df(static_cast<f32>(i), 1.f, -2.f));
            dressParticles(node, false);
            // The remainder goes round the animator kinds, starting again at 0 when there are more
            // node kinds than animators.
            addAnimator(smgr, static_cast<s32>(i % ESNAT_COUNT), node);
            smgr->addSceneNode("empty", node);
        }
        const std::filesystem::path path = dir / ("kind_" + std::string(kind) + ".xml");
        // Only odd positions pass the handler, so the corpus has scenes saved with user data and
        // without.
        if (!smgr->saveScene(path.string().c_str(), i % 2 ? handler : nullptr)) ++failures;
        smgr->drop();

        // In the shared scene particle systems get the point emitter, where the single scene used
        // the box, so both emitter kinds are saved.
        if (ISceneNode* node = all->addSceneNode(kind)) {
            addAnimator(all, static_cast<s32>(i % ESNAT_COUNT), node);
            dressParticles(node, true);
        }
    }
    const std::filesystem::path whole = dir / "all_kinds.xml";
    if (!all->saveScene(whole.string().c_str(), handler)) ++failures;
    all->drop();

    // Cut-off copies of the whole scene.
    std::string text;
    if (!qxtools::readWholeFile(whole.string(), text, nullptr)) ++failures;
    // A text of 9000 bytes is cut at 3000, 4500 and 8993. With fewer than 7 bytes the subtraction
    // wraps to a huge number, which the size test below rejects. In wide text a cut can also fall
    // inside a character.
    for (std::size_t cut : {text.size() / 3, text.size() / 2, text.size() - 7}) {
        // Saved scenes are wide text: written as bytes, not as a C string.
        if (cut < text.size() &&
            !qxtools::writeWholeFile((dir / ("cut_" + std::to_string(cut) + ".xml")).string(), text.substr(0, cut),
                                     nullptr))
            ++failures;
    }

    if (!qxtools::writeTextSeeds(kHandMade, dir, "hand_")) ++failures;

    // Released last, after every manager that was given them has been dropped.
    handler->drop();
    driver->drop();
    fs->drop();
    return failures == 0;
}

} // namespace

int main(int argc, char** argv) { return qxtools::runSeedTool(argc, argv, "xmlsceneseeds", writeSeeds); }
