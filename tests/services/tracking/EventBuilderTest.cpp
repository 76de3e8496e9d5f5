// Templates of eventParameters.xml and the event texts built from them.
#include "TrackingTestSupport.h"

#include "services/tracking/EventTemplates.h"

#include <gtest/gtest.h>

#include <cstring>

// Everything below stays inside this file when unity builds join test files.
namespace event_builder_test {

using namespace tracking_support;

std::string collected(kvot::TrackingManager& m) {
    m.Update(0);
    if (m.GetNormalPackages().empty()) return {};
    return m.GetNormalPackages().back()->m_text;
}

TEST(EventTemplates, ReadsTemplatesByIdWithTheirParameters) {
    std::map<int, kvot::EventTemplate> templates;
    ASSERT_TRUE(kvot::ParseEventTemplates(kTestTemplates, std::strlen(kTestTemplates), templates));
    ASSERT_EQ(templates.size(), 6u);
    EXPECT_EQ(templates[100].params, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_FALSE(templates[100].batchable);
    EXPECT_TRUE(templates[102].batchable);
    EXPECT_EQ(templates[102].batchSize, 3);
    EXPECT_TRUE(templates[105].batchable);
    EXPECT_EQ(templates[105].batchSizeText, "1"); // no batch size given
    EXPECT_TRUE(templates[104].params.empty());

    const char* later = "<r><e id='7'><p/></e><e id='7' batchable='yes'><q/><q2><deep/></q2></e><e><z/></e></r><e id='8'/>";
    std::map<int, kvot::EventTemplate> replaced;
    ASSERT_TRUE(kvot::ParseEventTemplates(later, std::strlen(later), replaced));
    ASSERT_EQ(replaced.size(), 1u);
    EXPECT_EQ(replaced[7].params, (std::vector<std::string>{"q", "q2"}));
    EXPECT_FALSE(replaced[7].batchable);
    std::map<int, kvot::EventTemplate> none;
    EXPECT_FALSE(kvot::ParseEventTemplates("", 0, none));
}

TEST(EventTemplates, EventTextIsTheStyledWritersForm) {
    kvot::EventTemplate t;
    t.params = {"car", "price"};
    t.batchable = true;
    const kvot::EventValue values[] = {kvot::MakeEventValue(1537), kvot::MakeEventValue(4000000000u)};
    EXPECT_EQ(kvot::BuildEventText(1659, t, "1.0.0v", values, 2),
              "{\n\t\"data\" : \n\t{\n\t\t\"car\" : 1537,\n\t\t\"count\" : 0,\n\t\t\"price\" : 4000000000,\n"
              "\t\t\"ver\" : \"1.0.0v\"\n\t},\n\t\"token\" : \"INSERT_TOKEN_HERE\",\n\t\"ts\" : \"INSERT_TS_HERE\",\n"
              "\t\"type\" : 1659\n}\n");
    const std::string text = kvot::BuildEventText(1659, t, "v", values, 2);
    EXPECT_EQ(text[text.find("\"count\"") + 10], '0');
}

class EventBuilderTest : public ::testing::Test {
protected:
    TrackingEnvironment env;
};

TEST_F(EventBuilderTest, ThreeParametersTakeTheFirstThreeOfFiveValues) {
    auto m = env.makeManager();
    m->AddEvent(100, 0, 1, 2, 3, 4, 5);
    const std::string text = collected(*m);
    EXPECT_NE(text.find("\"a\" : 1,\n\t\t\"b\" : 2,\n\t\t\"c\" : 3,\n\t\t\"ver\" : \"1.0.0v\"\n"), std::string::npos) << text;
    EXPECT_EQ(text.find(" : 4"), std::string::npos);
    EXPECT_NE(text.find("\"type\" : 100"), std::string::npos);
}

TEST_F(EventBuilderTest, RepeatedNamesKeepTheLaterValue) {
    auto m = env.makeManager();
    m->AddEvent(101, 0, 10, 20);
    EXPECT_NE(collected(*m).find("\"x\" : 20\n"), std::string::npos);
}

TEST_F(EventBuilderTest, MissingValuesAreZeroAndTextsAreStrings) {
    auto m = env.makeManager();
    m->AddEvent(100, 0, 7);
    const std::string text = collected(*m);
    EXPECT_NE(text.find("\"b\" : 0,"), std::string::npos);
    m->AddEvent(103, 0, "com.quorvex.cash \"big\" INSERT_EVENT_NR");
    EXPECT_NE(collected(*m).find("\"label\" : \"com.quorvex.cash \\\"big\\\" 1\""), std::string::npos);
}

TEST_F(EventBuilderTest, BatchableEventsCountFromZeroAndShareOneText) {
    struct Case {
        int priority;
    };
    for (const Case c : {Case{0}, Case{1}}) {
        SCOPED_TRACE(c.priority);
        auto m = env.makeManager();
        m->AddEvent(102, c.priority, 5);
        m->AddEvent(102, c.priority, 5);
        m->Update(0);
        EXPECT_TRUE(m->GetPriorityPackages().empty());
        ASSERT_EQ(m->GetBatches().size(), 1u);
        EXPECT_EQ(m->GetBatches().begin()->second, 2);
        EXPECT_NE(m->GetBatches().begin()->first.find("\"count\" : 0,"), std::string::npos);
    }
}

TEST_F(EventBuilderTest, UnknownIdsAndAMissingFileCollectNothing) {
    auto m = env.makeManager();
    m->AddEvent(999, 0, 1);
    EXPECT_EQ(m->GetCollectedCount(), 0u);
    TrackingEnvironment bare(true, nullptr);
    auto empty = bare.makeManager();
    EXPECT_TRUE(empty->GetTemplates().empty());
    empty->AddEvent(100, 0, 1);
    EXPECT_EQ(empty->GetCollectedCount(), 0u);
}

TEST(EventTemplates, TheShippedTemplatesCoverTheGamesEvents) {
    const std::string text = qxtest::readFileBytes(qxtest::sourceDir() + "/content/tracking/eventParameters.xml");
    std::map<int, kvot::EventTemplate> templates;
    ASSERT_TRUE(kvot::ParseEventTemplates(text.data(), text.size(), templates));
    for (int id : {1655, 1656, 1657, 1659, 1660, 1661, 2680, 2681, 14475, 14476, 14477, 14478, 14480, 14487, 14489,
                   14490, 14533, 14534, 14536, 14537, 14538, 19567, 20223, 20224, 20226, 20837, 20838})
        EXPECT_EQ(templates.count(id), 1u) << id;
    EXPECT_EQ(templates[1655].params.size(), 13u);
    EXPECT_EQ(templates[14489].params.size(), 4u);
}

} // namespace event_builder_test
