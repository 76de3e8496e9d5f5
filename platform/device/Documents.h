// The player's documents folder and what lives there for the platform: every per-user file of the
// game (saves, queues, reminders, defaults, portal and server files) is kept under this one
// folder, so a run given its own folder touches nothing else. Also the per-install identifier,
// the player's tracking choice and the bundle version the services report.
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>
#include <system_error>

namespace platform::device {

// The documents folder: the one set here (the launcher's --documents-dir), else
// $XDG_DATA_HOME/quorvex, else $HOME/.local/share/quorvex. An empty path puts the default back.
void setDocumentsPath(const std::string& path);
std::string documentsPath();
// The folder's path, "/" and the name.
std::string documentFilePath(const std::string& name);
// Makes a folder that is missing with mode 0700 (its missing parents as usual), and closes one of
// this user that is there to the group and others (the owner's bits stay); true when the folder
// is there afterwards.
bool makePrivateFolder(const std::string& folder, std::error_code& ec);
// Opens a file with the stdio mode; a file opened for writing or appending is made (or made
// again) with mode 0600, the player's alone. Every file the game writes in the documents folder
// goes through this or writeFileDurably.
std::FILE* openPrivateFile(const std::string& path, const char* mode);
// Makes the folder when it is missing; false with the reason in error.
bool ensureDocumentsFolder(std::string* error = nullptr);

// The identifier made once per install: 40 lower-case hex digits from the system's random
// source, kept in the documents folder (file "install_id") and read back on later runs. A stored
// file that is not such an identifier is replaced by a new one. Never a hardware address. Empty
// only when the random source and the folder both fail.
std::string installIdentifier();

// The player's tracking choice: off unless turned on. loadTrackingSetting reads the stored choice
// (file "tracking_setting" holding "on" or "off"; anything else reads as off) into the setting;
// saveTrackingSetting stores and sets it; setTrackingEnabled sets it for this run only.
void setTrackingEnabled(bool on);
bool trackingEnabled();
bool loadTrackingSetting();
bool saveTrackingSetting(bool on, std::string* error = nullptr);

// The bundle's version text ("1.0.0" until set by the launcher).
void setBundleVersion(const std::string& version);
std::string bundleVersion();

// Durable writes. writeFileDurably writes the bytes to "<path>.tmp" (mode 0600), flushes them to
// the disk and renames the file over path, so a crash leaves either the old or the new content. syncAndClose
// flushes a stream to the disk and closes it; false when a write failed on the way.
// renameDurably renames and flushes the folder entry.
bool writeFileDurably(const std::string& path, const void* data, std::size_t size, std::string* error = nullptr);
bool syncAndClose(std::FILE* file);
bool renameDurably(const std::string& from, const std::string& to);

// Failures injected into writeFileDurably for tests: called before each step (a write with its
// number from 0; the bytes go out in calls of at most kDurableWriteChunk); a nonzero answer makes
// the step fail with that errno. An empty hook removes it.
enum class DurableStep { Open, Write, Sync, Rename };
constexpr std::size_t kDurableWriteChunk = 1024;
void setDurableFaultHook(std::function<int(DurableStep step, int call)> hook);

} // namespace platform::device

// The online library's path builder: writes the documents folder, "/" and the name into out (a
// zeroed buffer of 1024 bytes, or size bytes), cut to fit.
void GetDocumentFilePath(char* out, const char* name);
void GetDocumentFilePath(char* out, std::size_t size, const char* name);
// The device's unique identifier (the per-install identifier) as a zero-terminated text in a
// caller's buffer of 256 bytes.
void GetDeviceUniqueIdentifier(char* buffer);
// The bundle version with "v" appended when appendV is set, in a static buffer of 16 bytes that
// the next call overwrites.
const char* GetBundleVersion(bool appendV);
