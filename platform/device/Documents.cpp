// Documents folder, install identifier and tracking choice on the file system.
#include "platform/device/Documents.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::device {

namespace {

constexpr const char* kInstallIdFile = "install_id";
constexpr const char* kTrackingSettingFile = "tracking_setting";
constexpr std::size_t kInstallIdBytes = 20;

// The lock guards every field here, and the getters return copies made while it is held, so no
// reference to a guarded string leaves this file's functions.
struct DocumentsState {
    std::mutex lock;
    std::string path;
    std::string idFolder; // the folder the cached identifier belongs to
    std::string id;
    bool tracking = false;
    std::string version = "1.0.0";
};

DocumentsState& state() {
    static DocumentsState s;
    return s;
}

std::string defaultDocumentsPath() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is passed over and HOME is tried next. With neither usable, the
    // folder is relative to the working directory.
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/quorvex";
    const char* home = std::getenv("HOME");
    if (home && *home) return std::string(home) + "/.local/share/quorvex";
    return "quorvex-documents";
}

bool isInstallId(const std::string& text) {
    // Twenty bytes make exactly 40 digits. Upper-case digits are refused as well, since
    // installIdentifier writes lower-case ones.
    if (text.size() != 2 * kInstallIdBytes) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

bool randomBytes(unsigned char* out, std::size_t n) {
    std::size_t done = 0;
    while (done < n) {
        // getrandom may deliver fewer bytes than asked for, so the loop goes on from done. A call
        // interrupted by a signal is repeated; another error returns false with out possibly part
        // filled.
        const ssize_t got = getrandom(out + done, n - done, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(got);
    }
    return true;
}

// Flushes the directory that holds path. A rename changes the directory entry, which syncing the
// file itself does not cover. A bare file name has an empty parent, so the working directory is
// flushed instead.
bool syncFolderOf(const std::string& path) {
    std::string folder = std::filesystem::path(path).parent_path().string();
    if (folder.empty()) folder = ".";
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return false;
    const bool ok = fsync(fd) == 0;
    close(fd);
    return ok;
}

} // namespace

void setDocumentsPath(const std::string& path) {
    std::lock_guard<std::mutex> guard(state().lock);
    state().path = path;
}

std::string documentsPath() {
    std::lock_guard<std::mutex> guard(state().lock);
    return state().path.empty() ? defaultDocumentsPath() : state().path;
}

std::string documentFilePath(const std::string& name) { return documentsPath() + "/" + name; }

bool makePrivateFolder(const std::string& folder, std::error_code& ec) {
    // The folder itself is the player's alone (0700); its parents are made as usual.
    if (!std::filesystem::is_directory(folder)) {
        const std::filesystem::path parent = std::filesystem::path(folder).parent_path();
        if (!parent.empty()) std::filesystem::create_directories(parent, ec);
        // mkdir makes the last level alone, which is why the parents are made first. EEXIST is
        // accepted because another process may make the folder between the check and this call.
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) ec = std::error_code(errno, std::generic_category());
    }
    // A folder made by an earlier build (or by hand) for others to read is closed to them; what
    // its owner may do is left as it is.
    struct stat status {};
    // For example, 0755 has the bits 0055 set for others and becomes 0700, while 0500 has none and
    // is not touched. The owner test leaves another user's folder alone.
    if (::stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == ::geteuid() &&
        (status.st_mode & 0077) != 0)
        ::chmod(folder.c_str(), status.st_mode & 0700);
    // The answer comes from looking at the folder again, not from ec, so a chmod that failed does
    // not change it.
    return std::filesystem::is_directory(folder);
}

std::FILE* openPrivateFile(const std::string& path, const char* mode) {
    if (!mode || !*mode) return nullptr;
    const bool plus = std::strchr(mode, '+') != nullptr;
    // fdopen needs a mode that agrees with the descriptor's flags, so a plus sign selects O_RDWR:
    // "wb+" opens with O_CREAT, O_TRUNC and O_RDWR. O_CLOEXEC keeps the descriptor out of programs
    // started by exec.
    int flags = O_CLOEXEC;
    switch (mode[0]) {
    // Both "r" and "r+" need a file that is already there and create nothing, so no creation mode
    // applies.
    case 'r': return std::fopen(path.c_str(), mode);
    case 'w': flags |= O_CREAT | O_TRUNC | (plus ? O_RDWR : O_WRONLY); break;
    case 'a': flags |= O_CREAT | O_APPEND | (plus ? O_RDWR : O_WRONLY); break;
    default: errno = EINVAL; return nullptr;
    }
    const int fd = ::open(path.c_str(), flags, 0600);
    if (fd < 0) return nullptr;
    // A file that was there keeps its old mode otherwise.
    struct stat status {};
    if (::fstat(fd, &status) == 0 && (status.st_mode & 0777) != 0600) ::fchmod(fd, 0600);
    std::FILE* file = ::fdopen(fd, mode);
    // The stream owns the descriptor only once fdopen has succeeded; after a failure it must be
    // closed here or it would leak.
    if (!file) ::close(fd);
    return file;
}

