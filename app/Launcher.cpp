#include "app/Launcher.h"

#include "app/AppShell.h"

#include "app/PortalLink.h"
#include "KVLivePortal/KVLiveViewController.h"
#include "core/Game.h"
#include "core/GameAccessors.h"
#include "core/GameAlloc.h"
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
#include "app/MainLoop.h"
#include "app/ViewInput.h"
#include "menus/GS_MenuMain.h"
#include "net/COnlineSession.h"
#include "Online/XPlayerUtils.h"
#include "menus/MenuPilot.h"
#include "menus/TextManager.h"
#include "profile/CStoreFacade.h"
#include "profile/CareerManager.h"
#include "profile/EventManager.h"
#include "profile/Profile.h"
#include "profile/ProfileManager.h"
#include "profile/StoreGlobals.h"
#include "race/CarManager.h"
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

#include "OnlineLib/Uzo.h"
#include "services/push/KVAppleMain.h"

namespace app {

namespace {

// A pushed notification's payload from a file.
bool readPayloadFile(const std::string& path, platform::notify::RemotePayload& out, std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot read the payload " + path;
        return false;
    }
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (!platform::notify::ReadRemotePayload(text, out, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

void printUsage() {
    std::fprintf(stderr,
                 "usage: quorvex [--data-dir DIR] [--documents-dir DIR] [--screensize WxH] [--frames N]\n"
                 "               [--frame-dir DIR] [--frame-every N] [--script FILE] [--headless] [--es1]\n"
                 "               [--show-fps] [--device-model ROW] [--tracking on|off]\n"
                 "               [--notifications on|off] [--launch-notification reminder:N] [--promo-host HOST]\n"
                 "               [--race [TRACK]] [--frame-ms N] [--laps N] [--opponents N] [--seed N]\n"
                 "               [--state-hash FILE] [--menus] [--social-portal] [--portal-url URL] [--audio auto|sdl|wav:FILE|null]\n"
                 "               [--store offline|local|local:FILE] [--store-server URL]\n"
                 "               [--online-config HOST[:PORT]] [--multiplayer-config URL] [--push-registration on|off]\n"
                 "               [--external-display none|window|offscreen[:WxH]] [--debug-keys]\n");
}

bool parseSize(const char* text, int& w, int& h) {
    return std::sscanf(text, "%dx%d", &w, &h) == 2 && w > 0 && h > 0 && w <= 8192 && h <= 8192;
}

bool parseCount(const char* text, long max, int& out) {
    char* end = nullptr;
    errno = 0;
    const long n = std::strtol(text, &end, 10);
    if (!end || end == text || *end || errno || n < 0 || n > max) return false;
    out = static_cast<int>(n);
    return true;
}

// "auto", "sdl", "null" or "wav:FILE" (a file name is needed).
bool parseAudioOption(const std::string& v, LaunchOptions& o) {
    if (v == "auto" || v == "sdl" || v == "null") {
        o.audio = v;
        return true;
    }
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

std::string describe(const std::error_code& ec) { return ec ? ec.message() : std::string("unknown error"); }

// How a --race run's race ended and what the profile kept of it.
void reportRace() {
    GS_Race* race = GS_Race::FindInstance();
    TrackScene* scene = race ? race->GetTrackScene() : nullptr;
    if (!race || !scene || !race->m_bRaceOver) {
        std::printf("quorvex: the race had not ended when the run stopped\n");
        return;
    }
    std::printf("quorvex: race over, rank %d of %d, %s, %d stars, %zu trophies won\n", race->m_finalRank,
                scene->GetRaceCarCount(), race->m_bRaceSuccess ? "objective met" : "objective missed", race->m_raceStars,
                race->m_raceTrophies.size());
    if (const Profile* profile = GetCurrentProfile())
        std::printf("quorvex: profile kept %d races finished (%d won), money %d, trophy word 0x%08x\n",
                    profile->m_racesFinished, profile->m_racesFirst, profile->m_money, profile->m_trophies);
}

} // namespace

int parseRaceTrack(const std::string& value) {
    if (value.empty()) return -1;
    if (value.find_first_not_of("0123456789") == std::string::npos) {
        if (value.size() > 3) return -1;
        const int index = std::atoi(value.c_str());
        return index < track::kTrackCount ? index : -1;
    }
    for (int i = 0; i < track::kTrackCount; ++i) {
        std::string base = track::kTrackFileNames[i];
        base.erase(base.rfind('.'));
        if (base.size() == value.size() &&
            std::equal(base.begin(), base.end(), value.begin(), [](char x, char y) {
                return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
            }))
            return i;
    }
    return -1;
}

bool parseInputScript(const std::string& text, std::vector<ScriptedEvent>& out, std::string& error) {
    using platform::input::EventKind;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    auto fail = [&](const char* why) {
        error = "line " + std::to_string(number) + ": " + why;
        return false;
    };
    // Lines are sorted by frame between waits; a wait keeps its place.
    std::size_t segmentStart = out.size();
    auto sortSegment = [&] {
        std::stable_sort(out.begin() + static_cast<std::ptrdiff_t>(segmentStart), out.end(),
                         [](const ScriptedEvent& a, const ScriptedEvent& b) { return a.frame < b.frame; });
    };
    while (std::getline(lines, line)) {
        ++number;
        if (const std::size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream in(line);
        long frame = 0;
        std::string word;
        if (!(in >> frame)) {
            if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
            return fail("expected a frame number");
        }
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
            if (!(in >> finger)) {
                in.clear();
                finger = 1;
            }
            if (phase < 0 || phase > 2) return fail("touch phase must be 0, 1 or 2");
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
        } else if (word == "focus") {
            std::string what;
            if (!(in >> what) || (what != "lost" && what != "gained")) return fail("focus takes lost or gained");
            e.kind = what == "lost" ? EventKind::FocusLost : EventKind::FocusGained;
        } else if (word == "quit") {
            e.kind = EventKind::Quit;
        } else if (word == "notify") {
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
            se.display = what == "connect" ? 1 : 2;
        } else if (word == "waitstate") {
            long id = 0, frames = 0;
            if (!(in >> id >> frames)) return fail("waitstate needs a state id and a frame count");
            if (id < 0 || id > 1000) return fail("waitstate state id out of range");
            if (frames <= 0 || frames > 100000000) return fail("waitstate frame count out of range");
            se.waitState = static_cast<int>(id);
            se.waitFrames = static_cast<int>(frames);
        } else if (word == "portal") {
            // no platform event: a key without a code carries the request
            e.kind = EventKind::Key;
            e.keyCode = 0;
            e.text = "portal";
        } else {
            return fail("unknown event");
        }
        std::string rest;
        if (in >> rest) return fail("extra text after the event");
        if (se.waitState >= 0) {
            sortSegment();
            out.push_back(se);
            segmentStart = out.size();
            continue;
        }
        out.push_back(se);
    }
    sortSegment();
    return true;
}

bool parseLaunchOptions(int argc, char** argv, LaunchOptions& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&](const char* name) -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "quorvex: %s needs a value\n", name);
                return nullptr;
            }
            return argv[++i];
        };
        if (a == "--data-dir") {
            const char* v = value("--data-dir");
            if (!v) return false;
            o.dataDir = v;
        } else if (a == "--documents-dir") {
            const char* v = value("--documents-dir");
            if (!v) return false;
            o.documentsDir = v;
        } else if (a == "--frame-dir") {
            const char* v = value("--frame-dir");
            if (!v) return false;
            o.frameDir = v;
        } else if (a == "--screensize") {
            const char* v = value("--screensize");
            if (!v || !parseSize(v, o.width, o.height)) {
                std::fprintf(stderr, "quorvex: --screensize takes WxH\n");
                return false;
            }
        } else if (a == "--frames") {
            const char* v = value("--frames");
            if (!v) return false;
            if (!parseCount(v, 1000000, o.frames)) {
                std::fprintf(stderr, "quorvex: --frames takes a count\n");
                return false;
            }
        } else if (a == "--frame-every") {
            const char* v = value("--frame-every");
            if (!v || !parseCount(v, 1000000, o.frameEvery) || o.frameEvery == 0) {
                std::fprintf(stderr, "quorvex: --frame-every takes a count above 0\n");
                return false;
            }
        } else if (a == "--script") {
            const char* v = value("--script");
            if (!v) return false;
            o.scriptPath = v;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--es1") {
            o.es1 = true;
        } else if (a == "--show-fps") {
            o.showFps = true;
        } else if (a == "--device-model") {
            const char* v = value("--device-model");
            if (!v || !parseCount(v, kDeviceModelRowCount - 1, o.deviceModel)) {
                std::fprintf(stderr, "quorvex: --device-model takes a model row from 0 to 13\n");
                return false;
            }
        } else if (a == "--tracking") {
            const char* v = value("--tracking");
            if (!v || (std::strcmp(v, "on") != 0 && std::strcmp(v, "off") != 0)) {
                std::fprintf(stderr, "quorvex: --tracking takes on or off\n");
                return false;
            }
            o.tracking = std::strcmp(v, "on") == 0 ? 1 : 0;
        } else if (a == "--notifications") {
            const char* v = value("--notifications");
            if (!v || (std::strcmp(v, "on") != 0 && std::strcmp(v, "off") != 0)) {
                std::fprintf(stderr, "quorvex: --notifications takes on or off\n");
                return false;
            }
            o.notifications = std::strcmp(v, "on") == 0 ? 1 : 0;
        } else if (a == "--push-registration") {
            const char* v = value("--push-registration");
            if (!v || (std::strcmp(v, "on") != 0 && std::strcmp(v, "off") != 0)) {
                std::fprintf(stderr, "quorvex: --push-registration takes on or off\n");
                return false;
            }
            o.pushRegistration = std::strcmp(v, "on") == 0;
        } else if (a == "--launch-notification") {
            const char* v = value("--launch-notification");
            reminders::LaunchOptions parsed;
            const bool push = v && std::strncmp(v, "push:", 5) == 0 && v[5] != 0;
            if (!v || (!push && !reminders::ParseLaunchNotification(v, parsed))) {
                std::fprintf(stderr, "quorvex: --launch-notification takes reminder:N or push:FILE.json\n");
                return false;
            }
            o.launchNotification = v;
        } else if (a == "--promo-host") {
            const char* v = value("--promo-host");
            if (!v || !*v || std::strpbrk(v, "/?#@ \t\r\n")) {
                std::fprintf(stderr, "quorvex: --promo-host takes a host name, with a port if needed\n");
                return false;
            }
            o.promoHost = v;
        } else if (a == "--race") {
            // The value is optional: without one the race runs on the first sample track.
            const bool hasValue = i + 1 < argc && std::strncmp(argv[i + 1], "--", 2) != 0;
            o.raceTrack = hasValue ? parseRaceTrack(argv[++i]) : 0;
            if (o.raceTrack < 0) {
                std::fprintf(stderr, "quorvex: --race takes a track index (0 to %d) or a track name\n",
                             track::kTrackCount - 1);
                return false;
            }
        } else if (a == "--frame-ms") {
            const char* v = value("--frame-ms");
            if (!v || !parseCount(v, 1000, o.frameMs) || o.frameMs == 0) {
                std::fprintf(stderr, "quorvex: --frame-ms takes a count of ms from 1 to 1000\n");
                return false;
            }
        } else if (a == "--laps") {
            const char* v = value("--laps");
            if (!v || !parseCount(v, 99, o.laps) || o.laps == 0) {
                std::fprintf(stderr, "quorvex: --laps takes a lap count from 1 to 99\n");
                return false;
            }
        } else if (a == "--audio") {
            const char* v = value("--audio");
            if (!v || !parseAudioOption(v, o)) {
                std::fprintf(stderr, "quorvex: --audio takes auto, sdl, wav:FILE or null\n");
                return false;
            }
        } else if (a == "--opponents") {
            const char* v = value("--opponents");
            if (!v || !parseCount(v, GS_Race::kMaxRacers - 1, o.opponents)) {
                std::fprintf(stderr, "quorvex: --opponents takes a count from 0 to %d\n", GS_Race::kMaxRacers - 1);
                return false;
            }
        } else if (a == "--seed") {
            const char* v = value("--seed");
            char* end = nullptr;
            errno = 0;
            const long long n = v ? std::strtoll(v, &end, 10) : -1;
            if (!v || end == v || *end || errno || n < 0 || n > 0xffffffffLL) {
                std::fprintf(stderr, "quorvex: --seed takes a number from 0 to 4294967295\n");
                return false;
            }
            o.seed = n;
        } else if (a == "--state-hash") {
            const char* v = value("--state-hash");
            if (!v) return false;
            if (!*v) {
                std::fprintf(stderr, "quorvex: --state-hash takes a file name\n");
                return false;
            }
            o.stateHashPath = v;
        } else if (a == "--menus") {
            o.menus = true;
        } else if (a == "--debug-keys") {
            o.debugKeys = true;
        } else if (a == "--social-portal") {
            o.socialPortal = true;
        } else if (a == "--portal-url") {
            const char* v = value("--portal-url");
            if (!v) return false;
            const kvlive::PageUrlParts parts = kvlive::SplitPageUrl(v);
            if (!parts.ok || !parts.https) {
                std::fprintf(stderr, "quorvex: --portal-url takes an https address\n");
                return false;
            }
            o.portalUrl = v;
        } else if (a == "--store") {
            const char* v = value("--store");
            if (!v) return false;
            if (!(std::strcmp(v, "offline") == 0 || std::strcmp(v, "local") == 0 ||
                  (std::strncmp(v, "local:", 6) == 0 && v[6]))) {
                std::fprintf(stderr, "quorvex: --store takes offline, local or local:FILE\n");
                return false;
            }
            o.store = v;
        } else if (a == "--store-server") {
            const char* v = value("--store-server");
            if (!v) return false;
            std::string error;
            if (!CheckStoreServer(v, &error)) {
                std::fprintf(stderr, "quorvex: --store-server: %s\n", error.c_str());
                return false;
            }
            o.storeServer = v;
        } else if (a == "--online-config") {
            const char* v = value("--online-config");
            if (!v) return false;
            KVonlineLib::ConfigServerAddress address;
            std::string error;
            if (!KVonlineLib::ServerConfig::ParseAddress(v, address, error)) {
                std::fprintf(stderr, "quorvex: --online-config: %s\n", error.c_str());
                return false;
            }
            o.onlineConfig = v;
        } else if (a == "--multiplayer-config") {
            const char* v = value("--multiplayer-config");
            if (!v) return false;
            std::string error;
            if (!online::CheckConfigurationHost(v, error)) {
                std::fprintf(stderr, "quorvex: --multiplayer-config: %s\n", error.c_str());
                return false;
            }
            o.multiplayerConfig = v;
        } else if (a == "--external-display") {
            const char* v = value("--external-display");
            if (!v) return false;
            platform::display::ExternalDisplayOption option;
            std::string error;
            if (!platform::display::parseExternalDisplayOption(v, option, error)) {
                std::fprintf(stderr, "quorvex: --external-display %s\n", error.c_str());
                return false;
            }
            o.externalDisplay = option.kind;
            o.externalWidth = option.mode.width;
            o.externalHeight = option.mode.height;
        } else if (a == "--help" || a == "-h") {
            printUsage();
            return false;
        } else {
            std::fprintf(stderr, "quorvex: unknown option %s\n", a.c_str());
            printUsage();
            return false;
        }
    }
    if (o.menus && o.raceTrack >= 0) {
        std::fprintf(stderr, "quorvex: --menus and --race exclude each other\n");
        return false;
    }
    if (o.externalDisplay == "window" && (o.headless || o.es1)) {
        std::fprintf(stderr, "quorvex: --external-display window needs the game in a window on OpenGL ES 2.0 "
                             "(not --headless or --es1); use offscreen\n");
        return false;
    }
    return true;
}

