#include "services/tracking/EventTemplates.h"

#include "IReadFile.h"
#include "IXMLReader.h"

#include <json/json.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sstream>

namespace kvot {

namespace {

// A whole decimal number in the int range (leading and trailing blanks allowed).
bool parseDecimal(const char* text, long& out) {
    if (!text) return false;
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (end == text || errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
    while (*end == ' ' || *end == '\t' || *end == '\r' || *end == '\n') ++end;
    if (*end) return false;
    out = v;
    return true;
}

Json::Value toJson(const EventValue& v) {
    switch (v.kind) {
    case EventValue::Kind::UInt: return Json::Value(static_cast<Json::UInt64>(v.u));
    case EventValue::Kind::Text: return Json::Value(v.text);
    case EventValue::Kind::Int: break;
    }
    return Json::Value(static_cast<Json::Int64>(v.i));
}

} // namespace

EventValue MakeEventValue(const char* text) {
    EventValue v;
    v.kind = EventValue::Kind::Text;
    if (text) v.text = text;
    return v;
}

EventValue MakeEventValue(const std::string& text) { return MakeEventValue(text.c_str()); }

bool ParseEventTemplates(const char* data, std::size_t size, std::map<int, EventTemplate>& out) {
    using namespace zorvik;
    if (!data || size == 0 || size > static_cast<std::size_t>(INT_MAX)) return false;
    io::IReadFile* file = io::createMemoryReadFile(data, static_cast<s32>(size), "eventParameters.xml", false);
    if (!file) return false;
    io::IXMLReaderUTF8* reader = io::createXMLReaderUTF8(file);
    if (!reader) {
        file->drop();
        return false;
    }
    int depth = 0;
    bool rootSeen = false;
    bool inTemplate = false;
    int templateId = 0;
    EventTemplate current;
    auto commit = [&] {
        if (inTemplate) out[templateId] = current;
        inTemplate = false;
    };
    while (reader->read()) {
        const io::E_XML_NODE_TYPE type = reader->getNodeType();
        // The reader ends an element written as empty with an end node of its own.
        if (type == io::EXN_ELEMENT) {
            if (depth == 0) {
                if (rootSeen) break; // only the first element is the root
                rootSeen = true;
            } else if (depth == 1) {
                long id = 0;
                inTemplate = parseDecimal(reader->getAttributeValue("id"), id);
                if (inTemplate) {
                    templateId = static_cast<int>(id);
                    current = EventTemplate();
                    const char* batchable = reader->getAttributeValue("batchable");
                    current.batchable = batchable && (std::string(batchable) == "true" || std::string(batchable) == "TRUE");
                    long batchSize = 0;
                    const char* sizeText = reader->getAttributeValue("batch_size");
                    if (parseDecimal(sizeText, batchSize) && batchSize > 0) {
                        current.batchSize = static_cast<int32_t>(batchSize);
                        current.batchSizeText = std::to_string(batchSize);
                    }
                }
            } else if (depth == 2 && inTemplate) {
                const char* name = reader->getNodeName();
                current.params.emplace_back(name ? name : "");
            }
            ++depth;
        } else if (type == io::EXN_ELEMENT_END) {
            if (depth > 0) --depth;
            if (depth == 1) commit();
            if (depth == 0 && rootSeen) break;
        }
    }
    commit();
    reader->drop();
    file->drop();
    return rootSeen;
}

std::string BuildEventText(int eventId, const EventTemplate& tmpl, const std::string& version,
                           const EventValue* values, int count) {
    Json::Value root(Json::objectValue);
    root["type"] = eventId;
    root["ts"] = "INSERT_TS_HERE";
    root["token"] = "INSERT_TOKEN_HERE";
    Json::Value data(Json::objectValue);
    data["ver"] = version;
    const std::size_t n = std::min<std::size_t>(tmpl.params.size(), kMaxEventValues);
    for (std::size_t k = 0; k < n; ++k)
        data[tmpl.params[k]] = (values && static_cast<int>(k) < count) ? toJson(values[k]) : Json::Value(0);
    if (tmpl.batchable) data["count"] = 0;
    root["data"] = data;
    std::ostringstream stream;
    stream << root << '\n';
    return stream.str();
}

} // namespace kvot
