/*
 * Collects vertices and per-material index lists in a builder, then turns them into records of one
 * JSON scene document held by the writer. A builder's data passes through geometry() into mesh(),
 * which adds the geometry and a mesh record, and meshNode() hangs that record under a new node.
 * Records refer to one another by array index, so the order of appending matters. begin() has to
 * run first, because mesh() looks up material names in the table it compiles.
 */
#include "track/TrackMeshes.h"

#include "collada/SSceneDocument.h"
#include "scene/EffectCompiler.h"

namespace qxtools::track {

// The index is taken before the arrays grow, so it is the new vertex's own. A zero-length normal
// is stored as it is, since normalized() does not divide by zero.
uint32_t MeshBuilder::vertex(const Vec3& p, const Vec3& normal, double u, double v, const Rgba& colour) {
    const uint32_t index = vertexCount();
    m_positions.insert(m_positions.end(), {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)});
    const Vec3 n = normal.normalized();
    m_normals.insert(m_normals.end(), {static_cast<float>(n.x), static_cast<float>(n.y), static_cast<float>(n.z)});
    m_texcoords.insert(m_texcoords.end(), {static_cast<float>(u), static_cast<float>(v)});
    m_colors.insert(m_colors.end(), colour.begin(), colour.end());
    return index;
}

// Lists are found by material name and keep first-use order, which becomes the order of the
// primitives. The winding is stored as given; only quad() chooses one.
void MeshBuilder::triangle(const std::string& material, uint32_t a, uint32_t b, uint32_t c) {
    for (auto& list : m_lists)
        if (list.first == material) {
            list.second.insert(list.second.end(), {a, b, c});
            return;
        }
    m_lists.push_back({material, {a, b, c}});
}

// Splits along the diagonal a-c. Corners are read back from the stored floats, so all four must
// already have been added with vertex().
void MeshBuilder::quad(const std::string& material, uint32_t a, uint32_t b, uint32_t c, uint32_t d, const Vec3& want) {
    auto at = [&](uint32_t i) {
        return Vec3{m_positions[i * 3], m_positions[i * 3 + 1], m_positions[i * 3 + 2]};
    };
    const Vec3 pa = at(a), pb = at(b), pc = at(c), pd = at(d);
    // The sum of both triangles' normals decides, so a quad with one collapsed triangle still gets
    // its facing from the other. For a(0,0,0), b(1,0,0), c(1,0,1), d(0,0,1) the sum is (0,-2,0);
    // with want (0,1,0) the dot product is -2 and the order is reversed.
    const Vec3 normal = (pb - pa).cross(pc - pa) + (pc - pa).cross(pd - pa);
    if (normal.dot(want) >= 0) {
        triangle(material, a, b, c);
        triangle(material, a, c, d);
    } else {
        triangle(material, a, c, b);
        triangle(material, a, d, c);
    }
}

// The vertices are not shared with neighbouring quads, which keeps the edges hard. The normal also
// serves as the wanted facing, so the corners may run either way round.
void MeshBuilder::flatQuad(const std::string& material, const Vec3 (&corners)[4], const Vec3& normal,
                           const Rgba& colour, const double (&uv)[8]) {
    uint32_t v[4];
    for (int k = 0; k < 4; ++k) v[k] = vertex(corners[k], normal, uv[2 * k], uv[2 * k + 1], colour);
    quad(material, v[0], v[1], v[2], v[3], normal);
}

// Line indices are divided by 3 too, so a two-point line counts 0 triangles and empty() is true
// for it. Callers that accept lines must ask isLine() as well.
uint32_t MeshBuilder::triangleCount() const {
    size_t n = 0;
    for (const auto& list : m_lists) n += list.second.size() / 3;
    return static_cast<uint32_t>(n);
}

