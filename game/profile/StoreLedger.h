// The ids of delivered store transactions, kept in "StoreLedger.info" in the documents folder so
// that a restored or resumed purchase is never delivered twice. An entry is written as prepared
// before the profile save of a delivery and marked delivered after it; a prepared entry found at
// load is settled against the saved profile. Bounded: the oldest entries give way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct StoreLedgerEntry {
    std::string transactionId;
    std::string productId;
    bool delivered = false;
};

class StoreLedger {
public:
    static constexpr std::size_t kMaxEntries = 64;
    static constexpr std::size_t kMaxIdLength = 127;
    static constexpr const char* kFileName = "StoreLedger.info";

    bool IsDelivered(const std::string& transactionId) const;
    const StoreLedgerEntry* Find(const std::string& transactionId) const;
    // A new prepared entry (or the existing one made prepared again); false for an empty or
    // overlong id.
    bool Prepare(const std::string& transactionId, const std::string& productId);
    void MarkDelivered(const std::string& transactionId);
    void Remove(const std::string& transactionId);
    // Prepared entries resolved against the saved profile's pending item id: still pending means
    // the delivery never reached the profile (dropped), anything else means it did (delivered).
    // True when something changed.
    bool Settle(const std::string& pendingItemId);

    const std::vector<StoreLedgerEntry>& Entries() const { return m_entries; }
    void Clear() { m_entries.clear(); }

    std::vector<uint8_t> Encode() const;
    // Replaces the entries only when the whole file is well formed.
    bool Decode(const uint8_t* data, std::size_t size, std::string* error = nullptr);

    // The file in the documents folder: a missing file is an empty ledger; a damaged one is kept
    // beside it as "<name>.damaged" and read as empty. Saves go through the durable write.
    bool Load(std::string* error = nullptr);
    bool Save(std::string* error = nullptr) const;
    static std::string FilePath();

private:
    std::vector<StoreLedgerEntry> m_entries;
};
