// Skid marks and nitro streaks: ribbons (TrailSceneNode) that follow a moving point, grouped in
// trails (Trail) that own their material, one vertex array and one index array, and draw all
// their ribbons in one call. TrailLists holds the game scene manager's two lists: 0 the skid
// marks, 1 the nitro streaks.
#pragma once

#include "GameRenderHooks.h"

#include "scene/ISceneNode.h"
#include "video/CMaterial.h"
#include "video/CVertexStreams.h"
#include "video/IBuffer.h"
#include "video/ITexture.h"
#include "video/SColor.h"

#include <boost/intrusive_ptr.hpp>
#include <vector>

class Trail;

// The trail vertex: position, texture U and V, normal (always up) and colour (36 bytes).
struct STrailVertex {
    float X, Y, Z;
    float U, V;
    float NX, NY, NZ;
    zorvik::video::SColor Colour;
};
static_assert(sizeof(STrailVertex) == 36, "trail vertex layout");

class TrailSceneNode : public zorvik::scene::ISceneNode {
public:
    // V step 1, U values 0 and 1, not swapped.
    TrailSceneNode();
    // Both U values 0.
    TrailSceneNode(float vStep, bool swapU);
    // Leaves its trail when it still has one.
    ~TrailSceneNode() override;

    void render(void*) override {}
    const zorvik::core::aabbox3df& getBoundingBox() const override { return m_box; }

    // The next update starts a new ribbon at the point.
    void Reset();
    // One step: emits a new pair of vertices once the point has moved the minimum step.
    void Update();

    void SetColour(zorvik::video::SColor colour) { m_colour = colour; }
    zorvik::video::SColor GetColour() const { return m_colour; }
    void SetU(float first, float second) {
        m_u0 = first;
        m_u1 = second;
    }
    float GetFirstU() const { return m_u0; }
    float GetSecondU() const { return m_u1; }

    Trail* GetOwner() const { return m_owner; }
    bool IsRestartPending() const { return m_restart; }
    float GetV() const { return m_v; }
    bool IsHiddenHead() const { return m_hiddenHead; }
    const zorvik::core::vector3df& GetLastPoint() const { return m_lastPoint; }
    zorvik::u16 GetVertexBase() const { return m_vertexBase; }
    zorvik::u16 GetVertexCapacity() const { return m_vertexCapacity; }
    zorvik::u16 GetVertexWritePosition() const { return m_vertexWrite; }
    zorvik::u16 GetIndexCapacity() const { return m_indexCapacity; }
    zorvik::u16 GetIndicesInUse() const { return m_indicesInUse; }
    zorvik::u16 GetIndexWritePosition() const { return m_indexWrite; }
    const zorvik::u16* GetIndices() const { return m_indices; }
    // The ribbon's part of its trail's vertex array (null outside a trail).
    const STrailVertex* GetVertices() const { return m_vertices; }

private:
    friend class Trail;

    zorvik::video::SColor colourFor(zorvik::video::SColor colour) const;
    zorvik::video::SColor transparent() const;
    void writePair(zorvik::u16 at, const zorvik::core::vector3df& point, const zorvik::core::vector3df& side, float v,
                   zorvik::video::SColor colour);

    Trail* m_owner = nullptr;
    zorvik::video::SColor m_colour;
    zorvik::u8 m_previousAlpha = 0;
    bool m_hiddenHead = false;
    float m_u0 = 0.f;
    float m_u1 = 1.f;
    float m_v = 0.f;
    zorvik::core::aabbox3df m_box;
    bool m_restart = false;
    zorvik::core::vector3df m_lastPoint;
    zorvik::u16 m_vertexBase = 0;
    zorvik::u16 m_indexCapacity = 0;
    zorvik::u16 m_indicesInUse = 0;
    zorvik::u16* m_indices = nullptr;
    zorvik::u16 m_indexWrite = 0;
    STrailVertex* m_vertices = nullptr;
    zorvik::u16 m_vertexCapacity = 0;
    zorvik::u16 m_vertexWrite = 0;
    float m_width = 0.f;
    float m_minimumStep = 0.f;
    float m_vStep = 1.f;
    bool m_swapU = false;
    bool m_fadeTail = false;
    bool m_fadeHead = false;
    bool m_premultiplied = false;
};

