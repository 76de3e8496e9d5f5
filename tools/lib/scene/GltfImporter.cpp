/*
 * Converts glTF text and an optional JSON sidecar into sections of the scene writer's document and
 * its binary data. importGltfText compiles the sidecar's effects and materials first, checks the
 * text, parses it with file access confined to the model's folder, and hands the model to
 * Importer. Importer then works in a fixed order: meshes, nodes, animations, since nodes need the
 * mesh numbers and animation channels need the node uids gathered before them. Output goes
 * straight into the shared document, so a failed import can leave it partly filled. importGltfFile
 * adds the file and sidecar reading, and writeGltfSeeds writes small sample models that exercise
 * the limits.
 */
#include "scene/GltfImporter.h"

#include "collada/SSceneDocument.h"
#include "scene/EffectCompiler.h"
#include "scene/SceneCompiler.h"

#include <tiny_gltf.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace qxtools::scene {

namespace {

using namespace zorvik;

// Images are named, not decoded: textures are loaded by the engine.
bool skipImage(tinygltf::Image*, const int, std::string*, std::string*, int, int, const unsigned char*, int, void*) {
    // Success is reported with the image left unfilled; returning false would make the whole load
    // fail.
    return true;
}

// The most elements an accessor may have (a game model has far fewer), so that no count in a
// small file makes the importer allocate without bound.
constexpr size_t kMaxAccessorElements = size_t(1) << 22;
// The most elements read from all accessors of a model together: primitives may name one
// accessor again and again, and each read costs its elements anew.
constexpr size_t kMaxModelElements = size_t(1) << 23;
// The deepest nesting of arrays and objects a model's text may have, checked before it is parsed.
constexpr int kMaxJsonNesting = 64;
// The largest external buffer file read.
constexpr uintmax_t kMaxBufferFileBytes = uintmax_t(256) << 20;

// How deep the arrays and objects of a JSON text nest (strings skipped).
int jsonNesting(const std::string& text) {
    // Tracks the current and the greatest depth in one pass without recursion: {"a": [1]} gives 2.
    // Brackets need not match here, as malformed text is left for the parser to reject.
    int depth = 0, deepest = 0;
    bool inString = false, escaped = false;
    for (char c : text) {
        if (inString) {
            // The character after a backslash is passed over, so an escaped quote does not end the
            // string and brackets behind it stay uncounted.
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
            continue;
        }
        if (c == '"') inString = true;
        else if (c == '[' || c == '{') deepest = std::max(deepest, ++depth);
        else if ((c == ']' || c == '}') && depth > 0) --depth;
    }
    return deepest;
}

// External buffers are read only from files inside the model's folder (symbolic links followed
// first); nothing is written.
struct ModelFolder {
    // Must be in canonical form, because insideFolder compares it element by element with
    // canonical file paths. Empty means that no folder could be resolved, and then every file is
    // refused.
    std::filesystem::path root;
    std::string refused; // the first path refused
};

// Decides whether a path, once resolved, lies below the root, and remembers the first one that
// does not for the final error message.
bool insideFolder(const std::string& file, ModelFolder& folder) {
    std::error_code ec;
    // The weak form also accepts paths whose last parts do not exist, so a missing file is still
    // judged by its location.
    const std::filesystem::path real = std::filesystem::weakly_canonical(std::filesystem::path(file), ec);
    bool inside = !ec && !folder.root.empty();
    if (inside) {
        auto r = folder.root.begin();
        auto p = real.begin();
        // Comparing whole elements matters: with the root /models/car, the file /models/car2/a.bin
        // differs at the third name, although its text starts with the root's text.
        for (; r != folder.root.end() && p != real.end(); ++r, ++p)
            if (*r != *p) break;
        // The root must be used up and at least one element must follow it, so the folder itself
        // does not count as a file inside.
        inside = r == folder.root.end() && p != real.end();
    }
    if (!inside && folder.refused.empty()) folder.refused = file;
    return inside;
}

// Loader callback; user is the ModelFolder that importGltfText registers. The error_code overload
// turns a failed lookup into false instead of an exception.
bool folderFileExists(const std::string& file, void* user) {
    auto& folder = *static_cast<ModelFolder*>(user);
    std::error_code ec;
    return insideFolder(file, folder) && std::filesystem::is_regular_file(file, ec);
}

// Returns the path as it stands, so that a tilde or a variable name in a buffer's URI is not
// expanded.
std::string keepPath(const std::string& path, void*) { return path; }

// Loader callback that reads one buffer file whole. It repeats the folder check itself and does
// not rely on the existence callback having run before it.
bool folderReadFile(std::vector<unsigned char>* out, std::string* err, const std::string& file, void* user) {
    auto& folder = *static_cast<ModelFolder*>(user);
    std::error_code ec;
    if (!insideFolder(file, folder)) {
        if (err) *err += "the buffer " + file + " lies outside the model's folder\n";
        return false;
    }
    // The size is tested before the resize below, so an oversized file costs no memory.
    const uintmax_t size = std::filesystem::file_size(file, ec);
    if (ec || size > kMaxBufferFileBytes) {
        if (err) *err += "the buffer " + file + (ec ? " cannot be read" : " is larger than 256 MiB") + "\n";
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    out->resize(static_cast<size_t>(size));
    // Fails too when fewer bytes arrive than the size promised, for example because the file
    // shrank in between.
    if (!in.read(reinterpret_cast<char*>(out->data()), static_cast<std::streamsize>(size))) {
        if (err) *err += "the buffer " + file + " cannot be read\n";
        return false;
    }
    return true;
}

// The loader's table has a slot for writing; this one fills it with a refusal.
bool refuseWrite(std::string* err, const std::string&, const std::vector<unsigned char>&, void*) {
    if (err) *err += "writing is not allowed\n";
    return false;
}

// Carries the state of one import. It holds references to the model, sidecar and writer, so all
// three must outlive it, and run is its single entry point.
class Importer {
public:
    Importer(const tinygltf::Model& model, const Json::Value& sidecar, SceneFileWriter& writer, std::string* error)
        : m_model(model), m_sidecar(sidecar), m_writer(writer), m_doc(writer.document()), m_error(error) {}

    bool run();

private:
    // Returns false so that callers can report and leave in one statement.
    bool fail(const std::string& what) {
        if (m_error) *m_error = "glTF: " + what;
        return false;
    }

    // Reads accessor values as floats (normalised integers scaled to 0..1); false when the
    // accessor's data does not fit its buffer.
    bool readFloats(int accessorIndex, unsigned components, std::vector<float>& out);
    bool readIndices(int accessorIndex, std::vector<uint32_t>& out);
    bool importMesh(const tinygltf::Mesh& mesh, unsigned index);
    bool importNode(int nodeIndex, int parent, unsigned depth);
    bool importAnimation(const tinygltf::Animation& animation);
    int sceneMaterial(int gltfMaterial) const;

    const tinygltf::Model& m_model;
    const Json::Value& m_sidecar;
    SceneFileWriter& m_writer;
    // The writer's own document, not a copy: whatever is appended here is already part of the
    // output.
    Json::Value& m_doc;
    std::string* m_error;
    // Position in the document's "meshes" for each glTF mesh, -1 until imported. The two numbers
    // differ when the document already held meshes.
    std::vector<int> m_meshIndex;
    // Uid for each glTF node, empty while the scene walk has not reached it; importAnimation skips
    // channels whose target is empty.
    std::vector<std::string> m_nodeUid;
    size_t m_elementsRead = 0; // over every accessor read so far
};

// Fills out with count times components floats, whatever the accessor's own width n is. Components
// the accessor lacks stay 0 and surplus ones are dropped: a VEC3 read with four components gives
// x, y, z, 0.
bool Importer::readFloats(int accessorIndex, unsigned components, std::vector<float>& out) {
    if (accessorIndex < 0 || static_cast<size_t>(accessorIndex) >= m_model.accessors.size())
        return fail("accessor index out of range");
    const tinygltf::Accessor& a = m_model.accessors[accessorIndex];
    // An unknown type yields -1, which becomes a huge unsigned number and is caught by the upper
    // bound on the next line.
    const unsigned n = static_cast<unsigned>(tinygltf::GetNumComponentsInType(a.type));
    if (n == 0 || n > 16) return fail("unsupported accessor type");
    const int size = tinygltf::GetComponentSizeInBytes(a.componentType);
    if (size <= 0) return fail("unsupported component type");
    // Every bound is checked before anything is allocated.
    if (a.count > kMaxAccessorElements)
        return fail("an accessor of " + std::to_string(a.count) + " elements is more than the importer takes (" +
                    std::to_string(kMaxAccessorElements) + ")");
    // Written as a subtraction because a sum could wrap. The difference cannot go below zero,
    // since m_elementsRead grows only after passing this test.
    if (a.count > kMaxModelElements - m_elementsRead)
        return fail("the model's accessors hold more than " + std::to_string(kMaxModelElements) +
                    " elements in all, more than the importer takes");
    m_elementsRead += a.count;
    // An accessor without a buffer view stands for zeros. It is charged to the total above like
    // the others, because it allocates just as much without any bytes behind it.
    if (a.bufferView < 0) {
        out.assign(static_cast<size_t>(a.count) * components, 0.f); // all zero
        return true;
    }
    if (static_cast<size_t>(a.bufferView) >= m_model.bufferViews.size()) return fail("buffer view out of range");
    const tinygltf::BufferView& view = m_model.bufferViews[a.bufferView];
    if (view.buffer < 0 || static_cast<size_t>(view.buffer) >= m_model.buffers.size()) return fail("buffer out of range");
    const std::vector<unsigned char>& data = m_model.buffers[view.buffer].data;
    const size_t element = static_cast<size_t>(size) * n;
    // A stride of 0 means that the elements are tightly packed.
    const size_t stride = view.byteStride ? view.byteStride : element;
    const size_t start = view.byteOffset + a.byteOffset;
    // Each subtraction is guarded by the comparison before it, and the count is tested for zero
    // before 1 is taken off. The product cannot overflow, as the count is at most 2^22 and the
    // stride at most 255. Three float VEC3 elements need 2 * 12 + 12 = 36 bytes, so they just fit
    // a view of 36.
    if (view.byteOffset > data.size() || view.byteLength > data.size() - view.byteOffset || stride > 255 ||
        (a.count && (a.byteOffset > view.byteLength ||
                     (a.count - 1) * stride + element > view.byteLength - a.byteOffset)))
        return fail("accessor runs past its buffer");
    // Zero filling supplies the components that the loop below does not write.
    out.assign(static_cast<size_t>(a.count) * components, 0.f);
    for (size_t i = 0; i < a.count; ++i) {
        const unsigned char* p = data.data() + start + i * stride;
        for (unsigned c = 0; c < n && c < components; ++c) {
            const unsigned char* q = p + static_cast<size_t>(c) * size;
            float v = 0.f;
            switch (a.componentType) {
            case TINYGLTF_COMPONENT_TYPE_FLOAT: std::memcpy(&v, q, 4); break;
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: v = a.normalized ? *q / 255.f : *q; break;
            // Signed values have one more step below zero than above: -128 / 127 is about -1.008,
            // so the result is clamped to -1.
            case TINYGLTF_COMPONENT_TYPE_BYTE: v = a.normalized ? std::fmax(static_cast<int8_t>(*q) / 127.f, -1.f) : static_cast<int8_t>(*q); break;
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
                uint16_t s;
                // Copied bytewise because the offsets in the file need not be aligned for the
                // type.
                std::memcpy(&s, q, 2);
                v = a.normalized ? s / 65535.f : s;
                break;
            }
            case TINYGLTF_COMPONENT_TYPE_SHORT: {
                int16_t s;
                std::memcpy(&s, q, 2);
                v = a.normalized ? std::fmax(s / 32767.f, -1.f) : s;
                break;
            }
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
                uint32_t s;
                std::memcpy(&s, q, 4);
                v = static_cast<float>(s);
                break;
            }
            // Reached by types that have a size but no case here, such as double.
            default: return fail("unsupported component type");
            }
            out[i * components + c] = v;
        }
    }
    return true;
}

