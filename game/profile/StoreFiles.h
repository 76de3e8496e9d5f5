// The store's two files in the documents folder (all integers little-endian):
//   Transaction.info   tag 169 (u32), device id length n (u32), n bytes, product id length m
//                      (u32), m bytes: the last completed purchase.
//   SecurityItems.info device id length n (u32), n bytes, receipt length r (u32), r bytes: the
//                      receipt of the purchase being reported.
// No terminators. Readers check every length against the bytes there are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr const char* kTransactionInfoFile = "Transaction.info";
constexpr const char* kSecurityItemsFile = "SecurityItems.info";
constexpr uint32_t kTransactionRecordTag = 169;
// Larger files are refused unread.
constexpr size_t kMaxStoreFileBytes = 4u << 20;

struct SecurityItems {
    std::string deviceId;
    std::vector<uint8_t> receipt;
};

struct TransactionRecord {
    std::string deviceId;
    std::string productId;
};

std::vector<uint8_t> EncodeSecurityItems(const std::string& deviceId, const std::vector<uint8_t>& receipt);
std::vector<uint8_t> EncodeTransactionInfo(const std::string& deviceId, const std::string& productId);
// False with the reason when a length runs past the bytes, bytes follow the record, or the tag
// is not 169; out is left untouched then.
bool DecodeSecurityItems(const uint8_t* data, size_t size, SecurityItems& out, std::string* error = nullptr);
bool DecodeTransactionInfo(const uint8_t* data, size_t size, TransactionRecord& out, std::string* error = nullptr);

// The file of that name in the documents folder.
std::string StoreFilePath(const char* name);
// Writes through a temporary file and a rename; false with the reason.
bool WriteStoreFile(const char* name, const std::vector<uint8_t>& bytes, std::string* error = nullptr);
// False when the file is missing, unreadable or larger than kMaxStoreFileBytes.
bool ReadStoreFile(const char* name, std::vector<uint8_t>& bytes, std::string* error = nullptr);
