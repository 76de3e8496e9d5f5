// The game program with the social portal, headless on Mesa: a script opens the portal against
// the loopback portal web server (HTTPS with the test CA), taps the Friends tab, a link and the
// back button; the frames read back show the header, the footer and the selected tab.
#include "game/core/FramePng.h"

#include "online_support/PortalScriptServer.h"
#include "online_support/PortalWebServer.h"
#include "online_support/TestCertificateAuthority.h"
#include "support/HelperProcess.h"
#include "support/TestSupport.h"

#include "CMemoryWriteFile.h"
#include "video/CImage.h"
#include "video/IImageWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

// Everything below stays inside this file when unity builds join test files.
namespace portal_game_test {

struct GameRun {
    int status = -1;
    std::string out;
};

// Runs the game with the sample content, its own documents folder and a 480 x 320 screen.
// A folder given as pathFirst is searched first for the programs the game starts.
GameRun runGame(const qxtest::TempDir& tmp, const std::string& caFile, std::vector<std::string> args,
                const std::string& screen = "480x320", const std::string& pathFirst = "") {
    std::vector<std::string> words = {qxtest::binaryDir() + "/app/quorvex", "--headless", "--verbose",
                                      "--documents-dir", tmp.file("docs"), "--screensize", screen};
    // the sample content unless the test gives its own
    if (std::find(args.begin(), args.end(), "--data-dir") == args.end())
        words.insert(words.end(), {"--data-dir", qxtest::binaryDir() + "/content"});
    words.insert(words.end(), args.begin(), args.end());
    // The test CA joins the trust store of the game's TLS. The leak checker runs with the suites'
    // setting (it does not walk the GL driver's dynamic TLS blocks, whose walk crashed its tracer).
    qxtest::HelperOptions io;
    io.useEnv = true;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (!pathFirst.empty() && entry.rfind("PATH=", 0) == 0) {
            io.env.push_back("PATH=" + pathFirst + ":" + entry.substr(5));
            continue;
        }
        if (entry.rfind("SSL_CERT_FILE=", 0) != 0 && entry.rfind("ASAN_OPTIONS=", 0) != 0) io.env.push_back(entry);
    }
    io.env.push_back("SSL_CERT_FILE=" + caFile);
    io.env.push_back("ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=1:intercept_tls_get_addr=0");
    const std::string outFile = tmp.file("stdout.txt");
    io.out = outFile;
    io.errToOut = true;
    GameRun run;
    const pid_t pid = qxtest::startHelper(words, io);
    if (pid < 0) {
        ADD_FAILURE() << "cannot start " << words[0];
        return run;
    }
    run.status = qxtest::waitHelper(pid);
    if (run.status < 0) return run;
    run.out = qxtest::readFileBytes(outFile);
    return run;
}

struct Rgb {
    int r, g, b;
};

Rgb pixel(const std::vector<unsigned char>& px, unsigned width, int x, int y) {
    const size_t i = (static_cast<size_t>(y) * width + static_cast<size_t>(x)) * 3;
    return {px[i], px[i + 1], px[i + 2]};
}

bool near(Rgb a, Rgb b, int tolerance = 40) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

