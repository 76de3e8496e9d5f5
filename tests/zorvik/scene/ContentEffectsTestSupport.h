// The resource-file manager of a test over its temporary folder, holding effect files compiled
// from content/effects, for scene nodes and built-in renderers that load them by name.
#pragma once

#include "zorvik/collada/SceneTestSupport.h"
#include "zorvik/io/IoTestSupport.h"

#include "collada/CResFileManager.h"

#include <initializer_list>

namespace scenetest {

class CContentEffects {
public:
    // Writes <name>.bdae into the folder for each name and reads files from there.
    CContentEffects(const qxtest::TempDir& folder, std::initializer_list<const char*> names)
        : Files(new collada::CResFileManager(nullptr)), FileSystem(qxtest::io::makeFileSystem()) {
        EXPECT_TRUE(FileSystem->changeWorkingDirectoryTo(folder.path().c_str()));
        Files->setFileSystem(FileSystem.get());
        for (const char* name : names)
            qxtest::writeFileBytes(folder.file(std::string(name) + ".bdae"), compileContentEffects(name));
    }
    ~CContentEffects() {
        Files->setFileSystem(nullptr);
        FileSystem.reset();
        Files->drop();
    }
    CContentEffects(const CContentEffects&) = delete;
    CContentEffects& operator=(const CContentEffects&) = delete;

private:
    qxtest::io::ProcessStateGuard Guard;
    collada::CResFileManager* Files;
    qxtest::io::Ref<io::IFileSystem> FileSystem;
};

} // namespace scenetest
