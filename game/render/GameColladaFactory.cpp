/*
 * Puts the game's settings between the scene-file loader and the engine's factory: the overrides
 * adjust an argument or add a step, then hand over to CColladaFactory. The external references are
 * worked out from the current render values and two optional callbacks, then collected one by one
 * into the loader's effect list. Effects and pass shaders are changed on copies, so the loaded
 * records stay untouched. The sphere-map mode and the texture-matrix flag are read while an effect
 * or shader is being built, so set them before loading the model they are meant for.
 */
#include "GameColladaFactory.h"

#include "LoadingScreenHook.h"

#include "video/EDriverTypes.h"
#include "video/EffectReference.h"
#include "video/IVideoDriver.h"
#include "video/SFixedGLShaderState.h"

#include <string>

using namespace zorvik;
using namespace zorvik::collada;

namespace {

constexpr const char* kSphereMapReferences[] = {
    "CustomSphereMap.bdae#ProfileCOMMON_Body_Refl", "CustomSphereMap.bdae#ProfileCOMMON_Window_Refl",
    "CustomSphereMap.bdae#ProfileCOMMON_Body_Refl_Menu", "CustomSphereMap.bdae#ProfileCOMMON_Window_Refl_Menu"};
constexpr s32 kNoRoadEffectsTrack = 6;
constexpr s32 kRoadSpecularDetailModel = 11;

// The driver type is tested as a bit mask, so any type with a fixed-function bit counts; a null
// driver gives false.
bool isFixedFunctionDriver(const video::IVideoDriver* driver) {
    return driver && (driver->getDriverType() & video::EDT_FIXED_FUNCTION_FAMILY) != 0;
}

// Adapts the record's fixed-function passes; false when nothing changed.
bool adaptSphereMaps(SEffect& effect, u32 mode) {
    bool changed = false;
    for (SEffectTechnique& technique : effect.Techniques)
        for (SEffectPass& pass : technique.Passes) {
            video::SFixedGLVertexAttributes word{pass.Fixed.VertexWord};
            for (u32 unit = 0; unit < video::SFixedGLVertexAttributes::MaxTexGenUnits; ++unit) {
                const u32 gen = word.getTexGenMode(unit);
                if (gen == video::ETGM_SIMPLE_SPHERE_MAP || gen == video::ETGM_SPHERE_MAP) {
                    word.setTexGenMode(unit, mode & 7u);
                    // The suffix is added once per matching unit, across all techniques and
                    // passes: with mode 5 and two such units, "X" becomes
                    // "XNoneSphereMap5NoneSphereMap5". The adapted renderer therefore does not
                    // share a name with the unadapted one.
                    effect.Name += mode == GameColladaFactory::kPlayerSphereMapMode ? GameColladaFactory::kPlayerSuffix
                                                                                     : GameColladaFactory::kNoneSuffix;
                    // Modes other than 0 and 2 draw differently from mode 0: their renderers get
                    // names of their own.
                    if (mode != 0 && mode != GameColladaFactory::kPlayerSphereMapMode)
                        effect.Name += static_cast<char>('0' + (mode & 7u));
                } else if (effect.Name.size() >= 18 && effect.Name.find(GameColladaFactory::kGlowName) != std::string::npos) {
                    // Reached only by units that generate no sphere-map coordinates. The 18 is the
                    // length of kGlowName, and setting the bit again for later units changes
                    // nothing.
                    word.setColorMaterialEnable(true);
                }
            }
            // Compares whole words, so a unit that already had the requested mode does not count
            // as a change although its effect has been renamed.
            if (word.Word != pass.Fixed.VertexWord) changed = true;
            pass.Fixed.VertexWord = word.Word;
        }
    return changed;
}

} // namespace

GameColladaFactory::GameColladaFactory() : m_values(&GetGameRenderValues()) {}

GameColladaFactory::~GameColladaFactory() = default;

void GameColladaFactory::setRenderValues(const GameRenderValues* values) {
    // Keeps m_values non-null, which getExternalEffectReferences relies on when it dereferences it
    // unchecked.
    m_values = values ? values : &GetGameRenderValues();
}

std::vector<std::string> GameColladaFactory::getExternalEffectReferences() const {
    std::vector<std::string> references;
    const GameRenderValues& v = *m_values;
    // An unset callback counts as false, so the car reflection effects are listed until both
    // callbacks are installed and both answer true.
    const bool external = externalDisplayConnected && externalDisplayConnected();
    const bool network = networkGameActive && networkGameActive();
    if (!(external && network)) references.insert(references.end(), std::begin(kSphereMapReferences), std::end(kSphereMapReferences));
    if (v.currentTrack != kNoRoadEffectsTrack && v.detailModel >= kRoadSpecularDetailModel) {
        references.emplace_back("CustomEffects.bdae#Road Specular Map");
        references.emplace_back("CustomEffects.bdae#Road Specular Light");
        references.emplace_back("CustomEffects.bdae#Road Specular Light");
    }
    references.emplace_back("Minimap.bdae#Minimap-fx");
    if (v.driverType == 0) {
        references.emplace_back("TexColCombiner2.bdae#tex-col-combiner-fx");
        references.emplace_back("TexColCombinerAlphaTest.bdae#tex-col-combiner-alpha-fx");
    } else if (v.detail.roadLightMap && v.currentTrack != kNoRoadEffectsTrack) {
        references.emplace_back("RoadLM.bdae#RoadLM-fx");
    }
    return references;
}