TEST(PortalGame, AScriptOpensThePortalTapsFriendsALinkAndBack) {
    online_test::TestCertificateAuthority authority;
    online_test::PortalWebServer server(authority.Server());
    server.SetPage("/kvlive/", online_test::PortalPageHtml("Home page"));
    server.SetPage("/kvlive/friends/", online_test::PortalPageHtml("Friends page", {}, {{"/kvlive/friends/list", "All friends"}}));
    server.SetPage("/kvlive/friends/list", online_test::PortalPageHtml("Friend list"));

    qxtest::TempDir tmp;
    // 480 x 320 shows the tablet layout scaled: the Friends tab lies at (285..314, 295..321)
    const std::string script = tmp.file("portal.txt");
    std::ofstream(script) << "1 portal\n"
                             "400 touch 0 300 307\n400 touch 2 300 307\n"   // the Friends tab
                             "800 touch 0 240 50\n800 touch 2 240 50\n"     // the page's link
                             "1200 touch 0 15 8\n1200 touch 2 15 8\n";      // the back button
    const std::string frames = tmp.file("frames");
    std::filesystem::create_directories(frames);
    GameRun run = runGame(tmp, authority.CaFile(),
                      {"--menus", "--portal-url", server.Base(), "--script", script, "--frames", "1400", "--frame-every",
                       "50", "--frame-dir", frames});
    ASSERT_EQ(run.status, 0) << run.out;

    std::vector<std::string> paths;
    for (const std::string& t : server.Targets()) paths.push_back(t.substr(0, t.find('?')));
    ASSERT_GE(paths.size(), 3u) << run.out;
    EXPECT_EQ(paths[0], "/kvlive/");
    EXPECT_NE(server.Targets()[0].find("enc=2"), std::string::npos);
    EXPECT_EQ(paths[1], "/kvlive/friends/");
    EXPECT_EQ(paths[2], "/kvlive/friends/list");
    // back pops the page without asking the server again
    EXPECT_EQ(paths.size(), 3u);

    // a frame with the Friends tab selected, before the link was tapped
    bool checked = false;
    for (const char* name : {"frame00750.png", "frame00700.png", "frame00650.png"}) {
        unsigned w = 0, h = 0;
        std::vector<unsigned char> px = qxtest::readPngRgb(frames + "/" + name, w, h);
        if (px.empty()) continue;
        ASSERT_EQ(w, 480u);
        ASSERT_EQ(h, 320u);
        // the header's gradient, the footer's, and the selected picture on Friends (not on Home)
        EXPECT_TRUE(near(pixel(px, w, 240, 2), {46, 86, 112})) << name;
        EXPECT_TRUE(near(pixel(px, w, 240, 318), {12, 28, 40})) << name;
        EXPECT_TRUE(near(pixel(px, w, 290, 300), {230, 160, 48})) << name;
        EXPECT_FALSE(near(pixel(px, w, 50, 300), {230, 160, 48})) << name;
        // the page's background between its lines
        EXPECT_TRUE(near(pixel(px, w, 400, 200), {110, 148, 166}, 20)) << name;
        checked = true;
        break;
    }
    EXPECT_TRUE(checked) << run.out;

    // the link opened a second page: the back button (its white mark) shows, and after Back it is gone
    auto backMark = [&](const char* name) {
        unsigned w = 0, h = 0;
        std::vector<unsigned char> px = qxtest::readPngRgb(frames + "/" + name, w, h);
        return !px.empty() && near(pixel(px, w, 16, 8), {255, 255, 255}, 60);
    };
    EXPECT_TRUE(backMark("frame01100.png"));
    EXPECT_FALSE(backMark("frame01350.png"));
}

// A page's link into the store: the portal hands the address to the desktop's browser (the
// store's web address is that of --store-product-url); a link elsewhere stays in the portal.
TEST(PortalGame, ALinkIntoTheStoreOpensInTheBrowser) {
    online_test::TestCertificateAuthority authority;
    online_test::PortalWebServer server(authority.Server());
    // port 9 on this machine: the portal's own attempt to load the store page fails at once
    const std::string store = "https://127.0.0.1:9/";
    server.SetPage("/kvlive/", online_test::PortalPageHtml("Home page", {}, {{store + "app/12?from=portal", "In the store"}}));
    server.SetPage("/kvlive/friends/",
                   online_test::PortalPageHtml("Friends page", {}, {{"https://127.0.0.1:1/app/12", "Elsewhere"}}));

    qxtest::TempDir tmp;
    // the desktop's browser: notes each address it is handed
    const std::string bin = tmp.file("bin");
    std::filesystem::create_directories(bin);
    const std::string opened = tmp.file("opened.txt");
    std::ofstream(bin + "/xdg-open") << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << opened << "'\n";
    std::filesystem::permissions(bin + "/xdg-open", std::filesystem::perms::owner_all);
    const std::string script = tmp.file("portal.txt");
    std::ofstream(script) << "1 portal\n"
                             "400 touch 0 240 50\n400 touch 2 240 50\n"   // the Home page's store link
                             "800 touch 0 300 307\n800 touch 2 300 307\n" // the Friends tab
                             "1200 touch 0 240 50\n1200 touch 2 240 50\n"; // its link elsewhere
    GameRun run = runGame(tmp, authority.CaFile(),
                          {"--menus", "--portal-url", server.Base(), "--store-product-url", store + "app/12",
                           "--script", script, "--frames", "1400"},
                          "480x320", bin);
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(qxtest::readFileBytes(opened), store + "app/12?from=portal\n") << run.out;
    EXPECT_NE(run.out.find("Store page from the portal opened"), std::string::npos) << run.out;
    std::vector<std::string> paths;
    for (const std::string& t : server.Targets()) paths.push_back(t.substr(0, t.find('?')));
    EXPECT_EQ(paths, (std::vector<std::string>{"/kvlive/", "/kvlive/friends/"})) << run.out;
}

