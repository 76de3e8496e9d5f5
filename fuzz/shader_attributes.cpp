// Shaders and lights loaded from arbitrary attribute XML, and every name of it run through the
// shader name maps.
#include "attribute_fuzz_common.h"
#include "video/CGenericShaderManager.h"
#include "video/CLight.h"
#include "video/ShaderNameMaps.h"
#include "zorvikCleanup.h"

#include <cstddef>
#include <cstdint>

using namespace zorvik;

namespace {

// A generic shader with the attributes and parameters a program might have.
class CFuzzShader : public video::CGenericShader {
public:
    // The block sizes must match the names filled in below: 2 vertex attributes, 3 parameters in
    // the first list and 1 in the second. "wvp", "Texture0" and "light1Position" go to
    // m_parameters[0], and "fogColor" goes to m_parameters[1][0].
    CFuzzShader() : CGenericShader(0, "fuzz", nullptr) {
        allocateBlock(2, 3, 1);
        const char* attributes[] = {"inPosition", "inNormal"};
        for (int i = 0; i < 2; ++i) m_vertexAttributes[i].Name = core::SSharedString(attributes[i]);
        const char* params[] = {"wvp", "Texture0", "light1Position", "fogColor"};
        for (int i = 0; i < 3; ++i) m_parameters[0][i].Name = core::SSharedString(params[i]);
        m_parameters[1][0].Name = core::SSharedString(params[3]);
    }
};

// Results are thrown away; the calls only have to survive the text. A name with no known type is
// looked up again as ESPT_TEXTURE, so the sub-ID search also runs for unknown names.
void runNameMaps(const c8* name) {
    if (!name) return;
    const u16 type = video::getShaderParameterTypeFromName(name);
    (void)video::getShaderParameterSubIDFromName(name, type == video::ESPT_NONE ? video::ESPT_TEXTURE : type);
    (void)video::getVertexAttributeFromName(name);
    (void)video::parseIndexAfter(name, "light");
    (void)video::getLightParameterGroupName(name);
}

// The current group is state inside the attributes object, so each enterGroupAt needs its
// endGroup; without it the caller's loop would go on counting in the wrong group. Values are tried
// as names too.
void visitNames(io::IAttributes* a, int depth) {
    runNameMaps(a->getGroupName().c_str());
    for (s32 i = 0; i < a->getAttributeCount(); ++i) {
        runNameMaps(a->getAttributeName(i));
        runNameMaps(a->getStringAt(i).c_str());
    }
    // Checked after this group's own names, so a group at depth 17 still has its names run but is
    // not descended into. This bounds the recursion on deeply nested input.
    if (depth > 16) return;
    for (s32 j = 0; j < a->getGroupCount(); ++j) {
        a->enterGroupAt(j);
        visitNames(a, depth + 1);
        a->endGroup();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool started = initCleanupCallbacks();
    (void)started;
    const boost::intrusive_ptr<io::CAttributes> attributes = readFuzzAttributes(data, size);
    if (!attributes) return 0;

    {
        // The false makes the pointer adopt the reference from new instead of adding one, so the
        // shader is freed at the end of this block.
        boost::intrusive_ptr<CFuzzShader> shader(new CFuzzShader, false);
        shader->deserializeAttributes(attributes.get());
        while (!attributes->getGroupName().empty()) attributes->endGroup();
        // The loop above has climbed to the nearest group with an empty name, wherever reading
        // stopped, so the shader's output starts there.
        shader->serializeAttributes(attributes.get());
        boost::intrusive_ptr<video::CLight> light = video::CLight::allocate();
        // Reads the same object the shader has just written to, so the light sees the input
        // together with the shader's output.
        light->deserializeAttributes(attributes.get());
        light->serializeAttributes(attributes.get());
    }
    // Runs last so that names written by the shader and the light go through the maps along with
    // those of the input.
    visitNames(attributes.get(), 0);
    return 0;
}
