// The social portal's manager: the process-wide owner of the portal's user component, the
// portal thread that drives it, the work the portal controller hands over (avatar upload, trophy
// synchronisation, save-file upload and download) and the portal's files in the documents folder
// (profile.sav through the shared login-file code, trophy.sav, user files).
//
// The hand-over between the main thread and the portal thread is one mutex: the flags, the file
// name, the identity texts and the avatar bytes are set and taken under it, so the portal thread
// sees them whole, and the loop sleeps on a condition variable while there is nothing to do (1 ms
// between passes while a request is under way). The user component is only touched on the portal
// thread (identity texts and cancels set from the main thread are applied by the next pass).
// Alerts, page reloads and the end of an avatar upload go to the controller's main-thread queue
// (KVLiveMainQueue.h).
#pragma once

#include "KVLiveMainQueue.h"
#include "KVLiveStateFiles.h"
#include "KVXPlayerUser.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class KVLiveStateKVLIVE : public kvlive::KVXPlayerObserver {
public:
    static constexpr size_t kFileNameSize = 1024;
    static constexpr size_t kAvatarBufferSize = 16000;
    static constexpr size_t kDefaultSaveFileLimit = 1 << 20;
    static constexpr const char* kStoreKey = "saveFile";

    // Alert texts, as the portal shows them.
    static constexpr const char* kUploadDone = "UploadDone done";
    static constexpr const char* kUploadFailed = "Upload failed failed";
    static constexpr const char* kNoFileToUpload = "No file to upload";
    static constexpr const char* kNoFileToDownload = "No file to download";
    static constexpr const char* kDownloadFailed = "Download failed";

    // The one manager; when there is none, prints the assertion line and creates it.
    static KVLiveStateKVLIVE* GetInstance();
    // The manager if one exists.
    static KVLiveStateKVLIVE* Existing();

    // Makes this object the manager (the assertion line when one exists already). The first
    // manager alive creates the portal's user component, which reads the portal's configuration.
    KVLiveStateKVLIVE();
    KVLiveStateKVLIVE(const KVLiveStateKVLIVE&) = delete;
    KVLiveStateKVLIVE& operator=(const KVLiveStateKVLIVE&) = delete;

    // ---- Observer (called on the portal thread from inside the user component's Update) ----
    void OnError() override;
    void OnTimeout(int32_t functionId) override;
    void OnRequestSuccess(int32_t functionId, const char* text, int32_t length) override;
    void OnRequestFailure(int32_t functionId, int32_t code) override;
    // The portal thread's loop: returns at once when the quit flag is raised, else passes until
    // it is.
    virtual void Run();
    // The last manager alive destroys the user component.
    ~KVLiveStateKVLIVE() override;
    // Cancels the request under way (on the portal thread's next pass when it runs).
    virtual void CancelRequest();

    // ---- The thread (the controller's start and end of the portal) ----
    // Clears the quit flag and starts a joinable thread on Run; false (and nothing started) when
    // a thread of the manager is still running.
    bool StartThread();
    // Raises the quit flag and joins the thread.
    void StopThread();
    void SetQuit(bool quit);
    bool IsThreadRunning() const;
    // One pass of the loop: the user component's Update, then the work flagged, in order.
    void RunOnePass();

    // ---- Work handed over by the main thread ----
    // The name (at most 1023 characters, copied as text) and the upload or download flag.
    void UploadSaveFile(const char* name);
    void DownloadSaveFile(const char* name);
    // The page's user uid, given to the user component as its user name, and the numeric user id.
    void SetUserName(const char* uid);
    void SetUserId(const char* id);
    void RequestTrophyUpload();
    // The avatar picture (PNG bytes) as the avatar chooser made it, and the upload flag.
    void SetAvatarData(const uint8_t* data, size_t length);
    void RequestAvatarUpload();
    // The user component's game id (read from the configuration when it was made).
    int32_t GetGameId() const;

    struct Pending {
        bool uploadAvatar = false;
        bool uploadTrophies = false;
        bool uploadSaveFile = false;
        bool downloadSaveFile = false;
    };
    Pending PendingWork() const;
    std::string FileName() const;
    std::optional<std::string> UserUid() const;
    std::optional<std::string> UserId() const;
    // The avatar buffer (16000 zero bytes until a picture arrives) and the picture's length in it.
    std::vector<uint8_t> AvatarData() const;
    size_t AvatarLength() const;

    // The largest user file taken for upload or written by a download.
    void SetSaveFileLimit(size_t bytes);
    size_t SaveFileLimit() const;

    // ---- Files in the documents folder ----
    bool SaveProfile(bool remember, const char* userName, const char* password);
    bool LoadProfile(char* userName, size_t userSize, char* password, size_t passwordSize);
    bool BindTrophyAccount(int32_t accountId);
    std::optional<std::vector<uint8_t>> GetTrophyData(int32_t accountId);
    // Marks a trophy in trophy.sav; false, with the reason in error when given, when the file was
    // not written (the file on disk is then kept as it was).
    bool NotifyTrophy(int32_t index, std::string* error = nullptr);
    // A user file under its lower-cased name (plain names only, written through a temporary file).
    bool SaveFile(const char* name, const void* data, int32_t length);
    bool LoadFile(const char* name, std::vector<uint8_t>& data);

    // ---- Trophy synchronisation ----
    static std::vector<kvlive::TrophyListRecord> ParseTrophyList(const char* text, int32_t length) {
        return kvlive::ParseTrophyList(text, length);
    }
    // Sends the award request for the records whose trophy is flagged for the user component's
    // account; the sum of their points, or -1 when nothing was sent.
    int32_t UploadTrophyData(std::vector<kvlive::TrophyListRecord> list);
    // The result of the last synchronisation (-1 before any).
    int32_t LastTrophySyncResult() const { return m_lastSyncResult.load(std::memory_order_acquire); }
    // The number of trophy lists handled.
    int32_t TrophySyncCount() const { return m_syncCount.load(std::memory_order_acquire); }
    // Request 71 with '"' and the Base64 of the bytes as its data.
    void UploadAvatar(const uint8_t* data, size_t length);

    // ---- The tablet screen's names ----
    static KVLiveStateKVLIVE* Instance() { return GetInstance(); }
    void RequestSaveDownload(const char* name) { DownloadSaveFile(name); }
    void RequestSaveUpload(const char* name) { UploadSaveFile(name); }
    void SetUserUid(const char* uid) { SetUserName(uid); }
    std::optional<std::vector<uint8_t>> ReadTrophyFlags(int32_t accountId) { return GetTrophyData(accountId); }
    void RunLoop() { Run(); }

    // The user component shared by the managers (portal thread only while the thread runs).
    static kvlive::KVXPlayerUser* CurrentUser();

