/*
 * Keeps the last user name and a remember flag in a small fixed-layout file, with the password
 * held apart in the device's secret store. SaveProfile first drops a secret that no longer
 * applies, then replaces the file, and stores the new secret once that has succeeded. LoadProfile
 * decodes the file and fetches the password through RememberedPassword, which also moves a
 * password found in the file to the store, so loading can write to disk. Messages from all of
 * these go through one log sink guarded by a mutex.
 */
#include "KVLiveManager/PortalProfile.h"

#include "platform/device/Documents.h"
#include "platform/device/Secrets.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace portal {

namespace {

std::mutex g_logLock;
std::function<void(const std::string&)> g_logSink;

// The lock is held while the sink runs, so a sink must not call SetProfileLogSink or anything here
// that logs. An empty sink sends the text to stderr.
void logLine(const std::string& text) {
    std::lock_guard<std::mutex> guard(g_logLock);
    if (g_logSink) g_logSink(text);
    else std::fputs(text.c_str(), stderr);
}

// Each field takes exactly kProfileFieldSize bytes, which keeps the offsets in DecodeProfile
// fixed. A text that fills its field has no zero after it.
void putField(std::string& out, const std::string& text) {
    const std::size_t n = std::min(text.size(), kProfileFieldSize);
    out.append(text, 0, n);
    out.append(kProfileFieldSize - n, '\0');
}

// Stops at a zero byte, at the field's width or at the end of the data, so a full field and a file
// cut short both read without a terminator.
std::string takeField(const unsigned char* data, std::size_t size, std::size_t offset) {
    std::string text;
    for (std::size_t i = 0; i < kProfileFieldSize && offset + i < size && data[offset + i]; ++i)
        text.push_back(static_cast<char>(data[offset + i]));
    return text;
}

// The whole file written to "<path>.tmp" with mode 0600, flushed and renamed over path.
bool writePrivateFile(const std::string& path, const std::string& bytes) {
    const std::string temp = path + ".tmp";
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    // a temporary file left by an earlier run keeps its old mode otherwise
    bool ok = fchmod(fd, 0600) == 0;
    for (std::size_t done = 0; ok && done < bytes.size();) {
        // A write may take fewer bytes than asked, so the loop continues from what is done. An
        // interrupted call is repeated; a result of 0 counts as failure, which keeps the loop from
        // running forever.
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        else done += static_cast<std::size_t>(n);
    }
    // The data is flushed before the rename, so that the final name does not come to refer to
    // contents still unwritten. Up to the rename, the old file is left as it was.
    if (ok) ok = fsync(fd) == 0;
    if (close(fd) != 0) ok = false;
    if (ok) ok = platform::device::renameDurably(temp, path);
    if (!ok) unlink(temp.c_str());
    return ok;
}

} // namespace

void SetProfileLogSink(std::function<void(const std::string&)> sink) {
    std::lock_guard<std::mutex> guard(g_logLock);
    g_logSink = std::move(sink);
}

std::string EncodeProfile(bool remember, const std::string& user, const std::string& password) {
    std::string out(kProfileHeader, kProfileHeaderSize);
    out.push_back(remember ? 1 : 0);
    putField(out, user);
    // The field is written even when empty, as zeros, so the file's size does not depend on the
    // flag.
    putField(out, remember ? password : std::string());
    return out;
}

std::string RememberedPassword(const ProfileFields& fields) {
    if (!fields.remember || fields.user.empty()) return std::string();
    const std::string name = kPasswordSecret + fields.user;
    if (!fields.password.empty()) {
        // An earlier build's file: the password moves to the secret store and leaves the file.
        std::string why;
        // The file is rewritten without the password just after the store has accepted it, so a
        // failure at either step leaves a copy to load next time. The caller gets the password in
        // every case.
        if (platform::device::storeSecret(name, fields.password, &why)) {
            const std::string path = platform::device::documentFilePath(kProfileFileName);
            if (!writePrivateFile(path, EncodeProfile(true, fields.user, std::string())))
                logLine(std::string("SaveProfile(), Error   file ") + kProfileFileName + " \n");
        } else {
            logLine("the remembered password stays in " + std::string(kProfileFileName) + ": " + why + "\n");
        }
        return fields.password;
    }
    std::string password;
    platform::device::loadSecret(name, password);
    return password.substr(0, kProfileFieldSize);
}

