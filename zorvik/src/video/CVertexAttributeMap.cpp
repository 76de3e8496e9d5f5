/*
 * Builds a byte table that turns an attribute slot into the index of a record in a CVertexStreams,
 * taken from the records' own attributes or from slot and semantic byte pairs, with NoStream where
 * nothing matched.
 */
#include "video/CVertexAttributeMap.h"

#include "video/CVertexStreams.h"

#include <cstring>

namespace zorvik::video {

CVertexAttributeMap::CVertexAttributeMap(const CVertexStreams* streams) {
    std::memset(m_map, NoStream, sizeof(m_map));
    if (!streams) return;
    const SVertexStream* records = streams->getStreams();
    for (u32 i = 0; i < streams->getStreamCount(); ++i)
        if (records[i].Attribute < EVA_COUNT) m_map[records[i].Attribute] = static_cast<u8>(i);
}

CVertexAttributeMap::CVertexAttributeMap(const CVertexStreams* streams, const u8* pairs, u32 pairCount, bool sorted) {
    std::memset(m_map, NoStream, sizeof(m_map));
    if (streams) bind(streams, pairs, pairCount, sorted);
}

void CVertexAttributeMap::bind(const CVertexStreams* streams, const u8* pairs, u32 pairCount, bool sorted) {
    if (!streams || !pairs) return;
    u32 from = 0;
    for (u32 i = 0; i < pairCount; ++i) {
        const u8 slot = pairs[2 * i];
        const u8 semantic = pairs[2 * i + 1];
        // With sorted set, the search resumes at the last hit, so semantics must not descend;
        // restarting on the hit itself lets two slots share one stream.
        const u32 index = streams->findStream(semantic, sorted ? from : 0);
        if (index == streams->getStreamCount()) continue;
        if (slot < EVA_COUNT) m_map[slot] = static_cast<u8>(index);
        if (sorted) from = index;
    }
}

} // namespace zorvik::video