// Goes through readFloats to share its bounds checks. The detour loses nothing for usable indices:
// they lie below a vertex count of at most 2^22, and a float holds whole numbers exactly up to
// 2^24.
bool Importer::readIndices(int accessorIndex, std::vector<uint32_t>& out) {
    std::vector<float> values;
    // Must come first, since it also proves that accessorIndex is valid for the lookup on the next
    // line.
    if (!readFloats(accessorIndex, 1, values)) return false;
    const tinygltf::Accessor& a = m_model.accessors[accessorIndex];
    if (a.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE &&
        a.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT &&
        a.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT)
        return fail("indices must be unsigned integers");
    out.clear();
    for (float v : values) out.push_back(static_cast<uint32_t>(v));
    return true;
}

// Finds the scene material for a glTF material by name and returns its position in the document,
// or -1 when there is none. The document's materials must therefore be compiled before any mesh is
// imported.
int Importer::sceneMaterial(int gltfMaterial) const {
    if (gltfMaterial < 0 || static_cast<size_t>(gltfMaterial) >= m_model.materials.size()) return -1;
    std::string name = m_model.materials[gltfMaterial].name;
    const Json::Value& map = m_sidecar["materialMap"];
    // The sidecar can redirect a name: with {"materialMap": {"Red": "paint"}}, the glTF material
    // "Red" uses the scene material "paint".
    if (map.isObject() && map.isMember(name)) name = map[name].asString();
    const Json::Value& materials = m_doc["materials"];
    // With equal names the first entry wins.
    for (Json::ArrayIndex i = 0; i < materials.size(); ++i)
        if (materials[i]["name"].asString() == name) return static_cast<int>(i);
    return -1;
}

