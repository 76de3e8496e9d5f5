#include "profile/StoreLedger.h"

#include "platform/device/Documents.h"

#include <cstdio>
#include <fstream>
#include <iterator>

namespace {

constexpr uint8_t kMagic[4] = {'Q', 'X', 'L', 'G'};
constexpr uint8_t kFormat = 1;
constexpr uint8_t kPrepared = 1;
constexpr uint8_t kDelivered = 2;
constexpr std::size_t kMaxFile = 4 + 1 + 1 + StoreLedger::kMaxEntries * (1 + 2 * (1 + StoreLedger::kMaxIdLength));

bool Fail(std::string* error, const char* why) {
    if (error) *error = why;
    return false;
}

bool ValidId(const std::string& id) { return !id.empty() && id.size() <= StoreLedger::kMaxIdLength; }

} // namespace

const StoreLedgerEntry* StoreLedger::Find(const std::string& transactionId) const {
    for (const StoreLedgerEntry& e : m_entries)
        if (e.transactionId == transactionId) return &e;
    return nullptr;
}

bool StoreLedger::IsDelivered(const std::string& transactionId) const {
    const StoreLedgerEntry* e = Find(transactionId);
    return e && e->delivered;
}

bool StoreLedger::Prepare(const std::string& transactionId, const std::string& productId) {
    if (!ValidId(transactionId) || productId.size() > kMaxIdLength) return false;
    Remove(transactionId);
    if (m_entries.size() >= kMaxEntries) m_entries.erase(m_entries.begin());
    m_entries.push_back({transactionId, productId, false});
    return true;
}

void StoreLedger::MarkDelivered(const std::string& transactionId) {
    for (StoreLedgerEntry& e : m_entries)
        if (e.transactionId == transactionId) e.delivered = true;
}

void StoreLedger::Remove(const std::string& transactionId) {
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
        if (it->transactionId == transactionId) {
            m_entries.erase(it);
            return;
        }
}

bool StoreLedger::Settle(const std::string& pendingItemId) {
    bool changed = false;
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (it->delivered) {
            ++it;
            continue;
        }
        changed = true;
        if (it->productId == pendingItemId) {
            it = m_entries.erase(it);
        } else {
            it->delivered = true;
            ++it;
        }
    }
    return changed;
}

std::vector<uint8_t> StoreLedger::Encode() const {
    std::vector<uint8_t> out(std::begin(kMagic), std::end(kMagic));
    out.push_back(kFormat);
    out.push_back(static_cast<uint8_t>(m_entries.size()));
    for (const StoreLedgerEntry& e : m_entries) {
        out.push_back(e.delivered ? kDelivered : kPrepared);
        for (const std::string* s : {&e.transactionId, &e.productId}) {
            out.push_back(static_cast<uint8_t>(s->size()));
            out.insert(out.end(), s->begin(), s->end());
        }
    }
    return out;
}

bool StoreLedger::Decode(const uint8_t* data, std::size_t size, std::string* error) {
    if (size > kMaxFile) return Fail(error, "file too long");
    if (size < 6) return Fail(error, "file too short");
    for (int i = 0; i < 4; ++i)
        if (data[i] != kMagic[i]) return Fail(error, "not a store ledger");
    if (data[4] != kFormat) return Fail(error, "unknown ledger format");
    const std::size_t count = data[5];
    if (count > kMaxEntries) return Fail(error, "too many entries");
    std::vector<StoreLedgerEntry> entries;
    std::size_t at = 6;
    for (std::size_t n = 0; n < count; ++n) {
        if (at >= size) return Fail(error, "entry cut short");
        const uint8_t state = data[at++];
        if (state != kPrepared && state != kDelivered) return Fail(error, "bad entry state");
        StoreLedgerEntry e;
        e.delivered = state == kDelivered;
        for (std::string* s : {&e.transactionId, &e.productId}) {
            if (at >= size) return Fail(error, "entry cut short");
            const std::size_t len = data[at++];
            if (len > kMaxIdLength) return Fail(error, "id too long");
            if (size - at < len) return Fail(error, "entry cut short");
            s->assign(reinterpret_cast<const char*>(data + at), len);
            at += len;
        }
        if (e.transactionId.empty()) return Fail(error, "empty transaction id");
        for (const StoreLedgerEntry& seen : entries)
            if (seen.transactionId == e.transactionId) return Fail(error, "transaction listed twice");
        entries.push_back(std::move(e));
    }
    if (at != size) return Fail(error, "trailing bytes");
    m_entries = std::move(entries);
    return true;
}

std::string StoreLedger::FilePath() { return platform::device::documentsPath() + "/" + kFileName; }

bool StoreLedger::Load(std::string* error) {
    m_entries.clear();
    const std::string path = FilePath();
    std::ifstream in(path, std::ios::binary);
    if (!in) return true;
    std::vector<uint8_t> bytes;
    char buffer[4096];
    while (in && bytes.size() <= kMaxFile) {
        in.read(buffer, sizeof buffer);
        bytes.insert(bytes.end(), buffer, buffer + in.gcount());
    }
    in.close();
    std::string why;
    if (Decode(bytes.data(), bytes.size(), &why)) return true;
    const std::string aside = path + ".damaged";
    platform::device::renameDurably(path, aside);
    return Fail(error, why.c_str());
}

bool StoreLedger::Save(std::string* error) const {
    const std::vector<uint8_t> bytes = Encode();
    return platform::device::writeFileDurably(FilePath(), bytes.data(), bytes.size(), error);
}
