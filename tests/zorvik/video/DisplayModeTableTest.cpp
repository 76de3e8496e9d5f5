#include "video/CDisplayModeTable.h"

#include <gtest/gtest.h>

#include <boost/intrusive_ptr.hpp>

// Everything below stays inside this file when unity builds join test files.
namespace display_mode_table_test {

using namespace zorvik;
using namespace zorvik::video;

namespace {

// The device's table stays empty; a filled one shows that valid indexes reach the records.
class FilledTable : public CDisplayModeTable {
public:
    FilledTable() {
        m_modes.push_back({core::dimension2di(480, 320), 16});
        m_modes.push_back({core::dimension2di(1024, 768), 32});
        m_desktopSize = core::dimension2di(1024, 768);
        m_desktopDepth = 32;
    }
};

TEST(DisplayModeTable, NewTableIsEmptyWithZeroDesktop) {
    boost::intrusive_ptr<CDisplayModeTable> table(new CDisplayModeTable, false);
    EXPECT_EQ(table->getReferenceCount(), 1);
    EXPECT_EQ(table->getModeCount(), 0);
    EXPECT_EQ(table->getModeSize(0), core::dimension2di(0, 0));
    EXPECT_EQ(table->getModeDepth(0), 0);
    EXPECT_EQ(table->getDesktopSize(), core::dimension2di(0, 0));
    EXPECT_EQ(table->getDesktopDepth(), 0);
}

TEST(DisplayModeTable, BadIndexesGiveZeroSizeAndDepth) {
    FilledTable table;
    ASSERT_EQ(table.getModeCount(), 2);
    EXPECT_EQ(table.getModeSize(1), core::dimension2di(1024, 768));
    EXPECT_EQ(table.getModeDepth(0), 16);
    for (s32 bad : {-1, 2, 1000, -2147483647 - 1}) {
        EXPECT_EQ(table.getModeSize(bad), core::dimension2di(0, 0)) << bad;
        EXPECT_EQ(table.getModeDepth(bad), 0) << bad;
    }
    EXPECT_EQ(&table.getDesktopSize(), &table.getDesktopSize());
    EXPECT_EQ(table.getDesktopDepth(), 32);
}

} // namespace

}  // namespace display_mode_table_test