// Trophies earned on this device reach the portal account of the player who signs in: the home
// page names the user, and the portal thread the opening started fetches the game's trophy list
// from the portal's server script and awards the trophies flagged in trophy.sav.
TEST(PortalGame, TheSignedInPlayersTrophiesAreAwardedOnThePortal) {
    online_test::TestCertificateAuthority authority;
    online_test::PortalWebServer server(authority.Server());
    server.SetPage("/kvlive/", online_test::PortalPageHtml("Home page", {{"sUserUid", "\"u1\""}, {"iUserId", "\"42\""}}));
    online_test::PortalScriptServer portalScript(4242, "5^a^b^10^c|9^d^e^20^f|12^g^h^30^i");

    qxtest::TempDir tmp;
    // The sample content, with the portal's configuration naming the loopback script.
    const std::filesystem::path content = tmp.file("content");
    const std::filesystem::path sample = qxtest::binaryDir() + "/content";
    std::filesystem::create_directories(content / "KVLIVE_RES_IPAD");
    for (const auto& entry : std::filesystem::directory_iterator(sample)) {
        if (entry.path().filename() == "KVLIVE_RES_IPAD") {
            for (const auto& file : std::filesystem::directory_iterator(entry.path()))
                std::filesystem::create_symlink(file.path(), content / "KVLIVE_RES_IPAD" / file.path().filename());
        } else {
            std::filesystem::create_symlink(entry.path(), content / entry.path().filename());
        }
    }
    std::filesystem::remove(content / "KVLIVE_RES_IPAD" / "oconf.bar");
    std::ofstream((content / "KVLIVE_RES_IPAD" / "oconf.bar").string())
        << "QZN: 4242\nXPlayerURL: http://127.0.0.1:" << portalScript.Port()
        << "/kvlive/xplayer.php\nXPPHPVerNo: 3\nGameVer: 1.0.0\n";
    // trophies 0 and 2 of the list earned before, on no account yet
    std::filesystem::create_directories(tmp.file("docs"));
    std::string trophies(1024, '\0');
    trophies.replace(0, 15, "_Trophy_Header_");
    trophies.replace(15, 4, std::string(4, '\xff'));
    trophies[19 + 0] = 1;
    trophies[19 + 2] = 1;
    std::ofstream(tmp.file("docs") + "/trophy.sav", std::ios::binary) << trophies;

    const std::string script = tmp.file("portal.txt");
    std::ofstream(script) << "1 portal\n";
    GameRun run = runGame(tmp, authority.CaFile(),
                          {"--menus", "--data-dir", content.string(), "--portal-url", server.Base(), "--script",
                           script, "--frames", "900"});
    ASSERT_EQ(run.status, 0) << run.out;
    std::vector<std::string> asked;
    for (const online_test::PlayerRequest& r : portalScript.Requests()) asked.push_back(r.text);
    ASSERT_EQ(asked.size(), 2u) << run.out;
    EXPECT_EQ(asked[0], "f|86|i|4242|u|u1|");
    EXPECT_EQ(portalScript.Awarded(), (std::vector<int32_t>{5, 12})) << run.out;
    // the trophy file is bound to the account now, its flags kept
    const std::string after = qxtest::readFileBytes(tmp.file("docs") + "/trophy.sav");
    ASSERT_EQ(after.size(), 1024u);
    EXPECT_EQ(after.substr(15, 4), std::string("\x2a\0\0\0", 4));
    EXPECT_EQ(after[19], 1);
    EXPECT_EQ(after[21], 1);
}

