#include "host/HostOptions.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace host {

namespace {

bool toInt(const std::string& s, int lo, int hi, int& out) {
    if (s.empty()) return false;
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(s.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < lo || v > hi) return false;
    out = static_cast<int>(v);
    return true;
}

bool toSeconds(const std::string& s, double& out) {
    if (s.empty()) return false;
    errno = 0;
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    if (errno != 0 || *end != '\0' || !std::isfinite(v) || v < 0.0 || v > 1e7) return false;
    out = v;
    return true;
}

// "127.0.0.1:PORT" or "localhost:PORT": the relay is reached on loopback only.
bool parseRelay(const std::string& s, std::string& host, int& port) {
    size_t colon = s.rfind(':');
    if (colon == std::string::npos) return false;
    std::string h = s.substr(0, colon);
    if (h == "localhost") h = "127.0.0.1";
    if (h != "127.0.0.1") return false;
    if (!toInt(s.substr(colon + 1), 1, 65535, port)) return false;
    host = h;
    return true;
}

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

bool parseOptions(const std::vector<std::string>& args, HostOptions& o, std::string& error) {
    bool sawMode = false, sawStage = false, sawGame = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& v) -> bool {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return false;
            }
            v = args[++i];
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--verbose") {
            o.verbose = true;
        } else if (a == "--assets") {
            if (!value(o.assets)) return false;
            if (o.assets.empty()) return error = "--assets needs a directory", false;
        } else if (a == "--writable") {
            if (!value(o.writable)) return false;
            if (o.writable.empty()) return error = "--writable needs a directory", false;
        } else if (a == "--frame") {
            if (!value(v)) return false;
            if (v == "none") {
                o.noView = true;
                continue;
            }
            size_t x = v.find('x');
            if (x == std::string::npos || !toInt(v.substr(0, x), 1, 16384, o.frameWidth) ||
                !toInt(v.substr(x + 1), 1, 16384, o.frameHeight))
                return error = "--frame takes WxH (e.g. 720x1280) or none, not '" + v + "'", false;
            o.noView = false;
        } else if (a == "--profile") {
            if (!value(o.profile)) return false;
            if (o.profile != "en" && o.profile != "ko" && o.profile != "eu")
                return error = "--profile takes en, ko or eu, not '" + o.profile + "'", false;
        } else if (a == "--java-config") {
            if (!value(o.javaConfig)) return false;
        } else if (a == "--http-allow") {
            if (!value(v)) return false;
            o.httpAllow = splitComma(v);
            if (o.httpAllow.empty()) return error = "--http-allow needs HOST[,HOST]", false;
        } else if (a == "--config") {
            if (!value(o.config)) return false;
        } else if (a == "--realtime") {
            if (!value(o.realtime)) return false;
            std::string h;
            int p = 0;
            if (o.realtime.rfind("tcp://", 0) != 0 || !parseRelay(o.realtime.substr(6), h, p))
                return error = "--realtime takes tcp://127.0.0.1:PORT, not '" + o.realtime + "'", false;
            o.realtime = "tcp://" + h + ":" + std::to_string(p);
        } else if (a == "--seconds") {
            if (!value(v)) return false;
            if (!toSeconds(v, o.seconds) || o.seconds <= 0.0)
                return error = "--seconds takes a positive number of simulated seconds, not '" + v + "'", false;
        } else if (a == "--pace") {
            if (!value(v)) return false;
            if (v == "fast")
                o.pace = Pace::Fast;
            else if (v == "realtime")
                o.pace = Pace::Realtime;
            else
                return error = "--pace takes realtime or fast, not '" + v + "'", false;
        } else if (a == "--script") {
            if (!value(o.script)) return false;
        } else if (a == "--dump-tree") {
            if (!value(v)) return false;
            if (!toSeconds(v, o.dumpTreeAt))
                return error = "--dump-tree takes a simulated time in seconds, not '" + v + "'", false;
        } else if (a == "--mode") {
            if (!value(v)) return false;
            if (v == "stage")
                o.playOptions.mode = PlayMode::Stage;
            else if (v == "arcade")
                o.playOptions.mode = PlayMode::Arcade;
            else if (v == "versus")
                o.playOptions.mode = PlayMode::Versus;
            else
                return error = "--mode takes stage, arcade or versus, not '" + v + "'", false;
            sawMode = true;
        } else if (a == "--stage") {
            if (!value(v)) return false;
            if (!toInt(v, 1, 100000, o.playOptions.stage))
                return error = "--stage takes a stage number from 1, not '" + v + "'", false;
            sawStage = true;
        } else if (a == "--ai") {
            o.playOptions.ai = true;
        } else if (a == "--relay") {
            if (!value(v)) return false;
            if (!parseRelay(v, o.playOptions.relayHost, o.playOptions.relayPort))
                return error = "--relay takes 127.0.0.1:PORT, not '" + v + "'", false;
        } else if (a == "play" && !o.play) {
            o.play = true;
            if (i + 1 >= args.size()) return error = "play needs a game: mahjong or shisen", false;
            const std::string& g = args[++i];
            if (g == "mahjong")
                o.playOptions.game = PlayGame::Mahjong;
            else if (g == "shisen")
                o.playOptions.game = PlayGame::Shisen;
            else
                return error = "play takes mahjong or shisen, not '" + g + "'", false;
            sawGame = true;
        } else {
            return error = "unknown argument '" + a + "' (see --help)", false;
        }
    }
    if (o.help) return true;
    const PlayOptions& p = o.playOptions;
    const bool relay = !p.relayHost.empty();
    if (!o.play) {
        if (sawMode || sawStage || p.ai || relay)
            return error = "--mode, --stage, --ai and --relay belong to the play command", false;
        return true;
    }
    (void)sawGame;
    if (p.mode == PlayMode::Versus) {
        if (p.ai == relay) return error = "versus play needs exactly one of --ai and --relay HOST:PORT", false;
        // The other host and the relay live in wall time.
        if (relay) o.pace = Pace::Realtime;
    } else if (p.ai || relay) {
        return error = "--ai and --relay are for --mode versus", false;
    }
    return true;
}

