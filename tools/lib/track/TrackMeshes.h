// Building blocks of the generated track's scene files: a mesh under construction (vertices with
// normal, texture coordinate and colour; one index list per material) and the assembly of a scene
// document (effects and materials, geometry, meshes, nodes, animation) through the scene-file
// writer.
#pragma once

#include "scene/SceneCompiler.h"
#include "scene/SceneFileWriter.h"
#include "track/TrackLayout.h"

#include <json/json.h>

#include <array>
#include <string>
#include <vector>

namespace qxtools::track {

using Rgba = std::array<uint8_t, 4>;

class MeshBuilder {
public:
    uint32_t vertex(const Vec3& p, const Vec3& normal, double u, double v, const Rgba& colour);
    void triangle(const std::string& material, uint32_t a, uint32_t b, uint32_t c);
    // The quad a-b-c-d (corners in order around it) as two triangles whose normal points along
    // want (counter-clockwise seen from that side).
    void quad(const std::string& material, uint32_t a, uint32_t b, uint32_t c, uint32_t d, const Vec3& want);
    // Four new vertices with one colour and normal, then the quad.
    void flatQuad(const std::string& material, const Vec3 (&corners)[4], const Vec3& normal, const Rgba& colour,
                  const double (&uv)[8]);

    uint32_t vertexCount() const { return static_cast<uint32_t>(m_positions.size() / 3); }
    uint32_t triangleCount() const;
    bool empty() const { return triangleCount() == 0; }
    // The geometry and the material of each primitive, in first-use order.
    scene::GeometryInput geometry(const std::string& name, std::vector<std::string>& materials) const;
    // Positions only (x, y, z per vertex), for the line meshes.
    void linePoints(const std::vector<Vec3>& points);
    bool isLine() const { return m_line; }

private:
    std::vector<float> m_positions, m_normals, m_texcoords;
    std::vector<unsigned char> m_colors;
    std::vector<std::pair<std::string, std::vector<uint32_t>>> m_lists;
    bool m_line = false;
};

// One scene file being assembled.
class SceneAssembler {
public:
    // effects: an effect source (its "effects" are used); materials and images are added to it.
    bool begin(const Json::Value& effects, const std::string& baseDir, const Json::Value& materials,
               const Json::Value& images, std::string* error);
    // A plain node; returns its index.
    int node(int parent, const std::string& name, const Vec3* translation = nullptr, const char* userText = nullptr);
    // A perspective camera node (looking down its -Z axis, +Y up); returns its index.
    int cameraNode(int parent, const std::string& name, const Vec3& translation, double yfov, double znear,
                   double zfar);
    // A mesh node of the builder's geometry under a plain node of the name (the mesh node is
    // named name + "_geom"); returns the plain node's index. Empty builders make no node (-1).
    int meshNode(int parent, const std::string& name, const MeshBuilder& mesh, std::string* error,
                 const char* userText = nullptr, const Vec3* translation = nullptr);
    // The node starts hidden (the scene's builder leaves it invisible).
    void hide(int node);
    // An animation channel of a node (target = its uid) with key times in ms.
    void channel(const std::string& target, const char* type, unsigned components, const std::vector<uint32_t>& times,
                 const std::vector<float>& values);
    void clip(const std::string& id, uint32_t start, uint32_t end);
    // A mesh record of the builder's geometry without a node (a morph target); its index, or -1.
    int mesh(const std::string& name, const MeshBuilder& mesh, std::string* error);
    // The index of the mesh record added last (-1 when none).
    int lastMesh() const;
    // A morpher over mesh records: the base and the targets, every weight 0.
    void morpher(const std::string& name, int base, const std::vector<int>& targets);
    std::string finish() const { return m_writer.finish(); }

private:
    scene::SceneFileWriter m_writer;
};

} // namespace qxtools::track
