/*
 * Runs the portal's background thread and handles what its requests bring back. Callers on other
 * threads only record names, ids and flags under m_lock and wake the thread; each pass updates the
 * shared user component, takes all recorded work at once and sends the requests. Replies come back
 * through OnRequestSuccess, OnRequestFailure and StoreDownload, which write files, synchronise
 * trophies and post alerts to the main-thread queue. Managers alive at the same time share one
 * user component, whose callbacks point at the newest of them.
 */
#include "KVLiveState.h"

#include "KVLivePort.h"
#include "KVXPlayerSocket.h"

#include "platform/device/Documents.h"
#include "KVLiveManager/PortalProfile.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

using kvlive::PortPrint;

constexpr const char* kHeaderPath = "KVLive_HTML/KVLiveManager/KVLiveState.h";
constexpr const char* kSourcePath = "KVLive_HTML/KVLiveManager/KVLiveState.cpp";
// Between passes while a request is under way: its socket is polled without blocking.
constexpr auto kBusyPassPause = std::chrono::milliseconds(1);

// Atomic so that GetInstance and Existing can read it without g_instanceLock.
std::atomic<KVLiveStateKVLIVE*> g_singleton{nullptr};
std::mutex g_instanceLock;  // creation, the live count and the user component's replacement
// Live managers, oldest first; the newest is the singleton.
std::vector<KVLiveStateKVLIVE*> g_live;
std::unique_ptr<kvlive::KVXPlayerUser> g_user;
// The raw pointer of g_user, for readers that do not take g_instanceLock; it is cleared before
// g_user is released.
std::atomic<kvlive::KVXPlayerUser*> g_currentUser{nullptr};
// trophy.sav is changed by the main thread (awards) and the portal thread (binding).
std::mutex g_trophyLock;

// Missing and Unreadable are kept apart because the trophy code starts afresh from a missing file
// but must not overwrite one it failed to read.
enum class ReadResult { Ok, Missing, Unreadable, TooLarge };

// The whole file, at most limit bytes (a longer one is TooLarge and not read).
ReadResult ReadWhole(const std::string& path, std::vector<uint8_t>& out, size_t limit) {
    out.clear();
    if (path.empty()) return ReadResult::Missing;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return errno == ENOENT ? ReadResult::Missing : ReadResult::Unreadable;
    ReadResult result = ReadResult::Ok;
    uint8_t chunk[4096];
    for (;;) {
        const size_t n = std::fread(chunk, 1, sizeof chunk, file);
        // Tested before appending, so out never grows past the limit. With a limit of 5000, a
        // 6000-byte file reads 4096 and then 1904 bytes, and the second chunk makes it TooLarge; a
        // file of exactly the limit is accepted.
        if (out.size() + n > limit) {
            result = ReadResult::TooLarge;
            break;
        }
        out.insert(out.end(), chunk, chunk + n);
        // A short chunk means the end or an error, and ferror tells which. A file of exactly 4096
        // bytes needs a second read, which returns 0.
        if (n < sizeof chunk) {
            if (std::ferror(file)) result = ReadResult::Unreadable;
            break;
        }
    }
    std::fclose(file);
    // A failed read hands back no partial data.
    if (result != ReadResult::Ok) out.clear();
    return result;
}

// Stops at the first step that fails, logs its reason and copies it to error when one is given.
// The folder is ensured before the write.
bool WriteDocument(const std::string& path, const void* data, size_t size, std::string* error = nullptr) {
    std::string why;
    if (path.empty()) why = "no documents folder";
    if (path.empty() || !platform::device::ensureDocumentsFolder(&why) ||
        !platform::device::writeFileDurably(path, data, size, &why)) {
        PortPrint("[KVLiveState] %s\n", why.c_str());
        if (error) *error = why;
        return false;
    }
    return true;
}

