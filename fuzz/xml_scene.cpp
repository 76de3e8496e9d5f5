// Arbitrary text loaded as an XML scene file with an application-data handler, the resulting tree
// animated and saved again, and the saved file loaded into a second manager.
#include "CAttributes.h"
#include "CEngineObjectFactory.h"
#include "CMemoryWriteFile.h"
#include "IFileSystem.h"
#include "IReadFile.h"
#include "scene/CSceneManager.h"
#include "scene/ISceneUserDataHandler.h"
#include "video/CNullDriver.h"

#include <cstddef>
#include <cstdint>

using namespace zorvik;
using namespace zorvik::scene;

namespace {

// Hands every node a small block and reads every block back.
class FuzzUserData : public ISceneUserDataHandler {
public:
    void onCreateNode(ISceneNode* node) override { Created += node->getChildren().size(); }
    // Looks up the same "Owner" key that createUserData writes, so blocks saved from the first
    // manager are read back when the second one loads.
    void onReadUserData(ISceneNode*, io::IAttributes* userData) override {
        Read += static_cast<u32>(userData->getAttributeCount());
        (void)userData->getString("Owner");
    }
    // The new block is returned without being dropped, so its creation reference passes to the
    // caller.
    io::IAttributes* createUserData(ISceneNode* node) override {
        auto* block = new io::CAttributes();
        block->addString("Owner", node->getName(), false);
        return block;
    }
    u32 Created = 0;
    u32 Read = 0;
};

// Returns false when the memory file cannot be made or the scene does not load. The file reference
// taken here is released on both load outcomes.
bool load(CSceneManager* smgr, const void* data, std::size_t size, ISceneUserDataHandler* handler) {
    io::IReadFile* file = io::createMemoryReadFile(data, static_cast<s32>(size), "fuzz.xml", false);
    if (!file) return false;
    const bool loaded = smgr->loadScene(file, handler);
    file->drop();
    return loaded;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 16)) return 0;
    // File system and driver are created once and shared by all inputs, while the managers and the
    // handler are new for each, so no scene carries over.
    static io::IFileSystem* fileSystem = [] {
        io::IFileSystem* fs = nullptr;
        CEngineObjectFactory::getActive()->createFileSystem(fs);
        return fs;
    }();
    static video::IVideoDriver* driver = video::createNullDriver(nullptr, core::dimension2di(64, 64));

    FuzzUserData* handler = new FuzzUserData();
    CSceneManager* first = new CSceneManager(driver, fileSystem);
    // The result is ignored on purpose: whatever tree a failed load leaves must still animate and
    // save.
    load(first, data, size, handler);
    first->animate(16.f);

    io::CMemoryWriteFile* out = new io::CMemoryWriteFile();
    first->saveScene(out, handler);
    CSceneManager* second = new CSceneManager(driver, fileSystem);
    // The second load reads straight from the write file's buffer, so that file may be dropped
    // only afterwards.
    load(second, out->getData(), static_cast<std::size_t>(out->getSize()), handler);
    out->drop();

    second->drop();
    first->drop();
    handler->drop();
    return 0;
}
