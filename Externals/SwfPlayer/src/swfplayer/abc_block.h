// The ActionScript 3 block of a DoABC tag. Here: the block's bytes as the tag carries them; their
// reading into classes and functions comes with the ActionScript 3 code.
#pragma once

#include "swfplayer/membuf.h"
#include "swfplayer/ref_counted.h"

namespace swfplayer {

class movie_definition_sub;
class player;
class stream;

class abc_block : public ref_counted {
public:
    explicit abc_block(player* p = nullptr);
    ~abc_block() override;

    // The rest of the tag.
    void read(stream* in, movie_definition_sub* m);
    const membuf& get_bytes() const { return m_bytes; }
    player* get_player() const;

private:
    weak_ptr<player> m_player;
    membuf m_bytes;
};

} // namespace swfplayer
