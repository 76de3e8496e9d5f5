/*
 * Runs the game as a desktop program: the command line becomes a LaunchOptions, runLauncher
 * spreads it over the platform, store, network and race settings, and a MainLoop is then ticked
 * until something requests termination. One option table serves the parser and the help text, and
 * a script file becomes a list of ScriptedEvents that is played like real input. The work of a
 * frame sits in lambdas given to the loop's services; they share runLauncher's locals by
 * reference, so those locals have to outlive the loop. Settings are put in place before the loop
 * starts, because the game itself is made later by the createApp service. After the loop the
 * pieces are taken down in a fixed order, with the view's context among the last to go.
 */
#include "app/Launcher.h"

#include "app/AppShell.h"
#include "app/Connectivity.h"

#include "app/PortalLink.h"
#include "app/RunLog.h"
#include "KVLivePortal/KVLiveViewController.h"
#include "core/Game.h"
#include "core/GameAccessors.h"
#include "core/GameAlloc.h"
#include "core/GameEffects.h"
#include "core/DebugKeys.h"
#include "core/StateStack.h"
#include "app/AppDelegate.h"
#include "app/Alerts.h"
#include "app/MoviePlayer.h"
#include "app/PushNotifications.h"
#include "app/DeviceModelRows.h"
#include "app/ExternalDisplay.h"
#include "app/GameApp.h"
#include "core/LaunchedRace.h"
#include "core/ScreenLayout.h"
#include "app/MainLoop.h"
#include "app/ViewInput.h"
#include "menus/GS_MenuMain.h"
#include "net/CBluetoothController.h"
#include "net/COnlineLobbyListener.h"
#include "net/COnlineSession.h"
#include "net/CTransportManager.h"
#include "net/NetworkManager.h"
#include "Online/XPlayerUtils.h"
#include "platform/net/Connectivity.h"
#include "menus/MenuPilot.h"
#include "menus/OptionsPage.h"
#include "menus/T_SWFManager.h"
#include "menus/T_SWFMovie.h"
#include "swfplayer/character.h"
#include "menus/TextManager.h"
#include "profile/CStoreFacade.h"
#include "profile/CareerManager.h"
#include "profile/EventManager.h"
#include "profile/Profile.h"
#include "profile/ProfileManager.h"
#include "profile/StoreGlobals.h"
#include "profile/TrophyManager.h"
#include "race/CarManager.h"
#include "race/DeviceDetailSettings.h"
#include "race/GS_Race.h"
#include "sound/SoundManager.h"
#include "track/RaceStateHash.h"
#include "track/TrackHeader.h"
#include "race/RaceCar.h"
#include "track/TrackScene.h"

#include "platform/audio/AudioSink.h"
#include "platform/audio/DeviceInterruptions.h"
#include "platform/device/Documents.h"
#include "platform/device/GLView.h"
#include "platform/device/SystemInfo.h"
#include "platform/display/Display.h"
#include "platform/display/WindowLayout.h"
#include "platform/gl/GLContext.h"
#include "platform/input/InputSource.h"
#include "platform/notify/LocalNotifications.h"
#include "platform/notify/RemotePayload.h"
#include "platform/store/StoreBackend.h"
#include "services/promo/PromoLinks.h"
#include "services/reminders/NotificationsManager.h"

#include "CLinuxDevice.h"
#include "ZudRemoteIODriver.h"
#include "FileIndexFormat.h"
#include "IFileSystem.h"
#include "IReadFile.h"
#include "os.h"
#include "video/IVideoDriver.h"
#include "zorvikTask.h"


#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include <unistd.h>

#include "BaseLib/Configuration.h"
#include "OnlineLib/Uzo.h"
#include "services/push/KVAppleMain.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

