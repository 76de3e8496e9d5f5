// The player's sound output: one process-wide slot, which nothing in the game fills (the menus'
// sounds are played by the game). Movies with sound tags load and play without one.
#pragma once

namespace swfplayer {

class sound_handler {
public:
    enum format_type { FORMAT_RAW = 0, FORMAT_ADPCM = 1, FORMAT_MP3 = 2, FORMAT_UNCOMPRESSED = 3,
                       FORMAT_NELLYMOSER = 6 };

    virtual ~sound_handler() = default;
    // Sample data (or none for a stream sound) -> sound id.
    virtual int create_sound(const void* data, int byte_size, int sample_count, int format, int sample_rate,
                             bool stereo) = 0;
    // A sound file by path -> sound id, negative on failure.
    virtual int load_sound(const char* path) { return -1; }
    // Feeds more data to a stream sound.
    virtual void append_sound(int sound_id, const void* data, int byte_size) = 0;
    virtual void play_sound(int sound_id, int loop_count) = 0;
    virtual void set_volume(int sound_id, int volume) {}
    virtual void stop_sound(int sound_id) = 0;
    virtual void reserved_6() {}
    virtual void delete_sound(int sound_id) = 0;
    virtual void reserved_8() {}
    virtual void reserved_9() {}
    virtual void reserved_10() {}
    virtual void reserved_11() {}
    virtual void reserved_12() {}
    virtual bool is_open() { return true; }
    virtual void pause(int sound_id, int paused) {}
    virtual int get_position(int sound_id) { return 0; }
    // StopSounds of a script.
    virtual void stop_all_sounds() {}
};

void set_sound_handler(sound_handler* handler);
// The installed handler when it is ready, else null.
sound_handler* get_sound_handler();

} // namespace swfplayer
