/*
 * Turns the host's command line into a checked HostOptions and renders the help and version texts.
 * declare() describes the grammar to CLI11 with a RawOptions as the target, and parseOptions and
 * both usage functions call it, so the help and the parser share one set of options. parseOptions
 * then works in stages: syntax, stray arguments, help and version, the single values, the play
 * command's values, and last the rules that tie several options together. Those last rules read
 * fields written earlier and may replace the pace or the realtime address, so the stages have to
 * stay in this order. No state outlives a call.
 */
#include "host/HostOptions.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <memory>
#include <cstdlib>

#include <CLI/CLI.hpp>

#ifndef GAME_HOST_VERSION
// Fallback for a build that does not define the version. A definition from outside has to be a
// quoted string, because versionText() joins it to a std::string.
#define GAME_HOST_VERSION "unknown"
#endif

namespace host {

namespace {

// Reads a whole decimal number within lo..hi, both ends included. out is written only on success,
// so a default held there survives a bad value.
bool toInt(const std::string& s, int lo, int hi, int& out) {
    // strtol reads an empty string as 0 with end already on the terminator, which the test below
    // would accept for a range that includes 0.
    if (s.empty()) return false;
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(s.c_str(), &end, 10);
    // errno catches a number too large for long, and *end catches trailing text: "12x" stops at
    // 'x'. The range is tested on the long, before the cast to int could cut it.
    if (errno != 0 || *end != '\0' || v < lo || v > hi) return false;
    out = static_cast<int>(v);
    return true;
}

// Reads a time from 0 to kMaxSeconds, fractions and exponents included: "0.5" and "1e3" both pass.
// Callers that need a larger minimum, such as one frame, test it themselves afterwards.
bool toSeconds(const std::string& s, double& out) {
    if (s.empty()) return false;
    errno = 0;
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    // strtod also accepts the word "nan", and a NaN fails both range comparisons without being
    // rejected by them, so isfinite is needed here.
    if (errno != 0 || *end != '\0' || !std::isfinite(v) || v < 0.0 || v > kMaxSeconds) return false;
    out = v;
    return true;
}

// "127.0.0.1:PORT" or "localhost:PORT": the relay is reached on loopback only.
bool parseRelay(const std::string& s, std::string& host, int& port) {
    // The split is at the last colon. A text with more than one colon leaves the others in the
    // host part, which then fails the loopback comparison.
    size_t colon = s.rfind(':');
    if (colon == std::string::npos) return false;
    std::string h = s.substr(0, colon);
    // Both spellings are stored as one, so "localhost:9000" gives the numeric loopback host and
    // port 9000, and later code compares or joins a single form.
    if (h == "localhost") h = "127.0.0.1";
    if (h != "127.0.0.1") return false;
    // toInt leaves port alone on failure and host is set only after it, so the two outputs change
    // together or not at all.
    if (!toInt(s.substr(colon + 1), 1, 65535, port)) return false;
    host = h;
    return true;
}

// Empty pieces are dropped and blanks are kept: "a,,b," gives {"a", "b"}, while a lone "," gives
// an empty list, which the caller reports as a missing host.
std::vector<std::string> splitComma(const std::string& s) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : s) {
        if (c == ',') {
            if (!cur.empty()) out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) out.push_back(cur);
    return out;
}

}  // namespace

