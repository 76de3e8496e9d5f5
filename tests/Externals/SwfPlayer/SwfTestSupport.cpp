/*
 * Backs the player's file and log interfaces with memory, so tests need neither disk nor console.
 * makeMemoryFile wires the mem_ callbacks to one heap-allocated state, which they reach through
 * the void pointer and mem_close deletes. The log side shares one mutex-guarded line buffer: a
 * LogRecorder creates it and registers record, and its destructor unregisters before freeing it.
 * As the buffer is a single global pointer, only one recorder may be alive at a time.
 */
#include "SwfTestSupport.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace swftest {

namespace {

MemoryFileState* st(const void* data) { return static_cast<MemoryFileState*>(const_cast<void*>(data)); }

int mem_read(void* dst, int bytes, void* data) {
    MemoryFileState* s = st(data);
    s->reads++;
    int left = static_cast<int>(s->bytes.size()) - s->position;
    // Clamps to what is left, so a read past the end comes back short: with 5 bytes, position 3
    // and a request of 4, n is 2.
    int n = std::max(0, std::min(bytes, left));
    if (n > 0) std::memcpy(dst, s->bytes.data() + s->position, static_cast<std::size_t>(n));
    s->position += n;
    return n;
}
// Writes append (the cache-file writer's tests read the bytes back).
int mem_write(const void* src, int n, void* data) {
    MemoryFileState* s = st(data);
    const auto* b = static_cast<const std::uint8_t*>(src);
    s->bytes.insert(s->bytes.end(), b, b + n);
    // The position follows the append, so an earlier seek does not choose where a write lands.
    s->position = static_cast<int>(s->bytes.size());
    return n;
}
int mem_seek(int position, void* data) {
    MemoryFileState* s = st(data);
    s->seeks++;
    s->position = std::max(0, std::min(position, static_cast<int>(s->bytes.size())));
    return 0;
}
int mem_seek_to_end(void* data) {
    st(data)->position = static_cast<int>(st(data)->bytes.size());
    return 0;
}
int mem_tell(const void* data) { return st(data)->position; }
bool mem_eof(void* data) { return st(data)->position >= static_cast<int>(st(data)->bytes.size()); }
int mem_close(void* data) {
    delete st(data);
    return 0;
}

std::mutex s_mutex;
std::vector<LogRecorder::Line>* s_lines = nullptr;

void record(bool error, const char* text) {
    std::lock_guard<std::mutex> lock(s_mutex);
    // Lines that arrive while no recorder is alive are dropped.
    if (s_lines) s_lines->push_back({error, text});
}

} // namespace

swfplayer::rt_file* makeMemoryFile(std::vector<std::uint8_t> bytes, MemoryFileState** state) {
    auto* s = new MemoryFileState;
    s->bytes = std::move(bytes);
    // The caller gets a borrowed pointer, valid only until the file's close callback deletes the
    // state.
    if (state) *state = s;
    return new swfplayer::rt_file(s, mem_read, mem_write, mem_seek, mem_seek_to_end, mem_tell, mem_eof, mem_close);
}

zorvik::s32 StringReadFile::read(void* buffer, zorvik::u32 size) {
    zorvik::s32 left = static_cast<zorvik::s32>(m_data.size()) - m_pos;
    zorvik::s32 n = std::max(0, std::min(static_cast<zorvik::s32>(size), left));
    if (n > 0) std::memcpy(buffer, m_data.data() + m_pos, static_cast<std::size_t>(n));
    m_pos += n;
    return n;
}

bool StringReadFile::seek(zorvik::s32 pos, bool relative) {
    zorvik::s32 target = relative ? m_pos + pos : pos;
    // An out-of-range target fails and leaves the position alone, where mem_seek clamps instead;
    // the end itself is a valid target.
    if (target < 0 || target > static_cast<zorvik::s32>(m_data.size())) return false;
    m_pos = target;
    return true;
}

LogRecorder::LogRecorder() {
    std::lock_guard<std::mutex> lock(s_mutex);
    s_lines = new std::vector<Line>;
    swfplayer::set_log_callback(record);
}

LogRecorder::~LogRecorder() {
    swfplayer::set_log_callback(nullptr);
    std::lock_guard<std::mutex> lock(s_mutex);
    delete s_lines;
    s_lines = nullptr;
}

const std::vector<LogRecorder::Line>& LogRecorder::lines() const { return *s_lines; }

int LogRecorder::count(const std::string& fragment) const {
    std::lock_guard<std::mutex> lock(s_mutex);
    return static_cast<int>(std::count_if(s_lines->begin(), s_lines->end(),
                                          [&](const Line& l) { return l.text.find(fragment) != std::string::npos; }));
}

void LogRecorder::clear() {
    std::lock_guard<std::mutex> lock(s_mutex);
    s_lines->clear();
}

std::vector<std::uint8_t> bytesOf(const std::string& s) { return std::vector<std::uint8_t>(s.begin(), s.end()); }

} // namespace swftest
