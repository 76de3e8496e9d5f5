/*
 * These tests run a real OpenGL ES 2 driver, draw small shapes on a 64 x 32 surface and check the
 * outcome in two ways: by reading pixels back and by looking at the OpenGL calls noted by the
 * recorder that sits between driver and OpenGL. Calls made through Real go past the recorder, so
 * they neither show up in its counts nor reach the state the driver caches. A typical test makes a
 * material, builds vertex streams, clears, uses the material, draws and compares. Tests that need
 * OpenGL to act differently replace one entry of the dispatch table and make the driver again on a
 * new recorder.
 */
#include "zorvik/video/opengles/GLES2TestSupport.h"

#include "video/CGlobalMaterialParameterManager.h"
#include "video/IFramebuffer.h"
#include "video/opengles/COpenGLES2Buffer.h"

#include <functional>

namespace gles2test {
// Everything below stays inside this file when unity builds join test files.
namespace gles2_draw_test {
namespace {

const SColor Red(255, 0, 0, 255);
const SColor Green(0, 255, 0, 255);
const SColor Blue(0, 0, 255, 255);
// Pixel holds the four channels as read back, so this is the opaque black that untouched pixels
// keep after a plain clear().
const Pixel Black = {0, 0, 0, 255};

// glDrawElements of the real table that also keeps the 16-bit indices of client-memory draws.
PFNGLDRAWELEMENTSPROC s_realDrawElements = nullptr;
// One entry per captured draw. It is file-level state because the dispatch table takes plain
// function pointers, which cannot carry a test object; a test clears it before it draws.
std::vector<std::vector<u16>> s_clientIndexDraws;
// Stands in for glDrawElements in a copied dispatch table, and s_realDrawElements must be set
// before the first draw goes through it. The indices are copied during the call, since client
// memory need not outlive it.
void GL_APIENTRY capturingDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices) {
    GLint bound = 0;
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &bound);
    // Only with no element buffer bound is the last argument a real address. With one bound it is
    // a byte offset into that buffer, and reading through it would crash.
    if (bound == 0 && type == GL_UNSIGNED_SHORT && indices) {
        const u16* p = static_cast<const u16*>(indices);
        s_clientIndexDraws.emplace_back(p, p + count);
    }
    s_realDrawElements(mode, count, type, indices);
}

// glReadPixels that OpenGL refuses.
PFNGLREADPIXELSPROC s_realReadPixels = nullptr;
// Passes everything on except the format, which becomes a value OpenGL does not accept. The error
// is thus raised by OpenGL itself and no pixels are written, so the driver meets it through its
// usual error query.
void GL_APIENTRY failingReadPixels(GLint x, GLint y, GLsizei w, GLsizei h, GLenum, GLenum type, void* pixels) {
    s_realReadPixels(x, y, w, h, GL_RGB + 1000, type, pixels);
}

class GLES2Draw : public GLES2Fixture {
protected:
    // The calls that creating the driver makes are dropped from the record, so counts in the tests
    // start at zero with the test's own calls.
    void SetUp() override {
        GLES2Fixture::SetUp();
        ASSERT_TRUE(makeDriver());
        Recorder->clear();
    }

    // A quad of four vertices around its edge: top left, bottom left, bottom right, top right
    // (pixel coordinates from the top left).
    static std::vector<SVertex> quad(f32 x0, f32 y0, f32 x1, f32 y1, SColor c) {
        // The order runs around the edge, as EPT_QUADS expects it. For quad(0, 0, 32, 32, c) the
        // corners are (0, 0), (0, 32), (32, 32) and (32, 0).
        return {{clipX(x0), clipY(y0), 0, c}, {clipX(x0), clipY(y1), 0, c}, {clipX(x1), clipY(y1), 0, c},
                {clipX(x1), clipY(y0), 0, c}};
    }
    // The same as a strip.
    static std::vector<SVertex> strip(f32 x0, f32 y0, f32 x1, f32 y1, SColor c) {
        // Compared with quad, the last two corners are swapped, because a strip zigzags: triangles
        // 0 1 2 and 1 2 3 share the diagonal and cover the rectangle. In edge order they would
        // overlap and leave part of it empty.
        return {{clipX(x0), clipY(y0), 0, c}, {clipX(x0), clipY(y1), 0, c}, {clipX(x1), clipY(y0), 0, c},
                {clipX(x1), clipY(y1), 0, c}};
    }
    // The first list is taken by value and extended, so the caller's own copy stays as it was.
    // Vertices of b follow those of a: after a quad of four, the second quad starts at index 4.
    static std::vector<SVertex> join(std::vector<SVertex> a, const std::vector<SVertex>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }

    // Corners and centre of a pixel rectangle (one pixel inside) all have the colour.
    void expectFilled(int x0, int y0, int x1, int y1, const Pixel& colour, const char* what) {
        // x1 and y1 are exclusive. For 0, 0, 32, 32 the samples are at 1 and 30, with the centre
        // at 16, 16. Samples near all four corners lie on both sides of either diagonal, so a quad
        // that lost one of its two triangles fails.
        for (auto [x, y] : {std::pair{x0 + 1, y0 + 1}, std::pair{x1 - 2, y0 + 1}, std::pair{x0 + 1, y1 - 2},
                            std::pair{x1 - 2, y1 - 2}, std::pair{(x0 + x1) / 2, (y0 + y1) / 2},
                            std::pair{(x0 + x1) / 2, y1 - 2}})
            EXPECT_TRUE(pixelNear(pixel(x, y), colour)) << what << " at " << x << ", " << y;
    }
};

// Both halves use one material with different streams, so a colour pointer left over from the
// first draw would paint the right half red.
TEST_F(GLES2Draw, ColourArrayGivesEachVertexItsColour) {
    auto material = colourMaterial();
    ASSERT_TRUE(material);
    clear();
    use(material);
    auto left = makeStreams(strip(0, 0, 32, 32, Red));
    auto right = makeStreams(strip(32, 0, 64, 32, Blue));
    draw(left, EPT_TRIANGLE_STRIP, 4);
    draw(right, EPT_TRIANGLE_STRIP, 4);
    expectFilled(0, 0, 32, 32, {255, 0, 0, 255}, "left");
    expectFilled(32, 0, 64, 32, {0, 0, 255, 255}, "right");

    // A gradient: the colour is interpolated between the vertices.
    clear();
    std::vector<SVertex> gradient = strip(0, 0, 64, 32, Red);
    // In strip order the vertices 2 and 3 form the right edge, so red fades to blue from left to
    // right.
    gradient[2].Color = gradient[3].Color = Blue;
    draw(makeStreams(gradient), EPT_TRIANGLE_STRIP, 4);
    // The centre of column 32 is at 32.5 / 64, about 0.51 of the way across, which gives red near
    // 125 and blue near 130. The tolerance of 8 covers this and the rounding.
    const Pixel middle = pixel(32, 16);
    EXPECT_NEAR(middle[0], 128, 8);
    EXPECT_NEAR(middle[2], 128, 8);
    // Three strips of four vertices were drawn since the driver was made. Each counts as 4 - 2 = 2
    // triangles, hence 6.
    EXPECT_EQ(Driver->getDrawCallCount(), 3u);
    EXPECT_EQ(Driver->getPrimitivesDrawn(), 6u);
}

TEST_F(GLES2Draw, AttributesWithoutStreamsGetTheirDefaultValues) {
    auto white = colourMaterial();
    auto normal = makeMaterial("normal",
                               "attribute highp vec4 Vertex;\nattribute mediump vec4 Normal;\n"
                               "varying lowp vec4 vColor;\n"
                               "void main() { gl_Position = Vertex; vColor = vec4(Normal.xyz, Normal.w); }\n",
                               "varying lowp vec4 vColor;\nvoid main() { gl_FragColor = vColor; }\n");
    ASSERT_TRUE(white && normal);
    // The vertices are red, but the last argument leaves the colour out of the streams. Red on the
    // screen would mean that the colour was read all the same.
    auto positions = makeStreams(strip(0, 0, 64, 32, Red), EBU_STATIC, false);
    clear();
    use(white);
    draw(positions, EPT_TRIANGLE_STRIP, 4);
    EXPECT_TRUE(pixelNear(pixel(10, 10), {255, 255, 255, 255}));
    const auto defaults = Recorder->callsNamed("glVertexAttrib4f");
    ASSERT_FALSE(defaults.empty());
    // The first argument is the attribute's location, which the linker picks, so only the four
    // values after it are compared.
    EXPECT_EQ(std::vector<double>(defaults.back().args.begin() + 1, defaults.back().args.end()),
              (std::vector<double>{1, 1, 1, 1}));

    clear();
    use(normal);
    draw(positions, EPT_TRIANGLE_STRIP, 4);
    // The default normal points along +z. The shader writes it out as a colour, so (0, 0, 1) shows
    // as blue.
    EXPECT_TRUE(pixelNear(pixel(10, 10), {0, 0, 255, 255}));
}

// Four vertices need 4 x 4 = 16 bytes of colour and the buffer holds 8. For client memory OpenGL
// gets a bare address and cannot check its length, so the driver has to compare sizes before it
// hands the pointer over.
TEST_F(GLES2Draw, ClientStreamShorterThanTheDrawIsNotRead) {
    auto material = colourMaterial();
    ASSERT_TRUE(material);
    const std::vector<SVertex> corners = strip(0, 0, 64, 32, Red);
    void* positions = IBuffer::allocateClientData(sizeof(SVertex) * 4);
    std::memcpy(positions, corners.data(), sizeof(SVertex) * 4);
    void* colours = IBuffer::allocateClientData(8);
    // The two colours present are all zero, so a draw that used them would show black at the
    // sampled pixel and not the white default.
    std::memset(colours, 0, 8);
    boost::intrusive_ptr<IBuffer> positionBuffer, colourBuffer;
    Driver->createBuffer(positionBuffer, EBT_VERTEX, EBU_CLIENT_ONLY, sizeof(SVertex) * 4, positions, true);
    // Colours of two vertices only.
    Driver->createBuffer(colourBuffer, EBT_VERTEX, EBU_CLIENT_ONLY, 8, colours, true);
    const u32 mask = getVertexAttributeMask(EVA_POSITION) | getVertexAttributeMask(EVA_COLOR0);
    auto streams = CVertexStreams::allocate(mask);
    // The position stride is the whole SVertex, which steps over the red colour stored in each
    // vertex. That red belongs to no described stream and cannot explain a result.
    SVertexStreamDescription d[2] = {{positionBuffer.get(), 0, EVAVT_FLOAT, 3, sizeof(SVertex)},
                                     {colourBuffer.get(), 0, EVAVT_UBYTE, 4, 4}};
    streams->setStreams(d, mask, false);
    streams->setVertexCount(4);
    clear();
    use(material);
    draw(streams, EPT_TRIANGLE_STRIP, 4);
    // The colour falls back to its default; the positions (client memory too) are used.
    EXPECT_TRUE(pixelNear(pixel(20, 20), {255, 255, 255, 255}));
    // The single pointer call is the one for the positions. A second would mean that the short
    // colour stream was handed to OpenGL after all.
    EXPECT_EQ(Recorder->count("glVertexAttribPointer"), 1u);
}

// Colour and skin indices have the same type and size, four unsigned bytes, so only the attribute
// they feed can tell the driver whether to scale them to 0..1.
TEST_F(GLES2Draw, ByteColoursAreNormalisedAndSkinIndicesAreNot) {
    auto material = makeMaterial("skin",
                                 "attribute highp vec4 Vertex;\nattribute lowp vec4 Color;\n"
                                 "attribute mediump vec4 SkinIndices;\nvarying lowp vec4 vColor;\n"
                                 "void main() { gl_Position = Vertex; vColor = vec4(SkinIndices.x / 4.0, Color.g, "
                                 "Color.b, 1.0); }\n",
                                 "varying lowp vec4 vColor;\nvoid main() { gl_FragColor = vColor; }\n");
    ASSERT_TRUE(material);
    // Position (12 bytes), colour (4 bytes), skin indices (4 bytes).
    struct V {
        f32 x, y, z;
        u8 color[4];
        u8 indices[4];
    };
    // The positions are already in clip space, from -1 to 1 on both axes, so the strip covers the
    // whole surface and any pixel can be sampled.
    const V vertices[4] = {{-1, -1, 0, {0, 255, 0, 255}, {2, 0, 0, 0}},
                           {1, -1, 0, {0, 255, 0, 255}, {2, 0, 0, 0}},
                           {-1, 1, 0, {0, 255, 0, 255}, {2, 0, 0, 0}},
                           {1, 1, 0, {0, 255, 0, 255}, {2, 0, 0, 0}}};
    void* data = IBuffer::allocateClientData(sizeof(vertices));
    std::memcpy(data, vertices, sizeof(vertices));
    boost::intrusive_ptr<IBuffer> buffer;
    Driver->createBuffer(buffer, EBT_VERTEX, EBU_STATIC, sizeof(vertices), data, true);
    const u32 mask = getVertexAttributeMask(EVA_POSITION) | getVertexAttributeMask(EVA_COLOR0) |
                     getVertexAttributeMask(EVA_SKIN_INDICES);
    auto streams = CVertexStreams::allocate(mask);
    // The offsets are written by hand and must follow the layout of V: three floats take bytes 0
    // to 11, the colour 12 to 15 and the indices 16 to 19, with no padding, for a stride of 20.
    SVertexStreamDescription d[3] = {{buffer.get(), 0, EVAVT_FLOAT, 3, sizeof(V)},
                                     {buffer.get(), 12, EVAVT_UBYTE, 4, sizeof(V)},
                                     {buffer.get(), 16, EVAVT_UBYTE, 4, sizeof(V)}};
    streams->setStreams(d, mask, false);
    streams->setVertexCount(4);

    clear();
    use(material);
    draw(streams, EPT_TRIANGLE_STRIP, 4);
    // Index 2 reaches the shader as 2.0 (2 / 4 = half red); colour 255 as 1.0.
    EXPECT_TRUE(pixelNear(pixel(20, 20), {128, 255, 0, 255}, 3));
    const auto pointers = Recorder->callsNamed("glVertexAttribPointer");
    ASSERT_EQ(pointers.size(), 3u);
    int normalised = 0;
    // Argument 3 of glVertexAttribPointer is the normalised flag. One of the three calls sets it,
    // the one for the colour; were the indices normalised too, 2 would arrive as 2 / 255 and red
    // would be almost 0.
    for (const auto& call : pointers) normalised += call.args[3] != 0;
    EXPECT_EQ(normalised, 1);
}

// OpenGL ES has no quads, so the driver makes an index list of its own for them. The list lives in
// client memory, which is why the capturing glDrawElements can copy it.
TEST_F(GLES2Draw, NonIndexedQuadsBecomeTwoTrianglesEach) {
    SGLDispatch capturing = Real;
    s_realDrawElements = Real.DrawElements;
    capturing.DrawElements = &capturingDrawElements;
    // The driver from SetUp works with the earlier recorder. It has to be made again after this
    // line for its draws to pass through the capture.
    Recorder = std::make_unique<CGLCallRecorder>(capturing);
    ASSERT_TRUE(makeDriver());
    auto material = colourMaterial();
    ASSERT_TRUE(material);
    s_clientIndexDraws.clear();
    clear();
    use(material);
    auto quads = makeStreams(join(quad(0, 0, 32, 32, Red), quad(32, 0, 64, 32, Green)));
    draw(quads, EPT_QUADS, 8);
    ASSERT_EQ(s_clientIndexDraws.size(), 1u);
    // A quad a b c d becomes the triangles a b d and d b c: 0 1 3 and 3 1 2 for the first, and the
    // same with 4 added for the second.
    EXPECT_EQ(s_clientIndexDraws[0], (std::vector<u16>{0, 1, 3, 3, 1, 2, 4, 5, 7, 7, 5, 6}));
    const auto draws = Recorder->callsNamed("glDrawElements");
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].args[0], GL_TRIANGLES);
    // Eight vertices are two quads, and each takes six indices: 2 x 6 = 12.
    EXPECT_EQ(draws[0].args[1], 12);
    expectFilled(0, 0, 32, 32, {255, 0, 0, 255}, "first quad");
    expectFilled(32, 0, 64, 32, {0, 255, 0, 255}, "second quad");
    // The statistics count the quads asked for, not the four triangles they were turned into.
    EXPECT_EQ(Driver->getPrimitivesDrawn(), 2u);
}