// Merges all primitives of a mesh into one set of vertex arrays, with one index list and one
// material entry for each primitive.
bool Importer::importMesh(const tinygltf::Mesh& mesh, unsigned index) {
    GeometryInput input;
    input.Name = mesh.name.empty() ? "mesh" + std::to_string(index) : mesh.name;
    bool normals = false, texcoords = false, colors = false;
    for (const tinygltf::Primitive& p : mesh.primitives) {
        // A first pass finds which attributes occur in at least one primitive. The merged arrays
        // must stay parallel to the positions, so a primitive lacking such an attribute has to
        // supply filler values for it.
        normals |= p.attributes.count("NORMAL") > 0;
        texcoords |= p.attributes.count("TEXCOORD_0") > 0;
        colors |= p.attributes.count("COLOR_0") > 0;
    }
    Json::Value materials(Json::arrayValue);
    for (const tinygltf::Primitive& p : mesh.primitives) {
        auto position = p.attributes.find("POSITION");
        if (position == p.attributes.end()) return fail("mesh \"" + input.Name + "\": a primitive has no positions");
        std::vector<float> pos, nor, tex, col;
        if (!readFloats(position->second, 3, pos)) return false;
        const size_t n = pos.size() / 3;
        // The number of vertices contributed by earlier primitives, which is where this
        // primitive's vertices begin.
        const uint32_t base = static_cast<uint32_t>(input.Positions.size() / 3);
        // Reads an optional attribute, or fills it in when the primitive lacks it: 0 for normals
        // and texture coordinates, 1 for colours, which is opaque white. A differing count is an
        // error because the loop below indexes all arrays by the same vertex number.
        auto attribute = [&](const char* name, unsigned components, std::vector<float>& out, float fill) {
            auto it = p.attributes.find(name);
            if (it == p.attributes.end()) {
                out.assign(n * components, fill);
                return true;
            }
            if (!readFloats(it->second, components, out)) return false;
            if (out.size() != n * components) return fail(std::string(name) + " count differs from POSITION");
            return true;
        };
        if ((normals && !attribute("NORMAL", 3, nor, 0.f)) || (texcoords && !attribute("TEXCOORD_0", 2, tex, 0.f)) ||
            (colors && !attribute("COLOR_0", 4, col, 1.f)))
            return false;
        // Three-component colours come out of readFloats with alpha 0, which would make them
        // transparent, so alpha is set to 1.
        if (colors && p.attributes.count("COLOR_0") &&
            tinygltf::GetNumComponentsInType(m_model.accessors[p.attributes.at("COLOR_0")].type) == 3)
            for (size_t v = 0; v < n; ++v) col[v * 4 + 3] = 1.f;
        for (size_t v = 0; v < n; ++v) {
            input.Positions.insert(input.Positions.end(), {pos[v * 3], pos[v * 3 + 1], pos[v * 3 + 2]});
            if (normals) input.Normals.insert(input.Normals.end(), {nor[v * 3], nor[v * 3 + 1], nor[v * 3 + 2]});
            if (texcoords) input.TexCoords.insert(input.TexCoords.end(), {tex[v * 2], tex[v * 2 + 1]});
            // Colours are clamped to 0..1 before scaling so that they fit a byte; 0.5 becomes
            // 127.5 and rounds to 128.
            if (colors)
                for (unsigned c = 0; c < 4; ++c)
                    input.Colors.push_back(static_cast<unsigned char>(std::lround(std::fmin(std::fmax(col[v * 4 + c], 0.f), 1.f) * 255.f)));
        }
        std::vector<uint32_t> indices;
        if (p.indices >= 0) {
            if (!readIndices(p.indices, indices)) return false;
        } else {
            // Without an index accessor the vertices are used in their stored order.
            for (uint32_t i = 0; i < n; ++i) indices.push_back(i);
        }
        // Checked against this primitive's own count before the base is added; afterwards a bad
        // index could land unnoticed among another primitive's vertices.
        for (uint32_t i : indices)
            if (i >= n) return fail("mesh \"" + input.Name + "\": index past the last vertex");
        GeometryInput::Primitive primitive;
        // A negative mode means that the file gave none, for which glTF prescribes triangles.
        const int mode = p.mode < 0 ? TINYGLTF_MODE_TRIANGLES : p.mode;
        // Triangles of every kind become lists (the scene files have no fans), winding kept.
        std::vector<uint32_t> triangles;
        if (mode == TINYGLTF_MODE_TRIANGLES) {
            // Leftover indices that form no whole triangle are dropped: 8 indices give 2
            // triangles.
            triangles.assign(indices.begin(), indices.end() - static_cast<std::ptrdiff_t>(indices.size() % 3));
        } else if (mode == TINYGLTF_MODE_TRIANGLE_STRIP) {
            // Every second triangle of a strip has its first two corners swapped to keep the
            // facing: 0 1 2 3 gives (0, 1, 2) and (2, 1, 3).
            for (size_t i = 0; i + 2 < indices.size(); ++i) {
                if (i % 2 == 0)
                    triangles.insert(triangles.end(), {indices[i], indices[i + 1], indices[i + 2]});
                else
                    triangles.insert(triangles.end(), {indices[i + 1], indices[i], indices[i + 2]});
            }
        } else if (mode == TINYGLTF_MODE_TRIANGLE_FAN) {
            // All triangles of a fan share the first vertex: 0 1 2 3 gives (0, 1, 2) and (0, 2,
            // 3).
            for (size_t i = 1; i + 1 < indices.size(); ++i)
                triangles.insert(triangles.end(), {indices[0], indices[i], indices[i + 1]});
        }
        switch (mode) {
        case TINYGLTF_MODE_TRIANGLES:
        case TINYGLTF_MODE_TRIANGLE_STRIP:
        case TINYGLTF_MODE_TRIANGLE_FAN:
            primitive.Type = 0;
            primitive.Indices = std::move(triangles);
            break;
        case TINYGLTF_MODE_LINE: primitive.Type = 2; primitive.Indices = std::move(indices); break;
        case TINYGLTF_MODE_LINE_STRIP: primitive.Type = 3; primitive.Indices = std::move(indices); break;
        case TINYGLTF_MODE_LINE_LOOP: primitive.Type = 4; primitive.Indices = std::move(indices); break;
        // Points and unknown mode numbers both end here.
        default: return fail("mesh \"" + input.Name + "\": points are not supported");
        }
        // Moves the indices into the merged arrays: after 24 earlier vertices, index 0 becomes 24.
        for (uint32_t& i : primitive.Indices) i += base;
        input.Primitives.push_back(std::move(primitive));
        // Appended once per primitive, also when it is -1, so that the list stays in step with
        // input.Primitives.
        materials.append(sceneMaterial(p.material));
    }
    unsigned geometry = 0;
    if (!addGeometry(input, m_writer, geometry, m_error)) return false;
    Json::Value out(Json::objectValue);
    out["name"] = input.Name;
    out["geometry"] = geometry;
    out["materials"] = materials;
    // Taken before the append, when the size equals the position the new mesh will get.
    m_meshIndex[index] = static_cast<int>(m_doc["meshes"].size());
    m_doc["meshes"].append(out);
    return true;
}

