/*
 * Runs one file interface over three kinds of source: an engine read file, a 4096-byte window
 * around another file, and a zlib inflater around another file. Each source is a record plus a set
 * of free functions, and the member functions pass the stored record to the matching function. The
 * wrappers can be stacked, since each reads its input through the same interface. A wrapper moves
 * the position of the file under it and doesn't own that file, so the inner file has to outlive
 * it. Closing releases the record and clears the table, after which reads give 0 and the
 * end-of-file test is true.
 */
#include "swfplayer/rt_file.h"

#include "swfplayer/log.h"
#include "swfplayer/membuf.h"

#include "IReadFile.h"

#include <zlib.h>

#include <atomic>
#include <cstring>

namespace swfplayer {

rt_file::rt_file(void* data, rt_read_func read, rt_write_func write, rt_seek_func seek,
                 rt_seek_to_end_func seek_to_end, rt_tell_func tell, rt_get_eof_func get_eof, rt_close_func close)
    : m_data(data), m_read(read), m_write(write), m_seek(seek), m_seek_to_end(seek_to_end), m_tell(tell),
      m_get_eof(get_eof), m_close(close) {}

rt_file::~rt_file() { close(); }

// The result is forced into 0 to bytes whatever the source function returns, so callers can add it
// to an offset without testing for negative values.
int rt_file::read(void* dst, int bytes) {
    if (!m_read || bytes <= 0) return 0;
    int got = m_read(dst, bytes, m_data);
    return got < 0 ? 0 : (got > bytes ? bytes : got);
}

int rt_file::write(const void* src, int bytes) { return m_write && bytes > 0 ? m_write(src, bytes, m_data) : 0; }

int rt_file::seek(int position) { return m_seek ? m_seek(position, m_data) : -1; }

int rt_file::seek_to_end() { return m_seek_to_end ? m_seek_to_end(m_data) : -1; }

int rt_file::tell() const { return m_tell ? m_tell(m_data) : 0; }

bool rt_file::get_eof() { return m_get_eof ? m_get_eof(m_data) : true; }

// Clearing the table makes a second close return 0 without calling the source again, so the
// destructor can follow an explicit close. The error code is left as it was.
int rt_file::close() {
    int result = 0;
    if (m_close) result = m_close(m_data);
    m_data = nullptr;
    m_read = nullptr;
    m_write = nullptr;
    m_seek = nullptr;
    m_seek_to_end = nullptr;
    m_tell = nullptr;
    m_get_eof = nullptr;
    m_close = nullptr;
    return result;
}

int rt_file::read_into(membuf& buffer, int bytes) {
    // A negative count or one larger than the buffer means the whole buffer, so the reads can't
    // run past its end.
    if (bytes < 0 || bytes > buffer.size()) bytes = buffer.size();
    int offset = 0;
    while (!get_eof() && offset < bytes) {
        int got = read(buffer.data() + offset, bytes - offset);
        // An empty read has to end the loop as well: an inflater that has failed returns 0 bytes
        // while its end-of-file test can still be false, and the loop would otherwise never
        // finish.
        if (m_error != NO_ERROR || got < 1) break;
        offset += got;
    }
    return offset;
}

// Engine read files.

namespace {

// Atomic, so the opener can be set on one thread while another opens a file.
std::atomic<game_file_opener> s_opener{nullptr};

// The const is cast away because the tell functions receive a const record, while the other
// functions need a mutable one.
zorvik::io::IReadFile* engine(const void* data) {
    return static_cast<zorvik::io::IReadFile*>(const_cast<void*>(data));
}

int engine_read(void* dst, int bytes, void* data) {
    int got = engine(data)->read(dst, static_cast<zorvik::u32>(bytes));
    return got < 0 ? 0 : got;
}

int engine_write(const void*, int, void*) { return 0; }

int engine_seek(int position, void* data) {
    engine(data)->seek(position);
    return 0;
}

int engine_seek_to_end(void* data) {
    engine(data)->seek(engine(data)->getSize());
    return 0;
}

int engine_tell(const void* data) { return engine(data)->getPos(); }

bool engine_get_eof(void* data) { return engine(data)->getPos() >= engine(data)->getSize(); }

int engine_close(void* data) {
    // Gives up the one reference the handle took over when it was built; the engine file may live
    // on through other references.
    engine(data)->drop();
    return 0;
}

} // namespace

void set_game_file_opener(game_file_opener opener) { s_opener.store(opener); }

game_file_opener get_game_file_opener() { return s_opener.load(); }

rt_file::rt_file(const char* path, const char* mode) {
    // The error is set first and cleared only once the table is filled, so a missing opener, a
    // null path and a failed open all leave OPEN_FAILED with an empty table.
    m_error = OPEN_FAILED;
    // Loaded once into a local, so the pointer tested is also the pointer called.
    game_file_opener opener = s_opener.load();
    zorvik::io::IReadFile* file = opener && path ? opener(path) : nullptr;
    if (file) {
        m_data = file;
        m_read = engine_read;
        m_write = engine_write;
        m_seek = engine_seek;
        m_seek_to_end = engine_seek_to_end;
        m_tell = engine_tell;
        m_get_eof = engine_get_eof;
        m_close = engine_close;
        m_error = NO_ERROR;
    }
}

rt_file::rt_file(zorvik::io::IReadFile* file) {
    m_error = OPEN_FAILED;
    if (file) {
        m_data = file;
        m_read = engine_read;
        m_write = engine_write;
        m_seek = engine_seek;
        m_seek_to_end = engine_seek_to_end;
        m_tell = engine_tell;
        m_get_eof = engine_get_eof;
        m_close = engine_close;
        m_error = NO_ERROR;
    }
}

// The read window.

namespace {

constexpr int WINDOW_SIZE = 4096;

// The window holds offset + bytes_left bytes, starting at window_position in the wrapped file.
// That file's own position is at the end of the held bytes, ahead of the reader, so other code
// must not move it while the window is in use.
struct read_window : swfplayer_object {
    rt_file* in;
    unsigned char window[WINDOW_SIZE];
    int window_position;
    int bytes_left;
    int offset;
};

read_window* rw(const void* data) { return static_cast<read_window*>(const_cast<void*>(data)); }

int window_read(void* dst, int bytes, void* data) {
    read_window* w = rw(data);
    unsigned char* out = static_cast<unsigned char*>(dst);
    int total = 0;
    while (bytes > 0) {
        if (w->bytes_left == 0) {
            // The position has to be taken before the read, which moves the wrapped file past the
            // block.
            w->window_position = w->in->tell();
            w->bytes_left = w->in->read(w->window, WINDOW_SIZE);
            w->offset = 0;
            if (w->bytes_left <= 0) {
                w->bytes_left = 0;
                break;
            }
        }
        int count = bytes < w->bytes_left ? bytes : w->bytes_left;
        std::memcpy(out + total, w->window + w->offset, static_cast<std::size_t>(count));
        w->offset += count;
        w->bytes_left -= count;
        total += count;
        bytes -= count;
    }
    return total;
}

int window_write(const void*, int, void*) { return 0; }

int window_seek(int position, void* data) {
    read_window* w = rw(data);
    if (w->bytes_left == 0 && w->offset == 0) {
        w->in->seek(position);
        w->window_position = w->in->tell();
        return w->window_position;
    }
    // Computed in 64 bits so that a window near the top of the int range can't overflow the sum.
    long long held_end = static_cast<long long>(w->window_position) + w->offset + w->bytes_left;
    // A target inside the held bytes only moves the offset. With a window at 8192 holding 4096
    // bytes, a seek to 8200 gives offset 8 and 4088 bytes left. The end itself, 12288, also
    // counts: it leaves 0 bytes, and the next read refills from there.
    if (position >= w->window_position && position <= held_end) {
        int held = w->offset + w->bytes_left;
        w->offset = position - w->window_position;
        w->bytes_left = held - w->offset;
        return position;
    }
    w->in->seek(position);
    w->bytes_left = 0;
    w->offset = 0;
    w->window_position = w->in->tell();
    return w->window_position;
}

int window_seek_to_end(void* data) {
    read_window* w = rw(data);
    w->in->seek_to_end();
    w->window_position = w->in->tell();
    w->bytes_left = 0;
    w->offset = 0;
    return 0;
}

int window_tell(const void* data) { return rw(data)->window_position + rw(data)->offset; }

// Both tests are needed, because the wrapped file reaches its end as soon as the last block is
// loaded, while the reader may still have bytes to take from the window.
bool window_get_eof(void* data) { return rw(data)->in->get_eof() && rw(data)->bytes_left == 0; }

// The wrapped file stays where the last refill left it, which can be beyond what the reader
// consumed.
int window_close(void* data) {
    delete rw(data);
    return 0;
}

} // namespace

rt_file* create_buffered_reader(rt_file* in) {
    read_window* w = new read_window;
    w->in = in;
    // Positions are those of the wrapped file, not counted from where the window was created.
    w->window_position = in ? in->tell() : 0;
    w->bytes_left = 0;
    w->offset = 0;
    return new rt_file(w, window_read, window_write, window_seek, window_seek_to_end, window_tell, window_get_eof,
                       window_close);
}

// The inflater.

namespace {

constexpr int INFLATE_BLOCK = 4096;

// logical_position counts inflated bytes from the start of the stream, while initial_position is
// where the compressed data begins in the wrapped file. work_done keeps growing across rewinds;
// logical_position restarts at 0.
struct inflater : swfplayer_object {
    rt_file* in;
    z_stream zstream;
    int initial_position;
    int logical_position;
    bool at_eof;
    unsigned char input[INFLATE_BLOCK];
    int error;
    int max_bytes;
    long long work_done;
    long long work_budget;
};

inflater* inf(const void* data) { return static_cast<inflater*>(const_cast<void*>(data)); }

void reset_stream_buffers(inflater* z) {
    z->zstream.next_in = nullptr;
    z->zstream.avail_in = 0;
    z->zstream.next_out = nullptr;
    z->zstream.avail_out = 0;
}

int inflater_read(void* dst, int bytes, void* data) {
    inflater* z = inf(data);
    if (z->error || z->at_eof) return 0;
    // Cuts the request to what the limit still allows: with max_bytes 10000 and 8192 delivered, a
    // request for 4096 becomes 1808.
    if (z->max_bytes >= 0 && bytes > z->max_bytes - z->logical_position) bytes = z->max_bytes - z->logical_position;
    if (bytes <= 0) return 0;

    z->zstream.next_out = static_cast<Bytef*>(dst);
    z->zstream.avail_out = static_cast<uInt>(bytes);
    do {
        // Input left from an earlier call is used up before the next block is loaded, since one
        // compressed block may fill several requests.
        if (z->zstream.avail_in == 0) {
            int got = z->in->read(z->input, INFLATE_BLOCK);
            if (got <= 0) break;
            z->zstream.next_in = z->input;
            z->zstream.avail_in = static_cast<uInt>(got);
        }
        int result = inflate(&z->zstream, Z_SYNC_FLUSH);
        if (result == Z_STREAM_END) {
            z->at_eof = true;
            break;
        }
        if (result != Z_OK) {
            z->error = 1;
            break;
        }
    } while (z->zstream.avail_out > 0);

    // Whatever zlib left unfilled is subtracted, so a stream that ends or fails midway still
    // delivers the bytes made before that point.
    int produced = bytes - static_cast<int>(z->zstream.avail_out);
    z->zstream.next_out = nullptr;
    z->zstream.avail_out = 0;
    z->logical_position += produced;
    z->work_done += produced;
    // The bytes of the call that crosses the budget are still returned; the error flag stops the
    // reads after it.
    if (z->work_budget >= 0 && z->work_done > z->work_budget && !z->error) {
        // Rewinds of a compressed body re-inflate from its start; this bounds the total work.
        log_error("swfplayer::inflater -- inflated more than %lld bytes, giving up\n", z->work_budget);
        z->error = 1;
    }
    return produced;
}

int inflater_write(const void*, int, void*) { return 0; }

int inflater_seek(int position, void* data) {
    inflater* z = inf(data);
    if (z->error) return z->logical_position;
    // A deflate stream can't be run backwards, so an earlier target restarts from the beginning.
    // Going from 9000 to 1000 resets zlib, returns the wrapped file to its starting position and
    // inflates 1000 bytes again. The buffered input must be dropped too, as it belongs to a later
    // part of the stream.
    if (position < z->logical_position) {
        z->at_eof = false;
        z->error = 0;
        if (inflateReset(&z->zstream) != Z_OK) z->error = 1;
        reset_stream_buffers(z);
        z->in->seek(z->initial_position);
        z->logical_position = 0;
    }
    unsigned char scratch[INFLATE_BLOCK];
    // Going forward means inflating and discarding: from 0 to 10000 takes steps of 4096, 4096 and
    // 1808. If the stream ends first, the returned position is short of the target.
    while (z->logical_position < position && !z->error) {
        int step = position - z->logical_position;
        if (step > INFLATE_BLOCK) step = INFLATE_BLOCK;
        if (inflater_read(scratch, step, data) <= 0) break;
    }
    return z->logical_position;
}

int inflater_seek_to_end(void* data) {
    inflater* z = inf(data);
    unsigned char scratch[INFLATE_BLOCK];
    while (!z->error) {
        // A short block means the end, the size limit or an error, so it ends the loop.
        if (inflater_read(scratch, INFLATE_BLOCK, data) < INFLATE_BLOCK) break;
    }
    return z->logical_position;
}

int inflater_tell(const void* data) { return inf(data)->logical_position; }

bool inflater_get_eof(void* data) {
    inflater* z = inf(data);
    return z->at_eof || (z->max_bytes >= 0 && z->logical_position >= z->max_bytes);
}

int inflater_close(void* data) {
    inflater* z = inf(data);
    // Leave the wrapped file right after the compressed bytes actually used.
    if (z->zstream.avail_in > 0) z->in->seek(z->in->tell() - static_cast<int>(z->zstream.avail_in));
    int result = inflateEnd(&z->zstream) != Z_OK ? 5 : 0;
    delete z;
    return result;
}

} // namespace

rt_file* create_inflater(rt_file* in, int max_bytes, long long work_budget) {
    inflater* z = new inflater;
    z->in = in;
    z->initial_position = in ? in->tell() : 0;
    z->logical_position = 0;
    z->at_eof = false;
    z->error = 0;
    z->max_bytes = max_bytes;
    z->work_done = 0;
    z->work_budget = work_budget;
    // Zeroed before inflateInit because zlib reads the allocator fields there, and null ones
    // select its default allocator.
    std::memset(&z->zstream, 0, sizeof(z->zstream));
    reset_stream_buffers(z);
    // A failed start still returns a handle; the error flag makes its reads give 0 bytes.
    if (inflateInit(&z->zstream) != Z_OK) z->error = 1;
    return new rt_file(z, inflater_read, inflater_write, inflater_seek, inflater_seek_to_end, inflater_tell,
                       inflater_get_eof, inflater_close);
}

} // namespace swfplayer
