/*
 * Drives a menu movie without a screen and turns each call that comes back from it into a line of
 * text, so a test can compare plain strings. Step and Touch feed time and cursor records to the
 * base class, and the overridden natives and listener methods append to m_log in the order they
 * are called. Their answers come from the public maps, sets and flags, which the test fills in
 * before it steps the movie.
 */
#include "menufx/MenuHarness.h"

#include "swfplayer/as_value.h"

#include <cstdio>

namespace {

// A std::string must not be built from a null pointer, so null is logged as a word.
std::string orNull(const char* text) { return text ? text : "null"; }

// %g keeps six significant digits and drops trailing zeros: 34.0 is logged as "34" and 0.5 as
// "0.5".
std::string number(double n) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", n);
    return buffer;
}

std::string valueText(const swfplayer::as_value& v) {
    if (v.is_undefined()) return "undefined";
    if (v.is_object()) return v.is_null() ? "null" : "object";
    if (v.is_number()) return number(v.to_number());
    if (v.is_bool()) return v.to_bool() ? "true" : "false";
    return v.to_string();
}

} // namespace

// Only the harness that finds no context becomes the owner; one made while the layer is up leaves
// it running when it goes.
MenuHarness::MenuHarness() {
    if (!RenderFX::GetContext()) {
        RenderFX::Initialize(InitRecord());
        m_ownsLayer = true;
        // Shutdown emptied the native table: this object's natives come back.
        RegisterNatives();
    }
}

// Unload comes first, so the movie is released while the context and render handler still exist.
MenuHarness::~MenuHarness() {
    Unload();
    if (m_ownsLayer) RenderFX::Shutdown();
}

bool MenuHarness::LoadMovie(const std::string& path) { return Load(path.c_str()) != nullptr; }

void MenuHarness::Step(int frames, int frameMs) {
    for (int i = 0; i < frames; i++) Update(frameMs, 0);
}

void MenuHarness::Touch(float x, float y, bool down, int index, float angle) {
    Cursor cursor;
    cursor.x = x;
    cursor.y = y;
    cursor.angle = angle;
    cursor.down = down ? 1 : 0;
    UpdateCursor(cursor, index);
}

std::vector<std::string> MenuHarness::TakeLog() {
    std::vector<std::string> out;
    out.swap(m_log);
    return out;
}

const char* MenuHarness::EventName(int type) {
    static const char* const names[] = {"focus_in", "focus_out", "clicked", "unused", "press", "moved",
                                        "release", "release_outside", "roll_over", "roll_out", "drag_over", "drag_out"};
    // The type is the index into names, so the table's order and the 12 must change together with
    // the event numbers.
    return type >= 0 && type < 12 ? names[type] : "unknown";
}

bool MenuHarness::playSound(const SoundRequest& request) {
    m_log.push_back("playSound " + orNull(request.name) + " " + number(request.value) + " " +
                    (request.loop ? "true" : "false"));
    return soundAnswer;
}

bool MenuHarness::stopSound(const SoundRequest& request) {
    m_log.push_back("stopSound " + orNull(request.name));
    return soundAnswer;
}

// The group is logged but plays no part in the lookup. The returned pointer belongs to the entry
// in strings, so it is good only until that entry is changed or removed.
const char* MenuHarness::getString(const char* group, const char* id) {
    m_log.push_back("getString " + orNull(group) + " " + orNull(id));
    auto it = id ? strings.find(id) : strings.end();
    return it == strings.end() ? nullptr : it->second.c_str();
}

bool MenuHarness::setLanguage(const char* language) {
    m_log.push_back("setLanguage " + orNull(language));
    return language && languages.count(language) > 0;
}

int MenuHarness::getKeyState(const KeyState& state) {
    m_log.push_back("getKeyState " + std::to_string(state.a) + " " + std::to_string(state.b));
    return keyStateAnswer;
}

bool MenuHarness::getGameData(const char* name, const swfplayer::as_value& value) {
    m_log.push_back("getGameData " + orNull(name) + " " + valueText(value));
    return true;
}

bool MenuHarness::setGameData(const char* name, const swfplayer::as_value& value) {
    m_log.push_back("setGameData " + orNull(name) + " " + valueText(value));
    return true;
}

// A missing name leaves two blanks in a row: type 4 without a name on controller 0 gives "press
// c0".
void MenuHarness::OnEvent(RenderFXEvent& event) {
    m_log.push_back(std::string(EventName(event.type)) + " " + (event.name ? event.name : "") + " c" +
                    std::to_string(event.controller));
    if (handledTypes.count(event.type)) event.handled = true;
}

void MenuHarness::OnFSCommand(const char* command, const char* arguments) {
    m_log.push_back("fscommand " + orNull(command) + "|" + orNull(arguments));
}

bool MenuHarness::AcceptEvent(RenderFXEvent& event) { return refusedTypes.count(event.type) == 0; }
