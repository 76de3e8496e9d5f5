// A small driver over the video driver base for tests: it keeps its matrices and render states,
// records binds, viewports and batch flushes, and makes plain textures.
#pragma once

#include "video/CNullTexture.h"
#include "video/IFramebuffer.h"
#include "video/IVideoDriver.h"

#include <string>
#include <vector>

namespace drivertest {

using namespace zorvik;
using namespace zorvik::video;

// Keeps a copy of the descriptor next to the base texture, so a test can read back exactly what
// the driver's factory was given. The copy stays as it was made even if the test changes its own
// descriptor afterwards.
class CTestTexture : public CNullTexture {
public:
    CTestTexture(const c8* name, const STextureDesc& desc) : CNullTexture(name, nullptr, desc), Desc(desc) {}
    STextureDesc Desc;
};

// Makes no shaders and only shows how a driver treats its manager: how often it announces itself
// and when it lets go. The bool passed in must outlive the manager, because the destructor writes
// through the pointer; null turns that report off.
class CTestShaderManager : public IShaderManager {
public:
    explicit CTestShaderManager(bool* destroyed = nullptr) : m_destroyed(destroyed) {}
    ~CTestShaderManager() override {
        if (m_destroyed) *m_destroyed = true;
    }
    void setDriver(IVideoDriver* driver) override {
        // The count goes up before the base is told, so repeated calls with the same driver are
        // counted too, while the base still learns which driver it belongs to.
        ++SetDriverCalls;
        IShaderManager::setDriver(driver);
    }
    boost::intrusive_ptr<IShader> createShader(const c8*) override { return nullptr; }
    int SetDriverCalls = 0;

private:
    bool* m_destroyed;
};

// Needed ahead of the class because the targets take a CTestDriver pointer while the driver's own
// inline functions create targets. For the same reason the bodies of the targets' members come
// after the driver, where its type is complete.
class CTestDriver;

// Render targets report their binds to the driver's event list and, like the real ones, apply
// their viewport when bound.
class CTestRenderTarget : public IRenderTarget {
public:
    CTestRenderTarget(CTestDriver* driver, const char* name, const core::dimension2di& size);
    void bind() override;
    void unbind() override;

    std::string Name;
    // The driver's internal flags seen by the last bind.
    u32 FlagsAtBind = 0;
};

// Stands for the screen. It logs a fixed "bind screen" and has no unbind of its own, so this class
// adds no event when another target replaces it.
class CTestFramebuffer : public IFramebuffer {
public:
    CTestFramebuffer(CTestDriver* driver, const core::dimension2di& size);
    void bind() override;
};

class CTestDriver : public IVideoDriver {
public:
    // The manager is handed over: CFixedTestDriver passes a fresh one and keeps no pointer for
    // deleting it. Without an argument the driver runs with a null shader manager.
    explicit CTestDriver(IShaderManager* shaderManager = nullptr) : IVideoDriver(nullptr, shaderManager) {}

    // The screen framebuffer as a real driver's initialisation pushes it.
    CTestFramebuffer* pushScreen(const core::dimension2di& size) {
        // The false makes the pointer adopt the reference a new object starts with; adding another
        // would keep the framebuffer from ever being freed. The raw pointer returned at the end
        // carries no reference, so it is good only while the driver's own reference lasts.
        boost::intrusive_ptr<CTestFramebuffer> screen(new CTestFramebuffer(this, size), false);
        pushRenderTarget(screen);
        return screen.get();
    }
    // The new target is not pushed, and the caller holds the one reference to it. Binding it
    // through the driver takes a pushRenderTarget call by the test.
    boost::intrusive_ptr<CTestRenderTarget> makeTarget(const char* name, const core::dimension2di& size) {
        return boost::intrusive_ptr<CTestRenderTarget>(new CTestRenderTarget(this, name, size), false);
    }

    // What a draw would have counted.
    void countFrame(u32 primitives, u32 drawCalls, u32 drawCalls2D, u32 textureBindings) {
        // Overwrites the counters instead of adding to them: two calls with 10 primitives leave
        // 10, not 20.
        m_primitivesDrawn = primitives;
        m_drawCalls = drawCalls;
        m_drawCalls2D = drawCalls2D;
        m_textureBindings = textureBindings;
    }
    void setFeature(E_DRIVER_FEATURE feature, bool on) { m_features.set(feature, on); }
    void clearFeatures() { m_features.reset(); }

    // Binds and unbinds in the order they happened, as "bind <name>", "unbind <name>" or "bind
    // screen". Nothing here clears the list, so a test that looks at one step has to clear it
    // first.
    std::vector<std::string> Events;
    int FlushCount = 0;
    int ViewportCalls = 0;
    // Holds the last rectangle only. ViewportCalls tells a repeated call with the same rectangle
    // from no call at all.
    core::recti LastViewport;
    // Goes up only when createTextureImpl is reached, so zero after a refused descriptor shows
    // that the checks stopped before the factory.
    u32 TexturesCreated = 0;

