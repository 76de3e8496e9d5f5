// Triangle selector for large static geometry: the flat list plus an octree built once, so box
// and segment queries visit only the parts of space they touch.
#pragma once

#include "scene/CTriangleSelector.h"

namespace zorvik::scene {

class COctTreeTriangleSelector : public CTriangleSelector {
public:
    struct SOctTreeNode {
        SOctTreeNode() = default;
        ~SOctTreeNode();
        SOctTreeNode(const SOctTreeNode&) = delete;
        SOctTreeNode& operator=(const SOctTreeNode&) = delete;

        static void* operator new(std::size_t size) { return EngineAlloc(size); }
        static void operator delete(void* p) noexcept { EngineFree(p); }

        core::array<core::triangle3df> Triangles;
        SOctTreeNode* Child[8] = {};
        core::aabbox3df Box{-1.f, -1.f, -1.f, 1.f, 1.f, 1.f};
    };

    // A node holding minimalPolysPerNode triangles or fewer is not split.
    COctTreeTriangleSelector(const boost::intrusive_ptr<IMesh>& mesh, ISceneNode* node, s32 minimalPolysPerNode,
                             bool worldSpace);
    ~COctTreeTriangleSelector() override;

    using CTriangleSelector::getTriangles;
    void getTriangles(core::triangle3df* triangles, s32 arraySize, s32& outTriangleCount, const core::aabbox3df& box,
                      const core::matrix4* transform = nullptr) override;
    void getTriangles(core::triangle3df* triangles, s32 arraySize, s32& outTriangleCount, const core::line3df& line,
                      const core::matrix4* transform = nullptr) override;

    const SOctTreeNode* getRoot() const { return Root; }
    s32 getNodeCount() const { return NodeCount; }
    s32 getMinimalPolysPerNode() const { return MinimalPolysPerNode; }

private:
    void constructOctTree(SOctTreeNode* node);
    void getTrianglesFromOctTree(const SOctTreeNode* node);
    void getTrianglesFromOctTreeLine(const SOctTreeNode* node);

    SOctTreeNode* Root = nullptr;
    s32 NodeCount = 0;
    s32 MinimalPolysPerNode;
};

} // namespace zorvik::scene