namespace app {

namespace {

// A frame that held the game up for longer than this is a line of the verbose log.
constexpr long long kSlowFrameMs = 100;

// The log line of a slow frame: the time since the last frame's update began (the whole frame,
// drawing included) and its own update (the game, its menus and its network), when either is over
// kSlowFrameMs. Tests read these lines to tell that nothing stalls the game.
void noteSlowFrame(long long frame, std::chrono::steady_clock::time_point lastStart,
                   std::chrono::steady_clock::time_point start, std::chrono::steady_clock::time_point end) {
    using std::chrono::duration_cast;
    using std::chrono::milliseconds;
    // duration_cast drops the fraction, so an update of 100.9 ms counts as 100 and stays under the
    // limit.
    const long long update = duration_cast<milliseconds>(end - start).count();
    // A default time_point stands for "no frame before this one": the first frame then reports a
    // gap of 0 instead of the time since the clock's epoch.
    const long long gap =
        lastStart == std::chrono::steady_clock::time_point{} ? 0 : duration_cast<milliseconds>(start - lastStart).count();
    // Either time is enough. An update of 150 ms shows up twice, once as its own frame's update
    // and again in the next frame's gap, while a long gap beside two short updates points at the
    // time between them, such as the drawing.
    if (update > kSlowFrameMs || gap > kSlowFrameMs)
        Detail("slow frame %lld: %lld ms since the last, its update %lld ms", frame, gap, update);
}

// The run's window for the options page (none headless): fullscreen asked for there is done by
// the main loop as F11 does it (the window's resize follows, the choice is kept for next time).
int s_fullscreenAsked = -1;
// Looked up anew at each call, so the answer follows the view as it is now. Null means no view, no
// context or an off-screen context, and the two queries below take all three as "no window".
platform::gl::IGLContext* optionsWindow() {
    platform::device::GLView* view = platform::device::GLView::instance();
    platform::gl::IGLContext* context = view ? view->context() : nullptr;
    return context && context->isWindowed() ? context : nullptr;
}
bool optionsWindowed() { return optionsWindow() != nullptr; }
bool optionsFullscreen() { return optionsWindow() && optionsWindow()->isFullscreen(); }
// Just notes the wish as 1 or 0. pollPlatform in runLauncher picks it up and sets it back to -1,
// so of several wishes made before a poll the last one counts.
void askFullscreen(bool on) { s_fullscreenAsked = on ? 1 : 0; }

// True when the file holds at least one PEM certificate, all of them readable.
bool IsPemCertificateFile(const char* path) {
    // OpenSSL keeps errors in a queue per thread, and the verdict below reads the newest entry. An
    // entry left by earlier work would be mistaken for this file's.
    ERR_clear_error();
    BIO* file = BIO_new_file(path, "r");
    if (!file) {
        // The failed open left its own entries in the queue; they are dropped so that later
        // OpenSSL users do not read them as theirs.
        ERR_clear_error();
        return false;
    }
    int count = 0;
    // Each certificate read is owned here and freed at once, since just the number of them
    // matters. The loop ends on the first failed read, which is either the end of the file or a
    // damaged block.
    while (X509* certificate = PEM_read_bio_X509(file, nullptr, nullptr, nullptr)) {
        X509_free(certificate);
        ++count;
    }
    // The reason the loop stopped decides. Two good certificates give count 2 and "no start line":
    // accepted. An empty file gives the same reason with count 0: refused. A good certificate
    // followed by a damaged one gives count 1 with another reason: refused.
    const unsigned long last = ERR_peek_last_error();
    // Reading stops at the end of the file with "no start line"; anything else is a broken file.
    const bool clean = ERR_GET_REASON(last) == PEM_R_NO_START_LINE;
    // Even a good file leaves its end-of-file error in the queue, so it is emptied on this path
    // too.
    ERR_clear_error();
    BIO_free(file);
    return count > 0 && clean;
}

// What the text field at the path shows in the loaded movie of that name (its file name without
// ".swf"); nothing when no such movie is loaded or the path names no text field. `hidden` says
// whether the field or a clip around it is hidden (it then shows nothing on the screen).
std::optional<std::string> ShownMovieText(const std::string& movie, const std::string& path, bool& hidden) {
    T_SWFManager* movies = T_SWFManager::FindInstance();
    if (!movies) return std::nullopt;
    // The first slot whose movie has the name decides: when the path names no text field there,
    // the later slots are not searched.
    for (int32_t slot = 0; slot < 6; ++slot) {
        T_SWFMovie* player = movies->GetMovieInSlot(slot);
        if (!player || player->m_fileName != movie + ".swf") continue;
        swfplayer::character* field = player->FindCharacter(path.c_str());
        // The path may lead to a clip or another kind of character, so the type is checked as well
        // before its text is asked for.
        if (!field || !field->is(swfplayer::AS_EDIT_TEXT)) return std::nullopt;
        hidden = false;
        // Walks from the field up to the root. One hidden clip on the way is enough, as a clip
        // hides what it contains even when the field's own flag says visible.
        for (const swfplayer::character* c = field; c; c = c->get_parent()) hidden = hidden || !c->get_visible();
        // A field without a string answers an empty text, not nullopt, so a caller can tell "shows
        // nothing yet" from "no such field".
        const char* text = field->to_string();
        return std::string(text ? text : "");
    }
    return std::nullopt;
}

// A pushed notification's payload from a file.
bool readPayloadFile(const std::string& path, platform::notify::RemotePayload& out, std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot read the payload " + path;
        return false;
    }
    // The extra parentheses around the first iterator keep this from being read as the declaration
    // of a function. Reading by stream buffer iterators takes the bytes as they are, blanks and
    // line ends included.
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The reader's message says what is wrong with the text; the path is put in front of it here,
    // since the reader is given no file name.
    if (!platform::notify::ReadRemotePayload(text, out, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

// Both numbers must be read and lie in 1 to 8192: "640x480" gives 640 and 480, while "640" yields
// a single number and is refused. A refused text may already have changed w or h, which does no
// harm as its caller then stops the run.
bool parseSize(const char* text, int& w, int& h) {
    return std::sscanf(text, "%dx%d", &w, &h) == 2 && w > 0 && h > 0 && w <= 8192 && h <= 8192;
}

// Takes a whole decimal number from 0 to max and leaves out alone otherwise. With max 13, "12"
// gives 12, while "14", "-1", "3x" and an empty text are refused. Callers that need at least 1
// test the written value themselves.
bool parseCount(const char* text, long max, int& out) {
    char* end = nullptr;
    // strtol reports a number too large for long through errno and does not clear it on success,
    // so an older error has to be removed first.
    errno = 0;
    const long n = std::strtol(text, &end, 10);
    if (!end || end == text || *end || errno || n < 0 || n > max) return false;
    out = static_cast<int>(n);
    return true;
}

// "auto", "sdl", "null" or "wav:FILE" (a file name is needed).
bool parseAudioOption(const std::string& v, LaunchOptions& o) {
    // An empty o.audio means that no output was chosen, which runLauncher turns into "null" or
    // "auto"; for that reason "auto" is stored as a word of its own.
    if (v == "auto" || v == "sdl" || v == "null") {
        o.audio = v;
        return true;
    }
    // The prefix is 4 characters long: "wav:out.wav" gives the backend "wav" and the path
    // "out.wav", while "wav:" alone has size 4 and is refused.
    if (v.rfind("wav:", 0) == 0 && v.size() > 4) {
        o.audio = "wav";
        o.audioWavPath = v.substr(4);
        return true;
    }
    return false;
}

// The bundle version the view hands to the application object.
constexpr const char* kBundleVersion = "1.0.0";

// A window's next race starts this long after the finish.
constexpr int kNewRaceAfterSeconds = 5;

// The file index a data folder holds, relative to it.
constexpr const char* kFileIndexPath = "data/file000000.dat";

// The smallest window the menus and the head-up display are laid out in (the phones' screen).
constexpr int kMinimumWindowWidth = 480;
constexpr int kMinimumWindowHeight = 320;

// The window of a run: the size asked for (--screensize), else the player's kept size, each made
// smaller when it does not fit the display; else the largest of the device model's shape that
// fits. Resizable; fullscreen with --fullscreen, or when the player left it so (a size asked for
// opens a window).
platform::gl::ContextConfig windowConfig(const LaunchOptions& o, const platform::display::WindowSettings& kept) {
    using Fit = platform::gl::ContextConfig::Fit;
    // The size comes from the first source that has one: the option, the kept settings, the device
    // model. The headless case at the end overrides whatever was chosen before it.
    platform::gl::ContextConfig c;
    c.wantWindow = !o.headless;
    c.resizable = true;
    c.minWidth = kMinimumWindowWidth;
    c.minHeight = kMinimumWindowHeight;
    // The kept fullscreen choice counts just when no size was asked for. With --screensize and
    // --fullscreen together the window is fullscreen all the same, since the option stands first.
    c.fullscreen = o.fullscreen || (!o.sizeGiven && kept.fullscreen);
    if (o.sizeGiven) {
        c.width = o.width;
        c.height = o.height;
        // Shrink lets the display make the size smaller but not larger, which keeps a size asked
        // for or remembered as near to the wish as the display allows.
        c.fit = Fit::Shrink;
    } else if (kept.windowSize.width > 0 && kept.windowSize.height > 0) {
        c.width = kept.windowSize.width;
        c.height = kept.windowSize.height;
        c.fit = Fit::Shrink;
    } else {
        // A negative row means that --device-model was not given; the row of the running device
        // then gives the shape.
        const int32_t row = o.deviceModel >= 0 ? o.deviceModel : GetDeviceModelId();
        const bool tablet = ScreenLayoutOfModel(row) == ScreenLayout::Tablet;
        c.width = tablet ? kTabletStageWidth : kPhoneStageWidth;
        c.height = tablet ? kTabletStageHeight : kPhoneStageHeight;
        c.fit = Fit::Fill;
    }
    // Without a window the picture must have exactly the size of the options, whatever display
    // there is: frames written by different machines would otherwise differ in size. Fullscreen
    // has no meaning here and is taken back.
    if (!c.wantWindow) {
        c.width = o.width;
        c.height = o.height;
        c.fit = Fit::Exact;
        c.fullscreen = false;
    }
    return c;
}

// The sound output the run plays through, and why.
std::string soundOutputReport(const LaunchOptions& o) {
    // The choice is known once the sound engine has opened its output, so this is called after the
    // game has been made; before that it would report that the engine did not start.
    const std::string choice = platform::audio::lastSinkChoice();
    if (choice.empty()) return "none: the sound engine did not start";
    // rfind with position 0 is a test for the prefix. The longer explanation is for a run that
    // became silent by default; with --audio null the sink's own words are enough.
    if (o.audio.empty() && o.headless && choice.rfind("null", 0) == 0)
        return "null (silent: a headless run plays no sound unless --audio chooses an output)";
    return choice;
}

// The run's log from the parsed options on, taken away again however the run ends.
struct RunLogScope {
    explicit RunLogScope(bool verbose) {
        SetVerbose(verbose);
        InstallRunLog();
    }
    // Taken down in the opposite order of the constructor, so the log is still in its verbose
    // setting when it is removed.
    ~RunLogScope() {
        RemoveRunLog();
        SetVerbose(false);
    }
};

std::string describe(const std::error_code& ec) { return ec ? ec.message() : std::string("unknown error"); }

// How a --race run's race ended and what the profile kept of it.
void reportRace() {
    GS_Race* race = GS_Race::FindInstance();
    TrackScene* scene = race ? race->GetTrackScene() : nullptr;
    // The rank, stars and trophies below are final once the race is over. A run stopped earlier,
    // or one whose race has no scene, gets the one line instead.
    if (!race || !scene || !race->m_bRaceOver) {
        Say("the race had not ended when the run stopped");
        return;
    }
    Say("race over, rank %d of %d, %s, %d stars, %zu trophies won", race->m_finalRank,
                scene->GetRaceCarCount(), race->m_bRaceSuccess ? "objective met" : "objective missed", race->m_raceStars,
                race->m_raceTrophies.size());
    // What the disk holds, which is what the player keeps: a failed save says so.
    if (const TrophyManager* trophies = TrophyManager::FindInstance(); trophies && !trophies->GetSaveError().empty())
        Say("trophy not saved (%s); the trophy file keeps the trophies saved before", trophies->GetSaveError().c_str());
    ProfileManager* profiles = ProfileManager::FindInstance();
    // Without a profile there is nothing that could have been kept, so the report ends with the
    // race's own line.
    if (!profiles || !GetCurrentProfile()) return;
    const int32_t slot = profiles->GetCurrentSlot();
    const ProfileManager::DiskState disk = profiles->GetDiskState(slot);
    // A save error goes first because the numbers on the disk are then older than the race just
    // reported. With no error and no known disk state nothing is said about the profile.
    if (!profiles->GetSaveError().empty())
        Say("profile not saved (%s); the disk holds %s", profiles->GetSaveError().c_str(),
            profiles->DescribeDiskState(slot).c_str());
    else if (disk.known)
        Say("profile kept %d races finished (%d won), money %d, trophy word 0x%08x", disk.racesFinished,
            disk.racesFirst, disk.money, disk.trophies);
}

} // namespace

// Takes an index or a track's file name without its extension, in any case of letters, and answers
// -1 for everything else. A value made of digits is treated as an index and is not tried as a name
// afterwards.
int parseRaceTrack(const std::string& value) {
    if (value.empty()) return -1;
    if (value.find_first_not_of("0123456789") == std::string::npos) {
        // At most three digits are passed on, so atoi cannot overflow. Leading zeros are allowed:
        // "007" is track 7.
        if (value.size() > 3) return -1;
        const int index = std::atoi(value.c_str());
        return index < track::kTrackCount ? index : -1;
    }
    for (int i = 0; i < track::kTrackCount; ++i) {
        std::string base = track::kTrackFileNames[i];
        // Every entry of kTrackFileNames needs an extension: without a dot rfind gives npos and
        // erase throws.
        base.erase(base.rfind('.'));
        // The sizes are compared first because std::equal takes its length from the first range
        // and would read past the end of a shorter value.
        if (base.size() == value.size() &&
            std::equal(base.begin(), base.end(), value.begin(), [](char x, char y) {
                // tolower is undefined for negative values, which a plain char holds for bytes
                // above 127; hence the casts.
                return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
            }))
            return i;
    }
    return -1;
}

// Appends the script's events to out in the order they are played. The first bad line ends the
// reading with its number in error, and out then keeps the events read up to there, so a caller
// should drop them on false.
bool parseInputScript(const std::string& text, std::vector<ScriptedEvent>& out, std::string& error) {
    using platform::input::EventKind;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    // Sets the message and answers false in one step, so that each check can simply return it. It
    // captures number by reference and so names the line being read.
    auto fail = [&](const char* why) {
        error = "line " + std::to_string(number) + ": " + why;
        return false;
    };
    // Lines are sorted by frame between waits; a wait keeps its place.
    std::size_t segmentStart = out.size();
    // The sort has to be stable: a press and a release written for the same frame must be played
    // in the order they stand in the file.
    auto sortSegment = [&] {
        std::stable_sort(out.begin() + static_cast<std::ptrdiff_t>(segmentStart), out.end(),
                         [](const ScriptedEvent& a, const ScriptedEvent& b) { return a.frame < b.frame; });
    };
    while (std::getline(lines, line)) {
        ++number;
        // A # ends the line wherever it stands, also inside the text of a "type" line or a file
        // name, neither of which can therefore contain one.
        if (const std::size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream in(line);
        long frame = 0;
        std::string word;
        // A failed number means either a line left blank, perhaps after its comment was cut off,
        // or a real mistake; the test for other characters tells them apart.
        if (!(in >> frame)) {
            if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
            return fail("expected a frame number");
        }
        // The upper bound keeps the value within int for the cast below and leaves room for the
        // sums made with it later.
        if (frame < 0 || frame > 100000000) return fail("frame out of range");
        if (!(in >> word)) return fail("expected an event name");
        ScriptedEvent se;
        se.frame = static_cast<int>(frame);
        platform::input::Event& e = se.event;
        if (word == "touch") {
            int phase = 0;
            double x = 0, y = 0;
            unsigned long finger = 1;
            if (!(in >> phase >> x >> y)) return fail("touch needs phase, x and y");
            // The finger may be left out. A failed read leaves the stream in an error state, so it
            // is cleared for the check for extra text further down: in "5 touch 0 100 50 up" the
            // word "up" is no finger and is then reported there. The number is set to 1 again
            // because a failed read can write 0 into it.
            if (!(in >> finger)) {
                in.clear();
                finger = 1;
            }
            if (phase < 0 || phase > 2) return fail("touch phase must be 0, 1 or 2");
            // Each finite test is needed beside the range test, as a comparison with NaN is false
            // and would let it through.
            if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > 1e6 || std::fabs(y) > 1e6)
                return fail("touch position out of range");
            if (finger == 0) return fail("finger must not be 0");
            e.kind = EventKind::Touch;
            e.phase = phase;
            e.x = static_cast<float>(x);
            e.y = static_cast<float>(y);
            e.touchId = static_cast<std::uintptr_t>(finger);
        } else if (word == "key") {
            int code = 0, down = 0;
            if (!(in >> code >> down)) return fail("key needs a code and 1 or 0");
            // Code 0 is refused because a key event with code 0 is how the "portal" line below
            // carries its request.
            if (code <= 0 || code > 255 || (down != 0 && down != 1)) return fail("bad key");
            e.kind = EventKind::Key;
            e.keyCode = code;
            e.pressed = down == 1;
        } else if (word == "tilt") {
            double x = 0, y = 0, z = 0;
            if (!(in >> x >> y >> z)) return fail("tilt needs x, y and z");
            if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z) || std::fabs(x) > 100 ||
                std::fabs(y) > 100 || std::fabs(z) > 100)
                return fail("tilt out of range");
            e.kind = EventKind::Accelerometer;
            e.ax = static_cast<float>(x);
            e.ay = static_cast<float>(y);
            e.az = static_cast<float>(z);
        } else if (word == "orient") {
            int o = 0;
            if (!(in >> o) || (o != 3 && o != 4)) return fail("orient takes 3 or 4");
            e.kind = EventKind::Orientation;
            e.orientation = o;
        } else if (word == "resize") {
            int w = 0, h = 0;
            if (!(in >> w >> h) || w < 1 || h < 1 || w > 8192 || h > 8192)
                return fail("resize takes a width and a height from 1 to 8192");
            e.kind = EventKind::Resize;
            e.x = static_cast<float>(w);
            e.y = static_cast<float>(h);
            // pressed marks this as a wish to change the size. The window's own resize reports
            // come without it, and the event handler calls setSize just for the marked ones.
            e.pressed = true;
        } else if (word == "fullscreen") {
            e.kind = EventKind::ToggleFullscreen;
        } else if (word == "focus") {
            std::string what;
            if (!(in >> what) || (what != "lost" && what != "gained")) return fail("focus takes lost or gained");
            e.kind = what == "lost" ? EventKind::FocusLost : EventKind::FocusGained;
        } else if (word == "quit") {
            e.kind = EventKind::Quit;
        } else if (word == "notify") {
            // Read as one word, so the path cannot contain blanks. runLauncher makes it absolute
            // before the working directory changes.
            if (!(in >> se.file)) return fail("notify needs a payload file");
            se.action = ScriptedEvent::Action::Notify;
        } else if (word == "alert") {
            int button = -1;
            if (!(in >> button) || button < 0 || button > 9) return fail("alert takes a button from 0 to 9");
            se.action = ScriptedEvent::Action::AlertAnswer;
            se.button = button;
        } else if (word == "display") {
            std::string what;
            if (!(in >> what) || (what != "connect" && what != "disconnect"))
                return fail("display takes connect or disconnect");
            // 1 connects, 2 disconnects; the 0 that other events keep tells pollPlatform that the
            // line has nothing to do with the second screen.
            se.display = what == "connect" ? 1 : 2;
        } else if (word == "waitstate") {
            long id = 0, frames = 0;
            // "10 waitstate 42 600" becomes due at frame 10 and then holds back all later lines
            // until state 42 is current; when more than 600 further frames pass without it, the
            // run fails.
            if (!(in >> id >> frames)) return fail("waitstate needs a state id and a frame count");
            if (id < 0 || id > 1000) return fail("waitstate state id out of range");
            if (frames <= 0 || frames > 100000000) return fail("waitstate frame count out of range");
            se.waitState = static_cast<int>(id);
            se.waitFrames = static_cast<int>(frames);
        } else if (word == "memory") {
            se.action = ScriptedEvent::Action::MemoryWarning;
        } else if (word == "show") {
            if (!(in >> se.file >> se.path)) return fail("show needs a movie name and a text field path");
            if (se.file.size() > 64 || se.path.size() > 200) return fail("show: the movie name or the path is too long");
            se.action = ScriptedEvent::Action::ShowText;
        } else if (word == "type") {
            // The rest of the line, as the keyboard types it (UTF-8).
            std::string typed;
            // The blanks between the word and its text are skipped first, while those inside the
            // text stay. getline takes everything up to the end, so the check for extra text finds
            // nothing after a "type" line.
            std::getline(in >> std::ws, typed);
            while (!typed.empty() && (typed.back() == '\r' || typed.back() == ' ' || typed.back() == '\t')) typed.pop_back();
            if (typed.empty()) return fail("type needs a text");
            e.kind = EventKind::Text;
            e.text = typed;
        } else if (word == "waitnet") {
            std::string what;
            long count = 0, frames = 0;
            static const std::pair<const char*, ScriptedEvent::NetWait> kinds[] = {
                {"rooms", ScriptedEvent::NetWait::Rooms},   {"players", ScriptedEvent::NetWait::Players},
                {"login", ScriptedEvent::NetWait::Login},   {"full", ScriptedEvent::NetWait::Full},
                {"racing", ScriptedEvent::NetWait::Racing}, {"open", ScriptedEvent::NetWait::Open},
                {"fewer", ScriptedEvent::NetWait::Fewer}};
            ScriptedEvent::NetWait kind = ScriptedEvent::NetWait::None;
            // All three values are read in one go, and kind stays None when any of them fails or
            // the word is unknown; one message then covers each of these cases.
            const bool read = static_cast<bool>(in >> what >> count >> frames);
            for (const auto& [word, k] : kinds)
                if (read && what == word) kind = k;
            if (kind == ScriptedEvent::NetWait::None)
                return fail("waitnet needs rooms, players, login, full, racing, open or fewer, a count and a frame count");
            if (count < 1 || count > 6) return fail("waitnet count must be 1 to 6");
            // A login counts as 1 or 0, so a larger count could not be reached and the wait would
            // certainly run out.
            if (what == "login" && count != 1) return fail("waitnet login takes the count 1");
            if (frames <= 0 || frames > 100000000) return fail("waitnet frame count out of range");
            se.netWait = kind;
            se.netCount = static_cast<int>(count);
            se.waitFrames = static_cast<int>(frames);
        } else if (word == "portal") {
            // no platform event: a key without a code carries the request
            e.kind = EventKind::Key;
            e.keyCode = 0;
            e.text = "portal";
        } else {
            return fail("unknown event");
        }
        // Anything left after the known fields is an error, so that a mistyped line is reported
        // instead of being half obeyed.
        std::string rest;
        if (in >> rest) return fail("extra text after the event");
        // A wait closes the current group: the events before it are sorted among themselves, the
        // wait goes behind them and a new group starts. Lines for frames 30 and 10, a wait and a
        // line for frame 5 give 10, 30, the wait, 5, and that 5 counts from the end of the wait.
        if (se.IsWait()) {
            sortSegment();
            out.push_back(se);
            segmentStart = out.size();
            continue;
        }
        out.push_back(se);
    }
    // The lines after the last wait, or the whole script when it has none, are still unsorted
    // here.
    sortSegment();
    return true;
}

namespace {

// What a "waitnet" line counts: rooms of the list (all, full, racing, open), the lobby's players,
// the online login.
int NetWaitCount(ScriptedEvent::NetWait wait, NetworkManager& network) {
    using W = ScriptedEvent::NetWait;
    // A full room that is already racing counts for Racing and not for Full, so one room is not
    // counted under both. For the kind None no test matches and the answer is 0, which lets
    // pollPlatform call this for a "waitstate" line too.
    int rooms = 0;
    for (const tRoomInfo& room : network.m_rooms)
        rooms += wait == W::Rooms || (wait == W::Full && room.full && !room.racing) ||
                         (wait == W::Racing && room.racing) || (wait == W::Open && room.Joinable())
                     ? 1
                     : 0;
    // Fewer shares the count of Players in the branch that follows; the difference between them,
    // the direction of the comparison, lies in pollPlatform.
    if (wait == W::Login) return network.m_bLoggedIn ? 1 : 0;
    // An online lobby's players are the members of its room.
    if (wait == W::Players || wait == W::Fewer)
        return NetworkManager::SessionMode() == NET_SESSION_MODE_ONLINE
                   ? static_cast<int>(online::LobbyListener().GetMembers().size())
                   : network.GetPlayerCount();
    return rooms;
}

// The reverse of the word table in parseInputScript, used for the message of a wait that ran out.
// A new kind has to be added in both places.
const char* NetWaitName(ScriptedEvent::NetWait wait) {
    switch (wait) {
    case ScriptedEvent::NetWait::Rooms: return "rooms";
    case ScriptedEvent::NetWait::Players: return "players";
    case ScriptedEvent::NetWait::Login: return "login";
    case ScriptedEvent::NetWait::Full: return "full";
    case ScriptedEvent::NetWait::Racing: return "racing";
    case ScriptedEvent::NetWait::Open: return "open";
    case ScriptedEvent::NetWait::Fewer: return "fewer";
    default: return "";
    }
}

using OptionApply = bool (*)(const char* value, LaunchOptions& o, std::string& error);

// One option of the command line: the table --help prints and the parser reads.
struct OptionEntry {
    // What the help prints. An empty value text also tells the parser that the option takes no
    // value.
    LaunchOptionInfo info;
    // The value may be left out (the next word starts with "--", or there is none).
    bool optionalValue;
    // Gets null when the option takes no value or an optional one was left out. The parser looks
    // at error and not at the returned bool, so a refusal has to fill in error to stop the run.
    OptionApply apply;
};

// Writes 1 or 0 and leaves out untouched for any other word. Tracking and notifications need a
// number and not a bool, because a negative value there means "not given" and lets the player's
// stored choice decide.
bool onOff(const char* v, const char* name, int& out, std::string& error) {
    if (v && (std::strcmp(v, "on") == 0 || std::strcmp(v, "off") == 0)) {
        out = std::strcmp(v, "on") == 0 ? 1 : 0;
        return true;
    }
    error = std::string(name) + " takes on or off";
    return false;
}

// The table, in the order --help lists it.
const std::vector<OptionEntry>& optionEntries() {
    // Built on first use and kept for the whole run, so pointers to its entries stay good. The
    // lambdas capture nothing, which lets them turn into the plain function pointers of
    // OptionApply. A new option also needs its name in launchOptionGroups, as the help prints the
    // names listed there.
    static const std::vector<OptionEntry> table = {
        {{"--data-dir", "DIR", "the game's data folder (it holds data/file000000.dat)",
          "the content installed with the program"},
         false,
         [](const char* v, LaunchOptions& o, std::string&) {
             // Just stored here; checkLaunchPaths looks at the folder later and makes the path
             // absolute.
             o.dataDir = v;
             return true;
         }},
        {{"--documents-dir", "DIR", "the folder of the player's files: saves, settings, queues",
          "$XDG_DATA_HOME/quorvex, else ~/.local/share/quorvex"},
         false,
         [](const char* v, LaunchOptions& o, std::string&) {
             o.documentsDir = v;
             return true;
         }},
        {{"--screensize", "WxH", "the window's size (made smaller to fit the screen), or the headless screen's",
          "the largest of the device model's shape that fits the screen; 480x320 headless"},
         false,
         [](const char* v, LaunchOptions& o, std::string& error) {
             // sizeGiven separates a size asked for from the default that width and height start
             // with. Without it windowConfig would take the default for a wish and ignore the
             // player's kept window.
             if (parseSize(v, o.width, o.height)) {
                 o.sizeGiven = true;
                 return true;
             }
             error = "--screensize takes WxH (each side 1 to 8192)";
             return false;
         }},
        {{"--fullscreen", "", "a fullscreen window over the whole display (F11 or Alt+Return toggles it)",
          "the player's last choice, a window at first"},
         false,
         [](const char*, LaunchOptions& o, std::string&) {
             o.fullscreen = true;
             return true;
         }},
        {{"--headless", "", "no window: draw off screen and write the frames as PNG files", "a window when a display exists"},
         false,
         [](const char*, LaunchOptions& o, std::string&) {
             o.headless = true;
             return true;
         }},
        {{"--frames", "N", "stop after N frames", "run until closed; 120 frames headless, a headless race to its end"},
         false,
         [](const char* v, LaunchOptions& o, std::string& error) {
             // A negative count means no limit, so 0 is a real value: it ends the run at the first
             // update, as 1 does.
             if (parseCount(v, 1000000, o.frames)) return true;
             error = "--frames takes a count";
             return false;
         }},
        {{"--frame-dir", "DIR", "the folder headless frames are written to", "frames/ in the folder the game starts in"},
         false,
         [](const char* v, LaunchOptions& o, std::string&) {
             o.frameDir = v;
             return true;
         }},
        {{"--frame-every", "N", "write every N-th frame (and the last)", "60"},
         false,
         [](const char* v, LaunchOptions& o, std::string& error) {
             // 0 has to be refused because the frame number is divided by this value to choose the
             // frames to write.
             if (parseCount(v, 1000000, o.frameEvery) && o.frameEvery > 0) return true;
             error = "--frame-every takes a count above 0";
             return false;
         }},
        {{"--script", "FILE", "play the input events of FILE (one a line: touch, key, tilt, waitstate, ...)", "none"},
         false,
         [](const char* v, LaunchOptions& o, std::string&) {
             o.scriptPath = v;
             return true;
         }},
        {{"--es1", "", "draw with OpenGL ES 1.1 instead of 2.0", "OpenGL ES 2.0"},
         false,
         [](const char*, LaunchOptions& o, std::string&) {
             o.es1 = true;
             return true;
         }},
        {{"--show-fps", "", "show the frame rate on the screen", "off"},
         false,
         [](const char*, LaunchOptions& o, std::string&) {
             o.showFps = true;
             return true;
         }},
        {{"--device-model", "ROW", "the device model row, 0 to 13: detail, effects and the window's shape "
                                   "(7, 11 and 12 are tablets, 4:3; the others phones, 3:2); the row's detail "
                                   "for the run, whatever graphics detail Options keeps",
          "12, its detail the Options' graphics detail"},
         false,
         [](const char* v, LaunchOptions& o, std::string& error) {
             if (parseCount(v, kDeviceModelRowCount - 1, o.deviceModel)) return true;
             error = "--device-model takes a model row from 0 to 13";
             return false;
         }},
        {{"--tracking", "on|off", "event tracking for this run", "the player's stored choice (off at first)"},
         false,
         [](const char* v, LaunchOptions& o, std::string& error) { return onOff(v, "--tracking", o.tracking, error); }},
        {{"--notifications", "on|off", "reminders recorded for this run", "the player's stored choice"},
         false,
         [](const char* v, LaunchOptions& o, std::string& error) {
             return onOff(v, "--notifications", o.notifications, error);
         }},
        {{"--launch-notification", "reminder:N|push:FILE.json",
          "start as if from reminder N, or from the pushed notification in FILE.json", "none"},
         false,
         [](const char* v, LaunchOptions& o, std::string& error) {
             reminders::LaunchOptions parsed;
             // For a push just a non-empty name is asked for here; runLauncher reads the file and
             // stops the run if it cannot be used.
             const bool push = std::strncmp(v, "push:", 5) == 0 && v[5] != 0;
             // The parsed result is thrown away, as the call serves as a check. The text itself is
             // kept and parsed again in runLauncher.
             if (!push && !reminders::ParseLaunchNotification(v, parsed)) {
                 error = "--launch-notification takes reminder:N or push:FILE.json";
                 return false;
             }
             o.launchNotification = v;
             return true;
         }},
        {{"--promo-host", "HOST[:PORT]", "the promotion service's host", "none: nothing is sent"},
         false,
         [](const char* v, LaunchOptions& o, std::string& error) {
             // Characters that belong to a path, a query, a user name or blanks are refused, which
             // leaves a bare host with an optional port.
             if (!*v || std::strpbrk(v, "/?#@ \t\r\n")) {
                 error = "--promo-host takes a host name, with a port if needed";
                 return false;
             }
             o.promoHost = v;
             return true;
         }},
        {{"--race", "[TRACK]", "race on a track: its index (0 to 11) or its name", "a race on track 0 unless --menus"},
         true,
         [](const char* v, LaunchOptions& o, std::string& error) {
             // Left out, the value means track 0. A bad name gives -1, the same number as "no
             // --race given", so the error below is what keeps it from being taken for that.
             o.raceTrack = v ? parseRaceTrack(v) : 0;
             if (o.raceTrack >= 0) return true;
             error = "--race takes a track index (0 to " + std::to_string(track::kTrackCount - 1) + ") or a track name";
             return false;
         }},
        {{"--menus", "", "start in the menus instead of a race", "a race (run-game.sh starts the menus)"},
         false,
         [](const char*, LaunchOptions& o, std::string&) {
             o.menus = true;
             return true;
         }},
        {{"--debug-keys", "", "the developers' keys: W wins the race at once, A steps the race camera's preset, "
                               "8 and 9 pause and resume the game, and the function keys' logs and tests",
          "off"},
         false,
         [](const char*, LaunchOptions& o, std::string&) {
             o.debugKeys = true;
             return true;
         }},
        {{"--laps", "N", "the laps of the race, 1 to 99", "the race type's"},
         false,
         [](const char* v, LaunchOptions& o, std::string& error) {
             if (parseCount(v, 99, o.laps) && o.laps > 0) return true;
             error = "--laps takes a lap count from 1 to 99";
             return false;
         }},
        {{"--opponents", "N", "AI opponents of the race", "5"},
         false,
         [](const char* v, LaunchOptions& o, std::string& error) {
             // The player takes one of the kMaxRacers places, hence the -1. Here 0 is allowed and
             // gives a race without opponents.
             if (parseCount(v, GS_Race::kMaxRacers - 1, o.opponents)) return true;
             error = "--opponents takes a count from 0 to " + std::to_string(GS_Race::kMaxRacers - 1);
             return false;
         }},
        {{"--seed", "N", "the race world's seed, 0 to 4294967295", "20261218"},
         false,
         [](const char* v, LaunchOptions& o, std::string& error) {
             char* end = nullptr;
             errno = 0;
             // Read as long long because the range goes up to 4294967295, which does not fit
             // parseCount's int. o.seed keeps a negative value for "not given", so the whole
             // unsigned range stays usable.
             const long long n = std::strtoll(v, &end, 10);
             if (end == v || *end || errno || n < 0 || n > 0xffffffffLL) {
                 error = "--seed takes a number from 0 to 4294967295";
                 return false;
             }
             o.seed = n;
             return true;
         }},
        {{"--frame-ms", "N", "every frame lasts N ms (1 to 1000) instead of the real time",
          "the real clock; 33 ms in headless races"},
         false,
         [](const char* v, LaunchOptions& o, std::string& error) {
             if (parseCount(v, 1000, o.frameMs) && o.frameMs > 0) return true;
             error = "--frame-ms takes a count of ms from 1 to 1000";
             return false;
         }},
        {{"--state-hash", "FILE", "write the race world's digest of every race frame to FILE", "none"},
         false,
         [](const char* v, LaunchOptions& o, std::string& error) {
             if (!*v) {
                 error = "--state-hash takes a file name";
                 return false;
             }
             o.stateHashPath = v;
             return true;
         }},
        {{"--audio", "auto|sdl|wav:FILE|null", "the sound output: the system's (sdl), a WAV file, or none",
          "auto (the system's, else none); null headless"},
         false,
         [](const char* v, LaunchOptions& o, std::string& error) {
             if (parseAudioOption(v, o)) return true;
             error = "--audio takes auto, sdl, wav:FILE or null";
             return false;
         }},
        {{"--store", "offline|local|local:FILE",
          "the in-game store: nothing to buy, or the product list of the data folder (or FILE)", "offline"},
         false,
         [](const char* v, LaunchOptions& o, std::string& error) {
             // "local:" needs at least one character after its 6-character prefix. Whether the
             // file can be used is found out when runLauncher creates the backend.
             if (std::strcmp(v, "offline") == 0 || std::strcmp(v, "local") == 0 ||
                 (std::strncmp(v, "local:", 6) == 0 && v[6])) {
                 o.store = v;
                 return true;
             }
             error = "--store takes offline, local or local:FILE";
             return false;
         }},
        {{"--store-server", "URL", "the store server, http(s)://HOST[:PORT]", "none"},
         false,
         [](const char* v, LaunchOptions& o, std::string& error) {
             std::string why;
             if (!CheckStoreServer(v, &why)) {
                 error = "--store-server: " + why;
                 return false;
             }
             o.storeServer = v;
             return true;
         }},
        {{"--store-review-url", "URL", "the store's review page, https://...", "none: the page is not available"},
         false,
         [](const char* v, LaunchOptions& o, std::string& error) {
             if (!IsOpenableStoreAddress(v)) {
                 error = "--store-review-url takes an https:// address";
                 return false;
             }
             o.storeReviewUrl = v;
             return true;
         }},
        {{"--store-product-url", "URL", "the store's product page, https://... (the portal's links under its host open in the browser)",
          "none: the page is not available"},
         false,
         [](const char* v, LaunchOptions& o, std::string& error) {
             if (!IsOpenableStoreAddress(v)) {
                 error = "--store-product-url takes an https:// address";
                 return false;
             }
             o.storeProductUrl = v;
             return true;
         }},
        {{"--online-config", "HOST[:PORT]", "the online services' configuration server (port 20001 unless given)",
          "none: the online services stay dormant"},
         false,
         [](const char* v, LaunchOptions& o, std::string& error) {
             KVonlineLib::ConfigServerAddress address;
             std::string why;
             // Parsed for the check alone, so that a mistake stops the run with a message;
             // runLauncher parses the kept text again when it sets the address.
             if (!KVonlineLib::ServerConfig::ParseAddress(v, address, why)) {
                 error = "--online-config: " + why;
                 return false;
             }
             o.onlineConfig = v;
             return true;
         }},
        {{"--multiplayer-config", "URL", "the online multiplayer's configuration script, http(s)://HOST[:PORT]",
          "none: online play cannot log in"},
         false,
         [](const char* v, LaunchOptions& o, std::string& error) {
             std::string why;
             if (!online::CheckConfigurationHost(v, why)) {
                 error = "--multiplayer-config: " + why;
                 return false;
             }
             o.multiplayerConfig = v;
             return true;
         }},
        {{"--online-ca", "FILE", "a PEM file of certificate authorities the online services also trust",
          "none: the system's authorities only"},
         false,
         [](const char* v, LaunchOptions& o, std::string& error) {
             // The whole file is read now, so a wrong file is reported at the start and not by a
             // failed connection later.
             if (!IsPemCertificateFile(v)) {
                 error = std::string("--online-ca: ") + v + " is not a readable PEM certificate file";
                 return false;
             }
             o.onlineCa = v;
             return true;
         }},
        {{"--push-registration", "on|off", "register the push token with the player service", "off"},
         false,
         [](const char* v, LaunchOptions& o, std::string& error) {
             // onOff writes an int, so the answer goes through a local before it becomes a bool:
             // this option has no stored choice to fall back on and needs no third value.
             int on = 0;
             if (!onOff(v, "--push-registration", on, error)) return false;
             o.pushRegistration = on == 1;
             return true;
         }},
        {{"--social-portal", "", "open the social portal on the first frame", "off"},
         false,
         [](const char*, LaunchOptions& o, std::string&) {
             o.socialPortal = true;
             return true;
         }},
        {{"--portal-url", "URL", "the social portal's web application (https)", "the PortalURL of oconf.bar"},
         false,
         [](const char* v, LaunchOptions& o, std::string& error) {
             const kvlive::PageUrlParts parts = kvlive::SplitPageUrl(v);
             if (!parts.ok || !parts.https) {
                 error = "--portal-url takes an https address";
                 return false;
             }
             o.portalUrl = v;
             return true;
         }},
        {{"--external-display", "none|window|offscreen[:WxH]",
          "the second screen: a window on a second display, or a simulated one (frames written beside the main "
          "ones; 1280x720 unless given)",
          "none"},
         false,
         [](const char* v, LaunchOptions& o, std::string& error) {
             platform::display::ExternalDisplayOption option;
             std::string why;
             if (!platform::display::parseExternalDisplayOption(v, option, why)) {
                 error = "--external-display " + why;
                 return false;
             }
             // The kind stays a word, "none", "window" or "offscreen", which parseLaunchOptions
             // and runLauncher compare. The size matters for the simulated screen.
             o.externalDisplay = option.kind;
             o.externalWidth = option.mode.width;
             o.externalHeight = option.mode.height;
             return true;
         }},
        {{"--lan-local", "PORT", "LAN games stay on this machine: discovery over loopback on that port", "off"},
         false,
         [](const char* v, LaunchOptions& o, std::string& error) {
             // 0 is refused as a port, which leaves it free to mean "not given" where runLauncher
             // tests the value.
             if (parseCount(v, 65535, o.lanLocalPort) && o.lanLocalPort > 0) return true;
             error = "--lan-local takes a port from 1 to 65535";
             return false;
         }},
        {{"--peer-broker-port", "PORT", "the local peer broker's port for Bluetooth play", "47810"},
         false,
         [](const char* v, LaunchOptions& o, std::string& error) {
             if (parseCount(v, 65535, o.peerBrokerPort) && o.peerBrokerPort > 0) return true;
             error = "--peer-broker-port takes a port from 1 to 65535";
             return false;
         }},
        {{"--verbose", "", "every log line: engine and library messages, memory statistics, missing optional files",
          "off: one line for each thing a player needs"},
         false,
         [](const char*, LaunchOptions& o, std::string&) {
             o.verbose = true;
             return true;
         }},
        {{"--version", "", "print the version and exit", ""},
         false,
         [](const char*, LaunchOptions& o, std::string&) {
             o.version = true;
             return true;
         }},
        {{"--help", "", "print this help and exit (also -h)", ""},
         false,
         [](const char*, LaunchOptions& o, std::string&) {
             o.help = true;
             return true;
         }},
    };
    return table;
}

// The keys a player has, as --help lists them.
constexpr const char* kKeyHelp[][2] = {
    {"Up, Down", "accelerate, brake (Shift and Control brake too)"},
    {"Left, Right", "steer"},
    {"Space", "nitro"},
    {"Page Up", "pause and resume the race"},
    {"Page Down", "change the camera"},
    {"Escape", "the race's pause menu; in the menus back (on the main menu it asks whether to quit)"},
    {"menus", "the arrows move the highlight, Tab and Shift+Tab step through the buttons, Return or Space "
              "press, Backspace goes back"},
    {"F10", "turn the picture to the other landscape"},
    {"F11, Alt+Return", "fullscreen on or off"},
    {"mouse", "touch: press, drag and release; the button under it is highlighted"},
    {"game controller", "A or right trigger accelerate, B or left trigger brake, X or right shoulder nitro, Y camera, "
                        "Start pause, left stick or d-pad steers; in the menus the d-pad moves, A presses, B goes back"},
};

// A plain search through the table, with -h as a second name of --help. The pointer leads into the
// static table and stays good; null means there is no such option.
const OptionEntry* findOption(const std::string& name) {
    for (const OptionEntry& e : optionEntries())
        if (name == e.info.name || (name == "-h" && std::strcmp(e.info.name, "--help") == 0)) return &e;
    return nullptr;
}

// Words wrapped to the width, every line after the first indented.
std::string wrapped(const std::string& text, std::size_t indent, std::size_t width) {
    // Fills each line with as many words as fit. The first line gets no indent from here, because
    // the caller has already written the text in front of it; runs of blanks in the text become
    // single ones.
    std::string out, line;
    std::istringstream words(text);
    std::string word;
    while (words >> word) {
        // The +1 is the blank before the word. With indent 6 and width 100 a line holds up to 94
        // characters of text. The test for an empty line lets a word that is too long stand on a
        // line of its own instead of causing an empty one.
        if (!line.empty() && indent + line.size() + 1 + word.size() > width) {
            out += line + "\n" + std::string(indent, ' ');
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    return out + line;
}

} // namespace

const std::vector<LaunchOptionInfo>& launchOptionTable() {
    // The public part of the table is copied once, on the first call; the functions behind the
    // options stay private to this code.
    static const std::vector<LaunchOptionInfo> infos = [] {
        std::vector<LaunchOptionInfo> out;
        for (const OptionEntry& e : optionEntries()) out.push_back(e.info);
        return out;
    }();
    return infos;
}

const std::vector<LaunchOptionGroup>& launchOptionGroups() {
    // The names have to match the table exactly: the help passes over one it cannot find, and an
    // option missing from these lists still works but is not shown.
    static const std::vector<LaunchOptionGroup> groups = {
        {"Window and display",
         {"--screensize", "--fullscreen", "--headless", "--es1", "--device-model", "--external-display"}},
        {"Race", {"--race", "--menus", "--laps", "--opponents", "--seed"}},
        {"Content and folders", {"--data-dir", "--documents-dir"}},
        {"Online and services",
         {"--store", "--store-server", "--store-review-url", "--store-product-url", "--online-config",
          "--multiplayer-config", "--online-ca", "--lan-local", "--peer-broker-port", "--social-portal", "--portal-url",
          "--push-registration", "--promo-host", "--tracking", "--notifications", "--launch-notification"}},
        {"Sound", {"--audio"}},
        {"Diagnostics",
         {"--frames", "--frame-ms", "--frame-dir", "--frame-every", "--script", "--state-hash", "--show-fps",
          "--debug-keys", "--verbose", "--version", "--help"}},
    };
    return groups;
}

std::string launchVersionText() { return std::string("quorvex ") + kBundleVersion + "\n"; }

std::string launchHelpText() {
    constexpr std::size_t kWidth = 100;
    constexpr std::size_t kIndent = 6;
    std::string out = "usage: quorvex [OPTION]...\n"
                      "The Quorvex car-racing game: a race on the first track, or the menus with --menus.\n"
                      "\nOptions:\n";
    for (const LaunchOptionGroup& group : launchOptionGroups()) {
        out += std::string("\n ") + group.title + ":\n";
        for (const char* name : group.names) {
            const OptionEntry* e = findOption(name);
            // A name without an entry is left out silently, so a slip in the groups makes the help
            // shorter and does not end the program.
            if (!e) continue;
            std::string head = std::string("  ") + e->info.name;
            if (*e->info.value) head += std::string(" ") + e->info.value;
            out += head + "\n" + std::string(kIndent, ' ');
            std::string text = e->info.description;
            // The sentence about the default is left out for options with an empty one, such as
            // --help and --version.
            if (*e->info.defaultValue) text += std::string(". Default: ") + e->info.defaultValue + ".";
            out += wrapped(text, kIndent, kWidth) + "\n";
        }
    }
    out += "\nKeys:\n";
    for (const auto& key : kKeyHelp) {
        std::string head = std::string("  ") + key[0];
        // Pads the key names to a column of 20, or to two blanks after a name too long for it. "
        // Up, Down" is 10 characters and grows to 20; a head of 25 would become 27.
        head.resize(std::max<std::size_t>(head.size() + 2, 20), ' ');
        // The indent is the width of the padded head, so wrapped lines begin under the first word
        // of the description.
        out += head + wrapped(key[1], head.size(), kWidth) + "\n";
    }
    return out;
}

// Reads the words from left to right and stops at the first mistake, with one line on stderr. On
// false, o holds whatever was read before the mistake and must not be used.
bool parseLaunchOptions(int argc, char** argv, LaunchOptions& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        std::string error;
        const OptionEntry* entry = findOption(a);
        if (!entry) {
            error = "unknown option " + a;
        } else if (!*entry->info.value) {
            entry->apply(nullptr, o, error);
        } else {
            // With an optional value a next word that starts with "--" is taken as the next
            // option: "--race --laps 2" races on track 0 with 2 laps. A needed value takes the
            // next word whatever it looks like.
            const bool hasValue = i + 1 < argc && !(entry->optionalValue && std::strncmp(argv[i + 1], "--", 2) == 0);
            if (!hasValue && !entry->optionalValue) {
                error = a + " needs a value (" + entry->info.value + ")";
            } else {
                // The index moves on just when a value is used, so the loop's own step then goes
                // to the word after it.
                entry->apply(hasValue ? argv[++i] : nullptr, o, error);
            }
        }
        if (!error.empty()) {
            std::fprintf(stderr, "quorvex: %s; see quorvex --help\n", error.c_str());
            return false;
        }
        // Help and version need nothing else of the command line.
        if (o.help || o.version) return true;
    }
    // Options that exclude each other are compared after the whole line has been read, so their
    // order does not matter.
    if (o.menus && o.raceTrack >= 0) {
        std::fprintf(stderr, "quorvex: --menus and --race exclude each other; see quorvex --help\n");
        return false;
    }
    // A second window shares the main window's context, so it needs a real window and OpenGL ES
    // 2.0. Refused here, it costs the player a message and not a half-started game.
    if (o.externalDisplay == "window" && (o.headless || o.es1)) {
        std::fprintf(stderr, "quorvex: --external-display window needs the game in a window on OpenGL ES 2.0 "
                             "(not --headless or --es1); use offscreen; see quorvex --help\n");
        return false;
    }
    return true;
}

// A track given wins; otherwise --menus gives -1 and no option at all gives 0. So "--race 4" is 4,
// "--menus" is -1 and an empty command line races on track 0.
int launchedRaceTrack(const LaunchOptions& o) { return o.raceTrack >= 0 ? o.raceTrack : (o.menus ? -1 : 0); }

// Finds the content by the place of the running program and not by the working directory, which
// may be anything. An empty answer means that the place could not be read.
std::string defaultDataDir() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) return {};
#ifdef QX_INSTALLED_DATA_DIR
    // Installed: the content beside the program's folder (bin/quorvex -> share/quorvex).
    const std::filesystem::path installed = (exe.parent_path() / QX_INSTALLED_DATA_DIR).lexically_normal();
    // The installed folder is taken just when the file index is really there; otherwise the answer
    // falls through to the layout below.
    if (std::filesystem::is_regular_file(installed / kFileIndexPath, ec)) return installed.string();
#endif
    // Goes up from the folder of the program: a program at /a/build/quorvex looks in /a/content.
    // The folder is not checked here, that is left to checkLaunchPaths.
    return (exe.parent_path().parent_path() / "content").string();
}

