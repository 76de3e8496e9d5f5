// Writes fixed-function shader states as the engine writes them, as attribute XML:
// fixedglseeds <corpus dir>
#include "CAttributes.h"
#include "CAttributesXMLWriter.h"
#include "IWriteFile.h"
#include "IXMLWriter.h"
#include "collada/CColladaFactory.h"
#include "video/CFixedGLShaderManager.h"
#include "zorvikCleanup.h"

#include <cstdio>
#include <filesystem>
#include <string>

using namespace zorvik;
using namespace zorvik::video;

namespace {

// Builds a shader from the two state blocks, lets it describe itself into an attribute collection
// and writes that collection to the path as XML. The result is false when the file cannot be
// created.
bool writeState(CFixedGLShaderManager& manager, const SFixedGLVertexAttributes& word,
                const SFixedGLFragmentAttributes& block, const std::filesystem::path& path) {
    boost::intrusive_ptr<IShader> shader = manager.createShader("", word, block);
    // The false makes the pointer take over the reference the new object starts with; adding
    // another would keep the collection alive for good.
    boost::intrusive_ptr<io::CAttributes> attributes(new io::CAttributes(nullptr), false);
    // Serializing may leave attribute groups open, so the loop below closes them until the current
    // group name is empty, and only then is the collection written.
    shader->serializeAttributes(attributes.get());
    while (!attributes->getGroupName().empty()) attributes->endGroup();
    io::IWriteFile* file = io::createWriteFile(path.string().c_str(), false);
    if (!file) return false;
    io::IXMLWriter* writer = io::createXMLWriter(file);
    // From here on the file is reached only through the writer, so this function gives up its own
    // reference.
    file->drop();
    io::CAttributesXMLWriter(writer, true, nullptr).write(attributes.get());
    writer->drop();
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: fixedglseeds <corpus dir>\n");
        return 1;
    }
    initCleanupCallbacks();
    const std::filesystem::path dir = argv[argc - 1];
    std::filesystem::create_directories(dir);
    bool ok = true;
    {
        // The inner block destroys the manager before the cleanup callbacks run at the end of
        // main.
        CFixedGLShaderManager manager;
        for (int i = 0; i < 6; ++i) {
            SFixedGLVertexAttributes word;
            SFixedGLFragmentAttributes block;
            initFragmentAttributes(block);
            // The moduli differ so that the settings combine differently in each state. State 5
            // has 5 % 5 = 0 active units, yet its combine settings still go into unit 5 % 4 = 1.
            block.setActiveUnitCount(static_cast<u32>(i % 5));
            word.setLightCount(static_cast<u32>(i * 2));
            word.setFogMode(static_cast<u32>(i % 4));
            word.setTexGenMode(static_cast<u32>(i % 4), static_cast<u32>(i % 3));
            word.setColorGenMode(static_cast<u32>(i + 2) % 8);
            block.setAlphaTestEnable(i & 1);
            block.setClipPlaneEnable(static_cast<u32>(i), true);
            block.Units[i % 4].Mode = ETEM_COMBINE;
            block.Units[i % 4].setRGBCombineMode(static_cast<u32>(i));
            block.Units[i % 4].setRGBSource(2, ETCS_CONSTANT);
            // Has to follow the mode, combine mode and source changes above, as it works on the
            // finished unit.
            refreshDerivedFlags(block.Units[i % 4]);
            // The write stands before "&& ok", so one failed file does not stop the later ones.
            ok = writeState(manager, word, block, dir / ("state" + std::to_string(i) + ".xml")) && ok;
        }
    }
    collada::CColladaFactory::setFixedShaderCreator(nullptr);
    runCleanupCallbacks();
    if (!ok) {
        std::fprintf(stderr, "fixedglseeds: cannot write into %s\n", dir.string().c_str());
        return 1;
    }
    return 0;
}
