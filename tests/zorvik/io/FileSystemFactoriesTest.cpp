#include "IAttributes.h"
#include "IFileSystem.h"
#include "IXMLReader.h"
#include "IXMLWriter.h"
#include "CEngineObjectFactory.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

// Everything below stays inside this file when unity builds join test files.
namespace file_system_factories_test {

using namespace zorvik;

namespace {

TEST(FileSystemFactories, XMLWrittenByNameReadsBackByName) {
    qxtest::TempDir dir;
    io::IFileSystem* fs = nullptr;
    CEngineObjectFactory::getActive()->createFileSystem(fs);
    ASSERT_NE(fs, nullptr);
    const std::string path = dir.file("doc.xml");
    io::IXMLWriter* w = fs->createXMLWriter(path.c_str());
    ASSERT_NE(w, nullptr);
    w->writeXMLHeader();
    w->writeElement(L"car", true, L"name", L"Vortex");
    w->drop();

    io::IXMLReader* r = fs->createXMLReader(path.c_str());
    ASSERT_NE(r, nullptr);
    bool found = false;
    while (r->read())
        if (r->getNodeType() == io::EXN_ELEMENT && std::wstring(r->getNodeName()) == L"car")
            found = std::wstring(r->getAttributeValue(L"name")) == L"Vortex";
    EXPECT_TRUE(found);
    r->drop();

    io::IXMLReaderUTF8* r8 = fs->createXMLReaderUTF8(path.c_str());
    ASSERT_NE(r8, nullptr);
    r8->drop();
    EXPECT_EQ(fs->createXMLReader(dir.file("missing.xml").c_str()), nullptr);

    io::IAttributes* a = fs->createEmptyAttributes(nullptr);
    ASSERT_NE(a, nullptr);
    a->addInt("laps", 3);
    EXPECT_EQ(a->getInt("laps"), 3);
    a->drop();
    fs->drop();
}

} // namespace

}  // namespace file_system_factories_test