TEST(PortalGame, TheTabBadgesShowThePageCountsAndATouchOnOneOpensItsTab) {
    online_test::TestCertificateAuthority authority;
    online_test::PortalWebServer server(authority.Server());
    server.SetPage("/kvlive/", online_test::PortalPageHtml("Home page", {{"iInboxMessages", "5"}, {"iFriendsMessages", "12"}}));
    server.SetPage("/kvlive/friends/", online_test::PortalPageHtml("Friends page"));

    qxtest::TempDir tmp;
    // 1024 x 768: the tablet layout unscaled; the Friends badge covers its tab at (609..671, 709..765)
    const std::string script = tmp.file("portal.txt");
    std::ofstream(script) << "1 portal\n500 touch 0 620 760\n500 touch 2 620 760\n";
    const std::string frames = tmp.file("frames");
    std::filesystem::create_directories(frames);
    GameRun run = runGame(tmp, authority.CaFile(),
                          {"--menus", "--portal-url", server.Base(), "--script", script, "--frames", "800",
                           "--frame-every", "100", "--frame-dir", frames},
                          "1024x768");
    ASSERT_EQ(run.status, 0) << run.out;
    std::vector<std::string> paths;
    for (const std::string& t : server.Targets()) paths.push_back(t.substr(0, t.find('?')));
    EXPECT_EQ(paths, (std::vector<std::string>{"/kvlive/", "/kvlive/friends/"})) << run.out;

    unsigned w = 0, h = 0;
    std::vector<unsigned char> px = qxtest::readPngRgb(frames + "/frame00400.png", w, h);
    ASSERT_FALSE(px.empty()) << run.out;
    ASSERT_EQ(w, 1024u);
    // the red one-digit bubble at the Inbox tab's top right (x 391..415, y 709..733), left of its digit
    EXPECT_TRUE(near(pixel(px, w, 395, 721), {210, 40, 40}, 50));
    EXPECT_TRUE(near(pixel(px, w, 403, 712), {210, 40, 40}, 50));
    // the blue two-digit bubble on Friends (x 639..671)
    EXPECT_TRUE(near(pixel(px, w, 643, 721), {60, 120, 200}, 50));
    // no bubble on Games (count 0) nor left of the Inbox bubble
    EXPECT_FALSE(near(pixel(px, w, 903, 721), {60, 120, 200}, 50));
    EXPECT_FALSE(near(pixel(px, w, 380, 721), {210, 40, 40}, 50));
}

