#include "swfplayer/shape_definition.h"

#include "swfplayer/stream.h"

namespace swfplayer {

void shape_definition::read(stream* in, int tag_type, bool, movie_definition_sub*) {
    m_bound.read(in);
    if (tag_type == 83) {
        rect edge_bound;
        edge_bound.read(in);
        in->read_u8(); // stroke flags
    }
}

void morph_shape_definition::read(stream* in, int tag_type, bool, movie_definition_sub*) {
    m_bound.read(in);
    m_end_bound.read(in);
    if (tag_type == 84) {
        rect edge_bound;
        edge_bound.read(in);
        edge_bound.read(in);
        in->read_u8(); // stroke flags
    }
}

} // namespace swfplayer
