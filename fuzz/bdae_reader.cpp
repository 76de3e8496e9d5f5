// Scene files from arbitrary bytes: the reader, then every effect and material it accepted built
// on the null driver, with vertex attribute maps over a small stream set.
#include "IReadFile.h"
#include "collada/CColladaDatabase.h"
#include "collada/CColladaFactory.h"
#include "collada/CResFileManager.h"
#include "video/CMaterial.h"
#include "video/CMaterialRenderer.h"
#include "video/CMaterialVertexAttributeMap.h"
#include "video/CNullDriver.h"
#include "video/CVertexStreams.h"
#include "zorvikCleanup.h"

#include <cstddef>
#include <cstdint>

using namespace zorvik;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool started = initCleanupCallbacks();
    static collada::CResFileManager* manager = new collada::CResFileManager(nullptr);
    (void)started;
    if (size > (1u << 20)) return 0;

    io::IReadFile* file = io::createMemoryReadFile(size ? data : reinterpret_cast<const std::uint8_t*>(""),
                                                   static_cast<s32>(size), "fuzz.bdae", false);
    collada::CColladaDatabase database(file);
    file->drop();
    if (!database.isValid()) return 0;

    video::CNullDriver* driver = new video::CNullDriver(nullptr, core::dimension2di(64, 64));
    {
        boost::intrusive_ptr<video::CVertexStreams> streams;
        for (u32 i = 0; i < database.getEffectCount() && i < 64; ++i) {
            auto renderer = database.constructEffect(driver, database.getEffect(i)->Name.c_str(), static_cast<u16>(i % 3));
            if (!renderer) continue;
            boost::intrusive_ptr<video::CMaterial> material = video::CMaterial::allocate(renderer, "fuzz");
            boost::intrusive_ptr<video::CMaterialVertexAttributeMap> cached;
            database.getFactory()->createVertexAttributeMap(database, driver, material.get(), streams.get(), cached,
                                                            false);
        }
        for (u32 i = 0; i < database.getMaterialCount() && i < 64; ++i) database.constructMaterial(driver, i);
        database.constructEffect(driver, "no such effect");
        for (u32 i = 0; i < database.getEffectCount() && i < 64; ++i)
            for (const collada::SEffectTechnique& t : database.getEffect(i)->Techniques)
                for (const collada::SEffectPass& p : t.Passes) {
                    core::stringc vs, fs;
                    database.getFactory()->getShaderCode(database, p, vs, fs);
                }
    }
    driver->drop();
    (void)manager;
    return 0;
}