// trophy.sav laid over 1024 zero bytes; false with the reason when it exists but cannot be read
// (so that nothing is written over it).
bool ReadTrophyFile(kvlive::TrophyBytes& bytes, bool& missing, std::string* error = nullptr) {
    std::vector<uint8_t> data;
    const std::string path = kvlive::PortDocumentFilePath(kvlive::kTrophyFileName);
    // Cleared first and saved right after the read, so the message below does not quote an errno
    // left by an earlier or later call.
    errno = 0;
    // In effect no limit, yet low enough that out.size() + n in ReadWhole cannot wrap around.
    const ReadResult r = ReadWhole(path, data, std::numeric_limits<size_t>::max() / 2);
    const int why = errno;
    missing = r == ReadResult::Missing;
    if (r == ReadResult::Unreadable || r == ReadResult::TooLarge) {
        if (error)
            *error = "cannot read " + path +
                     (r == ReadResult::TooLarge ? std::string(": too large")
                                                : why ? ": " + std::string(std::strerror(why)) : std::string());
        return false;
    }
    // A missing file also gets here, with no data: the result is true with missing set, and the
    // caller decides what that means.
    bytes = kvlive::TrophyBytesOf(data.data(), data.size());
    return true;
}

// Standard Base64 with '=' padding. The single byte 77 becomes 77 << 16, whose top groups are 19
// and 16, so the output is "TQ==".
std::string Base64(const uint8_t* data, size_t length) {
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((length + 2) / 3 * 4);
    for (size_t i = 0; i < length; i += 3) {
        const size_t n = std::min<size_t>(3, length - i);
        uint32_t v = uint32_t(data[i]) << 16;
        if (n > 1) v |= uint32_t(data[i + 1]) << 8;
        if (n > 2) v |= data[i + 2];
        out.push_back(kAlphabet[(v >> 18) & 63]);
        out.push_back(kAlphabet[(v >> 12) & 63]);
        out.push_back(n > 1 ? kAlphabet[(v >> 6) & 63] : '=');
        out.push_back(n > 2 ? kAlphabet[v & 63] : '=');
    }
    return out;
}

}  // namespace

// ---- Life ----

KVLiveStateKVLIVE* KVLiveStateKVLIVE::GetInstance() {
    if (KVLiveStateKVLIVE* existing = g_singleton.load(std::memory_order_acquire)) return existing;
    // Separate from g_instanceLock because the constructor called below takes that one itself.
    static std::mutex creation;
    std::lock_guard<std::mutex> guard(creation);
    // Checked again because a thread that waited for the lock may find the manager already created
    // by another.
    if (KVLiveStateKVLIVE* existing = g_singleton.load(std::memory_order_acquire)) return existing;
    PortPrint("assert %s failed(%d) %s ", "0 != Singleton", 172, kHeaderPath);
    // Lives for the rest of the process.
    return new KVLiveStateKVLIVE();
}

KVLiveStateKVLIVE* KVLiveStateKVLIVE::Existing() { return g_singleton.load(std::memory_order_acquire); }

KVLiveStateKVLIVE::KVLiveStateKVLIVE() : m_avatarData(kAvatarBufferSize, 0) {
    // Only logs: a further manager is still built and becomes the singleton.
    if (g_singleton.load(std::memory_order_acquire))
        PortPrint("assert %s failed(%d) %s ", "0 == Singleton", 31, kSourcePath);
    kvlive::InitPaths();
    kvlive::SocketLayerStart();
    std::lock_guard<std::mutex> guard(g_instanceLock);
    // The first live manager creates the user component; later ones share it and move its
    // callbacks to themselves.
    if (g_live.empty()) {
        portal::SetProfileLogSink([](const std::string& line) { PortPrint("%s", line.c_str()); });
        g_user = std::make_unique<kvlive::KVXPlayerUser>();
        g_currentUser.store(g_user.get(), std::memory_order_release);
        PortPrint("user create\n");
    }
    // Bound before g_singleton is set, so a thread that gets this manager from there finds the
    // callbacks in place.
    BindUser();
    g_live.push_back(this);
    g_singleton.store(this, std::memory_order_release);
}