int launchedRaceTrack(const LaunchOptions& o) { return o.raceTrack >= 0 ? o.raceTrack : (o.menus ? -1 : 0); }

std::string defaultDataDir() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) return {};
    return (exe.parent_path().parent_path() / "content").string();
}

bool checkLaunchPaths(LaunchOptions& o, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const bool dataGiven = !o.dataDir.empty();
    const std::string data = dataGiven ? o.dataDir : defaultDataDir();
    if (data.empty() || !fs::is_directory(data, ec)) {
        error = dataGiven ? "the data folder " + data + " does not exist"
                          : "no game data beside the program; give the data folder with --data-dir DIR";
        return false;
    }
    if (!fs::is_regular_file(fs::path(data) / kFileIndexPath, ec)) {
        error = dataGiven ? "the data folder " + data + " holds no game data (" + kFileIndexPath + " is missing)"
                          : "no game data beside the program (" + data + "/" + kFileIndexPath +
                                " is missing); give the data folder with --data-dir DIR";
        return false;
    }
    o.dataDir = fs::absolute(data, ec).string();

    if (!o.documentsDir.empty()) {
        platform::device::makePrivateFolder(o.documentsDir, ec);
        if (!fs::is_directory(o.documentsDir)) {
            error = "cannot create the documents folder " + o.documentsDir +
                    (ec ? ": " + describe(ec) : std::string(": a file of that name is in the way"));
            return false;
        }
        if (access(o.documentsDir.c_str(), W_OK | X_OK) != 0) {
            error = "the documents folder " + o.documentsDir + " cannot be written: " + std::strerror(errno);
            return false;
        }
        o.documentsDir = fs::absolute(o.documentsDir, ec).string();
    }

    if (!o.scriptPath.empty()) {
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
        o.stateHashPath = fs::absolute(o.stateHashPath, ec).string();
    }
    return true;
}

