/*
 * Passes an XML reader's requests on to a read file, which it keeps referenced for its own
 * lifetime.
 */
#include "CXMLReadFileCallback.h"

#include "IReadFile.h"

namespace zorvik::io {

CXMLReadFileCallback::CXMLReadFileCallback(IReadFile* file) : m_file(file) {
    if (m_file) m_file->grab();
}

CXMLReadFileCallback::~CXMLReadFileCallback() {
    if (m_file) m_file->drop();
}

s32 CXMLReadFileCallback::read(void* buffer, s32 sizeToRead) {
    if (!m_file || sizeToRead <= 0) return 0;
    return m_file->read(buffer, static_cast<u32>(sizeToRead));
}

// Without a file, -1 makes the reader's readFile give up before allocating.
s32 CXMLReadFileCallback::getSize() const { return m_file ? m_file->getSize() : -1; }

} // namespace zorvik::io
