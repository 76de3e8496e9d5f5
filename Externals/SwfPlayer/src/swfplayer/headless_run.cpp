#include "swfplayer/headless_run.h"

#include "swfplayer/as_native.h"
#include "swfplayer/display_dump.h"
#include "swfplayer/global_object.h"
#include "swfplayer/log.h"
#include "swfplayer/player.h"
#include "swfplayer/root.h"
#include "swfplayer/rt_file.h"

#include <cstdio>
#include <cstring>

namespace swfplayer {

namespace {

std::FILE* file(void* d) { return static_cast<std::FILE*>(d); }
int file_read(void* dst, int bytes, void* d) { return static_cast<int>(std::fread(dst, 1, bytes, file(d))); }
int file_write(const void*, int, void*) { return 0; }
int file_seek(int position, void* d) { return std::fseek(file(d), position, SEEK_SET); }
int file_seek_to_end(void* d) { return std::fseek(file(d), 0, SEEK_END); }
int file_tell(const void* d) { return static_cast<int>(std::ftell(file(const_cast<void*>(d)))); }
bool file_eof(void* d) { return std::feof(file(d)) != 0; }
int file_close(void* d) { return std::fclose(file(d)); }

headless_output* s_capture = nullptr;

void capture_log(bool is_error, const char* text) {
    if (!s_capture || !text) return;
    (is_error ? s_capture->errors : s_capture->trace) += text;
}

void capture_fscommand(character*, const char* command, const char* arguments) {
    if (!s_capture) return;
    s_capture->fscommands += std::string(command ? command : "") + "|" + (arguments ? arguments : "") + "\n";
    if (command && std::strcmp(command, "quit") == 0) s_capture->quit = true;
}

} // namespace

rt_file* open_stdio_file(const char* path) {
    std::FILE* f = path ? std::fopen(path, "rb") : nullptr;
    if (!f) return nullptr;
    return new rt_file(f, file_read, file_write, file_seek, file_seek_to_end, file_tell, file_eof, file_close);
}

headless_output run_movie_headless(const char* path, const headless_options& options) {
    headless_output out;
    headless_output* outer = s_capture;
    s_capture = &out;
    const log_callback old_log = get_log_callback();
    const fscommand_callback old_fscommand = get_fscommand_callback();
    const file_opener_callback old_opener = get_file_opener_callback();
    set_log_callback(capture_log);
    register_fscommand_callback(capture_fscommand);
    register_file_opener_callback(open_stdio_file);
    // The built-in methods, as the menu layer's initialisation fills them.
    if (!get_registered_native(BUILTIN_OBJECT_METHOD, rt_string("hasOwnProperty"), nullptr)) register_builtin_methods();
    {
        smart_ptr<player> p(new player);
        if (options.action_budget > 0) p->scripts().m_action_budget = options.action_budget;
        // The files movie content names are below the movie's own folder, as the menu layer has it.
        p->set_working_directory(player::folder_of(path).c_str());
        smart_ptr<root> r(p->load_file(path));
        if (r) {
            out.loaded = true;
            const float step = r->get_frame_time();
            for (int f = 1; f <= options.frames && !out.quit; f++) {
                r->advance(step, false);
                out.frames_run = f;
                const bool last = f == options.frames || out.quit;
                if (options.dump_every >= 0 && (last || (options.dump_every > 0 && f % options.dump_every == 0)))
                    out.dump += dump_root(r.get_ptr());
            }
        }
        r = nullptr;
        p = nullptr;
    }
    register_file_opener_callback(old_opener);
    register_fscommand_callback(old_fscommand);
    set_log_callback(old_log);
    s_capture = outer;
    return out;
}

} // namespace swfplayer
