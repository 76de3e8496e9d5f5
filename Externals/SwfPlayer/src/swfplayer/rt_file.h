// The player's file: an opaque handle with a table of plain functions, so the same readers run
// over an engine file, a read window around another file, or an inflater around another file.
#pragma once

#include "swfplayer/swfplayer_alloc.h"

namespace zorvik::io {
class IReadFile;
}

namespace swfplayer {

class membuf;

using rt_read_func = int (*)(void* dst, int bytes, void* data);
using rt_write_func = int (*)(const void* src, int bytes, void* data);
using rt_seek_func = int (*)(int position, void* data);
using rt_seek_to_end_func = int (*)(void* data);
using rt_tell_func = int (*)(const void* data);
using rt_get_eof_func = bool (*)(void* data);
using rt_close_func = int (*)(void* data);

class rt_file : public swfplayer_object {
public:
    enum { NO_ERROR = 0, OPEN_FAILED = 1 };

    rt_file(void* data, rt_read_func read, rt_write_func write, rt_seek_func seek, rt_seek_to_end_func seek_to_end,
            rt_tell_func tell, rt_get_eof_func get_eof, rt_close_func close);
    // Opens the path through the game's file opener (the mode is not used); on failure the handle
    // stays null and the error is OPEN_FAILED.
    rt_file(const char* path, const char* mode);
    // Binds an open engine file, taking over one reference of it.
    explicit rt_file(zorvik::io::IReadFile* file);
    rt_file(const rt_file&) = delete;
    rt_file& operator=(const rt_file&) = delete;
    // Closes.
    ~rt_file();

    int read(void* dst, int bytes);
    int read_bytes(void* dst, int bytes) { return read(dst, bytes); }
    int write(const void* src, int bytes);
    int seek(int position);
    int seek_to_end();
    int tell() const;
    bool get_eof();
    // Closes once; afterwards the record reads nothing.
    int close();

    int get_error() const { return m_error; }
    void* get_app_data() const { return m_data; }

    // Reads into the membuf's existing data from its start (bytes -1: its size); the membuf is
    // not resized. Returns the bytes read.
    int read_into(membuf& buffer, int bytes = -1);

private:
    void* m_data = nullptr;
    rt_read_func m_read = nullptr;
    rt_write_func m_write = nullptr;
    rt_seek_func m_seek = nullptr;
    rt_seek_to_end_func m_seek_to_end = nullptr;
    rt_tell_func m_tell = nullptr;
    rt_get_eof_func m_get_eof = nullptr;
    rt_close_func m_close = nullptr;
    int m_error = NO_ERROR;
};

// The game's opener: opens a path from the engine file system; null when it does not exist.
using game_file_opener = zorvik::io::IReadFile* (*)(const char* path);
void set_game_file_opener(game_file_opener opener);
game_file_opener get_game_file_opener();

// A 4096-byte read window over an open file (not owned; it stays open when the window closes).
rt_file* create_buffered_reader(rt_file* in);

// Inflates the zlib stream that starts at the file's current position (the file is not owned).
// It never delivers more than max_bytes inflated bytes (-1: no limit), and it stops with its
// error flag once it has inflated more than work_budget bytes in all (rewinds included; -1: none).
rt_file* create_inflater(rt_file* in, int max_bytes = -1, long long work_budget = -1);

} // namespace swfplayer
