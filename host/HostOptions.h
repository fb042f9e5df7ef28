// Command line of the desktop host: the options of a run and of the headless `play` command.
#pragma once

#include <string>
#include <vector>

namespace host {

// Process exit codes; the usage text lists them.
enum ExitCode {
    kExitOk = 0,
    kExitRunFailed = 1,     // the run ended without its goal (game not finished, strict diagnostics)
    kExitBadArguments = 2,
    kExitNoAssets = 3,      // asset tree missing or not an asset tree
    kExitNoWritable = 4,    // data folder cannot be created or written
    kExitBadInputFile = 5,  // script, config or Java-side file unreadable or malformed
    kExitNoBoot = 6,        // the game's native entry is not part of this build
    kExitRelayFailed = 7,   // no relay or realtime service at the address; versus over it: no peer, no room, link lost
    kExitPictureFailed = 8, // a snapshot could not be written or the window could not be opened
    kExitNotSaved = 9,      // the files of the data folder do not hold the progress the game holds
    kExitFolderInUse = 10,  // another host runs on the data folder
    kExitInterrupted = 130, // Ctrl-C
};

// The longest simulated time an option takes (--seconds, --every, --move-every, --dump-tree).
constexpr double kMaxSeconds = 1e7;

// Simulated length of a boot run when --seconds is not given.
constexpr double kBootDefaultSeconds = 60.0;

enum class Pace { Fast, Realtime };
enum class PlayGame { Mahjong, Shisen };
enum class PlayMode { Stage = 0, Versus = 1, Arcade = 2 };

struct PlayOptions {
    PlayGame game = PlayGame::Mahjong;
    PlayMode mode = PlayMode::Stage;
    int stage = 1;             // 1-based, as the stage map shows it
    bool ai = false;           // versus against the lobby's computer opponent
    std::string relayHost;     // versus against another host through the relay
    int relayPort = 0;
    double moveEvery = 0.5;    // simulated seconds between two moves
    // The continue offer: declined by its exit button, or taken with gold or a video.
    enum class Continue { Decline, Gold, Video } cont = Continue::Decline;
};

struct HostOptions {
    bool help = false;
    bool helpPlay = false;     // `play --help`: the play command's text
    bool version = false;
    bool play = false;
    PlayOptions playOptions;

    std::string assets;        // "" = the build's asset tree
    std::string writable;      // "" = the per-user data folder
    bool noView = false;       // --frame none
    int frameWidth = 720;
    int frameHeight = 1280;
    std::string profile = "en";
    std::string javaConfig;
    std::vector<std::string> httpAllow;
    std::string config;
    std::string realtime;
    double seconds = -1.0;     // simulated run length; < 0 = until the director ends (play: a cap)
    Pace pace = Pace::Fast;
    std::string script;
    double dumpTreeAt = -1.0;  // < 0 = no dump
    bool verbose = false;
    // Pictures of the scene tree (720 x 1280 design pixels, PNG).
    std::string snapshot;      // one picture at the end of the run
    std::string snapshotsDir;  // a picture every `every` simulated seconds
    double every = 1.0;
    bool window = false;       // show the picture in a window, at real pace
    bool untilResult = false;  // --until result: a play run ends on its result screen
};

// Reads argv[1..]; false with a one-line reason in `error` on any bad argument.
bool parseOptions(const std::vector<std::string>& args, HostOptions& out, std::string& error);
std::string usageText();
std::string playUsageText();
std::string versionText();

// Simulated length of a run without --seconds (< 0: no limit): a play run's cap, a boot run's
// kBootDefaultSeconds; a boot in a window runs until the window is closed.
double defaultRunSeconds(const HostOptions& o, double playCap);

// "$XDG_DATA_HOME/lorentavium2", else "$HOME/.local/share/lorentavium2"; "" when neither is set.
std::string defaultWritableDir();

}  // namespace host