    // The pair only switches the mode field. Neither call checks the current mode, and end2D goes
    // to 3D whatever was set before begin2D.
    bool begin2D() override {
        m_renderMode = ERM_2D;
        return true;
    }
    bool end2D() override {
        m_renderMode = ERM_3D;
        return true;
    }
    void draw2DImage(const core::recti&, const core::recti&, const SColor[4], const core::recti*) override {}
    E_DRIVER_TYPE getDriverType() const override { return EDT_NULL; }
    u32 getReservedLimit2() const override { return 5; }
    // A state of ETS_COUNT or more is dropped, which keeps the write inside the matrix array.
    // getTransform must return a reference even then, so it answers such a state with the view
    // matrix.
    void setTransform(E_TRANSFORMATION_STATE state, const core::matrix4& matrix) override {
        if (state < ETS_COUNT) m_matrices[state] = matrix;
    }
    const core::matrix4& getTransform(E_TRANSFORMATION_STATE state) const override {
        return m_matrices[state < ETS_COUNT ? state : ETS_VIEW];
    }
    void restoreState() override {}
    // Clears the caller's pointer, so a buffer it held before is not mistaken for a new one.
    void createBuffer(boost::intrusive_ptr<IBuffer>& out, E_BUFFER_TYPE, E_BUFFER_USAGE, u32, void*, bool) override {
        out = nullptr;
    }
    IRenderBuffer* createRenderBuffer(E_PIXEL_FORMAT, const core::dimension2di&) override { return nullptr; }
    IRenderTarget* createTextureRenderTarget(const boost::intrusive_ptr<ITexture>&, u32) override { return nullptr; }
    IRenderTarget* createRenderTarget() override { return nullptr; }
    boost::intrusive_ptr<CImage> createScreenShot() override { return nullptr; }
    u32 getReservedCount2() const override { return 0; }
    bool swapBuffers(u32 clearMask) override { return present(clearMask); }
    void clearBuffers(u32) override {}

// Makes the getter, the setter and the field of a state that is one value without side effects.
// The fields land in the public section with the accessors, and the third argument is what a fresh
// driver reports. The macro is undefined after its last use so that it does not leak into the
// tests including this header.
#define QX_TEST_STATE(Name, Type, Init)                                                                                \
    Type get##Name() const override { return m_##Name; }                                                             \
    void set##Name(Type value) override { m_##Name = value; }                                                        \
    Type m_##Name = Init;
    QX_TEST_STATE(BlendEnable, bool, false)
    QX_TEST_STATE(BlendColor, SColor, SColor())
    QX_TEST_STATE(BlendEquation, E_BLEND_EQUATION, EBE_ADD)
    QX_TEST_STATE(ClearColor, SColor, SColor())
    QX_TEST_STATE(CullEnable, bool, false)
    QX_TEST_STATE(CullFace, E_CULL_FACE, ECULL_BACK)
    QX_TEST_STATE(FrontFace, E_FRONT_FACE, EFF_COUNTERCLOCKWISE)
    QX_TEST_STATE(DepthTestEnable, bool, false)
    QX_TEST_STATE(DepthFunc, E_COMPARE_FUNCTION, ECMP_LESS)
    QX_TEST_STATE(DepthWriteMask, bool, true)
    QX_TEST_STATE(ClearDepth, f32, 0.0f)
    QX_TEST_STATE(DitherEnable, bool, false)
    QX_TEST_STATE(LineWidth, f32, 1.0f)
    QX_TEST_STATE(PointSize, f32, 1.0f)
    QX_TEST_STATE(FillMode, E_FILL_MODE, EFILL_FILL)
    QX_TEST_STATE(ShadeMode, u32, 0)
    QX_TEST_STATE(PolygonOffsetFillEnable, bool, false)
    QX_TEST_STATE(PolygonOffsetLineEnable, bool, false)
    QX_TEST_STATE(PolygonOffsetPointEnable, bool, false)
    QX_TEST_STATE(SampleAlphaToCoverageEnable, bool, false)
    QX_TEST_STATE(SampleCoverageEnable, bool, false)
    QX_TEST_STATE(SampleCoverageInvert, bool, false)
    QX_TEST_STATE(SampleCoverageValue, f32, 0.0f)
    QX_TEST_STATE(ScissorTestEnable, bool, false)
    QX_TEST_STATE(StencilTestEnable, bool, false)
    QX_TEST_STATE(StencilFunc, E_COMPARE_FUNCTION, ECMP_ALWAYS)
    QX_TEST_STATE(StencilRef, u8, 0)
    QX_TEST_STATE(StencilFuncMask, u8, 0xFF)
    QX_TEST_STATE(StencilFailOp, E_STENCIL_OP, ESO_KEEP)
    QX_TEST_STATE(StencilDepthFailOp, E_STENCIL_OP, ESO_KEEP)
    QX_TEST_STATE(StencilPassOp, E_STENCIL_OP, ESO_KEEP)
    QX_TEST_STATE(StencilWriteMask, u8, 0xFF)
    QX_TEST_STATE(ClearStencil, u8, 0)
#undef QX_TEST_STATE

