/*
 * Copies ActionScript 1/2 records from a stream into a buffer's shared bytes and hands buffers to
 * the installed runner. Reading finds record boundaries without decoding any action. The runner is
 * one pointer for the whole process, so setting it affects every buffer executed afterwards.
 */
#include "swfplayer/action_buffer.h"

#include "swfplayer/stream.h"

namespace swfplayer {

namespace {
action_runner s_action_runner = nullptr;
} // namespace

void set_action_runner(action_runner runner) { s_action_runner = runner; }

action_runner get_action_runner() { return s_action_runner; }

void action_buffer::execute(as_environment* env) {
    if (s_action_runner) s_action_runner(this, env);
}

void action_buffer::read(stream* in) {
    membuf& bytes = m_shared->m_buffer;
    int position = in->get_position();
    bool in_tag = in->open_tag_count() > 0;
    int tag_end = in_tag ? in->get_tag_end_position() : position;
    if (tag_end > position) bytes.set_capacity(bytes.size() + tag_end - position);
    m_source_pos = position + (in->is_compressed_body() ? 8 : 0);

    // Outside a tag there is no known end, so only a zero code stops the loop.
    unsigned char data[256];
    for (;;) {
        if (in_tag && in->get_position() >= tag_end) {
            bytes.append(static_cast<unsigned char>(0));
            break;
        }
        unsigned char code = in->read_u8();
        bytes.append(code);
        if (code == 0) break;
        if (code < 0x80) continue;
        // Codes from 0x80 up carry a 16-bit length, stored low byte first: 0x0105 is appended as
        // 05 01, then 261 bytes follow in chunks of 256 and 5.
        int length = in->read_u16();
        bytes.append(static_cast<unsigned char>(length & 0xFF));
        bytes.append(static_cast<unsigned char>(length >> 8));
        while (length > 0) {
            int chunk = length < static_cast<int>(sizeof(data)) ? length : static_cast<int>(sizeof(data));
            int got = in->read_bytes(data, chunk);
            // Bytes past the tag's end are not there: the record is padded with zeros.
            for (int i = got; i < chunk; i++) data[i] = 0;
            bytes.append(data, chunk);
            length -= chunk;
        }
    }
}

} // namespace swfplayer
