// The tracking manager's queue files in the documents folder (little-endian, no padding):
//   tracking_data1.dat / tracking_data2.dat  the pending-package file, one of the two current:
//       int32 last acknowledged package id, int32 last assigned package id, then package records
//   prio_tracking_data.dat                   priority package records
//   batched_tracked_events.dat               batch entries in byte order of their texts
// Package record: int32 id, uint8 sealed, int32 event count, int32 text length n, n bytes of
// text and a zero byte. Batch entry: int32 n, n bytes of text and a zero byte, int32 count.
//
// A record cut short by the end of the file, a negative length or count, a length above
// kMaxRecordTextLength or a missing zero byte ends the reading of that file: the records before
// it are kept, and the bytes from it on are moved to "<file>.damaged" so nothing is lost and the
// next save does not carry them along.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace kvot {

struct EventPackage;

inline constexpr const char* kPendingFile1 = "tracking_data1.dat";
inline constexpr const char* kPendingFile2 = "tracking_data2.dat";
inline constexpr const char* kPriorityFile = "prio_tracking_data.dat";
inline constexpr const char* kBatchFile = "batched_tracked_events.dat";
// Longest text a record may hold.
inline constexpr int32_t kMaxRecordTextLength = 1 << 20;
// Bytes copied at a time when a save carries the never-loaded records over.
inline constexpr std::size_t kCopyChunkBytes = 102400;

enum class RecordRead { Ok, End, Damaged };

void AppendInt32(std::string& out, int32_t value);
void AppendPackageRecord(std::string& out, int32_t id, bool sealed, int32_t eventCount, const std::string& text);
void AppendBatchEntry(std::string& out, const std::string& text, int32_t count);

// Reads one record from the file's position; bytesLeft is what the file holds from there. On Ok
// the bytes used are added to used.
RecordRead ReadPackageRecord(std::FILE* file, int64_t bytesLeft, EventPackage& out, int64_t& used);
RecordRead ReadBatchEntry(std::FILE* file, int64_t bytesLeft, std::string& text, int32_t& count, int64_t& used);

} // namespace kvot
