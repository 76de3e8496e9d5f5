// The overridable object factory of the scene files: what the database builds goes through it,
// so the game can replace any step. This part builds effects into material renderers (through
// the renderer manager's begin/end protocol), materials, and the vertex attribute maps of
// materials over geometry streams.
//
// Pass shaders by driver family: the GLSL family (OpenGL ES 2.0) takes a pass's GLSL program, the
// fixed-function family (OpenGL ES 1.1) its fixed-function keys, the null driver the GLSL program
// as a generic shader described from the uniforms and attributes the content tool read from the
// sources (the fixed-function keys when the pass has no GLSL). The GLSL and fixed-function shader
// managers install their creation functions (setGLSLProgramCreator, setFixedShaderCreator); a
// pass whose shader cannot be made draws the pink wireframe.
//
// Bindings: each bindable shader parameter of a pass is bound, in order, to the effect parameter
// or global its pass binding names; otherwise a whole light or light member to a light of the
// material (while the material light count allows) or left to the renderer build, which binds it
// to a dynamic light; scene values (ambient light, fog) and clip planes to the build's global
// binding; any other to the effect parameter of the same name (declared as the effect declares
// it), or to a parameter named like it whose semantic, value type and array size are deduced.
// Only parameters that some pass binds become renderer parameters.
#pragma once

#include "collada/CColladaDatabase.h"
#include "collada/SSceneDocument.h"
#include "zorvikString.h"

#include <boost/intrusive_ptr.hpp>

namespace zorvik::io {
class IReadFile;
}

namespace zorvik::scene {
class IMesh;
class IMeshBuffer;
class ISceneNode;
struct SSceneFileGeometry;
} // namespace zorvik::scene

namespace zorvik::video {
class CMaterial;
class CMaterialRenderer;
class CMaterialVertexAttributeMap;
class CVertexStreams;
class IShader;
class IVideoDriver;
} // namespace zorvik::video

namespace zorvik::collada {

class CSceneNode;
class CRootSceneNode;

class CColladaFactory {
public:
    // Name of the renderer built when an effect record is missing.
    static constexpr const c8* PinkRendererName = "Material PinkWireFrame";

    CColladaFactory() = default;
    virtual ~CColladaFactory() = default;
    CColladaFactory(const CColladaFactory&) = delete;
    CColladaFactory& operator=(const CColladaFactory&) = delete;

    // The engine's default factory (a static object).
    static CColladaFactory* getDefault();

    // Appends the effects a scene references in other files; the base adds none.
    virtual void addExternalEffectReferences(const CColladaDatabase& database, CEffectList& list);

    // The material renderer of the effect, registered under the effect's name; an existing
    // renderer of that name is reused as it is. Without a record: "Effect could not be loaded,
    // using pink wireframe." and the renderer "Material PinkWireFrame". Defaults of the effect's
    // parameters are set on a newly built renderer. Null without a driver or renderer manager,
    // or when the calling thread is already building a renderer.
    virtual boost::intrusive_ptr<video::CMaterialRenderer> createEffect(const CColladaDatabase& database,
                                                                        video::IVideoDriver* driver,
                                                                        const SEffect* effect,
                                                                        u16 materialLightCount = 0);

    // A new material of the record's effect renderer named after the record, with the record's
    // technique and values (numbers converted to each parameter's value type; images through the
    // resource-file manager's texture loader). node is for overrides; the base does not use it.
    virtual boost::intrusive_ptr<video::CMaterial> createMaterial(const CColladaDatabase& database,
                                                                  video::IVideoDriver* driver,
                                                                  const SSceneMaterial* material,
                                                                  scene::ISceneNode* node);

    // The vertex attribute map of the material over the streams, one map per pass: the map cached
    // on the geometry (cached) unless rebuild is set; otherwise a new map, whose passes bind the
    // attribute list of the pass program the driver uses (or every stream by its own semantic),
    // stored into cached when that is empty.
    virtual boost::intrusive_ptr<video::CMaterialVertexAttributeMap> createVertexAttributeMap(
        const CColladaDatabase& database, video::IVideoDriver* driver, const video::CMaterial* material,
        const video::CVertexStreams* streams, boost::intrusive_ptr<video::CMaterialVertexAttributeMap>& cached,
        bool rebuild);

    // Copies the pass's vertex and fragment GLSL texts (empty when the file names its sources
    // instead of carrying them); false when the pass has no GLSL program.
    virtual bool getShaderCode(const CColladaDatabase& database, const SEffectPass& pass, core::stringc& vertexCode,
                               core::stringc& fragmentCode);

