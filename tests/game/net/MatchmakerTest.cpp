/*
 * Checks the shared CMatchmaker instance from installed factory to destruction, with a subclass
 * that counts logouts in a global because the object itself is gone when the last count is read.
 */
#include "net/CMatchmaker.h"

#include <gtest/gtest.h>

// Everything below stays inside this file when unity builds join test files.
namespace matchmaker_test {

namespace {

int g_logouts = 0;
int g_made = 0;

class TestMatchmaker : public CMatchmaker {
public:
    int Login(const char*, const char*, const char*) override { return 1; }
    int Logout() override {
        ++g_logouts;
        return 0;
    }
};

TEST(CMatchmaker, StopLogsOutOnlyWhenStartedAndDestroyClearsTheInstance) {
    g_logouts = 0;
    g_made = 0;
    // With no factory installed GetInstance returns null, so this step comes before the counting
    // factory goes in.
    CMatchmaker::SetFactory(nullptr);
    EXPECT_EQ(CMatchmaker::GetInstance(), nullptr) << "no kind installed";
    CMatchmaker::SetFactory([]() -> CMatchmaker* {
        ++g_made;
        return new TestMatchmaker();
    });
    CMatchmaker* m = CMatchmaker::GetInstance();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(CMatchmaker::GetInstance(), m);
    EXPECT_EQ(g_made, 1);
    m->Stop();
    EXPECT_EQ(g_logouts, 0);
    EXPECT_EQ(m->Start(), 0);
    EXPECT_TRUE(m->IsStarted());
    m->Stop();
    EXPECT_EQ(g_logouts, 1);
    EXPECT_FALSE(m->IsStarted());
    m->Start();
    // Destroying a started matchmaker logs it out too, which takes the count from 1 to 2.
    CMatchmaker::DestroyInstance();
    EXPECT_EQ(g_logouts, 2);
    CMatchmaker::SetFactory(nullptr);
    EXPECT_EQ(CMatchmaker::GetInstance(), nullptr);
}

} // namespace

}  // namespace matchmaker_test
