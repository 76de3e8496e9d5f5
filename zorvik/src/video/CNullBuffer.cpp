#include "video/CNullBuffer.h"

namespace zorvik::video {

boost::intrusive_ptr<IBuffer> CNullBuffer::clone() {
    boost::intrusive_ptr<CNullBuffer> copy(new CNullBuffer(getType(), getUsage(), getSize(), getData(), false), false);
    // A clone of a clone shares the original's copy.
    copy->m_source = m_source ? m_source : boost::intrusive_ptr<IBuffer>(this);
    return copy;
}

} // namespace zorvik::video