int runLauncher(int argc, char** argv) {
    // The game reaches this program's alerts, links, screens and clock through the shell.
    InstallAppShell();
    LaunchOptions opts;
    if (!parseLaunchOptions(argc, argv, opts)) return 2;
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
        for (ScriptedEvent& se : script)
            if (se.action == ScriptedEvent::Action::Notify) se.file = std::filesystem::absolute(se.file).string();
    }
    if (!opts.portalUrl.empty()) kvlive::KVLiveViewController::sharedSingleton().SetBaseAddress(opts.portalUrl);
    if (opts.socialPortal) {
        // after the first running frame, once the game's device exists
        ScriptedEvent open;
        open.frame = 1;
        open.event.kind = platform::input::EventKind::Key;
        open.event.keyCode = 0;
        open.event.text = "portal";
        script.insert(script.begin(), open);
    }

    // Mesa hands out a later ES version otherwise; the driver wants to see 2.0.
    setenv("MESA_GLES_VERSION_OVERRIDE", "2.0", 0);
    // The device makes the bundle folder the working directory: paths given relative to the
    // starting folder are made absolute first.
    const std::filesystem::path startDir = std::filesystem::current_path();
    if (!opts.frameDir.empty()) opts.frameDir = std::filesystem::absolute(opts.frameDir).string();
    platform::device::setBundlePath(opts.dataDir);
    const std::string savedDeviceModel = platform::device::deviceModelName();
    if (opts.deviceModel >= 0) platform::device::setDeviceModelName(DeviceModelNameOfRow(opts.deviceModel));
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
        if (!backend) {
            std::fprintf(stderr, "quorvex: --store %s: %s\n", opts.store.c_str(), error.c_str());
            return 2;
        }
        platform::store::setStoreBackend(backend);
    }
    SetStoreServer(opts.storeServer);
    if (!opts.onlineConfig.empty()) {
        KVonlineLib::ConfigServerAddress address;
        std::string error;
        if (KVonlineLib::ServerConfig::ParseAddress(opts.onlineConfig, address, error))
            KVonlineLib::ServerConfig::SetAddress(address);
    }
    // The online constants (oconf.bar) come with the game's data.
    XPlayerSetSavePathPrefix(opts.dataDir + "/");
    online::SetConfigurationHost(opts.multiplayerConfig);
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
        reminders::ParseLaunchNotification(opts.launchNotification, launchOptions);
        app::SetLaunchOptions(launchOptions);
        std::optional<platform::notify::RemotePayload> pushed;
        if (opts.launchNotification.rfind("push:", 0) == 0) {
            std::string error;
            pushed.emplace();
            if (!readPayloadFile(opts.launchNotification.substr(5), *pushed, error)) {
                std::fprintf(stderr, "quorvex: --launch-notification %s\n", error.c_str());
                return 2;
            }
        }
        app::SetLaunchRemotePayload(pushed);
    }
    // The push-token registration runs only when asked for (there is no push service here).
    SetPushRegistrationEnabled(opts.pushRegistration);
    promo::PromoHosts hosts = promo::GetPromoHosts();
    hosts.service = opts.promoHost;
    promo::SetPromoHosts(hosts);

    // The race of the run (--race, or the first sample track unless --menus) starts after the
    // first state, on a fixed step when headless unless a step is given.
    const int raceTrack = launchedRaceTrack(opts);
    const bool racing = raceTrack >= 0;
    // A run of the menus races when the player starts a race there; headless without a script
    // the menu pilot plays the player.
    const bool menuRun = !racing;
    const bool piloted = menuRun && opts.headless && opts.scriptPath.empty();
    // A scripted run of the menus presses the race's end pages itself.
    const bool scriptedMenus = menuRun && !opts.scriptPath.empty();
    MenuPilot pilot;
    RaceLaunch& launch = GetRaceLaunch();
    launch.trackIndex = raceTrack;
    launch.laps = opts.laps;
    launch.opponents = racing ? (opts.opponents >= 0 ? opts.opponents : GS_Race::kMaxRacers - 1) : -1;
    launch.seed = opts.seed >= 0 ? static_cast<uint32_t>(opts.seed) : kDefaultRaceSeed;
    ResetLaunchedRaceCount();
    // Without a player at the controls (headless, no input script) the player's car drives itself.
    launch.autopilot = opts.headless && opts.scriptPath.empty();
    // A race of the menus runs on the race pages (preview, tutorial, countdown, HUD, crash views).
    GS_Race::RacePagesEnabled() = menuRun;
    // Every applied state change is one line of the run's log.
    StateStack::ChangeListener() = [](int32_t from, int32_t to) {
        std::printf("quorvex: state %d -> %d\n", from, to);
        // The race's end: the money its driving actions paid (every award of the race).
        const bool raceEnd = from >= GS_Race::kStateRace && from < GS_Race::kStateResults &&
                             (to == GS_Race::kStateOutro || to == GS_Race::kStateResults);
        if (GS_Race* race = raceEnd ? GS_Race::FindInstance() : nullptr) {
            const Profile* profile = GetCurrentProfile();
            std::printf("quorvex: race total %d, money %d\n", race->m_actionTotalSum, profile ? profile->m_money : 0);
        }
        std::fflush(stdout);
    };
    std::ofstream stateHashes;
    if (!opts.stateHashPath.empty()) stateHashes.open(opts.stateHashPath, std::ios::trunc);
    GS_Race::GetServices().motionUpdates = SetMotionUpdatesEnabled;
    // The race pauses at its next update once the application asks (after a resume) and the
    // request, which holds the frame timer, is cleared.
    GS_Race::GetServices().takeRacePauseRequest = [] {
        GameApp* app = GetGameApp();
        if (!app || !app->m_bHoldClockA) return false;
        app->m_bHoldClockA = false;
        return true;
    };
    SetFixedFrameMs(opts.frameMs > 0 ? opts.frameMs : ((racing || piloted) && opts.headless ? 33 : 0));
    // The sound output: a headless run pulls through the null sink unless told otherwise.
    platform::audio::SinkConfig audio = zud::RemoteIODriver::GetSinkConfig();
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
    app::SetAlertMode(scriptedAlerts ? app::AlertMode::Scripted : app::AlertMode::Headless);
    app::OnLaunch();
    app::ClearTerminationRequest();
    app::InstallTerminationHandlers();

    // A window is opened first when one is wanted, and the view is made here for an OpenGL ES
    // 1.1 run; the engine device draws through it.
    // An external display draws on the view's context from the first main-loop step, so the view
    // is made first then too.
    const bool external = opts.externalDisplay != "none";
    platform::device::GLView* windowView = nullptr;
    if (!opts.headless || opts.es1 || external) {
        windowView = new platform::device::GLView();
        if (opts.es1) windowView->requestedApi = platform::gl::Api::ES1;
        std::string error;
        if (!windowView->init(opts.width, opts.height, !opts.headless, error))
            std::fprintf(stderr, "quorvex: no OpenGL ES %s: %s\n", opts.es1 ? "1.1 context" : "window", error.c_str());
    }

    MainLoop view;
    view.Configure(opts.width, opts.height, driverType, opts.dataDir, kBundleVersion);
    ViewServices& services = view.Services();

    // The frame being presented is the run's last: the external screen's frame is written then too.
    bool lastFrameNow = false;
    if (opts.externalDisplay == "window") {
        platform::gl::IGLContext* main = windowView ? windowView->context() : nullptr;
        if (!main || !main->isWindowed()) {
            std::fprintf(stderr, "quorvex: --external-display window needs a display to open windows on\n");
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
        platform::display::setDisplayBackend(platform::display::createOffscreenBackend(
            opts.width, opts.height, {{opts.externalWidth, opts.externalHeight}},
            [&](int w, int h, const std::vector<unsigned char>& rgba) {
                const int64_t frame = view.GetRunningSteps();
                if (opts.frameDir.empty() || (frame % opts.frameEvery != 0 && !lastFrameNow)) return;
                std::vector<unsigned char> px = rgba;
                for (size_t i = 3; i < px.size(); i += 4) px[i] = 255;
                char name[64];
                std::snprintf(name, sizeof name, "/external%05lld.png", static_cast<long long>(frame));
                platform::gl::writePNG(opts.frameDir + name, w, h, px);
            }));
    } else {
        platform::display::setDisplayBackend(platform::display::createNoneBackend(opts.width, opts.height));
    }

    platform::gl::IGLContext* ctx = nullptr;
    zorvik::video::IVideoDriver* driver = nullptr;
    bool windowed = false;
    bool failed = false;
    int frames = opts.frames;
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
    const int64_t raceFrameBound = (opts.laps > 0 ? opts.laps : 3) * 15000LL + 3000;
    bool raceBoundHit = false;
    // The finish: its frame is written (headless, then the run ends) and, in a window, a new
    // race starts a while later.
    bool finishShown = false;
    bool finishFrame = false;
    std::chrono::steady_clock::time_point finishTime;

    services.createApp = [&] {
        CreateGameApp(kBundleVersion, opts.dataDir.c_str(), driverType, 0, opts.width, opts.height);
        zorvik::IDevice* device = GetEngineDevice();
        platform::device::GLView* glView =
            device ? static_cast<zorvik::CLinuxDevice*>(device)->getView() : nullptr;
        ctx = glView ? glView->context() : nullptr;
        driver = device ? device->getVideoDriver() : nullptr;
        if (!ctx || !driver) {
            std::fprintf(stderr, "quorvex: %s\n", device ? "no OpenGL ES surface" : "the engine device could not be created");
            failed = true;
            app::RequestTermination();
            return;
        }
        if (opts.showFps) Game::GetInstance()->m_bShowDebugFPS = true;
        windowed = ctx->isWindowed();
        if (frames < 0 && !windowed && !racing && !piloted) frames = 120;
        if (!windowed && opts.frameDir.empty()) opts.frameDir = (startDir / "frames").string();
        if (!opts.frameDir.empty()) std::filesystem::create_directories(opts.frameDir);
        if (windowed) sdlInput = platform::input::createSDLInputSource(ctx->width(), ctx->height());
        if (windowed && !scriptedAlerts) app::SetAlertMode(app::AlertMode::Window);
        std::printf("quorvex: %s, %s, %dx%d\n", ctx->backendName(), driver->getName().c_str(), ctx->width(),
                    ctx->height());
        if (external) {
            if (ExternalDisplay* display = view.GetExternalDisplay())
                std::printf("quorvex: external display %s, %s\n", platform::display::displayBackend().name(),
                            display->isConnected() && display->view()
                                ? (std::to_string(display->view()->backingWidth()) + "x" +
                                   std::to_string(display->view()->backingHeight()) + " connected")
                                      .c_str()
                                : "no screen connected");
            else
                std::printf("quorvex: external display %s: none on this device model row (rows 11 to 13 have one)\n",
                            platform::display::displayBackend().name());
        }
        if (zorvik::io::IFileSystem* fs = device->getFileSystem())
            std::printf("quorvex: data folder %s\n", fs->getWorkingDirectory());
        if (Game* game = Game::GetInstance())
            std::printf("quorvex: device model row %d, %d cars in the catalogue\n", game->m_nDeviceModel,
                        game->GetCarManager()->GetCarCount());
        if (Game* game = Game::GetInstance())
            std::printf("quorvex: career of %d cups and %d events, %d%% complete\n",
                        game->GetCareerManager()->GetCupCount(), game->GetEventManager()->GetEventCount(),
                        game->GetCareerManager()->GetCompletionPercent());
        if (ProfileManager* profiles = ProfileManager::FindInstance())
            std::printf("quorvex: profile %s\n", profiles->GetLoadReport().c_str());
        std::printf("quorvex: store %s, store server %s\n", platform::store::storeBackend().name(),
                    GetStoreServer().empty() ? "none" : GetStoreServer().c_str());
        if (TextManager* texts = TextManager::GetInstance()) {
            const char* name = texts->GetLanguageName();
            std::printf("quorvex: texts in %s (language %d), race type 0 reads \"%s\"\n", name ? name : "no language",
                        texts->GetLanguageIndex(), GetRaceTypeText(0));
        }
    };
    services.deviceRun = [&] {
        zorvik::IDevice* device = GetEngineDevice();
        if (device && device->run()) return true;
        app::RequestTermination();
        return false;
    };
    services.updateApp = [&] {
        // After the input's SDL event pump: the audio device events it left in SDL's queue.
        if (sdlInput) {
            std::string backend;
            uint32_t device = 0;
            uint64_t pulled = 0;
            SoundManager* sound = SoundManager::FindInstance();
            if (sound && sound->GetOutputStatus(backend, device, pulled)) audioInterruptions.watchDevice(device);
            audioInterruptions.pump();
        }
        if (GameApp* game = GetGameApp()) game->Update();
        if (frames >= 0 && view.GetRunningSteps() + 1 >= frames) app::RequestTermination();
        if (piloted) {
            const int screen = StateStack::FindInstance() ? StateStack::FindInstance()->GetCurrentId() : -1;
            if (const char* pressed = pilot.Step()) std::printf("quorvex: menus: state %d, %s pressed\n", screen, pressed);
        }
        if (!racing && !(menuRun && GS_Race::FindInstance() && GS_Race::FindInstance()->IsLoaded() &&
                         (IsLaunchedRaceRunning() || IsLaunchedRaceFinished())))
            return;
        const bool finished = IsLaunchedRaceFinished();
        GS_Race* race = GS_Race::FindInstance();
        TrackScene* scene = race ? race->GetTrackScene() : nullptr;
        if (stateHashes.is_open() && scene && (IsLaunchedRaceRunning() || (finished && !finishShown)))
            stateHashes << FormatRaceStateHash(ComputeRaceStateHash(*scene)) << '\n';
        if (finished && !finishShown) {
            finishShown = true;
            finishFrame = true;
            finishTime = std::chrono::steady_clock::now();
            Game* game = Game::GetInstance();
            std::printf("quorvex: results: %s\n",
                        FormatRaceResults(*scene, game ? game->m_nLapCount : 3).c_str());
            std::fflush(stdout);
        } else if (finished && !scriptedMenus && StepLaunchedRaceEnd() && !windowed) {
            // The outro and the results page have shown: the last frame is the podium.
            finishFrame = true;
            std::printf("quorvex: results page shown, place %d\n",
                        scene && scene->GetRaceCar(0) ? scene->GetRaceCar(0)->m_racePosition : 0);
            std::fflush(stdout);
            app::RequestTermination();
        } else if (finished && windowed && menuRun && !scriptedMenus && StepLaunchedRaceEnd() &&
                   std::chrono::steady_clock::now() - finishTime >= std::chrono::seconds(kNewRaceAfterSeconds)) {
            // A race of the menus leads back to the main menu.
            finishShown = false;
            if (Game* game = Game::GetInstance()) game->ChangeState(5, true, true);
        } else if (finished && windowed && StepLaunchedRaceEnd() &&
                   std::chrono::steady_clock::now() - finishTime >= std::chrono::seconds(kNewRaceAfterSeconds)) {
            // The next race of the run: the same track from its countdown, the world seeded anew.
            finishShown = false;
            RestartLaunchedRace(*race);
        } else if (!finished && raceToEnd && !windowed && view.GetRunningSteps() + 1 >= raceFrameBound) {
            raceBoundHit = true;
            app::RequestTermination();
        }
    };
    services.present = [&] {
        if (!ctx || !driver) return;
        const int64_t frame = view.GetRunningSteps() + view.GetPortalSteps();
        const bool last = (frames >= 0 && frame + 1 >= frames) || finishFrame;
        lastFrameNow = last;
        finishFrame = false;
        if (!opts.frameDir.empty() && (frame % opts.frameEvery == 0 || last)) {
            std::vector<unsigned char> px;
            if (ctx->readPixels(px)) {
                // The screen shows no alpha: a frame file is opaque like the screen, whatever alpha
                // the drawing left in the buffer.
                for (size_t i = 3; i < px.size(); i += 4) px[i] = 255;
                char name[64];
                std::snprintf(name, sizeof name, "/frame%05lld.png", static_cast<long long>(frame));
                platform::gl::writePNG(opts.frameDir + name, ctx->width(), ctx->height(), px);
            }
        }
        driver->swapBuffers(0);
    };
    auto handle = [&](const platform::input::Event& e) {
        using platform::input::EventKind;
        if (e.kind == EventKind::Key && e.keyCode == 0 && e.text == "portal") {
            RequestSocialPortal();
            return;
        }
        if (e.kind == EventKind::FocusLost) {
            app::OnResignActive();
            app::OnEnterBackground();
        } else if (e.kind == EventKind::FocusGained) {
            app::OnEnterForeground();
            app::OnBecomeActive();
        }
        else if (e.kind == EventKind::Quit)
            app::RequestTermination();
        else if (e.kind == EventKind::Touch && RouteTouchToSharedMovie(e.phase, e.x, e.y))
            return;
        else if (e.kind == EventKind::Touch && !push::IsWindowInteractionEnabled())
            return; // a link request blocks the window
        else if (e.kind == EventKind::Key && (racing || IsLaunchedRaceRunning()) && HandleRaceKey(e.keyCode, e.pressed))
            return;
        else
            DispatchInputEvent(e);
    };
    services.portalStep = [&] {
        const bool ok = StepSocialPortal();
        if (frames >= 0 && view.GetRunningSteps() + view.GetPortalSteps() + 1 >= frames) app::RequestTermination();
        return ok;
    };
    GetMenuMainHooks().openSocialPortal = RequestSocialPortal;
    services.pollPlatform = [&] {
        platform::input::Event e;
        if (sdlInput && sdlInput->poll(e)) {
            handle(e);
            return true;
        }
        if (nextScripted < script.size() && script[nextScripted].frame <= view.GetScriptSteps() - scriptBase) {
            const ScriptedEvent& next = script[nextScripted];
            if (next.waitState < 0) {
                const ScriptedEvent& se = script[nextScripted++];
                if (se.action == ScriptedEvent::Action::Notify) {
                    platform::notify::RemotePayload payload;
                    std::string error;
                    if (readPayloadFile(se.file, payload, error))
                        app::DeliverRemoteNotification(payload);
                    else
                        std::fprintf(stderr, "quorvex: notify: %s\n", error.c_str());
                } else if (se.action == ScriptedEvent::Action::AlertAnswer) {
                    if (!app::AnswerAlert(se.button))
                        std::fprintf(stderr, "quorvex: alert %d: the open alert on top has no such button, or none is open\n", se.button);
                } else if (se.display == 0) {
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
            if (current == next.waitState) {
                scriptBase = view.GetScriptSteps();
                ++nextScripted;
                return true;
            }
            if (view.GetScriptSteps() - scriptBase - next.frame > next.waitFrames && !waitFailed) {
                waitFailed = true;
                std::printf("quorvex: waitstate %d ran out after %d frames; the state reached is %d\n",
                            next.waitState, next.waitFrames, current);
                std::fflush(stdout);
                app::RequestTermination();
            }
            return false;
        }
        // A headless run left in the background by its script has nothing more to wait for.
        if (!sdlInput && !::IsAppActive() && nextScripted >= script.size()) app::RequestTermination();
        return false;
    };

    // The timer: a tick every 1/120 s until the game ends.
    while (!app::IsTerminationRequested()) {
        view.EventPump();
        if (!app::IsTerminationRequested()) std::this_thread::sleep_for(std::chrono::microseconds(8333));
    }

    // A portal still open at the end closes (its thread is joined).
    if (IsSocialPortalOpen()) QuitSocialPortal();
    if (!failed && (racing || (menuRun && GS_Race::FindInstance() && GS_Race::FindInstance()->IsLoaded())))
        reportRace();
    // The run's launch settings go with it.
    GetRaceLaunch() = RaceLaunch();
    GS_Race::RacePagesEnabled() = false;
    SetDebugKeysEnabled(false);
    StateStack::ChangeListener() = nullptr;
    SetFixedFrameMs(0);
    ResetLaunchedRaceCount();
    platform::device::setDeviceModelName(savedDeviceModel);
    if (raceBoundHit) std::fprintf(stderr, "quorvex: the race had not ended after %lld frames\n",
                                   static_cast<long long>(raceFrameBound));
    // The external display's render target and framebuffer go while the engine and the
    // context exist.
    view.DestroyExternalDisplay();
    // Termination: the game shuts down in order (Game's destruction lets queued tasks finish).
    const int status = app::OnTerminate();
    zorvik::task::joinWorkerThreads();
    // The run's store settings end with it.
    SetStoreServer("");
    platform::store::setStoreSetting("");
    platform::store::setStoreBackend(nullptr);
    platform::display::setDisplayBackend(nullptr);
    delete windowView;
    if (failed || raceBoundHit || waitFailed) return 1;
    std::printf("quorvex: done\n");
    return status;
}

} // namespace app
