/*
 * Collects a JSON document and one binary chunk, then joins them behind a 16-byte header: four
 * magic bytes, then the version, the JSON length and the binary length as little-endian words.
 * Callers fill the document and store payload bytes through addBinary, placing the returned range
 * in the JSON. Those offsets count from the start of the binary chunk, not of the file.
 * editSceneContainer goes the other way, parsing the JSON out of a container and rebuilding it
 * after a change.
 */
#include "scene/SceneFileWriter.h"

#include "collada/SceneFileFormat.h"
#include "ToolSupport.h"

#include <cstring>
#include <fstream>
#include <sstream>

namespace qxtools::scene {

namespace {

void putWord(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

} // namespace

SceneFileWriter::SceneFileWriter() : m_document(Json::objectValue) {
    m_document["asset"]["generator"] = "qxcontent";
}

Json::Value SceneFileWriter::addBinary(const void* data, size_t size, size_t alignment) {
    const std::string blob(static_cast<const char*>(data), size);
    size_t offset;
    const auto found = m_blobs.find(blob);
    // A blob stored before at a looser alignment is stored again.
    if (found != m_blobs.end() && (alignment <= 1 || found->second % alignment == 0)) {
        offset = found->second;
    } else {
        // Rounds the chunk up with zero bytes: at 5 bytes and alignment 4, (5 + 3) / 4 * 4 puts
        // the blob at offset 8.
        if (alignment > 1) m_binary.resize((m_binary.size() + alignment - 1) / alignment * alignment, '\0');
        offset = m_binary.size();
        m_binary += blob;
        // Replaces an older, looser offset, so later requests find this copy. Ranges handed out
        // before stay valid because the chunk only grows.
        m_blobs[blob] = offset;
    }
    Json::Value range(Json::objectValue);
    range["offset"] = static_cast<Json::UInt>(offset);
    range["length"] = static_cast<Json::UInt>(size);
    return range;
}

std::string sceneJsonText(const Json::Value& document) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["emitUTF8"] = true;
    return Json::writeString(builder, document);
}

std::string buildSceneContainer(const std::string& json, const std::string& binary, uint32_t version) {
    std::string out(zorvik::collada::kSceneFileMagic, 4);
    putWord(out, version);
    putWord(out, static_cast<uint32_t>(json.size()));
    putWord(out, static_cast<uint32_t>(binary.size()));
    out += json;
    const size_t align = zorvik::collada::kSceneFileChunkAlignment;
    // The padding is not counted in the JSON length, so a reader has to round 16 + JSON length up
    // to find the binary chunk.
    out.resize((out.size() + align - 1) / align * align, '\0');
    out += binary;
    return out;
}

std::string SceneFileWriter::finish() const {
    return buildSceneContainer(sceneJsonText(m_document), m_binary, zorvik::collada::kSceneFileVersion);
}

bool SceneFileWriter::writeFile(const std::string& path, std::string* error) const {
    const std::string bytes = finish();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        if (error) *error = "cannot write " + path;
        return false;
    }
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        if (error) *error = "cannot write " + path;
        return false;
    }
    return true;
}

bool editSceneContainer(const std::string& bytes, const std::function<void(Json::Value&)>& change, std::string& out) {
    if (bytes.size() < 16) return false;
    uint32_t version = 0, jsonLength = 0, binaryLength = 0;
    std::memcpy(&version, bytes.data() + 4, 4);
    std::memcpy(&jsonLength, bytes.data() + 8, 4);
    std::memcpy(&binaryLength, bytes.data() + 12, 4);
    // Summed in 64 bits, since two lengths near 2^32 would wrap in 32 bits and pass the test.
    if (static_cast<uint64_t>(jsonLength) + binaryLength + 16 > bytes.size()) return false;
    Json::Value doc;
    if (!platform::json::ParseJson(std::string_view(bytes).substr(16, jsonLength), doc, nullptr,
                                   qxtools::descriptionJsonRules()))
        return false;
    change(doc);
    out = buildSceneContainer(sceneJsonText(doc), bytes.substr(bytes.size() - binaryLength), version);
    return true;
}

} // namespace qxtools::scene