// Marks the whole builder as lines: geometry() then drops normals, texture coordinates and colours
// and exports every list as a strip. Lines and triangles therefore need separate builders. A
// further call starts another strip.
void MeshBuilder::linePoints(const std::vector<Vec3>& points) {
    m_line = true;
    m_lists.push_back({"", {}});
    for (const Vec3& p : points) {
        m_lists.back().second.push_back(vertexCount());
        m_positions.insert(m_positions.end(), {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)});
    }
}

scene::GeometryInput MeshBuilder::geometry(const std::string& name, std::vector<std::string>& materials) const {
    scene::GeometryInput g;
    g.Name = name;
    g.Positions = m_positions;
    if (!m_line) {
        g.Normals = m_normals;
        g.TexCoords = m_texcoords;
        g.Colors = m_colors;
    }
    // Refilled in step with the primitives, so entry i names the material of primitive i.
    materials.clear();
    for (const auto& list : m_lists) {
        scene::GeometryInput::Primitive p;
        p.Type = m_line ? zorvik::scene::ESFP_LINE_STRIP : zorvik::scene::ESFP_TRIANGLES;
        p.Indices = list.second;
        g.Primitives.push_back(std::move(p));
        materials.push_back(list.first);
    }
    return g;
}

bool SceneAssembler::begin(const Json::Value& effects, const std::string& baseDir, const Json::Value& materials,
                           const Json::Value& images, std::string* error) {
    Json::Value source(Json::objectValue);
    source["effects"] = effects["effects"];
    source["materials"] = materials;
    source["images"] = images;
    if (!scene::compileEffectSource(source, baseDir, m_writer, error)) return false;
    Json::Value& doc = m_writer.document();
    // Adds only the sections the compiled effects did not already create, so existing records
    // survive and the later appends and size() calls work on arrays.
    for (const char* section : {"geometries", "meshes", "nodes", "cameras", "lights", "morphers"})
        if (!doc.isMember(section)) doc[section] = Json::Value(Json::arrayValue);
    return true;
}

// A negative parent makes a root node. The uid equals the name, and that is what an animation
// channel has to give as its target.
int SceneAssembler::node(int parent, const std::string& name, const Vec3* translation, const char* userText) {
    Json::Value out(Json::objectValue);
    if (parent >= 0) out["parent"] = parent;
    out["name"] = name;
    out["uid"] = name;
    out["kind"] = "node";
    if (translation) {
        Json::Value t(Json::arrayValue);
        for (double c : {translation->x, translation->y, translation->z}) t.append(static_cast<float>(c));
        out["translation"] = t;
    }
    if (userText) out["userText"] = userText;
    Json::Value& nodes = m_writer.document()["nodes"];
    nodes.append(out);
    return static_cast<int>(nodes.size()) - 1;
}

int SceneAssembler::cameraNode(int parent, const std::string& name, const Vec3& translation, double yfov,
                               double znear, double zfar) {
    const int index = node(parent, name, &translation);
    Json::Value& doc = m_writer.document();
    Json::Value camera(Json::objectValue);
    camera["name"] = name;
    camera["type"] = "perspective";
    camera["yfov"] = yfov;
    camera["znear"] = znear;
    camera["zfar"] = zfar;
    Json::Value& out = doc["nodes"][index];
    out["kind"] = "camera";
    // The size before the append is the index the new camera will get: with two cameras present it
    // is 2.
    out["camera"] = doc["cameras"].size();
    doc["cameras"].append(camera);
    return index;
}

// Returns -1 both for a builder without triangles and for a failed geometry; error is not touched
// here in the first case.
int SceneAssembler::mesh(const std::string& name, const MeshBuilder& mesh, std::string* error) {
    if (mesh.empty() && !mesh.isLine()) return -1;
    std::vector<std::string> materials;
    const scene::GeometryInput input = mesh.geometry(name, materials);
    unsigned geometry = 0;
    if (!scene::addGeometry(input, m_writer, geometry, error)) return -1;
    Json::Value& doc = m_writer.document();
    Json::Value record(Json::objectValue);
    record["name"] = name;
    record["geometry"] = geometry;
    record["materials"] = Json::Value(Json::arrayValue);
    // Turns names into indices of the document's materials. An unknown name is recorded as -1, and
    // among duplicate names the last one wins.
    for (const std::string& material : materials) {
        int index = -1;
        for (Json::ArrayIndex i = 0; i < doc["materials"].size(); ++i)
            if (doc["materials"][i]["name"].asString() == material) index = static_cast<int>(i);
        record["materials"].append(index);
    }
    doc["meshes"].append(record);
    return static_cast<int>(doc["meshes"].size()) - 1;
}

