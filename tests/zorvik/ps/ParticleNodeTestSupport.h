// Fixture of the particle-node tests: a scene file with particle materials and tracks compiled by
// the content tool, the null driver (or a recording one), a scene root, and nodes made from
// emitter records written in the test.
#pragma once

#include "zorvik/collada/SceneTestSupport.h"

#include "collada/CColladaDatabase.h"
#include "collada/CColladaFactory.h"
#include "collada/CResFile.h"
#include "collada/CRootSceneNode.h"
#include "collada/CSceneNode.h"
#include "ps/CParticleSystemSceneNode.h"
#include "ps/ParticleSharedBuffers.h"
#include "scene/CCameraSceneNode.h"
#include "scene/CSceneManager.h"
#include "video/CNullDriver.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

namespace pstest {

using namespace zorvik;

// Materials for the track lookups (by the diffuse-colour parameter's name, type 25, the fallback
// parameter name, none) and the scale tracks of the emitter "Puff". The tinted effect's uniform
// carries a name the renderer knows as a diffuse colour: a uniform of any other name stays a
// constant and refuses the semantic.
inline const char kParticleMaterials[] = R"json({
  "effects": [
    {"name": "Tinted", "params": [{"name": "DiffuseColor", "type": "colorf", "semantic": "Diffuse Color"}],
     "techniques": [{"name": "Default", "passes": [{"renderState": {"blend": true, "depthWrite": false},
       "glsl": {"vertex": {"name": "T.vsh", "source": "attribute vec4 Vertex;\nattribute vec4 Color;\nuniform mat4 WorldViewProjectionMatrix;\nuniform vec4 DiffuseColor;\nvarying vec4 c;\nvoid main() { c = Color * DiffuseColor; gl_Position = WorldViewProjectionMatrix * Vertex; }\n"},
                "fragment": {"name": "T.fsh", "source": "varying lowp vec4 c;\nvoid main() { gl_FragColor = c; }\n"}}}]}]},
    {"name": "Plain", "techniques": [{"name": "Default", "passes": [{"renderState": {},
       "glsl": {"vertex": {"name": "P.vsh", "source": "attribute vec4 Vertex;\nattribute vec4 Color;\nuniform mat4 WorldViewProjectionMatrix;\nvarying vec4 c;\nvoid main() { c = Color; gl_Position = WorldViewProjectionMatrix * Vertex; }\n"},
                "fragment": {"name": "P.fsh", "source": "varying lowp vec4 c;\nvoid main() { gl_FragColor = c; }\n"}}}]}]}
  ],
  "materials": [{"name": "ByParameter", "effect": "Tinted"}, {"name": "ByColour", "effect": "Plain"},
                {"name": "ByFallback", "effect": "Plain"}, {"name": "Bare", "effect": "Plain"}],
  "meshes": [{"name": "Box", "box": [1, 1, 1], "color": [255, 255, 255, 255]},
             {"name": "Twelve", "positions": [0,0,0, 1,0,0, 1,1,0, 0,1,0, 0,0,1, 1,0,1, 1,1,1, 0,1,1],
              "indices": [0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4]}],
  "animation": {"channels": [
    {"target": "ByParameter", "type": "color", "times": [0, 1000], "values": [0, 0, 1, 1, 0, 0, 1, 1]},
    {"target": "ByParameter", "type": "materialParameter", "parameter": "DiffuseColor", "times": [0, 1000], "values": [1, 0, 0, 1, 1, 0, 0, 1]},
    {"target": "ByParameter", "type": "textureOffsetU", "parameter": "DiffuseColor", "times": [0, 1000], "values": [0, 1]},
    {"target": "ByColour", "type": "materialParameter", "parameter": "__zorvik_Diffuse_color", "times": [0], "values": [0, 1, 0, 1]},
    {"target": "ByColour", "type": "color", "times": [0, 1000], "values": [0, 1, 0, 1, 0, 0, 1, 1]},
    {"target": "ByFallback", "type": "materialParameter", "parameter": "__zorvik_Diffuse_color", "times": [0], "values": [0, 0, 1, 1]},
    {"name": "Puff_particle_size_scale", "target": "PuffSize", "type": "scaleX", "times": [0, 1000], "values": [1, 3]},
    {"name": "Puff_particle_speed_scale", "target": "PuffSpeed", "type": "scaleX", "times": [0, 1000], "values": [1, 2]},
    {"name": "Puff_spin_scale", "target": "PuffSpin", "type": "scaleX", "times": [0], "values": [4]},
    {"name": "Puff_motion_random_scale", "target": "PuffJitter", "type": "scaleX", "times": [0], "values": [5]}
  ]}
})json";