namespace {

// Every option is read as text by CLI11 and converted here, so that each bad value gets a
// reason that names the option and the forms it takes.
struct RawOptions {
    // An empty string here can mean either an absent option or one given an empty value.
    // parseOptions asks CLI11 for the option's count where that difference matters.
    std::string assets, writable, frame, profile, javaConfig, httpAllow, config, realtime, seconds, pace, script,
        dumpTree, snapshot, snapshots, every, until;
    bool help = false, version = false, verbose = false, window = false;
    // play
    std::string game, mode, stage, relay, cont, moveEvery;
    bool ai = false, playHelp = false;
};

// declare() appends this to the help of the program and of the play command, so the wording has to
// read correctly in both places.
const char* const kFooter =
    "A play run goes through the game as a person plays it: the launch, the menu's own button\n"
    "(a stage of the map, the arcade or the versus lobby), the play screen, its result and back to\n"
    "the menu. Only stages the saved progress has opened start. The menu starts the arcade and\n"
    "versus as Mahjong games only. Versus goes through the lobby on the game's realtime\n"
    "transport: --relay meets another host on rt_relay; --ai meets the lobby's computer opponent\n"
    "after 15 s alone in a room (of --realtime, else of a service inside this process).\n"
    "The game books into the saves of the data folder (tnsave0.sav, scsave.sav); a play run prints\n"
    "the progress its mode books as the files hold it, once the menu's popups are answered and again\n"
    "after the game (a stage: its record; the arcade: the best score; versus: wins and losses;\n"
    "always the gold), and every change of the gold between the two with what the screen shows\n"
    "for it. One host at a time uses a data folder.\n"
    "\n"
    "Board prints of a play run, one cell per tile position, the board's rows and columns in its\n"
    "half-tile steps (Mahjong) or cells (Shisen-sho), numbered as the move lines name them:\n"
    "  mahjong  \"07a*\": tile kind 07 on floor a (a = ground, b = one up, ...), '*' = free to take;\n"
    "           \" . \" no tile; one grid per floor of the board, top floor first\n"
    "  shisen   \"07\": tile kind 07; \"##\" barricade; \".\" empty cell\n";

// Repeats by hand the numbers of enum ExitCode in HostOptions.h. A code added or changed there
// needs the same change here.
const char* const kExitCodes =
    "exit codes: 0 done, 1 run failed or game not finished, 2 bad arguments, 3 no asset tree,\n"
    "            4 data folder not writable, 5 bad script/config/java-config file,\n"
    "            6 no native entry in this build, 7 relay or realtime service not reached or\n"
    "            versus over it failed, 8 snapshot or window failed, 9 the progress was not saved,\n"
    "            10 the data folder is in use by another host, 130 stopped by Ctrl-C\n";

const char* const kDescription =
    "game_host: the game's desktop host. Without a command it boots the game through its\n"
    "native entry and runs the frame loop; `play` plays one game headless.";

// CLI11's help without its own usage line.
class NoUsage : public CLI::Formatter {
public:
    // Both usage texts are written by hand and put in front of CLI11's help; an empty string here
    // keeps a second, generated usage line out.
    std::string make_usage(const CLI::App*, std::string) const override { return ""; }
};

// The first seven characters are blanks on purpose. usageText() prints them as the indent under
// its own "usage: " line, and playUsageText() overwrites them with that word.
const char* const kPlayUsage =
    "       game_host [options] play mahjong|shisen [--mode stage|arcade|versus] [--stage N]\n"
    "                 [--continue gold|video] [--move-every S] [--ai | --relay 127.0.0.1:PORT]\n"
    "                                                   play one game headless, moves by the hint\n";

// Fills app with the options and sets play to the subcommand, which app owns. CLI11 keeps
// references to the fields of r and writes them while parsing, so r has to live as long as app is
// used for that, and play is valid only while app exists.
void declare(CLI::App& app, CLI::App*& play, RawOptions& r) {
    // Removes CLI11's built-in help and version handling, which would leave parse() by an
    // exception. The plain flags below only set a bool, and parseOptions decides what it means.
    app.set_help_flag();
    app.set_version_flag();
    // Keeps an argument with a leading slash, such as an absolute path, from being read as an
    // option on any platform.
    app.allow_windows_style_options(false);
    app.add_flag("-h,--help", r.help, "this text");
    app.add_flag("--version", r.version, "the program's version");
    app.add_option("--assets", r.assets, "asset tree (default: the build's assets/)")->type_name("DIR");
    app.add_option("--writable", r.writable,
                   "data folder, created if absent (default: $XDG_DATA_HOME/lorentavium2\n"
                   "or ~/.local/share/lorentavium2); two hosts need two folders")
        ->type_name("DIR");
    app.add_option("--frame", r.frame, "frame size in pixels (default 720x1280); none: no view")->type_name("WxH|none");
    app.add_option("--profile", r.profile, "Java-side answers of the device (default en)")->type_name("en|ko|eu");
    app.add_option("--java-config", r.javaConfig, "Java-side overrides (JSON object)")->type_name("FILE");
    app.add_option("--http-allow", r.httpAllow, "hosts outside loopback that HTTP may reach (default none)")
        ->type_name("H[,H]");
    app.add_option("--config", r.config, "the game's settings (JSON object)")->type_name("FILE");
    app.add_option("--realtime", r.realtime, "realtime service (default unset)")->type_name("tcp://127.0.0.1:PORT");
    app.add_option("--seconds", r.seconds,
                   "simulated run length, above 0 and at most 10000000\n(default: boot 60, a boot in a --window "
                   "until it is closed,\nplay a cap of 900)")
        ->type_name("S");
    app.add_option("--pace", r.pace, "frames back to back (fast, default) or in wall time")->type_name("realtime|fast");
    app.add_option("--script", r.script, "timed input events, JSON lines {\"t\": s, ...}")->type_name("FILE");
    app.add_option("--dump-tree", r.dumpTree, "print the node tree at simulated time T (0 to 10000000)")->type_name("T");
    app.add_option("--snapshot", r.snapshot, "picture of the screen at the end of the run (720 x 1280 PNG)")
        ->type_name("FILE.png");
    app.add_option("--snapshots", r.snapshots, "a picture every --every seconds into DIR (shot-000001.png, ...)")
        ->type_name("DIR");
    app.add_option("--every", r.every, "simulated seconds between two --snapshots pictures (default 1)")
        ->type_name("SECONDS");
    app.add_flag("--window", r.window,
                 "show the screen in a window at real pace: the mouse touches,\nEscape is the back key");
    app.add_option("--until", r.until,
                   "play: end the run on the result screen, once it is read (the\nmenu button not tapped; "
                   "the --snapshot shows the result)")
        ->type_name("result");
    app.add_flag("--verbose", r.verbose, "echo the engine's log to stderr");

    play = app.add_subcommand("play", "play one game headless, moves by the engine's hint tapped on the tiles");
    play->set_help_flag();
    // Lets the program's options also stand after the command: in "play mahjong --seconds 30" the
    // play command does not know --seconds and hands it up to app. This works in one direction
    // only; app does not know the options of play.
    play->fallthrough();
    // Extras are reported by the caller, in the order they were given.
    app.allow_extras();
    play->allow_extras();
    play->add_flag("-h,--help", r.playHelp, "this text");
    play->add_option("game", r.game, "mahjong or shisen");
    play->add_option("--mode", r.mode, "stage (default), arcade or versus")->type_name("M");
    play->add_option("--stage", r.stage,
                     "stage number from 1 to the last of the map (default 1);\narcade and versus start at the board the game picks")
        ->type_name("N");
    play->add_option("--continue", r.cont, "take the continue offer with gold or a video (default: declined)")
        ->type_name("gold|video");
    play->add_option("--move-every", r.moveEvery,
                     "simulated seconds between two moves (default 0.5;\nfrom 1/60 to 10000000)")
        ->type_name("S");
    play->add_flag("--ai", r.ai, "versus against the lobby's computer opponent");
    play->add_option("--relay", r.relay,
                     "versus against another host through rt_relay on loopback\n(paced in real time; "
                     "the lobby waits 15 s for the opponent)")
        ->type_name("127.0.0.1:PORT");
    app.footer(std::string(kFooter) + "\n" + kExitCodes);
    play->footer(std::string("The options before `play` (game_host --help lists them) apply to it too.\n\n") +
                 kFooter + "\n" + kExitCodes);
    // One usage block: the texts below write their own.
    auto formatter = std::make_shared<NoUsage>();
    app.formatter(formatter);
    play->formatter(formatter);
}

// Returns false so that a caller can set the reason and leave with one statement.
bool fail(std::string& error, const std::string& why) {
    error = why;
    return false;
}

// The play command's options, named when they come before it.
const char* const kPlayOptions[] = {"--mode", "--stage", "--ai", "--relay", "--continue", "--move-every"};

}  // namespace