// Expanding a quad list means reading its indices on the CPU. This covers both the case where that
// is possible and the case where the indices exist only in the OpenGL buffer.
TEST_F(GLES2Draw, IndexedQuadsLoseNoTriangle) {
    auto material = colourMaterial();
    ASSERT_TRUE(material);
    auto vertices = makeStreams(join(quad(0, 0, 32, 32, Red), quad(32, 0, 64, 32, Green)));
    // With the index client copy the list is expanded; without one each quad is a fan.
    for (bool dropClientCopy : {false, true}) {
        auto indices = makeIndices({0, 1, 2, 3, 4, 5, 6, 7});
        // commit(true) uploads the indices and gives up the client copy, after which getData is
        // null and the driver has no list to expand.
        if (dropClientCopy) indices->commit(true);
        // Makes certain that the two rounds really start from different conditions; otherwise both
        // might take the same path and still pass.
        ASSERT_EQ(indices->getData() == nullptr, dropClientCopy);
        clear();
        use(material);
        draw(vertices, EPT_QUADS, 8, indices);
        expectFilled(0, 0, 32, 32, {255, 0, 0, 255}, dropClientCopy ? "fan quad 1" : "expanded quad 1");
        expectFilled(32, 0, 64, 32, {0, 255, 0, 255}, dropClientCopy ? "fan quad 2" : "expanded quad 2");
    }
}