// Appends the node to the document and then its children, depth first, so a parent always stands
// before its children and its index is known when they are written.
bool Importer::importNode(int nodeIndex, int parent, unsigned depth) {
    if (nodeIndex < 0 || static_cast<size_t>(nodeIndex) >= m_model.nodes.size()) return fail("node index out of range");
    // Node links come from the file and may form a loop; without this limit the recursion would
    // not end.
    if (depth > 256) return fail("node tree too deep (or a cycle)");
    const tinygltf::Node& node = m_model.nodes[nodeIndex];
    Json::Value out(Json::objectValue);
    if (parent >= 0) out["parent"] = parent;
    const std::string name = node.name.empty() ? "node" + std::to_string(nodeIndex) : node.name;
    out["name"] = name;
    out["uid"] = name;
    // Marks the node as imported and gives animation channels the uid to target.
    m_nodeUid[nodeIndex] = name;
    // The identity transform, kept for whichever parts the node does not give.
    double t[3] = {0, 0, 0}, r[4] = {0, 0, 0, 1}, s[3] = {1, 1, 1};
    // A matrix is split into translation, rotation and scale. glTF stores it by columns, so the
    // translation is in elements 12 to 14 and the scale of an axis is the length of its column.
    if (node.matrix.size() == 16) {
        const std::vector<double>& m = node.matrix;
        for (int i = 0; i < 3; ++i) {
            t[i] = m[12 + i];
            s[i] = std::sqrt(m[i * 4] * m[i * 4] + m[i * 4 + 1] * m[i * 4 + 1] + m[i * 4 + 2] * m[i * 4 + 2]);
        }
        double c[3][3];
        // Dividing each column by its length leaves the pure rotation. A column of zero length
        // becomes zeros, which avoids a division by zero.
        for (int col = 0; col < 3; ++col)
            for (int row = 0; row < 3; ++row) c[col][row] = s[col] > 0 ? m[col * 4 + row] / s[col] : 0.0;
        const double trace = c[0][0] + c[1][1] + c[2][2];
        // Converts the rotation to a quaternion in x, y, z, w order. The four branches choose a
        // component that is not close to zero to divide by. For the identity the trace is 3, so k
        // is 0.25 and w is 1.
        if (trace > 0) {
            const double k = 0.5 / std::sqrt(trace + 1.0);
            r[3] = 0.25 / k;
            r[0] = (c[1][2] - c[2][1]) * k;
            r[1] = (c[2][0] - c[0][2]) * k;
            r[2] = (c[0][1] - c[1][0]) * k;
        } else if (c[0][0] > c[1][1] && c[0][0] > c[2][2]) {
            // Used when x is the dominant component. A half turn about x has the diagonal 1, -1,
            // -1, so k is 4, x is 1 and w is 0.
            const double k = 2.0 * std::sqrt(1.0 + c[0][0] - c[1][1] - c[2][2]);
            r[3] = (c[1][2] - c[2][1]) / k;
            r[0] = 0.25 * k;
            r[1] = (c[1][0] + c[0][1]) / k;
            r[2] = (c[2][0] + c[0][2]) / k;
        } else if (c[1][1] > c[2][2]) {
            const double k = 2.0 * std::sqrt(1.0 + c[1][1] - c[0][0] - c[2][2]);
            r[3] = (c[2][0] - c[0][2]) / k;
            r[0] = (c[1][0] + c[0][1]) / k;
            r[1] = 0.25 * k;
            r[2] = (c[2][1] + c[1][2]) / k;
        } else {
            const double k = 2.0 * std::sqrt(1.0 + c[2][2] - c[0][0] - c[1][1]);
            r[3] = (c[0][1] - c[1][0]) / k;
            r[0] = (c[2][0] + c[0][2]) / k;
            r[1] = (c[2][1] + c[1][2]) / k;
            r[2] = 0.25 * k;
        }
    } else {
        // The vectors are empty when the file leaves a property out, so the sizes are tested
        // before copying.
        if (node.translation.size() == 3) std::copy(node.translation.begin(), node.translation.end(), t);
        if (node.rotation.size() == 4) std::copy(node.rotation.begin(), node.rotation.end(), r);
        if (node.scale.size() == 3) std::copy(node.scale.begin(), node.scale.end(), s);
    }
    out["translation"] = Json::Value(Json::arrayValue);
    out["rotation"] = Json::Value(Json::arrayValue);
    out["scale"] = Json::Value(Json::arrayValue);
    for (double v : t) out["translation"].append(v);
    // The vector part is negated, which stores the inverse rotation. importAnimation negates its
    // rotation keys in the same way; the two must change together, or animated nodes would turn
    // against their rest pose.
    for (double v : {-r[0], -r[1], -r[2], r[3]}) out["rotation"].append(v);
    for (double v : s) out["scale"].append(v);
    const Json::Value& texts = m_sidecar["userText"];
    if (texts.isObject() && texts.isMember(name)) out["userText"] = texts[name].asString();

    // A node gets a single kind. A mesh takes precedence over a camera, and a camera over a light;
    // a node with none of them stays a plain "node" that only carries its transform.
    out["kind"] = "node";
    auto light = node.extensions.find("KHR_lights_punctual");
    if (node.mesh >= 0) {
        if (static_cast<size_t>(node.mesh) >= m_meshIndex.size() || m_meshIndex[node.mesh] < 0)
            return fail("node \"" + name + "\": mesh index out of range");
        out["kind"] = "mesh";
        out["mesh"] = m_meshIndex[node.mesh];
    } else if (node.camera >= 0) {
        if (static_cast<size_t>(node.camera) >= m_model.cameras.size()) return fail("camera index out of range");
        const tinygltf::Camera& c = m_model.cameras[node.camera];
        Json::Value camera(Json::objectValue);
        camera["name"] = name;
        if (c.type == "orthographic") {
            camera["type"] = "orthographic";
            camera["ymag"] = c.orthographic.ymag;
            // An orthographic camera may have its near plane at 0 or below; such a value is
            // replaced by 0.01.
            camera["znear"] = c.orthographic.znear > 0 ? c.orthographic.znear : 0.01;
            camera["zfar"] = c.orthographic.zfar;
        } else {
            camera["type"] = "perspective";
            camera["yfov"] = c.perspective.yfov;
            camera["aspect"] = c.perspective.aspectRatio;
            camera["znear"] = c.perspective.znear;
            // glTF allows a perspective camera without a far plane, which arrives here as 0; 3000
            // then takes its place.
            camera["zfar"] = c.perspective.zfar > c.perspective.znear ? c.perspective.zfar : 3000.0;
        }
        out["kind"] = "camera";
        // The size before the append is the index of the camera added on the next line. Lights are
        // numbered the same way below.
        out["camera"] = m_doc["cameras"].size();
        m_doc["cameras"].append(camera);
    } else if (light != node.extensions.end() && light->second.Has("light")) {
        const int index = light->second.Get("light").GetNumberAsInt();
        if (index < 0 || static_cast<size_t>(index) >= m_model.lights.size()) return fail("light index out of range");
        const tinygltf::Light& l = m_model.lights[index];
        Json::Value out2(Json::objectValue);
        out2["name"] = name;
        // Any type other than directional or spot is treated as a point light.
        out2["type"] = l.type == "directional" ? "directional" : l.type == "spot" ? "spot" : "point";
        Json::Value diffuse(Json::arrayValue);
        // Intensity is multiplied into the colour instead of being stored apart: colour (1, 0.5,
        // 0) at intensity 2 gives (2, 1, 0). A light without a full colour counts as white.
        for (size_t i = 0; i < 3; ++i) diffuse.append((l.color.size() == 3 ? l.color[i] : 1.0) * l.intensity);
        diffuse.append(1.0);
        out2["diffuse"] = diffuse;
        // A range of 0 means that the file sets no limit, so no radius is written.
        if (l.range > 0) out2["radius"] = l.range;
        if (l.type == "spot") {
            // glTF gives cone angles in radians and the scene takes degrees: 0.7854 becomes about
            // 45.
            out2["innerCone"] = l.spot.innerConeAngle * 180.0 / M_PI;
            out2["outerCone"] = l.spot.outerConeAngle * 180.0 / M_PI;
        }
        out["kind"] = "light";
        out["light"] = m_doc["lights"].size();
        m_doc["lights"].append(out2);
    }
    // Read before the append, and passed to the children as their parent index.
    const int index = static_cast<int>(m_doc["nodes"].size());
    m_doc["nodes"].append(out);
    for (int child : node.children)
        if (!importNode(child, index, depth + 1)) return false;
    return true;
}

