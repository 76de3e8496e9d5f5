// ActionScript 3 blocks and their interpreter: blocks made by the project's ABC writer read into
// pools, methods and classes (and refused when cut short or naming what they lack), bodies run
// through a player's global object, and a symbol class constructing a movie's root clip.
#include "swfplayer/abc_block.h"
#include "swfplayer/as_3_function.h"
#include "swfplayer/as_environment.h"
#include "swfplayer/global_object.h"
#include "swfplayer/movie_def_impl.h"
#include "swfplayer/player.h"
#include "swfplayer/sprite_instance.h"

#include "PlayTestSupport.h"
#include "SwfTestSupport.h"

#include "swf/SwfAbc.h"
#include "swf/SwfMovie.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace action_script3_test {

using namespace swfplayer;
namespace sw = qxtools::swf;
using namespace qxtools::swf::abc;

// Builds the bytes, reads them and returns the block even when reading fails, so a test can check
// that a refused block is empty. `ok` may be left out where the test judges by the contents.
smart_ptr<abc_block> readBlock(player* p, const sw::AbcFile& f, bool* ok = nullptr) {
    const std::vector<std::uint8_t> bytes = f.build();
    smart_ptr<abc_block> block(new abc_block(p));
    const bool read = block->read_bytes(bytes.data(), static_cast<int>(bytes.size()));
    if (ok) *ok = read;
    return block;
}

// Gives each test a player of its own and a log recorder. The recorder is a member, so it exists
// before SetUp creates the player and is still there after TearDown.
class ActionScript3 : public testing::Test {
protected:
    void SetUp() override { m_player = new player; }
    // The heap is cleared through the player, so this has to come before the fixture gives up its
    // reference.
    void TearDown() override {
        m_player->clear_heap();
        m_player = nullptr;
    }

    // Runs a method with a block of its own: `this` is a fresh object, returned for inspection.
    smart_ptr<as_object> run(sw::AbcFile f, const std::vector<std::uint8_t>& body, std::uint32_t locals = 1,
                             std::vector<as_value> args = {}) {
        // `f` is the function's own copy, so adding the body leaves the caller's file as it was
        // and one file can serve several runs. The returned index counts any methods already in
        // the file.
        const std::uint32_t m = f.method(body, locals);
        bool ok = false;
        // Kept in the fixture so that the method and its pools outlive this call; the next run
        // replaces it.
        m_block = readBlock(m_player.get_ptr(), f, &ok);
        EXPECT_TRUE(ok);
        smart_ptr<as_object> self(new as_object(m_player.get_ptr()));
        as_environment env(m_player.get_ptr());
        // Arguments are pushed last to first, which leaves the first one on top, where
        // get_top_index() points. For (11, "x", true) the order of pushes is true, "x", 11.
        for (int i = static_cast<int>(args.size()) - 1; i >= 0; i--) env.push(args[static_cast<std::size_t>(i)]);
        as_value result;
        if (as_3_function* fn = m_block->get_method(static_cast<int>(m)))
            call_method(&result, as_value(fn), &env, self.get_ptr(), static_cast<int>(args.size()), env.get_top_index(),
                        "test");
        return self;
    }

    // The value is preset to a marker text, so a member that was never set can be told from one
    // set to undefined. A test for undefined therefore also proves that the store ran.
    static as_value member(as_object* obj, const char* name) {
        as_value v;
        v.set_string("<missing>");
        obj->get_member(name, &v);
        return v;
    }

    smart_ptr<player> m_player;
    // The block of the latest run; null until a test calls run().
    smart_ptr<abc_block> m_block;
    swftest::LogRecorder log;
};