TEST(PortalGame, AnInvitationSentFromAPageLaunchesTheRaceAndClosesThePortal) {
    online_test::TestCertificateAuthority authority;
    online_test::PortalWebServer server(authority.Server());
    server.SetPage("/kvlive/", online_test::PortalPageHtml("Friend",
                                                           {{"sButton", "\"interact-friend\""},
                                                            {"iUserId", "\"42\""},
                                                            {"sUserName", "\"Ann Lee\""}},
                                                           {{"/kvlive/sent", "Invite"}}));
    server.SetPage("/kvlive/sent", online_test::PortalPageHtml("Sent", {{"bHasSentInvitation", "\"1\""}}));

    qxtest::TempDir tmp;
    // 480 x 320: the interaction button lies at (450..478, 2..15), the page's link at (240, 50)
    const std::string script = tmp.file("portal.txt");
    std::ofstream(script) << "1 portal\n"
                             "400 touch 0 463 9\n400 touch 2 463 9\n"
                             "500 touch 0 20 200\n500 touch 2 20 200\n"  // beside the sheet's menu: cancelled
                             "600 touch 0 240 50\n600 touch 2 240 50\n";
    GameRun run = runGame(tmp, authority.CaFile(),
                          {"--menus", "--portal-url", server.Base(), "--script", script, "--frames", "900"});
    ASSERT_EQ(run.status, 0) << run.out;
    std::vector<std::string> paths;
    for (const std::string& t : server.Targets()) paths.push_back(t.substr(0, t.find('?')));
    ASSERT_EQ(paths, (std::vector<std::string>{"/kvlive/", "/kvlive/sent"})) << run.out;
    const size_t launched = run.out.find("portal: invitation sent to Ann Lee, the race is launched");
    ASSERT_NE(launched, std::string::npos) << run.out;
    // then the portal quit with its two pages
    EXPECT_NE(run.out.find("2 \n", launched), std::string::npos) << run.out;
}

TEST(PortalGame, TheInteractionSheetIsAMenuOverThePortalAndItsChoiceOpensAPage) {
    online_test::TestCertificateAuthority authority;
    online_test::PortalWebServer server(authority.Server());
    server.SetPage("/kvlive/", online_test::PortalPageHtml("Friend", {{"sButton", "\"interact-friend\""},
                                                                     {"iUserId", "\"u/42\""},
                                                                     {"sUserName", "\"Ann Lee\""},
                                                                     {"bIsFriend", "1"}}));
    server.SetPage("/kvlive/games/compare/uid/u%2F42", online_test::PortalPageHtml("Compared"));

    qxtest::TempDir tmp;
    // 1024 x 768: the interaction button at (959..1020, 4..38); the menu opens at (422..545, 257..318)
    // with the title and five buttons, "Compare Games" the fourth row (y 287..295)
    const std::string script = tmp.file("portal.txt");
    std::ofstream(script) << "1 portal\n300 touch 0 990 20\n300 touch 2 990 20\n"
                             "500 touch 0 480 291\n500 touch 2 480 291\n";
    const std::string frames = tmp.file("frames");
    std::filesystem::create_directories(frames);
    GameRun run = runGame(tmp, authority.CaFile(),
                          {"--menus", "--portal-url", server.Base(), "--script", script, "--frames", "700",
                           "--frame-every", "100", "--frame-dir", frames},
                          "1024x768");
    ASSERT_EQ(run.status, 0) << run.out;
    // the id goes into the page's path percent-encoded
    EXPECT_EQ(server.Targets().size(), 2u) << run.out;
    ASSERT_GE(server.Targets().size(), 2u) << run.out;
    EXPECT_EQ(server.Targets()[1], "/kvlive/games/compare/uid/u%2F42");

    const Rgb page{110, 148, 166};
    auto at = [&](const char* name, int x, int y) {
        unsigned w = 0, h = 0;
        std::vector<unsigned char> px = qxtest::readPngRgb(frames + "/" + name, w, h);
        EXPECT_EQ(w, 1024u) << name;
        return px.empty() || w != 1024u ? Rgb{-1, -1, -1} : pixel(px, w, x, y);
    };
    // the menu's lighter pane over the page, the page beside it
    EXPECT_TRUE(near(at("frame00400.png", 430, 313), {147, 170, 181}, 15));
    EXPECT_FALSE(near(at("frame00400.png", 430, 313), page, 15));
    EXPECT_TRUE(near(at("frame00400.png", 600, 400), page, 15));
    EXPECT_FALSE(near(at("frame00200.png", 430, 313), {147, 170, 181}, 15));
    // gone once a button was chosen
    EXPECT_TRUE(near(at("frame00600.png", 430, 313), page, 15));
}

