// A small XML reader for the plain documents the player service and the game's data files use:
// elements, double-quoted attributes, element texts kept as written (no entity decoding, no
// character-set conversion), comments and declarations as comment nodes. The parser walks the
// buffer once without recursion, never reads past its end and refuses nesting deeper than
// XmlDocument::kMaxDepth.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace slim {

enum XmlNodeType : int32_t { kXmlDocument = 0, kXmlElement = 1, kXmlComment = 2 };

struct XmlAttribute {
    std::string name;
    std::string value;
};

// The position of a child search (findFirstChild / findNextChild).
using XmlIterator = size_t;

class XmlNode {
public:
    explicit XmlNode(int32_t type = kXmlElement, XmlNode* parent = nullptr) : m_type(type), m_parent(parent) {}
    virtual ~XmlNode();
    XmlNode(const XmlNode&) = delete;
    XmlNode& operator=(const XmlNode&) = delete;

    const std::string& getName() const { return m_name; }
    const std::string& getValue() const { return m_value; }
    void setName(std::string name) { m_name = std::move(name); }
    void setValue(std::string value) { m_value = std::move(value); }
    int32_t getType() const { return m_type; }
    XmlNode* getParent() const { return m_parent; }
    size_t getChildCount() const { return m_children.size(); }
    XmlNode* getChild(size_t index) const { return index < m_children.size() ? m_children[index].get() : nullptr; }
    size_t getAttributeCount() const { return m_attributes.size(); }
    XmlAttribute* getAttribute(size_t index) const {
        return index < m_attributes.size() ? m_attributes[index].get() : nullptr;
    }

    // The first child named exactly so, or null.
    XmlNode* findChild(const char* name) const;
    // Children with that name in document order; null at the end.
    XmlNode* findFirstChild(const char* name, XmlIterator& iterator) const;
    XmlNode* findNextChild(const char* name, XmlIterator& iterator) const;
    XmlAttribute* findAttribute(const char* name) const;

    // A new last child of type element or comment; null (and nothing added) for another type.
    XmlNode* addChild(const char* name, int32_t type = kXmlElement);
    XmlAttribute* addAttribute(const char* name, const char* value);
    void clearChild();
    void clearAttribute();

protected:
    std::string m_name;
    std::string m_value;
    int32_t m_type;
    std::vector<std::unique_ptr<XmlAttribute>> m_attributes;
    XmlNode* m_parent;
    std::vector<std::unique_ptr<XmlNode>> m_children;
};

class XmlDocument : public XmlNode {
public:
    // Deeper nesting fails the parse.
    static constexpr int32_t kMaxDepth = 512;

    XmlDocument() : XmlNode(kXmlDocument, nullptr) {}

    // 1 on success, 0 on failure. The previous children go first; a failed parse keeps the nodes
    // made before the failure. Buffers under 3 bytes and byte-order marks are refused.
    int32_t loadFromMemory(const char* buffer, size_t length);
    // 0 when the file cannot be opened or read.
    int32_t loadFromFile(const char* path);
    int32_t parse(const char* buffer, size_t length);
};

}  // namespace slim