bool ensureDocumentsFolder(std::string* error) {
    const std::string folder = documentsPath();
    std::error_code ec;
    if (makePrivateFolder(folder, ec)) return true;
    if (error) *error = "cannot make the documents folder " + folder + (ec ? ": " + ec.message() : std::string());
    return false;
}

std::string installIdentifier() {
    // Read before the guard below, because documentsPath takes the same non-recursive mutex and
    // would deadlock under it. The file work further down runs unlocked for the same reason:
    // ensureDocumentsFolder calls documentsPath too.
    const std::string folder = documentsPath();
    {
        std::lock_guard<std::mutex> guard(state().lock);
        // The cached identifier counts only for the folder it came from, so after setDocumentsPath
        // names another folder the next call reads or makes that folder's own.
        if (state().idFolder == folder && !state().id.empty()) return state().id;
    }
    const std::string file = folder + "/" + kInstallIdFile;
    std::string id;
    {
        std::ifstream in(file, std::ios::binary);
        // At most 41 bytes are read: 40 digits and one line-end character. A file with a 41st
        // digit still has 41 characters after trimming, and isInstallId refuses it.
        char text[2 * kInstallIdBytes + 2] = {};
        if (in) {
            in.read(text, sizeof text - 1);
            std::string stored(text, static_cast<std::size_t>(in.gcount()));
            while (!stored.empty() && (stored.back() == '\n' || stored.back() == '\r')) stored.pop_back();
            if (isInstallId(stored)) id = stored;
        }
    }
    if (id.empty()) {
        unsigned char bytes[kInstallIdBytes];
        // Nothing is cached on this path, so the next call tries the random source again.
        if (!randomBytes(bytes, sizeof bytes)) return {};
        static const char kHex[] = "0123456789abcdef";
        for (unsigned char b : bytes) {
            // The high half of the byte comes first: 0xA7 becomes "a7".
            id += kHex[b >> 4];
            id += kHex[b & 15];
        }
        const std::string line = id + "\n";
        std::string error;
        // Kept for the next run when the folder can be written; this run uses it either way.
        if (!ensureDocumentsFolder(&error) || !writeFileDurably(file, line.data(), line.size(), &error))
            std::fprintf(stderr, "quorvex: the install identifier is not kept: %s\n", error.c_str());
    }
    std::lock_guard<std::mutex> guard(state().lock);
    state().idFolder = folder;
    state().id = id;
    return id;
}

void setTrackingEnabled(bool on) {
    std::lock_guard<std::mutex> guard(state().lock);
    state().tracking = on;
}

bool trackingEnabled() {
    std::lock_guard<std::mutex> guard(state().lock);
    return state().tracking;
}

bool loadTrackingSetting() {
    std::ifstream in(documentFilePath(kTrackingSettingFile), std::ios::binary);
    char text[8] = {};
    std::string word;
    if (in) {
        in.read(text, sizeof text - 1);
        word.assign(text, static_cast<std::size_t>(in.gcount()));
    }
    while (!word.empty() && (word.back() == '\n' || word.back() == '\r' || word.back() == ' ')) word.pop_back();
    // The match is exact: "on" with a line end turns tracking on, while "On", an empty file or a
    // missing one turns it off.
    const bool on = word == "on";
    setTrackingEnabled(on);
    return on;
}

bool saveTrackingSetting(bool on, std::string* error) {
    // Set before anything is stored, so the choice holds for this run even when the write fails; a
    // false result speaks of the storing alone.
    setTrackingEnabled(on);
    const std::string text = on ? "on\n" : "off\n";
    // The folder has to come first, since writeFileDurably does not make missing folders.
    return ensureDocumentsFolder(error) &&
           writeFileDurably(documentFilePath(kTrackingSettingFile), text.data(), text.size(), error);
}

void setBundleVersion(const std::string& version) {
    std::lock_guard<std::mutex> guard(state().lock);
    state().version = version;
}

std::string bundleVersion() {
    std::lock_guard<std::mutex> guard(state().lock);
    return state().version;
}

