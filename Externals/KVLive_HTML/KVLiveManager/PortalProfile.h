// The social portal's login file "profile.sav" in the documents folder, which the online session
// and the portal share: the header text with its terminating zero (31 bytes), the remember flag
// (1 byte), the user name and the password (16 bytes each, zero-padded, no terminator). 64 bytes
// in all. This build writes the password field as zeros: a remembered password is kept in the
// secret store (platform/device/Secrets.h) under kPasswordSecret and the user name; a file of an
// earlier build that holds one in the clear is read once and rewritten without it.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace portal {

inline constexpr const char* kProfileFileName = "profile.sav";
inline constexpr const char kProfileHeader[] = "_KVLive_Profile_Head_V_0.0.0.1";
inline constexpr std::size_t kProfileHeaderSize = sizeof kProfileHeader;  // 31, with the zero
inline constexpr std::size_t kProfileFieldSize = 16;
inline constexpr std::size_t kProfileFileSize = kProfileHeaderSize + 1 + 2 * kProfileFieldSize;
inline constexpr const char* kPasswordSecret = "portal password:";

// The file's bytes for these values (a text longer than a field keeps its first 16 bytes).
std::string EncodeProfile(bool remember, const std::string& user, const std::string& password);

// Reads a file's bytes: false for fewer than 32 bytes or a foreign header. A field that the bytes
// do not reach reads as zeros. The names are taken up to their first zero byte.
struct ProfileFields {
    bool remember = false;
    std::string user;
    std::string password;
};
bool DecodeProfile(const unsigned char* data, std::size_t size, ProfileFields& out);

// Where the login file's log lines go: standard error until a sink is set (the portal manager
// sends them to the portal's debug print); an empty function restores standard error.
void SetProfileLogSink(std::function<void(const std::string&)> sink);

// The remembered password of the fields read from the file: the file's own (an earlier build's;
// it is moved to the secret store and the file written again without it), else the secret
// store's. Empty when the flag is off or nothing is kept.
std::string RememberedPassword(const ProfileFields& fields);

} // namespace portal

// Writes the login file (mode 0600, through a temporary file flushed to the disk and renamed into
// place) with an empty password field, and keeps the password in the secret store when it is to
// be remembered (forgets it otherwise); false, with a log line, when it cannot be written.
bool SaveProfile(bool remember, const char* user, const char* password);
// Reads the login file into the caller's buffers: the user name, and the password only when it is
// remembered, each cut to size - 1 characters and zero-terminated. False for a missing buffer, a
// size of 0, a missing file, a file shorter than 32 bytes or with a foreign header.
bool LoadProfile(char* user, std::size_t userSize, char* password, std::size_t passwordSize);
