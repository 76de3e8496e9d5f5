#include "Online/SlimXml.h"

#include <cassert>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace slim {

namespace {

// The first occurrence of needle in [from, end), or null.
const char* Find(const char* from, const char* end, std::string_view needle) {
    if (needle.empty() || from >= end) return nullptr;
    const char* last = end - needle.size();
    for (const char* p = from; p <= last; ++p) {
        p = static_cast<const char*>(std::memchr(p, needle[0], static_cast<size_t>(last - p) + 1));
        if (!p) return nullptr;
        if (std::memcmp(p, needle.data(), needle.size()) == 0) return p;
    }
    return nullptr;
}

// Name and attributes of a start tag's text (between '<' and '>').
void ReadStartTag(XmlNode& node, std::string_view tag) {
    size_t nameEnd = tag.find_first_of(" />");
    if (nameEnd == std::string_view::npos) nameEnd = tag.size();
    node.setName(std::string(tag.substr(0, nameEnd)));
    if (nameEnd >= tag.size() || tag[nameEnd] != ' ') return;
    size_t at = nameEnd;
    while (at < tag.size()) {
        while (at < tag.size() && tag[at] == ' ') ++at;
        if (at >= tag.size() || tag[at] == '/' || tag[at] == '>') return;
        size_t end = tag.find_first_of(" /=>", at);
        if (end == std::string_view::npos) end = tag.size();
        std::string name(tag.substr(at, end - at));
        at = end;
        while (at < tag.size() && tag[at] == ' ') ++at;
        if (at < tag.size() && tag[at] == '=') ++at;
        while (at < tag.size() && tag[at] == ' ') ++at;
        // Only a double-quoted value is read; anything else ends the attributes of this tag.
        if (at >= tag.size() || tag[at] != '"') return;
        size_t close = tag.find('"', at + 1);
        if (close == std::string_view::npos) return;
        std::string value(tag.substr(at + 1, close - at - 1));
        node.addAttribute(name.c_str(), value.c_str());
        at = close + 1;
    }
}

}  // namespace

XmlNode::~XmlNode() {
    clearAttribute();
    clearChild();
}

XmlNode* XmlNode::findChild(const char* name) const {
    assert(name != NULL && "name != NULL");
    if (!name) return nullptr;
    for (const auto& child : m_children)
        if (child->m_name == name) return child.get();
    return nullptr;
}

XmlNode* XmlNode::findFirstChild(const char* name, XmlIterator& iterator) const {
    iterator = 0;
    return findNextChild(name, iterator);
}

XmlNode* XmlNode::findNextChild(const char* name, XmlIterator& iterator) const {
    assert(name != NULL && "name != NULL");
    if (!name) return nullptr;
    for (; iterator < m_children.size(); ++iterator) {
        if (m_children[iterator]->m_name == name) return m_children[iterator++].get();
    }
    return nullptr;
}

XmlAttribute* XmlNode::findAttribute(const char* name) const {
    assert(name != NULL && "name != NULL");
    if (!name) return nullptr;
    for (const auto& attribute : m_attributes)
        if (attribute->name == name) return attribute.get();
    return nullptr;
}

XmlNode* XmlNode::addChild(const char* name, int32_t type) {
    if (type != kXmlElement && type != kXmlComment) return nullptr;
    auto child = std::make_unique<XmlNode>(type, this);
    if (name) child->m_name = name;
    m_children.push_back(std::move(child));
    return m_children.back().get();
}

XmlAttribute* XmlNode::addAttribute(const char* name, const char* value) {
    auto attribute = std::make_unique<XmlAttribute>();
    if (name) attribute->name = name;
    if (value) attribute->value = value;
    m_attributes.push_back(std::move(attribute));
    return m_attributes.back().get();
}

void XmlNode::clearChild() {
    // Deep trees are taken apart level by level, so destruction needs no deep recursion.
    std::vector<std::unique_ptr<XmlNode>> pending = std::move(m_children);
    m_children.clear();
    while (!pending.empty()) {
        std::unique_ptr<XmlNode> node = std::move(pending.back());
        pending.pop_back();
        for (auto& child : node->m_children) pending.push_back(std::move(child));
        node->m_children.clear();
    }
}

void XmlNode::clearAttribute() { m_attributes.clear(); }

int32_t XmlDocument::loadFromMemory(const char* buffer, size_t length) {
    clearChild();
    if (!buffer || length < 3) return 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(buffer);
    if (bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) return 0;
    if ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF)) return 0;
    return parse(buffer, length);
}

int32_t XmlDocument::loadFromFile(const char* path) {
    assert(path != NULL && "filename != NULL");
    if (!path) return 0;
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return 0;
    std::string bytes;
    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
    if (size < 0 || std::fseek(file, 0, SEEK_SET) != 0) {
        std::fclose(file);
        return 0;
    }
    bytes.resize(static_cast<size_t>(size));
    size_t got = size > 0 ? std::fread(bytes.data(), 1, bytes.size(), file) : 0;
    std::fclose(file);
    if (got != bytes.size()) return 0;
    return loadFromMemory(bytes.data(), bytes.size());
}

int32_t XmlDocument::parse(const char* buffer, size_t length) {
    if (!buffer) return 0;
    const char* cursor = buffer;
    const char* const end = buffer + length;
    XmlNode* current = this;
    int32_t depth = 0;
    while (cursor < end) {
        const char* textStart = cursor;
        const char* open = static_cast<const char*>(std::memchr(cursor, '<', static_cast<size_t>(end - cursor)));
        if (!open) break;
        const char* tagStart = open + 1;
        const char* close;
        size_t after = static_cast<size_t>(end - tagStart);
        if (after >= 7 && std::memcmp(tagStart, "!--", 3) == 0) {
            const char* dashes = Find(tagStart + 3, end, "-->");
            if (!dashes) break;
            close = dashes + 2;
        } else {
            close = static_cast<const char*>(std::memchr(tagStart, '>', after));
            if (!close || close == tagStart) break;
        }
        cursor = close + 1;
        std::string_view tag(tagStart, static_cast<size_t>(close - tagStart));
        switch (tag[0]) {
        case '!':
            if (tag.size() < 5) return 0;
            current->addChild(nullptr, kXmlComment)->setValue(std::string(tag.substr(3, tag.size() - 5)));
            break;
        case '?':
            break;
        case '/':
            if (depth == 0) return 0;
            if (current->getChildCount() == 0)
                current->setValue(std::string(textStart, static_cast<size_t>(open - textStart)));
            current = current->getParent();
            --depth;
            break;
        default: {
            XmlNode* child = current->addChild(nullptr, kXmlElement);
            ReadStartTag(*child, tag);
            if (tag.back() != '/') {
                if (depth >= kMaxDepth) return 0;
                current = child;
                ++depth;
            }
            break;
        }
        }
    }
    return depth == 0 ? 1 : 0;
}

}  // namespace slim
