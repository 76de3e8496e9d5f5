// Growable byte buffer of the file code, the tag loaders and the action buffers.
#pragma once

namespace swfplayer {

class membuf {
public:
    membuf() = default;
    // Wraps memory it does not own (read-only).
    membuf(const void* data, int size);
    membuf(const membuf& o);
    membuf(membuf&& o) noexcept;
    membuf& operator=(const membuf& o);
    membuf& operator=(membuf&& o) noexcept;
    ~membuf();

    // 256 for a request of 0, otherwise the smallest multiple of 256 at or above it.
    static int capacity_for(int bytes);

    int size() const { return m_size; }
    int get_capacity() const { return m_capacity; }
    unsigned char* data() { return static_cast<unsigned char*>(m_data); }
    const unsigned char* data() const { return static_cast<const unsigned char*>(m_data); }
    bool is_read_only() const { return m_read_only; }

    // Sets the size, growing the capacity to capacity_for(size) when it does not fit.
    void resize(int new_size);
    // Sets the recorded capacity; reallocates only when it grows (old bytes kept).
    void set_capacity(int capacity);
    void append(const void* data, int bytes);
    void append(unsigned char byte);
    void clear();

private:
    void release();

    int m_size = 0;
    int m_capacity = 0;
    void* m_data = nullptr;
    bool m_read_only = false;
};

} // namespace swfplayer