// Turns each channel into one entry of the shared channel list, with its key times and values
// stored as binary data. Channels that aim at a node outside the scene, animate something
// unsupported or have no keys are skipped without an error.
bool Importer::importAnimation(const tinygltf::Animation& animation) {
    for (const tinygltf::AnimationChannel& c : animation.channels) {
        if (c.sampler < 0 || static_cast<size_t>(c.sampler) >= animation.samplers.size()) return fail("sampler out of range");
        if (c.target_node < 0 || static_cast<size_t>(c.target_node) >= m_nodeUid.size() || m_nodeUid[c.target_node].empty())
            continue; // a node outside the imported scene
        const tinygltf::AnimationSampler& s = animation.samplers[c.sampler];
        unsigned type, components;
        if (c.target_path == "translation") {
            type = collada::EATT_TRANSLATION;
            components = 3;
        } else if (c.target_path == "rotation") {
            type = collada::EATT_ROTATION;
            components = 4;
        } else if (c.target_path == "scale") {
            type = collada::EATT_SCALE;
            components = 3;
        } else {
            continue; // morph weights are not imported
        }
        std::vector<float> times, values;
        if (!readFloats(s.input, 1, times) || !readFloats(s.output, components, values)) return false;
        if (times.empty()) continue;
        // For cubic splines the output holds three entries per key, so two rotation keys need 2 *
        // 4 * 3 = 24 floats. The size check that follows makes the pointer arithmetic in the loop
        // valid.
        const bool cubic = s.interpolation == "CUBICSPLINE";
        // Cubic splines carry (in-tangent, value, out-tangent) per key: the values are kept.
        if (values.size() != times.size() * components * (cubic ? 3 : 1)) return fail("sampler output count mismatch");
        std::vector<uint32_t> ms;
        std::vector<float> keys;
        for (size_t k = 0; k < times.size(); ++k) {
            // Seconds become whole milliseconds, with times before 0 moved to 0: 0.0333 s gives
            // 33.
            ms.push_back(static_cast<uint32_t>(std::lround(std::fmax(times[k], 0.f) * 1000.f)));
            // Points at the key's value, past the in-tangent for splines: key 1 of a cubic
            // rotation starts at float (1 * 3 + 1) * 4 = 16.
            const float* v = &values[(cubic ? k * 3 + 1 : k) * components];
            if (type == collada::EATT_ROTATION)
                keys.insert(keys.end(), {-v[0], -v[1], -v[2], v[3]});
            else
                keys.insert(keys.end(), v, v + 3);
        }
        // Equal times are accepted, since close keys may round to the same millisecond; only a
        // step backwards is an error.
        for (size_t k = 1; k < ms.size(); ++k)
            if (ms[k] < ms[k - 1]) return fail("key times go backwards");
        Json::Value out(Json::objectValue);
        out["target"] = m_nodeUid[c.target_node];
        out["type"] = type;
        out["components"] = components;
        // Since the tangents were dropped, cubic channels are written as linear, or as slerp for
        // rotations. Step is tested first and so applies to rotations too.
        out["interpolation"] = s.interpolation == "STEP" ? "step" : type == collada::EATT_ROTATION ? "slerp" : "linear";
        // Both arrays hold four-byte elements, hence the factor 4: unsigned milliseconds here and
        // floats for the values.
        out["times"] = m_writer.addBinary(ms.data(), ms.size() * 4, 4);
        out["values"] = m_writer.addBinary(keys.data(), keys.size() * 4, 4);
        m_doc["animation"]["channels"].append(out);
    }
    return true;
}

