// Fixed-function shader state read from arbitrary attribute XML, then interned and derived; the
// first 72 bytes also go in as raw keys, as effect data carries them.
#include "attribute_fuzz_common.h"
#include "collada/CColladaFactory.h"
#include "video/CFixedGLShaderManager.h"
#include "zorvikCleanup.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

using namespace zorvik;
using namespace zorvik::video;

// Reads untrusted fixed-function state along two paths. The leading bytes, when there are enough
// of them, become raw word and fragment keys, and the whole input is also parsed as attribute XML.
// The parsed shader's own keys then produce a second shader, which is written back into the same
// attributes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool started = initCleanupCallbacks();
    (void)started;
    if (size > (1u << 16)) return 0;
    CFixedGLShaderManager manager;

    if (size >= 4 + sizeof(SFixedGLFragmentAttributes)) {
        u32 word;
        u32 fragment[17];
        std::memcpy(&word, data, 4);
        // Copied with memcpy because the input pointer carries no alignment guarantee.
        std::memcpy(fragment, data + 4, sizeof(fragment));
        boost::intrusive_ptr<IShader> raw = CFixedGLShaderManager::createShaderForDriver(nullptr, "", word, fragment);
        SFixedGLVertexAttributes w;
        w.Word = word;
        SFixedGLFragmentAttributes f;
        std::memcpy(&f, fragment, sizeof(f));
        raw = manager.createShader("", w, f);
    }

    boost::intrusive_ptr<io::CAttributes> attributes = readFuzzAttributes(data, size);
    if (!attributes) return 0;

    boost::intrusive_ptr<IShader> target = manager.createShader("fuzz");
    target->deserializeAttributes(attributes.get());
    // The cast is unchecked, so it relies on createShader returning a FixedGLShader.
    auto* fixed = static_cast<FixedGLShader*>(target.get());
    boost::intrusive_ptr<IShader> derived =
        manager.createShader("", *fixed->getVertexAttributeKey(), *fixed->getFragmentAttributeKey());
    while (!attributes->getGroupName().empty()) attributes->endGroup();
    // Groups are closed first, so writing does not start inside one that reading left open.
    derived->serializeAttributes(attributes.get());
    // The creator is static state that outlives this call, so it is cleared while the manager
    // still exists.
    collada::CColladaFactory::setFixedShaderCreator(nullptr);
    return 0;
}