// On true with help or version set, the other options have not been looked at. On false, error
// holds the reason and o may already carry some of the new values, so it is not meant to be used
// for a run.
bool parseOptions(const std::vector<std::string>& args, HostOptions& o, std::string& error) {
    CLI::App app(kDescription, "game_host");
    CLI::App* play = nullptr;
    RawOptions r;
    declare(app, play, r);
    // CLI11 takes the arguments last first.
    std::vector<std::string> rev(args.rbegin(), args.rend());
    try {
        app.parse(rev);
    } catch (const CLI::ParseError& e) {
        return fail(error, e.what());
    }
    // With true, the leftovers of the play command are collected along with those of app.
    std::vector<std::string> extras = app.remaining(true);
    if (!extras.empty()) {
        // Without the command, its options are unknown to app and end up among the extras:
        // "--stage 3" alone leaves "--stage" and "3". Such a line gets a message that points to
        // play instead of a plain list of leftovers.
        if (!play->parsed())
            for (const char* p : kPlayOptions)
                for (const auto& a : extras)
                    if (a == p)
                        return fail(error, "--mode, --stage, --continue, --move-every, --ai and --relay belong to the play command");
        std::string list;
        for (const auto& a : extras) list += (list.empty() ? "" : " ") + a;
        return fail(error, std::string(extras.size() > 1 ? "these arguments were" : "this argument was") +
                               " not expected: " + list);
    }
    // Either help flag asks for help, and helpPlay records that the one after `play` was used,
    // which selects the text to show.
    o.help = r.help || r.playHelp;
    o.helpPlay = r.playHelp;
    o.version = r.version;
    // Comes after the syntax and stray-argument checks but before any value is converted: "--help
    // --frame bad" still gives the help, while "--help foo" is an error.
    if (o.help || o.version) return true;
    o.verbose = r.verbose;
    o.window = r.window;
    std::string v;

    // count() tells an option given as an empty string, which is refused, from one left out, which
    // keeps the value already in o. The options tested this way below follow the same pattern.
    if (app.count("--assets")) {
        if (r.assets.empty()) return fail(error, "--assets needs a directory");
        o.assets = r.assets;
    }
    if (app.count("--writable")) {
        if (r.writable.empty()) return fail(error, "--writable needs a directory");
        o.writable = r.writable;
    }
    if (app.count("--frame")) {
        v = r.frame;
        if (v == "none") {
            o.noView = true;
        } else {
            size_t x = v.find('x');
            // The split is at the first lowercase 'x': "720x1280" gives 720 and 1280, and
            // "720x1280x2" fails because toInt is handed "1280x2". A missing number on either side
            // fails as an empty string.
            if (x == std::string::npos || !toInt(v.substr(0, x), 1, 16384, o.frameWidth) ||
                !toInt(v.substr(x + 1), 1, 16384, o.frameHeight))
                return fail(error, "--frame takes WxH (e.g. 720x1280) or none, not '" + v + "'");
            o.noView = false;
        }
    }
    if (app.count("--profile")) {
        o.profile = r.profile;
        if (o.profile != "en" && o.profile != "ko" && o.profile != "eu")
            return fail(error, "--profile takes en, ko or eu, not '" + o.profile + "'");
    }
    // Copied without a count() test, as are config and script below. Left out and given as an
    // empty string come to the same thing, and a value the caller had put in o is replaced.
    o.javaConfig = r.javaConfig;
    if (app.count("--http-allow")) {
        o.httpAllow = splitComma(r.httpAllow);
        if (o.httpAllow.empty()) return fail(error, "--http-allow needs HOST[,HOST]");
    }
    o.config = r.config;
    if (app.count("--realtime")) {
        std::string h;
        int p = 0;
        if (r.realtime.rfind("tcp://", 0) != 0 || !parseRelay(r.realtime.substr(6), h, p))
            return fail(error, "--realtime takes tcp://127.0.0.1:PORT, not '" + r.realtime + "'");
        o.realtime = "tcp://" + h + ":" + std::to_string(p);
    }
    if (app.count("--seconds")) {
        // toSeconds accepts 0, which is fine for --dump-tree but would be a run of no length,
        // hence the second test.
        if (!toSeconds(r.seconds, o.seconds) || o.seconds <= 0.0)
            return fail(error, "--seconds takes simulated seconds above 0 and at most 10000000, not '" + r.seconds +
                                   "'");
    }
    // Not the last word on the pace: a window, a relay or a named realtime service switches to
    // Pace::Realtime further down, even after --pace fast.
    if (app.count("--pace")) {
        if (r.pace == "fast")
            o.pace = Pace::Fast;
        else if (r.pace == "realtime")
            o.pace = Pace::Realtime;
        else
            return fail(error, "--pace takes realtime or fast, not '" + r.pace + "'");
    }
    o.script = r.script;
    // 0 is a valid time here, so "no dump" is expressed by the negative default that stays in o
    // when the option is absent.
    if (app.count("--dump-tree") && !toSeconds(r.dumpTree, o.dumpTreeAt))
        return fail(error, "--dump-tree takes a simulated time from 0 to 10000000 seconds, not '" + r.dumpTree + "'");
    if (app.count("--snapshot")) {
        // At least five characters means one in front of ".png". The size test also has to come
        // first, since size() - 4 would wrap around for a shorter name. The comparison is
        // case-sensitive.
        if (r.snapshot.size() < 5 || r.snapshot.compare(r.snapshot.size() - 4, 4, ".png") != 0)
            return fail(error, "--snapshot takes a file name ending in .png, not '" + r.snapshot + "'");
        o.snapshot = r.snapshot;
    }
    if (app.count("--snapshots")) {
        if (r.snapshots.empty()) return fail(error, "--snapshots needs a directory");
        o.snapshotsDir = r.snapshots;
    }
    if (app.count("--every")) {
        // Reads the field set just above, so --snapshots has to be handled before --every. The
        // order of the two on the command line does not matter.
        if (o.snapshotsDir.empty()) return fail(error, "--every belongs to --snapshots DIR");
        if (!toSeconds(r.every, o.every) || o.every < 1.0 / 60.0)
            return fail(error, "--every takes simulated seconds of at least one frame (1/60) and at most 10000000, not '" + r.every +
                                   "'");
    }
    // Only the value is checked here. Whether the option fits the run is decided after the play
    // command has been read.
    o.untilResult = app.count("--until") > 0;
    if (o.untilResult && r.until != "result") return fail(error, "--until takes result, not '" + r.until + "'");
    // A window shows the game as a person sees it: in wall time.
    if (o.window) o.pace = Pace::Realtime;

    PlayOptions& p = o.playOptions;
    if (play->parsed()) {
        o.play = true;
        if (r.game.empty()) return fail(error, "play needs a game: mahjong or shisen");
        if (r.game == "mahjong")
            p.game = PlayGame::Mahjong;
        else if (r.game == "shisen")
            p.game = PlayGame::Shisen;
        else
            return fail(error, "play takes mahjong or shisen, not '" + r.game + "'");
        if (play->count("--mode")) {
            if (r.mode == "stage")
                p.mode = PlayMode::Stage;
            else if (r.mode == "arcade")
                p.mode = PlayMode::Arcade;
            else if (r.mode == "versus")
                p.mode = PlayMode::Versus;
            else
                return fail(error, "--mode takes stage, arcade or versus, not '" + r.mode + "'");
        }
        if (play->count("--stage")) {
            // The upper limit is only what an int holds, as the number of stages is not known
            // here. The Runner in HostPlay.cpp turns the number into a zero-based index and
            // reports a stage that has no layout.
            if (!toInt(r.stage, 1, INT_MAX, p.stage))
                return fail(error, "--stage takes a whole stage number from 1 (the map says how many it holds), not '" +
                                       r.stage + "'");
        }
        if (play->count("--continue")) {
            if (r.cont == "gold")
                p.cont = PlayOptions::Continue::Gold;
            else if (r.cont == "video")
                p.cont = PlayOptions::Continue::Video;
            else
                return fail(error, "--continue takes gold or video, not '" + r.cont + "'");
        }
        if (play->count("--move-every") && (!toSeconds(r.moveEvery, p.moveEvery) || p.moveEvery < 1.0 / 60.0))
            return fail(error, "--move-every takes simulated seconds of at least one frame (1/60) and at most 10000000, not '" +
                                   r.moveEvery + "'");
        // Taken over as given; whether it fits the mode is tested below, once the mode and the
        // relay are both known.
        p.ai = r.ai;
        if (play->count("--relay") && !parseRelay(r.relay, p.relayHost, p.relayPort))
            return fail(error, "--relay takes 127.0.0.1:PORT, not '" + r.relay + "'");
    }
    // parseRelay never stores an empty host, so a non-empty one means that --relay was given.
    // Runner::run in HostPlay.cpp uses the same test to open its link.
    const bool relay = !p.relayHost.empty();
    // Has to stand before the next line, which ends the work for a run without the play command.
    if (!o.play && o.untilResult) return fail(error, "--until result belongs to a play run");
    if (!o.play) return true;
    if (p.game == PlayGame::Shisen && p.mode != PlayMode::Stage)
        return fail(error, std::string("the menu starts ") + (p.mode == PlayMode::Arcade ? "the arcade" : "versus") +
                               " as a Mahjong game only; play shisen takes --mode stage");
    if (p.mode == PlayMode::Versus) {
        // Equal means both or neither were given, and both cases are refused with the same
        // message.
        if (p.ai == relay) return fail(error, "versus play needs exactly one of --ai and --relay HOST:PORT");
        // Versus always goes through the menu's lobby on the game's realtime transport: the relay
        // with another host, the given realtime service, or a service of this process alone, where
        // the lobby's computer opponent comes after its wait.
        if (relay) {
            // The relay takes the place of an address given with --realtime, so both sides of the
            // versus setup point at the same service.
            o.realtime = "tcp://" + p.relayHost + ":" + std::to_string(p.relayPort);
            o.pace = Pace::Realtime;
        } else if (o.realtime.empty()) {
            // Reached only with --ai and no --realtime. The pace stays as chosen, because no other
            // process has to keep step with this one.
            o.realtime = "inproc://game_host";
        } else {
            o.pace = Pace::Realtime;  // another process's service lives in wall time
        }
    } else if (p.ai || relay) {
        return fail(error, "--ai and --relay are for --mode versus");
    }
    return true;
}

