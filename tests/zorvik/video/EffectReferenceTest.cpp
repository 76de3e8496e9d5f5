// Effect references ("file#effect", "file", "#effect") resolved into (scene file, effect) pairs.
#include "zorvik/collada/SceneTestSupport.h"

#include "video/EffectReference.h"

// Everything below stays inside this file when unity builds join test files.
namespace effect_reference_test {

using namespace zorvik;

namespace {

// A scene file of effects with the names given, each one plain pass.
std::string effectsFile(std::initializer_list<const char*> names) {
    // Builds the JSON by joining text, with a comma before each effect but the first. Names go in
    // unescaped, so they must not contain quotes or backslashes.
    std::string json = R"({"effects": [)";
    bool first = true;
    for (const char* name : names) {
        if (!first) json += ",";
        first = false;
        json += std::string(R"({"name": ")") + name + R"(", "params": [], "techniques": [{"name": "Default", "passes": [{
            "renderState": {},
            "glsl": {"vertex": {"name": "c.vsh", "source": "attribute highp vec4 Vertex;\nvoid main() { gl_Position = Vertex; }\n"},
                     "fragment": {"name": "c.fsh", "source": "void main() { gl_FragColor = vec4(1.0); }\n"}}}]}]})";
    }
    return scenetest::compileEffects(json + "]}");
}

class EffectReferences : public scenetest::SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        // "Other-fx" is in both files on purpose: a lookup in the wrong file still finds an effect
        // of that name, and only the file of the pair gives it away.
        Minimap = writeFile("Minimap.bdae", effectsFile({"Minimap-fx", "Other-fx", "Third-fx"}));
        Hud = writeFile("Hud.bdae", effectsFile({"Other-fx"}));
    }

    // The effect names of the list, with the file of each pair.
    static std::vector<std::string> describe(const collada::CEffectList& list) {
        std::vector<std::string> out;
        for (const collada::SEffectReference& pair : list)
            out.push_back(std::string(pair.Database.getFileName()) + "#" + (pair.Effect ? pair.Effect->Name : "?"));
        return out;
    }

    std::string Minimap, Hud;
};

// Each case applies its references one after another to the same list. Duplicates are kept: "M"
// followed by "#Other-fx" gives four pairs, the last repeating the second.
TEST_F(EffectReferences, ResolveIntoPairsOfFileAndEffect) {
    struct Case {
        std::vector<std::string> references; // applied in order to one list
        std::vector<std::string> expected;   // "<file>#<effect>", <file> M or H for the two files
    };
    const Case cases[] = {
        {{"M#Minimap-fx"}, {"M#Minimap-fx"}},
        {{"M"}, {"M#Minimap-fx", "M#Other-fx", "M#Third-fx"}},
        {{"M#Minimap-fx", "#Other-fx"}, {"M#Minimap-fx", "M#Other-fx"}},
        {{"M", "#Other-fx"}, {"M#Minimap-fx", "M#Other-fx", "M#Third-fx", "M#Other-fx"}},
        // "#effect" takes the file of the first pair, not the latest.
        {{"M#Third-fx", "H#Other-fx", "#Minimap-fx"}, {"M#Third-fx", "H#Other-fx", "M#Minimap-fx"}},
        {{"H", "#Other-fx"}, {"H#Other-fx", "H#Other-fx"}},
    };
    // Replaces the leading M or H by the path of the real file, so "M#Third-fx" becomes Minimap's
    // path plus "#Third-fx". References starting with "#" stay as they are. The test for empty
    // text keeps substr(1) from throwing.
    auto expand = [this](const std::string& text) {
        if (text.empty() || text[0] == '#') return text;
        return (text[0] == 'M' ? Minimap : Hud) + text.substr(1);
    };
    for (const Case& c : cases) {
        collada::CEffectList list;
        std::string trace;
        for (const std::string& reference : c.references) {
            trace += reference + " ";
            EXPECT_TRUE(video::collectEffects(list, expand(reference).c_str())) << trace;
        }
        std::vector<std::string> expected;
        for (const std::string& e : c.expected) expected.push_back(expand(e));
        EXPECT_EQ(describe(list), expected) << trace;
        // Compares addresses, not names: looking the name up in the pair's own file must give the
        // very same effect.
        for (const collada::SEffectReference& pair : list)
            EXPECT_EQ(pair.Effect, pair.Database.getEffect(pair.Effect->Name.c_str())) << "points into its own file";
    }
    EXPECT_TRUE(Log.lines().empty());
}

// A failed reference must leave the list at its old length and log its reason at level 3. Without
// a first pair to take the file from, "#Other-fx" is tried as a file name as a whole, hence the
// file error with the full text as hint.
TEST_F(EffectReferences, BadReferencesAppendNothingAndSayWhy) {
    struct Case {
        std::string reference;
        bool seeded; // the list already holds the pair of Minimap.bdae#Minimap-fx
        std::string message;
        std::string hint;
    };
    const std::string missing = Temp.file("Missing.bdae");
    const Case cases[] = {
        {missing + "#Minimap-fx", false, "effect file not file", missing},
        {missing, true, "effect file not file", missing},
        {Minimap + "#Nope", false, "effect not found in " + Minimap, "Nope"},
        {"#Nope", true, "effect not found in " + Minimap, "Nope"},
        {Minimap + "#", false, "effect not found in " + Minimap, ""},
        {"#Other-fx", false, "effect file not file", "#Other-fx"},
        {"", true, "effect file not file", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reference);
        collada::CEffectList list;
        // Gives "#effect" references a first pair to take their file from. It also shows that a
        // missing file is an error even when the list already names a good one.
        if (c.seeded) ASSERT_TRUE(video::collectEffects(list, (Minimap + "#Minimap-fx").c_str()));
        const std::size_t before = list.size();
        // Drops whatever the seeding logged, so a matching line can only come from the call under
        // test.
        Log.clear();
        EXPECT_FALSE(video::collectEffects(list, c.reference.c_str()));
        EXPECT_EQ(list.size(), before);
        bool found = false;
        // Looks for the line among all those logged, so further messages beside it do not fail the
        // case.
        for (const auto& line : Log.lines())
            if (line.text == c.message && line.hint == c.hint && line.level == 3) found = true;
        EXPECT_TRUE(found) << "no error line \"" << c.message << "\" with hint \"" << c.hint << "\"";
    }
    collada::CEffectList list;
    EXPECT_FALSE(video::collectEffects(list, nullptr)) << "null reference";
}

// Each pair holds its scene file, and so does a copy of the pair. The inner scope destroys the
// copied list before the last check, which expects the file to be unloaded by then.
TEST_F(EffectReferences, PairsKeepTheirFileLoaded) {
    {
        collada::CEffectList list;
        ASSERT_TRUE(video::collectEffects(list, (Minimap + "#Other-fx").c_str()));
        EXPECT_TRUE(Manager->isLoaded(Minimap.c_str()));
        collada::CEffectList copy = list;
        // Empties the first list only, so from here on the copy alone keeps the file loaded and
        // the effect pointer valid.
        list.clear();
        EXPECT_TRUE(Manager->isLoaded(Minimap.c_str())) << "the copy still names it";
        EXPECT_STREQ(copy[0].Effect->Name.c_str(), "Other-fx");
    }
    EXPECT_FALSE(Manager->isLoaded(Minimap.c_str())) << "the last pair let it go";
}

} // namespace

}  // namespace effect_reference_test