// Checks the paths before anything is started and turns those that were given into absolute ones,
// as the working directory changes later. It also acts: the documents folder is created and the
// state digest file is made or emptied. The first problem ends it with a message in error.
bool checkLaunchPaths(LaunchOptions& o, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const bool dataGiven = !o.dataDir.empty();
    // dataGiven is kept beside the path because the messages differ: a folder the player named is
    // reported as such, while a missing default asks for --data-dir.
    const std::string data = dataGiven ? o.dataDir : defaultDataDir();
    if (data.empty() || !fs::is_directory(data, ec)) {
        error = dataGiven ? "the data folder " + data + " does not exist"
                          : "no game data beside the program; give the data folder with --data-dir DIR";
        return false;
    }
    // A folder alone is not enough; the file index is what tells a data folder from any other.
    if (!fs::is_regular_file(fs::path(data) / kFileIndexPath, ec)) {
        error = dataGiven ? "the data folder " + data + " holds no game data (" + kFileIndexPath + " is missing)"
                          : "no game data beside the program (" + data + "/" + kFileIndexPath +
                                " is missing); give the data folder with --data-dir DIR";
        return false;
    }
    o.dataDir = fs::absolute(data, ec).string();

    if (!o.documentsDir.empty()) {
        platform::device::makePrivateFolder(o.documentsDir, ec);
        // What counts is that a folder is there afterwards, also one that existed before. When
        // there is none and no error was reported, something else bears the name, hence the two
        // messages.
        if (!fs::is_directory(o.documentsDir)) {
            error = "cannot create the documents folder " + o.documentsDir +
                    (ec ? ": " + describe(ec) : std::string(": a file of that name is in the way"));
            return false;
        }
        // Creating a file in a folder takes both the right to write and the right to search it, so
        // both are asked for.
        if (access(o.documentsDir.c_str(), W_OK | X_OK) != 0) {
            error = "the documents folder " + o.documentsDir + " cannot be written: " + std::strerror(errno);
            return false;
        }
        o.documentsDir = fs::absolute(o.documentsDir, ec).string();
    }

    if (!o.scriptPath.empty()) {
        // Missing, not a file and not readable are tested one after the other, so that the player
        // is told which of them it is.
        if (!fs::exists(o.scriptPath, ec)) {
            error = "the script " + o.scriptPath + " does not exist";
            return false;
        }
        if (!fs::is_regular_file(o.scriptPath, ec)) {
            error = "the script " + o.scriptPath + " is not a file";
            return false;
        }
        if (access(o.scriptPath.c_str(), R_OK) != 0) {
            error = "cannot read the script " + o.scriptPath + ": " + std::strerror(errno);
            return false;
        }
        o.scriptPath = fs::absolute(o.scriptPath, ec).string();
    }

    if (!o.stateHashPath.empty()) {
        if (fs::is_directory(o.stateHashPath, ec)) {
            error = "the state digest file " + o.stateHashPath + " is a folder";
            return false;
        }
        // Made (or emptied) now, so a run that cannot write it stops before anything runs.
        std::ofstream probe(o.stateHashPath, std::ios::trunc);
        if (!probe) {
            error = "cannot write the state digest file " + o.stateHashPath + ": " + std::strerror(errno);
            return false;
        }
        // Done after the file was made, while the starting folder is still the working directory;
        // runLauncher opens the file again by this path.
        o.stateHashPath = fs::absolute(o.stateHashPath, ec).string();
    }
    return true;
}