// A billboard emitter record: a small box, steady births.
inline collada::SSceneEmitter billboardEmitter(const char* id = "Puff", s32 maxParticles = 50) {
    collada::SSceneEmitter e;
    e.Id = id;
    e.EmitterType = 0;
    e.Shape[0] = e.Shape[1] = e.Shape[2] = 0.5f;
    e.BirthRate = 100.f;
    e.MaxParticles = maxParticles;
    e.Life = 2.f;
    e.TargetSize[0] = e.TargetSize[1] = e.TargetSize[2] = 1.f;
    e.SizeScale[0] = e.SizeScale[1] = e.SizeScale[2] = 1.f;
    e.Speed = 1.f;
    e.SpeedScale = 1.f;
    e.Direction[1] = 1.f;
    return e;
}

// The null driver, recording the dynamic-geometry protocol and the draws; Answer replaces the
// driver's own answer to beginDynamicGeometry when not 0.
class CRecordingDriver : public video::CNullDriver {
public:
    CRecordingDriver() : CNullDriver(nullptr, core::dimension2di(64, 64)) {}

    u32 beginDynamicGeometry(u32 first, u32 count, u32 mask,
                             const boost::intrusive_ptr<video::CVertexStreams>* streams) override {
        const u32 own = CNullDriver::beginDynamicGeometry(first, count, mask, streams);
        const u32 answer = Answer ? Answer : own;
        std::ostringstream line;
        line << "begin " << count << " " << std::hex << mask << std::dec << " -> " << answer;
        Calls.push_back(line.str());
        return answer;
    }
    void endDynamicGeometry(u32, const boost::intrusive_ptr<video::CVertexStreams>*, u32 mask) override {
        std::ostringstream line;
        line << "end " << std::hex << mask;
        Calls.push_back(line.str());
    }
    bool drawPrimitives(const boost::intrusive_ptr<video::CVertexStreams>& streams,
                        const video::SPrimitiveStream& p) override {
        std::ostringstream line;
        line << "draw " << p.ElementCount << " " << p.getVertexCount();
        Calls.push_back(line.str());
        LastStreams = streams;
        LastDraw = p;
        return true;
    }

    u32 Answer = 0;
    std::vector<std::string> Calls;
    boost::intrusive_ptr<video::CVertexStreams> LastStreams;
    video::SPrimitiveStream LastDraw;
};

// Each listed quad q of a shared index buffer holds the unit quad's indices plus 4q.
inline void expectQuadIndexCopies(const video::IBuffer& buffer, std::initializer_list<u32> quads) {
    const u16* indices = static_cast<const u16*>(buffer.getData());
    for (u32 q : quads) {
        const u16 expected[6] = {static_cast<u16>(4 * q), static_cast<u16>(4 * q + 1), static_cast<u16>(4 * q + 2),
                                 static_cast<u16>(4 * q), static_cast<u16>(4 * q + 2), static_cast<u16>(4 * q + 3)};
        for (u32 i = 0; i < 6; ++i) EXPECT_EQ(indices[6 * q + i], expected[i]) << q;
    }
}

// A node of that id under root holding the force node (root and holder keep them).
inline void addForceHolder(scene::ISceneNode* root, const char* uid, scene::ISceneNode* force) {
    auto* holder = new collada::CSceneNode();
    holder->Source.Uid = uid;
    root->addChild(holder);
    holder->drop();
    holder->addChild(force);
    force->drop();
}