namespace {

std::function<int(DurableStep, int)>& faultHook() {
    static std::function<int(DurableStep, int)> hook;
    return hook;
}

// The errno the hook gives the step, 0 to let it run.
int injectedFault(DurableStep step, int call) {
    const auto& hook = faultHook();
    return hook ? hook(step, call) : 0;
}

} // namespace

void setDurableFaultHook(std::function<int(DurableStep step, int call)> hook) { faultHook() = std::move(hook); }

// fflush hands the stdio buffer to the kernel and fsync then pushes it to the disk, so their order
// matters. ferror brings up a write that failed earlier. A non-null file is closed whatever
// happens, so the caller must not use it again.
bool syncAndClose(std::FILE* file) {
    if (!file) return false;
    bool ok = std::fflush(file) == 0 && !std::ferror(file);
    if (ok) {
        if (const int fault = injectedFault(DurableStep::Sync, 0)) {
            errno = fault;
            ok = false;
        } else {
            ok = fsync(fileno(file)) == 0;
        }
    }
    if (std::fclose(file) != 0) ok = false;
    return ok;
}

bool renameDurably(const std::string& from, const std::string& to) {
    if (const int fault = injectedFault(DurableStep::Rename, 0)) {
        errno = fault;
        return false;
    }
    if (std::rename(from.c_str(), to.c_str()) != 0) return false;
    // The rename is already done here, so the outcome of the folder flush does not alter the
    // result.
    syncFolderOf(to);
    return true;
}

bool writeFileDurably(const std::string& path, const void* data, std::size_t size, std::string* error) {
    // The temporary file sits beside its target because a rename can replace a file in one step
    // only within one file system.
    const std::string temp = path + ".tmp";
    std::FILE* file = nullptr;
    if (const int fault = injectedFault(DurableStep::Open, 0))
        errno = fault;
    else
        file = openPrivateFile(temp, "wb");
    if (!file) {
        if (error) *error = "cannot write " + temp + ": " + std::strerror(errno);
        return false;
    }
    bool written = true;
    const auto* bytes = static_cast<const unsigned char*>(data);
    // With 2500 bytes the chunks are 1024, 1024 and 452, numbered 0 to 2 for the hook. A size of 0
    // skips the loop and produces an empty file.
    for (std::size_t done = 0, call = 0; written && done < size; ++call) {
        const std::size_t n = std::min(kDurableWriteChunk, size - done);
        if (const int fault = injectedFault(DurableStep::Write, static_cast<int>(call))) {
            // A failed write may still have put part of its bytes out.
            std::fwrite(bytes + done, 1, n / 2, file);
            errno = fault;
            written = false;
            break;
        }
        written = std::fwrite(bytes + done, 1, n, file) == n;
        done += n;
    }
    // Closing may overwrite errno, so the value left by a failed write is saved first. It is put
    // back only in that case; otherwise errno belongs to the sync, close or rename that failed.
    const int writeErrno = errno;
    // syncAndClose stands first so that the stream is closed even after a failed write. The rename
    // is reached only when all bytes were written and synced, so an earlier failure leaves the old
    // file at path untouched.
    if (!syncAndClose(file) || !written || !renameDurably(temp, path)) {
        if (!written) errno = writeErrno;
        if (error) *error = "cannot write " + path + ": " + std::strerror(errno);
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

} // namespace platform::device

void GetDocumentFilePath(char* out, std::size_t size, const char* name) {
    if (!out || size == 0) return;
    // A null name counts as an empty one and gives the folder followed by a slash.
    const std::string path = platform::device::documentFilePath(name ? name : "");
    std::snprintf(out, size, "%s", path.c_str());
}

void GetDocumentFilePath(char* out, const char* name) { GetDocumentFilePath(out, 1024, name); }

void GetDeviceUniqueIdentifier(char* buffer) {
    if (!buffer) return;
    // The 40 digits and the zero take 41 of the 256 bytes. When no identifier could be made, the
    // buffer holds an empty text.
    std::snprintf(buffer, 256, "%s", platform::device::installIdentifier().c_str());
}

const char* GetBundleVersion(bool appendV) {
    static char text[16];
    std::memset(text, 0, sizeof text);
    // With appendV the version is cut to 14 characters, which leaves room for the "v" and the
    // closing zero in 16 bytes; without it, 15 characters fit.
    std::snprintf(text, sizeof text - (appendV ? 1 : 0), "%s", platform::device::bundleVersion().c_str());
    if (appendV) std::strcat(text, "v");
    return text;
}