TEST_F(ActionScript3, OneClassAnswersItsInitialiserForAnyName) {
    const sw::AbcFile f = sw::traceClassBlock("hi");
    bool ok = false;
    smart_ptr<abc_block> b = readBlock(m_player.get_ptr(), f, &ok);
    ASSERT_TRUE(ok);
    // The three methods come from traceClassBlock; index 0 is the instance initialiser, which a
    // later test relies on.
    EXPECT_EQ(b->method_count(), 3);
    EXPECT_EQ(b->class_count(), 1);
    EXPECT_EQ(b->script_count(), 1);
    as_3_function* iinit = b->get_method(b->get_instance(0)->m_iinit);
    ASSERT_NE(iinit, nullptr);
    EXPECT_TRUE(iinit->is(AS_3_FUNCTION) && iinit->is(AS_FUNCTION) && iinit->is(0));
    EXPECT_EQ(iinit->get_this_link(), iinit);
    // With a single class the name is not a condition: a wrong or even an empty one still yields
    // its initialiser.
    for (const char* name : {"Main", "game.Main", "Other", ""}) EXPECT_EQ(b->get_class_constructor(name), iinit) << name;
    EXPECT_EQ(b->get_multiname_name(b->get_instance(0)->m_name), "Main");
    ASSERT_EQ(b->get_instance(0)->m_traits.size(), 1);
    EXPECT_EQ(b->get_multiname_name(b->get_instance(0)->m_traits[0]->m_name), "count");
    // Reading only fills the tables. Had any initialiser run, its trace of "hi" would be in the
    // log.
    EXPECT_TRUE(log.lines().empty());

    // Without classes there is no constructor.
    sw::AbcFile none;
    // The method makes the block valid but not a class, so the lookup has nothing to fall back on.
    none.method(code({returnvoid()}));
    EXPECT_EQ(readBlock(m_player.get_ptr(), none)->get_class_constructor("Main"), nullptr);
}

TEST_F(ActionScript3, OfTwoClassesTheNamedOneIsChosen) {
    sw::AbcFile f = sw::traceClassBlock("first");
    const std::uint32_t second = f.method(code({returnvoid()}));
    // Instances and classes are parallel lists matched by index, so a class needs an entry in
    // both. Here one method serves as both the instance and the class initialiser.
    sw::AbcInstance inst;
    inst.name = f.qname("Second", "game");
    inst.iinit = second;
    f.instances.push_back(inst);
    f.classes.push_back(sw::AbcClass{second, {}});
    smart_ptr<abc_block> b = readBlock(m_player.get_ptr(), f);
    // A class is found by its full name or by the bare name without the package. A name matching
    // neither falls back to the first class in the block.
    EXPECT_EQ(b->get_class_constructor("game.Second"), b->get_method(static_cast<int>(second)));
    EXPECT_EQ(b->get_class_constructor("Second"), b->get_method(static_cast<int>(second)));
    EXPECT_EQ(b->get_class_constructor("Unknown"), b->get_method(b->get_instance(0)->m_iinit));
}

TEST_F(ActionScript3, MultinameFieldsFollowTheirKinds) {
    sw::AbcFile f;
    const std::uint32_t a = f.string("a"), b = f.string("b");
    // Entry 0 of each pool is implied and not stored, so the first element here is entry 1. The
    // strings a and b are therefore 1 and 2, and the namespace set {1} refers to this namespace.
    f.namespaces = {{0x08, a}};
    f.nsSets = {{1}};
    f.multinames = {
        {0x09, 0, b, 1}, // Multiname: name then namespace set
        {0x0F, 0, a, 0}, // RTQName: name only
        {0x11, 0, 0, 0}, // RTQNameL: no name, keeps the previous record's
        {0x1B, 0, 0, 1}, // MultinameL: namespace set only
        {0x07, 1, b, 0}, // QName
    };
    bool ok = false;
    smart_ptr<abc_block> blk = readBlock(m_player.get_ptr(), f, &ok);
    ASSERT_TRUE(ok);
    // Five stored records plus the implied entry 0.
    ASSERT_EQ(blk->multiname_count(), 6);
    // The order here is kind, namespace, set, name, whereas the records above put the name before
    // the set.
    struct expected {
        int kind, ns, ns_set, name;
    };
    // Both late-bound name kinds, 0x11 and 0x1B, show name 1, carried over from the 0x0F record
    // before them. The namespace and set do not carry over: 0x0F and 0x11 have 0 for the set
    // although the first record had 1.
    const expected table[] = {{0x09, 0, 1, 2}, {0x0F, 0, 0, 1}, {0x11, 0, 0, 1}, {0x1B, 0, 1, 1}, {0x07, 1, 0, 2}};
    for (int i = 0; i < 5; i++) {
        const abc_multiname& m = blk->get_multiname(i + 1);
        EXPECT_EQ(m.m_kind, table[i].kind) << i;
        EXPECT_EQ(m.m_ns, table[i].ns) << i;
        EXPECT_EQ(m.m_ns_set, table[i].ns_set) << i;
        EXPECT_EQ(m.m_name, table[i].name) << i;
        EXPECT_EQ(m.m_zero, 0);
    }
    EXPECT_EQ(blk->get_multiname_name(1), "b");
    EXPECT_EQ(blk->get_namespace(1).m_kind, 0x08);
    EXPECT_EQ(blk->get_namespace_set(1).size(), 1);
}