// The callers hold g_instanceLock. The listener and the store writer keep this manager's pointer,
// so they must be moved to another manager when it is destroyed.
void KVLiveStateKVLIVE::BindUser() {
    if (!g_user) return;
    g_user->SetListener(this);
    g_user->SetStoreWriter([this](const std::string& value) { return StoreDownload(value); });
    g_user->SetAlertSink([](const std::string& text) { kvlive::startAlert(text); });
}

KVLiveStateKVLIVE::~KVLiveStateKVLIVE() {
    // Comes first because Run works on this object and on the user component, which may be
    // released below.
    StopThread();
    std::lock_guard<std::mutex> guard(g_instanceLock);
    g_live.erase(std::remove(g_live.begin(), g_live.end(), this), g_live.end());
    if (g_live.empty()) {
        // Both pointers are cleared before the component is destroyed, so later calls of Existing
        // and CurrentUser return null.
        g_singleton.store(nullptr, std::memory_order_release);
        g_currentUser.store(nullptr, std::memory_order_release);
        g_user.reset();
        portal::SetProfileLogSink({});
        return;
    }
    // The newest manager left takes over the singleton and the user component.
    KVLiveStateKVLIVE* self = this;
    // Succeeds only when this manager was the singleton. With A and then B alive, destroying B
    // hands the singleton and the callbacks to A, while destroying A leaves B in place.
    g_singleton.compare_exchange_strong(self, g_live.back(), std::memory_order_acq_rel);
    if (g_singleton.load(std::memory_order_acquire) == g_live.back()) g_live.back()->BindUser();
}

kvlive::KVXPlayerUser* KVLiveStateKVLIVE::CurrentUser() { return g_currentUser.load(std::memory_order_acquire); }

int32_t KVLiveStateKVLIVE::GetGameId() const {
    // Without a user component the id is 0.
    kvlive::KVXPlayerUser* user = CurrentUser();
    return user ? user->GetGameId() : 0;
}

// ---- The thread ----

bool KVLiveStateKVLIVE::StartThread() {
    std::unique_lock<std::mutex> lock(m_lock);
    // A joinable thread may have finished already; m_running tells a live one from one that only
    // waits to be joined.
    if (m_thread.joinable()) {
        if (m_running) {
            PortPrint("[KVLiveState] the portal thread is running already\n");
            return false;
        }
        // A thread that ended on its own quit flag; joined before the next one starts.
        std::thread old = std::move(m_thread);
        // Released during the join so that other users of m_lock are not held up by it.
        lock.unlock();
        old.join();
        lock.lock();
    }
    // A quit left by an earlier StopThread would end Run at its first check. m_running is set here
    // and not only in Run, so that a second StartThread is refused even before the new thread gets
    // going.
    m_quit = false;
    m_running = true;
    m_thread = std::thread([this] { Run(); });
    return true;
}

void KVLiveStateKVLIVE::StopThread() {
    std::thread thread;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_quit = true;
        // The handle is moved out so that the join happens without m_lock, which Run needs in
        // order to finish. On the portal thread itself only the quit flag is set, since a thread
        // cannot join itself.
        if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id()) thread = std::move(m_thread);
    }
    m_wake.notify_all();
    if (thread.joinable()) thread.join();
}

// Asks the thread to end without waiting for it; the handle stays joinable until StartThread or
// StopThread joins it.
void KVLiveStateKVLIVE::SetQuit(bool quit) {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_quit = quit;
    }
    m_wake.notify_all();
}

bool KVLiveStateKVLIVE::IsThreadRunning() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_running;
}

// The caller holds m_lock. Everything TakeWork hands over as new work must be listed here, or the
// idle thread would sleep through it.
bool KVLiveStateKVLIVE::HasWorkLocked() const {
    return m_flags.uploadAvatar || m_flags.uploadTrophies || m_flags.uploadSaveFile || m_flags.downloadSaveFile ||
           m_pendingName || m_pendingId || m_cancel;
}