    void getBlendFunc(E_BLEND_FACTOR& source, E_BLEND_FACTOR& destination) const override {
        source = m_blendSource;
        destination = m_blendDestination;
    }
    // States of several values are written out by hand, because the macro makes a getter that
    // returns one value and these hand theirs back through references.
    void setBlendFunc(E_BLEND_FACTOR source, E_BLEND_FACTOR destination) override {
        m_blendSource = source;
        m_blendDestination = destination;
    }
    void getColorMask(bool& red, bool& green, bool& blue, bool& alpha) const override {
        red = m_colorMask[0];
        green = m_colorMask[1];
        blue = m_colorMask[2];
        alpha = m_colorMask[3];
    }
    void setColorMask(bool red, bool green, bool blue, bool alpha) override {
        m_colorMask[0] = red;
        m_colorMask[1] = green;
        m_colorMask[2] = blue;
        m_colorMask[3] = alpha;
    }
    void getDepthRange(f32& zNear, f32& zFar) const override {
        zNear = m_depthRange[0];
        zFar = m_depthRange[1];
    }
    void setDepthRange(f32 zNear, f32 zFar) override {
        m_depthRange[0] = zNear;
        m_depthRange[1] = zFar;
    }
    void getPolygonOffset(f32& factor, f32& units) const override {
        factor = m_polygonOffset[0];
        units = m_polygonOffset[1];
    }
    void setPolygonOffset(f32 factor, f32 units) override {
        m_polygonOffset[0] = factor;
        m_polygonOffset[1] = units;
    }
    // Returns the stored rectangle itself, so a reference kept by the caller shows the new values
    // after the next setScissorRect.
    const core::recti& getScissorRect() const override { return m_scissor; }
    void setScissorRect(const core::recti& rect) override { m_scissor = rect; }

    // Neither direction keeps anything: a set is dropped, and a get leaves the caller's structure
    // as it was.
    void getRenderTargetState(SRenderTargetState&) const override {}
    void setRenderTargetState(const SRenderTargetState&) override {}

    // Only recorded. Render targets call this from bind, so each bind of a test target also raises
    // the count by one.
    void setViewport(const core::recti& viewport) override {
        ++ViewportCalls;
        LastViewport = viewport;
    }
    u32 getMaxUserClipPlanes() const override { return 0; }
    // Counts the call and then runs the real flush, so the base's batch state moves on as it would
    // without the counter.
    bool flushBatch() override {
        ++FlushCount;
        return IVideoDriver::flushBatch();
    }
    bool drawPrimitives(const boost::intrusive_ptr<CVertexStreams>&, const SPrimitiveStream&) override { return false; }
    // An accepted descriptor ends here. Adopting the new texture's first reference leaves the
    // count at one, which the descriptor test checks.
    void createTextureImpl(boost::intrusive_ptr<ITexture>& out, const c8* name, const STextureDesc& desc) override {
        ++TexturesCreated;
        out = boost::intrusive_ptr<ITexture>(new CTestTexture(name, desc), false);
    }
    void applyMaterialPass() override {}
    void applyMaterialRenderState(CMaterialRenderer*) override {}
    bool present(u32) override { return true; }

    // Members of the base that tests reach directly.
    using IVideoDriver::m_committedMaterial;
    using IVideoDriver::m_committedTechnique;
    using IVideoDriver::m_currentMaterial;
    using IVideoDriver::m_currentShader;
    using IVideoDriver::m_currentTechnique;

private:
    // One matrix for each state below ETS_COUNT, the bound that both transform accessors test
    // against.
    core::matrix4 m_matrices[ETS_COUNT];
    E_BLEND_FACTOR m_blendSource = EBLF_ONE;
    E_BLEND_FACTOR m_blendDestination = EBLF_ZERO;
    bool m_colorMask[4] = {true, true, true, true};
    f32 m_depthRange[2] = {0.0f, 1.0f};
    f32 m_polygonOffset[2] = {0.0f, 1.0f};
    core::recti m_scissor;
};

inline CTestRenderTarget::CTestRenderTarget(CTestDriver* driver, const char* name, const core::dimension2di& size)
    : IRenderTarget(driver, size), Name(name) {}

inline void CTestRenderTarget::bind() {
    // The cast holds because the constructor takes nothing but a CTestDriver.
    auto* driver = static_cast<CTestDriver*>(m_driver);
    // Read before the event and the viewport call, so the value is what the driver had set on
    // entering the bind.
    FlagsAtBind = driver->getInternalFlags();
    driver->Events.push_back("bind " + Name);
    driver->setViewport(m_viewport);
}

inline void CTestRenderTarget::unbind() { static_cast<CTestDriver*>(m_driver)->Events.push_back("unbind " + Name); }

inline CTestFramebuffer::CTestFramebuffer(CTestDriver* driver, const core::dimension2di& size)
    : IFramebuffer(driver, size) {}

// Same steps as a named target, but without sampling the internal flags: event first, then the
// viewport.
inline void CTestFramebuffer::bind() {
    auto* driver = static_cast<CTestDriver*>(m_driver);
    driver->Events.push_back("bind screen");
    driver->setViewport(m_viewport);
}

} // namespace drivertest