private:
    struct Work {
        Pending flags;
        std::string fileName;
        std::optional<std::string> userId;
        std::optional<std::string> pendingName;
        std::optional<std::string> pendingId;
        bool cancel = false;
        std::vector<uint8_t> avatar;
    };
    Work TakeWork();
    bool HasWorkLocked() const;
    void UploadSaveFileNow(kvlive::KVXPlayerUser& user, const std::string& name);
    // The user component's store writer for a download.
    bool StoreDownload(const std::string& value);
    void SynchroniseTrophies(const char* text, int32_t length);
    void Alert(const char* text);
    void BindUser();

    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    std::string m_fileName;
    Pending m_flags;
    std::vector<uint8_t> m_avatarData;
    size_t m_avatarLength = 0;
    std::optional<std::string> m_userUid;
    std::optional<std::string> m_userId;
    std::optional<std::string> m_pendingName;
    std::optional<std::string> m_pendingId;
    bool m_cancel = false;
    bool m_quit = false;
    bool m_running = false;
    size_t m_saveFileLimit = kDefaultSaveFileLimit;
    std::thread m_thread;
    std::thread::id m_threadId;

    // Portal thread only: the name the download under way writes to.
    std::string m_downloadName;
    std::atomic<int32_t> m_lastSyncResult{-1};
    std::atomic<int32_t> m_syncCount{0};
};

using KVLiveStateKVLIVEIPAD = KVLiveStateKVLIVE;