class Trail {
public:
    static constexpr const char* kAdditiveEffect = "Unlit Textured Additive Alpha Blend No Depth No Culling";
    static constexpr zorvik::u32 kBlendRenderer = 7;
    // The largest segment count whose index ring a 16-bit count holds.
    static constexpr zorvik::u32 kMaxSegments = 65535 / 6;

    // segments must be 1 to kMaxSegments (CreateTrail checks it).
    Trail(zorvik::video::IVideoDriver* driver, zorvik::u32 segments, const boost::intrusive_ptr<zorvik::video::ITexture>& texture,
          zorvik::u32 width, zorvik::u32 minimumStep, bool additive);
    ~Trail();
    Trail(const Trail&) = delete;
    Trail& operator=(const Trail&) = delete;

    // False (with a log line) when one more ribbon would take vertices past what 16-bit indices
    // address.
    bool AddNode(TrailSceneNode* node);
    void RemoveNode(TrailSceneNode* node);
    void Rebuild();
    void Render();
    void SetTexture(const boost::intrusive_ptr<zorvik::video::ITexture>& texture);

    void SetFadeTail(bool on) { m_fadeTail = on; }
    void SetFadeHead(bool on) { m_fadeHead = on; }
    bool GetFadeTail() const { return m_fadeTail; }
    bool GetFadeHead() const { return m_fadeHead; }
    bool IsPremultiplied() const { return m_premultiplied; }
    zorvik::u32 GetSegments() const { return m_segments; }
    const std::vector<TrailSceneNode*>& GetNodes() const { return m_nodes; }
    const boost::intrusive_ptr<zorvik::video::CMaterial>& GetMaterial() const { return m_material; }
    zorvik::u32 GetVertexCount() const { return m_vertexCount; }
    zorvik::u32 GetIndexCount() const { return m_indexCount; }
    // Indices drawn by the last Render (0 when it drew nothing).
    zorvik::u32 GetLastDrawnIndexCount() const { return m_lastDrawn; }
    const STrailVertex* GetVertices() const { return m_vertexArray.data(); }

private:
    zorvik::video::IVideoDriver* m_driver;
    std::vector<TrailSceneNode*> m_nodes;
    zorvik::u32 m_segments;
    boost::intrusive_ptr<zorvik::video::CMaterial> m_material;
    float m_width;
    float m_minimumStep;
    std::vector<STrailVertex> m_vertexArray;
    std::vector<zorvik::u16> m_indexArray;
    zorvik::u32 m_vertexCount = 0;
    zorvik::u32 m_indexCount = 0;
    zorvik::u32 m_lastDrawn = 0;
    boost::intrusive_ptr<zorvik::video::CVertexStreams> m_streams;
    boost::intrusive_ptr<zorvik::video::IBuffer> m_vertexBuffer;
    boost::intrusive_ptr<zorvik::video::IBuffer> m_indexBuffer;
    bool m_fadeTail = false;
    bool m_fadeHead = false;
    bool m_premultiplied = false;
};

class TrailLists : public ITrailLists {
public:
    explicit TrailLists(zorvik::video::IVideoDriver* driver) : m_driver(driver) {}
    ~TrailLists() override { DeleteAllTrails(); }

    // A new trail at the end of list 0 or 1; null (with a log line) for a segment count of 0 or
    // one past what 16-bit indices address, or another list.
    Trail* CreateTrail(zorvik::u32 segments, const boost::intrusive_ptr<zorvik::video::ITexture>& texture,
                       zorvik::u32 width, zorvik::u32 minimumStep, zorvik::s32 list, bool additive);
    void SetTrailTexture(zorvik::s32 list, const boost::intrusive_ptr<zorvik::video::ITexture>& texture);
    void UpdateTrails() override;
    void RenderTrails(int32_t list) override;
    void DeleteTrail(Trail* trail);
    void DeleteAllTrails() override;
    const std::vector<Trail*>& GetList(zorvik::s32 list) const { return m_lists[list == 1 ? 1 : 0]; }

private:
    zorvik::video::IVideoDriver* m_driver;
    std::vector<Trail*> m_lists[2];
};