// Runs the import in the order the lookup tables need and stops at the first failure.
bool Importer::run() {
    // Only missing sections are created, so entries already in the document keep their places and
    // new ones are numbered after them.
    for (const char* section : {"geometries", "meshes", "nodes", "cameras", "lights"})
        if (!m_doc.isMember(section)) m_doc[section] = Json::Value(Json::arrayValue);
    // Both tables are sized to the model up front, because the other methods index them by glTF
    // number.
    m_meshIndex.assign(m_model.meshes.size(), -1);
    m_nodeUid.assign(m_model.nodes.size(), std::string());
    for (size_t i = 0; i < m_model.meshes.size(); ++i)
        if (!importMesh(m_model.meshes[i], static_cast<unsigned>(i))) return false;
    // When the file names no default scene, the first one is taken.
    int sceneIndex = m_model.defaultScene >= 0 ? m_model.defaultScene : 0;
    // Only nodes reachable from the chosen scene are imported. A model without scenes yields
    // meshes but no nodes.
    if (!m_model.scenes.empty()) {
        if (static_cast<size_t>(sceneIndex) >= m_model.scenes.size()) return fail("default scene out of range");
        for (int root : m_model.scenes[sceneIndex].nodes)
            if (!importNode(root, -1, 0)) return false;
    }
    if (!m_model.animations.empty()) {
        m_doc["animation"]["channels"] = Json::Value(Json::arrayValue);
        for (const tinygltf::Animation& a : m_model.animations)
            if (!importAnimation(a)) return false;
        // One clip per glTF animation unless the sidecar names the clips.
        Json::Value clips(Json::arrayValue);
        // Clips given by the sidecar are taken over as they stand and replace the derived ones
        // entirely.
        if (m_sidecar["clips"].isArray()) {
            clips = m_sidecar["clips"];
        } else {
            for (size_t i = 0; i < m_model.animations.size(); ++i) {
                const tinygltf::Animation& a = m_model.animations[i];
                float end = 0.f;
                for (const tinygltf::AnimationSampler& s : a.samplers) {
                    if (s.input < 0 || static_cast<size_t>(s.input) >= m_model.accessors.size()) continue;
                    const tinygltf::Accessor& acc = m_model.accessors[s.input];
                    // The clip's length comes from the declared maximum of the key times, without
                    // reading the data again. Inputs that declare no single maximum are passed
                    // over, and the end stays 0 if none does.
                    if (acc.maxValues.size() == 1) end = std::fmax(end, static_cast<float>(acc.maxValues[0]));
                }
                Json::Value clip(Json::objectValue);
                clip["id"] = a.name.empty() ? "animation" + std::to_string(i) : a.name;
                clip["start"] = 0;
                // In milliseconds like the key times: 1.25 s gives 1250.
                clip["end"] = static_cast<Json::UInt>(std::lround(end * 1000.f));
                clips.append(clip);
            }
        }
        m_doc["animation"]["clips"] = clips;
    }
    return true;
}

} // namespace

