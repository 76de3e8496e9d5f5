/*
 * Turns a JSON description of coloured quads into a batch mesh archive. The description is checked
 * and converted to plain quads first, and any materials are compiled to a scene file; after that
 * an engine mesh is filled with one buffer per batch and saved to memory. With materials, the
 * saved zip is rewritten so that it also carries their scene file. Batches refer to materials by
 * index, so the order of the materials list has to stay the same from compiling to saving.
 */
#include "BatchArchiveWriter.h"

#include "ToolSupport.h"

#include "CMemoryWriteFile.h"
#include "CZipReader.h"
#include "CZipWriter.h"
#include "IReadFile.h"
#include "collada/CColladaDatabase.h"
#include "scene/CBatchMesh.h"
#include "scene/CMeshBuffer.h"
#include "scene/CSkyBoxSceneNode.h"
#include "video/CMaterial.h"
#include "video/CNullDriver.h"
#include "video/CVertexStreams.h"
#include "zorvikCleanup.h"

#include "scene/EffectCompiler.h"

#include <json/json.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

namespace qxtools {

namespace {

using namespace zorvik;

// Origin is the corner with the smallest x and z. Size[0] runs along x and Size[1] along z, and y
// is the same at all four corners.
struct Quad {
    f32 Origin[3] = {0.f, 0.f, 0.f};
    f32 Size[2] = {1.f, 1.f};
    u32 Color = 0xFFFFFFFF;
};

// Fills q while checking, so a refused quad may be half read; buildBatchArchive gives up on the
// whole description then. Without "color" the quad stays 0xFFFFFFFF.
bool readQuad(const Json::Value& v, Quad& q, std::string* error) {
    const Json::Value& origin = v["origin"];
    const Json::Value& size = v["size"];
    if (!origin.isArray() || origin.size() != 3 || !size.isArray() || size.size() != 2)
        return fail(error, "a quad needs \"origin\" (three numbers) and \"size\" (two numbers)");
    for (Json::ArrayIndex i = 0; i < 3; ++i) {
        if (!origin[i].isNumeric()) return fail(error, "\"origin\" must be numbers");
        q.Origin[i] = origin[i].asFloat();
    }
    for (Json::ArrayIndex i = 0; i < 2; ++i) {
        if (!size[i].isNumeric() || size[i].asFloat() <= 0.f) return fail(error, "\"size\" must be positive numbers");
        q.Size[i] = size[i].asFloat();
    }
    if (v.isMember("color")) {
        const std::string text = v["color"].asString();
        char* end = nullptr;
        const unsigned long c = std::strtoul(text.c_str(), &end, 16);
        // Both the length and the end of parsing are checked: "00FF00" is refused for its six
        // digits instead of being read with alpha 0, and "FF00FF0G" because parsing stops at the
        // G.
        if (text.size() != 8 || !end || *end) return fail(error, "\"color\" must be eight hex digits AARRGGBB");
        q.Color = static_cast<u32>(c);
    }
    return true;
}

// Interleaved float positions and colours, with 16-bit indices of two triangles per quad.
boost::intrusive_ptr<zorvik::scene::CMeshBuffer> makeBuffer(video::IVideoDriver* driver, const std::vector<Quad>& quads) {
    // Three 4-byte floats and a 4-byte colour. One quad therefore takes 4 * 16 = 64 vertex bytes
    // and 6 * 2 = 12 index bytes.
    const u32 stride = 16;
    const u32 vertexCount = 4 * static_cast<u32>(quads.size());
    const u32 indexCount = 6 * static_cast<u32>(quads.size());
    u8* vertices = static_cast<u8*>(video::IBuffer::allocateClientData(vertexCount * stride));
    u16* indices = static_cast<u16*>(video::IBuffer::allocateClientData(indexCount * 2));
    u32 v = 0, i = 0;
    for (const Quad& q : quads) {
        const f32 corners[4][2] = {{0.f, 0.f}, {q.Size[0], 0.f}, {q.Size[0], q.Size[1]}, {0.f, q.Size[1]}};
        // Indices count from the start of the batch's buffer, so each quad adds the number of
        // vertices written before it.
        const u32 first = v;
        for (const auto& c : corners) {
            const f32 p[3] = {q.Origin[0] + c[0], q.Origin[1], q.Origin[2] + c[1]};
            std::memcpy(vertices + v * stride, p, 12);
            std::memcpy(vertices + v * stride + 12, &q.Color, 4);
            ++v;
        }
        // Both triangles turn the same way, with the cross product of their edges pointing to +y.
        // The second quad has first = 4 and gets 4, 6, 5, 4, 7, 6. The caller's limit of 16384
        // quads gives 65536 vertices, whose highest index 65535 still fits in 16 bits.
        const u16 order[6] = {0, 2, 1, 0, 3, 2};
        for (u16 o : order) indices[i++] = static_cast<u16>(first + o);
    }
    boost::intrusive_ptr<video::IBuffer> vb, ib;
    driver->createBuffer(vb, video::EBT_VERTEX, video::EBU_CLIENT_ONLY, vertexCount * stride, vertices, true);
    driver->createBuffer(ib, video::EBT_INDEX, video::EBU_CLIENT_ONLY, indexCount * 2, indices, true);
    // The mask has to name exactly what the loop above wrote, position and then colour, because
    // the interleaved layout is set up from it.
    auto streams = video::CVertexStreams::allocate(video::getVertexAttributeMask(video::EVA_POSITION) |
                                                   video::getVertexAttributeMask(video::EVA_COLOR0));
    streams->setupInterleaved(vb.get(), streams->getAttributeMask());
    streams->setVertexCount(vertexCount);
    auto buffer = adopt(new zorvik::scene::CMeshBuffer());
    buffer->setVertexStreams(streams);
    buffer->getPrimitiveStream() =
        video::SPrimitiveStream(ib, 0, indexCount, 0, vertexCount, video::EIT_16BIT, video::EPT_TRIANGLES);
    return buffer;
}

// The scene file of the materials: the effect source "effects" (a file relative to baseDir, or the
// source itself) with "list" as its materials.
bool compileMaterials(const Json::Value& materials, const std::string& baseDir, std::string& bdae, u32& count,
                      std::string* error) {
    if (!materials.isObject() || !(materials["effects"].isString() || materials["effects"].isObject()) ||
        !materials["list"].isArray())
        return fail(error, "\"materials\" needs \"effects\" (an effect source) and \"list\" (materials)");
    // A copy, since the materials list is put into it below and the caller's description is const.
    Json::Value source = materials["effects"];
    std::filesystem::path sourceDir = baseDir;
    std::string what = "\"effects\"";
    if (source.isString()) {
        const std::filesystem::path file = sourceDir / source.asString();
        if (!qxtools::scene::readJsonFile(file.string(), source, error)) return false;
        if (!source.isObject()) return fail(error, file.string() + ": not a JSON object");
        // From here on the effect source's own folder is the base passed to the compiler, no
        // longer the folder of the batch description.
        sourceDir = file.parent_path();
        what = file.string();
    }
    // Replaces any "materials" the effect source brings along, so material indices always refer to
    // the description's list.
    source["materials"] = materials["list"];
    qxtools::scene::SceneFileWriter writer;
    std::string why;
    if (!qxtools::scene::compileEffectSource(source, sourceDir.string(), writer, &why))
        return fail(error, what + ": " + why);
    bdae = writer.finish();
    // buildBatchArchive checks each batch's index against this count; an empty list leaves no
    // valid index.
    count = materials["list"].size();
    return true;
}

// The archive's members with the scene file of the materials put first.
std::string withMaterialsMember(const io::CMemoryWriteFile& archive, const std::string& bdae) {
    // Reads the bytes held by archive, which must stay alive until the copy is done.
    boost::intrusive_ptr<io::IReadFile> in = adopt(io::createMemoryReadFile(
        archive.getData(), static_cast<s32>(archive.getSize()), "archive.zip", false));
    auto zip = adopt(new io::CZipReader(in.get(), false, false, 0));
    io::CMemoryWriteFile out;
    {
        io::CZipWriter writer(&out);
        writer.addFile("materials.bdae", bdae.data(), static_cast<u32>(bdae.size()));
        // The old members keep their names and relative order, each one place later than before. A
        // member that cannot be opened is entered with no data, so its name still appears.
        for (s32 i = 0; i < zip->getFileCount(); ++i) {
            boost::intrusive_ptr<io::IReadFile> member = adopt(zip->openFileByIndex(i));
            std::vector<char> data(member ? static_cast<size_t>(member->getSize()) : 0);
            if (member && !data.empty()) member->read(data.data(), static_cast<u32>(data.size()));
            writer.addFile(zip->getEntry(i).fullName.c_str(), data.data(), static_cast<u32>(data.size()));
        }
        // Must come before out is read, because the zip's central directory is written last.
        writer.finish();
    }
    return std::string(reinterpret_cast<const char*>(out.getData()), static_cast<size_t>(out.getSize()));
}

} // namespace

bool buildBatchArchive(const Json::Value& source, const std::string& baseDir, std::string& archive,
                       std::string* error) {
    if (!source.isObject()) return fail(error, "not a JSON object");
    std::string bdae;
    u32 materialCount = 0;
    // A "materials" key with a null value counts as present and is then refused by
    // compileMaterials.
    const bool withMaterials = source.isMember("materials");
    if (withMaterials && !compileMaterials(source["materials"], baseDir, bdae, materialCount, error))
        return false;
    std::vector<std::vector<Quad>> batches;
    std::vector<u16> materialOf;
    // A missing "batches" yields no iterations and ends in the "no batches" error below.
    for (const Json::Value& b : source["batches"]) {
        if (withMaterials) {
            // A batch without a material would be saved under its own index and load another's.
            const Json::Value& m = b["material"];
            if (!m.isUInt() || m.asUInt() >= materialCount)
                return fail(error, "each batch needs \"material\", an index into the materials list");
            // Filled just when there are materials, and then in step with batches, so the same i
            // serves both lists.
            materialOf.push_back(static_cast<u16>(m.asUInt()));
        }
        std::vector<Quad> quads;
        for (const Json::Value& q : b["quads"]) {
            quads.emplace_back();
            if (!readQuad(q, quads.back(), error)) return false;
        }
        // Indices are 16-bit.
        if (quads.empty() || quads.size() > 16384)
            return fail(error, "a batch needs 1 to 16384 quads");
        batches.push_back(std::move(quads));
    }
    if (batches.empty()) return fail(error, "no batches");

    initCleanupCallbacks();
    // No window or graphics device is needed; the driver is there to create client-side buffers
    // and to construct materials.
    auto driver = adopt(video::createNullDriver(nullptr, core::dimension2di(64, 64)));
    boost::intrusive_ptr<io::IReadFile> bdaeFile;
    std::unique_ptr<collada::CColladaDatabase> database;
    if (withMaterials) {
        bdaeFile = adopt(io::createMemoryReadFile(bdae.data(), static_cast<s32>(bdae.size()), "materials.bdae", false));
        // The database reads from bdae through this memory file, so both have to outlive the loop
        // that constructs the materials.
        database = std::make_unique<collada::CColladaDatabase>(bdaeFile.get(), nullptr);
    }
    auto mesh = adopt(new zorvik::scene::CBatchMesh());
    for (std::size_t i = 0; i < batches.size(); ++i) {
        const std::vector<Quad>& quads = batches[i];
        const u32 b = mesh->addBatch();
        // One segment per quad, with the 4 vertices and 6 indices makeBuffer writes for it. A
        // change to the quad's geometry there must change these counts too.
        for (std::size_t q = 0; q < quads.size(); ++q)
            if (mesh->addSegment(4, 6, 0) == zorvik::scene::CBatchMesh::InvalidSegment)
                return fail(error, "too many segments");
        boost::intrusive_ptr<zorvik::scene::CMeshBuffer> buffer = makeBuffer(driver.get(), quads);
        mesh->setBatch(b, buffer, nullptr);
        // Without materials the batch keeps the null material given to setBatch.
        if (!database) continue;
        // The material's passes read the batch's streams; the load builds it again from the index.
        boost::intrusive_ptr<video::CMaterial> material = database->constructMaterial(driver.get(), materialOf[i]);
        // The renderer is checked here because the attribute map below is made from it.
        if (!material || !material->getRenderer())
            return fail(error, "material " + std::to_string(materialOf[i]) + " cannot be built");
        mesh->setMaterial(b, material,
                          video::createMaterialVertexAttributeMap(material->getRenderer(), buffer->getVertexStreams()));
        mesh->getBatch(b).MaterialIndex = materialOf[i];
    }
    mesh->prepare();
    // The boxes are computed after the loop, when each batch has its buffer.
    mesh->recalculateBoundingBoxes();
    mesh->recalculateSegmentBoundingBoxes();
    mesh->onPrepared();
    auto file = adopt(new io::CMemoryWriteFile());
    if (!mesh->saveArchive(file.get(), zorvik::scene::CBatchMesh::LittleEndian, false))
        return fail(error, "the batch mesh could not be saved");
    // The materials are added in a second pass over the finished zip, since saveArchive is given
    // the mesh alone.
    archive = withMaterials
                  ? withMaterialsMember(*file, bdae)
                  : std::string(reinterpret_cast<const char*>(file->getData()), static_cast<size_t>(file->getSize()));
    return true;
}

bool writeBatchArchive(const std::string& jsonPath, const std::string& outFile, std::string* error) {
    Json::Value source;
    if (!qxtools::scene::readJsonFile(jsonPath, source, error)) return false;
    std::string archive, why;
    if (!buildBatchArchive(source, std::filesystem::path(jsonPath).parent_path().string(), archive, &why))
        return fail(error, jsonPath + ": " + why);
    // The output is opened after the archive is complete, so a faulty description does not
    // truncate an existing file.
    std::ofstream out(outFile, std::ios::binary | std::ios::trunc);
    out.write(archive.data(), static_cast<std::streamsize>(archive.size()));
    if (!out) return fail(error, "cannot write " + outFile);
    return true;
}

} // namespace qxtools
