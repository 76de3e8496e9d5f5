// The shell's portal forwarder: a trophy the game sends through its shell reaches the portal
// manager's trophy file in the documents folder.
#include "app/AppShell.h"
#include "app/PortalLink.h"

#include "KVLiveManager/KVLivePort.h"
#include "platform/device/Documents.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

// Everything below stays inside this file when unity builds join test files.
namespace portal_link_test {

TEST(PortalLink, SendTrophyToPortalReachesTheTrophyFile) {
    qxtest::TempDir tmp;
    platform::device::setDocumentsPath(tmp.path().string());
    kvlive::InitPaths();
    InstallAppShell();
    std::string error;
    EXPECT_TRUE(GetGameShell().SendTrophyToPortal(3, error)) << error;
    EXPECT_TRUE(GetGameShell().SendTrophyToPortal(7, error)) << error;
    EXPECT_FALSE(GetGameShell().SendTrophyToPortal(-1, error));  // refused, nothing changes
    InstallGameShell(nullptr);
    std::ifstream in(tmp.file("trophy.sav"), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    platform::device::setDocumentsPath("");
    kvlive::InitPaths();
    ASSERT_EQ(bytes.size(), 1024u);
    EXPECT_EQ(bytes.substr(0, 15), "_Trophy_Header_");
    const size_t flags = 15 + 4;
    for (size_t i = 0; i < 10; ++i) EXPECT_EQ(bytes[flags + i], (i == 3 || i == 7) ? 1 : 0) << i;
}

} // namespace portal_link_test
