// The portal manager against the portal's script server on loopback: trophy synchronisation,
// save-file upload and download with their alerts (failures, time-outs and cut replies injected),
// the avatar upload, the reply table, and the portal thread's start, end and idle cost.
#include "PortalTestSupport.h"

#include "KVLiveManager/KVLiveState.h"
#include "online_support/PortalScriptServer.h"

#include <openssl/evp.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>

namespace kvlive {
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// KVLiveMainRequest. It makes a failed comparison of queued requests readable.
void PrintTo(const KVLiveMainRequest& r, std::ostream* out) {
    if (r.kind == KVLiveMainRequest::Kind::Alert) *out << "alert \"" + r.text + "\"";
    else *out << (r.kind == KVLiveMainRequest::Kind::ReloadPage ? "page reload" : "avatar upload ended");
}
}  // namespace kvlive

namespace {

using kvlive::KVLiveMainRequest;
using online_test::HttpReply;
using online_test::HttpResponseText;
using online_test::PlayerRequest;
using online_test::PortalScriptServer;
using online_test::WaitUntil;

// These three build the expected queue entries. Only an alert carries text; the other two kinds
// are compared with an empty one.
KVLiveMainRequest AlertOf(const std::string& text) { return {KVLiveMainRequest::Kind::Alert, text}; }
KVLiveMainRequest ReloadOf() { return {KVLiveMainRequest::Kind::ReloadPage, {}}; }
KVLiveMainRequest UploadEndOf() { return {KVLiveMainRequest::Kind::AvatarUploadEnded, {}}; }

// Unlike a fixture that makes its manager in SetUp, this one leaves it to Make, because the
// server's port must be in the configuration first. Tests drive the work either on their own
// thread with PumpIdle or on the portal thread with StartThread.
class PortalManagerTest : public kvlive_test::PortalFixture {
protected:
    void SetUp() override {
        PortalFixture::SetUp();
        // The queue is shared by the whole process, so an entry left by an earlier test would be
        // counted as one of this test's.
        kvlive::PortalMainQueue().TakeAll();
    }
    void TearDown() override {
        // The manager goes before the queue is emptied, so that nothing it posted up to its end is
        // left for the next test.
        manager.reset();
        kvlive::PortalMainQueue().TakeAll();
        PortalFixture::TearDown();
    }
    // The configuration for the server, then the manager (whose user component reads it).
    void Make(PortalScriptServer& server) {
        WriteConfigFor(server.Port());
        // The new manager is built before the assignment destroys the old one. Tests that loop
        // over cases therefore reset the manager at the end of each; otherwise two would exist at
        // once and the new one would share the user component made for the earlier server.
        manager = std::make_unique<KVLiveStateKVLIVE>();
    }
    void SignIn(const char* uid = "u1", const char* id = "42") {
        manager->SetUserName(uid);
        manager->SetUserId(id);
    }
    // Passes on this thread until the user component is idle and nothing is flagged.
    bool PumpIdle() {
        return WaitUntil([&] {
            manager->RunOnePass();
            KVLiveStateKVLIVE::Pending p = manager->PendingWork();
            return !KVLiveStateKVLIVE::CurrentUser()->IsEnabled() && !p.uploadAvatar && !p.uploadTrophies &&
                   !p.uploadSaveFile && !p.downloadSaveFile;
        });
    }
    // Only looks at the queue; the entries stay for the TakeAll that compares them. More than n
    // entries also satisfy it, so that later comparison is what catches a surplus alert.
    bool WaitForRequests(size_t n) {
        return WaitUntil([&] { return kvlive::PortalMainQueue().Pending().size() >= n; });
    }
    // The function numbers in the order the server received them, for checking both which requests
    // were sent and that no others were.
    static std::vector<int32_t> Functions(const PortalScriptServer& server) {
        std::vector<int32_t> out;
        for (const PlayerRequest& r : server.Requests()) out.push_back(r.number);
        return out;
    }
    // Searches a copy of the log, so text printed meanwhile by the portal thread does not disturb
    // the loop.
    size_t Count(const std::string& piece) {
        const std::string all = print.Text();
        size_t n = 0;
        for (size_t at = all.find(piece); at != std::string::npos; at = all.find(piece, at + 1)) ++n;
        return n;
    }
    std::filesystem::path Doc(const std::string& name) const { return root / "documents" / name; }
    std::optional<std::string> Read(const std::string& name) const {
        std::ifstream in(Doc(name), std::ios::binary);
        if (!in) return std::nullopt;
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void Write(const std::string& name, const std::string& bytes) {
        std::ofstream(Doc(name), std::ios::binary) << bytes;
    }

    std::unique_ptr<KVLiveStateKVLIVE> manager;
};

TEST_F(PortalManagerTest, TrophySynchronisationAwardsTheFlaggedTrophies) {
    struct Case {
        const char* name;
        // Earned holds positions in the server's list and awarded the ids found there: position 0
        // is id 5 and position 1 is id 9.
        std::vector<int32_t> earned;
        std::vector<int32_t> awarded;
        // The sum of the points awarded, 10 + 20 = 30 for both, or -1 when there is nothing to
        // send. Flag 2 has no record in a list of two, so it counts as nothing to send.
        int32_t result;
    } cases[] = {
        {"both flagged", {0, 1}, {5, 9}, 30},
        {"second flagged", {1}, {9}, 20},
        {"none flagged", {}, {}, -1},
        {"a flag past the list", {2}, {}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PortalScriptServer server(7, "5^a^b^10^c|9^d^e^20^f");
        Make(server);
        std::filesystem::remove(Doc("trophy.sav"));
        // The trophies are earned before SignIn, so they go into a file that is not bound to any
        // account yet.
        for (int32_t i : c.earned) ASSERT_TRUE(manager->NotifyTrophy(i));
        SignIn();
        manager->RequestTrophyUpload();
        ASSERT_TRUE(manager->StartThread());
        ASSERT_TRUE(WaitUntil([&] { return manager->TrophySyncCount() == 1; }));
        // The synchronisation is counted without waiting for the award to arrive. Stopping the
        // thread too early could leave that request unsent, so the server's side is awaited as
        // well.
        if (!c.awarded.empty()) ASSERT_TRUE(WaitUntil([&] { return server.Awarded().size() == c.awarded.size(); }));
        manager->StopThread();
        EXPECT_EQ(manager->LastTrophySyncResult(), c.result);
        EXPECT_EQ(server.Awarded(), c.awarded);
        std::vector<PlayerRequest> requests = server.Requests();
        ASSERT_FALSE(requests.empty());
        EXPECT_EQ(requests[0].text, "f|86|i|7|u|u1|");
        // Two awards still make two requests in all: one for the list, and a single one that
        // carries both ids.
        EXPECT_EQ(requests.size(), c.awarded.empty() ? 1u : 2u);
        // The local file is bound to the account and keeps its flags for the next synchronisation.
        std::optional<std::vector<uint8_t>> flags = manager->GetTrophyData(42);
        ASSERT_TRUE(flags);
        for (int32_t i : c.earned) EXPECT_EQ((*flags)[static_cast<size_t>(i)], 1);
        EXPECT_TRUE(print.Has("upload trophy\n"));
        manager.reset();
    }
}

TEST_F(PortalManagerTest, TheListReplyBindsTheFileToTheSignedInAccount) {
    PortalScriptServer server(7, "5^a^b^10^c");
    Make(server);
    ASSERT_TRUE(manager->NotifyTrophy(0));
    // The file now belongs to account 41, while the sign-in below is for 42.
    ASSERT_TRUE(manager->BindTrophyAccount(41));
    // The reply binds the file to the signed-in account first: the flags earned on this device go
    // to whoever signs in on it.
    SignIn("u1", "42");
    manager->RequestTrophyUpload();
    ASSERT_TRUE(PumpIdle());
    EXPECT_EQ(server.Awarded(), std::vector<int32_t>{5});
    // Bound to another account, the upload step alone sends nothing.
    ASSERT_TRUE(manager->BindTrophyAccount(41));
    // The 10 is the length of the text. The flag for the only record is set, so the -1 can only
    // come from the account, which is 41 again while 42 is signed in.
    EXPECT_EQ(manager->UploadTrophyData(KVLiveStateKVLIVE::ParseTrophyList("5^a^b^10^c", 10)), -1);
    ASSERT_TRUE(PumpIdle());
    // Covers the whole test: one list request and one award, both from the first synchronisation.
    // The direct call added none.
    EXPECT_EQ(Functions(server), (std::vector<int32_t>{86, 85}));
}

TEST_F(PortalManagerTest, TrophyAndDownloadFlagsInOnePassLeaveOnlyTheDownload) {
    PortalScriptServer server(7);
    server.Store("u1", "saveFile", "saved-progress");
    Make(server);
    SignIn("u1", nullptr);
    // Both flags are up before the first pass. The user component ends with the download alone,
    // and PumpIdle succeeding shows that the trophy flag was cleared too: that upload is dropped,
    // not put off, and has to be requested again.
    manager->RequestTrophyUpload();
    manager->DownloadSaveFile("Save1.DAT");
    ASSERT_TRUE(PumpIdle());
    EXPECT_EQ(Functions(server), std::vector<int32_t>{65});
    // The value is stored under the fixed key saveFile. The local file name is not part of the
    // request; it only decides where the reply is written.
    EXPECT_EQ(server.Requests()[0].text, "f|65|i|7|u|u1|k|saveFile|");
    EXPECT_EQ(Read("save1.dat"), "saved-progress");
    EXPECT_EQ(kvlive::PortalMainQueue().TakeAll(), std::vector<KVLiveMainRequest>{AlertOf("Download done")});
    EXPECT_EQ(manager->TrophySyncCount(), 0);
}

TEST_F(PortalManagerTest, FailuresShowTheirAlerts) {
    struct Case {
        const char* name;
        bool upload;
        // ReplaceNext swaps the answer to the next request with that function number, here 66 for
        // an upload and 65 for a download.
        std::optional<HttpReply> reply;  // none: the server's own answer
        bool timeOut;
        std::vector<KVLiveMainRequest> alerts;
    } cases[] = {
        {"download of nothing stored (64)", false, std::nullopt, false, {AlertOf("No file to download")}},
        {"download refused with another code", false, HttpReply::Whole(HttpResponseText(200, "OK", "f|65|r|e|5|")),
         false, {AlertOf("Download failed")}},
        {"download timed out", false, HttpReply::Never(), true, {AlertOf("Download failed")}},
        {"download connection reset", false, HttpReply::Reset(), false, {}},
        {"upload refused", true, HttpReply::Whole(HttpResponseText(200, "OK", "f|66|r|e|3|")), false,
         {AlertOf("Upload failed failed")}},
        {"upload timed out", true, HttpReply::Never(), true, {AlertOf("Upload failed failed")}},
        {"upload done", true, std::nullopt, false, {AlertOf("UploadDone done")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The time-out is measured on this clock, so the test moves it by hand and does not wait
        // 18 real seconds. It is in place before the manager is made and outlives the server of
        // the case.
        platform::clock::ManualTimeSource clock(1000);
        platform::clock::ScopedTimeSource scoped(&clock);
        PortalScriptServer server(7);
        if (c.reply) server.ReplaceNext(c.upload ? 66 : 65, *c.reply);
        // The log is kept across the cases, so the reset case has to compare with the count before
        // it and cannot just look for the line.
        const size_t errorsBefore = Count("OnRequestFailure, fun_id = 0, code = -2");
        Make(server);
        // Gives the uploads something to send, and gives the downloads an earlier version that a
        // failure must not touch.
        Write("save1.dat", "progress");
        SignIn();
        if (c.upload)
            manager->UploadSaveFile("save1.dat");
        else
            manager->DownloadSaveFile("save1.dat");
        ASSERT_TRUE(manager->StartThread());
        // The clock may only be moved once the request has arrived; moved earlier, the time would
        // pass before the request had started.
        ASSERT_TRUE(WaitUntil([&] { return server.Requests().size() == 1; }));
        if (c.timeOut) {
            // The limit itself still counts as in time: at 18000 ms nothing may be queued, and the
            // one millisecond after it brings the alert.
            clock.advanceMs(18000);
            // Real time for the portal thread to look at the moved clock. That nothing happens
            // cannot be waited for, so a short pause has to do.
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            EXPECT_TRUE(kvlive::PortalMainQueue().Pending().empty());
            clock.advanceMs(1);
        }
        if (!c.alerts.empty())
            ASSERT_TRUE(WaitForRequests(c.alerts.size()));
        else
            ASSERT_TRUE(WaitUntil([&] { return Count("OnRequestFailure, fun_id = 0, code = -2") > errorsBefore; }));
        manager->StopThread();
        EXPECT_EQ(kvlive::PortalMainQueue().TakeAll(), c.alerts);
        // A failed download leaves the file as it was.
        EXPECT_EQ(Read("save1.dat"), "progress");
        manager.reset();
    }
}

TEST_F(PortalManagerTest, DownloadsReplaceTheFileWholeOrNotAtAll) {
    PortalScriptServer server(7);
    server.Store("u1", "saveFile", "new-progress");
    // A reply cut before its announced length, then one answered whole.
    server.ReplaceNext(65, HttpReply::Whole("HTTP/1.1 200 OK\r\nContent-Length: 40\r\n\r\nf|65|r|s|new-pro").ThenClose());
    Make(server);
    Write("save1.dat", "old-progress");
    SignIn("u1", nullptr);
    manager->DownloadSaveFile("save1.dat");
    ASSERT_TRUE(PumpIdle());
    EXPECT_EQ(Read("save1.dat"), "old-progress");
    EXPECT_TRUE(kvlive::PortalMainQueue().TakeAll().empty());

    // The replaced reply is used up, so this request gets the server's own answer with the full
    // value.
    manager->DownloadSaveFile("save1.dat");
    ASSERT_TRUE(PumpIdle());
    EXPECT_EQ(Read("save1.dat"), "new-progress");
    EXPECT_FALSE(std::filesystem::exists(Doc("save1.dat.tmp")));
    EXPECT_EQ(kvlive::PortalMainQueue().TakeAll(), std::vector<KVLiveMainRequest>{AlertOf("Download done")});

    // A write that fails on the way leaves the previous file.
    server.Store("u1", "saveFile", "third");
    // The download arrives whole and only the write to disk fails, as on a full disk. The user
    // must be told of it, unlike with the cut reply above.
    platform::device::setDurableFaultHook([](platform::device::DurableStep s, int) {
        return s == platform::device::DurableStep::Write ? ENOSPC : 0;
    });
    manager->DownloadSaveFile("save1.dat");
    ASSERT_TRUE(PumpIdle());
    // Cleared before the checks, so the fault is limited to the one download.
    platform::device::setDurableFaultHook({});
    EXPECT_EQ(Read("save1.dat"), "new-progress");
    EXPECT_EQ(kvlive::PortalMainQueue().TakeAll(), std::vector<KVLiveMainRequest>{AlertOf("Download failed")});
}

TEST_F(PortalManagerTest, DownloadsGoOnlyToPlainNamesWithinTheLimit) {
    struct Case {
        const char* name;
        const char* file;
        // The stored value "12345" has 5 bytes, so a limit of 5 lets it through and 4 does not:
        // the limit is inclusive.
        size_t limit;
        bool written;
    } cases[] = {
        {"plain name", "Game.sav", 100, true},
        {"value at the limit", "game.sav", 5, true},
        {"value over the limit", "game.sav", 4, false},
        {"parent folder", "../game.sav", 100, false},
        {"separator", "sub/game.sav", 100, false},
        {"empty name", "", 100, false},
        {"the login file", "Profile.sav", 100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PortalScriptServer server(7);
        server.Store("u1", "saveFile", "12345");
        Make(server);
        // Every case looks at the same file, so one written by an earlier case would hide a
        // refusal.
        std::filesystem::remove(Doc("game.sav"));
        manager->SetSaveFileLimit(c.limit);
        SignIn("u1", nullptr);
        manager->DownloadSaveFile(c.file);
        ASSERT_TRUE(PumpIdle());
        EXPECT_EQ(Read("game.sav"), c.written ? std::optional<std::string>("12345") : std::nullopt);
        // A bad name, a reserved name and a value that is too long all end in the same alert, so a
        // refused download is never silent.
        EXPECT_EQ(kvlive::PortalMainQueue().TakeAll(),
                  std::vector<KVLiveMainRequest>{AlertOf(c.written ? "Download done" : "Download failed")});
        manager.reset();
    }
    // Checked after the loop, since nothing in it removes these two: the place "../game.sav" would
    // reach, and the login file that "Profile.sav" becomes in lower case.
    EXPECT_FALSE(std::filesystem::exists(root / "game.sav"));
    EXPECT_FALSE(std::filesystem::exists(Doc("profile.sav")));
}

TEST_F(PortalManagerTest, UploadsSendTextSavesAndRefuseTheOthers) {
    struct Case {
        const char* name;
        // The save travels as text between bars. A bar in it would end the value early, so such a
        // save is refused, as is one with a zero byte; the 5 passed for the binary save keeps the
        // part behind its zero.
        std::optional<std::string> file;  // save1.dat's bytes; none: no file
        size_t limit;
        bool sent;
        const char* alert;
    } cases[] = {
        {"text save", std::string("level=3;cash=120"), 100, true, "UploadDone done"},
        {"no file", std::nullopt, 100, false, "No file to upload"},
        {"binary save", std::string("ab\0cd", 5), 100, false, "Upload failed failed"},
        {"bar in the save", std::string("a|b"), 100, false, "Upload failed failed"},
        {"save over the limit", std::string("123456"), 5, false, "Upload failed failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PortalScriptServer server(7);
        Make(server);
        std::filesystem::remove(Doc("save1.dat"));
        if (c.file) Write("save1.dat", *c.file);
        manager->SetSaveFileLimit(c.limit);
        SignIn("u1", nullptr);
        // Asked for in mixed case while the file on disk is save1.dat, so uploads have to
        // lower-case the name as downloads do.
        manager->UploadSaveFile("Save1.DAT");
        ASSERT_TRUE(PumpIdle());
        EXPECT_EQ(kvlive::PortalMainQueue().TakeAll(), std::vector<KVLiveMainRequest>{AlertOf(c.alert)});
        auto store = server.StoreContents();
        if (c.sent) {
            EXPECT_EQ(Functions(server), std::vector<int32_t>{66});
            EXPECT_EQ(store[std::make_pair(std::string("u1"), std::string("saveFile"))], *c.file);
        } else {
            // A refused save is turned down before anything is sent, so whatever the server
            // already holds for the user stays as it was.
            EXPECT_TRUE(server.Requests().empty());
        }
        manager.reset();
    }
}

// An encoder independent of the manager's, so the two cannot share a mistake. Every started group
// of 3 bytes gives 4 characters, and EVP_EncodeBlock adds a terminating zero that its result does
// not count: 272 bytes need 91 * 4 + 1 = 365.
std::string OpenSslBase64(const std::vector<uint8_t>& bytes) {
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(), static_cast<int>(bytes.size()));
    out.resize(static_cast<size_t>(n));
    return out;
}

TEST_F(PortalManagerTest, TheAvatarGoesAsAQuoteAndItsBase64) {
    PortalScriptServer server(7);
    Make(server);
    // Before a picture is set, the buffer already has its full 16000 zero bytes, so only
    // AvatarLength tells that there is none.
    EXPECT_EQ(manager->AvatarData(), std::vector<uint8_t>(16000, 0));
    EXPECT_EQ(manager->AvatarLength(), 0u);
    SignIn("u1", nullptr);

    // A PNG's signature and header chunk, then every byte value, in lengths 3n, 3n+1 and 3n+2.
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    for (int i = 0; i < 256; ++i) png.push_back(static_cast<uint8_t>(i));
    // The full picture has 16 + 256 = 272 bytes. The lengths 272, 271 and 270 end in one, two and
    // no padding characters, which covers each way base64 can end.
    for (size_t cut : {png.size(), png.size() - 1, png.size() - 2}) {
        SCOPED_TRACE(cut);
        std::vector<uint8_t> picture(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(cut));
        manager->SetAvatarData(picture.data(), picture.size());
        manager->RequestAvatarUpload();
        ASSERT_TRUE(PumpIdle());
        // The quote is put in front of the encoded text and is not encoded with it, so it is taken
        // off before the comparison.
        const std::string photo = server.Photo();
        ASSERT_FALSE(photo.empty());
        EXPECT_EQ(photo[0], '"');
        EXPECT_EQ(photo.substr(1), OpenSslBase64(picture));
        // the reload and the end of the upload, for the controller's spinner
        EXPECT_EQ(kvlive::PortalMainQueue().TakeAll(), (std::vector<KVLiveMainRequest>{ReloadOf(), UploadEndOf()}));
    }
    EXPECT_EQ(server.HttpRequests().back().method, "POST");
}

TEST_F(PortalManagerTest, RepliesReachTheUserOnlyWhereTheTableSays) {
    PortalScriptServer server(7);
    Make(server);
    // Kept to show that no reply, known or unknown, makes the manager replace its user component.
    kvlive::KVXPlayerUser* user = KVLiveStateKVLIVE::CurrentUser();
    struct Case {
        const char* name;
        // The handlers are called directly, so the table is tested without any traffic. A photo
        // that fails still queues the end of the upload, or the spinner would never stop, but no
        // reload, since there is no new picture to show.
        std::function<void()> call;
        std::vector<KVLiveMainRequest> queued;
    } cases[] = {
        {"login reply only logs", [&] { manager->OnRequestSuccess(1, "", 0); }, {}},
        {"function 15", [&] { manager->OnRequestSuccess(15, "", 0); }, {}},
        {"function 16", [&] { manager->OnRequestSuccess(16, "", 0); }, {}},
        {"function 17", [&] { manager->OnRequestSuccess(17, "", 0); }, {}},
        {"an unknown function", [&] { manager->OnRequestSuccess(999, "x", 1); }, {}},
        {"award done", [&] { manager->OnRequestSuccess(85, "", 0); }, {}},
        {"store read done", [&] { manager->OnRequestSuccess(65, "v|", 2); }, {}},
        {"store write done", [&] { manager->OnRequestSuccess(66, "", 0); }, {AlertOf("UploadDone done")}},
        {"photo done", [&] { manager->OnRequestSuccess(71, "", 0); }, {ReloadOf(), UploadEndOf()}},
        {"connection error", [&] { manager->OnError(); }, {}},
        {"read failed 64", [&] { manager->OnRequestFailure(65, 64); }, {AlertOf("No file to download")}},
        {"read failed otherwise", [&] { manager->OnRequestFailure(65, 1); }, {AlertOf("Download failed")}},
        {"read timed out", [&] { manager->OnTimeout(65); }, {AlertOf("Download failed")}},
        {"write failed", [&] { manager->OnRequestFailure(66, 64); }, {AlertOf("Upload failed failed")}},
        {"write timed out", [&] { manager->OnTimeout(66); }, {AlertOf("Upload failed failed")}},
        {"photo failed", [&] { manager->OnRequestFailure(71, 5); }, {UploadEndOf()}},
        {"photo timed out", [&] { manager->OnTimeout(71); }, {UploadEndOf()}},
        {"trophy list failed", [&] { manager->OnRequestFailure(86, 5); }, {}},
        {"refused before sending", [&] { manager->OnRequestFailure(85, -100); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.call();
        // Taking the entries also empties the queue, so each case starts clean.
        EXPECT_EQ(kvlive::PortalMainQueue().TakeAll(), c.queued);
        EXPECT_EQ(KVLiveStateKVLIVE::CurrentUser(), user);
    }
    EXPECT_TRUE(print.Has("[KVLiveState] OnRequestSuccess, fun_id = 16\n"));
    // None of the replies may set off a new request on its own.
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(PortalManagerTest, HandOverCopiesNamesAsText) {
    PortalScriptServer server(7);
    Make(server);
    // The name is cut to 1023 characters, and an overlong one is not an error at this point.
    manager->UploadSaveFile(std::string(2000, 'n').c_str());
    EXPECT_EQ(manager->FileName(), std::string(1023, 'n'));
    // The percent signs must come back unchanged, which they would not if the name were used as a
    // format string.
    manager->DownloadSaveFile("%s%n%d.sav");
    EXPECT_EQ(manager->FileName(), "%s%n%d.sav");
    // No pass has run, so both flags are still up. There is a single file name for both
    // directions, and the later call has replaced the one given for the upload.
    KVLiveStateKVLIVE::Pending p = manager->PendingWork();
    EXPECT_TRUE(p.uploadSaveFile && p.downloadSaveFile && !p.uploadTrophies && !p.uploadAvatar);
    SignIn("uid-7", "77");
    EXPECT_EQ(manager->UserUid(), "uid-7");
    EXPECT_EQ(manager->UserId(), "77");
    EXPECT_EQ(manager->GetGameId(), 7);
}

TEST_F(PortalManagerTest, TheSingletonIsMadeOnFirstUse) {
    PortalScriptServer server(7);
    WriteConfigFor(server.Port());
    // Holds only because every other test gives up its manager; one left over would be found here.
    ASSERT_EQ(KVLiveStateKVLIVE::Existing(), nullptr);
    KVLiveStateKVLIVE* made = KVLiveStateKVLIVE::GetInstance();
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(print.Has("assert 0 != Singleton failed(172) "));
    EXPECT_TRUE(print.Has("user create\n"));
    // From here on the log must not grow, which shows that the later calls return the same object
    // without making anything.
    const size_t printed = print.Text().size();
    EXPECT_EQ(KVLiveStateKVLIVE::GetInstance(), made);
    EXPECT_EQ(KVLiveStateKVLIVE::Instance(), made);
    EXPECT_EQ(print.Text().size(), printed);
    {
        // A second manager shares the user component and says so.
        KVLiveStateKVLIVE second;
        // The second manager takes over as the existing one for as long as it lives, and its end
        // must hand the place back to the first without destroying the shared user component.
        EXPECT_TRUE(print.Has("assert 0 == Singleton failed(31) "));
        EXPECT_EQ(KVLiveStateKVLIVE::Existing(), &second);
    }
    EXPECT_EQ(KVLiveStateKVLIVE::Existing(), made);
    EXPECT_NE(KVLiveStateKVLIVE::CurrentUser(), nullptr);
    // Made by GetInstance and not held by the fixture's pointer, so the test has to delete it. The
    // user component goes with the last manager.
    delete made;
    EXPECT_EQ(KVLiveStateKVLIVE::Existing(), nullptr);
    EXPECT_EQ(KVLiveStateKVLIVE::CurrentUser(), nullptr);
}

TEST_F(PortalManagerTest, TheThreadStartsAndEndsWithThePortal) {
    PortalScriptServer server(7);
    server.Store("u1", "saveFile", "v");
    Make(server);
    // Entered with the quit flag raised, the loop returns at once and takes no work.
    manager->SetQuit(true);
    manager->DownloadSaveFile("a.sav");
    // Called on the test's own thread, so a loop that ignored the flag would hang here. The
    // download stays flagged for a later start.
    manager->Run();
    EXPECT_TRUE(manager->PendingWork().downloadSaveFile);
    EXPECT_TRUE(server.Requests().empty());

    SignIn("u1", nullptr);
    std::vector<KVLiveMainRequest> alerts;
    auto take = [&] {
        for (KVLiveMainRequest& r : kvlive::PortalMainQueue().TakeAll()) alerts.push_back(std::move(r));
    };
    // Nothing in the test lowers the quit flag again, so StartThread has to, or no round would get
    // any work done.
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(manager->StartThread());
        // A second start while the thread runs is refused and must not create another thread.
        EXPECT_FALSE(manager->StartThread());
        manager->DownloadSaveFile("a.sav");
        // Rounds 0, 4, 8, 12 and 16 wait for an alert; the others stop the thread wherever it
        // happens to be, which tries the end at many points of a request.
        if (round % 4 == 0) {
            ASSERT_TRUE(WaitForRequests(1));
            take();
        }
        manager->StopThread();
        EXPECT_FALSE(manager->IsThreadRunning());
    }
    // A request left under way finishes at a later opening, or a new one replaces it.
    manager->DownloadSaveFile("a.sav");
    ASSERT_TRUE(manager->StartThread());
    ASSERT_TRUE(WaitForRequests(1));
    manager->StopThread();
    take();
    // Five rounds that waited and the request after the loop give at least 6. The rounds stopped
    // early may add more, so there is no exact number, but none of them may have ended in a
    // failure.
    EXPECT_GE(alerts.size(), 6u);
    for (const KVLiveMainRequest& r : alerts) EXPECT_EQ(r, AlertOf("Download done"));
    EXPECT_EQ(Read("a.sav"), "v");
}

TEST_F(PortalManagerTest, ACancelFromTheMainThreadEndsTheRequestUnderWay) {
    PortalScriptServer server(7);
    // One unanswered request for each case, so a request can end only by being cancelled.
    server.ReplaceNext(65, HttpReply::Never());
    server.ReplaceNext(65, HttpReply::Never());
    Make(server);
    SignIn("u1", nullptr);
    struct Case {
        const char* name;
        bool cancel;
        bool busyAfter;
    } cases[] = {{"left alone", false, true}, {"cancelled", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The request left alone in the first case is still under way when the second starts. The
        // new download replaces it and reaches the server as one more request.
        const size_t before = server.Requests().size();
        manager->DownloadSaveFile("a.sav");
        ASSERT_TRUE(manager->StartThread());
        ASSERT_TRUE(WaitUntil([&] { return server.Requests().size() == before + 1; }));
        if (c.cancel) manager->CancelRequest();
        // Gives the portal thread time to carry out the cancel. In the other case it shows that
        // the request stays open without one.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        manager->StopThread();
        EXPECT_EQ(KVLiveStateKVLIVE::CurrentUser()->IsEnabled(), c.busyAfter);
        // A cancel is not a failure: the user gets no alert for it.
        EXPECT_TRUE(kvlive::PortalMainQueue().TakeAll().empty());
    }
    // With the thread stopped the cancel is made at once.
    manager->DownloadSaveFile("a.sav");
    // One pass is enough to start the request, which makes the test's thread the one that owns the
    // work, with no portal thread to hand the cancel to.
    manager->RunOnePass();
    EXPECT_TRUE(KVLiveStateKVLIVE::CurrentUser()->IsEnabled());
    manager->CancelRequest();
    EXPECT_FALSE(KVLiveStateKVLIVE::CurrentUser()->IsEnabled());
}

TEST_F(PortalManagerTest, AnIdleThreadCostsNoProcessorTime) {
    PortalScriptServer server(7);
    Make(server);
    ASSERT_TRUE(manager->StartThread());
    // Lets the start of the thread finish first, so its cost is not counted as idle time.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // std::clock counts the processor time of the whole process, not the time that passes, so a
    // sleeping thread adds nothing and a polling one shows up.
    const std::clock_t before = std::clock();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    // Worked out before the upload below, so the work it causes is not part of the figure.
    const double seconds = double(std::clock() - before) / CLOCKS_PER_SEC;
    // It still wakes for work at once.
    SignIn("u1", nullptr);
    // No such file exists, so the alert comes without a reply from the server and shows only that
    // the sleeping thread was woken.
    manager->UploadSaveFile("none.sav");
    EXPECT_TRUE(WaitForRequests(1));
    manager->StopThread();
    // Less than 5 percent of the one second slept, which leaves room for slow machines but not for
    // a loop that spins.
    EXPECT_LT(seconds, 0.05);
    EXPECT_EQ(kvlive::PortalMainQueue().TakeAll(), std::vector<KVLiveMainRequest>{AlertOf("No file to upload")});
}

TEST(PortalMainQueue, KeepsTheNewestRequestsInOrder) {
    kvlive_test::PrintRecord print;
    // A queue of its own and not the shared one, so entries from elsewhere cannot upset the count.
    kvlive::KVLiveMainQueue queue;
    // With the reload below, kLimit + 4 requests are posted. The four oldest, alerts 0 to 3, are
    // dropped, so the front is alert 4 and the reload is kept as the newest.
    for (size_t i = 0; i < kvlive::KVLiveMainQueue::kLimit + 3; ++i) queue.PostAlert(std::to_string(i));
    queue.PostReloadPage();
    std::vector<KVLiveMainRequest> all = queue.TakeAll();
    ASSERT_EQ(all.size(), kvlive::KVLiveMainQueue::kLimit);
    EXPECT_EQ(all.front(), AlertOf("4"));
    EXPECT_EQ(all.back().kind, KVLiveMainRequest::Kind::ReloadPage);
    EXPECT_TRUE(queue.TakeAll().empty());
    EXPECT_TRUE(print.Has("[KVLiveState] main-thread queue full, oldest request dropped\n"));
}

}  // namespace