TEST_F(GLES2Draw, NonIndexedQuadStripFillsEachQuad) {
    auto material = colourMaterial();
    ASSERT_TRUE(material);
    clear();
    use(material);
    // Two quads of a strip: pairs of vertices across the screen from left to right.
    std::vector<SVertex> v;
    // Three columns of two vertices make six vertices. The quads share the middle column at x =
    // 32, so six are enough where separate quads would need eight.
    for (f32 x : {0.0f, 32.0f, 64.0f}) {
        v.push_back({clipX(x), clipY(0), 0, Blue});
        v.push_back({clipX(x), clipY(32), 0, Blue});
    }
    draw(makeStreams(v), EPT_QUAD_STRIP, 6);
    // Two of the samples lie in column 32, right at the shared edge, so a gap between the quads is
    // noticed too.
    expectFilled(0, 0, 64, 32, {0, 0, 255, 255}, "quad strip");
}

// ES has no polygon mode, so line fill has to be built from line primitives. One loop over all six
// vertices would tie the two triangles together, hence one draw call for each.
TEST_F(GLES2Draw, LineFillOutlinesEachTriangle) {
    SRenderState lines;
    // With culling and the depth test off, neither winding nor depth can hide a line.
    lines.setCullEnable(false);
    lines.setDepthTestEnable(false);
    lines.setFillMode(EFILL_LINE);
    auto material = colourMaterial(&lines);
    ASSERT_TRUE(material);
    // Two triangles whose top edges run along pixel rows 4 and 20.
    std::vector<SVertex> v = {{clipX(4.5f), clipY(4.5f), 0, Green},  {clipX(30.5f), clipY(4.5f), 0, Green},
                              {clipX(17.5f), clipY(15.5f), 0, Green}, {clipX(34.5f), clipY(20.5f), 0, Green},
                              {clipX(60.5f), clipY(20.5f), 0, Green}, {clipX(47.5f), clipY(30.5f), 0, Green}};
    auto streams = makeStreams(v);
    auto indices = makeIndices({0, 1, 2, 3, 4, 5});
    clear();
    use(material);
    draw(streams, EPT_TRIANGLES, 6, indices);
    const auto draws = Recorder->callsNamed("glDrawElements");
    ASSERT_EQ(draws.size(), 2u);
    for (const auto& d : draws) {
        EXPECT_EQ(d.args[0], GL_LINE_LOOP);
        EXPECT_EQ(d.args[1], 3);
    }
    // With an index buffer bound, argument 3 is a byte offset. Three 16-bit indices take 3 x 2 = 6
    // bytes.
    EXPECT_EQ(draws[1].args[3] - draws[0].args[3], 6) << "second loop starts 3 indices on";
    EXPECT_TRUE(pixelNear(pixel(17, 4), {0, 255, 0, 255}));
    EXPECT_TRUE(pixelNear(pixel(47, 20), {0, 255, 0, 255}));
    // Insides stay clear.
    EXPECT_TRUE(pixelNear(pixel(17, 9), Black));
    EXPECT_TRUE(pixelNear(pixel(47, 25), Black));

    // Non-indexed the same loops start at vertices 0 and 3.
    Recorder->clear();
    draw(streams, EPT_TRIANGLES, 6);
    const auto arrays = Recorder->callsNamed("glDrawArrays");
    ASSERT_EQ(arrays.size(), 2u);
    // The arguments are mode, first vertex and count. Without indices the second loop is reached
    // by its first vertex, 3, in place of a byte offset.
    EXPECT_EQ(arrays[0].args, (std::vector<double>{GL_LINE_LOOP, 0, 3}));
    EXPECT_EQ(arrays[1].args, (std::vector<double>{GL_LINE_LOOP, 3, 3}));
}

TEST_F(GLES2Draw, PointFillDrawsPoints) {
    SRenderState points;
    points.setCullEnable(false);
    points.setDepthTestEnable(false);
    points.setFillMode(EFILL_POINT);
    auto material = colourMaterial(&points);
    ASSERT_TRUE(material);
    clear();
    use(material);
    auto streams = makeStreams({{clipX(5.5f), clipY(5.5f), 0, Red}, {clipX(40.5f), clipY(20.5f), 0, Red},
                                {clipX(60.5f), clipY(2.5f), 0, Red}});
    draw(streams, EPT_TRIANGLES, 3);
    const auto arrays = Recorder->callsNamed("glDrawArrays");
    ASSERT_EQ(arrays.size(), 1u);
    // Points are not joined to each other, so unlike line loops one call can take all the
    // vertices, whatever the number of triangles.
    EXPECT_EQ(arrays[0].args, (std::vector<double>{GL_POINTS, 0, 3}));
    EXPECT_TRUE(pixelNear(pixel(5, 5), {255, 0, 0, 255}));
    EXPECT_TRUE(pixelNear(pixel(40, 20), {255, 0, 0, 255}));
    EXPECT_TRUE(pixelNear(pixel(20, 15), Black));
}

