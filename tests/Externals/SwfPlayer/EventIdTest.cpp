/*
 * Checks that an event id turns into its handler name through a table that can be cleared and is
 * filled again by the next lookup. It also checks that an event's key code takes part in equality
 * while its argument pointer does not.
 */
#include "swfplayer/event_id.h"

#include <gtest/gtest.h>

// Everything below stays inside this file when unity builds join test files.
namespace event_id_test {

using namespace swfplayer;

TEST(EventId, NamesEveryHandlerById) {
    const char* names[] = {
        "INVALID",      "onPress",       "onRelease",   "onRelease_Outside", "onRoll_Over",    "onRoll_Out",
        "onDrag_Over",  "onDrag_Out",    "onKeyPress",  "onInitialize",      "onLoad",         "onUnload",
        "onEnterFrame", "onMouseDown",   "onMouseUp",   "onMouseMove",       "onKeyDown",      "onKeyUp",
        "onData",       "onConstruct",   "onSetFocus",  "onKillFocus",       "onLoadComplete", "onLoadError",
        "onLoadInit",   "onLoadProgress", "onLoadStart",
    };
    // Ties the list to the enum: an id added without a name here stops the build, so the loop
    // cannot read past names.
    static_assert(sizeof(names) / sizeof(names[0]) == event_id::EVENT_COUNT);
    for (int id = 0; id < event_id::EVENT_COUNT; id++)
        EXPECT_STREQ(event_id(static_cast<std::uint8_t>(id)).get_function_name().c_str(), names[id]) << id;
    EXPECT_STREQ(event_id(event_id::ENTER_FRAME).get_function_name().c_str(), "onEnterFrame");
}

TEST(EventId, IdPastTheTableHasTheEmptyName) {
    // The table has 27 names, ids 0 to 26, so 27 is the first id past it; 255 is the largest a
    // uint8_t holds.
    EXPECT_TRUE(event_id(27).get_function_name().empty());
    EXPECT_TRUE(event_id(255).get_function_name().empty());
}

TEST(EventId, NamesComeBackAfterTheTableWasCleared) {
    const rt_string& before = event_id(event_id::LOAD).get_function_name();
    EXPECT_STREQ(before.c_str(), "onLoad");
    // The reference in before is read only ahead of this call; the later checks fetch their names
    // anew.
    event_id::clear_function_names();
    EXPECT_STREQ(event_id(event_id::LOAD).get_function_name().c_str(), "onLoad");
    EXPECT_STREQ(event_id(event_id::LOAD_START).get_function_name().c_str(), "onLoadStart");
}

TEST(EventId, CarriesKeyCodeAndArguments) {
    array<as_value> args;
    args.push_back(as_value(1));
    event_id ev(event_id::KEY_PRESS, 13, &args);
    EXPECT_EQ(ev.m_key_code, 13);
    EXPECT_EQ(ev.m_args, &args);
    // Equal although only ev carries arguments.
    EXPECT_TRUE(ev == event_id(event_id::KEY_PRESS, 13));
    EXPECT_FALSE(ev == event_id(event_id::KEY_PRESS, 14));
    event_id plain;
    EXPECT_EQ(plain.m_id, event_id::INVALID);
    EXPECT_EQ(plain.m_args, nullptr);
}

}  // namespace event_id_test