// The output is reset first, so it holds defaults when false is returned. The header and the flag
// byte are required; fields missing after them read as empty.
bool DecodeProfile(const unsigned char* data, std::size_t size, ProfileFields& out) {
    out = ProfileFields();
    if (!data || size < kProfileHeaderSize + 1) return false;
    if (std::memcmp(data, kProfileHeader, kProfileHeaderSize) != 0) return false;
    out.remember = data[kProfileHeaderSize] != 0;
    out.user = takeField(data, size, kProfileHeaderSize + 1);
    if (out.remember) out.password = takeField(data, size, kProfileHeaderSize + 1 + kProfileFieldSize);
    return true;
}

} // namespace portal

bool SaveProfile(bool remember, const char* user, const char* password) {
    const std::string path = platform::device::documentFilePath(portal::kProfileFileName);
    // Cut to the field's width before use, so that the secret is stored under the same name that a
    // later load reads from the file.
    const std::string name = std::string(user ? user : "").substr(0, portal::kProfileFieldSize);
    const std::string secret = std::string(password ? password : "").substr(0, portal::kProfileFieldSize);
    // The user the file named before loses a password it no longer holds.
    {
        unsigned char bytes[portal::kProfileFileSize] = {};
        std::size_t size = 0;
        if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
            size = std::fread(bytes, 1, sizeof bytes, file);
            std::fclose(file);
        }
        portal::ProfileFields before;
        // This must run before the file is overwritten, as the file is the record of the former
        // user. If it names "ann", saving "bob" erases the secret of "ann"; saving "ann" again
        // with remember set keeps it for now.
        if (portal::DecodeProfile(bytes, size, before) && !before.user.empty() && (before.user != name || !remember))
            platform::device::eraseSecret(portal::kPasswordSecret + before.user);
    }
    std::string why;
    bool ok = platform::device::ensureDocumentsFolder(&why);
    if (ok) ok = portal::writePrivateFile(path, portal::EncodeProfile(remember, name, std::string()));
    if (!ok) portal::logLine(std::string("SaveProfile(), Error   file ") + portal::kProfileFileName + " \n");
    if (ok && !name.empty()) {
        if (remember && !secret.empty()) {
            // A failure here is logged but does not change the result, which tells whether the
            // file was written.
            if (!platform::device::storeSecret(portal::kPasswordSecret + name, secret, &why))
                portal::logLine("the password is not remembered: " + why + "\n");
        } else {
            // Reached when remember is off or the password is empty, so an older secret of this
            // user does not outlive the save.
            platform::device::eraseSecret(portal::kPasswordSecret + name);
        }
    }
    return ok;
}

bool LoadProfile(char* user, std::size_t userSize, char* password, std::size_t passwordSize) {
    // Zero sizes are refused because the size - 1 used below would wrap to a huge count.
    if (!user || !password || userSize == 0 || passwordSize == 0) return false;
    const std::string path = platform::device::documentFilePath(portal::kProfileFileName);
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        portal::logLine(std::string("LoadProfile(), File ") + portal::kProfileFileName + " not found \n");
        return false;
    }
    unsigned char bytes[portal::kProfileFileSize] = {};
    const std::size_t size = std::fread(bytes, 1, sizeof bytes, file);
    std::fclose(file);
    portal::ProfileFields fields;
    if (!portal::DecodeProfile(bytes, size, fields)) return false;
    // The buffers are touched just after a successful decode, so a failed load leaves the caller's
    // contents alone. Zeroing them in full supplies the terminator: with a userSize of 8, a name
    // of 10 characters becomes its first 7 and a zero.
    std::memset(user, 0, userSize);
    std::memset(password, 0, passwordSize);
    const std::string remembered = portal::RememberedPassword(fields);
    std::memcpy(user, fields.user.data(), std::min(fields.user.size(), userSize - 1));
    std::memcpy(password, remembered.data(), std::min(remembered.size(), passwordSize - 1));
    return true;
}
