// Writes the current group of an attribute container, with its subgroups, as one XML element.
#pragma once

#include "IAttributes.h"
#include "IXMLWriter.h"

#include <boost/intrusive_ptr.hpp>

namespace zorvik::io {

class CAttributesXMLWriter {
public:
    // The element name is not copied; null means "attributes".
    CAttributesXMLWriter(IXMLWriter* writer, bool writeHeader, const wchar_t* elementName = nullptr);
    virtual ~CAttributesXMLWriter() = default;

    // Always true; the container's current group is the same afterwards.
    virtual bool write(IAttributes* attributes);

private:
    void writeGroupStart(IAttributes* attributes);
    void writeGroupEnd(IAttributes* attributes);

    boost::intrusive_ptr<IXMLWriter> m_writer;
    bool m_writeHeader;
    const wchar_t* m_elementName;
};

} // namespace zorvik::io