bool importGltfText(const std::string& gltfText, const std::string& gltfDir, const Json::Value& sidecar,
                    const std::string& baseDir, SceneFileWriter& writer, std::string* error) {
    // Null means that there is no sidecar. Other non-objects are refused here because later code
    // looks members up by name, which JsonCpp allows only on objects and null.
    if (!sidecar.isNull() && !sidecar.isObject()) {
        if (error) *error = "the sidecar must be an object";
        return false;
    }
    Json::Value effects(Json::objectValue);
    for (const char* key : {"images", "effects", "materials"})
        if (sidecar.isObject() && sidecar.isMember(key)) effects[key] = sidecar[key];
    // Must run before the meshes are imported, as sceneMaterial searches the materials this puts
    // into the document. It also runs with an empty object when there is no sidecar.
    if (!compileEffectSource(effects, baseDir, writer, error)) return false;

    // The parser recurses once per level: a text nested without end would run it out of stack.
    if (jsonNesting(gltfText) > kMaxJsonNesting) {
        if (error) *error = "glTF: the text nests arrays and objects deeper than " + std::to_string(kMaxJsonNesting) + " levels";
        return false;
    }
    // The loader takes the length as an unsigned int, and the cast below would cut a longer one
    // short.
    if (gltfText.size() > std::numeric_limits<unsigned>::max()) {
        if (error) *error = "glTF: the text is too large";
        return false;
    }
    tinygltf::TinyGLTF loader;
    loader.SetImageLoader(skipImage, nullptr);
    // Declared outside the loader call because the callbacks keep a pointer to it while the model
    // is parsed.
    ModelFolder folder;
    {
        std::error_code ec;
        // Resolved to the same canonical form that insideFolder gives to files; otherwise a folder
        // reached through a symbolic link would not match its own contents. An empty directory
        // means the current one.
        folder.root = std::filesystem::weakly_canonical(std::filesystem::absolute(gltfDir.empty() ? "." : gltfDir), ec);
        if (ec) folder.root.clear();
    }
    // The order is fixed by the tinygltf struct: exists, expand, read, write, then the user
    // pointer passed to each of them.
    loader.SetFsCallbacks(tinygltf::FsCallbacks{folderFileExists, keepPath, folderReadFile, refuseWrite, &folder});
    tinygltf::Model model;
    std::string err, warn;
    if (!loader.LoadASCIIFromString(&model, &err, &warn, gltfText.data(), static_cast<unsigned>(gltfText.size()),
                                    gltfDir)) {
        if (error) {
            *error = "glTF: " + (err.empty() ? std::string("cannot be read") : err);
            if (!folder.refused.empty()) *error += " (" + folder.refused + " lies outside the model's folder)";
        }
        return false;
    }
    // Static because Importer keeps a reference to the sidecar it is given. Lookups in this null
    // value simply find nothing.
    static const Json::Value none;
    return Importer(model, sidecar.isObject() ? sidecar : none, writer, error).run();
}

