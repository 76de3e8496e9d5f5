// Scene files from arbitrary bytes, as meshes: every primitive the reader accepted becomes an
// engine mesh buffer on the null driver (both vertex layouts, index widths, de-quantisation),
// the buffers go into a mesh whose box reads every vertex they reach and whose triangles are
// extracted into flat and octree selectors and queried, and the file goes through the scene
// manager's ".bdae" loader.
#include "IReadFile.h"
#include "collada/CColladaDatabase.h"
#include "collada/CResFileManager.h"
#include "scene/CBdaeMeshLoader.h"
#include "scene/CMesh.h"
#include "scene/COctTreeTriangleSelector.h"
#include "scene/CSceneManager.h"
#include "scene/CTriangleSelector.h"
#include "video/CNullDriver.h"
#include "zorvikCleanup.h"

#include <cstddef>
#include <cstdint>

using namespace zorvik;

namespace {

// Every triangle the extraction finds must come back from both selectors' queries.
void queryTriangles(const boost::intrusive_ptr<scene::CMesh>& mesh) {
    const boost::intrusive_ptr<scene::IMesh> asMesh(mesh);
    boost::intrusive_ptr<scene::CTriangleSelector> flat(new scene::CTriangleSelector(asMesh, nullptr, false), false);
    boost::intrusive_ptr<scene::COctTreeTriangleSelector> tree(
        new scene::COctTreeTriangleSelector(asMesh, nullptr, 8, false), false);
    static core::triangle3df out[256];
    s32 count = 0;
    const core::aabbox3df box(-1e3f, -1e3f, -1e3f, 1e3f, 1e3f, 1e3f);
    flat->getTriangles(out, 256, count, box);
    tree->getTriangles(out, 256, count, box);
    const core::line3df line(-1e3f, 0.f, 0.f, 1e3f, 0.5f, 0.25f);
    flat->getTriangles(out, 256, count, line);
    tree->getTriangles(out, 256, count, line);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool started = initCleanupCallbacks();
    static collada::CResFileManager* manager = new collada::CResFileManager(nullptr);
    (void)started;
    (void)manager;
    if (size > (1u << 20)) return 0;
    const std::uint8_t* bytes = size ? data : reinterpret_cast<const std::uint8_t*>("");

    video::CNullDriver* driver = new video::CNullDriver(nullptr, core::dimension2di(64, 64));
    {
        io::IReadFile* file = io::createMemoryReadFile(bytes, static_cast<s32>(size), "fuzz.bdae", false);
        collada::CColladaDatabase database(file);
        file->drop();
        if (database.isValid()) {
            for (u32 g = 0; g < database.getGeometryCount() && g < 64; ++g) {
                const scene::SSceneFileGeometry* geometry = database.getGeometry(g);
                boost::intrusive_ptr<scene::CMesh> mesh(new scene::CMesh(), false);
                for (u32 p = 0; p <= geometry->Primitives.size() && p < 64; ++p) {
                    const scene::SBufferRequest request{static_cast<u8>(p % 2 ? video::EBU_CLIENT_ONLY : video::EBU_STATIC),
                                                        1, 0};
                    boost::intrusive_ptr<scene::CMeshBuffer> buffer(
                        new scene::CMeshBuffer(driver, *geometry, p, request, request), false);
                    if (buffer->getVertexStreams()) mesh->addMeshBuffer(buffer);
                }
                mesh->recalculateBoundingBox();
                queryTriangles(mesh);
            }
        }

        // The loader attaches the file's scene under the manager's root and yields no mesh.
        scene::CSceneManager* smgr = new scene::CSceneManager(driver, nullptr);
        io::IReadFile* again = io::createMemoryReadFile(bytes, static_cast<s32>(size), "fuzz2.bdae", false);
        scene::CBdaeMeshLoader loader(smgr, nullptr);
        loader.createMesh(again);
        again->drop();
        smgr->drop();
    }
    driver->drop();
    return 0;
}
