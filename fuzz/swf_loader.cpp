// Fuzz target: a movie definition reading an SWF file (plain or compressed), then the stream
// reader's bit, value, string and record readers over the same bytes.
#include "swfplayer/log.h"
#include "swfplayer/movie_def_impl.h"
#include "swfplayer/rt_file.h"
#include "swfplayer/rt_string.h"
#include "swfplayer/stream.h"
#include "swfplayer/swf_types.h"
#include "swfplayer/tag_loader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

struct memory {
    const std::uint8_t* data;
    int size;
    int position;
};

memory* mem(const void* d) { return static_cast<memory*>(const_cast<void*>(d)); }

int mem_read(void* dst, int bytes, void* d) {
    memory* m = mem(d);
    int n = std::max(0, std::min(bytes, m->size - m->position));
    if (n > 0) std::memcpy(dst, m->data + m->position, static_cast<std::size_t>(n));
    m->position += n;
    return n;
}
int mem_write(const void*, int, void*) { return 0; }
int mem_seek(int position, void* d) {
    mem(d)->position = std::max(0, std::min(position, mem(d)->size));
    return 0;
}
int mem_seek_to_end(void* d) {
    mem(d)->position = mem(d)->size;
    return 0;
}
int mem_tell(const void* d) { return mem(d)->position; }
bool mem_eof(void* d) { return mem(d)->position >= mem(d)->size; }
int mem_close(void* d) {
    delete mem(d);
    return 0;
}

swfplayer::rt_file* open(const std::uint8_t* data, std::size_t size) {
    return new swfplayer::rt_file(new memory{data, static_cast<int>(size), 0}, mem_read, mem_write, mem_seek,
                                  mem_seek_to_end, mem_tell, mem_eof, mem_close);
}

void quiet(bool, const char*) {}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace swfplayer;
    static bool once = [] {
        set_log_callback(quiet);
        register_standard_tag_loaders();
        return true;
    }();
    (void)once;

    movie_def_impl* def = new movie_def_impl(nullptr, 0, 1);
    def->add_ref();
    def->read(open(data, size));
    int frame = 0;
    def->find_frame_label("intro", &frame);
    for (int i = 0; i < def->get_frame_count() && i < 64; i++) def->frame_tags(i);
    def->find_export("icon");
    def->get_character_def(1);
    def->drop_ref();

    // The readers on their own, driven by the data.
    rt_file* f = open(data, size);
    {
        stream in(f, false);
        in.set_end_limit(static_cast<int>(size));
        for (int step = 0; step < 64 && in.get_position() < static_cast<int>(size); step++) {
            int op = in.read_u8() % 9;
            rt_string s;
            switch (op) {
            case 0: in.read_signed_bits(static_cast<int>(in.read_bits(6))); break;
            case 1: { matrix m; m.read(&in); matrix inv; inv.invert(m); rect r(0, 100, 0, 100); m.transform(&r); break; }
            case 2: { cxform c; c.read_rgba(&in); c.transform(rgba()); break; }
            case 3: { cxform c; c.read_rgb(&in); c.clamp(); break; }
            case 4: { rect r; r.read(&in); break; }
            case 5: in.read_zstring(&s); rt_string::utf8_to_upper(s); break;
            case 6: in.read_sized_string(&s); rt_string::utf8_substring(s, 1, 4); break;
            case 7: in.read_u30(); in.read_half(); in.read_f64(); break;
            default:
                in.enter_tag();
                in.read_u16();
                in.leave_tag();
                break;
            }
        }
    }
    delete f;
    return 0;
}