void GameColladaFactory::addExternalEffectReferences(const CColladaDatabase&, CEffectList& list) {
    // The database argument is unused: the references depend on the game's settings alone and are
    // collected in list order.
    for (const std::string& reference : getExternalEffectReferences()) video::collectEffects(list, reference.c_str());
}

boost::intrusive_ptr<video::CMaterialRenderer> GameColladaFactory::createEffect(const CColladaDatabase& database,
                                                                              video::IVideoDriver* driver,
                                                                              const SEffect* effect,
                                                                              u16 materialLightCount) {
    if (!effect || !isFixedFunctionDriver(driver))
        return CColladaFactory::createEffect(database, driver, effect, materialLightCount);
    SEffect adapted = *effect;
    // The adaptation has to run first because it edits the copy that the name test then reads. The
    // name test catches a unit already in the requested mode, where the word is unchanged and only
    // the suffix differs.
    if (!adaptSphereMaps(adapted, static_cast<u32>(m_sphereMapMode) & 7u) && adapted.Name == effect->Name)
        return CColladaFactory::createEffect(database, driver, effect, materialLightCount);
    // The copy is a local, so this pointer is valid only for the duration of the call.
    return CColladaFactory::createEffect(database, driver, &adapted, materialLightCount);
}

boost::intrusive_ptr<video::CMaterial> GameColladaFactory::createMaterial(const CColladaDatabase& database,
                                                                         video::IVideoDriver* driver,
                                                                         const SSceneMaterial* material,
                                                                         scene::ISceneNode* node) {
    return CColladaFactory::createMaterial(database, driver, material, node);
}

boost::intrusive_ptr<video::CMaterialVertexAttributeMap> GameColladaFactory::createVertexAttributeMap(
    const CColladaDatabase& database, video::IVideoDriver* driver, const video::CMaterial* material,
    const video::CVertexStreams* streams, boost::intrusive_ptr<video::CMaterialVertexAttributeMap>& cached, bool) {
    return CColladaFactory::createVertexAttributeMap(database, driver, material, streams, cached, true);
}

scene::ISceneNode* GameColladaFactory::createSceneNode(const CColladaDatabase& database,
                                                       const SSceneNodeRecord& record) {
    // Runs once per node record, so the screen is refreshed throughout a long load instead of only
    // at its ends.
    RefreshLoadingScreen();
    return CColladaFactory::createSceneNode(database, record);
}

bool GameColladaFactory::getShaderCode(const CColladaDatabase& database, const SEffectPass& pass,
                                       core::stringc& vertexCode, core::stringc& fragmentCode) {
    // Saved before the engine's call overwrites it. With "A" passed in and "B" as the pass's code,
    // the result is "A", the define line, then "B". On failure the define is not added.
    const core::stringc before = vertexCode;
    if (!CColladaFactory::getShaderCode(database, pass, vertexCode, fragmentCode)) return false;
    if (m_textureMatrixDefine) {
        core::stringc code = before;
        code += kTextureMatrixDefine;
        code += vertexCode;
        vertexCode = code;
    }
    return true;
}

boost::intrusive_ptr<video::IShader> GameColladaFactory::createPassShader(const CColladaDatabase& database,
                                                                         video::IVideoDriver* driver,
                                                                         const SEffect& effect, const SEffectPass& pass,
                                                                         const SEffectPassProgram& program) {
    // The GLSL program is recognised by address, so callers must pass the pass's own GLSL member;
    // an equal copy takes the plain path without the define.
    if (!m_textureMatrixDefine || &program != &pass.GLSL)
        return CColladaFactory::createPassShader(database, driver, effect, pass, program);
    SEffectPass defined = pass;
    // The define ends in a newline, so the pass's own defines start on a fresh line.
    defined.GLSL.Vertex.Defines = std::string(kTextureMatrixDefine) + pass.GLSL.Vertex.Defines;
    // Passes the copy's own GLSL member, keeping program and pass in the same relation as in the
    // incoming call.
    return CColladaFactory::createPassShader(database, driver, effect, defined, defined.GLSL);
}

GameColladaFactory::s32 GameColladaFactory::queryGameValue() { return 0; }
