// SWF buttons: DefineButton and DefineButton2 records and actions, DefineButtonSound, the record
// instances per mouse state, actions by condition and key code, the hit area and the bounds.
#include "Externals/SwfPlayer/PlayTestSupport.h"

#include "swfplayer/button_def.h"
#include "swfplayer/event_id.h"
#include "swfplayer/sound_handler.h"

#include "swf/SwfButtons.h"
#include "swf/SwfMovie.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace button_test {

using namespace swfplayer;
using playtest::PlayedMovie;
namespace sw = qxtools::swf;
using Marks = std::vector<std::string>;

// Matrix translations are in twips, 20 to the pixel, so at(10, 0) moves a record by 200 twips.
// Scale and rotation keep their defaults.
sw::Matrix at(int xPixels, int yPixels) {
    sw::Matrix m;
    m.translateX = xPixels * 20;
    m.translateY = yPixels * 20;
    return m;
}

// One action record of the button: the condition mask that selects it and the mark its bytecode
// leaves when it runs. A mask may hold several bits, so 0x08 | 0x40 answers two events.
struct Trigger {
    unsigned conditions;
    std::string mark;
};

// DefineButton2 3: up shows a 80 x 80 square (not hit area), the hit area is a 40 x 40 square,
// over and down show that square 10 pixels to the right; the triggers leave their marks.
std::vector<std::uint8_t> button2(const std::vector<Trigger>& triggers, bool withActions = true) {
    std::vector<sw::ButtonAction> actions;
    // Action records keep the order of the triggers, so the last trigger given is the last record
    // of the tag. The test of the next offset relies on that.
    for (const Trigger& t : triggers) actions.push_back({t.conditions, playtest::actions({playtest::mark(t.mark)})});
    // Each record starts with its state mask (0x01 up, 0x02 over, 0x04 down, 0x08 hit area), then
    // the character id and the depth. The id 3 of the button must match the one buttonMovie
    // places, and the characters 1 and 2 are the squares defined there.
    return sw::defineButton2Body(3,
                                 {{0x01, 2, 1, sw::Matrix(), sw::CxForm(), false, {}},
                                  {0x08, 1, 2, sw::Matrix(), sw::CxForm(), false, {}},
                                  {0x02 | 0x04, 1, 3, at(10, 0), sw::CxForm(), false, {}}},
                                 withActions ? actions : std::vector<sw::ButtonAction>{});
}

// Builds a movie with the given button tag as character 3 under depth 1. Type 34 is DefineButton2,
// 7 is DefineButton. The squares 1 (800 twips, 40 pixels) and 2 (1600 twips, 80 pixels) are
// defined before the button, so its records can find them.
sw::Movie buttonMovie(const std::vector<std::uint8_t>& buttonTag, int tagType = 34,
                      const std::vector<std::uint8_t>& soundTag = {}) {
    sw::Movie m;
    m.header().xMax = 200 * 20;
    m.header().yMax = 200 * 20;
    m.defineShapeRect(1, sw::ShapeRect{0, 800, 0, 800, {255, 0, 0, 255}});
    m.defineShapeRect(2, sw::ShapeRect{0, 1600, 0, 1600, {0, 255, 0, 255}});
    m.raw(tagType, buttonTag);
    // The button sound tag (17) refers to the button and to sample 9 by id, so both are written
    // before it. Entries in soundTag have to use sample 9 or 0 for none.
    if (!soundTag.empty()) {
        m.defineSound(9, 3, 0, false, false, 1, {0});
        m.raw(17, soundTag);
    }
    sw::PlaceObject place;
    place.depth = 1;
    place.characterId = 3;
    place.name = "button";
    m.placeObject2(place);
    m.showFrame();
    // The second frame places and removes nothing, so the button from the first frame carries over
    // into it.
    m.showFrame();
    return m;
}

