// A block of ActionScript 1/2 bytecode: bytes shared (counted by hand) by every handle that refers
// to them, with the table of interned strings the interpreter refers to.
#pragma once

#include "swfplayer/array.h"
#include "swfplayer/membuf.h"
#include "swfplayer/rt_string.h"
#include "swfplayer/swfplayer_alloc.h"

namespace swfplayer {

struct action_buffer_shared : swfplayer_object {
    membuf m_buffer;
    int m_ref_count = 1;
    array<const rt_string*> m_dictionary;
    // Where the ConstantPool strings start in the table and how many there are (literal strings
    // interned before the pool ran keep their entries below it).
    int m_pool_at = -1;
    int m_pool_base = 0;
    int m_pool_count = 0;
};

class action_buffer;
class as_environment;
class stream;

// Runs an action buffer in an environment: the interpreter installs itself here. Until one is
// installed, executing a buffer runs nothing (the clips' queues still fill and empty as they do).
using action_runner = void (*)(action_buffer* buffer, as_environment* env);
void set_action_runner(action_runner runner);
action_runner get_action_runner();

class action_buffer {
public:
    action_buffer() : m_shared(new action_buffer_shared) {}
    action_buffer(const action_buffer& o) : m_shared(o.m_shared), m_decl_dict_processed_at(o.m_decl_dict_processed_at),
                                            m_source_pos(o.m_source_pos) {
        m_shared->m_ref_count++;
    }
    ~action_buffer() { release(); }
    action_buffer& operator=(const action_buffer& o) {
        if (this == &o) return *this;
        o.m_shared->m_ref_count++;
        release();
        m_shared = o.m_shared;
        m_decl_dict_processed_at = o.m_decl_dict_processed_at;
        m_source_pos = o.m_source_pos;
        return *this;
    }

    // Appends the action records of the current tag up to and including the end action (0); a
    // list that reaches the tag's end without one is closed there with an end action.
    void read(stream* in);

    // Runs the actions in the environment through the installed runner.
    void execute(as_environment* env);

    // Same bytes (two handles of one block).
    bool shares_bytes_with(const action_buffer& o) const { return m_shared == o.m_shared; }
    const unsigned char* data() const { return m_shared->m_buffer.data(); }
    int size() const { return m_shared->m_buffer.size(); }
    membuf& bytes() { return m_shared->m_buffer; }
    array<const rt_string*>& dictionary() { return m_shared->m_dictionary; }
    action_buffer_shared* shared() const { return m_shared; }
    int get_source_pos() const { return m_source_pos; }
    void set_source_pos(int pos) { m_source_pos = pos; }
    int get_decl_dict_processed_at() const { return m_decl_dict_processed_at; }
    void set_decl_dict_processed_at(int pos) { m_decl_dict_processed_at = pos; }

private:
    void release() {
        if (--m_shared->m_ref_count == 0) delete m_shared;
        m_shared = nullptr;
    }

    action_buffer_shared* m_shared;
    int m_decl_dict_processed_at = -1;
    int m_source_pos = 0;
};

} // namespace swfplayer
