// A small XML reader for the plain documents the player service and the game's data files use:
// elements, double-quoted attributes, element texts kept as written (no entity decoding, no
// character-set conversion), comments and declarations as comment nodes. The parser walks the
// buffer once without recursion, never reads past its end and refuses nesting deeper than
// XmlDocument::kMaxDepth.
//
// A tree keeps its nodes, attributes and texts in blocks its root owns: a parse copies the text
// once and names, values and attributes are views into that copy, so it allocates little beyond
// the copy and a list per node with children or attributes. The views live as long as the tree.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace slim {

enum XmlNodeType : int32_t { kXmlDocument = 0, kXmlElement = 1, kXmlComment = 2 };

class XmlArena;

struct XmlAttribute {
    std::string_view name;
    std::string_view value;
};

// The position of a child search (findFirstChild / findNextChild).
using XmlIterator = size_t;

class XmlNode {
public:
    explicit XmlNode(int32_t type = kXmlElement, XmlNode* parent = nullptr);
    virtual ~XmlNode();
    XmlNode(const XmlNode&) = delete;
    XmlNode& operator=(const XmlNode&) = delete;

    std::string_view getName() const { return {m_nameData, m_nameSize}; }
    std::string_view getValue() const { return {m_valueData, m_valueSize}; }
    void setName(std::string name);
    void setValue(std::string value);
    int32_t getType() const { return m_type; }
    XmlNode* getParent() const { return m_parent; }
    size_t getChildCount() const { return m_childCount; }
    XmlNode* getChild(size_t index) const { return index < m_childCount ? m_children[index] : nullptr; }
    size_t getAttributeCount() const { return m_attributeCount; }
    XmlAttribute* getAttribute(size_t index) const {
        return index < m_attributeCount ? m_attributes[index] : nullptr;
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
    friend class XmlDocument;

    // The blocks of this node's tree, made on first use by the tree's root.
    XmlArena& arena();
    std::string_view keep(std::string_view text);
    XmlNode* makeNode(int32_t type);
    XmlAttribute* makeAttribute(std::string_view name, std::string_view value);
    // Appends to a list kept in the blocks (a full list moves to a block twice its size).
    template <class T>
    void append(T**& items, uint32_t& count, uint32_t& capacity, T* item);
    // The list becomes a copy of items [first, last).
    template <class T>
    void assign(T**& items, uint32_t& count, uint32_t& capacity, T* const* first, T* const* last);

    void setNameText(std::string_view text) {
        m_nameData = text.data();
        m_nameSize = static_cast<uint32_t>(text.size());
    }
    void setValueText(std::string_view text) {
        m_valueData = text.data();
        m_valueSize = static_cast<uint32_t>(text.size());
    }

    // Texts as pointer and length, the lengths side by side: a node stays small.
    const char* m_nameData = nullptr;
    const char* m_valueData = nullptr;
    uint32_t m_nameSize = 0;
    uint32_t m_valueSize = 0;
    int32_t m_type;
    // Set on the root that made the blocks: it frees them.
    bool m_ownsArena = false;
    XmlNode* m_parent;
    // The lists live in the blocks too, so a node owns nothing outside them: nodes below the root
    // are never destroyed one by one, the root's blocks go as a whole.
    XmlAttribute** m_attributes = nullptr;
    XmlNode** m_children = nullptr;
    uint32_t m_attributeCount = 0;
    uint32_t m_attributeCapacity = 0;
    uint32_t m_childCount = 0;
    uint32_t m_childCapacity = 0;
    // Where the nodes, attributes and texts of the tree live; the root owns it.
    XmlArena* m_arena = nullptr;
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
