#include "Online/SlimXml.h"

#include <cassert>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace slim {

namespace {

constexpr size_t kBlockBytes = 64 * 1024;
// Blocks of finished trees kept for the next ones (documents are parsed one after another, and
// fresh memory costs a page fault per page): at most this many.
constexpr size_t kSpareBlocks = 64;

std::mutex& SpareMutex() {
    static std::mutex m;
    return m;
}

std::vector<char*>& SpareBlocks() {
    static std::vector<char*>* blocks = new std::vector<char*>;
    return *blocks;
}

char* TakeBlock() {
    {
        std::lock_guard<std::mutex> lock(SpareMutex());
        std::vector<char*>& spare = SpareBlocks();
        if (!spare.empty()) {
            char* block = spare.back();
            spare.pop_back();
            return block;
        }
    }
    return new char[kBlockBytes];
}

void GiveBlock(char* block) {
    {
        std::lock_guard<std::mutex> lock(SpareMutex());
        std::vector<char*>& spare = SpareBlocks();
        if (spare.size() < kSpareBlocks) {
            spare.push_back(block);
            return;
        }
    }
    delete[] block;
}

}  // namespace

// Bump allocation in blocks that live as long as the tree; nothing is freed on its own.
class XmlArena {
public:
    XmlArena() = default;
    XmlArena(const XmlArena&) = delete;
    XmlArena& operator=(const XmlArena&) = delete;
    ~XmlArena() {
        for (char* block : m_blocks) GiveBlock(block);
    }

    void* allocate(size_t bytes, size_t alignment) {
        size_t pad = (alignment - reinterpret_cast<uintptr_t>(m_at) % alignment) % alignment;
        if (!m_at || pad + bytes > m_left) {
            // A large request gets memory of its own; the current block stays for the small ones.
            if (bytes > kBlockBytes / 4) {
                m_large.push_back(std::unique_ptr<char[]>(new char[bytes + alignment]));
                char* start = m_large.back().get();
                return start + (alignment - reinterpret_cast<uintptr_t>(start) % alignment) % alignment;
            }
            m_blocks.push_back(TakeBlock());
            m_at = m_blocks.back();
            m_left = kBlockBytes;
            pad = (alignment - reinterpret_cast<uintptr_t>(m_at) % alignment) % alignment;
        }
        void* p = m_at + pad;
        m_at += pad + bytes;
        m_left -= pad + bytes;
        return p;
    }
    std::string_view keep(std::string_view text) {
        if (text.empty()) return {};
        char* copy = static_cast<char*>(allocate(text.size(), 1));
        std::memcpy(copy, text.data(), text.size());
        return {copy, text.size()};
    }

private:
    std::vector<char*> m_blocks;
    std::vector<std::unique_ptr<char[]>> m_large;
    char* m_at = nullptr;
    size_t m_left = 0;
};

namespace {

// The first c in [from, end), or null. The gaps between tags and the tags are short: sixteen
// bytes are compared at a time here, with no library call to set up.
const char* FindByte(const char* from, const char* end, char c) {
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi8(c);
    while (end - from >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        const int hits = _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, wanted));
        if (hits) return from + __builtin_ctz(static_cast<unsigned>(hits));
        from += 16;
    }
#endif
    for (; from < end; ++from)
        if (*from == c) return from;
    return nullptr;
}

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

}  // namespace

XmlNode::XmlNode(int32_t type, XmlNode* parent) : m_type(type), m_parent(parent) {}

// The nodes, attributes, lists and texts of the tree go with the root's blocks.
XmlNode::~XmlNode() {
    if (m_ownsArena) delete m_arena;
}

XmlArena& XmlNode::arena() {
    if (!m_arena) {
        m_arena = new XmlArena;
        m_ownsArena = true;
    }
    return *m_arena;
}

std::string_view XmlNode::keep(std::string_view text) { return arena().keep(text); }

XmlNode* XmlNode::makeNode(int32_t type) {
    XmlArena& blocks = arena();
    auto* node = new (blocks.allocate(sizeof(XmlNode), alignof(XmlNode))) XmlNode(type, this);
    node->m_arena = &blocks;
    return node;
}

XmlAttribute* XmlNode::makeAttribute(std::string_view name, std::string_view value) {
    return new (arena().allocate(sizeof(XmlAttribute), alignof(XmlAttribute))) XmlAttribute{name, value};
}