// Gives the mesh record behind a meshNode() call, which itself returns a node index; morpher()
// needs the record's index.
int SceneAssembler::lastMesh() const { return static_cast<int>(m_writer.document()["meshes"].size()) - 1; }

void SceneAssembler::morpher(const std::string& name, int base, const std::vector<int>& targets) {
    Json::Value out(Json::objectValue);
    out["name"] = name;
    out["base"] = base;
    out["targets"] = Json::Value(Json::arrayValue);
    out["weights"] = Json::Value(Json::arrayValue);
    // One weight goes in per target, so both arrays stay the same length.
    for (int target : targets) {
        out["targets"].append(target);
        out["weights"].append(0.0f);
    }
    m_writer.document()["morphers"].append(out);
}

int SceneAssembler::meshNode(int parent, const std::string& name, const MeshBuilder& mesh, std::string* error,
                             const char* userText, const Vec3* translation) {
    // The mesh is made before any node, so an empty or failed builder leaves no orphan node
    // behind.
    const int meshIndex = this->mesh(name, mesh, error);
    if (meshIndex < 0) return -1;
    const int holder = node(parent, name, translation, userText);
    Json::Value out(Json::objectValue);
    // The translation stays on the holder alone and reaches the geometry through the parent link;
    // writing it here too would apply it twice.
    out["parent"] = holder;
    out["name"] = name + "_geom";
    out["uid"] = name + "_geom";
    out["kind"] = "mesh";
    out["mesh"] = meshIndex;
    m_writer.document()["nodes"].append(out);
    return holder;
}

void SceneAssembler::hide(int node) {
    Json::Value& nodes = m_writer.document()["nodes"];
    // Out-of-range indices are ignored, so the -1 of a meshNode() without geometry can be passed
    // straight in.
    if (node >= 0 && static_cast<Json::ArrayIndex>(node) < nodes.size()) nodes[static_cast<Json::ArrayIndex>(node)]["visible"] = false;
}

void SceneAssembler::channel(const std::string& target, const char* type, unsigned components,
                             const std::vector<uint32_t>& times, const std::vector<float>& values) {
    // The animation section comes into being on first access, so it is not among those begin()
    // prepares.
    Json::Value& animation = m_writer.document()["animation"];
    if (!animation.isMember("channels")) animation["channels"] = Json::Value(Json::arrayValue);
    Json::Value out(Json::objectValue);
    out["target"] = target;
    const unsigned code = scene::animationTargetTypeByName(type);
    out["type"] = code;
    out["components"] = components;
    // Rotations are interpolated along the arc between keys, other types component by component.
    out["interpolation"] = code == zorvik::collada::EATT_ROTATION ? "slerp" : "linear";
    // Sizes are in bytes, 4 per element: three key times take 12.
    out["times"] = m_writer.addBinary(times.data(), times.size() * 4, 4);
    out["values"] = m_writer.addBinary(values.data(), values.size() * 4, 4);
    animation["channels"].append(out);
}

void SceneAssembler::clip(const std::string& id, uint32_t start, uint32_t end) {
    Json::Value& animation = m_writer.document()["animation"];
    Json::Value c(Json::objectValue);
    c["id"] = id;
    c["start"] = start;
    c["end"] = end;
    // Appending to a missing member makes it an array, so the first clip needs no preparation.
    animation["clips"].append(c);
}

} // namespace qxtools::track