class Buttons : public ::testing::Test {
protected:
    // The button sits at depth 1. The type check guards the static_cast: with nothing or another
    // character there, the expectation fails and the result is null.
    button_instance* button(PlayedMovie& movie) {
        character* ch = movie.clip()->get_display_list().get_character_at_depth(1);
        EXPECT_TRUE(ch && ch->is(AS_BUTTON));
        return ch && ch->is(AS_BUTTON) ? static_cast<button_instance*>(ch) : nullptr;
    }
    // Sends the events, runs a frame and gives the marks the actions left.
    Marks send(PlayedMovie& movie, const std::vector<event_id>& events) {
        button_instance* b = button(movie);
        for (const event_id& e : events) b->handle_event(e);
        // The marks are taken after the frame, so actions that run only while the frame is played
        // are counted too. Taking also empties the recorder, so each call returns the marks of its
        // own events.
        movie.frame();
        return recorder.take();
    }

    playtest::ActionRecorder recorder;
};

// RELEASE comes fifth, with two more events after it, so a release mark that came late or twice
// would show up in one of the following checks.
const std::vector<event_id> kMouseEvents = {
    event_id(event_id::ROLL_OVER), event_id(event_id::PRESS),    event_id(event_id::DRAG_OUT),
    event_id(event_id::DRAG_OVER), event_id(event_id::RELEASE),  event_id(event_id::ROLL_OUT),
    event_id(event_id::RELEASE_OUTSIDE)};

TEST_F(Buttons, ADefineButtonActsOnReleaseOnly) {
    PlayedMovie movie(buttonMovie(
        sw::defineButtonBody(3, {{0x01 | 0x08, 1, 1, sw::Matrix(), sw::CxForm(), false, {}}},
                             playtest::actions({playtest::mark("release")})),
        7));
    movie.frame();
    recorder.take();
    for (const event_id& e : kMouseEvents) {
        // Events go one at a time, so each mark can be tied to the event that caused it.
        const Marks marks = send(movie, {e});
        EXPECT_EQ(marks, e.m_id == event_id::RELEASE ? Marks{"release"} : Marks{}) << int(e.m_id);
    }
    button_def* def = static_cast<button_def*>(button(movie)->get_character_def());
    ASSERT_EQ(def->m_parts.size(), 1);
    EXPECT_TRUE(def->m_parts[0].m_in_hit_area && def->m_parts[0].m_in_up);
}

TEST_F(Buttons, DefineButton2ActionsRunByConditionMask) {
    // The release trigger carries two bits: 0x08 for a release over the button and 0x40 for a
    // release outside it. One record must therefore answer both events.
    PlayedMovie movie(buttonMovie(button2({{0x04, "press"}, {0x08 | 0x40, "release"}, {0x01, "over"}})));
    movie.frame();
    recorder.take();
    struct Case {
        event_id event;
        Marks marks;
        int state;
    };
    // The cases run in order on one button. DRAG_OVER and ROLL_OUT change the state without a
    // mark, as no trigger has their bits, and MOUSE_MOVE comes last to show that it leaves the UP
    // state set by ROLL_OUT.
    const Case cases[] = {
        {event_id(event_id::ROLL_OVER), {"over"}, button_instance::OVER},
        {event_id(event_id::PRESS), {"press"}, button_instance::DOWN},
        {event_id(event_id::RELEASE), {"release"}, button_instance::OVER},
        {event_id(event_id::RELEASE_OUTSIDE), {"release"}, button_instance::UP},
        {event_id(event_id::DRAG_OVER), {}, button_instance::DOWN},
        {event_id(event_id::ROLL_OUT), {}, button_instance::UP},
        {event_id(event_id::MOUSE_MOVE), {}, button_instance::UP},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(send(movie, {c.event}), c.marks) << int(c.event.m_id);
        EXPECT_EQ(button(movie)->get_mouse_state_value(), c.state) << int(c.event.m_id);
    }
}