template <class T>
void XmlNode::append(T**& items, uint32_t& count, uint32_t& capacity, T* item) {
    if (count == capacity) {
        const uint32_t grown = capacity ? capacity * 2 : 4;
        T** fresh = static_cast<T**>(arena().allocate(sizeof(T*) * grown, alignof(T*)));
        if (count) std::memcpy(fresh, items, sizeof(T*) * count);
        items = fresh;
        capacity = grown;
    }
    items[count++] = item;
}

template <class T>
void XmlNode::assign(T**& items, uint32_t& count, uint32_t& capacity, T* const* first, T* const* last) {
    const auto n = static_cast<uint32_t>(last - first);
    if (n > capacity) {
        items = static_cast<T**>(arena().allocate(sizeof(T*) * n, alignof(T*)));
        capacity = n;
    }
    if (n) std::memcpy(items, first, sizeof(T*) * n);
    count = n;
}

void XmlNode::setName(std::string name) { setNameText(keep(name)); }

void XmlNode::setValue(std::string value) { setValueText(keep(value)); }

XmlNode* XmlNode::findChild(const char* name) const {
    assert(name != NULL && "name != NULL");
    if (!name) return nullptr;
    const std::string_view key(name);
    for (uint32_t i = 0; i < m_childCount; ++i)
        if (m_children[i]->getName() == key) return m_children[i];
    return nullptr;
}

XmlNode* XmlNode::findFirstChild(const char* name, XmlIterator& iterator) const {
    iterator = 0;
    return findNextChild(name, iterator);
}

XmlNode* XmlNode::findNextChild(const char* name, XmlIterator& iterator) const {
    assert(name != NULL && "name != NULL");
    if (!name) return nullptr;
    const std::string_view key(name);
    for (; iterator < m_childCount; ++iterator) {
        if (m_children[iterator]->getName() == key) return m_children[iterator++];
    }
    return nullptr;
}

XmlAttribute* XmlNode::findAttribute(const char* name) const {
    assert(name != NULL && "name != NULL");
    if (!name) return nullptr;
    const std::string_view key(name);
    for (uint32_t i = 0; i < m_attributeCount; ++i)
        if (m_attributes[i]->name == key) return m_attributes[i];
    return nullptr;
}

XmlNode* XmlNode::addChild(const char* name, int32_t type) {
    if (type != kXmlElement && type != kXmlComment) return nullptr;
    XmlNode* child = makeNode(type);
    if (name) child->setNameText(keep(name));
    append(m_children, m_childCount, m_childCapacity, child);
    return child;
}

XmlAttribute* XmlNode::addAttribute(const char* name, const char* value) {
    XmlAttribute* attribute = makeAttribute(name ? keep(name) : std::string_view(), value ? keep(value) : std::string_view());
    append(m_attributes, m_attributeCount, m_attributeCapacity, attribute);
    return attribute;
}

void XmlNode::clearChild() {
    m_childCount = 0;
    if (!m_ownsArena) return;
    // The root's own texts and attributes move to fresh blocks; the old ones, with every node
    // below the root, go at once.
    std::unique_ptr<XmlArena> old(m_arena);
    m_arena = nullptr;
    m_ownsArena = false;
    m_children = nullptr;
    m_childCapacity = 0;
    setNameText(keep(getName()));
    setValueText(keep(getValue()));
    XmlAttribute** attributes = m_attributes;
    const uint32_t count = m_attributeCount;
    m_attributes = nullptr;
    m_attributeCount = m_attributeCapacity = 0;
    for (uint32_t i = 0; i < count; ++i)
        append(m_attributes, m_attributeCount, m_attributeCapacity,
               makeAttribute(keep(attributes[i]->name), keep(attributes[i]->value)));
}

void XmlNode::clearAttribute() { m_attributeCount = 0; }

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

namespace {

// The first of the bytes a, b, c at or after from, or npos (find_first_of walks its set with a
// search per byte).
size_t FindFirstOf(std::string_view text, size_t from, char a, char b, char c, char d = 0) {
    for (size_t i = from; i < text.size(); ++i) {
        const char ch = text[i];
        if (ch == a || ch == b || ch == c || (d && ch == d)) return i;
    }
    return std::string_view::npos;
}

// Name and attributes of a start tag's text (between '<' and '>'); the attributes go to list.
std::string_view ReadStartTag(std::string_view tag, std::vector<std::string_view>& list) {
    size_t nameEnd = FindFirstOf(tag, 0, ' ', '/', '>');
    if (nameEnd == std::string_view::npos) nameEnd = tag.size();
    const std::string_view name = tag.substr(0, nameEnd);
    if (nameEnd >= tag.size() || tag[nameEnd] != ' ') return name;
    size_t at = nameEnd;
    while (at < tag.size()) {
        while (at < tag.size() && tag[at] == ' ') ++at;
        if (at >= tag.size() || tag[at] == '/' || tag[at] == '>') break;
        size_t end = FindFirstOf(tag, at, ' ', '/', '=', '>');
        if (end == std::string_view::npos) end = tag.size();
        const std::string_view attributeName = tag.substr(at, end - at);
        at = end;
        while (at < tag.size() && tag[at] == ' ') ++at;
        if (at < tag.size() && tag[at] == '=') ++at;
        while (at < tag.size() && tag[at] == ' ') ++at;
        // Only a double-quoted value is read; anything else ends the attributes of this tag.
        if (at >= tag.size() || tag[at] != '"') break;
        size_t close = tag.find('"', at + 1);
        if (close == std::string_view::npos) break;
        list.push_back(attributeName);
        list.push_back(tag.substr(at + 1, close - at - 1));
        at = close + 1;
    }
    return name;
}

}  // namespace

