// Scene files from arbitrary bytes: the reader, then every effect and material it accepted built
// on the null driver, with vertex attribute maps over a small stream set; the scene's node tree
// and meshes, its animation sampled over the clips, its particle nodes of both families run and
// filled, and its force nodes removed before the systems they push.
#include "IReadFile.h"
#include "collada/CColladaDatabase.h"
#include "collada/AnimationChannel.h"
#include "collada/CColladaFactory.h"
#include "collada/CRootSceneNode.h"
#include "collada/CSceneNodeAnimator.h"
#include "collada/CResFileManager.h"
#include "collada/ParticleSystemSharedBuffers.h"
#include "ps/CParticleSystemSceneNode.h"
#include "ps/ColladaParticleSystemSceneNode.h"
#include "ps/ParticleSharedBuffers.h"
#include "video/CMaterial.h"
#include "video/CMaterialRenderer.h"
#include "video/CMaterialVertexAttributeMap.h"
#include "video/CNullDriver.h"
#include "video/CVertexStreams.h"
#include "scene/IMesh.h"
#include "zorvikCleanup.h"

#include <cstddef>
#include <cstdint>

using namespace zorvik;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool started = initCleanupCallbacks();
    // Made once, before the first database, and kept for the life of the process.
    static collada::CResFileManager* manager = new collada::CResFileManager(nullptr);
    (void)started;
    if (size > (1u << 20)) return 0;

    // Empty input may come with a null pointer, so a non-null one of length zero stands in for it.
    io::IReadFile* file = io::createMemoryReadFile(size ? data : reinterpret_cast<const std::uint8_t*>(""),
                                                   static_cast<s32>(size), "fuzz.bdae", false);
    collada::CColladaDatabase database(file);
    file->drop();
    // Leaves before the driver is made, so there is nothing to release by hand on this path.
    if (!database.isValid()) return 0;

    // Created outside the block below, so the smart pointers declared inside it have let go of
    // their objects before the driver is dropped.
    video::CNullDriver* driver = new video::CNullDriver(nullptr, core::dimension2di(64, 64));
    {
        boost::intrusive_ptr<video::CVertexStreams> streams;
        for (u32 i = 0; i < database.getEffectCount() && i < 64; ++i) {
            // The last argument cycles through 0, 1 and 2: effect 4 gets 1.
            auto renderer = database.constructEffect(driver, database.getEffect(i)->Name.c_str(), static_cast<u16>(i % 3));
            if (!renderer) continue;
            boost::intrusive_ptr<video::CMaterial> material = video::CMaterial::allocate(renderer, "fuzz");
            // Declared inside the loop, so no map is carried over from the previous effect.
            boost::intrusive_ptr<video::CMaterialVertexAttributeMap> cached;
            database.getFactory()->createVertexAttributeMap(database, driver, material.get(), streams.get(), cached,
                                                            false);
        }
        for (u32 i = 0; i < database.getMaterialCount() && i < 64; ++i) database.constructMaterial(driver, i);
        // Exercises the lookup by a name that a file will not normally contain.
        database.constructEffect(driver, "no such effect");
        for (u32 i = 0; i < database.getEffectCount() && i < 64; ++i)
            for (const collada::SEffectTechnique& t : database.getEffect(i)->Techniques)
                for (const collada::SEffectPass& p : t.Passes) {
                    // Asks for the code of each pass directly from the database, including passes
                    // of effects that gave no renderer above.
                    core::stringc vs, fs;
                    database.getFactory()->getShaderCode(database, p, vs, fs);
                }

        boost::intrusive_ptr<collada::CSceneNodeAnimator> animator;
        // The animator comes back through the second argument. Either result can be null, which is
        // why both are tested separately from here on.
        boost::intrusive_ptr<collada::CRootSceneNode> root = database.constructScene(driver, &animator);
        for (u32 i = 0; i < database.getMeshCount() && i < 16; ++i) {
            boost::intrusive_ptr<scene::IMesh> mesh = database.constructMesh(driver, i);
            // The mesh test sits in the loop condition, so a mesh that could not be built is
            // passed over.
            for (u32 b = 0; mesh && b < mesh->getMeshBufferCount(); ++b) {
                const auto buffer = mesh->getMeshBuffer(b);
                core::aabbox3df box;
                const video::SPrimitiveStream& p = buffer->getPrimitiveStream();
                // Reads the vertices in the range the primitive stream claims, which checks that
                // range against the streams.
                buffer->getVertexStreams()->computeBoundingBox(p.FirstVertex, p.EndVertex, box);
            }
        }
        for (u32 i = 0; i < database.getAnimationChannelCount() && i < 64; ++i) {
            const collada::SAnimationChannel* channel = database.getAnimationChannel(i);
            f32 out[collada::kMaxChannelComponents];
            // Starts at the channel number instead of zero, so the search may begin from a key
            // unrelated to the time asked for.
            u32 hint = i;
            // Covers the start, the exact duration and the largest time. The last argument follows
            // the parity of the time: false for 0, true for 1 and 499.
            for (u32 t : {0u, 1u, 499u, collada::getChannelDuration(*channel), 0xFFFFFFFFu})
                collada::sampleChannel(*channel, t, out, hint, (t & 1) != 0);
            collada::sampleChannelColor(*channel, 250, hint);
        }
        if (animator) {
            // Goes one past the last clip: with 3 clips it sets 0 to 3, and with none it still
            // sets 0.
            for (u32 c = 0; c <= database.getAnimationClipCount() && c < 8; ++c) {
                animator->setClip(c);
                animator->sampleAt(static_cast<u32>(animator->getLength()) / 2);
            }
            // Runs with whichever clip the loop set last.
            if (root) root->onAnimate(1000);
            if (root) root->onAnimate(1700);
        }
        if (root) {
            // A few particle nodes of both families, their births bounded so one input stays small.
            u32 run = 0;
            for (scene::ISceneNode* n : root->getParticleNodes()) {
                auto* node = dynamic_cast<collada::IParticleSceneNode*>(n);
                auto* psNode = dynamic_cast<ps::CParticleSystemSceneNode*>(n);
                auto* colladaNode = dynamic_cast<collada::particle_system::CParticleSystemSceneNode*>(n);
                const bool hasSystem = (psNode && psNode->getSystem()) || (colladaNode && colladaNode->getSystem());
                // The counter moves only for nodes that have a system, since the earlier tests cut
                // the condition short; the fifth such node and later ones are skipped.
                if (!node || !hasSystem || ++run > 4) continue;
                // A rate above 20000 is lowered to it. NaN fails the first comparison but is
                // unequal to itself, so it becomes 20000 too; other values stay.
                if (auto* rate = static_cast<f32*>(node->getProperty("BirthRate")))
                    *rate = *rate > 20000.f || !(*rate == *rate) ? 20000.f : *rate;
                // The last step goes back from 1700 to 300, so the systems also meet time running
                // backwards. Buffers are filled after each step, while the particles of that
                // moment exist.
                for (u32 t : {100u, 600u, 1700u, 300u}) {
                    node->onAnimate(t);
                    if (psNode) psNode->getSystem()->fillRenderBuffers();
                    if (colladaNode) colladaNode->getSystem()->fillRenderBuffers();
                }
                node->getBoundingBox();
            }
        }
        if (root) {
            // Force nodes going before the systems they push.
            for (u32 i = 0; i < 8; ++i) {
                // Looked up again on each pass, because removing a node changes the tree being
                // searched.
                scene::ISceneNode* force = root->getSceneNodeFromType(collada::kForceSceneNodeType);
                if (!force) break;
                force->remove();
            }
            // Animates once more so that the remaining systems run without the forces just
            // removed.
            root->onAnimate(1800);
        }
        // Takes away a whole branch, then samples the animator, whose targets may have been in it.
        if (root && !root->getChildren().empty()) root->getChildren().front()->remove();
        if (animator) animator->sampleAt(100);
    }
    // Both families' shared buffers go after the scene that used them and before the driver.
    ps::releaseSharedBuffers();
    collada::particle_system::releaseSharedBuffers();
    driver->drop();
    (void)manager;
    return 0;
}
