// The launcher: reads the command line, prepares the folders, the view, the sound output and the
// input script, then runs the frame loop, where every frame goes to MainLoop::EventPump
// (app/MainLoop.h), until the game is closed or its frame count is reached.
#pragma once

#include "platform/input/InputSource.h"

#include <string>
#include <vector>

namespace app {

struct LaunchOptions {
    std::string dataDir;
    std::string documentsDir;
    std::string frameDir;   // PNG frames are written here when headless
    // --screensize: the window's size (made smaller when it does not fit the screen), or the
    // headless screen's. Without it a window takes the player's kept size, or the largest of the
    // device model's shape that fits the screen; a headless screen 480 x 320.
    int width = 480;
    int height = 320;
    bool sizeGiven = false;
    // --fullscreen: a fullscreen window this run (without it, the player's last choice).
    bool fullscreen = false;
    // --verbose: every log line (without it, one line for each thing a player needs).
    bool verbose = false;
    // --help and --version: print and exit.
    bool help = false;
    bool version = false;
    int frames = -1;        // -1: run until closed (windowed) or 120 frames (headless)
    bool headless = false;
    bool es1 = false;
    bool showFps = false;   // the debug frame-rate line on the screen
    std::string scriptPath; // input events to play, one a line (see parseInputScript)
    bool socialPortal = false; // --social-portal: the portal opens on the first running frame
    std::string portalUrl;     // --portal-url: the portal web application (https), over oconf.bar's PortalURL
    int frameEvery = 60;    // a PNG every this many frames when headless
    int deviceModel = -1;   // model row 0 to 13; -1: the platform's default (row 12)
    int tracking = -1;      // --tracking: 1 on, 0 off for this run; -1: the player's stored choice
    int notifications = -1; // --notifications: reminders recorded (1) or not (0) this run; -1: the stored choice
    // --launch-notification reminder:N: started as if from reminder N; push:FILE.json: started from
    // the pushed notification whose payload the file holds (read before the game starts)
    std::string launchNotification;
    // --store-review-url, --store-product-url: the game's review and product pages in the
    // platform store (https); none by default.
    std::string storeReviewUrl;
    std::string storeProductUrl;
    std::string promoHost;  // --promo-host: the promotion service's host; none by default (nothing is sent)
    int raceTrack = -1;     // --race: the track index to start a race on; -1: the menus
    int frameMs = 0;        // --frame-ms: every frame lasts this many ms; 0: the real clock
    int laps = 0;           // --laps: the lap count of a --race race; 0: the race type's
    // --audio: the sound output, "auto", "sdl", "wav" (into audioWavPath) or "null"; empty:
    // "null" when headless, else "auto".
    std::string audio;
    std::string audioWavPath;
    int opponents = -1;     // --opponents: AI opponents of the race (0 to 5); -1: five
    long long seed = -1;    // --seed: the race world's seed (0 to 4294967295); -1: kDefaultRaceSeed
    std::string stateHashPath; // --state-hash: the race world's digest of every race frame goes here
    bool menus = false;     // --menus: the menus instead of the race the run starts without --race
    // --debug-keys: the developers' keys (winning the race, camera presets, ...; core/DebugKeys.h)
    bool debugKeys = false;
    // --store: the in-game store's backend, "offline" (nothing can be bought), "local" (the data
    // folder's store/products.json) or "local:FILE".
    std::string store = "offline";
    std::string storeServer; // --store-server: http(s)://HOST[:PORT] of the store server; none by default
    // --online-config: HOST[:PORT] of the online services' configuration server (plain HTTP,
    // port 20001 unless given); none by default, and then the online services stay dormant.
    std::string onlineConfig;
    // --multiplayer-config: http(s)://HOST[:PORT][/PATH] of the online multiplayer's configuration script
    // (the player service and its lobby server are named by its answer); none by default, and
    // then online play cannot log in.
    std::string multiplayerConfig;
    // --online-ca: a PEM file of certificate authorities the online services trust besides the
    // system's (a local test service's own); none by default. Certificates are always verified.
    std::string onlineCa;
    // --external-display: the second screen, "none", "window" (a borderless window on the second
    // display) or "offscreen" (a simulated screen whose frames are written beside the main ones).
    std::string externalDisplay = "none";
    int externalWidth = 1280;  // --external-display offscreen:WxH: the simulated screen's one mode
    int externalHeight = 720;
    // --push-registration: the push-token registration with the player service (off by default).
    bool pushRegistration = false;
    // --lan-local PORT: LAN games stay on this machine (discovery over loopback on that port); 0: off.
    int lanLocalPort = 0;
    // --peer-broker-port PORT: the local peer broker's port for Bluetooth play; 0: the default.
    int peerBrokerPort = 0;
};

// The race a run starts: the --race track, else the first sample track unless --menus asks for
// the menus (-1).
int launchedRaceTrack(const LaunchOptions& options);

// The track index a --race value names: a number is a track index (0 to 11), any other text a
// track's base name ("Alps", letter case ignored). -1 when it names no track.
int parseRaceTrack(const std::string& value);

// One input event of a script, delivered before the given running frame.
struct ScriptedEvent {
    int frame = 0;
    platform::input::Event event;
    // Not an input event: a pushed notification from a file, or the answer to the oldest open alert.
    enum class Action { Input, Notify, AlertAnswer, MemoryWarning, ShowText } action = Action::Input;
    // A notify line's payload file; a show line's movie name (its file name without ".swf").
    std::string file;
    // A show line's text field path in the movie.
    std::string path;
    int button = -1;
    // A display line instead of an input event: 1 connect, 2 disconnect the external screen.
    int display = 0;
    // A "waitstate" line: the state id waited for (-1: an input event) and the frames it may
    // take.
    int waitState = -1;
    int waitFrames = 0;
    // A "waitnet" line: what is waited for and how many of it (the frames are waitFrames).
    enum class NetWait { None, Rooms, Players, Login } netWait = NetWait::None;
    int netCount = 0;
    bool IsWait() const { return waitState >= 0 || netWait != NetWait::None; }
};

// Parses an input script: one event a line, "#" starts a comment:
//   <frame> touch <phase 0|1|2> <x> <y> [finger]
//   <frame> key <engine key code> <1 down|0 up>   (13 Return, 27 Esc and 8 Backspace also answer
//                                                  an open alert: a script with them answers
//                                                  alerts itself, as with alert lines)
//   <frame> tilt <x> <y> <z>
//   <frame> waitstate <state id> <max frames>  (later lines count their frames from the moment
//                                               the state is current)
//   <frame> waitnet <rooms|players> <count> <max frames>  (as waitstate, until the multiplayer
//                                               room list shows that many rooms, or the lobby
//                                               that many players)
//   <frame> waitnet login 1 <max frames>  (as waitstate, until the player is logged in online)
//   <frame> orient <3|4>
//   <frame> resize <width> <height>   (the window, or the headless screen, takes the size)
//   <frame> fullscreen                (F11: fullscreen on or off; a window only)
//   <frame> focus <lost|gained>
//   <frame> display <connect|disconnect>   (the simulated external screen)
//   <frame> quit
//   <frame> notify <payload file>   (a pushed notification arrives; the path is relative to the
//                                    folder the game was started in)
//   <frame> alert <button>          (the newest open alert is answered; 0 is its cancel button)
//   <frame> portal        (opens the social portal)
//   <frame> memory        (the system warns of low memory)
//   <frame> show <movie> <path>   (the run's log says what the text field at the path of the
//                                  loaded movie (its file name without ".swf") shows)
//   <frame> type <text>   (the rest of the line typed on the keyboard into the field that holds it)
// False with the line number and reason in error on the first bad line.
bool parseInputScript(const std::string& text, std::vector<ScriptedEvent>& out, std::string& error);

// One option of the command line as --help shows it: its name, the value it takes ("" for a
// switch; in brackets when it may be left out), one line of description and its default.
struct LaunchOptionInfo {
    const char* name;
    const char* value;
    const char* description;
    const char* defaultValue;
};
// Every option, in the order --help lists them (the parser reads the same table).
const std::vector<LaunchOptionInfo>& launchOptionTable();
// The headings --help lists the options under, in order, each with its options' names (every
// option in exactly one).
struct LaunchOptionGroup {
    const char* title;
    std::vector<const char*> names;
};
const std::vector<LaunchOptionGroup>& launchOptionGroups();
// What --help prints: the usage, each option with its description and default, the keys.
std::string launchHelpText();
// What --version prints.
std::string launchVersionText();

// Parses argv; false with one line on stderr for a bad option (it points at --help). --help and
// --version stop the parsing and set their flags.
bool parseLaunchOptions(int argc, char** argv, LaunchOptions& out);

// Checks what the options name before the game starts: the data folder exists and holds the file
// index (data/file000000.dat; without --data-dir, the sample content beside the program), the
// documents folder exists or can be made and is writable, the script is a readable file, the
// state digest file can be written. Data, script and digest paths become absolute. False with a
// message for the player in error.
bool checkLaunchPaths(LaunchOptions& options, std::string& error);

// The content folder of the program: the installed one (bin/quorvex -> share/quorvex) when it
// holds the game's data, else the sample content it was built with, "content" beside the folder
// of the executable (build/<kind>/app/quorvex -> build/<kind>/content); empty when unknown.
std::string defaultDataDir();

int runLauncher(int argc, char** argv);

} // namespace app
