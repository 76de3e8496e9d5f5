// Fills an attribute container from one XML element written by CAttributesXMLWriter.
#pragma once

#include "IAttributes.h"
#include "IXMLReader.h"

#include <boost/intrusive_ptr.hpp>

namespace zorvik::io {

class CAttributesXMLReader {
public:
    // The element name is not copied; null means "attributes".
    CAttributesXMLReader(IXMLReader* reader, bool readCurrentElementOnly, const wchar_t* elementName = nullptr);
    virtual ~CAttributesXMLReader() = default;

    // Clears the container, then reads up to the end of the container element. False only when
    // reading the current element only and the reader is not on the container element.
    virtual bool read(IAttributes* attributes);

private:
    void readElement(IAttributes* attributes);

    boost::intrusive_ptr<IXMLReader> m_reader;
    bool m_readCurrentElementOnly;
    const wchar_t* m_elementName;
};

} // namespace zorvik::io
