// MovieClipLoader: puts another movie into a clip and tells listener objects how the load went
// ("onLoadStart" or "onLoadError" during loadClip, then "onLoadInit", "onLoadProgress" and
// "onLoadComplete" on the loader's next advance while it is in its root's advance list).
#pragma once

#include "swfplayer/array.h"
#include "swfplayer/as_object.h"
#include "swfplayer/listener.h"
#include "swfplayer/movie_definition_sub.h"

namespace swfplayer {

class character;

constexpr int AS_MOVIECLIP_LOADER = 36;

class as_mcloader : public as_object {
public:
    struct load_record {
        smart_ptr<movie_definition_sub> m_def;
        weak_ptr<character> m_target;
        weak_ptr<character> m_instance;
        bool m_made = false; // the first advance after loading has replaced the target
        int m_serial = 0;
    };

    explicit as_mcloader(player* p);
    ~as_mcloader() override;

    bool is(int class_id) const override { return class_id == AS_MOVIECLIP_LOADER || class_id == 0; }
    void advance(float delta_seconds) override;

    listener& get_listeners() { return m_listeners; }
    const array<load_record>& get_pending() const { return m_pending; }
    void add_pending(const load_record& record) { m_pending.push_back(record); }
    int next_serial() { return ++m_serial; }

private:
    listener m_listeners;
    array<load_record> m_pending;
    int m_serial = 0;
};

void as_global_mcloader_ctor(const fn_call& fn);
void as_mcloader_addlistener(const fn_call& fn);
void as_mcloader_removelistener(const fn_call& fn);
void as_mcloader_loadclip(const fn_call& fn);
void as_mcloader_unloadclip(const fn_call& fn);
void as_mcloader_getprogress(const fn_call& fn);

// The player's working directory joined with a path from movie content; false (with the refusal
// logged) for a path that may not be used (absolute, a drive prefix, "..").
bool content_path(player* p, const char* url, rt_string* out);

} // namespace swfplayer