// Reads a .gltf file and, if present, its sidecar, and puts the file's path in front of import
// errors.
bool importGltfFile(const std::string& gltfPath, SceneFileWriter& writer, std::string* error) {
    std::ifstream in(gltfPath, std::ios::binary);
    if (!in) {
        if (error) *error = "cannot read " + gltfPath;
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    const std::filesystem::path path(gltfPath);
    // A bare file name has no parent path; "." then stands for the current folder. The same folder
    // serves for buffers and for the sidecar's own paths.
    const std::string dir = path.parent_path().empty() ? "." : path.parent_path().string();
    Json::Value sidecar;
    // The sidecar has the model's name with another extension: car.gltf goes with car.json. It may
    // be absent, but one that exists and cannot be read stops the import.
    const std::filesystem::path sidecarPath = path.parent_path() / (path.stem().string() + ".json");
    if (std::filesystem::exists(sidecarPath) && !readJsonFile(sidecarPath.string(), sidecar, error)) return false;
    if (!importGltfText(text.str(), dir, sidecar, dir, writer, error)) {
        if (error) *error = gltfPath + ": " + *error;
        return false;
    }
    return true;
}

// Writes sample models into an existing folder: one small triangle and several that go against a
// limit or rule of the importer.
bool writeGltfSeeds(const std::string& folder, std::string* error) {
    // The common start of most seeds: one scene, node, mesh and primitive that uses accessor 0. It
    // is left open after a comma, so each seed appends its remaining members and the closing
    // brace.
    const std::string head = R"({"asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [0]}], "nodes": [{"mesh": 0}],
  "meshes": [{"primitives": [{"attributes": {"POSITION": 0}}]}],)";
    // Three VEC3 float elements of 12 bytes fill the 36-byte view exactly, which the bounds check
    // in readFloats accepts.
    const std::string triangle = head + R"(
  "buffers": [{"byteLength": 36, "uri": "data:application/octet-stream;base64,AAAAAAAAAAAAAAAAAACAPwAAAAAAAAAAAAAAAAAAgD8AAAAA"}],
  "bufferViews": [{"buffer": 0, "byteLength": 36}],
  "accessors": [{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3", "min": [0, 0, 0], "max": [1, 1, 0]}]})";
    const std::vector<std::pair<std::string, std::string>> seeds = {
        {"triangle.gltf", triangle},
        {"count_without_view.gltf", head + R"( "accessors": [{"componentType": 5126, "count": 1000000000, "type": "MAT4"}]})"},
        {"count_past_view.gltf", head + R"(
  "buffers": [{"byteLength": 12, "uri": "data:application/octet-stream;base64,AAAAAAAAAAAAAAAA"}],
  "bufferViews": [{"buffer": 0, "byteLength": 12, "byteStride": 12}],
  "accessors": [{"bufferView": 0, "byteOffset": 18446744073709551615, "componentType": 5126, "count": 4000000000, "type": "VEC3"}]})"},
        {"buffer_outside.gltf", head + R"(
  "buffers": [{"byteLength": 36, "uri": "/etc/passwd"}, {"byteLength": 36, "uri": "../../outside.bin"}],
  "bufferViews": [{"buffer": 0, "byteLength": 36}],
  "accessors": [{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3"}]})"},
        {"deep_nesting.gltf", std::string(100000, '[') + std::string(100000, ']')},
        {"accessor_named_often.gltf", [] {
             // Each count of 4000000 is under the limit for one accessor, 4194304. Two reads come
             // to 8000000, still under the model's total of 8388608, and the third exceeds it.
             std::string primitives;
             for (int i = 0; i < 1000; ++i) primitives += std::string(i ? "," : "") + R"({"attributes": {"POSITION": 0}})";
             return R"({"asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [0]}], "nodes": [{"mesh": 0}],
  "meshes": [{"primitives": [)" + primitives + R"(]}],
  "accessors": [{"componentType": 5126, "count": 4000000, "type": "VEC3"}]})";
         }()},
    };
    for (const auto& [name, text] : seeds) {
        std::ofstream out(std::filesystem::path(folder) / name, std::ios::binary);
        out << text;
        // A file that could not be opened also fails on writing, so one test covers both cases.
        if (!out) {
            if (error) *error = "cannot write " + (std::filesystem::path(folder) / name).string();
            return false;
        }
    }
    return true;
}

} // namespace qxtools::scene
