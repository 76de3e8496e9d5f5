/*
 * Builds named byte inputs held in memory: HTML snippets for a text field's markup, and one SWF
 * movie with two edit text fields. Both functions take no arguments, share no state and return
 * pairs of file name and contents, leaving any writing to the caller. In the markup inputs the
 * first byte is an options value and the text starts at the second; the movie is returned just as
 * the builder produces it.
 */
#include "swf/SwfTextFields.h"

#include "swf/SwfMovie.h"

#include <string>
#include <tuple>

namespace qxtools::swf {

std::vector<std::pair<std::string, std::vector<std::uint8_t>>> htmlMarkupSeeds() {
    const std::pair<const char*, std::string> markup[] = {
        {"paragraphs", "<p>first line</p><p>second line</p>"},
        {"fonts", "<font face='Serif' color='#ff8000' size='+4'>big</font> <font size='50%'>half</font>"},
        {"styles", "<b>bold <i>both</i></b> <u>under</u> plain"},
        {"image", "a <img src='img' width='0' height='0'> b <img src='img' width='30' height='12'> c"},
        {"entities", "a&nbsp;b &amp; c&nbsp;"},
        {"broken", "<font color='#ff0000 size=3>x</font <b"},
        {"unclosed", "<b><i><u><b><i><u>deep"},
        {"long_words", "abcdefghijklmnopqrstuvwxyz0123456789abcdefghijklmnopqrstuvwxyz"},
        {"breaks", "one\rtwo\nthree\r\nfour\n\rfive\b\b"},
        {"numbers", "<font size='99999999999' color='99999999999'>x</font><font size='-99'>y</font>"},
    };
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> seeds;
    // Steps by 37 and wraps at 256, so the entries get different bytes: 0, 37, 74 and so on to
    // 222, then 259 becomes 3. Inserting or reordering entries changes the options of those after
    // them.
    std::uint8_t options = 0;
    for (const auto& [name, text] : markup) {
        std::vector<std::uint8_t> bytes{options};
        bytes.insert(bytes.end(), text.begin(), text.end());
        seeds.push_back({std::string(name) + ".html", bytes});
        options = static_cast<std::uint8_t>(options + 37);
    }
    // 30 KB of style tags, each once a copy of the whole font: nested past the style stack of 256,
    // opened and closed, and under a new face each time.
    for (const auto& [name, unit, first] : {std::tuple<const char*, std::string, std::uint8_t>{"bold_tags", "<b>x", 0x00},
                                           {"bold_italic_pairs", "<b><i>x</i></b>", 0x03},
                                           {"face_tags", "", 0x13}}) {
        std::vector<std::uint8_t> bytes{first};
        // The size is tested before each append, so the last piece stays whole and the result may
        // pass 30000: four-byte "<b>x" after the option byte ends at 30001, with 7500 tags left
        // open.
        for (int i = 0; bytes.size() < 30000; i++) {
            // An empty unit selects the numbered face, so no two tags name the same font.
            const std::string piece = unit.empty() ? "<font face='f" + std::to_string(i) + "'>x</font>" : unit;
            bytes.insert(bytes.end(), piece.begin(), piece.end());
        }
        seeds.push_back({std::string(name) + ".html", bytes});
    }
    return seeds;
}

std::vector<std::pair<std::string, std::vector<std::uint8_t>>> editTextSeeds() {
    Movie mv;
    // Font 1 is defined before the field that refers to it, and both fields before they are
    // placed.
    mv.defineFont2(1, "Serif", false, false);
    EditText all;
    all.xMin = -40;
    all.xMax = 3000;
    all.yMax = 800;
    all.wordWrap = all.multiline = all.password = all.autoSize = all.noSelect = true;
    all.border = all.wasStatic = all.html = all.useOutlines = all.hasFontClass = true;
    all.fontId = 1;
    all.height = 300;
    all.color = Rgba{10, 200, 30, 255};
    all.maxLength = 40;
    all.layout = EditText::Layout{2, 40, 60, -20, 30};
    all.variable = "_root.score";
    all.text = "<p align=\"center\"><font face=\"Serif\">Score <b>12</b></font></p>";
    mv.defineEditText(2, all);
    // The first argument is the id of the field defined just above.
    mv.csmTextSettings(2, 1, 1, 0.25f, 0.5f);
    EditText plain;
    plain.xMax = 1000;
    plain.yMax = 300;
    plain.readOnly = true;
    plain.fontId = 9; // undefined
    plain.text = "plain";
    mv.defineEditText(3, plain);
    PlaceObject a;
    a.depth = 1;
    a.characterId = 2;
    a.name = "score_field";
    mv.placeObject2(a);
    PlaceObject b;
    b.depth = 2;
    b.characterId = 3;
    mv.placeObject2(b);
    mv.showFrame();
    mv.end();
    return {{"edit_text_fields.swf", mv.build(false)}};
}

} // namespace qxtools::swf
