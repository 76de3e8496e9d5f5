// Fuzz target: image file names through the texture name resolver, with every switch setting,
// against a fake texture manager that finds a texture for some of the names it is asked for.
// Input: byte 0 holds the switches (bit 0 name variants, 1 small screen, 2 low-detail car body,
// 3 old device, 4 OpenGL ES 1.1, 5 found when the name's length is even, else only the final
// attempt finds it); the rest is the file name.
#include "render/TextureNameResolver.h"

#include "video/CNullDriver.h"
#include "video/CTextureManager.h"
#include "video/ITexture.h"
#include "zorvikCleanup.h"

#include <boost/intrusive_ptr.hpp>

#include <cstddef>
#include <cstdint>
#include <string>

using namespace zorvik;
using namespace zorvik::video;

namespace {

class CFuzzResolver : public TextureNameResolver {
public:
    boost::intrusive_ptr<ITexture> Texture;
    bool EvenNamesFound = false;
    std::string FinalName;

protected:
    boost::intrusive_ptr<ITexture> attempt(const c8*, io::IFileArchive*, CTextureManager*, const std::string& file,
                                           const std::string& registered) override {
        if (file.size() > 4096 || registered.size() > 4096) __builtin_trap();
        if (EvenNamesFound ? file.size() % 2 == 0 : file == FinalName) return Texture;
        return nullptr;
    }
};

struct SFuzzState {
    SFuzzState() {
        initCleanupCallbacks();
        Driver = boost::intrusive_ptr<CNullDriver>(createNullDriver(nullptr, core::dimension2di(16, 16)), false);
        Resolver.Texture =
            Driver->getTextureManager()->addTexture2D(core::dimension2d<u32>(4, 4), "fuzz", EPF_R8G8B8A8, false);
        Resolver.setRenderValues(&Values);
    }
    boost::intrusive_ptr<CNullDriver> Driver;
    GameRenderValues Values;
    CFuzzResolver Resolver;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static SFuzzState* state = new SFuzzState();
    if (size < 1 || size > 1024) return 0;
    const uint8_t flags = data[0];
    textureNameVariants = flags & 1;
    smallScreenTextures = flags & 2;
    lowDetailCarBody = flags & 4;
    state->Values.detail.oldDevice = flags & 8;
    state->Values.driverType = flags & 16 ? 0 : 1;
    state->Resolver.EvenNamesFound = flags & 32;
    collada::SSceneImage image;
    image.Id = "image";
    image.File.assign(reinterpret_cast<const char*>(data + 1), size - 1);
    state->Resolver.FinalName = image.File;
    boost::intrusive_ptr<ITexture> texture =
        state->Resolver.getTexture("dir", nullptr, state->Driver->getTextureManager(), image);
    if (texture && texture->getLODBias() != TextureNameResolver::kLODBias) __builtin_trap();
    return 0;
}