TEST_F(Buttons, ActionOffsetZeroAndALastNextOffsetOfZeroEndTheActions) {
    {
        // Without action records the tag has an action offset of zero. The records are still read,
        // the triggers stay empty, and no frame has to run because both are filled when the movie
        // is loaded.
        PlayedMovie movie(buttonMovie(button2({{0x08, "release"}}, false)));
        button_def* def = static_cast<button_def*>(button(movie)->get_character_def());
        EXPECT_EQ(def->m_parts.size(), 3);
        EXPECT_EQ(def->m_triggers.size(), 0);
    }
    {
        // Bytes of another action record follow the last one (next offset 0): they are not read.
        std::vector<std::uint8_t> tag = button2({{0x08, "release"}});
        // An action record is a 2-byte next offset, a 2-byte condition mask and the bytecode,
        // hence 4 plus the size of the press actions. Cutting that many bytes from the end of this
        // longer tag gives its last record alone, which is then appended to the shorter tag.
        const std::vector<std::uint8_t> more = button2({{0x08, "release"}, {0x04, "press"}});
        tag.insert(tag.end(), more.end() - static_cast<long>(4 + playtest::actions({playtest::mark("press")}).size()),
                   more.end());
        PlayedMovie movie(buttonMovie(tag));
        button_def* def = static_cast<button_def*>(button(movie)->get_character_def());
        EXPECT_EQ(def->m_triggers.size(), 1);
        movie.frame();
        recorder.take();
        // The appended record would answer exactly this event, so an empty result shows that it
        // was neither stored nor run.
        EXPECT_TRUE(send(movie, {event_id(event_id::PRESS)}).empty());
    }
    {
        // An action offset past the tag's end reads no actions.
        std::vector<std::uint8_t> tag = button2({{0x08, "release"}});
        // The body starts with a 2-byte id and one flag byte, so bytes 3 and 4 are the
        // little-endian action offset. They become 0x7FFF, or 32767, far beyond this short tag.
        tag[3] = 0xFF;
        tag[4] = 0x7F;
        PlayedMovie movie(buttonMovie(tag));
        button_def* def = static_cast<button_def*>(button(movie)->get_character_def());
        // The records come through intact, so their end is found without help from the offset.
        EXPECT_EQ(def->m_parts.size(), 3);
        EXPECT_EQ(def->m_triggers.size(), 0);
    }
}

TEST_F(Buttons, KeyConditionsMatchTheirKeyCodes) {
    // The key code sits in the bits above the nine mouse conditions, so key 65 is stored as 65 <<
    // 9 = 33280. The release trigger has no key code and must stay silent on key presses.
    PlayedMovie movie(buttonMovie(button2({{65u << 9, "key65"}, {16u << 9, "key16"}, {0x08, "release"}})));
    movie.frame();
    recorder.take();
    EXPECT_TRUE(button(movie)->has_key_press_handler());
    struct Case {
        int key;
        Marks marks;
    };
    // Condition codes are not always key codes: condition 16 answers key 34, so pressing key 16
    // itself runs nothing. Key 65 matches its own number, and 66 has no trigger.
    const Case cases[] = {{65, {"key65"}}, {34, {"key16"}}, {16, {}}, {66, {}}};
    for (const Case& c : cases)
        EXPECT_EQ(send(movie, {event_id(event_id::KEY_PRESS, static_cast<std::uint8_t>(c.key))}), c.marks) << c.key;
    EXPECT_EQ(button_key_for_condition(16), 34);
    // A condition code without a key gives 0.
    EXPECT_EQ(button_key_for_condition(7), 0);
}

