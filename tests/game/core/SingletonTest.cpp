/*
 * Checks how singletons are made, found and destroyed, then the item state lists that are reached
 * through them. Small recording managers write their letter to a shared log when deleted, so a
 * test can compare the order and number of deletions. Instances and log outlive a single test, so
 * the tests clear the log first and destroy the managers they made.
 */
#include "core/ItemManagers.h"
#include "core/Singleton.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace singleton_test {

namespace {

// The function-local static gives the destructors and the tests the same vector, built on first
// use.
std::vector<std::string>& destroyed() {
    static std::vector<std::string> names;
    return names;
}

// The letter makes each instantiation a separate type with its own singleton base, so destroying
// 'A' leaves 'C' alone.
template <char Name>
class RecordingManager : public Singleton<RecordingManager<Name>> {
public:
    ~RecordingManager() override { destroyed().push_back(std::string(1, Name)); }
    int value = 0;
};

using ManagerA = RecordingManager<'A'>;
using ManagerB = RecordingManager<'B'>;
using ManagerC = RecordingManager<'C'>;

// Only registers itself; the test that deletes it shows m_pInstance going back to null without a
// destructor here.
class StoreTool : public USingleton<StoreTool> {
public:
    StoreTool() { m_pInstance = this; }
};

} // namespace

TEST(SingletonTest, ManageInstanceMakesOnceAndDestroyIsRepeatable) {
    destroyed().clear();
    ManagerA* a = ManagerA::ManageInstance();
    ASSERT_NE(a, nullptr);
    a->value = 7;
    EXPECT_EQ(ManagerA::ManageInstance(), a);
    EXPECT_EQ(ManagerA::ManageInstance(false)->value, 7);

    EXPECT_EQ(ManagerA::ManageInstance(true), nullptr);
    EXPECT_EQ(ManagerA::FindInstance(), nullptr);
    // A second destroy finds nothing to delete.
    EXPECT_EQ(ManagerA::ManageInstance(true), nullptr);
    // Two destroy calls leave a single "A", so the destructor ran once.
    EXPECT_EQ(destroyed(), std::vector<std::string>{"A"});

    // A fresh, empty instance after the destroy.
    ManagerA* again = ManagerA::ManageInstance();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->value, 0);
    ManagerA::ManageInstance(true);
}

TEST(SingletonTest, DestroysInTheListedOrderSkippingAbsentOnes) {
    destroyed().clear();
    ManagerC::ManageInstance();
    ManagerA::ManageInstance();
    // B never made.
    DestroySingletons<ManagerB, ManagerC, ManagerA>();
    EXPECT_EQ(destroyed(), (std::vector<std::string>{"C", "A"}));
    EXPECT_EQ(ManagerA::FindInstance(), nullptr);
    EXPECT_EQ(ManagerC::FindInstance(), nullptr);
}

TEST(SingletonTest, USingletonRegistersAndForgetsItsInstance) {
    EXPECT_EQ(StoreTool::m_pInstance, nullptr);
    StoreTool* tool = new StoreTool();
    EXPECT_EQ(StoreTool::m_pInstance, tool);
    delete tool;
    EXPECT_EQ(StoreTool::m_pInstance, nullptr);
}

TEST(SingletonTest, ItemManagersHaveTheirCountsAndNoArrayBeforeInit) {
    // The list is held by its base type, while HasStates is asked through the concrete manager;
    // the lambdas capture nothing, so they convert to plain function pointers.
    struct Case {
        ItemStateList* list;
        bool (*hasStates)();
        int count;
    };
    const Case cases[] = {
        {SponsorMng::ManageInstance(), [] { return SponsorMng::FindInstance()->HasStates(); }, 7},
        {DecalsManager::ManageInstance(), [] { return DecalsManager::FindInstance()->HasStates(); }, 24},
        {TuningManager::ManageInstance(), [] { return TuningManager::FindInstance()->HasStates(); }, 30},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(c.hasStates());
        c.list->Init();
        EXPECT_TRUE(c.hasStates());
        ASSERT_EQ(c.list->GetItemCount(), c.count);
        for (int i = 0; i < c.count; ++i) EXPECT_EQ(c.list->GetItemState(i), 0);
        // The last valid index, for example 6 for a count of 7.
        c.list->SetItemState(c.count - 1, 5);
        EXPECT_EQ(c.list->GetItemState(c.count - 1), 5);
        // A second Init clears the states again.
        c.list->Init();
        EXPECT_EQ(c.list->GetItemState(c.count - 1), 0);
    }
    DestroySingletons<SponsorMng, DecalsManager, TuningManager>();
    EXPECT_EQ(SponsorMng::FindInstance(), nullptr);
}

TEST(SingletonTest, ItemStateReadsTheLowSixteenBitsSigned) {
    ItemStateList* list = TuningManager::ManageInstance();
    list->Init();
    // 65537 is 0x10001, whose low half is 1; 32768 is 0x8000, which reads as -32768 once the sign
    // bit counts.
    const struct {
        int stored;
        int read;
    } cases[] = {{65537, 1}, {65535, -1}, {-1, -1}, {32767, 32767}, {32768, -32768}, {0x12340005, 5}};
    for (const auto& c : cases) {
        list->SetItemState(3, c.stored);
        EXPECT_EQ(list->GetItemState(3), c.read) << c.stored;
    }
    TuningManager::ManageInstance(true);
}

}  // namespace singleton_test