// The first draw uploads the vertices and sets program, buffers and state. Everything after the
// record is cleared asks for the same again, so the cache has to swallow all of it but the draw
// calls.
TEST_F(GLES2Draw, RepeatedDrawsReuseProgramAndState) {
    auto material = colourMaterial();
    ASSERT_TRUE(material);
    auto streams = makeStreams(strip(0, 0, 64, 32, Red));
    use(material);
    draw(streams, EPT_TRIANGLE_STRIP, 4);
    Recorder->clear();
    // The material is deliberately used once more: using the one already current must not send its
    // program or states a second time.
    use(material);
    draw(streams, EPT_TRIANGLE_STRIP, 4);
    draw(streams, EPT_TRIANGLE_STRIP, 4);
    EXPECT_EQ(Recorder->count("glUseProgram"), 0u);
    EXPECT_EQ(Recorder->count("glEnable") + Recorder->count("glDisable"), 0u) << Recorder->describe();
    EXPECT_EQ(Recorder->count("glEnableVertexAttribArray"), 0u);
    EXPECT_EQ(Recorder->count("glBindBuffer"), 0u);
    EXPECT_EQ(Recorder->count("glBufferData") + Recorder->count("glBufferSubData"), 0u);
    EXPECT_EQ(Recorder->count("glDrawArrays"), 2u);
}

TEST_F(GLES2Draw, RenderStatesApplyOnlyTheirDifferences) {
    // The two materials differ in sample coverage and blending, while culling and depth test are
    // off in both. Only the first pair may cause calls on the switch.
    SRenderState coverage;
    coverage.setCullEnable(false);
    coverage.setDepthTestEnable(false);
    coverage.setSampleCoverageEnable(true);
    coverage.SampleCoverageValue = 0.5f;
    coverage.setBlendEnable(true);
    coverage.setBlendSrc(EBLF_SRC_ALPHA);
    coverage.setBlendDst(EBLF_ONE_MINUS_SRC_ALPHA);
    auto first = colourMaterial(&coverage);
    SRenderState plain;
    plain.setCullEnable(false);
    plain.setDepthTestEnable(false);
    auto second = makeMaterial("plain",
                               "attribute highp vec4 Vertex;\nvoid main() { gl_Position = Vertex; }\n",
                               "void main() { gl_FragColor = vec4(1.0); }\n", &plain);
    ASSERT_TRUE(first && second);
    auto streams = makeStreams(strip(0, 0, 64, 32, Red));
    use(first);
    draw(streams, EPT_TRIANGLE_STRIP, 4);
    // Confirms that the first material really switched both states on. Without this, finding them
    // off later would prove nothing.
    EXPECT_TRUE(Real.IsEnabled(GL_SAMPLE_COVERAGE));
    EXPECT_TRUE(Real.IsEnabled(GL_BLEND));
    Recorder->clear();
    use(second);
    draw(streams, EPT_TRIANGLE_STRIP, 4);
    EXPECT_FALSE(Real.IsEnabled(GL_SAMPLE_COVERAGE));
    EXPECT_FALSE(Real.IsEnabled(GL_BLEND));
    const auto disables = Recorder->callsNamed("glDisable");
    // One call each for sample coverage and blending. Sending culling or depth test again, though
    // unchanged, would raise the count.
    ASSERT_EQ(disables.size(), 2u) << Recorder->describe();
    // Blend factors have no effect while blending is off, so leaving the blended state sends none.
    EXPECT_EQ(Recorder->count("glBlendFunc"), 0u);
    EXPECT_EQ(Recorder->count("glUseProgram"), 1u);
    // The driver's own record has to agree with OpenGL, since later state changes are compared
    // with it.
    EXPECT_FALSE(Driver->getSampleCoverageEnable());
    EXPECT_FALSE(Driver->getBlendEnable());
}