// For a run without --seconds. The play command is tested before the window, so a play run shown
// in a window still ends at its cap, while a boot in a window gets -1, meaning no limit.
double defaultRunSeconds(const HostOptions& o, double playCap) {
    if (o.play) return playCap;
    return o.window ? -1.0 : kBootDefaultSeconds;
}

// Builds the path only and creates nothing. A variable that is empty or holds a relative path
// counts as unset, so the data folder never depends on the current directory; a relative
// XDG_DATA_HOME falls through to HOME. An empty result means that neither variable was usable.
std::string defaultWritableDir() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg == '/') return std::string(xdg) + "/lorentavium2";
    const char* home = std::getenv("HOME");
    if (home && *home == '/') return std::string(home) + "/.local/share/lorentavium2";
    return "";
}

// Declares the options on an app that parses nothing, just to have CLI11 lay out their
// descriptions. The All mode writes the play command's options out in full as well.
std::string usageText() {
    CLI::App app(kDescription, "game_host");
    CLI::App* play = nullptr;
    RawOptions r;
    declare(app, play, r);
    return std::string("usage: game_host [options]                       boot the game and run its frame loop\n") +
           kPlayUsage + "\n" + app.help("", CLI::AppFormatMode::All);
}

std::string playUsageText() {
    CLI::App app(kDescription, "game_host");
    CLI::App* play = nullptr;
    RawOptions r;
    declare(app, play, r);
    std::string usage = kPlayUsage;
    // Seven blanks give way to the seven characters of "usage: ", so the lines below keep their
    // alignment. A change to the indent of kPlayUsage needs the same change to this count.
    usage.replace(0, 7, "usage: ");
    // The help is asked of play rather than app, so it lists the command's own options, and its
    // footer says where to find the rest.
    return usage + "\n" + play->help("", CLI::AppFormatMode::Normal);
}

std::string versionText() {
    return std::string("game_host ") + GAME_HOST_VERSION + " (Lorentavium 2 native library, desktop host)\n";
}

}  // namespace host
