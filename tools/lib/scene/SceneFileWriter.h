// Writer of the scene-file container (".bdae"): a JSON document and a binary chunk, laid out as
// zorvik/include/collada/SceneFileFormat.h describes. Shared by the content tool and the tests.
#pragma once

#include <json/json.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace qxtools::scene {

class SceneFileWriter {
public:
    SceneFileWriter();

    // The document written as the JSON chunk (an object).
    Json::Value& document() { return m_document; }
    const Json::Value& document() const { return m_document; }

    // Appends bytes to the binary chunk at the given alignment and returns their range
    // {"offset", "length"}; identical blobs are stored once.
    Json::Value addBinary(const void* data, size_t size, size_t alignment = 4);
    Json::Value addText(const std::string& text) { return addBinary(text.data(), text.size(), 1); }
    const std::string& binary() const { return m_binary; }

    // The container bytes.
    std::string finish() const;
    bool writeFile(const std::string& path, std::string* error) const;

private:
    Json::Value m_document;
    std::string m_binary;
    std::map<std::string, size_t> m_blobs;
};

// The JSON chunk text of a document: compact, members in name order.
std::string sceneJsonText(const Json::Value& document);

// A container from raw chunks with the given version; the header's lengths are those of the
// chunks. For hand-made (and broken) test files.
std::string buildSceneContainer(const std::string& json, const std::string& binary, uint32_t version);

// The container with its JSON document changed by change (same version and binary chunk); false
// when the bytes are not a container whose chunks fit.
bool editSceneContainer(const std::string& bytes, const std::function<void(Json::Value&)>& change, std::string& out);

} // namespace qxtools::scene