// Each case pairs a uniform declaration with an expression that turns its value into a colour, so
// one pixel shows whether the value arrived with the right type and component order. Integers are
// divided by 4 in the shader to fit into 0..1, for example 2 / 4 = 0.5, or 128.
TEST_F(GLES2Draw, EveryUniformKindReachesTheShader) {
    struct Case {
        const char* declaration;
        const char* colour;
        std::function<bool(CMaterial&, u16)> set;
        Pixel expected;
    } cases[] = {
        {"uniform float uValue;", "vec4(uValue, 0.0, 0.0, 1.0)",
         [](CMaterial& m, u16 i) { return m.setParameter(i, 0, 0.5f); }, {128, 0, 0, 255}},
        {"uniform vec2 uValue;", "vec4(uValue, 0.0, 1.0)",
         [](CMaterial& m, u16 i) { return m.setParameter(i, 0, core::vector2df(0.25f, 1.0f)); }, {64, 255, 0, 255}},
        {"uniform vec3 uValue;", "vec4(uValue, 1.0)",
         [](CMaterial& m, u16 i) { return m.setParameter(i, 0, core::vector3df(1.0f, 0.5f, 0.0f)); },
         {255, 128, 0, 255}},
        {"uniform vec4 uValue;", "uValue",
         [](CMaterial& m, u16 i) { return m.setParameter(i, 0, core::vector4df(0.0f, 0.0f, 1.0f, 1.0f)); },
         {0, 0, 255, 255}},
        {"uniform vec4 uValue;", "uValue", [](CMaterial& m, u16 i) { return m.setParameterCvt(i, 0, SColor(0, 255, 0, 255)); },
         {0, 255, 0, 255}},
        {"uniform int uValue;", "vec4(float(uValue) / 4.0, 0.0, 0.0, 1.0)",
         [](CMaterial& m, u16 i) { return m.setParameter(i, 0, 2); }, {128, 0, 0, 255}},
        {"uniform ivec2 uValue;", "vec4(float(uValue.x) / 4.0, float(uValue.y) / 4.0, 0.0, 1.0)",
         [](CMaterial& m, u16 i) { return m.setParameter(i, 0, core::vector2di(4, 1)); }, {255, 64, 0, 255}},
        {"uniform ivec3 uValue;", "vec4(vec3(uValue) / 4.0, 1.0)",
         [](CMaterial& m, u16 i) { return m.setParameter(i, 0, core::vector3di(0, 4, 2)); }, {0, 255, 128, 255}},
        {"uniform ivec4 uValue;", "vec4(uValue) / 4.0",
         [](CMaterial& m, u16 i) { return m.setParameter(i, 0, core::vector4di(4, 0, 4, 4)); }, {255, 0, 255, 255}},
        {"uniform bool uValue;", "uValue ? vec4(0.0, 1.0, 0.0, 1.0) : vec4(1.0, 0.0, 0.0, 1.0)",
         [](CMaterial& m, u16 i) { return m.setParameter(i, 0, 1); }, {0, 255, 0, 255}},
        {"uniform mat4 uValue;", "uValue * vec4(0.0, 1.0, 0.0, 1.0)",
         [](CMaterial& m, u16 i) {
             // The shader multiplies by (0, 1, 0, 1), which adds columns 1 and 3. Elements are
             // stored column by column, so 4 is column 1, row 0. A transposed upload would move
             // elements 4 and 14 into columns 0 and 2, which the vector leaves out.
             core::matrix4 matrix(core::matrix4::EM4CONST_NOTHING);
             matrix[4] = 0.5f;  // column 1 -> red 0.5
             matrix[14] = 1.0f; // column 3 -> blue 1
             matrix[15] = 1.0f;
             return m.setParameter(i, 0, matrix);
         },
         {128, 0, 255, 255}},
        {"uniform vec4 uValue[2];", "uValue[0] + uValue[1]",
         [](CMaterial& m, u16 i) {
             // The second argument of setParameter picks the array element. Each element supplies
             // half of the alpha and one colour, so losing either changes the sum.
             return m.setParameter(i, 0, core::vector4df(0.5f, 0, 0, 0.5f)) &&
                    m.setParameter(i, 1, core::vector4df(0, 0.5f, 0, 0.5f));
         },
         {128, 128, 0, 255}},
    };
    auto streams = makeStreams(strip(0, 0, 64, 32, Red), EBU_STATIC, false);
    int n = 0;
    for (const Case& c : cases) {
        // Every case gets a name of its own, uniform0, uniform1 and so on, which keeps the
        // materials of the loop apart.
        const std::string name = "uniform" + std::to_string(n++);
        auto material = makeMaterial(name, "attribute highp vec4 Vertex;\nvoid main() { gl_Position = Vertex; }\n",
                                     std::string("precision mediump float;\n") + c.declaration +
                                         "\nvoid main() { gl_FragColor = " + c.colour + "; }\n");
        ASSERT_TRUE(material) << c.declaration;
        // The shader has a single uniform, so looking it up by semantic is enough to find it;
        // 0xFFFF means there is none.
        const u16 index = material->getRenderer()->getParameterIDBySemantic(ESPT_CONSTANT);
        ASSERT_NE(index, 0xFFFF) << c.declaration;
        ASSERT_TRUE(c.set(*material, index)) << c.declaration;
        clear();
        use(material);
        draw(streams, EPT_TRIANGLE_STRIP, 4);
        // The tolerance allows for rounding: 0.5 x 255 is 127.5 and 0.25 x 255 is 63.75.
        EXPECT_TRUE(pixelNear(pixel(30, 15), c.expected, 3)) << c.declaration << " = " << c.colour;
    }
}

// The renderer is put together by hand here, because the test needs two samplers of the material's
// own and one bound to a global parameter in the same pass.
TEST_F(GLES2Draw, SamplersTakeUnitsFromZeroAtEveryDrawGlobalsLast) {
    const std::string vertex = "attribute highp vec4 Vertex;\nvoid main() { gl_Position = Vertex; }\n";
    const std::string fragment = "precision mediump float;\nuniform sampler2D uTexA;\nuniform sampler2D uTexB;\n"
                                 "uniform sampler2D uGlobalTex;\n"
                                 "void main() { gl_FragColor = texture2D(uTexA, vec2(0.5)) + texture2D(uTexB, "
                                 "vec2(0.5)) + texture2D(uGlobalTex, vec2(0.5)); }\n";
    qxtest::writeFileBytes(Folder.file("samplers.vsh"), vertex);
    qxtest::writeFileBytes(Folder.file("samplers.fsh"), fragment);
    auto program = glsl().createShaderProgram("samplers", "samplers.vsh", nullptr, "samplers.fsh", nullptr);
    ASSERT_TRUE(program);
    CGlobalMaterialParameterManager& globals = *Driver->getGlobalMaterialParameterManager();
    // The global exists apart from any material. The pass gets to it only through the
    // bindGlobalParameter call below, which needs this id.
    const u16 global = globals.addParameter("uGlobalTex", ESPT_TEXTURE, ESPVT_SAMPLER2D, 1, 255);
    ASSERT_NE(global, 0xFFFF);

    CMaterialRendererManager& renderers = *Driver->getMaterialRendererManager();
    SRenderState plain;
    plain.setCullEnable(false);
    plain.setDepthTestEnable(false);
    // The calls up to endMaterialRenderer build one renderer and depend on their order: the pass
    // goes into the open technique, and the bindings need the technique that endTechnique returns.
    renderers.beginMaterialRenderer("samplers", true);
    renderers.beginTechnique(nullptr, false);
    renderers.addRenderPass(program, plain);
    SMaterialTechniqueBuild* technique = renderers.endTechnique(false, 0);
    ASSERT_NE(technique, nullptr);
    for (const char* name : {"uTexA", "uTexB"}) {
        SMaterialParameterDecl* decl = renderers.addMaterialParameter(name, 255, 255, -1, true);
        ASSERT_TRUE(renderers.bindParameter(decl, 255, technique, 0, program->getParameterID(name, 0), 0)) << name;
    }
    ASSERT_TRUE(renderers.bindGlobalParameter(global, technique, 0, program->getParameterID("uGlobalTex", 0), 0));
    auto renderer = renderers.getMaterialRenderer(renderers.endMaterialRenderer());
    ASSERT_TRUE(renderer);
    const SRenderPass* pass = renderer->getPass(0, 0);
    // The two material samplers and the global one are kept in separate groups of the pass. Units
    // are handed out across both, which the expected list below relies on.
    ASSERT_EQ(pass->SecondGroupSize, 2u);
    ASSERT_EQ(pass->GlobalGroupSize, 1u);
    auto material = CMaterial::allocate(renderer, "samplers");

    // The locations are asked for through Real, so these queries stay out of the record. They are
    // needed because the linker may number the uniforms in any order.
    const GLint locations[3] = {Real.GetUniformLocation(static_cast<CGLSLShader&>(*program).getGLProgram(), "uTexA"),
                                Real.GetUniformLocation(static_cast<CGLSLShader&>(*program).getGLProgram(), "uTexB"),
                                Real.GetUniformLocation(static_cast<CGLSLShader&>(*program).getGLProgram(),
                                                        "uGlobalTex")};
    auto streams = makeStreams(strip(0, 0, 64, 32, Red), EBU_STATIC, false);
    use(material);
    // The second round changes nothing between the draws, yet expects the full set of units again:
    // unlike program and state, sampler units are sent with every draw.
    for (int drawIndex = 0; drawIndex < 2; ++drawIndex) {
        Recorder->clear();
        draw(streams, EPT_TRIANGLE_STRIP, 4);
        std::vector<std::pair<double, double>> units;
        for (const auto& call : Recorder->callsNamed("glUniform1i")) units.emplace_back(call.args[0], call.args[1]);
        const std::vector<std::pair<double, double>> expected = {
            {locations[0], 0}, {locations[1], 1}, {locations[2], 2}};
        // Comparing whole lists also checks the order of the calls: uTexA on unit 0, uTexB on 1
        // and the global texture last on 2.
        EXPECT_EQ(units, expected) << "draw " << drawIndex << "\n" << Recorder->describe();
    }
}

