// Reference-counted objects kept by dense 16-bit id, with an index by name. T needs
// getReferenceCount() and intrusive_ptr support.
//
// Each name node carries a per-table value (a shader's cached batch baker, a renderer's shared
// material instance, ...), destroyed with the node. Ids are reused: a removed id becomes the next
// free one when it is lower. The table never checks names for duplicates; callers look a name up
// before adding it.
#pragma once

#include "zorvikTypes.h"

#include <boost/intrusive_ptr.hpp>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace zorvik::core {

// The value of tables that keep nothing per node.
struct SIdNameTableNoValue {};

namespace detail {
// Orders names as strcmp does (bytes compared as unsigned char).
struct IdNameLess {
    bool operator()(const std::string& a, const std::string& b) const { return std::strcmp(a.c_str(), b.c_str()) < 0; }
};
} // namespace detail

template <typename T, typename Value = SIdNameTableNoValue>
class CIdNameTable {
public:
    static constexpr u16 InvalidId = 0xFFFF;

    struct SNode {
        // The index key's text; it lives as long as the node.
        const c8* Name = nullptr;
        // Set when the caller handed the name over to the table.
        u8 OwnsName = 0;
        Value NodeValue{};
        u16 Id = InvalidId;
    };

    struct SEntry {
        // Null for a free slot.
        boost::intrusive_ptr<T> Object;
        SNode* Node = nullptr;
    };

    CIdNameTable() = default;
    CIdNameTable(const CIdNameTable&) = delete;
    CIdNameTable& operator=(const CIdNameTable&) = delete;
    ~CIdNameTable() { clear(); }

    // Registers the object at the next free id and returns that id (InvalidId when the table is
    // full or the object or name is null). The table keeps its own copy of the name's text either
    // way, so a renamed object never leaves a dangling key; ownsName is recorded in the node.
    u16 add(const c8* name, const boost::intrusive_ptr<T>& object, bool ownsName) {
        if (!name || !object || m_count == InvalidId) return InvalidId;
        const u16 id = m_nextFreeId;
        ++m_count;

        auto it = m_index.emplace(std::string(name), SNode{});
        SNode& node = it->second;
        node.Name = it->first.c_str();
        node.OwnsName = ownsName ? 1 : 0;
        node.Id = id;

        if (id < m_entries.size()) {
            m_entries[id].Object = object;
            m_entries[id].Node = &node;
        } else {
            m_entries.push_back(SEntry{object, &node});
        }

        u32 next = static_cast<u32>(id) + 1;
        while (next < m_entries.size() && m_entries[next].Object) ++next;
        m_nextFreeId = static_cast<u16>(next < InvalidId ? next : InvalidId);
        return id;
    }

    // The id registered under the name (the first one in index order), or InvalidId.
    u16 getId(const c8* name) const {
        if (!name) return InvalidId;
        auto it = m_index.lower_bound(std::string(name));
        return it == m_index.end() || std::strcmp(it->first.c_str(), name) != 0 ? InvalidId : it->second.Id;
    }

    // The object at the id, or null.
    T* get(u16 id) const { return id < m_entries.size() ? m_entries[id].Object.get() : nullptr; }

    // The name node of an occupied id, or null.
    SNode* getNode(u16 id) const {
        return id < m_entries.size() && m_entries[id].Object ? m_entries[id].Node : nullptr;
    }
    // The node value of an occupied id, or null.
    Value* getValue(u16 id) const {
        SNode* node = getNode(id);
        return node ? &node->NodeValue : nullptr;
    }
    // The name under which the id was registered, or null.
    const c8* getName(u16 id) const {
        SNode* node = getNode(id);
        return node ? node->Name : nullptr;
    }

    // Removes the entry: nothing (false) when the id is outside the table, the slot is empty, or
    // others still hold the object and force is not set. The node (with its value) goes first,
    // then the table's reference on the object. Trailing empty slots are cut while an occupied
    // entry remains; an emptied table keeps its length.
    bool remove(u16 id, bool force) {
        if (id >= m_entries.size()) return false;
        SEntry& entry = m_entries[id];
        if (!entry.Object) return false;
        if (!force && referenceCount(entry.Object.get()) != 1) return false;

        eraseNode(entry.Node);
        entry.Node = nullptr;
        boost::intrusive_ptr<T> object;
        object.swap(entry.Object);
        object = nullptr;
        --m_count;
        if (id < m_nextFreeId) m_nextFreeId = id;

        if (m_count != 0) {
            while (!m_entries.empty() && !m_entries.back().Object) m_entries.pop_back();
        }
        return true;
    }

    // Ids in name order (strcmp), for walks that may remove entries as they go.
    std::vector<u16> getIdsInNameOrder() const {
        std::vector<u16> ids;
        ids.reserve(m_index.size());
        for (const auto& kv : m_index) ids.push_back(kv.second.Id);
        return ids;
    }

    // Calls f(id, object, node) for every entry in name order.
    template <typename F>
    void forEachInNameOrder(F&& f) const {
        for (u16 id : getIdsInNameOrder()) {
            SNode* node = getNode(id);
            if (node) f(id, m_entries[id].Object.get(), *node);
        }
    }

    // Releases every node (values included), then every object reference; the table is empty.
    void clear() {
        m_index.clear();
        std::vector<SEntry> entries;
        entries.swap(m_entries);
        entries.clear();
        m_count = 0;
        m_nextFreeId = 0;
    }

    u16 size() const { return m_count; }
    // Length of the entry vector, free slots included.
    u32 getEntryCount() const { return static_cast<u32>(m_entries.size()); }
    u16 getNextFreeId() const { return m_nextFreeId; }

private:
    template <typename U>
    static auto referenceCount(const U* object) -> decltype(object->getReferenceCount(), s32()) {
        return static_cast<s32>(object->getReferenceCount());
    }

    void eraseNode(SNode* node) {
        if (!node) return;
        // Several nodes may share a text only when a caller skipped the lookup; find this one.
        auto range = m_index.equal_range(std::string(node->Name));
        for (auto it = range.first; it != range.second; ++it) {
            if (&it->second == node) {
                m_index.erase(it);
                return;
            }
        }
    }

    std::multimap<std::string, SNode, detail::IdNameLess> m_index;
    std::vector<SEntry> m_entries;
    u16 m_nextFreeId = 0;
    u16 m_count = 0;
};

} // namespace zorvik::core