void KVLiveStateKVLIVE::Run() {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // A quit that came between the start and this point ends the thread before any pass.
        if (m_quit) {
            m_running = false;
            return;
        }
        m_running = true;
        // Lets CancelRequest recognise a call made on this thread.
        m_threadId = std::this_thread::get_id();
    }
    for (;;) {
        RunOnePass();
        kvlive::KVXPlayerUser* user = CurrentUser();
        const bool busy = user && user->IsEnabled();
        std::unique_lock<std::mutex> lock(m_lock);
        // The setters change these values under m_lock, and the predicate is tested before
        // sleeping, so a notification sent during the pass is not lost. While the component is
        // busy the wait ends after 1 ms at the latest, to keep its Update going; otherwise it
        // lasts until there is work or a quit.
        auto ready = [this] { return m_quit || HasWorkLocked(); };
        if (busy)
            m_wake.wait_for(lock, kBusyPassPause, ready);
        else
            m_wake.wait(lock, ready);
        // Work recorded but not yet taken stays in the members and is picked up if the thread is
        // started again.
        if (m_quit) break;
    }
    // The loop's own lock ended with its scope at the break, so locking again here does not
    // deadlock.
    std::lock_guard<std::mutex> guard(m_lock);
    m_running = false;
    m_threadId = {};
}

// Takes everything under one lock, so the pass can run without it. Requests of the same kind made
// before a pass merge into one that uses the latest values; those made during a pass wait for the
// next.
KVLiveStateKVLIVE::Work KVLiveStateKVLIVE::TakeWork() {
    std::lock_guard<std::mutex> guard(m_lock);
    Work w;
    w.flags = m_flags;
    m_flags = Pending();
    // The name and the user id are copied, not moved, because they stay readable through FileName
    // and UserId.
    w.fileName = m_fileName;
    w.userId = m_userId;
    w.pendingName = std::move(m_pendingName);
    w.pendingId = std::move(m_pendingId);
    // A moved-from optional still holds a value; without the resets HasWorkLocked would stay true
    // and the thread would never go idle.
    m_pendingName.reset();
    m_pendingId.reset();
    w.cancel = m_cancel;
    m_cancel = false;
    // Copied so that SetAvatarData can replace the buffer during the upload. Only the first
    // m_avatarLength bytes count, as the buffer may be larger.
    if (w.flags.uploadAvatar) w.avatar.assign(m_avatarData.begin(), m_avatarData.begin() + m_avatarLength);
    return w;
}

void KVLiveStateKVLIVE::RunOnePass() {
    kvlive::KVXPlayerUser* user = CurrentUser();
    if (!user) return;
    user->Update();
    Work w = TakeWork();
    // Cancelled before anything is sent, so it hits the earlier request and not one started in
    // this pass.
    if (w.cancel) user->Cancel();
    // Name and id are set ahead of the requests below, so those go out with the new user in place.
    if (w.pendingName) user->SetUserName(w.pendingName->c_str());
    if (w.pendingId) user->SetUserId(w.pendingId->c_str());
    if (w.flags.uploadAvatar) UploadAvatar(w.avatar.data(), w.avatar.size());
    if (w.flags.uploadTrophies) {
        PortPrint("upload trophy\n");
        // Only asks for the list; the awards are sent from SynchroniseTrophies once reply 86
        // arrives.
        user->sendGetGameTrophyList(-1);
    }
    if (w.flags.uploadSaveFile) UploadSaveFileNow(*user, w.fileName);
    if (w.flags.downloadSaveFile) {
        // The value arrives in a later call of StoreDownload, and m_fileName may have changed by
        // then.
        m_downloadName = w.fileName;
        user->sendGetUserStoreData(kStoreKey, w.userId ? w.userId->c_str() : nullptr);
    }
}

void KVLiveStateKVLIVE::CancelRequest() {
    bool direct = false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // The component is called directly when no thread runs or when this is the portal thread.
        // From any other thread the cancel is only flagged, and RunOnePass carries it out.
        direct = !m_running || m_threadId == std::this_thread::get_id();
        if (!direct) m_cancel = true;
    }
    if (!direct) {
        m_wake.notify_all();
        return;
    }
    if (kvlive::KVXPlayerUser* user = CurrentUser()) user->Cancel();
}

// ---- Hand-over ----

