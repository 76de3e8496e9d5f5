#include "PlayTestSupport.h"

#include "SwfTestSupport.h"

#include "swfplayer/action_buffer.h"
#include "swfplayer/as_environment.h"
#include "swfplayer/as_interpreter.h"
#include "swfplayer/movie_def_impl.h"
#include "swfplayer/tag_loader.h"

#include "swf/SwfActions.h"

#include <gtest/gtest.h>

#include <cstring>

namespace playtest {

using namespace swfplayer;

namespace {

std::vector<std::string>* g_marks = nullptr;

void run_test_actions(action_buffer* buffer, as_environment* env) {
    const unsigned char* a = buffer->data();
    const int size = buffer->size();
    for (int pc = 0; pc < size && a[pc] != 0;) {
        const int code = a[pc];
        const int length = code >= 0x80 && pc + 2 < size ? a[pc + 1] | (a[pc + 2] << 8) : 0;
        const unsigned char* body = a + pc + 3;
        if (code == 0x96 && length > 1 && body[0] == 0 && g_marks)
            g_marks->push_back(std::string(reinterpret_cast<const char*>(body + 1)));
        if (code == 0x81 && length == 2)
            if (character* target = env->get_target()) target->goto_frame(body[0] | (body[1] << 8));
        pc += code >= 0x80 ? 3 + length : 1;
    }
}

} // namespace

std::vector<std::uint8_t> mark(const std::string& text) {
    std::vector<std::uint8_t> r = {0x96, static_cast<std::uint8_t>(text.size() + 2), 0, 0};
    r.insert(r.end(), text.begin(), text.end());
    r.push_back(0);
    return r;
}

std::vector<std::uint8_t> gotoFrame(int frame) {
    return {0x81, 2, 0, static_cast<std::uint8_t>(frame & 0xFF), static_cast<std::uint8_t>(frame >> 8)};
}

std::vector<std::uint8_t> actions(const std::vector<std::vector<std::uint8_t>>& records) {
    std::vector<std::uint8_t> out;
    for (const std::vector<std::uint8_t>& r : records) out.insert(out.end(), r.begin(), r.end());
    out.push_back(0);
    return out;
}

ActionRecorder::ActionRecorder() {
    g_marks = new std::vector<std::string>;
    set_action_runner(run_test_actions);
}

ActionRecorder::~ActionRecorder() {
    set_action_runner(nullptr);
    delete g_marks;
    g_marks = nullptr;
}

std::vector<std::string> ActionRecorder::take() {
    std::vector<std::string> out;
    out.swap(*g_marks);
    return out;
}

PlayedMovie::PlayedMovie(const qxtools::swf::Movie& movie, swfplayer::player_context* context)
    : m_player(new swfplayer::player(context)) {
    register_standard_tag_loaders();
    smart_ptr<movie_def_impl> def(new movie_def_impl(m_player.get_ptr(), 0, 1));
    def->read(swftest::makeMemoryFile(movie.build(false)));
    m_root = def->make_root();
}

PlayedMovie::~PlayedMovie() {
    m_root = nullptr;
    m_player = nullptr;
}

void PlayedMovie::frame(int count) {
    for (int i = 0; i < count; i++) m_root->advance(m_root->get_frame_time(), false);
}

sprite_instance* PlayedMovie::child(const std::string& path) const {
    sprite_instance* at = clip();
    std::size_t start = 0;
    while (at && start <= path.size()) {
        const std::size_t dot = path.find('.', start);
        const std::string name = path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        character* ch = at->get_display_list().find_by_name(rt_string(name.c_str()));
        at = ch && ch->is(AS_SPRITE) ? static_cast<sprite_instance*>(ch) : nullptr;
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    return at;
}

std::vector<int> depths(sprite_instance* clip) {
    std::vector<int> out;
    const display_list& list = clip->get_display_list();
    for (int i = 0; i < list.size(); i++) out.push_back(list.get_character(i)->get_depth());
    return out;
}

as_value evalActions(as_environment* env, const std::string& text) {
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (!qxtools::swf::assembleActions(text, &bytes, &error)) {
        ADD_FAILURE() << error;
        return as_value();
    }
    bytes.push_back(0);
    action_buffer ab;
    ab.bytes().append(bytes.data(), static_cast<int>(bytes.size()));
    env->set_stack_size(0);
    execute(ab, env, 0, ab.size(), nullptr, with_stack(), false);
    as_value top = env->stack_size() > 0 ? env->top(0) : as_value();
    env->set_stack_size(0);
    return top;
}

void box_def::display(character* instance) {
    if (recording_handler* r = dynamic_cast<recording_handler*>(get_render_handler()))
        r->m_calls.push_back("draw " + std::string(instance->get_name().c_str()));
}

void recording_handler::begin_display(rgba, int vx, int vy, int vw, int vh, float x0, float x1, float y0, float y1) {
    m_calls.push_back("begin " + std::to_string(vx) + " " + std::to_string(vy) + " " + std::to_string(vw) + " " +
                      std::to_string(vh));
    m_corners[0] = x0;
    m_corners[1] = x1;
    m_corners[2] = y0;
    m_corners[3] = y1;
}

ScopedHandler::ScopedHandler() { set_render_handler(&handler); }
ScopedHandler::~ScopedHandler() { set_render_handler(nullptr); }

} // namespace playtest