TEST_F(ActionScript3, PoolCountsZeroAndOneReadNoEntries) {
    // Since entry 0 is implied, a stored count of 1 means no entries, just as 0 does. The block
    // still reports the count as stored, and entry 0 of the strings and integers reads as empty
    // and zero in both cases.
    for (int count : {0, 1}) {
        sw::AbcFile f;
        // Replaces the counts the writer would work out from its lists.
        for (int& n : f.poolCounts) n = count;
        bool ok = false;
        smart_ptr<abc_block> b = readBlock(m_player.get_ptr(), f, &ok);
        ASSERT_TRUE(ok) << count;
        EXPECT_EQ(b->int_count(), count);
        EXPECT_EQ(b->uint_count(), count);
        EXPECT_EQ(b->double_count(), count);
        EXPECT_EQ(b->string_count(), count);
        EXPECT_EQ(b->namespace_count(), count);
        EXPECT_EQ(b->namespace_set_count(), count);
        EXPECT_EQ(b->multiname_count(), count);
        EXPECT_EQ(b->get_string(0), "");
        EXPECT_EQ(b->get_int(0), 0);
    }
    // Real entries start at index 1. The values try the limits of the integer coding: 4000000000
    // is above 2147483647 and would come out as -294967296 if it were read as signed.
    sw::AbcFile f;
    f.ints = {-7, 2147483647};
    f.uints = {4000000000u};
    f.doubles = {-0.25};
    smart_ptr<abc_block> b = readBlock(m_player.get_ptr(), f);
    EXPECT_EQ(b->get_int(1), -7);
    EXPECT_EQ(b->get_int(2), 2147483647);
    EXPECT_EQ(b->get_uint(1), 4000000000u);
    EXPECT_EQ(b->get_double(1), -0.25);
}