std::string defaultWritableDir() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg == '/') return std::string(xdg) + "/lorentavium2";
    const char* home = std::getenv("HOME");
    if (home && *home == '/') return std::string(home) + "/.local/share/lorentavium2";
    return "";
}

std::string usageText() {
    return "usage: game_host [options]                       boot the game and run its frame loop\n"
           "       game_host [options] play mahjong|shisen [--mode stage|arcade|versus] [--stage N]\n"
           "                 [--ai | --relay 127.0.0.1:PORT]   play one game headless, moves by the hint\n"
           "\n"
           "options:\n"
           "  --assets DIR          asset tree (default: the build's assets/)\n"
           "  --writable DIR        data folder, created if absent (default: $XDG_DATA_HOME/lorentavium2\n"
           "                        or ~/.local/share/lorentavium2)\n"
           "  --frame WxH|none      frame size in pixels (default 720x1280); none: no view\n"
           "  --profile en|ko|eu    Java-side answers of the device (default en)\n"
           "  --java-config FILE    Java-side overrides (JSON object)\n"
           "  --http-allow H[,H]    hosts outside loopback that HTTP may reach (default none)\n"
           "  --config FILE         the game's settings (JSON object)\n"
           "  --realtime ADDR       realtime service: tcp://127.0.0.1:PORT (default unset)\n"
           "  --seconds S           simulated run length (play: a cap, default 900)\n"
           "  --pace realtime|fast  frames back to back (fast, default) or in wall time\n"
           "  --script FILE         timed input events, JSON lines {\"t\": s, ...}\n"
           "  --dump-tree T         print the node tree at simulated time T\n"
           "  --verbose             echo the engine's log to stderr\n"
           "  --help                this text\n"
           "\n"
           "play:\n"
           "  --mode M              stage (default), arcade or versus\n"
           "  --stage N             stage number from 1 (default 1); versus: board number\n"
           "  --ai                  versus against the simulated opponent\n"
           "  --relay HOST:PORT     versus against another host through rt_relay on loopback\n"
           "                        (paced in real time; the lobby waits 15 s for the opponent)\n"
           "  The game books into the saves of the data folder (tnsave0.sav, scsave.sav): the\n"
           "  stage's saved progress is printed before the game and after it.\n"
           "\n"
           "exit codes: 0 done, 1 run failed or game not finished, 2 bad arguments, 3 no asset tree,\n"
           "            4 data folder not writable, 5 bad script/config/java-config file,\n"
           "            6 no native entry in this build, 7 relay versus failed\n";
}

}  // namespace host