namespace {
// A null name becomes an empty one, and a long one is cut to kFileNameSize - 1 characters.
std::string CutName(const char* name) {
    std::string text = name ? name : "";
    if (text.size() > KVLiveStateKVLIVE::kFileNameSize - 1) text.resize(KVLiveStateKVLIVE::kFileNameSize - 1);
    return text;
}
}  // namespace

void KVLiveStateKVLIVE::UploadSaveFile(const char* name) {
    {
        // Name and flag change under one lock, so TakeWork cannot see the flag with an older name.
        // The file itself is read later, on the portal thread.
        std::lock_guard<std::mutex> guard(m_lock);
        m_fileName = CutName(name);
        m_flags.uploadSaveFile = true;
    }
    m_wake.notify_all();
}

void KVLiveStateKVLIVE::DownloadSaveFile(const char* name) {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_fileName = CutName(name);
        // The value is written by StoreDownload when the reply comes, to the name that the pass
        // recorded.
        m_flags.downloadSaveFile = true;
    }
    m_wake.notify_all();
}

void KVLiveStateKVLIVE::SetUserName(const char* uid) {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_userUid = uid ? std::optional<std::string>(uid) : std::nullopt;
        // An empty text is still a pending change, so a null uid reaches the component as ""; only
        // an empty optional means nothing to do.
        m_pendingName = uid ? uid : "";
    }
    m_wake.notify_all();
}

void KVLiveStateKVLIVE::SetUserId(const char* id) {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Kept after the pass: each later download sends it as the id whose stored value is
        // wanted, or null when it was cleared.
        m_userId = id ? std::optional<std::string>(id) : std::nullopt;
        m_pendingId = id ? id : "";
    }
    m_wake.notify_all();
}

void KVLiveStateKVLIVE::RequestTrophyUpload() {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_flags.uploadTrophies = true;
    }
    m_wake.notify_all();
}

void KVLiveStateKVLIVE::SetAvatarData(const uint8_t* data, size_t length) {
    std::lock_guard<std::mutex> guard(m_lock);
    // Must come before the assign, which then gets an empty range for null data and leaves an
    // empty buffer.
    if (!data) length = 0;
    m_avatarData.assign(data, data + length);
    m_avatarLength = length;
}

void KVLiveStateKVLIVE::RequestAvatarUpload() {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // The bytes are copied when the pass takes the work, so SetAvatarData has to be called
        // before this.
        m_flags.uploadAvatar = true;
    }
    m_wake.notify_all();
}

KVLiveStateKVLIVE::Pending KVLiveStateKVLIVE::PendingWork() const {
    std::lock_guard<std::mutex> guard(m_lock);
    // The flags alone; a waiting name, id or cancel does not show here.
    return m_flags;
}

std::string KVLiveStateKVLIVE::FileName() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_fileName;
}

std::optional<std::string> KVLiveStateKVLIVE::UserUid() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_userUid;
}

std::optional<std::string> KVLiveStateKVLIVE::UserId() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_userId;
}

std::vector<uint8_t> KVLiveStateKVLIVE::AvatarData() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_avatarData;
}

size_t KVLiveStateKVLIVE::AvatarLength() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_avatarLength;
}

void KVLiveStateKVLIVE::SetSaveFileLimit(size_t bytes) {
    std::lock_guard<std::mutex> guard(m_lock);
    // Read anew for each transfer, so a change applies from the next upload or download on.
    m_saveFileLimit = bytes;
}

size_t KVLiveStateKVLIVE::SaveFileLimit() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_saveFileLimit;
}

// ---- Replies ----

void KVLiveStateKVLIVE::Alert(const char* text) { kvlive::startAlert(text); }

// Function id 0 matches no branch of OnRequestFailure, so such an error is only logged.
void KVLiveStateKVLIVE::OnError() { OnRequestFailure(0, -2); }

// A timeout takes the same path with code 41, so a timed-out download shows kDownloadFailed.
void KVLiveStateKVLIVE::OnTimeout(int32_t functionId) { OnRequestFailure(functionId, 41); }

