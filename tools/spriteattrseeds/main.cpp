// Writes spinning sprite and particle node attribute blocks as the engine writes them, plus a
// few hand-made variants: spriteattrseeds <corpus dir>
#include "AttributeSeeds.h"
#include "scene/CParticleSystemSceneNode.h"
#include "scene/CSpinningSpriteSceneNode.h"
#include "video/CNullDriver.h"

#include <filesystem>

using namespace zorvik;
using namespace zorvik::scene;

namespace {

// Wraps the node's own serializeAttributes in a callback, so the seed holds what the node itself
// writes. The options pointer is passed on unchanged, null included.
bool writeNode(const ISceneNode& node, const io::SAttributeOptions* options, const std::filesystem::path& path) {
    return qxtools::writeSerializedSeed([&](io::IAttributes* a) { node.serializeAttributes(a, options); }, path);
}

// Neighbouring literals without a comma join into one string, so this table holds two documents. A
// stray comma inside one would split it into two broken seeds.
const char* const kHandMade[] = {
    // Zero and negative sizes, a colour given as text.
    "<attributes><float name=\"Width\" value=\"0\"/><float name=\"Height\" value=\"-3\"/>"
    "<string name=\"VColor\" value=\"red\"/></attributes>",
    // An emitter kind the node cannot rebuild, affectors after it, huge particle sizes.
    "<attributes><bool name=\"GlobalParticles\" value=\"true\"/><float name=\"ParticleWidth\" value=\"1e38\"/>"
    "<enum name=\"Emitter\" value=\"Cylinder\"/><enum name=\"Affector\" value=\"Spin\"/>"
    "<enum name=\"Affector\" value=\"None\"/></attributes>",
};

// Changes the same particle node step by step and saves it between the steps, so the order of
// calls decides what each file contains. After a failed write the && skips the later writes, but
// the setup and the drop calls still run, so the references taken here are released either way.
bool writeSeeds(const std::filesystem::path& dir) {
    video::CNullDriver* driver = new video::CNullDriver(nullptr, core::dimension2di(64, 64));
    SSpinningSpriteRecord record;
    record.Name = "sprite";
    record.Width = 2.f;
    record.Height = 0.5f;
    CSpinningSpriteSceneNode* sprite = new CSpinningSpriteSceneNode(driver, record, 0);
    sprite->getVertices()[0].Color = video::SColor(10, 20, 30, 40).toRGBA();
    bool ok = writeNode(*sprite, nullptr, dir / "sprite.xml");
    sprite->drop();

    // Used for particles_editor.xml and particles_box.xml only; the other node seeds are written
    // with null options.
    io::SAttributeOptions editor;
    editor.Flags = 2;
    CParticleSystemSceneNode* particles =
        new CParticleSystemSceneNode(true, 3, core::vector3df(1.f, 2.f, 3.f), core::vector3df(0.5f, 0.f, 1.f),
                                     core::vector3df(1.f, 1.f, 1.f));
    particles->setParticleSize(2.f, 3.f);
    ok = ok && writeNode(*particles, nullptr, dir / "particles.xml");
    particles->setGlobalParticles(false);
    // Differs from particles.xml in two ways: global particles are now off, and the editor options
    // are passed.
    ok = ok && writeNode(*particles, &editor, dir / "particles_editor.xml");

    // With a box emitter and every affector kind, then with a point emitter.
    const video::SColor dark(10, 20, 30, 255), light(240, 230, 220, 100);
    // Gives up the creation reference right after adding, so from then on the affector lives by
    // the node's hold on it and must not be used through this pointer.
    auto attach = [&](IParticleAffector* affector) {
        particles->addAffector(affector);
        affector->drop();
    };
    IParticleEmitter* box = particles->createBoxEmitter({-1.f, 0.f, -1.f, 1.f, 2.f, 1.f}, {0.f, 0.01f, 0.f}, 20, 150,
                                                        dark, light, 50, 400, 30);
    // Set first, dropped second: the reverse order could destroy the emitter before the node has
    // it.
    particles->setEmitter(box);
    box->drop();
    attach(particles->createAttractAffector({0.f, 5.f, 0.f}, 2.f, true, true, true, false));
    attach(particles->createFadeOutAffector(dark, 100));
    attach(particles->createGravityAffector({0.f, -0.02f, 0.f}, 200));
    attach(particles->createRotateAffector({0.f, 90.f, 10.f}, {0.f, 1.f, 0.f}));
    attach(particles->createSizeAffector(2.f, 40.f, 50, 100));
    attach(particles->createSpinAffector(300, 20.f));
    ok = ok && writeNode(*particles, &editor, dir / "particles_box.xml");
    // Replaces only the emitter; the six affectors added above are not removed, so
    // particles_point.xml is written with them still attached. The paired rates and colours are
    // equal here, which leaves no range between minimum and maximum.
    IParticleEmitter* point = particles->createPointEmitter({0.02f, 0.f, 0.f}, 100, 100, light, light, 30, 30, 0);
    particles->setEmitter(point);
    point->drop();
    ok = ok && writeNode(*particles, nullptr, dir / "particles_point.xml");
    particles->drop();
    // Comes after both nodes are dropped, as the sprite was constructed with this driver.
    driver->drop();
    // The hand-made documents are written only when every node seed succeeded.
    return ok && qxtools::writeTextSeeds(kHandMade, dir);
}

} // namespace

int main(int argc, char** argv) { return qxtools::runSeedTool(argc, argv, "spriteattrseeds", writeSeeds); }
