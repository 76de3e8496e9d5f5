// The shader manager of the OpenGL ES 1.1 driver. Interns fixed-function keys (entries never
// move or go while the manager lives, so their addresses identify a state), names each distinct
// state "<word address>_<block address>" and hands out one FixedGLShader per state.
#pragma once

#include "video/FixedGLShader.h"
#include "video/IShaderManager.h"

#include <cstring>
#include <set>

namespace zorvik::video {

class CFixedGLShaderManager : public IShaderManager {
public:
    static constexpr const c8* PinkShaderName = "Pink Bad Shader";
    // Most lights and texture units a state can use; larger counts in keys are cut to these.
    static constexpr u32 MaxLights = 8;

    // Installs the scene-file factory's fixed-function shader creator.
    CFixedGLShaderManager();
    ~CFixedGLShaderManager() override;

    // The shader registered under a non-empty name; otherwise the one shader of the interned
    // state (made and registered on first request, also under the name when one is given).
    boost::intrusive_ptr<IShader> createShader(const c8* name, const SFixedGLVertexAttributes& vertexAttributes,
                                               const SFixedGLFragmentAttributes& fragmentAttributes);
    // A new unregistered FixedGLShader owning default keys, for deserialising into.
    boost::intrusive_ptr<IShader> createShader(const c8* name) override;
    // The lit (colour-material) baker when the state has lights, else the unlit one.
    boost::intrusive_ptr<IBatchBaker> createBatchBaker(IShader* shader) override;

    // A record of its own over a keyed shader's interned keys, for a render pass whose binding
    // re-types one of its parameters: the keys (and so the driver's state set-up) stay shared,
    // the parameter records do not, so the other renderers of the state keep the semantics the
    // state gives. Registered under "<state name>.<id>". Null for a shader that is not one of
    // this manager's keyed shaders.
    boost::intrusive_ptr<IShader> createOwnRecord(const IShader* shader);

    // The fallback shader of renderers that cannot be built: word 0, default units.
    boost::intrusive_ptr<IShader> createPinkShader();

    u32 getInternedVertexKeyCount() const { return static_cast<u32>(m_vertexKeys.size()); }
    u32 getInternedFragmentKeyCount() const { return static_cast<u32>(m_fragmentKeys.size()); }

    // The factory hook: the driver's fixed-function manager makes the shader of the keys.
    static boost::intrusive_ptr<IShader> createShaderForDriver(IVideoDriver* driver, const c8* name, u32 vertexWord,
                                                               const u32* fragment);

private:
    struct SFragmentKey {
        u32 Hash;
        SFixedGLFragmentAttributes Block;
        bool operator<(const SFragmentKey& o) const {
            if (Hash != o.Hash) return Hash < o.Hash;
            return std::memcmp(&Block, &o.Block, sizeof(Block)) < 0;
        }
    };

    struct SVertexKeyLess {
        bool operator()(const SFixedGLVertexAttributes& a, const SFixedGLVertexAttributes& b) const {
            return a.Word < b.Word;
        }
    };

    std::set<SFixedGLVertexAttributes, SVertexKeyLess> m_vertexKeys;
    std::set<SFragmentKey> m_fragmentKeys;
};

} // namespace zorvik::video