void KVLiveStateKVLIVE::OnRequestSuccess(int32_t functionId, const char* text, int32_t length) {
    PortPrint("[KVLiveState] OnRequestSuccess, fun_id = %d\n", functionId);
    switch (functionId) {
    case 15:
        PortPrint("[KVLiveStateLogin] Login OK!!!\n");
        break;
    case 17:
        PortPrint("[KVLiveStateLogin] Logout OK!!!\n");
        break;
    case 66:
        Alert(kUploadDone);
        PortPrint("[FUNCTION_SET_USER_STORE_DATA]  OK!\n");
        break;
    case 71:
        PortPrint("[KVLiveStateUser] upload avatar OK!!!\n");
        kvlive::reloadPage();
        kvlive::PortalMainQueue().PostAvatarUploadEnded();
        break;
    case 85:
        PortPrint("[FUNCTION_AWARD_TROPHY] OK!\n");
        break;
    case 86:
        // The only case here that uses the reply's text.
        SynchroniseTrophies(text, length);
        break;
    default:
        // 65 was written by the user component; 1 and the others only log.
        break;
    }
}

void KVLiveStateKVLIVE::OnRequestFailure(int32_t functionId, int32_t code) {
    PortPrint("[KVLiveState] OnRequestFailure, fun_id = %d, code = %d\n", functionId, code);
    // Function 65 is the save-file download; its code 64 picks the "no file" text and any other
    // code the general one. A failed avatar upload (71) shows no alert but still has to end the
    // spinner.
    if (functionId == 65) Alert(code == 64 ? kNoFileToDownload : kDownloadFailed);
    else if (functionId == 66) Alert(kUploadFailed);
    else if (functionId == 71) kvlive::PortalMainQueue().PostAvatarUploadEnded();
}

// ---- Trophies ----

void KVLiveStateKVLIVE::SynchroniseTrophies(const char* text, int32_t length) {
    PortPrint("[KVLiveStateLogin] Get current game all trophy list OK!\n");
    kvlive::DebugPrint("[KVLiveStateLogin] Get current game all trophy list OK!\n");
    std::vector<kvlive::TrophyListRecord> list = ParseTrophyList(text, length);
    PortPrint("[KVLiveStateLogin] trophy count %d!\n", static_cast<int>(kvlive::CountTrophyListRecords(text, length)));
    kvlive::KVXPlayerUser* user = CurrentUser();
    // Done before the upload step, which reads the file back and asks for the flags of the same
    // account id.
    BindTrophyAccount(user ? user->GetUserId() : 0);
    // Stored before the counter goes up, so a reader who sees the new count also sees the result
    // of that synchronisation.
    m_lastSyncResult.store(UploadTrophyData(std::move(list)), std::memory_order_release);
    m_syncCount.fetch_add(1, std::memory_order_acq_rel);
}

