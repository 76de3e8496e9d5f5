// The input of an XML reader, and its adaptor over an engine read file.
#pragma once

#include "zorvikTypes.h"

namespace zorvik::io {

class IReadFile;

// Where a reader takes its whole text from.
class IXMLReadCallback {
public:
    virtual ~IXMLReadCallback() = default;
    // Bytes read.
    virtual s32 read(void* buffer, s32 sizeToRead) = 0;
    // Input size in bytes.
    virtual s32 getSize() const = 0;
};

class CXMLReadFileCallback : public IXMLReadCallback {
public:
    // Keeps a reference to the file until destroyed.
    explicit CXMLReadFileCallback(IReadFile* file);
    ~CXMLReadFileCallback() override;
    CXMLReadFileCallback(const CXMLReadFileCallback&) = delete;
    CXMLReadFileCallback& operator=(const CXMLReadFileCallback&) = delete;

    s32 read(void* buffer, s32 sizeToRead) override;
    s32 getSize() const override;

private:
    IReadFile* m_file;
};

} // namespace zorvik::io
