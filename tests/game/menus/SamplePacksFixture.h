// The sample text packs made by qxcontent from content/text, read through the built data folder's
// file index into a text manager of the test's own.
#pragma once

#include "menus/TextManager.h"

#include "CEngineObjectFactory.h"
#include "FileIndexFormat.h"
#include "IFileSystem.h"
#include "support/FileStateGuard.h"
#include "support/TestSupport.h"

#include <boost/intrusive_ptr.hpp>
#include <gtest/gtest.h>

#include <optional>

class SamplePacksFixture : public ::testing::Test {
protected:
    void SetUp() override {
        zorvik::io::IFileSystem* raw = nullptr;
        zorvik::CEngineObjectFactory::getActive()->createFileSystem(raw);
        fs = qxtest::adopt(raw);
        ASSERT_TRUE(fs);
        fileState.emplace(fs.get());
        ASSERT_TRUE(fs->changeWorkingDirectoryTo((qxtest::binaryDir() + "/content/data").c_str()));
        ASSERT_TRUE(fs->loadFileIndex("file000000.dat", zorvik::io::kDefaultFileIndexFormat.key, ""));
        texts = TextManager::CreateInstance();
        texts->SetFileOpener([fs = fs](const char* name) { return fs->createAndOpenFile(name); });
    }
    void TearDown() override {
        TextManager::DestroyInstance();
        fileState.reset();
    }

    boost::intrusive_ptr<zorvik::io::IFileSystem> fs;
    std::optional<qxtest::FileStateGuard> fileState;
    TextManager* texts = nullptr;
};