// Pairs list record j with trophy flag j and sends the ids of the marked ones. Flags 1, 0, 1 with
// points 10, 20, 30 send the first and third ids and return 40. The return is -1 without a user,
// without readable trophy data or with nothing marked.
int32_t KVLiveStateKVLIVE::UploadTrophyData(std::vector<kvlive::TrophyListRecord> list) {
    PortPrint("UploadTrophyData!\n");
    kvlive::KVXPlayerUser* user = CurrentUser();
    std::optional<std::vector<uint8_t>> flags = GetTrophyData(user ? user->GetUserId() : 0);
    if (!flags || !user) return -1;
    PortPrint("UploadTrophyData! trophyCount %d\n", static_cast<int>(list.size()));
    std::vector<int32_t> ids;
    int64_t sum = 0;
    // Stops at the shorter of the two, so surplus records or flags are ignored.
    for (size_t j = 0; j < list.size() && j < flags->size(); ++j) {
        if (!(*flags)[j]) continue;
        ids.push_back(list[j].id);
        sum += list[j].points;
    }
    PortPrint("UploadTrophyData! count  %d\n", static_cast<int>(ids.size()));
    if (ids.empty()) return -1;
    PortPrint("sendAwardTrophy! \n");
    user->sendAwardTrophy(ids.data(), static_cast<int32_t>(ids.size()));
    // Summed in 64 bits and clamped, so large point values cannot overflow the result.
    return static_cast<int32_t>(std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

bool KVLiveStateKVLIVE::BindTrophyAccount(int32_t accountId) {
    // Held over the read, the change and the write; otherwise a trophy marked by NotifyTrophy in
    // between would be overwritten.
    std::lock_guard<std::mutex> guard(g_trophyLock);
    kvlive::TrophyBytes bytes{};
    bool missing = false;
    // A missing file is no failure here: the account is set on fresh bytes and the file is
    // created.
    if (!ReadTrophyFile(bytes, missing)) {
        PortPrint("BindTrophyAccount(), Error creating file %s \n", kvlive::kTrophyFileName);
        return false;
    }
    kvlive::SetTrophyAccount(bytes, accountId);
    if (!WriteDocument(kvlive::PortDocumentFilePath(kvlive::kTrophyFileName), bytes.data(), bytes.size())) {
        PortPrint("BindTrophyAccount(), Error creating file %s \n", kvlive::kTrophyFileName);
        return false;
    }
    return true;
}

std::optional<std::vector<uint8_t>> KVLiveStateKVLIVE::GetTrophyData(int32_t accountId) {
    std::lock_guard<std::mutex> guard(g_trophyLock);
    kvlive::TrophyBytes bytes{};
    bool missing = false;
    // Unlike in the two writing methods, a missing file counts as no data here.
    if (!ReadTrophyFile(bytes, missing) || missing) return std::nullopt;
    return kvlive::TrophyFlagsFor(bytes, accountId);
}

// Marks the trophy in the local file only; it is sent with the next trophy synchronisation. Valid
// indexes run from 0 to kTrophyCount - 1, and error may be null.
bool KVLiveStateKVLIVE::NotifyTrophy(int32_t index, std::string* error) {
    PortPrint("[NotifyTrophy]\n");
    if (index < 0 || index >= kvlive::kTrophyCount) {
        if (error) *error = "no trophy " + std::to_string(index);
        return false;
    }
    std::lock_guard<std::mutex> guard(g_trophyLock);
    kvlive::TrophyBytes bytes{};
    bool missing = false;
    if (!ReadTrophyFile(bytes, missing, error)) {
        // An existing file that cannot be read is not replaced by a fresh one.
        PortPrint("SaveTrophyData(), Error creating file %s \n", kvlive::kTrophyFileName);
        return false;
    }
    if (missing) PortPrint("[NotifyTrophy] No trophy profile, Create a new profile!\n");
    bool cleared = false;
    // May wipe earlier marks when the header does not pass its check; cleared reports that for the
    // log.
    kvlive::MarkTrophy(bytes, index, &cleared);
    if (cleared) PortPrint("[NotifyTrophy] Header check failed! Clear ALL RECORD!\n");
    if (!WriteDocument(kvlive::PortDocumentFilePath(kvlive::kTrophyFileName), bytes.data(), bytes.size(), error)) {
        PortPrint("SaveTrophyData(), Error creating file %s \n", kvlive::kTrophyFileName);
        return false;
    }
    PortPrint("[NotifyTrophy] end!\n");
    return true;
}

// ---- Login file ----

bool KVLiveStateKVLIVE::SaveProfile(bool remember, const char* userName, const char* password) {
    // The "::" is needed: the plain name would find this member and call it without end.
    return ::SaveProfile(remember, userName, password);
}

bool KVLiveStateKVLIVE::LoadProfile(char* userName, size_t userSize, char* password, size_t passwordSize) {
    return ::LoadProfile(userName, userSize, password, passwordSize);
}

// ---- User files ----

bool KVLiveStateKVLIVE::SaveFile(const char* name, const void* data, int32_t length) {
    // Zero length is refused as well, so an empty download ends as a failure in StoreDownload.
    if (!data || length <= 0) {
        PortPrint("[KVLiveState]SaveFile(), Error data!\n");
        return false;
    }
    const char* shown = name ? name : "";
    // Saving and loading both lower the name's case, so "Save.dat" and "save.dat" are the same
    // file.
    if (!name || !kvlive::PlainUserFileName(name) ||
        !WriteDocument(kvlive::PortDocumentFilePath(kvlive::LowerUserFileName(name).c_str()), data,
                       static_cast<size_t>(length))) {
        PortPrint("[KVLiveState]SaveFile(), Error creating file %s \n", shown);
        return false;
    }
    return true;
}

bool KVLiveStateKVLIVE::LoadFile(const char* name, std::vector<uint8_t>& data) {
    data.clear();
    const char* shown = name ? name : "";
    // An existing but empty file loads successfully with no data; on failure data is left empty.
    if (!name || !kvlive::PlainUserFileName(name) ||
        ReadWhole(kvlive::PortDocumentFilePath(kvlive::LowerUserFileName(name).c_str()), data,
                  std::numeric_limits<size_t>::max() / 2) != ReadResult::Ok) {
        PortPrint("LoadFile(), Error creating file %s \n", shown);
        return false;
    }
    return true;
}

// Runs on the portal thread from RunOnePass. Each refusal posts an alert and sends nothing; the
// outcome of a sent request arrives later as function 66.
void KVLiveStateKVLIVE::UploadSaveFileNow(kvlive::KVXPlayerUser& user, const std::string& name) {
    std::vector<uint8_t> data;
    const bool plain = kvlive::PlainUserFileName(name);
    const ReadResult r = plain ? ReadWhole(kvlive::PortDocumentFilePath(kvlive::LowerUserFileName(name).c_str()), data,
                                           SaveFileLimit())
                               : ReadResult::Missing;
    if (r == ReadResult::Missing || r == ReadResult::Unreadable) {
        PortPrint("LoadFile(), Error creating file %s \n", name.c_str());
        Alert(kNoFileToUpload);
        return;
    }
    if (r == ReadResult::TooLarge) {
        PortPrint("[KVLiveState] %s is larger than a store value may be\n", name.c_str());
        Alert(kUploadFailed);
        return;
    }
    // The value travels as a text inside a '|'-separated request: a zero byte would cut it and a
    // '|' would split it, and a later download would bring back the damaged copy.
    for (uint8_t b : data) {
        if (b == 0 || b == '|') {
            PortPrint("[KVLiveState] %s holds bytes a store value cannot carry\n", name.c_str());
            Alert(kUploadFailed);
            return;
        }
    }
    const std::string text(data.begin(), data.end());
    user.sendSetUserStoreData(kStoreKey, text.c_str());
}

// The store writer set in BindUser, called with a downloaded value. It checks name and size before
// touching the disk, and each refusal posts an alert and returns false.
bool KVLiveStateKVLIVE::StoreDownload(const std::string& value) {
    const std::string& name = m_downloadName;
    if (!kvlive::PlainUserFileName(name)) {
        PortPrint("[KVLiveState] download refused: %s is not a plain file name\n", name.c_str());
        Alert(kDownloadFailed);
        return false;
    }
    // The second bound is there because SaveFile takes an int32_t length: a larger size would not
    // survive the cast below.
    if (value.size() > SaveFileLimit() || value.size() > size_t(std::numeric_limits<int32_t>::max())) {
        PortPrint("[KVLiveState] download refused: %d bytes for %s\n", static_cast<int>(std::min<size_t>(value.size(), 0x7fffffff)),
                  name.c_str());
        Alert(kDownloadFailed);
        return false;
    }
    if (!SaveFile(name.c_str(), value.data(), static_cast<int32_t>(value.size()))) {
        Alert(kDownloadFailed);
        return false;
    }
    return true;
}

// ---- Avatar ----

void KVLiveStateKVLIVE::UploadAvatar(const uint8_t* data, size_t length) {
    kvlive::KVXPlayerUser* user = CurrentUser();
    if (!user) return;
    // The text is a quote mark followed by the Base64 data, so the single byte 77 is sent as
    // "\"TQ==". Data may be null when the avatar is empty, and then the quote mark goes alone.
    const std::string text = "\"" + (data ? Base64(data, length) : std::string());
    user->sendUploadUserPhoto(text.c_str());
}