    // Scene construction. Every create* returns a new node (count 1) or null to skip the record
    // (and its subtree); the database sets name, ids, user text and transform afterwards.
    // A plain scene node: id -1, position (0, 0, 0), rotation (0, 0, 0), scale (1, 1, 1).
    virtual scene::ISceneNode* createSceneNode(const CColladaDatabase& database, const SSceneNodeRecord& record);
    // The root of a scene being built.
    virtual CRootSceneNode* createRootSceneNode(const CColladaDatabase& database);
    // A mesh node ('daem') over the mesh (null mesh: a plain node instead).
    virtual scene::ISceneNode* createMeshSceneNode(const CColladaDatabase& database, video::IVideoDriver* driver,
                                                   const SSceneNodeRecord& record,
                                                   const boost::intrusive_ptr<scene::IMesh>& mesh);
    virtual scene::ISceneNode* createCameraSceneNode(const CColladaDatabase& database, const SSceneNodeRecord& record,
                                                     const SSceneCamera& camera);
    virtual scene::ISceneNode* createLightSceneNode(const CColladaDatabase& database, const SSceneNodeRecord& record,
                                                    const SSceneLight& light);
    // A spinning sprite node ('cins') from the sprite record; the creator value is the record's
    // sprite index.
    virtual scene::ISceneNode* createSpinningSpriteSceneNode(const CColladaDatabase& database,
                                                             video::IVideoDriver* driver,
                                                             const SSceneNodeRecord& record,
                                                             const SSceneSprite& sprite);
    // The particle node ('daeg') of an emitter record, with the emitter's material (built once per
    // scene and record, like the meshes' materials): kind 0 (billboard) is initialised as a
    // billboard system and given the emitter's billboard orientation settings; kind 1 (mesh) takes
    // buffer 0 of the emitter's mesh, is initialised as a mesh system and gets that buffer as its
    // render mesh; any other kind gives a node without a system, which neither animates nor draws.
    virtual scene::ISceneNode* createParticleSystemSceneNode(const CColladaDatabase& database,
                                                             video::IVideoDriver* driver,
                                                             const SSceneNodeRecord& record,
                                                             const SSceneEmitter& emitter, CRootSceneNode* root);
    // The Collada particle node ('daep') of an emitter record of that family, with the emitter's
    // material: kind 0 (billboard) is initialised as a billboard system and given the emitter's
    // billboard orientation settings; kind 1 (mesh) is initialised as a mesh system and gets
    // buffer 0 of the emitter's mesh as its render mesh; any other kind gives a node without a
    // system.
    virtual scene::ISceneNode* createColladaParticleSystemSceneNode(const CColladaDatabase& database,
                                                                    video::IVideoDriver* driver,
                                                                    const SSceneNodeRecord& record,
                                                                    const SSceneEmitter& emitter, CRootSceneNode* root);
    // The force nodes ('daef') of force records, one operation per kind: gravity, wind, deflector.
    // The node reads its parameters from the record; particle nodes naming its parent attach to it
    // when the scene is complete.
    virtual scene::ISceneNode* createGravityForceSceneNode(const CColladaDatabase& database,
                                                           const SSceneNodeRecord& record, const SSceneForce& force);
    virtual scene::ISceneNode* createWindForceSceneNode(const CColladaDatabase& database,
                                                        const SSceneNodeRecord& record, const SSceneForce& force);
    virtual scene::ISceneNode* createDeflectorForceSceneNode(const CColladaDatabase& database,
                                                             const SSceneNodeRecord& record, const SSceneForce& force);
    // The mesh of a mesh record: one buffer per primitive of its geometry, each with the
    // material the record gives it (built per root through constructMaterial) and its vertex
    // attribute map. Null when a buffer cannot be made.
    virtual boost::intrusive_ptr<scene::IMesh> createMesh(const CColladaDatabase& database, video::IVideoDriver* driver,
                                                          const SSceneMesh& mesh, CRootSceneNode* root);
    // The engine mesh buffer of a geometry's primitive over the file's client data; shared
    // through the primitive's cache. Null without a driver.
    virtual boost::intrusive_ptr<scene::IMeshBuffer> createMeshBuffer(const CColladaDatabase& database,
                                                                      video::IVideoDriver* driver,
                                                                      const scene::SSceneFileGeometry& geometry,
                                                                      u32 primitive);

    // The material of the index-th material record for a scene being built: the one the root
    // already holds under the record's name, else a new one (added to the root). Null for an index
    // out of range.
    boost::intrusive_ptr<video::CMaterial> getSceneMaterial(const CColladaDatabase& database, video::IVideoDriver* driver,
                                                            s32 index, CRootSceneNode* root);
    // Buffer 0 of a mesh emitter's mesh (built through createMesh), or null with a warning.
    boost::intrusive_ptr<scene::IMeshBuffer> emitterMeshBuffer(const CColladaDatabase& database,
                                                               video::IVideoDriver* driver, const SSceneEmitter& emitter,
                                                               CRootSceneNode* root);

    // The program of the pass the driver draws with (see above), or null.
    virtual const SEffectPassProgram* choosePassProgram(video::IVideoDriver* driver, const SEffectPass& pass);
    // The shader of a pass program; null gives the pink pass.
    virtual boost::intrusive_ptr<video::IShader> createPassShader(const CColladaDatabase& database,
                                                                  video::IVideoDriver* driver, const SEffect& effect,
                                                                  const SEffectPass& pass,
                                                                  const SEffectPassProgram& program);

    // Made by the GLSL shader manager (its createShaderProgram): program name, vertex and fragment
    // file names and defines, and read files over the sources (null: open the files by name).
    using GLSLProgramCreator = boost::intrusive_ptr<video::IShader> (*)(
        video::IVideoDriver* driver, const c8* name, const c8* vertexFile, const c8* vertexDefines,
        const c8* fragmentFile, const c8* fragmentDefines, io::IReadFile* vertexReader, io::IReadFile* fragmentReader);
    // Made by the fixed-function shader manager (its createShader): name (empty here), the
    // vertex-attribute word and the 17-word fragment block.
    using FixedShaderCreator = boost::intrusive_ptr<video::IShader> (*)(video::IVideoDriver* driver, const c8* name,
                                                                        u32 vertexWord, const u32* fragment);
    static void setGLSLProgramCreator(GLSLProgramCreator creator);
    static GLSLProgramCreator getGLSLProgramCreator();
    static void setFixedShaderCreator(FixedShaderCreator creator);
    static FixedShaderCreator getFixedShaderCreator();

    // The name a GLSL pass program is registered under: vertex file and defines, fragment file
    // and defines; a stage carried in the file adds "#" and a hash of its text to its file name,
    // so equal names from different files never share a program.
    static core::stringc getGLSLStageKey(const SEffectShaderStage& stage);
    static core::stringc getGLSLProgramName(const SEffectPassGLSL& program);
};

} // namespace zorvik::collada
