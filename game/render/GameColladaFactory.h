// The game's object factory of the scene files. Over the engine's factory it names the game's
// external effects, adapts sphere-map effects to the fixed-function driver, builds a new vertex
// attribute map for every request, keeps the loading screen drawing while nodes are built and
// can put the texture-matrix define in front of the vertex code. The application object holds
// one instance; the game scene manager builds its scene files through it.
#pragma once

#include "GameRenderValues.h"

#include "collada/CColladaFactory.h"

#include <functional>

class GameColladaFactory : public zorvik::collada::CColladaFactory {
public:
    using s32 = zorvik::s32;

    static constexpr const char* kTextureMatrixDefine = "#define USETEXTUREMATRIX0\n";
    static constexpr const char* kPlayerSuffix = "PlayerSphereMap";
    static constexpr const char* kNoneSuffix = "NoneSphereMap";
    static constexpr const char* kGlowName = "ProfileCOMMON_Glow";
    // The player variant's sphere-map mode.
    static constexpr s32 kPlayerSphereMapMode = 2;

    GameColladaFactory();
    ~GameColladaFactory() override;

    // Unless an external display is connected while a network game runs: the four car
    // reflection effects. Off track 6 on detail models 11 and above: "Road Specular Map" and
    // "Road Specular Light" (twice). Always the minimap. On OpenGL ES 1.1 the two colour
    // combiners; otherwise, with the road light-map switch on and off track 6, the road light map.
    // A reference whose file or effect is missing is logged and left out.
    void addExternalEffectReferences(const zorvik::collada::CColladaDatabase& database,
                                     zorvik::collada::CEffectList& list) override;
    // The references of the current settings, in order ("file#effect").
    std::vector<std::string> getExternalEffectReferences() const;

    // On the fixed-function driver every pass texture unit generating sphere-map coordinates
    // (mode 1 or 2) gets the factory's sphere-map mode instead, and the effect's name
    // "PlayerSphereMap" (mode 2) or "NoneSphereMap" (other modes, followed by the mode's digit
    // unless it is 0) per such unit; any other unit
    // of an effect named "...ProfileCOMMON_Glow..." sets bit 0 of the pass's vertex word. The
    // changes go to a copy: the loaded record stays as it is. The renderer is then the engine's
    // (built, or reused by its possibly suffixed name).
    boost::intrusive_ptr<zorvik::video::CMaterialRenderer> createEffect(const zorvik::collada::CColladaDatabase& database,
                                                                        zorvik::video::IVideoDriver* driver,
                                                                        const zorvik::collada::SEffect* effect,
                                                                        zorvik::u16 materialLightCount = 0) override;
    boost::intrusive_ptr<zorvik::video::CMaterial> createMaterial(const zorvik::collada::CColladaDatabase& database,
                                                                  zorvik::video::IVideoDriver* driver,
                                                                  const zorvik::collada::SSceneMaterial* material,
                                                                  zorvik::scene::ISceneNode* node) override;
    // A new map on every request, whatever rebuild asks; the geometry keeps the first one.
    boost::intrusive_ptr<zorvik::video::CMaterialVertexAttributeMap> createVertexAttributeMap(
        const zorvik::collada::CColladaDatabase& database, zorvik::video::IVideoDriver* driver,
        const zorvik::video::CMaterial* material, const zorvik::video::CVertexStreams* streams,
        boost::intrusive_ptr<zorvik::video::CMaterialVertexAttributeMap>& cached, bool rebuild) override;
    // Refreshes the loading screen, then makes the engine's plain node.
    zorvik::scene::ISceneNode* createSceneNode(const zorvik::collada::CColladaDatabase& database,
                                               const zorvik::collada::SSceneNodeRecord& record) override;
    // With the texture-matrix define set, the vertex output keeps its text and gets the define and
    // the pass's vertex code appended; otherwise it is the pass's vertex code.
    bool getShaderCode(const zorvik::collada::CColladaDatabase& database, const zorvik::collada::SEffectPass& pass,
                       zorvik::core::stringc& vertexCode, zorvik::core::stringc& fragmentCode) override;
    // GLSL programs are built with the define in front of their vertex defines while it is set.
    boost::intrusive_ptr<zorvik::video::IShader> createPassShader(const zorvik::collada::CColladaDatabase& database,
                                                                 zorvik::video::IVideoDriver* driver,
                                                                 const zorvik::collada::SEffect& effect,
                                                                 const zorvik::collada::SEffectPass& pass,
                                                                 const zorvik::collada::SEffectPassProgram& program) override;

    // A value of the game the factory's users may ask for; 0.
    virtual s32 queryGameValue();

    // Replaces the sphere-map units of fixed-function passes (low 3 bits used); 2 is the
    // player's variant. The race car sets it before it loads its model.
    void setSphereMapMode(s32 mode) { m_sphereMapMode = mode; }
    s32 getSphereMapMode() const { return m_sphereMapMode; }
    void setTextureMatrixDefine(bool on) { m_textureMatrixDefine = on; }
    bool getTextureMatrixDefine() const { return m_textureMatrixDefine; }

    // The values read (the process-wide record unless replaced; null restores it).
    void setRenderValues(const GameRenderValues* values);
    // Whether an external display is connected; "not connected" until the display code answers.
    std::function<bool()> externalDisplayConnected;
    // Whether the network clock reports a network game in progress; none until it is installed.
    std::function<bool()> networkGameActive;

private:
    s32 m_sphereMapMode = 0;
    bool m_textureMatrixDefine = false;
    const GameRenderValues* m_values;
};