// The factory's three kinds from one billboard record: the record itself ("B" as it was given),
// a mesh record "M" of mesh 0 and a record "U" of an unknown kind 5.
struct SRecordsByKind {
    collada::SSceneEmitter Billboard;
    collada::SSceneEmitter Mesh;
    collada::SSceneEmitter Unknown;
};
inline SRecordsByKind recordsByKind(const collada::SSceneEmitter& billboard) {
    SRecordsByKind r{billboard, billboard, billboard};
    r.Mesh.Id = "M";
    r.Mesh.Kind = collada::ESEK_MESH;
    r.Mesh.MeshSettings.Mesh = 0;
    r.Unknown.Id = "U";
    r.Unknown.Kind = 5;
    return r;
}

class ParticleNodeFixture : public scenetest::SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        Bytes = scenetest::compileScene(kParticleMaterials);
        Database = collada::CColladaDatabase(collada::CResFile::loadFromMemory(Bytes.data(), Bytes.size(), "particles.bdae", 0));
        ASSERT_TRUE(Database.isValid());
        Root = boost::intrusive_ptr<collada::CRootSceneNode>(new collada::CRootSceneNode(), false);
    }
    void TearDown() override {
        Nodes.clear();
        Smgr = nullptr;
        Root = nullptr;
        Database = collada::CColladaDatabase();
        ps::releaseSharedBuffers();
        SceneFixture::TearDown();
    }

    // The material of that record for the root's scene.
    boost::intrusive_ptr<video::CMaterial> material(const char* name, video::IVideoDriver* driver = nullptr) {
        for (u32 i = 0; i < Database.getMaterialCount(); ++i)
            if (Database.getMaterial(i)->Name == name)
                return Database.getFactory()->getSceneMaterial(Database, driver ? driver : Driver, static_cast<s32>(i),
                                                               Root.get());
        return nullptr;
    }

    // A node of the record under the root (the record must outlive it), initialised for its kind,
    // with the material, its tracks bound (which resets the system).
    ps::CParticleSystemSceneNode* makeNode(const collada::SSceneEmitter& record, const char* materialName = "Bare",
                                           video::IVideoDriver* driver = nullptr) {
        return addNode(record, materialName, driver, Nodes);
    }

    // The same for a node of either family, kept in nodes.
    template <class TNode>
    TNode* addNode(const collada::SSceneEmitter& record, const char* materialName, video::IVideoDriver* driver,
                   std::vector<boost::intrusive_ptr<TNode>>& nodes) {
        video::IVideoDriver* d = driver ? driver : Driver;
        auto* node = new TNode(Database, &record, &record.Forces, Root.get());
        if (materialName) node->addMaterial(material(materialName, d));
        node->init(d, record.Kind == collada::ESEK_BILLBOARD);
        if (record.Kind == collada::ESEK_MESH) node->setRenderMesh(boxMesh(d));
        Root->addChild(node);
        node->bindAnimationTracks();
        nodes.emplace_back(node);
        node->drop();
        return node;
    }

    // Mesh 0 is a box (24 vertices, 36 indices), mesh 1 two quads (8 vertices, 12 indices).
    boost::intrusive_ptr<scene::IMeshBuffer> boxMesh(video::IVideoDriver* driver, u32 index = 0) {
        boost::intrusive_ptr<scene::IMesh> mesh = Database.constructMesh(driver, index);
        return mesh ? mesh->getMeshBuffer(0) : nullptr;
    }

    // A scene manager over the driver whose camera at eye looks at the origin; the root under it.
    void makeScene(video::IVideoDriver* driver, const core::vector3df& eye = {0.f, 0.f, -10.f}) {
        Smgr = boost::intrusive_ptr<scene::CSceneManager>(new scene::CSceneManager(driver, nullptr), false);
        auto* camera = new scene::CCameraSceneNode(-1, eye, core::vector3df(0.f, 0.f, 0.f));
        Smgr->Root->addChild(camera);
        camera->drop();
        Smgr->setActiveCamera(camera);
        Smgr->Root->addChild(Root.get());
    }

    std::string Bytes;
    collada::CColladaDatabase Database;
    boost::intrusive_ptr<collada::CRootSceneNode> Root;
    boost::intrusive_ptr<scene::CSceneManager> Smgr;
    std::vector<boost::intrusive_ptr<ps::CParticleSystemSceneNode>> Nodes;
};

} // namespace pstest