// glClear obeys the write masks, so with depth writes off a depth clear would do nothing. The
// driver has to open the mask, clear and put the caller's value back.
TEST_F(GLES2Draw, ClearingDepthWithWritesOffLeavesThemOff) {
    Driver->setDepthWriteMask(false);
    // Both masks are set before the record is cleared, so the mask calls found later come from
    // clearBuffers alone.
    Driver->setStencilWriteMask(0x0F);
    Recorder->clear();
    Driver->clearBuffers(ECB_DEPTH);
    const auto masks = Recorder->callsNamed("glDepthMask");
    ASSERT_EQ(masks.size(), 2u);
    EXPECT_EQ(masks[0].args[0], 1);
    EXPECT_EQ(masks[1].args[0], 0);
    const auto clears = Recorder->callsNamed("glClear");
    ASSERT_EQ(clears.size(), 1u);
    EXPECT_EQ(clears[0].args[0], GL_DEPTH_BUFFER_BIT);
    EXPECT_FALSE(Driver->getDepthWriteMask());
    GLboolean depthMask = GL_TRUE;
    // Asks OpenGL as well as the driver, because a restored cache value alone would not show that
    // the mask was really closed again.
    Real.GetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
    EXPECT_EQ(depthMask, GL_FALSE);

    Recorder->clear();
    Driver->clearBuffers(ECB_STENCIL);
    const auto stencil = Recorder->callsNamed("glStencilMask");
    ASSERT_EQ(stencil.size(), 2u);
    // All eight stencil bits are opened for the clear and then 0x0F returns. Left at 0x0F, the
    // clear would keep the upper four bits of the old contents.
    EXPECT_EQ(stencil[0].args[0], 255);
    EXPECT_EQ(stencil[1].args[0], 0x0F);
    EXPECT_EQ(Driver->getStencilWriteMask(), 0x0F);
}

TEST_F(GLES2Draw, AScreenPlacedInABandClearsItselfAndTheBarsOnlyOnAFullClear) {
    // The 64 x 32 surface red, then the screen in a band of rows 8 to 24.
    clear(Red);
    // The rectangle is given by its corners, so 8 to 24 makes the band 16 rows high and leaves
    // bars of 8 rows above and below.
    Driver->setScreenArea(core::recti(0, 8, 64, 24));
    ASSERT_EQ(Driver->getScreenRenderTarget()->getSize(), core::dimension2di(64, 16));
    // A plain clear keeps to the band.
    clear(Blue);
    EXPECT_TRUE(pixelNear(readPixel(*Context, 32, 16), {0, 0, 255, 255}));
    EXPECT_TRUE(pixelNear(readPixel(*Context, 32, 2), {255, 0, 0, 255})) << "the bar above";
    EXPECT_TRUE(pixelNear(readPixel(*Context, 32, 29), {255, 0, 0, 255})) << "the bar below";
    // Asked for, the next clear covers the bars too, once.
    Driver->requestFullClear();
    clear(SColor(0, 0, 0, 255));
    // Rows 2, 16 and 29 lie in the upper bar, the band and the lower bar.
    for (const int y : {2, 16, 29}) EXPECT_TRUE(pixelNear(readPixel(*Context, 32, y), {0, 0, 0, 255})) << y;
    // The clear uses up the request. If the flag stayed set, the green clear that follows would
    // cover the bars too.
    EXPECT_EQ(Driver->getInternalFlags() & EDIF_FULL_CLEAR_PENDING, 0u);
    clear(Green);
    EXPECT_TRUE(pixelNear(readPixel(*Context, 32, 16), {0, 255, 0, 255}));
    EXPECT_TRUE(pixelNear(readPixel(*Context, 32, 2), {0, 0, 0, 255})) << "the bar keeps the full clear's black";
}