TEST_F(Buttons, PressThenReleaseOutsidePlaysThePressSoundOnly) {
    // Logs starting and stopping only. create_sound returns 42 for the loaded sample, so the log
    // shows that the button plays by the handler's id and not by the sample id 9 from the tag.
    struct recording_sounds : sound_handler {
        int create_sound(const void*, int, int, int, int, bool) override { return 42; }
        void append_sound(int, const void*, int) override {}
        void play_sound(int id, int loops) override { calls.push_back("play " + std::to_string(id) + " " + std::to_string(loops)); }
        void stop_sound(int id) override { calls.push_back("stop " + std::to_string(id)); }
        void delete_sound(int) override {}
        std::vector<std::string> calls;
    } sounds;
    // The handler is set before the movie is loaded, since the sample is created through it, and
    // the inner block ends the movie before the handler is taken away.
    set_sound_handler(&sounds);
    {
        // Entries: roll-out none, roll-over none, press sample 9 looping twice, release sample 9 stopping.
        sw::ButtonSoundEntry press, release;
        press.soundId = release.soundId = 9;
        press.loops = 2;
        release.stop = true;
        PlayedMovie movie(buttonMovie(button2({{0x08, "release"}}), 34,
                                      sw::defineButtonSoundBody(3, {sw::ButtonSoundEntry(), sw::ButtonSoundEntry(), press, release})));
        button_instance* b = button(movie);
        b->handle_event(event_id(event_id::PRESS));
        // RELEASE_OUTSIDE has no sound entry of its own and must not borrow the one for the
        // release. The log stays at one call, while the state still goes back to UP.
        b->handle_event(event_id(event_id::RELEASE_OUTSIDE));
        EXPECT_EQ(sounds.calls, (std::vector<std::string>{"play 42 2"}));
        EXPECT_EQ(b->get_mouse_state_value(), button_instance::UP);
        // The event alone selects the sound: the button is already UP, yet RELEASE uses the fourth
        // entry, whose stop flag turns it into "stop 42".
        b->handle_event(event_id(event_id::RELEASE));
        EXPECT_EQ(sounds.calls, (std::vector<std::string>{"play 42 2", "stop 42"}));
    }
    // The handler is a local object, so the global pointer must be cleared before it goes out of
    // scope.
    set_sound_handler(nullptr);
}

TEST_F(Buttons, TheHitAreaDecidesHitsAndTheStateDecidesTheBounds) {
    PlayedMovie movie(buttonMovie(button2({{0x08, "release"}})));
    button_instance* b = button(movie);
    // Up state: the 80 x 80 square shows, but only the 40 x 40 hit area answers.
    EXPECT_EQ(b->find_mouse_target(20 * 20, 20 * 20), b);
    // The point (60, 60) lies inside the visible 80 pixel square but outside the 40 pixel hit
    // area.
    EXPECT_EQ(b->find_mouse_target(60 * 20, 60 * 20), nullptr);
    EXPECT_FLOAT_EQ(b->get_width(), 80 * 20);
    b->handle_event(event_id(event_id::ROLL_OVER));
    EXPECT_FLOAT_EQ(b->get_width(), 40 * 20);
    rect r;
    b->get_bound(&r);
    // The bounds include the record's own matrix: the over square starts 10 pixels, or 200 twips,
    // to the right.
    EXPECT_FLOAT_EQ(r.m_x_min, 10 * 20);
    EXPECT_EQ(b->find_mouse_target(20 * 20, 20 * 20), b);
    ASSERT_EQ(b->get_part_count(), 3);
    // Part indexes follow the order of the records: 0 is the up square, 2 the one shared by over
    // and down.
    EXPECT_FALSE(b->part_active(0));
    EXPECT_TRUE(b->part_active(2));
    // The root's hit test reaches the button through the display list.
    EXPECT_EQ(movie.clip()->find_mouse_target(30 * 20, 30 * 20), b);
    b->set_visible(false);
    EXPECT_EQ(b->find_mouse_target(20 * 20, 20 * 20), nullptr);
}

