/*
 * Builds the tag bodies of the two button forms and of button sounds, and wraps them in small
 * movies that serve as loader seeds. Both button builders write their records through writeRecord
 * and close their action lists through endedActions. In the seed movies the shape is character 1,
 * the button is character 2 and the sound, where there is one, is 9. The broken seeds come from
 * valid bodies with offsets overwritten, or from odd ids and counts.
 */
#include "swf/SwfButtons.h"

#include "swf/SwfMovie.h"

namespace qxtools::swf {

namespace {

void writeRecord(SwfBuffer& b, const ButtonRecord& r, bool button2) {
    // Only the four state bits are taken from the caller. The bits for filters and blend mode are
    // set from the fields themselves, so they agree with the bytes written below.
    int flags = r.flags & 0x0F;
    if (button2 && r.emptyFilterList) flags |= 0x10;
    if (button2 && r.blendMode) flags |= 0x20;
    b.u8(static_cast<unsigned>(flags));
    b.u16(static_cast<unsigned>(r.characterId));
    b.u16(static_cast<unsigned>(r.layer));
    b.matrix(r.matrix);
    // A DefineButton record ends after its matrix.
    if (!button2) return;
    b.cxform(r.cxform, true);
    if (r.emptyFilterList) b.u8(0);
    if (r.blendMode) b.u8(static_cast<unsigned>(*r.blendMode));
}

// An empty list becomes a single end action, and a list whose last byte is already 0 gets no
// second one.
std::vector<std::uint8_t> endedActions(std::vector<std::uint8_t> actions) {
    if (actions.empty() || actions.back() != 0) actions.push_back(0);
    return actions;
}

} // namespace

std::vector<std::uint8_t> defineButton2Body(int id, const std::vector<ButtonRecord>& records,
                                            const std::vector<ButtonAction>& actions, bool trackAsMenu) {
    // The records go into a buffer of their own because the action offset, written ahead of them,
    // depends on their size.
    SwfBuffer recordBytes;
    for (const ButtonRecord& r : records) writeRecord(recordBytes, r, true);
    // A flags byte of 0 closes the record list, so a record needs at least one flag set to be read
    // as a record.
    recordBytes.u8(0);
    SwfBuffer b;
    b.u16(static_cast<unsigned>(id));
    b.u8(trackAsMenu ? 1 : 0);
    // The offset counts from its own first byte: 2 for the field plus the records with their
    // closing byte, so 10 bytes of records give 12.
    b.u16(actions.empty() ? 0 : static_cast<unsigned>(2 + recordBytes.size()));
    b.raw(recordBytes.bytes());
    for (std::size_t i = 0; i < actions.size(); i++) {
        const std::vector<std::uint8_t> body = endedActions(actions[i].actions);
        // Distance to the next action record: 2 bytes of offset, 2 of conditions and the body. A
        // 9-byte body gives 13.
        b.u16(i + 1 == actions.size() ? 0 : static_cast<unsigned>(4 + body.size()));
        b.u16(actions[i].conditions);
        b.raw(body);
    }
    return b.bytes();
}

std::vector<std::uint8_t> defineButtonBody(int id, const std::vector<ButtonRecord>& records,
                                           const std::vector<std::uint8_t>& actions) {
    SwfBuffer b;
    b.u16(static_cast<unsigned>(id));
    for (const ButtonRecord& r : records) writeRecord(b, r, false);
    b.u8(0);
    b.raw(endedActions(actions));
    return b.bytes();
}

std::vector<std::uint8_t> defineButtonSoundBody(int buttonId, const std::array<ButtonSoundEntry, 4>& entries) {
    SwfBuffer b;
    b.u16(static_cast<unsigned>(buttonId));
    for (const ButtonSoundEntry& e : entries) {
        b.u16(static_cast<unsigned>(e.soundId));
        if (e.soundId == 0) continue;
        // A count alone also sets the envelope flag, so a count can be written with no points
        // behind it.
        const bool envelope = !e.envelope.empty() || e.envelopeCount;
        unsigned flags = 0;
        if (e.stop) flags |= 0x20;
        if (e.noRestart) flags |= 0x10;
        if (envelope) flags |= 0x08;
        if (e.loops) flags |= 0x04;
        if (e.outPoint) flags |= 0x02;
        if (e.inPoint) flags |= 0x01;
        b.u8(flags);
        // The optional fields follow in the order of their flag bits, from 0x01 up to 0x08.
        if (e.inPoint) b.u32(*e.inPoint);
        if (e.outPoint) b.u32(*e.outPoint);
        if (e.loops) b.u16(static_cast<unsigned>(*e.loops));
        if (envelope) {
            b.u8(static_cast<unsigned>(e.envelopeCount ? *e.envelopeCount : static_cast<int>(e.envelope.size())));
            for (const auto& point : e.envelope) {
                b.u32(point[0]);
                b.u16(point[1]);
                b.u16(point[2]);
            }
        }
    }
    return b.bytes();
}

std::vector<std::pair<std::string, std::vector<std::uint8_t>>> buttonSeeds() {
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> seeds;
    // The actions push a string and trace it.
    const std::vector<std::uint8_t> trace = {0x96, 0x04, 0x00, 0x00, 'o', 'k', 0x00, 0x26, 0x00};
    Matrix scaled;
    scaled.hasScale = true;
    scaled.scaleX = 2;
    scaled.scaleY = 0.5;
    scaled.translateX = 200;
    // The two records share the four states: one for up and hit area, one for over and down with
    // the DefineButton2 extras.
    ButtonRecord up{0x01 | 0x08, 1, 1, Matrix(), CxForm(), false, {}};
    ButtonRecord over{0x02 | 0x04, 1, 2, scaled, CxForm(), true, 3};

    const auto movie = [](const std::vector<std::uint8_t>& button, int tagType,
                          const std::vector<std::uint8_t>& sound) {
        Movie m;
        m.defineShapeRect(1, ShapeRect{0, 800, 0, 800, {255, 0, 0, 255}});
        m.raw(tagType, button);
        if (!sound.empty()) {
            m.defineSound(9, 3, 0, false, false, 4, {0, 0, 0, 0});
            // Tag 17 goes after the button and the sound, since it names both by id.
            m.raw(17, sound);
        }
        PlaceObject place;
        place.characterId = 2;
        place.name = "button";
        m.placeObject2(place);
        m.showFrame();
        m.end();
        return m.build(false);
    };

    ButtonSoundEntry press;
    press.soundId = 9;
    press.loops = 2;
    press.inPoint = 10;
    press.outPoint = 20;
    press.envelope = {{0, 100, 200}, {44, 300, 400}};
    ButtonSoundEntry release;
    release.soundId = 9;
    release.stop = true;
    const std::array<ButtonSoundEntry, 4> sounds = {ButtonSoundEntry(), ButtonSoundEntry(), press, release};

    seeds.push_back({"button_define_button.swf", movie(defineButtonBody(2, {up}, trace), 7, {})});
    // 65u << 9 puts key code 65 into bits 9 to 15, which makes the conditions 0x8200.
    seeds.push_back({"button_define_button2.swf",
                     movie(defineButton2Body(2, {up, over}, {{0x04, trace}, {65u << 9, trace}, {16u << 9, trace}}, true),
                           34, defineButtonSoundBody(2, sounds))});

    // Broken: an action offset past the tag, an unknown character, a next offset past the tag and
    // an envelope count larger than the tag holds.
    std::vector<std::uint8_t> farOffset = defineButton2Body(2, {up}, {{0x08, trace}});
    // Bytes 0 and 1 hold the id, byte 2 the menu flag, and bytes 3 and 4 the action offset.
    farOffset[3] = 0xFF;
    farOffset[4] = 0xFF;
    ButtonRecord unknown = up;
    unknown.characterId = 999;
    std::vector<std::uint8_t> farNext = defineButton2Body(2, {unknown}, {{0x08, trace}, {0x04, trace}});
    ButtonSoundEntry longEnvelope = press;
    longEnvelope.envelopeCount = 200;
    seeds.push_back({"button_broken.swf",
                     movie(farOffset, 34, defineButtonSoundBody(2, {longEnvelope, ButtonSoundEntry(), press, release}))});
    // Counts back from the end over two action records of 4 + 9 bytes each, so 26 bytes before the
    // end lies the first record's next offset.
    const std::size_t firstNext = farNext.size() - 2 * (4 + trace.size());
    farNext[firstNext] = 0xF0;
    farNext[firstNext + 1] = 0xFF;
    seeds.push_back({"button_broken_next.swf", movie(farNext, 34, {})});
    // A button that shows itself.
    ButtonRecord self = up;
    // The same id is passed to defineButton2Body below, which makes the second record refer to its
    // own button.
    self.characterId = 2;
    seeds.push_back({"button_self.swf", movie(defineButton2Body(2, {up, self}, {}), 34, {})});
    return seeds;
}

} // namespace qxtools::swf
