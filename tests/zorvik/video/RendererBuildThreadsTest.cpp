// Two threads building renderers at the same time, each with its own build state, into one
// renderer manager.
#include "zorvik/video/MaterialTestSupport.h"

#include <atomic>
#include <set>
#include <thread>

// Everything below stays inside this file when unity builds join test files.
namespace renderer_build_threads_test {

using namespace materialtest;

namespace {

using RendererBuildThreads = MaterialFixture;

// Each worker thread fills its own instance, and the main thread reads it after the join, so the
// vectors need no lock. A failed begin is recorded in Failed and asserted later on the main
// thread.
struct SThreadResult {
    std::vector<u16> Exact;
    std::vector<u16> Generated;
    bool Failed = false;
};

void buildMany(CMaterialRendererManager& m, const boost::intrusive_ptr<IShader>& shader, int thread, int count,
               std::atomic<int>& ready, SThreadResult& out) {
    // Start line for both threads: each one counts itself in and then spins until the count
    // reaches 2, so that the loops below overlap. With a single caller this would never finish.
    ++ready;
    while (ready.load() < 2) std::this_thread::yield();
    for (int i = 0; i < count; ++i) {
        const std::string name = "T" + std::to_string(thread) + "_" + std::to_string(i);
        if (!m.beginMaterialRenderer(name.c_str(), true)) {
            out.Failed = true;
            return;
        }
        // Two techniques with one pass each, begun without a name. Together with the one pass of
        // the "Shared" renderer below, each round makes three passes.
        for (int t = 0; t < 2; ++t) {
            m.beginTechnique(nullptr, false);
            m.addRenderPass(shader, SRenderState());
            m.endTechnique(true, 1);
        }
        out.Exact.push_back(m.endMaterialRenderer());

        // Names generated from one base on both threads at once.
        if (!m.beginMaterialRenderer("Shared", false)) {
            out.Failed = true;
            return;
        }
        // The second renderer is closed before the next round begins, so each thread has one build
        // open at a time.
        m.beginTechnique("Only", true);
        m.addRenderPass(shader, SRenderState());
        m.endTechnique(true, 0);
        out.Generated.push_back(m.endMaterialRenderer());
    }
}

} // namespace

TEST_F(RendererBuildThreads, TwoThreadsBuildIntoOneManagerAtOnce) {
    const int count = 60;
    boost::intrusive_ptr<IShader> shaders[2];
    for (int t = 0; t < 2; ++t)
        shaders[t] = makeShader(Driver, ("Thread" + std::to_string(t)).c_str(),
                                {{"WorldViewProjectionMatrix", ESPVT_FLOAT4X4},
                                 {"DiffuseColor", ESPVT_FLOAT4},
                                 {"texture0", ESPVT_SAMPLER2D},
                                 {"light0Position", ESPVT_FLOAT3},
                                 {"SceneAmbientLight", ESPVT_COLORF}});
    const u16 ambient = Driver->globals().getParameterID("SceneAmbientLight");
    // The baseline is read after both shaders exist, so the later difference comes from the
    // renderers alone.
    const u32 ambientBindings = Driver->globals().getBindingCount(ambient);

    std::atomic<int> ready{0};
    SThreadResult results[2];
    CMaterialRendererManager& m = renderers();
    // std::thread copies its arguments, so the manager, the counter and the result have to be
    // wrapped as references to reach the shared objects.
    std::thread a(buildMany, std::ref(m), std::cref(shaders[0]), 0, count, std::ref(ready), std::ref(results[0]));
    std::thread b(buildMany, std::ref(m), std::cref(shaders[1]), 1, count, std::ref(ready), std::ref(results[1]));
    a.join();
    b.join();

    // front() on an empty list would be undefined, but the message is evaluated only when the
    // expectation fails, which means that there is a line.
    EXPECT_TRUE(Log.lines().empty()) << Log.lines().front().text;
    std::set<u16> ids;
    std::set<std::string> generatedNames;
    for (int t = 0; t < 2; ++t) {
        // Checked first because a thread that gave up early leaves a shorter Exact list, which the
        // loop below would index past its end.
        ASSERT_FALSE(results[t].Failed);
        ASSERT_EQ(results[t].Exact.size(), static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            const u16 id = results[t].Exact[i];
            ASSERT_NE(id, 0xFFFF);
            ids.insert(id);
            auto r = m.getMaterialRenderer(id);
            ASSERT_TRUE(r);
            EXPECT_EQ(std::string(r->getName()), "T" + std::to_string(t) + "_" + std::to_string(i));
            ASSERT_EQ(r->getTechniqueCount(), 2);
            EXPECT_STREQ(r->getTechniques()[1].Name.c_str(), "TechniqueA");
            EXPECT_EQ(r->getPass(1, 0)->Shader, shaders[t]);
            // Of the five shader parameters, the matrix and the ambient colour are not counted
            // here, and light0Position shows up as "light0" with the last id, 2.
            EXPECT_EQ(r->getParameterCount(), 3) << "DiffuseColor, texture0, light0";
            EXPECT_EQ(r->getParameterID("light0"), 2);
        }
        for (u16 id : results[t].Generated) {
            ids.insert(id);
            generatedNames.insert(m.getMaterialRenderer(id)->getName());
        }
    }
    // Two threads times two renderers times 60 rounds gives 240 different ids.
    EXPECT_EQ(ids.size(), static_cast<size_t>(4 * count)) << "every renderer has its own id";
    EXPECT_EQ(generatedNames.size(), static_cast<size_t>(2 * count)) << "every generated name is unique";
    EXPECT_EQ(m.getMaterialRendererCount(), 4 * count);
    // Three passes per round on two threads give 6 * 60 = 360 new bindings of the ambient
    // parameter.
    EXPECT_EQ(Driver->globals().getBindingCount(ambient), ambientBindings + 6 * count);
    EXPECT_FALSE(m.isBuilding());
}

TEST_F(RendererBuildThreads, ExactNameRegisteredMeanwhileByAnotherThreadWins) {
    auto shader = makeShader(Driver, "S", {{"DiffuseColor", ESPVT_FLOAT4}, {"SceneAmbientLight", ESPVT_COLORF}});
    const u16 ambient = Driver->globals().getParameterID("SceneAmbientLight");
    const u32 ambientBindings = Driver->globals().getBindingCount(ambient);
    // The name is still free at this point, so begin succeeds. The clash can only be noticed when
    // the build ends.
    ASSERT_TRUE(renderers().beginMaterialRenderer("Same", true));
    renderers().beginTechnique(nullptr, false);
    renderers().addRenderPass(shader, SRenderState());
    renderers().endTechnique(true, 0);

    u16 other = 0xFFFF;
    // The other thread begins and ends its own "Same" while this thread's build is still open.
    // Joining before the end call below fixes the order, so the outcome does not depend on timing.
    std::thread t([&] { other = buildSimple(renderers(), "Same", {shader}); });
    t.join();
    ASSERT_NE(other, 0xFFFF);

    // The late build yields the id of the renderer that is already registered, not the invalid id,
    // and adds no second entry.
    EXPECT_EQ(renderers().endMaterialRenderer(), other);
    EXPECT_EQ(renderers().getMaterialRendererCount(), 1);
    EXPECT_EQ(Log.count("Material renderer name exists already"), 1);
    EXPECT_EQ(Driver->globals().getBindingCount(ambient), ambientBindings + 1) << "only the registered one binds";
    EXPECT_EQ(shader->getReferenceCount(), 3) << "test, shader table and the registered renderer's pass";
}

}  // namespace renderer_build_threads_test