TEST_F(Buttons, RecordsOfUnknownCharactersOrOfTheButtonItselfShowNothing) {
    // Character 77 is not defined, and the third record names character 3, the button itself. An
    // instance for that one would hold another button with the same record, and so on without end.
    PlayedMovie movie(buttonMovie(sw::defineButton2Body(3,
                                                        {{0x01 | 0x08, 77, 1, sw::Matrix(), sw::CxForm(), false, {}},
                                                         {0x01, 1, 2, sw::Matrix(), sw::CxForm(), false, {}},
                                                         {0x01, 3, 3, sw::Matrix(), sw::CxForm(), false, {}}},
                                                        {})));
    button_instance* button_ch = button(movie);
    // Records without an instance keep their place as null, so an index still means the same
    // record and code that walks the parts has to test for null.
    ASSERT_EQ(button_ch->get_part_count(), 3);
    EXPECT_EQ(button_ch->get_part_instance(0), nullptr);
    EXPECT_NE(button_ch->get_part_instance(1), nullptr);
    EXPECT_EQ(button_ch->get_part_instance(2), nullptr);
    // The only hit area record is the one with the unknown character, so nothing answers, although
    // the visible square covers this point.
    EXPECT_EQ(button_ch->find_mouse_target(10, 10), nullptr);
    EXPECT_FLOAT_EQ(button_ch->get_width(), 40 * 20);
    // Two more frames run the button with its null parts.
    movie.frame(2);
}

TEST_F(Buttons, AButtonWhoseParentHasNoMovieShowsNothingButStillHitTests) {
    PlayedMovie movie(buttonMovie(button2({{0x08, "release"}})));
    auto* def = static_cast<button_def*>(button(movie)->get_character_def());
    // A parent outside any movie: a plain character without a parent of its own.
    smart_ptr<playtest::box_def> box(new playtest::box_def(movie.player(), 0, 10, 0, 10));
    smart_ptr<character> loose(box->create_character_instance(nullptr, -1));
    // Guards the setup: the test means something only if this parent really has no movie
    // definition.
    ASSERT_EQ(loose->get_movie_definition(), nullptr);
    // The second instance shares the definition of the placed button, which the movie keeps alive,
    // but hangs under the loose parent.
    smart_ptr<character> orphan(def->create_character_instance(loose.get_ptr(), 3));
    auto* b = static_cast<button_instance*>(orphan.get_ptr());
    ASSERT_EQ(b->get_part_count(), 3);
    for (int i = 0; i < b->get_part_count(); i++) EXPECT_EQ(b->get_part_instance(i), nullptr) << i;
    rect r;
    b->get_bound(&r);
    EXPECT_GT(r.m_x_min, r.m_x_max) << "no shown records: the empty rect";
    // The records' definitions were resolved by the movie's own instance: the hit area answers.
    EXPECT_EQ(b->find_mouse_target(20 * 20, 20 * 20), b);
    // Advancing and drawing must both get past parts that are all null.
    b->advance(0.1f);
    b->display();
}

TEST_F(Buttons, ButtonSoundEnvelopesStopAtTheTagsEnd) {
    // The press entry claims 200 envelope points but the tag holds two: the two are read, and the
    // release entry after them still finds its own two bytes (no sound).
    sw::ButtonSoundEntry press;
    press.soundId = 9;
    press.envelope = {{0, 100, 200}, {44, 300, 400}};
    // The written count is larger than the list. An envelope point takes 8 bytes, a 4-byte mark
    // and two 2-byte levels, so the 2 bytes left for the release entry are too few for a third
    // point.
    press.envelopeCount = 200;
    PlayedMovie movie(buttonMovie(button2({{0x08, "release"}}), 34,
                                  sw::defineButtonSoundBody(3, {sw::ButtonSoundEntry(), sw::ButtonSoundEntry(), press,
                                                                sw::ButtonSoundEntry()})));
    auto* def = static_cast<button_def*>(button(movie)->get_character_def());
    ASSERT_NE(def->m_sounds, nullptr);
    // Entries are stored in tag order: roll-out, roll-over, press, release. Index 2 is therefore
    // the press.
    const sound_style& style = def->m_sounds->m_sounds[2].m_style;
    EXPECT_TRUE(style.m_has_envelope);
    ASSERT_EQ(style.m_envelope.size(), 2);
    EXPECT_EQ(style.m_envelope[1].m_mark44, 44u);
    EXPECT_EQ(style.m_envelope[1].m_level1, 400);
    EXPECT_EQ(def->m_sounds->m_sounds[3].m_sample_id, 0);
    EXPECT_EQ(def->m_sounds->m_sounds[2].m_sample_id, 9);
}

} // namespace button_test