TEST(PortalGame, ThePhotoLinkOpensTheFileDialogInThePicturesFolderAndTheCameraLinkTheAlert) {
    online_test::TestCertificateAuthority authority;
    online_test::PortalWebServer server(authority.Server());
    server.SetPage("/kvlive/", online_test::PortalPageHtml("Account", {},
                                                           {{"/kvlive/account/signal-choose-photo", "Choose photo"},
                                                            {"/kvlive/account/signal-user-camera", "Camera"}}));
    qxtest::TempDir tmp;
    const std::string pictures = tmp.file("pictures");
    std::filesystem::create_directories(pictures);
    // a 96 x 72 PNG picture
    {
        auto* image = new zorvik::video::CImage(zorvik::video::EPF_A8R8G8B8, zorvik::core::dimension2d<zorvik::u32>(96, 72));
        image->fill(zorvik::video::SColor(200, 120, 40, 255));
        zorvik::video::IImageWriter* writer = zorvik::video::createPNGWriter();
        auto* file = new zorvik::io::CMemoryWriteFile();
        ASSERT_TRUE(writer->writeImage(file, image));
        qxtest::writeFileBytes(pictures + "/face.png",
                               std::string(reinterpret_cast<const char*>(file->getData()), static_cast<size_t>(file->getSize())));
        file->drop();
        writer->drop();
        image->drop();
    }
    // 1024 x 768: the links at y 91..130 and 132..171; the dialog's list shows ".." and
    // "face.png" (y 327..339) with OK at (607..676, 290..307)
    const std::string script = tmp.file("portal.txt");
    std::ofstream(script) << "1 portal\n300 touch 0 500 110\n300 touch 2 500 110\n"
                             "350 touch 0 400 333\n350 touch 2 400 333\n"
                             "380 touch 0 641 298\n380 touch 2 641 298\n"
                             "450 touch 0 500 150\n450 touch 2 500 150\n";
    const std::string frames = tmp.file("frames");
    std::filesystem::create_directories(frames);
    setenv("XDG_PICTURES_DIR", pictures.c_str(), 1);
    GameRun run = runGame(tmp, authority.CaFile(),
                          {"--menus", "--portal-url", server.Base(), "--script", script, "--frames", "600",
                           "--frame-every", "20", "--frame-dir", frames},
                          "1024x768");
    unsetenv("XDG_PICTURES_DIR");
    ASSERT_EQ(run.status, 0) << run.out;
    // the dialog over the portal: its list pane lighter than the page
    unsigned w = 0, h = 0;
    std::vector<unsigned char> px = qxtest::readPngRgb(frames + "/frame00340.png", w, h);
    ASSERT_EQ(w, 1024u);
    EXPECT_FALSE(near(pixel(px, w, 450, 450), {110, 148, 166}, 15));
    px = qxtest::readPngRgb(frames + "/frame00280.png", w, h);
    EXPECT_TRUE(near(pixel(px, w, 450, 450), {110, 148, 166}, 15));
    // the chosen picture became the 64 x 64 avatar; the camera link answered with the alert
    EXPECT_NE(run.out.find("return copy image size = 64 x 64"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(std::string("alert: ") + "Your device does not have a Camera"), std::string::npos) << run.out;
    // the dialog is gone after OK
    px = qxtest::readPngRgb(frames + "/frame00420.png", w, h);
    EXPECT_TRUE(near(pixel(px, w, 450, 450), {110, 148, 166}, 15));
}

} // namespace portal_game_test