int32_t XmlDocument::parse(const char* buffer, size_t length) {
    // Texts keep 32-bit lengths.
    if (!buffer || length > UINT32_MAX) return 0;
    // Every text of the tree is a view into this copy.
    char* copy = static_cast<char*>(arena().allocate(length ? length : 1, 1));
    if (length) std::memcpy(copy, buffer, length);
    const char* cursor = copy;
    const char* const end = copy + length;

    // The children of the open elements wait here, each element's after its parent's, and go to
    // their element in one piece when it closes (or when the parse stops).
    std::vector<XmlNode*> pending;
    std::vector<size_t> firstPending;
    std::vector<std::string_view> attributes;
    XmlNode* current = this;
    int32_t depth = 0;
    firstPending.push_back(0);
    auto closeCurrent = [&]() {
        const size_t first = firstPending.back();
        firstPending.pop_back();
        if (pending.size() > first) {
            if (current->m_childCount == 0) {
                current->assign(current->m_children, current->m_childCount, current->m_childCapacity,
                                pending.data() + first, pending.data() + pending.size());
            } else {
                for (size_t i = first; i < pending.size(); ++i)
                    current->append(current->m_children, current->m_childCount, current->m_childCapacity, pending[i]);
            }
        }
        pending.resize(first);
        current = current->getParent();
    };
    auto finish = [&](int32_t result) {
        while (!firstPending.empty()) closeCurrent();
        return result;
    };
    auto newNode = [&](int32_t type) {
        XmlNode* node = current->makeNode(type);
        pending.push_back(node);
        return node;
    };

    while (cursor < end) {
        const char* textStart = cursor;
        const char* open = FindByte(cursor, end, '<');
        if (!open) break;
        const char* tagStart = open + 1;
        const char* close;
        size_t after = static_cast<size_t>(end - tagStart);
        if (after >= 7 && std::memcmp(tagStart, "!--", 3) == 0) {
            const char* dashes = Find(tagStart + 3, end, "-->");
            if (!dashes) break;
            close = dashes + 2;
        } else {
            close = FindByte(tagStart, end, '>');
            if (!close || close == tagStart) break;
        }
        cursor = close + 1;
        std::string_view tag(tagStart, static_cast<size_t>(close - tagStart));
        switch (tag[0]) {
        case '!':
            if (tag.size() < 5) return finish(0);
            newNode(kXmlComment)->setValueText(tag.substr(3, tag.size() - 5));
            break;
        case '?':
            break;
        case '/':
            if (depth == 0) return finish(0);
            if (current->getChildCount() == 0 && pending.size() == firstPending.back())
                current->setValueText(std::string_view(textStart, static_cast<size_t>(open - textStart)));
            closeCurrent();
            --depth;
            break;
        default: {
            XmlNode* child = newNode(kXmlElement);
            attributes.clear();
            child->setNameText(ReadStartTag(tag, attributes));
            if (!attributes.empty()) {
                const auto n = static_cast<uint32_t>(attributes.size() / 2);
                child->m_attributes = static_cast<XmlAttribute**>(arena().allocate(sizeof(XmlAttribute*) * n, alignof(XmlAttribute*)));
                child->m_attributeCapacity = n;
                for (uint32_t i = 0; i < n; ++i)
                    child->m_attributes[child->m_attributeCount++] = makeAttribute(attributes[2 * i], attributes[2 * i + 1]);
            }
            if (tag.back() != '/') {
                if (depth >= kMaxDepth) return finish(0);
                current = child;
                firstPending.push_back(pending.size());
                ++depth;
            }
            break;
        }
        }
    }
    return finish(depth == 0 ? 1 : 0);
}

}  // namespace slim