TEST_F(ActionScript3, MetadataOptionsAndParameterNamesDoNotDisturbWhatFollows) {
    // Optional parts have no overall length, so a reader that misjudges one takes the following
    // bytes for something else. The checks on Main, its traits and the script count at the end
    // would catch that.
    sw::AbcFile f = sw::traceClassBlock("after");
    f.metadata.push_back(sw::AbcMetadata{f.string("Embed"), {{f.string("source"), f.string("x.png")}, {0, 0}}});
    f.metadata.push_back(sw::AbcMetadata{f.string("Empty"), {}});
    f.ints = {5};
    sw::AbcMethod m;
    m.paramTypes = {0, 0, 0};
    // 0x88 joins two flags: 0x08 announces the optional values and 0x80 the parameter names.
    // Without them the reader would not expect either list.
    m.flags = 0x88;
    // Two options for three parameters give defaults to the last two. {1, 0x03} refers to entry 1
    // of the integers, which is 5.
    m.options = {{1, 0x03}, {0, 0x0C}};
    m.paramNames = {f.string("x"), f.string("y"), f.string("z")};
    // Added straight to the list, not through method(), so it has a signature but no body.
    f.methods.push_back(m);
    sw::AbcTrait tagged;
    tagged.name = f.qname("tagged");
    tagged.kind = sw::ABC_CONST;
    // Attribute 4 announces that a metadata list follows the trait.
    tagged.attributes = 4;
    // Metadata has no implied entry, so its indices start at 0, unlike those of the pools.
    tagged.metadata = {0, 1};
    tagged.valueIndex = 1;
    tagged.valueKind = 0x03;
    f.instances[0].traits.push_back(tagged);

    bool ok = false;
    smart_ptr<abc_block> b = readBlock(m_player.get_ptr(), f, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(b->metadata_count(), 2);
    // The three methods of the class block plus the one added here, which gets index 3.
    ASSERT_EQ(b->method_count(), 4);
    EXPECT_EQ(b->get_method(3)->get_param_types().size(), 3);
    ASSERT_EQ(b->get_method(3)->get_options().size(), 2);
    EXPECT_EQ(b->get_method(3)->get_options()[0].m_kind, 0x03);
    EXPECT_FALSE(b->get_method(3)->has_body());
    EXPECT_EQ(b->get_multiname_name(b->get_instance(0)->m_name), "Main");
    ASSERT_EQ(b->get_instance(0)->m_traits.size(), 2);
    EXPECT_EQ(b->get_instance(0)->m_traits[1]->m_metadata.size(), 2);
    EXPECT_EQ(b->get_class_constructor("Main"), b->get_method(0));
    EXPECT_TRUE(b->get_method(0)->has_body());
    EXPECT_EQ(b->script_count(), 1);
}

TEST_F(ActionScript3, BlocksCutShortOrNamingWhatTheyLackAreIgnored) {
    const sw::AbcFile whole = sw::traceClassBlock("x");
    const std::vector<std::uint8_t> bytes = whole.build();
    // Every proper prefix is tried, from no bytes to all but the last. Each has to fail and leave
    // no methods or classes behind from the part that was read.
    for (std::size_t cut = 0; cut < bytes.size(); cut++) {
        smart_ptr<abc_block> b(new abc_block(m_player.get_ptr()));
        EXPECT_FALSE(b->read_bytes(bytes.data(), static_cast<int>(cut))) << cut;
        EXPECT_EQ(b->method_count(), 0);
        EXPECT_EQ(b->class_count(), 0);
    }
    // One message per cut: lengths 0 to n - 1 make n of them.
    EXPECT_EQ(log.count("abc_block: the block is cut short at byte"), static_cast<int>(bytes.size()));
    log.clear();

    struct broken_case {
        const char* what;
        void (*spoil)(sw::AbcFile& f);
    };
    // Several rows sit right at the edge. The block has three methods, 0 to 2, so class
    // initialiser 3 is the first bad index; with one class, class trait index 1 is the first bad
    // one.
    const broken_case table[] = {
        {"initialiser past the methods", [](sw::AbcFile& f) { f.instances[0].iinit = 40; }},
        {"class initialiser past the methods", [](sw::AbcFile& f) { f.classes[0].cinit = 3; }},
        {"script initialiser past the methods", [](sw::AbcFile& f) { f.scripts[0].init = 7; }},
        {"name past the strings", [](sw::AbcFile& f) { f.multinames[0].name = 300; }},
        {"namespace past the pool", [](sw::AbcFile& f) { f.multinames[0].ns = 9; }},
        {"namespace name past the strings", [](sw::AbcFile& f) { f.namespaces[0].second = 99; }},
        {"body of a missing method", [](sw::AbcFile& f) { f.bodies[0].method = 12; }},
        {"class trait past the classes", [](sw::AbcFile& f) { f.scripts[0].traits[0].index = 1; }},
        {"trait name past the multinames", [](sw::AbcFile& f) { f.instances[0].traits[0].name = 77; }},
        {"method return type past the multinames", [](sw::AbcFile& f) { f.methods[0].returnType = 50; }},
        {"metadata index past the metadata", [](sw::AbcFile& f) {
             // The block has no metadata at all, so even index 0 is out of range.
             f.instances[0].traits[0].attributes = 4;
             f.instances[0].traits[0].metadata = {0};
         }},
    };
    for (const broken_case& c : table) {
        // Each case spoils a fresh copy, so exactly one reference is wrong at a time.
        sw::AbcFile f = whole;
        c.spoil(f);
        bool ok = true;
        smart_ptr<abc_block> b = readBlock(m_player.get_ptr(), f, &ok);
        EXPECT_FALSE(ok) << c.what;
        EXPECT_EQ(b->class_count(), 0) << c.what;
        // These blocks are complete in length, so they must be refused by the check of references
        // and not by the one for a short block.
        EXPECT_EQ(log.count("abc_block: the block names entries it does not have; ignored\n"), 1) << c.what;
        log.clear();
    }

    // A string count larger than the block is refused before anything is allocated.
    sw::AbcFile huge = whole;
    // Only the stored count changes; the strings behind it stay as they were.
    huge.poolCounts[sw::AbcFile::STRINGS] = 0x3FFFFFFF;
    EXPECT_FALSE(readBlock(m_player.get_ptr(), huge)->string_count() > 0);
    EXPECT_EQ(log.count("cut short"), 1);
}

TEST_F(ActionScript3, AMovieKeepsOnlyWholeBlocks) {
    for (bool whole : {true, false}) {
        std::vector<std::uint8_t> abc = sw::traceClassBlock("x").build();
        // The outer file format stays intact, because the shortened block is wrapped in a tag of
        // matching length. Only the block itself is damaged.
        if (!whole) abc.resize(abc.size() - 3);
        sw::Movie mv;
        mv.doAbc(1, "frame1", abc);
        mv.showFrame();
        mv.end();
        playtest::PlayedMovie played(mv);
        auto* def = static_cast<movie_def_impl*>(played.def());
        // A refused block leaves the definition without one, while the movie still loads.
        EXPECT_EQ(def->get_script_block() != nullptr, whole);
        EXPECT_EQ(log.contains("cut short"), !whole);
        log.clear();
    }
}

TEST_F(ActionScript3, TheTraceBodyCallsTheGlobalTrace) {
    sw::AbcFile f;
    const std::uint32_t trace = f.qname("trace");
    const std::uint32_t text = f.string("hello from as3");
    // findpropstrict pushes the object that holds trace, then the text goes on top. callpropvoid
    // takes one argument and that object, and leaves no result.
    run(f, code({getlocal(0), pushscope(), findpropstrict(trace), pushstring(text), callpropvoid(trace, 1),
                 returnvoid()}));
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_FALSE(log.lines()[0].error);
    EXPECT_EQ(log.lines()[0].text, "hello from as3\n");
}

TEST_F(ActionScript3, AnUnknownInstructionStopsAfterTheEarlierEffects) {
    sw::AbcFile f;
    const std::uint32_t trace = f.qname("trace");
    const std::uint32_t one = f.string("one"), two = f.string("two");
    const std::uint32_t mark = f.qname("mark");
    // 0xA2 is an instruction the interpreter does not carry out. What ran before it stays: the
    // member is set and "one" is traced. Nothing after it runs, so "two" is missing from the log.
    smart_ptr<as_object> self =
        run(f, code({getlocal(0), pushstring(one), initproperty(mark), findpropstrict(trace), pushstring(one),
                     callpropvoid(trace, 1), {0xA2}, findpropstrict(trace), pushstring(two), callpropvoid(trace, 1)}));
    EXPECT_EQ(member(self.get_ptr(), "mark").to_tu_string(), "one");
    ASSERT_EQ(log.lines().size(), 2u);
    EXPECT_EQ(log.lines()[0].text, "one\n");
    EXPECT_EQ(log.lines()[1].text, "TODO opcode 0xA2\n");
    EXPECT_FALSE(log.lines()[1].error);
}

TEST_F(ActionScript3, MissingNamesGiveNullAndUndefined) {
    sw::AbcFile f;
    const std::uint32_t missing = f.qname("nothingHere");
    const std::uint32_t trace = f.qname("trace");
    const std::uint32_t a = f.qname("a"), b = f.qname("b"), c = f.qname("c"), d = f.qname("d");
    // Each group begins with `this`, since initproperty takes the value from the top of the stack
    // and the object below it. A failed lookup pushes a value all the same, which keeps the stack
    // in step for the store.
    smart_ptr<as_object> self = run(f, code({getlocal(0), getlex(missing), initproperty(a),       // undefined
                                             getlocal(0), findpropstrict(missing), initproperty(b), // null
                                             getlocal(0), findproperty(trace), initproperty(c),     // the global
                                             getlocal(0), getlex(trace), initproperty(d),           // the function
                                             returnvoid()}));
    EXPECT_TRUE(member(self.get_ptr(), "a").is_undefined());
    EXPECT_TRUE(member(self.get_ptr(), "b").is_null());
    EXPECT_EQ(member(self.get_ptr(), "c").to_object(), m_player->get_global());
    EXPECT_TRUE(member(self.get_ptr(), "d").is_function());
    // Failed lookups are silent, even with the strict form.
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(ActionScript3, ArgumentsAreNotVisibleToTheCode) {
    sw::AbcFile f;
    const std::uint32_t seen1 = f.qname("seen1"), seen3 = f.qname("seen3");
    // Four locals make room for `this` and three arguments. The code reads locals 1 and 3 and
    // finds undefined although values were passed. It also has no returnvoid: reaching the end of
    // the code simply ends the call.
    smart_ptr<as_object> self =
        run(f, code({getlocal(0), getlocal(1), initproperty(seen1), getlocal(0), getlocal(3), initproperty(seen3)}), 4,
            {as_value(11.0), as_value("x"), as_value(true)});
    EXPECT_TRUE(member(self.get_ptr(), "seen1").is_undefined());
    EXPECT_TRUE(member(self.get_ptr(), "seen3").is_undefined());
}

TEST_F(ActionScript3, ConstantsPushTheirValues) {
    sw::AbcFile f;
    // pushint and pushdouble carry a pool index, so pushint(1) gives -40000. pushbyte carries the
    // value itself as a signed byte: -3 is stored as 0xFD.
    f.ints = {-40000};
    f.doubles = {6.5};
    const std::uint32_t s = f.string("text");
    struct push_case {
        std::vector<std::uint8_t> push;
        const char* name;
    };
    const push_case table[] = {{pushbyte(-3), "neg"},   {pushbyte(127), "max"}, {pushint(1), "big"},
                               {pushdouble(1), "half"}, {pushstring(s), "str"}};
    std::vector<std::uint8_t> body;
    for (const push_case& c : table) {
        const std::uint32_t mn = f.qname(c.name);
        // Each row becomes three instructions: push `this`, push the constant, store it under the
        // row's name. The pieces are joined into one body so that a push leaving the stack uneven
        // would upset the rows after it.
        for (const auto& part : {getlocal(0), c.push, initproperty(mn)}) body.insert(body.end(), part.begin(), part.end());
    }
    smart_ptr<as_object> self = run(f, body);
    EXPECT_EQ(member(self.get_ptr(), "neg").to_number(), -3);
    EXPECT_EQ(member(self.get_ptr(), "max").to_number(), 127);
    EXPECT_EQ(member(self.get_ptr(), "big").to_number(), -40000);
    EXPECT_EQ(member(self.get_ptr(), "half").to_number(), 6.5);
    EXPECT_EQ(member(self.get_ptr(), "str").to_tu_string(), "text");
}

TEST_F(ActionScript3, GetPropertyAndConstructSuperWorkOnTheStack) {
    sw::AbcFile f;
    const std::uint32_t flash = f.qname("flash"), events = f.qname("Events"), none = f.qname("none");
    const std::uint32_t got = f.qname("got"), kept = f.qname("kept");
    // A missing property leaves the object it was looked up on, not undefined, so `kept` ends up
    // holding flash. constructsuper(2) takes its two arguments and `this` off the stack and makes
    // no complaint.
    smart_ptr<as_object> self = run(
        f, code({getlocal(0), getlex(flash), getproperty(events), initproperty(got),   // flash.Events
                 getlocal(0), getlex(flash), getproperty(none), initproperty(kept),    // missing: flash stays
                 getlocal(0), pushbyte(1), pushbyte(2), constructsuper(2), returnvoid()}));
    as_value flash_value, events_value;
    m_player->get_global()->get_member("flash", &flash_value);
    flash_value.get_member("Events", &events_value);
    // Objects are compared by identity with those reached through the global object.
    EXPECT_EQ(member(self.get_ptr(), "got").to_object(), events_value.to_object());
    EXPECT_EQ(member(self.get_ptr(), "kept").to_object(), flash_value.to_object());
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(ActionScript3, StacksNeverPopBelowEmpty) {
    sw::AbcFile f;
    const std::uint32_t trace = f.qname("trace");
    const std::uint32_t text = f.string("never");
    // Each entry runs first, on an empty stack, and lacks an operand it needs; the last instead
    // names a string outside the pool.
    const std::vector<std::vector<std::uint8_t>> table = {
        pushscope(), callpropvoid(trace, 2), initproperty(trace), constructsuper(1), getproperty(trace),
        pushstring(900), // a string the pool lacks
    };
    for (const auto& bad : table) {
        sw::AbcFile g = f;
        run(g, code({bad, findpropstrict(trace), pushstring(text), callpropvoid(trace, 1)}));
        // The opcode is cast to int so that a failure prints a number and not a character.
        EXPECT_FALSE(log.contains("never")) << int(bad[0]);
        EXPECT_EQ(log.count("cannot run; call ended"), 1) << int(bad[0]);
        log.clear();
    }
    // Operands cut by the end of the code.
    for (const auto& cut : {std::vector<std::uint8_t>{0x24}, std::vector<std::uint8_t>{0x2C, 0x80}}) {
        // 0x24 lacks its operand byte. In 0x2C 0x80 the high bit promises another byte of the
        // index, but the code ends there.
        run(sw::AbcFile(f), cut);
        EXPECT_EQ(log.count("cannot run; call ended"), 1) << int(cut[0]);
        log.clear();
    }
}

TEST_F(ActionScript3, CallsKeepToTheScriptBudgetAndCallDepth) {
    sw::AbcFile f;
    const std::uint32_t trace = f.qname("trace");
    const std::uint32_t text = f.string("late");
    std::vector<std::uint8_t> body;
    // Twenty harmless instructions come before the trace, so a budget of 10 runs out long before
    // the text could be printed.
    for (int i = 0; i < 20; i++) body.push_back(0xD0); // getlocal_0
    for (const auto& part : {findpropstrict(trace), pushstring(text), callpropvoid(trace, 1)})
        body.insert(body.end(), part.begin(), part.end());
    m_player->scripts().m_action_budget = 10;
    run(f, body);
    EXPECT_FALSE(log.contains("late"));
    EXPECT_TRUE(log.contains("script budget of 10 actions exceeded"));
    log.clear();

    m_player->scripts().m_action_budget = 1000;
    // The second half starts from a fresh budget of 1000, so the refusal checked next can only
    // come from the call depth.
    m_player->restart_script_budget();
    // Sets the depth to the limit instead of nesting that many calls; the next call is then one
    // too many and is skipped.
    m_player->scripts().m_run_depth = m_player->scripts().m_call_depth_limit;
    run(sw::AbcFile(f), body);
    EXPECT_FALSE(log.contains("late"));
    EXPECT_TRUE(log.contains("script call depth limit 256 reached; call skipped"));
    // The depth was set by hand, so it has to be put back by hand. The same body then runs to its
    // end, which shows that the limits were what stopped it.
    m_player->scripts().m_run_depth = 0;
    log.clear();
    run(sw::AbcFile(f), body);
    EXPECT_TRUE(log.contains("late"));
}

TEST_F(ActionScript3, TheRootClipIsConstructedByItsSymbolClass) {
    sw::Movie mv;
    mv.doAbc(1, "frame1", sw::traceClassBlock("constructed").build());
    // Symbol 0 stands for the root clip, so its constructor is the initialiser of the named class.
    mv.symbolClass({{0, "game.Main"}});
    mv.showFrame();
    mv.end();
    playtest::PlayedMovie played(mv);
    played.frame();
    // Exactly one trace shows that the constructor ran once.
    EXPECT_EQ(log.count("constructed\n"), 1);
    as_value count;
    // `count` is the trait of the class, found here on the clip itself with the value 0. The
    // ASSERT matters, since a missing member would leave nothing meaningful to compare.
    ASSERT_TRUE(played.clip()->get_member("count", &count));
    EXPECT_EQ(count.to_number(), 0);
    // A movie without the symbol class constructs nothing.
    log.clear();
    // The same block without the symbol entry: it is loaded, but no clip is tied to its class, so
    // the initialiser does not run.
    sw::Movie plain;
    plain.doAbc(1, "frame1", sw::traceClassBlock("constructed").build());
    plain.showFrame();
    plain.end();
    playtest::PlayedMovie other(plain);
    other.frame();
    EXPECT_FALSE(log.contains("constructed"));
}

} // namespace action_script3_test