// Runs the whole game and answers the exit code: 0 for help and version, 2 when an option or a
// file it names cannot be used, 1 when the run itself failed (no device or surface, a race past
// its bound, a wait that ran out), else the status of the game's own shutdown.
int runLauncher(int argc, char** argv) {
    // The game reaches this program's alerts, links, screens and clock through the shell.
    InstallAppShell();
    LaunchOptions opts;
    if (!parseLaunchOptions(argc, argv, opts)) return 2;
    if (opts.help || opts.version) {
        const std::string text = opts.help ? launchHelpText() : launchVersionText();
        std::fputs(text.c_str(), stdout);
        // Flushed here because nothing later in this path does it before the caller gets control
        // back.
        std::fflush(stdout);
        return 0;
    }
    // Made before the other objects of the run, it is destroyed after them, so what their
    // destructors log still reaches the run's log.
    const RunLogScope runLog(opts.verbose);
    {
        std::string error;
        if (!checkLaunchPaths(opts, error)) {
            std::fprintf(stderr, "quorvex: %s\n", error.c_str());
            return 2;
        }
    }
    // The view's context decides the driver: 1 for OpenGL ES 2.0, 0 for OpenGL ES 1.1.
    const int32_t driverType = opts.es1 ? 0 : 1;

    std::vector<ScriptedEvent> script;
    if (!opts.scriptPath.empty()) {
        // Read in full before any window opens, so a bad script costs no start of the game.
        std::ifstream file(opts.scriptPath, std::ios::binary);
        if (!file) {
            std::fprintf(stderr, "quorvex: cannot read the script %s\n", opts.scriptPath.c_str());
            return 2;
        }
        std::stringstream text;
        text << file.rdbuf();
        std::string error;
        if (!parseInputScript(text.str(), script, error)) {
            std::fprintf(stderr, "quorvex: %s: %s\n", opts.scriptPath.c_str(), error.c_str());
            return 2;
        }
        // The paths of "notify" lines are meant from the folder the program was started in, and
        // they are opened much later, when the working directory is another one.
        for (ScriptedEvent& se : script)
            if (se.action == ScriptedEvent::Action::Notify) se.file = std::filesystem::absolute(se.file).string();
    }
    if (!opts.portalUrl.empty()) kvlive::KVLiveViewController::sharedSingleton().SetBaseAddress(opts.portalUrl);
    if (opts.socialPortal) {
        // after the first running frame, once the game's device exists
        ScriptedEvent open;
        // A key event with code 0 and this text is the same request a script's "portal" line
        // makes, so both go through one path in handle.
        open.frame = 1;
        open.event.kind = platform::input::EventKind::Key;
        open.event.keyCode = 0;
        open.event.text = "portal";
        // At the front it is not held back by any wait of the script. pollPlatform looks at the
        // next entry alone, so script lines for frame 0 are played after this one.
        script.insert(script.begin(), open);
    }

    // Mesa hands out a later ES version otherwise; the driver wants to see 2.0.
    setenv("MESA_GLES_VERSION_OVERRIDE", "2.0", 0);
    // The device makes the bundle folder the working directory: paths given relative to the
    // starting folder are made absolute first.
    const std::filesystem::path startDir = std::filesystem::current_path();
    // An empty folder is left empty here: createApp fills in the default once it knows whether
    // there is a window.
    if (!opts.frameDir.empty()) opts.frameDir = std::filesystem::absolute(opts.frameDir).string();
    platform::device::setBundlePath(opts.dataDir);
    // Kept so that the name can be put back at the end; it belongs to the process and not to this
    // run.
    const std::string savedDeviceModel = platform::device::deviceModelName();
    if (opts.deviceModel >= 0) platform::device::setDeviceModelName(DeviceModelNameOfRow(opts.deviceModel));
    // The row's detail for the whole run, whatever graphics detail the profile keeps.
    ForceDetailRow(opts.deviceModel >= 0 ? opts.deviceModel : -1);
    SetResourcePath(opts.dataDir);
    // Every per-user file lives in the documents folder; tracking follows the player's stored
    // choice unless the option sets it for this run.
    platform::device::setDocumentsPath(opts.documentsDir);
    platform::device::setBundleVersion(kBundleVersion);
    // The store's backend; a local product list that does not read stops the run.
    platform::store::setStoreSetting(opts.store);
    platform::store::setDefaultProductListFolder(opts.dataDir);
    {
        std::string error;
        std::shared_ptr<platform::store::StoreBackend> backend = platform::store::createBackend(opts.store, error);
        // No backend means that the setting or its product list could not be used. Going on would
        // leave the game with an empty store and no hint why.
        if (!backend) {
            std::fprintf(stderr, "quorvex: --store %s: %s\n", opts.store.c_str(), error.c_str());
            return 2;
        }
        platform::store::setStoreBackend(backend);
    }
    SetStoreServer(opts.storeServer);
    // The text passed the same parser on the command line, so a failure here is not expected and
    // leaves the services without an address.
    if (!opts.onlineConfig.empty()) {
        KVonlineLib::ConfigServerAddress address;
        std::string error;
        if (KVonlineLib::ServerConfig::ParseAddress(opts.onlineConfig, address, error))
            KVonlineLib::ServerConfig::SetAddress(address);
    }
    // The online constants (oconf.bar) come with the game's data.
    XPlayerSetSavePathPrefix(opts.dataDir + "/");
    online::SetConfigurationHost(opts.multiplayerConfig);
    if (!opts.onlineCa.empty()) sConfiguration.SetCAFileFullPath(opts.onlineCa.c_str());
    if (opts.lanLocalPort) {
        // Read, changed and written back, so that the transport's other settings keep their
        // values. The port fits 16 bits, as the option allows 1 to 65535.
        NetTransportSettings lan = CTransportManager::GetSettings();
        lan.discoveryPort = static_cast<uint16_t>(opts.lanLocalPort);
        CTransportManager::SetSettings(lan);
        // The port alone would still search the network; this switch is what keeps the games on
        // the machine.
        SetLanLocalOnly(true);
    }
    // The player's Bluetooth button finds or starts the local peer broker.
    GetConnectivityTests().startPeerBroker = [] { return CBluetoothController::EnsureBroker(); };
    if (opts.peerBrokerPort) {
        CBluetoothController::SetBroker("127.0.0.1", opts.peerBrokerPort);
        // The port has two users, the Bluetooth controller set above and the connectivity test,
        // and they must agree. The cast passes over a backend of another kind, which has no such
        // setting.
        if (auto* probe = dynamic_cast<platform::net::LinuxConnectivityBackend*>(&platform::net::connectivityBackend()))
            probe->settings().brokerPort = opts.peerBrokerPort;
    }
    if (opts.tracking < 0)
        platform::device::loadTrackingSetting();
    else
        platform::device::setTrackingEnabled(opts.tracking == 1);
    // Reminders are recorded only when the player's setting (or the option) allows it.
    if (opts.notifications < 0)
        platform::notify::loadNotificationsSetting();
    else
        platform::notify::setNotificationsEnabled(opts.notifications == 1);
    {
        reminders::LaunchOptions launchOptions;
        // The answer needs no test: a reminder text has passed this parser already, and for a push
        // the payload read below carries the start.
        reminders::ParseLaunchNotification(opts.launchNotification, launchOptions);
        app::SetLaunchOptions(launchOptions);
        std::optional<platform::notify::RemotePayload> pushed;
        if (opts.launchNotification.rfind("push:", 0) == 0) {
            std::string error;
            // Creates the payload that the reader fills in. Without a push the optional stays
            // empty, which tells the application that there was none.
            pushed.emplace();
            // Drops the 5 characters of "push:" and reads the file now, while the starting folder
            // is still the working directory.
            if (!readPayloadFile(opts.launchNotification.substr(5), *pushed, error)) {
                std::fprintf(stderr, "quorvex: --launch-notification %s\n", error.c_str());
                return 2;
            }
        }
        app::SetLaunchRemotePayload(pushed);
    }
    // The push-token registration runs only when asked for (there is no push service here).
    SetPushRegistrationEnabled(opts.pushRegistration);
    // The current hosts are read first so that just the service's host changes.
    promo::PromoHosts hosts = promo::GetPromoHosts();
    hosts.service = opts.promoHost;
    promo::SetPromoHosts(hosts);
    SetStorePageAddresses(opts.storeReviewUrl, opts.storeProductUrl);

    // The race of the run (--race, or the first sample track unless --menus) starts after the
    // first state, on a fixed step when headless unless a step is given.
    const int raceTrack = launchedRaceTrack(opts);
    // launchedRaceTrack answers -1 for a run of the menus, so each run is exactly one of the two
    // kinds, racing or menuRun.
    const bool racing = raceTrack >= 0;
    // A run of the menus races when the player starts a race there; headless without a script
    // the menu pilot plays the player.
    const bool menuRun = !racing;
    // Nobody presses anything in a headless run of the menus without a script, so it would stay on
    // the first page; the pilot takes that part.
    const bool piloted = menuRun && opts.headless && opts.scriptPath.empty();
    // A scripted run of the menus presses the race's end pages itself.
    const bool scriptedMenus = menuRun && !opts.scriptPath.empty();
    MenuPilot pilot;
    // Settings that the race reads when it starts. They are global, so they are put back to their
    // defaults after the loop.
    RaceLaunch& launch = GetRaceLaunch();
    launch.trackIndex = raceTrack;
    launch.laps = opts.laps;
    // A race from the command line gets the number asked for or a full field. The -1 of a menus
    // run means that nothing is laid down here.
    launch.opponents = racing ? (opts.opponents >= 0 ? opts.opponents : GS_Race::kMaxRacers - 1) : -1;
    launch.seed = opts.seed >= 0 ? static_cast<uint32_t>(opts.seed) : kDefaultRaceSeed;
    // The count of launched races outlives a run in the same process, so it starts again from
    // nothing.
    ResetLaunchedRaceCount();
    // Without a player at the controls (headless, no input script) the player's car drives itself.
    launch.autopilot = opts.headless && opts.scriptPath.empty();
    // A race of the menus runs on the race pages (preview, tutorial, countdown, HUD, crash views).
    GS_Race::RacePagesEnabled() = menuRun;
    // Every applied state change is one line of the run's log.
    StateStack::ChangeListener() = [](int32_t from, int32_t to) {
        // Logged at each applied change, before the money line, so the log shows the state change
        // first and what the race paid after it.
        Detail("state %d -> %d", from, to);
        // The race's end: the money its driving actions paid (every award of the race).
        const bool raceEnd = from >= GS_Race::kStateRace && from < GS_Race::kStateResults &&
                             (to == GS_Race::kStateOutro || to == GS_Race::kStateResults);
        // race stays null unless this change is the end of a race, so the one test covers both
        // "not the end" and "no race object".
        if (GS_Race* race = raceEnd ? GS_Race::FindInstance() : nullptr) {
            const Profile* profile = GetCurrentProfile();
            Detail("race total %d, money %d", race->m_actionTotalSum, profile ? profile->m_money : 0);
        }
        // stdout into a pipe or a file is written in blocks; without the flush someone following
        // the run would see the state changes late.
        std::fflush(stdout);
    };
    // Stays closed without --state-hash, and updateApp tests is_open before it computes a digest.
    std::ofstream stateHashes;
    if (!opts.stateHashPath.empty()) stateHashes.open(opts.stateHashPath, std::ios::trunc);
    GS_Race::GetServices().motionUpdates = SetMotionUpdatesEnabled;
    // The race pauses at its next update once the application asks (after a resume) and the
    // request, which holds the frame timer, is cleared.
    GS_Race::GetServices().takeRacePauseRequest = [] {
        // Asks and clears in one step: the request is answered with true once, and the next
        // question gets false until the application asks again.
        GameApp* app = GetGameApp();
        if (!app || !app->m_bHoldClockA) return false;
        app->m_bHoldClockA = false;
        return true;
    };
    // --frame-ms goes first; then a headless race or piloted run gets 33 ms, about 30 frames a
    // second, so that the game's time does not depend on how fast the machine draws; otherwise 0
    // keeps the real clock.
    SetFixedFrameMs(opts.frameMs > 0 ? opts.frameMs : ((racing || piloted) && opts.headless ? 33 : 0));
    // The sound output: a headless run pulls through the null sink unless told otherwise.
    platform::audio::SinkConfig audio = zud::RemoteIODriver::GetSinkConfig();
    // The sink is chosen before the game exists, because the sound engine opens its output while
    // the game is made.
    audio.backend = !opts.audio.empty() ? opts.audio : (opts.headless ? "null" : "auto");
    audio.wavPath = opts.audioWavPath;
    zud::RemoteIODriver::SetSinkConfig(audio);

    // Alerts: answered by the script when it answers any (its alert lines, or the keys that answer
    // an open alert), else with their cancel button headless (a window shows them in a message
    // box once it exists).
    const bool scriptedAlerts = std::any_of(script.begin(), script.end(), [](const ScriptedEvent& se) {
        return se.action == ScriptedEvent::Action::AlertAnswer ||
               (se.event.kind == platform::input::EventKind::Key && app::IsAlertAnswerKey(se.event.keyCode));
    });
    // The developers' keys only when asked for.
    SetDebugKeysEnabled(opts.debugKeys);
    // Window mode is not set yet: the message boxes need a window, so createApp switches to it
    // later, and leaves it alone when the script answers.
    app::SetAlertMode(scriptedAlerts ? app::AlertMode::Scripted : app::AlertMode::Headless);
    app::OnLaunch();
    // The request is a flag of the process. One left from an earlier run would end the loop before
    // its first step.
    app::ClearTerminationRequest();
    app::InstallTerminationHandlers();

    // A window is opened first when one is wanted, and the view is made here for an OpenGL ES
    // 1.1 run; the engine device draws through it.
    // An external display draws on the view's context from the first main-loop step, so the view
    // is made first then too.
    const bool external = opts.externalDisplay != "none";
    // Owned by this function: each return after it is made has to delete it, and at the end it
    // goes after the game.
    platform::device::GLView* windowView = nullptr;
    // Why a run that asked for a window draws off-screen (empty when it has its window).
    std::string noWindowReason;
    // The window's choices the player's settings keep: fullscreen or not, its last size.
    platform::display::WindowSettings windowSettings;
    if (!opts.headless) platform::display::loadWindowSettings(windowSettings);
    // A headless run on OpenGL ES 2.0 without a second screen makes no view here; windowView stays
    // null and the engine device makes its own.
    if (!opts.headless || opts.es1 || external) {
        windowView = new platform::device::GLView();
        if (opts.es1) windowView->requestedApi = platform::gl::Api::ES1;
        // The buffers the game's device asks for (16-bit depth, stencil on OpenGL ES 2.0), so
        // that the engine's view finds them there and keeps this window.
        windowView->requestedDepthBits = 16;
        // The stencil request goes with OpenGL ES 2.0; a run on 1.1 asks for none.
        windowView->requestedStencilBits = opts.es1 ? 0 : 8;
        std::string error;
        if (!windowView->init(windowConfig(opts, windowSettings), error))
            std::fprintf(stderr, "quorvex: no OpenGL ES %s: %s\n", opts.es1 ? "1.1 context" : "window", error.c_str());
        // A window asked for and not had: the run draws off-screen, and says why.
        platform::gl::IGLContext* made = windowView->context();
        // init can succeed without giving a window, by falling back to an off-screen context, so
        // the context itself is asked. The reason is kept as the tail of the "headless screen"
        // line that createApp prints; separators at the end of the error text are cut off for it.
        if (!opts.headless && made && !made->isWindowed()) {
            if (!platform::gl::displayAvailable())
                noWindowReason = " (no display to open a window on: DISPLAY and WAYLAND_DISPLAY are unset)";
            else if (!error.empty())
                noWindowReason = " (no window could be opened: " + error.substr(0, error.find_last_not_of("; ") + 1) + ")";
        }
    }

    // A window got its size from the display: the game is made for that size.
    platform::gl::IGLContext* windowContext = windowView ? windowView->context() : nullptr;
    // From here on the answer depends on what was really opened and not on the options: a run that
    // asked for a window and got none is treated as headless.
    const bool inWindow = windowContext && windowContext->isWindowed();
    if (inWindow) {
        // The display may have made the window smaller than the options say. Writing the real size
        // back gives the main loop, the second screen and CreateGameApp below the same numbers.
        opts.width = windowContext->width();
        opts.height = windowContext->height();
    }

    MainLoop view;
    view.Configure(opts.width, opts.height, driverType, opts.dataDir, kBundleVersion);
    // A reference into the loop's object: the lambdas below are stored there and run from
    // EventPump, not here.
    ViewServices& services = view.Services();

    // The frame being presented is the run's last: the external screen's frame is written then too.
    bool lastFrameNow = false;
    if (opts.externalDisplay == "window") {
        platform::gl::IGLContext* main = windowView ? windowView->context() : nullptr;
        // The option check has refused --headless, but a window can still be missing because there
        // is no display, which is known just now.
        if (!main || !main->isWindowed()) {
            std::fprintf(stderr, "quorvex: --external-display window needs a display to open windows on\n");
            // This return comes before the teardown at the end of the function, so the view is
            // deleted here.
            delete windowView;
            return 2;
        }
        std::string error;
        std::shared_ptr<platform::display::IDisplayBackend> backend = platform::display::createSdlBackend(main, error);
        if (!backend) {
            std::fprintf(stderr, "quorvex: --external-display window: %s\n", error.c_str());
            delete windowView;
            return 2;
        }
        platform::display::setDisplayBackend(backend);
    } else if (opts.externalDisplay == "offscreen") {
        // The backend keeps a function that refers to locals of this run (opts, view,
        // lastFrameNow), so it must be taken out before runLauncher returns.
        platform::display::setDisplayBackend(platform::display::createOffscreenBackend(
            opts.width, opts.height, {{opts.externalWidth, opts.externalHeight}},
            [&](int w, int h, const std::vector<unsigned char>& rgba) {
                const int64_t frame = view.GetRunningSteps();
                // The same choice as for the main picture: each N-th frame and the last one, so
                // that the two series of files can be laid side by side.
                if (opts.frameDir.empty() || (frame % opts.frameEvery != 0 && !lastFrameNow)) return;
                std::vector<unsigned char> px = rgba;
                // Every fourth byte, starting with the fourth, is the alpha of a pixel; 255 makes
                // the picture opaque.
                for (size_t i = 3; i < px.size(); i += 4) px[i] = 255;
                char name[64];
                std::snprintf(name, sizeof name, "/external%05lld.png", static_cast<long long>(frame));
                platform::gl::writePNG(opts.frameDir + name, w, h, px);
            }));
    } else {
        // A backend is set in this case as well, so code that asks for the displays finds one that
        // has no second screen.
        platform::display::setDisplayBackend(platform::display::createNoneBackend(opts.width, opts.height));
    }

    // Null until createApp has made the game. The lambdas that use the context or the driver test
    // for null, because they can run after a failed start.
    platform::gl::IGLContext* ctx = nullptr;
    zorvik::video::IVideoDriver* driver = nullptr;
    bool windowed = false;
    bool failed = false;
    // A copy that may still change: createApp gives some runs without --frames a limit of 120.
    // Negative means no limit.
    int frames = opts.frames;
    // Stays null without a window, and pollPlatform then has just the script to take events from.
    std::unique_ptr<platform::input::IInputSource> sdlInput;
    // A lost output device interrupts the sound until a device comes back.
    platform::audio::SdlInterruptionSource audioInterruptions;
    std::size_t nextScripted = 0;
    // The script's frames count from this step (the last wait's end); a wait that ran out fails
    // the run.
    int64_t scriptBase = 0;
    bool waitFailed = false;
    // A headless race without --frames runs to its end, within a bound that only a race gone
    // wrong reaches.
    const bool raceToEnd = (racing || piloted) && frames < 0;
    // 15000 frames a lap and 3000 on top: three laps give 48000 frames, which at 33 ms a frame is
    // about 26 minutes of game time.
    const int64_t raceFrameBound = (opts.laps > 0 ? opts.laps : 3) * 15000LL + 3000;
    bool raceBoundHit = false;
    // The finish: its frame is written (headless, then the run ends) and, in a window, a new
    // race starts a while later.
    bool finishShown = false;
    // Raised by updateApp and taken by the next present, which writes that frame whatever its
    // number is.
    bool finishFrame = false;
    std::chrono::steady_clock::time_point finishTime;

    services.createApp = [&] {
        // Makes the game and, with it, the engine device. Everything that needs the device, the
        // driver or the loaded profile has to come after this call, which is why the reports of
        // the run stand here and not before the loop.
        CreateGameApp(kBundleVersion, opts.dataDir.c_str(), driverType, 0, opts.width, opts.height);
        zorvik::IDevice* device = GetEngineDevice();
        platform::device::GLView* glView =
            device ? static_cast<zorvik::CLinuxDevice*>(device)->getView() : nullptr;
        ctx = glView ? glView->context() : nullptr;
        driver = device ? device->getVideoDriver() : nullptr;
        // Without a surface or a driver there is nothing to draw with. The loop is asked to end,
        // failed turns the exit code into 1, and the function returns before any report is
        // printed.
        if (!ctx || !driver) {
            std::fprintf(stderr, "quorvex: %s\n", device ? "no OpenGL ES surface" : "the engine device could not be created");
            failed = true;
            app::RequestTermination();
            return;
        }
        if (opts.showFps) Game::GetInstance()->m_bShowDebugFPS = true;
        windowed = ctx->isWindowed();
        // Only a headless run of the menus played by a script is left here without a natural end,
        // so it gets 120 frames. Headless races and piloted runs go on until their race is over.
        if (frames < 0 && !windowed && !racing && !piloted) frames = 120;
        // The working directory is the data folder by now; the folder remembered at the start
        // keeps the pictures out of it.
        if (!windowed && opts.frameDir.empty()) opts.frameDir = (startDir / "frames").string();
        // Also done for a run in a window that was given --frame-dir, as present writes frames
        // whenever the folder is set.
        if (!opts.frameDir.empty()) std::filesystem::create_directories(opts.frameDir);
        if (windowed) sdlInput = platform::input::createSDLInputSource(ctx->width(), ctx->height());
        if (windowed && !scriptedAlerts) app::SetAlertMode(app::AlertMode::Window);
        Say("version %s", kBundleVersion);
        Say("renderer %s (%s)", driver->getName().c_str(), ctx->backendName());
        if (windowed)
            Say("%s %dx%d on %s%s", ctx->isFullscreen() ? "fullscreen window" : "window", ctx->width(), ctx->height(),
                *ctx->videoDriver() ? ctx->videoDriver() : "SDL",
                ctx->isFullscreen() ? "" : ", resizable (F11 or Alt+Return: fullscreen)");
        else
            Say("headless screen %dx%d, frames into %s%s", ctx->width(), ctx->height(), opts.frameDir.c_str(),
                noWindowReason.c_str());
        Say("sound output %s", soundOutputReport(opts).c_str());
        if (external) {
            // Null means that the device model has no second screen, which is told apart from a
            // screen that is merely not connected.
            if (ExternalDisplay* display = view.GetExternalDisplay())
                Say("external display %s, %s", platform::display::displayBackend().name(),
                    display->isConnected() && display->view()
                        ? (std::to_string(display->view()->backingWidth()) + "x" +
                           std::to_string(display->view()->backingHeight()) + " connected")
                              .c_str()
                        : "no screen connected");
            else
                Say("external display %s: none on this device model row (rows 11 to 13 have one)",
                    platform::display::displayBackend().name());
        }
        if (zorvik::io::IFileSystem* fs = device->getFileSystem()) Say("data folder %s", fs->getWorkingDirectory());
        Say("documents folder %s", platform::device::documentsPath().c_str());
        if (Game* game = Game::GetInstance())
            Detail("device model row %d, %d cars in the catalogue", game->m_nDeviceModel,
                   game->GetCarManager()->GetCarCount());
        if (Game* game = Game::GetInstance())
            Detail("career of %d cups and %d events, %d%% complete", game->GetCareerManager()->GetCupCount(),
                   game->GetEventManager()->GetEventCount(), game->GetCareerManager()->GetCompletionPercent());
        if (ProfileManager* profiles = ProfileManager::FindInstance())
            Say("profile %s", profiles->GetLoadReport().c_str());
        if (!GetGraphicsDetailReport().empty()) Say("graphics detail %s", GetGraphicsDetailReport().c_str());
        Detail("store %s, store server %s", platform::store::storeBackend().name(),
               GetStoreServer().empty() ? "none" : GetStoreServer().c_str());
        if (TextManager* texts = TextManager::GetInstance()) {
            const char* name = texts->GetLanguageName();
            Say("texts in %s (language %d), race type 0 reads \"%s\"", name ? name : "no language",
                texts->GetLanguageIndex(), GetRaceTypeText(0));
        }
    };
    services.deviceRun = [&] {
        // A device that is missing or answers false has nothing more to run, so the whole program
        // ends with it.
        zorvik::IDevice* device = GetEngineDevice();
        if (device && device->run()) return true;
        app::RequestTermination();
        return false;
    };
    // When the last frame's update began (the frame gaps of the log's slow frames).
    std::chrono::steady_clock::time_point lastUpdateStart{};
    services.updateApp = [&] {
        // After the input's SDL event pump: the audio device events it left in SDL's queue.
        if (sdlInput) {
            std::string backend;
            uint32_t device = 0;
            uint64_t pulled = 0;
            SoundManager* sound = SoundManager::FindInstance();
            // Asked at each update, because the sound can open its device some time after the
            // start or open another one; the source is then told which one to watch.
            if (sound && sound->GetOutputStatus(backend, device, pulled)) audioInterruptions.watchDevice(device);
            audioInterruptions.pump();
        }
        if (GameApp* game = GetGameApp()) {
            const auto start = std::chrono::steady_clock::now();
            // The whole step of the game. Everything after it in this lambda looks at the state
            // this step left behind.
            game->Update();
            noteSlowFrame(view.GetRunningSteps(), lastUpdateStart, start, std::chrono::steady_clock::now());
            // Stored after the log line was written, so that a gap runs from the start of one
            // update to the start of the next.
            lastUpdateStart = start;
        }
        // The step now running is not in the count yet, hence the +1: with a limit of 120 the
        // request is made while the count is 119, and present sees the same frame as the last.
        if (frames >= 0 && view.GetRunningSteps() + 1 >= frames) app::RequestTermination();
        if (piloted) {
            // The state is read before the pilot acts, because a press may change it and the log
            // should name the page the button was on.
            const int screen = StateStack::FindInstance() ? StateStack::FindInstance()->GetCurrentId() : -1;
            // The pilot answers null when it pressed nothing, so quiet steps add no line.
            if (const char* pressed = pilot.Step()) Detail("menus: state %d, %s pressed", screen, pressed);
        }
        if (!racing && !(menuRun && GS_Race::FindInstance() && GS_Race::FindInstance()->IsLoaded() &&
                         (IsLaunchedRaceRunning() || IsLaunchedRaceFinished())))
            return;
        const bool finished = IsLaunchedRaceFinished();
        GS_Race* race = GS_Race::FindInstance();
        TrackScene* scene = race ? race->GetTrackScene() : nullptr;
        // The digest is written for each running frame and once for the frame of the finish. It
        // must stand before the branch that sets finishShown, or the finish would be missing from
        // the file.
        if (stateHashes.is_open() && scene && (IsLaunchedRaceRunning() || (finished && !finishShown)))
            stateHashes << FormatRaceStateHash(ComputeRaceStateHash(*scene)) << '\n';
        // Each race of the menus prints its own results.
        if (menuRun && !finished) finishShown = false;
        if (finished && !finishShown) {
            // Done once for each race. The steps towards the results page stand in the else
            // branches, so they begin with the next update and the picture of the finish is
            // presented first.
            finishShown = true;
            finishFrame = true;
            finishTime = std::chrono::steady_clock::now();
            // The lap count comes from the game, and 3 is used if there is no game object to ask.
            Game* game = Game::GetInstance();
            Say("results: %s",
                        FormatRaceResults(*scene, game ? game->m_nLapCount : 3).c_str());
            std::fflush(stdout);
        } else if (finished && !scriptedMenus && StepLaunchedRaceEnd() && !windowed) {
            // The outro and the results page have shown: the last frame is the podium.
            finishFrame = true;
            Detail("results page shown, place %d",
                        scene && scene->GetRaceCar(0) ? scene->GetRaceCar(0)->m_racePosition : 0);
            std::fflush(stdout);
            // Without a window nobody looks at the page any longer, so the run ends here; present
            // still writes this last frame because finishFrame was raised.
            app::RequestTermination();
        } else if (finished && windowed && menuRun && !scriptedMenus) {
            // A race of the menus in a window: the outro leads to the results page, whose continue
            // button the player presses for the result screen and the way back to the menus.
            StepLaunchedRaceEnd();
        } else if (finished && windowed && StepLaunchedRaceEnd() &&
                   std::chrono::steady_clock::now() - finishTime >= std::chrono::seconds(kNewRaceAfterSeconds)) {
            // The next race of the run: the same track from its countdown, the world seeded anew.
            finishShown = false;
            // finishShown was lowered just before, so that the finish of the new race is reported
            // again.
            RestartLaunchedRace(*race);
        } else if (!finished && raceToEnd && !windowed && view.GetRunningSteps() + 1 >= raceFrameBound) {
            // The reason is remembered beside the request to end, since it gives exit code 1 and a
            // line on stderr after the loop.
            raceBoundHit = true;
            app::RequestTermination();
        }
    };
    services.present = [&] {
        // After a failed start the loop may still come here once before it sees the request to
        // end.
        if (!ctx || !driver) return;
        // Steps of the open portal are counted as well: they are presented too, and without them a
        // new picture would overwrite one of the same number.
        const int64_t frame = view.GetRunningSteps() + view.GetPortalSteps();
        const bool last = (frames >= 0 && frame + 1 >= frames) || finishFrame;
        // Kept outside the lambda for the second screen's writer, which has no other way to know
        // that this is the last frame.
        lastFrameNow = last;
        finishFrame = false;
        // With the usual 60 the files are those of frames 0, 60, 120 and so on, and the last frame
        // even when its number is no multiple.
        if (!opts.frameDir.empty() && (frame % opts.frameEvery == 0 || last)) {
            std::vector<unsigned char> px;
            // The pixels have to be read before the swap below, after which the content of the
            // back buffer is no longer defined. If the read fails no file is written and the run
            // goes on.
            if (ctx->readPixels(px)) {
                // The screen shows no alpha: a frame file is opaque like the screen, whatever alpha
                // the drawing left in the buffer.
                for (size_t i = 3; i < px.size(); i += 4) px[i] = 255;
                char name[64];
                // The number is padded to five digits, so that the files sort in the order of the
                // frames: frame 60 is frame00060.png.
                std::snprintf(name, sizeof name, "/frame%05lld.png", static_cast<long long>(frame));
                platform::gl::writePNG(opts.frameDir + name, ctx->width(), ctx->height(), px);
            }
        }
        driver->swapBuffers(0);
    };
    // The player's window choices are kept for the next start: what the player changed in this
    // run (a size or fullscreen asked for on the command line alone is this run's).
    bool windowChanged = false;
    auto keepWindowSettings = [&] {
        if (!ctx || !ctx->isWindowed() || !windowChanged) return;
        platform::display::WindowSettings settings;
        settings.fullscreen = ctx->isFullscreen();
        // The size of the window proper is asked for and not that of the context, which in
        // fullscreen would be the whole display.
        ctx->windowedSize(settings.windowSize.width, settings.windowSize.height);
        // windowSettings holds what the file is known to contain and changes after a successful
        // save alone. A repeated call therefore writes nothing, and a save that failed is tried
        // again the next time.
        if (settings == windowSettings) return;
        std::string error;
        if (!platform::display::saveWindowSettings(settings, &error))
            std::fprintf(stderr, "quorvex: the window settings are not kept: %s\n", error.c_str());
        else
            windowSettings = settings;
    };
    // One event goes through these tests from top to bottom and the first that takes it ends its
    // way. The order matters: window and focus events work even while an alert is open, and an
    // alert gets a key before the race does.
    auto handle = [&](const platform::input::Event& e) {
        using platform::input::EventKind;
        if (e.kind == EventKind::Key && e.keyCode == 0 && e.text == "portal") {
            RequestSocialPortal();
            return;
        }
        if (e.kind == EventKind::Resize || e.kind == EventKind::ToggleFullscreen) {
            // A script's resize line asks for the size; the window's own event reports it.
            if (e.kind == EventKind::Resize && e.pressed && ctx &&
                !ctx->setSize(static_cast<int>(e.x), static_cast<int>(e.y)))
                std::fprintf(stderr, "quorvex: the screen cannot take the size %dx%d\n", static_cast<int>(e.x),
                             static_cast<int>(e.y));
            if (e.kind == EventKind::ToggleFullscreen && ctx && ctx->isWindowed()) {
                // Set before the switch, so that the keepWindowSettings call below does not pass
                // over it.
                windowChanged = true;
                const bool on = !ctx->isFullscreen();
                if (!ctx->setFullscreen(on))
                    std::fprintf(stderr, "quorvex: the window cannot go %s\n", on ? "fullscreen" : "back to a window");
                keepWindowSettings();
            }
            // The game draws at the window's new size from the next frame.
            platform::device::GLView* glView = platform::device::GLView::instance();
            // The view reads its new size first, and the rest is done if it really changed. That
            // covers the window's own report as well as a size set by a script or by the
            // fullscreen switch.
            if (glView && glView->updateBackingSize() && ctx) {
                // The size is just noted here; it is written at the next fullscreen switch or
                // after the loop, not at each step of a drag.
                windowChanged = true;
                // The loop and the input source get the same numbers, as touches would otherwise
                // land beside what is drawn.
                view.Resize(ctx->width(), ctx->height());
                if (sdlInput) sdlInput->setWindowSize(ctx->width(), ctx->height());
                Detail("%s %dx%d, %s layout", !ctx->isWindowed() ? "headless screen"
                                              : ctx->isFullscreen() ? "fullscreen window"
                                                                    : "window",
                       ctx->width(), ctx->height(), IsTabletLayout() ? "tablet" : "phone");
            }
            return;
        }
        if (e.kind == EventKind::FocusLost) {
            // Losing the focus is treated as leaving the game: it first becomes inactive and then
            // goes into the background. Gaining it below runs the opposite calls in mirrored
            // order.
            app::OnResignActive();
            app::OnEnterBackground();
        } else if (e.kind == EventKind::FocusGained) {
            app::OnEnterForeground();
            app::OnBecomeActive();
        }
        else if (e.kind == EventKind::Quit)
            app::RequestTermination();
        // The movie's overlay lies in the view's points.
        else if (e.kind == EventKind::Touch && RouteTouchToSharedMovie(e.phase, view.PointOfPixel(e.x), view.PointOfPixel(e.y)))
            return;
        else if (e.kind == EventKind::Touch && !push::IsWindowInteractionEnabled())
            return; // a link request blocks the window
        else if (app::HandleAlertEvent(e))
            return; // an alert in the window is answered before anything else sees the event
        else if (e.kind == EventKind::Key && HandleRaceKey(e.keyCode, e.pressed, e.fromController))
            return;
        else
            DispatchInputEvent(e);
    };
    services.portalStep = [&] {
        const bool ok = StepSocialPortal();
        // The portal's frames count towards --frames as well, so a limited run ends even if the
        // portal stays open.
        if (frames >= 0 && view.GetRunningSteps() + view.GetPortalSteps() + 1 >= frames) app::RequestTermination();
        return ok;
    };
    GetMenuMainHooks().openSocialPortal = RequestSocialPortal;
    // The options page reaches the window through these three functions; a null window makes both
    // queries answer false.
    GetOptionsWindowHooks() = {optionsWindowed, optionsFullscreen, askFullscreen};
    // A destructor clears the hooks however the function is left, and a wish not yet taken is
    // dropped so that it cannot act on the next run.
    struct ForgetOptionsWindow {
        ~ForgetOptionsWindow() {
            GetOptionsWindowHooks() = {};
            s_fullscreenAsked = -1;
        }
    } forgetOptionsWindow;
    // Deals with at most one thing a call and answers whether it did: first a wish from the
    // options page, then the window's input, then the script.
    services.pollPlatform = [&] {
        platform::input::Event e;
        if (s_fullscreenAsked >= 0) {
            const bool on = s_fullscreenAsked == 1;
            // Cleared before it is acted on, so that one wish causes one switch.
            s_fullscreenAsked = -1;
            // The event is a toggle, so it is sent just when the window is not yet as asked;
            // otherwise it would switch the wrong way.
            if (ctx && ctx->isWindowed() && ctx->isFullscreen() != on) {
                e.kind = platform::input::EventKind::ToggleFullscreen;
                handle(e);
                return true;
            }
        }
        if (sdlInput && sdlInput->poll(e)) {
            handle(e);
            return true;
        }
        // An entry is due when its frame, counted from the last wait's end, has come: with
        // scriptBase 200 a line for frame 30 is played at step 230. Only the next entry is looked
        // at, so a pending wait holds back everything after it.
        if (nextScripted < script.size() && script[nextScripted].frame <= view.GetScriptSteps() - scriptBase) {
            const ScriptedEvent& next = script[nextScripted];
            if (!next.IsWait()) {
                // The place moves on before the event is dealt with, so the event is not played a
                // second time whatever comes of it.
                const ScriptedEvent& se = script[nextScripted++];
                if (se.action == ScriptedEvent::Action::Notify) {
                    platform::notify::RemotePayload payload;
                    std::string error;
                    // The file is read when its line is played. One that cannot be used is
                    // reported and the run goes on.
                    if (readPayloadFile(se.file, payload, error))
                        app::DeliverRemoteNotification(payload);
                    else
                        std::fprintf(stderr, "quorvex: notify: %s\n", error.c_str());
                } else if (se.action == ScriptedEvent::Action::MemoryWarning) {
                    OnMemoryWarning();
                } else if (se.action == ScriptedEvent::Action::ShowText) {
                    bool hidden = false;
                    // hidden has a meaning just when a text came back; both are needed to tell a
                    // hidden field from a missing one in the three messages.
                    const std::optional<std::string> shown = ShownMovieText(se.file, se.path, hidden);
                    if (shown && hidden)
                        Say("%s %s shows nothing: it is hidden", se.file.c_str(), se.path.c_str());
                    else if (shown)
                        Say("%s %s shows \"%s\"", se.file.c_str(), se.path.c_str(), shown->c_str());
                    else
                        Say("%s %s shows nothing: no such text field in a loaded movie", se.file.c_str(), se.path.c_str());
                    std::fflush(stdout);
                } else if (se.action == ScriptedEvent::Action::AlertAnswer) {
                    // An answer that no open alert takes is reported but does not fail the run; a
                    // script that depends on it would notice at its next wait.
                    if (!app::AnswerAlert(se.button))
                        std::fprintf(stderr, "quorvex: alert %d: the open alert on top has no such button, or none is open\n", se.button);
                } else if (se.display == 0) {
                    // Goes through the same handler as real input, so a script meets the same
                    // order of tests as a player.
                    handle(se.event);
                } else if (!platform::display::displayBackend().scriptEvent(
                               se.display == 1 ? platform::display::ScreenEventKind::Connected
                                               : platform::display::ScreenEventKind::Disconnected)) {
                    std::fprintf(stderr, "quorvex: frame %d: display lines need --external-display offscreen\n",
                                 se.frame);
                }
                return true;
            }
            // A wait: the later lines count from the frame its state is current.
            StateStack* stack = StateStack::FindInstance();
            const int current = stack ? stack->GetCurrentId() : -1;
            NetworkManager& network = NetworkManager::GetInstance();
            // Computed for a "waitstate" entry too, where it is 0 and not used.
            const int netHave = NetWaitCount(next.netWait, network);
            // Most network waits are met once the count is large enough; Fewer turns the
            // comparison round. With the count 2, Players is met by 2 or more and Fewer by 1 or
            // none.
            const bool reached = next.netWait == ScriptedEvent::NetWait::None    ? current == next.waitState
                                 : next.netWait == ScriptedEvent::NetWait::Fewer ? netHave < next.netCount
                                                                                 : netHave >= next.netCount;
            // Tested before the time limit, so a state reached on the last allowed frame still
            // counts.
            if (reached) {
                // Later lines count from this step on, however long the wait took.
                scriptBase = view.GetScriptSteps();
                ++nextScripted;
                return true;
            }
            // The limit runs from the frame the wait became due: with frame 10, a limit of 600 and
            // scriptBase 0 it runs out at step 611. waitFailed keeps the message from being
            // printed at each further poll.
            if (view.GetScriptSteps() - scriptBase - next.frame > next.waitFrames && !waitFailed) {
                waitFailed = true;
                if (next.netWait == ScriptedEvent::NetWait::None)
                    Say("waitstate %d ran out after %d frames; the state reached is %d", next.waitState,
                        next.waitFrames, current);
                else
                    Say("waitnet %s %d ran out after %d frames; %d reached",
                        NetWaitName(next.netWait),
                        next.netCount,
                        next.waitFrames, netHave);
                std::fflush(stdout);
                app::RequestTermination();
            }
            // The wait stays the next entry and is looked at again at the next poll.
            return false;
        }
        // A headless run left in the background by its script has nothing more to wait for.
        if (!sdlInput && !::IsAppActive() && nextScripted >= script.size()) app::RequestTermination();
        return false;
    };

    // The timer: a tick every 1/120 s until the game ends.
    while (!app::IsTerminationRequested()) {
        view.EventPump();
        // The pause comes on top of the time the pump took, so 120 ticks a second is the upper
        // bound. It is left out once the end was asked for.
        if (!app::IsTerminationRequested()) std::this_thread::sleep_for(std::chrono::microseconds(8333));
    }

    // Asked for while the context still exists, as the size and the fullscreen state come from it.
    keepWindowSettings();
    // A portal still open at the end closes (its thread is joined).
    if (IsSocialPortalOpen()) QuitSocialPortal();
    // The race is read before the game is shut down, which takes the race and the profile with it.
    // A run that failed to start, or one of the menus in which no race was loaded, has nothing to
    // report.
    if (!failed && (racing || (menuRun && GS_Race::FindInstance() && GS_Race::FindInstance()->IsLoaded())))
        reportRace();
    // The run's launch settings go with it.
    GetRaceLaunch() = RaceLaunch();
    GS_Race::RacePagesEnabled() = false;
    SetDebugKeysEnabled(false);
    // Removed before the shutdown, so state changes made while the game is taken apart are not
    // logged as part of the run.
    StateStack::ChangeListener() = nullptr;
    SetFixedFrameMs(0);
    ResetLaunchedRaceCount();
    // Puts back the name saved at the start. Like the resets around it, this lets another run in
    // the same process begin from the usual values.
    platform::device::setDeviceModelName(savedDeviceModel);
    if (raceBoundHit) std::fprintf(stderr, "quorvex: the race had not ended after %lld frames\n",
                                   static_cast<long long>(raceFrameBound));
    // The external display's render target and framebuffer go while the engine and the
    // context exist.
    view.DestroyExternalDisplay();
    // Termination: the game shuts down in order (Game's destruction lets queued tasks finish).
    const int status = app::OnTerminate();
    // The worker threads are joined once the game has gone, and before the backends they might
    // still use are taken away.
    zorvik::task::joinWorkerThreads();
    // The run's store settings end with it.
    SetStoreServer("");
    GetConnectivityTests().startPeerBroker = nullptr;
    platform::store::setStoreSetting("");
    platform::store::setStoreBackend(nullptr);
    // Has to happen before the function returns: the off-screen backend's writer refers to locals
    // that end with it.
    platform::display::setDisplayBackend(nullptr);
    // The view goes after the engine that drew through its context. Null is fine here, for a run
    // that made no view of its own.
    delete windowView;
    // Failures of the run win over the status of the shutdown, so a clean shutdown does not hide
    // that the race or a wait went wrong.
    if (failed || raceBoundHit || waitFailed) return 1;
    Detail("done");
    return status;
}

} // namespace app