TEST_F(GLES2Draw, ScreenshotIsRGBWithTheTopRowFirst) {
    auto material = colourMaterial();
    ASSERT_TRUE(material);
    clear();
    use(material);
    // Red fills the top 8 rows, then green the last 4 columns over the full height. The picture is
    // uneven in both directions, so a flipped or mirrored image cannot pass.
    draw(makeStreams(strip(0, 0, 64, 8, Red)), EPT_TRIANGLE_STRIP, 4);
    draw(makeStreams(strip(60, 0, 64, 32, Green)), EPT_TRIANGLE_STRIP, 4);
    Recorder->clear();
    boost::intrusive_ptr<CImage> shot = Driver->createScreenShot();
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->getPixelFormat(), EPF_R8G8B8);
    EXPECT_EQ(shot->getDimension(), core::dimension2d<u32>(Width, Height));
    const u8* top = static_cast<const u8*>(shot->getData());
    EXPECT_EQ((std::array<int, 3>{top[0], top[1], top[2]}), (std::array<int, 3>{255, 0, 0}));
    // glReadPixels delivers the bottom row first, so the driver has to turn the rows around. Rows
    // are stepped by the pitch, which need not equal width times 3.
    const u8* bottom = top + static_cast<std::size_t>(Height - 1) * shot->getPitch();
    EXPECT_EQ((std::array<int, 3>{bottom[0], bottom[1], bottom[2]}), (std::array<int, 3>{0, 0, 0}));
    // Three bytes per pixel: the last of 64 columns starts at byte 63 x 3 = 189.
    const u8* bottomRight = bottom + (Width - 1) * 3;
    EXPECT_EQ((std::array<int, 3>{bottomRight[0], bottomRight[1], bottomRight[2]}), (std::array<int, 3>{0, 255, 0}));
    // ES only promises RGBA reads.
    const auto reads = Recorder->callsNamed("glReadPixels");
    ASSERT_EQ(reads.size(), 1u);
    // The arguments are x, y, width, height, format and type. The image is RGB, so the alpha has
    // to be dropped after reading and not by asking OpenGL for RGB.
    EXPECT_EQ(reads[0].args[4], GL_RGBA);
    EXPECT_EQ(reads[0].args[5], GL_UNSIGNED_BYTE);
}

TEST_F(GLES2Draw, ScreenshotReportsAnOpenGLErrorAndGivesNull) {
    SGLDispatch failing = Real;
    s_realReadPixels = Real.ReadPixels;
    failing.ReadPixels = &failingReadPixels;
    // As in the quad test, the altered table takes effect only for a driver made after the
    // recorder is replaced.
    Recorder = std::make_unique<CGLCallRecorder>(failing);
    ASSERT_TRUE(makeDriver());
    EXPECT_FALSE(Driver->createScreenShot());
    EXPECT_TRUE(Log.contains("creating screenshot: reading the framebuffer failed"));
}

TEST_F(GLES2Draw, TwoDImagesUseTopLeftPixelCoordinatesAndClip) {
    auto material = makeMaterial("image",
                                 "attribute highp vec4 Vertex;\nattribute lowp vec4 Color;\n"
                                 "uniform highp mat4 WorldViewProjection;\nvarying lowp vec4 vColor;\n"
                                 "void main() { gl_Position = WorldViewProjection * Vertex; vColor = Color; }\n",
                                 "varying lowp vec4 vColor;\nvoid main() { gl_FragColor = vColor; }\n");
    ASSERT_TRUE(material);
    clear();
    Driver->begin2D();
    use(material);
    const SColor greens[4] = {Green, Green, Green, Green};
    // The source rectangle is empty because the shader reads no texture; only the target rectangle
    // and the four corner colours matter.
    Driver->draw2DImage(core::recti(0, 0, 32, 16), core::recti(0, 0, 0, 0), greens, nullptr);
    const SColor blues[4] = {Blue, Blue, Blue, Blue};
    // The clip lies inside the image that follows, so of 36, 16 to 64, 32 only 40, 20 to 50, 26
    // may appear.
    const core::recti clip(40, 20, 50, 26);
    Driver->draw2DImage(core::recti(36, 16, 64, 32), core::recti(0, 0, 0, 0), blues, &clip);
    Driver->end2D();
    expectFilled(0, 0, 32, 16, {0, 255, 0, 255}, "image");
    EXPECT_TRUE(pixelNear(pixel(33, 8), Black));
    // Row 17 is just below the image. With the y axis pointing up, the image would fill rows 16 to
    // 32 and this pixel would be green.
    EXPECT_TRUE(pixelNear(pixel(10, 17), Black));
    expectFilled(40, 20, 50, 26, {0, 0, 255, 255}, "clipped image");
    // This pixel and the next lie inside the image but outside the clip, on opposite sides of it.
    EXPECT_TRUE(pixelNear(pixel(38, 18), Black));
    EXPECT_TRUE(pixelNear(pixel(55, 28), Black));
    EXPECT_GT(Driver->getDrawCall2DCount(), 0u);
}

TEST_F(GLES2Draw, RestoreStateResendsTheCacheAfterForeignCalls) {
    auto material = colourMaterial();
    ASSERT_TRUE(material);
    use(material);
    draw(makeStreams(strip(0, 0, 64, 32, Red)), EPT_TRIANGLE_STRIP, 4);
    Driver->setDepthTestEnable(true);
    // Foreign code changes OpenGL behind the driver's back.
    Real.Disable(GL_DEPTH_TEST);
    Real.DepthFunc(GL_ALWAYS);
    Real.UseProgram(0);
    Real.ClearColor(1, 1, 1, 1);
    Driver->restoreState();
    EXPECT_TRUE(Real.IsEnabled(GL_DEPTH_TEST));
    GLint value = 0;
    Real.GetIntegerv(GL_DEPTH_FUNC, &value);
    // GL_LEQUAL is the driver's cached depth function, not the GL_ALWAYS set above.
    EXPECT_EQ(value, GL_LEQUAL);
    Real.GetIntegerv(GL_CURRENT_PROGRAM, &value);
    EXPECT_NE(value, 0);
    GLfloat clearColour[4] = {};
    Real.GetFloatv(GL_COLOR_CLEAR_VALUE, clearColour);
    // The foreign clear colour was white, so a red of 0 shows that the driver's own colour was
    // sent again.
    EXPECT_FLOAT_EQ(clearColour[0], 0.0f);
    EXPECT_EQ(Driver->getBoundTexture(ETT_2D, 0), nullptr);
}

} // namespace
}  // namespace gles2_draw_test
} // namespace gles2test