namespace portal_game_test {

// The message screen in the tablet layout: the page's new-message button opens it, seven friends
// picked from the friend-list page fill three rows of bubbles (three to a row), and the frame read
// back shows them in the recipients strip.
TEST(PortalGame, TheMessageScreenShowsThreeRowsOfPickedFriends) {
    online_test::TestCertificateAuthority authority;
    online_test::PortalWebServer server(authority.Server());
    server.SetPage("/kvlive/", online_test::PortalPageHtml("Home page", {{"sButton", "\"send-message\""}}));
    const std::string name = "Maximilian Alexander von Friedrichsberg";
    server.SetPage("/kvlive/friends/",
                   online_test::PortalPageHtml(
                       "Friends", {},
                       {{server.Base() + "/kvlive/friends/pick?user_name=" + name + "&user_id=7", "Max"}}));

    qxtest::TempDir tmp;
    // 480 x 320 shows the tablet layout (1024 x 768) scaled by 0.47 x 0.42.
    std::string lines = "1 portal\n400 touch 0 461 8\n400 touch 2 461 8\n";  // the new-message button
    for (int k = 1; k <= 7; ++k) {
        const int at = 500 + (k - 1) * 120;
        const int plusY = k <= 4 ? 25 : 37;  // the add button follows the last row
        lines += std::to_string(at) + " touch 0 469 " + std::to_string(plusY) + "\n" + std::to_string(at) +
                 " touch 2 469 " + std::to_string(plusY) + "\n";
        lines += std::to_string(at + 60) + " touch 0 240 35\n" + std::to_string(at + 60) + " touch 2 240 35\n";
    }
    const std::string script = tmp.file("portal.txt");
    std::ofstream(script) << lines;
    const std::string frames = tmp.file("frames");
    std::filesystem::create_directories(frames);
    GameRun run = runGame(tmp, authority.CaFile(),
                          {"--menus", "--portal-url", server.Base(), "--script", script, "--frames", "1500",
                           "--frame-every", "50", "--frame-dir", frames});
    ASSERT_EQ(run.status, 0) << run.out;

    int friendPages = 0;
    for (const std::string& t : server.Targets()) {
        if (t.rfind("/kvlive/friends/?select=yes&udid=", 0) == 0) ++friendPages;
        EXPECT_EQ(t.find("send-message"), std::string::npos) << t;
    }
    EXPECT_EQ(friendPages, 7) << run.out;

    unsigned w = 0, h = 0;
    std::vector<unsigned char> px = qxtest::readPngRgb(frames + "/frame01450.png", w, h);
    ASSERT_FALSE(px.empty()) << run.out;
    ASSERT_EQ(w, 480u);
    const Rgb blue{92, 120, 186}, white{255, 255, 255}, grey{204, 204, 204}, bar{109, 132, 162};
    // The share of a window row's pixels between x0 and x1 that are bubble blue.
    auto blueShare = [&](int y, int x0, int x1) {
        int n = 0;
        for (int x = x0; x < x1; ++x) n += near(pixel(px, w, x, y), blue, 12) ? 1 : 0;
        return static_cast<double>(n) / (x1 - x0);
    };
    // Rows at strip y 6, 36, 66 under the 40-point title bar: points 58, 88, 116.
    for (int y : {24, 37}) {
        EXPECT_GT(blueShare(y, 19, 155), 0.5) << y;   // bubble 40..330
        EXPECT_GT(blueShare(y, 158, 293), 0.5) << y;  // bubble 335..625
        EXPECT_GT(blueShare(y, 297, 431), 0.5) << y;  // bubble 630..920
    }
    EXPECT_GT(blueShare(48, 19, 155), 0.5);
    EXPECT_LT(blueShare(48, 160, 430), 0.05);  // the third row holds one bubble
    EXPECT_TRUE(near(pixel(px, w, 300, 48), white, 12));
    // Right of the last bubble: the white strip; the title bar above; the grey screen below.
    EXPECT_TRUE(near(pixel(px, w, 445, 24), white, 12));
    EXPECT_TRUE(near(pixel(px, w, 200, 2), bar, 12));
    EXPECT_TRUE(near(pixel(px, w, 200, 56), grey, 12));
}

TEST(PortalGame, TheFriendsListOpensOverTheFriendSearchPageWithItsSearchOverlayAndBack) {
    online_test::TestCertificateAuthority authority;
    online_test::PortalWebServer server(authority.Server());
    server.SetPage("/kvlive/", online_test::PortalPageHtml("Home page", {}, {{"/kvlive/friends/search-friends", "Search"}}));
    server.SetPage("/kvlive/friends/search-friends",
                   online_test::PortalPageHtml("Found", {{"iIdsNo", "2"}, {"aNotFoundIds", "[\"1\",\"2\"]"}}));

    qxtest::TempDir tmp;
    // 480 x 320: the list (768 x 1024 points) fills the window; its bar ends at y 15, the search
    // field at 31, the table at 150. The friends button of the header lies at (410..442, 1..15).
    const std::string script = tmp.file("portal.txt");
    std::ofstream(script) << "1 portal\n"
                             "400 touch 0 240 50\n400 touch 2 240 50\n"     // the page's link
                             "800 touch 0 425 8\n800 touch 2 425 8\n"       // the friends button
                             "1100 touch 0 240 23\n1100 touch 2 240 23\n"   // the search field
                             "1300 touch 0 240 90\n1300 touch 2 240 90\n"   // the overlay
                             "1400 touch 0 240 90\n1400 touch 2 240 90\n"   // a row: nothing
                             "1500 touch 0 10 8\n1500 touch 2 10 8\n";      // Back
    const std::string frames = tmp.file("frames");
    std::filesystem::create_directories(frames);
    GameRun run = runGame(tmp, authority.CaFile(),
                          {"--menus", "--portal-url", server.Base(), "--script", script, "--frames", "1700",
                           "--frame-every", "50", "--frame-dir", frames});
    ASSERT_EQ(run.status, 0) << run.out;
    std::vector<std::string> paths;
    for (const std::string& t : server.Targets()) paths.push_back(t.substr(0, t.find('?')));
    // the list's touches ask the server for nothing
    EXPECT_EQ(paths, (std::vector<std::string>{"/kvlive/", "/kvlive/friends/search-friends"})) << run.out;

    auto frame = [&](const char* name, unsigned& w) {
        unsigned h = 0;
        std::vector<unsigned char> px = qxtest::readPngRgb(frames + "/" + name, w, h);
        EXPECT_FALSE(px.empty()) << name << run.out;
        return px;
    };
    const Rgb bar{109, 132, 162}, white{255, 255, 255}, grey{204, 204, 204};
    unsigned w = 0;
    std::vector<unsigned char> list = frame("frame01000.png", w);
    ASSERT_FALSE(list.empty());
    ASSERT_EQ(w, 480u);
    EXPECT_TRUE(near(pixel(list, w, 240, 3), bar, 12));     // the navigation bar
    EXPECT_TRUE(near(pixel(list, w, 400, 90), white, 12));  // the table
    EXPECT_TRUE(near(pixel(list, w, 240, 250), grey, 12));  // the view below it
    // searching: the overlay dims the table and the view from the table's top
    std::vector<unsigned char> dimmed = frame("frame01250.png", w);
    ASSERT_FALSE(dimmed.empty());
    const Rgb dimTable = pixel(dimmed, w, 400, 90), dimView = pixel(dimmed, w, 240, 250);
    EXPECT_TRUE(near(dimTable, {191, 191, 191}, 25)) << dimTable.r;
    EXPECT_TRUE(near(dimView, {166, 166, 166}, 25)) << dimView.r;
    EXPECT_TRUE(near(pixel(dimmed, w, 240, 3), bar, 12));  // the bar is not dimmed
    // the overlay tapped away, the row tap changed nothing
    std::vector<unsigned char> again = frame("frame01450.png", w);
    ASSERT_FALSE(again.empty());
    EXPECT_TRUE(near(pixel(again, w, 400, 90), white, 12));
    EXPECT_TRUE(near(pixel(again, w, 240, 3), bar, 12));
    // after Back the portal's page shows again: its header gradient and page background
    std::vector<unsigned char> back = frame("frame01650.png", w);
    ASSERT_FALSE(back.empty());
    EXPECT_TRUE(near(pixel(back, w, 240, 2), {46, 86, 112}));
    EXPECT_TRUE(near(pixel(back, w, 400, 200), {110, 148, 166}, 20));
}

}  // namespace portal_game_test
