// Readers over engine read files.
#include "CXMLReadFileCallback.h"
#include "CXMLReaderImpl.h"
#include "IReadFile.h"

namespace zorvik::io {

namespace {

template <typename CharT, typename SuperClass>
SuperClass* createReader(IReadFile* file, E_TEXT_FORMAT targetFormat) {
    if (!file) return nullptr;
    auto* callback = new CXMLReadFileCallback(file);
    auto* reader = new CXMLReaderImpl<CharT, SuperClass>(targetFormat);
    // An unreadable input leaves a reader without text: its first read finds no node.
    reader->readFile(callback);
    delete callback;
    reader->initialize();
    return reader;
}

} // namespace

IXMLReader* createXMLReader(IReadFile* file) { return createReader<wchar_t, IXMLReader>(file, ETF_UTF32_LE); }

IXMLReaderUTF8* createXMLReaderUTF8(IReadFile* file) { return createReader<char, IXMLReaderUTF8>(file, ETF_UTF8); }

} // namespace zorvik::io
