// Whole runs of the game_host program: games played to their end, the refusals of bad input,
// and a versus game between two hosts through the relay on loopback.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

std::string readAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A child process with its output in files; killed when it outlives its bound.
class Child {
public:
    Child(const std::vector<std::string>& argv, const std::string& outPath, const std::string& errPath)
        : m_out(outPath), m_err(errPath) {
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&fa, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        if (posix_spawn(&m_pid, args[0], &fa, nullptr, args.data(), environ) != 0) m_pid = -1;
        posix_spawn_file_actions_destroy(&fa);
    }
    ~Child() {
        if (m_pid > 0 && !m_done) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    // Exit code, or -1 when the bound passed (the child is then killed).
    int wait(double maxSeconds) {
        if (m_pid <= 0) return -2;
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(maxSeconds);
        while (std::chrono::steady_clock::now() < end) {
            int status = 0;
            pid_t r = waitpid(m_pid, &status, WNOHANG);
            if (r == m_pid) {
                m_done = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
        m_done = true;
        return -1;
    }
    void signal(int sig) {
        if (m_pid > 0 && !m_done) kill(m_pid, sig);
    }
    std::string out() const { return readAll(m_out); }
    std::string err() const { return readAll(m_err); }

private:
    pid_t m_pid = -1;
    bool m_done = false;
    std::string m_out, m_err;
};

struct RunResult {
    int code;
    std::string out, err;
};

class HostRuns : public ::testing::Test {
protected:
    std::string dir;
    void SetUp() override {
        char tmpl[] = "/tmp/host_runs_XXXXXX";
        dir = mkdtemp(tmpl);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::string path(const std::string& name) const { return dir + "/" + name; }
    void write(const std::string& name, const std::string& text) const { std::ofstream(path(name)) << text; }

    RunResult run(std::vector<std::string> args, double maxSeconds = 120) {
        static int n = 0;
        ++n;
        args.insert(args.begin(), GAME_HOST_EXE);
        Child c(args, path("out" + std::to_string(n)), path("err" + std::to_string(n)));
        const int code = c.wait(maxSeconds);
        return {code, c.out(), c.err()};
    }

    // The address the relay started with `path("relay.out")` as its output says it listens on,
    // "" when it does not say so within 5 s.
    std::string relayAddress() const {
        for (int i = 0; i < 250; ++i) {
            const std::string o = readAll(path("relay.out"));
            const size_t p = o.find("LISTENING 127.0.0.1:");
            if (p != std::string::npos && o.find('\n', p) != std::string::npos)
                return o.substr(p + 10, o.find('\n', p) - p - 10);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return "";
    }

    // The shipped asset tree with the Mahjong versus boards replaced by small boards of `tiles`
    // free tiles, so that a versus game is short.
    std::string smallVersusAssets(int tiles) {
        const fs::path real = fs::path(std::getenv("GAME_SOURCE_DIR")) / "assets";
        const fs::path root = path("assets");
        fs::create_directories(root / "raw");
        for (const auto& e : fs::directory_iterator(real))
            if (e.path().filename() != "raw") fs::create_symlink(e.path(), root / e.path().filename());
        for (const auto& e : fs::directory_iterator(real / "raw"))
            if (e.path().filename() != "mh_stage_m_all.dat") fs::create_symlink(e.path(), root / "raw" / e.path().filename());
        std::vector<unsigned char> out;
        auto put = [&out](unsigned v, int n) {
            for (int i = n - 1; i >= 0; --i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
        };
        // Ten copies, one per map index the board maker may draw.
        const int maps = 10;
        const unsigned record = 12 + 2 * static_cast<unsigned>(tiles);
        put(maps, 4);
        for (int i = 0; i < 16; ++i) out.push_back(0);
        for (int m = 0; m < maps; ++m) put(record * static_cast<unsigned>(m), 4);
        for (int m = 0; m < maps; ++m) {
            put(static_cast<unsigned>(m), 2);
            put(static_cast<unsigned>(tiles), 2);
            for (int e = 0; e < 4; ++e) put(0, 2);
            for (int i = 0; i < tiles; ++i) put(static_cast<unsigned>(((i / 8) * 2) << 6 | ((i % 8) * 2)), 2);
        }
        std::ofstream((root / "raw" / "mh_stage_m_all.dat").string(), std::ios::binary)
            .write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
        return root.string();
    }
};

int countOf(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
}

// Tiles in the first board print of a play run, against the count the run announced.
std::pair<int, int> firstBoardTiles(const std::string& out, bool mahjong) {
    std::smatch m;
    if (!std::regex_search(out, m, std::regex("play starts, ([0-9]+) tiles\n"))) return {-1, -1};
    const int announced = std::atoi(m[1].str().c_str());
    const size_t from = m.position(0) + m.length(0);
    const size_t to = out.find("\nmove ", from);
    const std::string board = out.substr(from, to == std::string::npos ? std::string::npos : to - from);
    const std::regex cell(mahjong ? "[0-9]{2}[a-h]" : "[0-9]{2} ");
    const int shown = static_cast<int>(std::distance(std::sregex_iterator(board.begin(), board.end(), cell),
                                                     std::sregex_iterator()));
    return {announced, shown};
}

// Width and height from a PNG file's header; (0, 0) when it is not one.
std::pair<int, int> pngSize(const std::string& path) {
    const std::string b = readAll(path);
    if (b.size() < 24 || b.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return {0, 0};
    auto be = [&b](size_t at) {
        return (int(uint8_t(b[at])) << 24) | (int(uint8_t(b[at + 1])) << 16) | (int(uint8_t(b[at + 2])) << 8) |
               int(uint8_t(b[at + 3]));
    };
    return {be(16), be(20)};
}

std::string valueOf(const std::string& text, const std::string& key) {
    size_t p = text.find("\n" + key + ": ");
    if (p == std::string::npos) return "";
    p += key.size() + 3;
    return text.substr(p, text.find('\n', p) - p);
}

// Stage games go through the launch, the menu's stage button, the play screen and back to the
// menu; versus against the computer through the menu's lobby on a realtime service inside the
// host.
TEST_F(HostRuns, StageGamesArePlayedToTheirEnd) {
    struct Case {
        const char* game;
        const char* mode;
        const char* stage;
        const char* extra;
    };
    const Case cases[] = {{"mahjong", "stage", "1", nullptr},
                          {"shisen", "stage", "1", nullptr},
                          {"mahjong", "versus", "1", "--ai"}};
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--writable", path("w"), "play", c.game, "--mode", c.mode, "--stage", c.stage};
        if (c.extra) args.push_back(c.extra);
        RunResult r = run(args);
        const std::string what = std::string(c.game) + " " + c.mode + " " + c.stage;
        ASSERT_EQ(r.code, 0) << what << "\n" << r.err;
        EXPECT_EQ(r.err.find("diagnostics"), std::string::npos) << what << "\n" << r.err;
        const int pairs = std::atoi(valueOf(r.out, "pairs tapped").c_str());
        EXPECT_GT(pairs, 0) << what;
        // One board print at the start and one after every move.
        EXPECT_EQ(countOf(r.out, "\nmove "), pairs) << what;
        EXPECT_NE(r.out.find("play starts, "), std::string::npos) << what;
        // The first print holds every tile of the board.
        const auto tiles = firstBoardTiles(r.out, std::string(c.game) == "mahjong");
        EXPECT_GT(tiles.first, 0) << what;
        EXPECT_EQ(tiles.second, tiles.first) << what << "\n" << r.out.substr(0, 3000);
        const std::string outcome = valueOf(r.out, "result");
        if (std::string(c.mode) == "stage") {
            EXPECT_EQ(outcome, "won") << what;
            EXPECT_EQ(valueOf(r.out, "tiles left"), "0") << what;
            // The launch's menu, its stage button, the screen, and the menu again after the result.
            EXPECT_NE(r.out.find("menu shown after the launch"), std::string::npos) << r.out;
            EXPECT_NE(r.out.find("menu: tapped stage " + std::string(c.stage) + "\nplay screen shown"),
                      std::string::npos) << r.out;
            // The result screen read and left by its menu button.
            EXPECT_NE(r.out.find("result screen: stars 3, resultGoldLabel "), std::string::npos) << r.out;
            EXPECT_NE(r.out.find("result screen: tapped resultMenuBtn\nmenu shown after the result"), std::string::npos)
                << r.out;
            // The screen saves at its construction, after the bookkeeping and on its way out.
            EXPECT_GE(std::atoi(valueOf(r.out, "save requests").c_str()), 2) << what;
        } else {
            EXPECT_TRUE(outcome == "won" || outcome == "lost") << what;
            EXPECT_FALSE(valueOf(r.out, "opponent tiles left").empty()) << what;
            EXPECT_NE(r.out.find("menu: tapped multiBtn\nlobby: "), std::string::npos) << r.out;
            EXPECT_NE(r.out.find("opponent's mini board: "), std::string::npos) << r.out;
            EXPECT_NE(r.out.find("result screen: " + std::string(outcome == "won" ? "win" : "lose") + " panel"),
                      std::string::npos) << r.out;
            EXPECT_NE(r.out.find("menu shown after the result"), std::string::npos) << r.out;
        }
    }
    // A stage the saved progress has not opened is not started by the menu.
    // Stage 40 lies past the part of the map shown first: the map is dragged to it.
    RunResult locked = run({"--writable", path("fresh"), "play", "mahjong", "--stage", "40"});
    EXPECT_EQ(locked.code, 1) << locked.err;
    EXPECT_NE(locked.err.find("stage 40 is locked in the saved progress"), std::string::npos) << locked.err;
    // The map holds no button past its last stage.
    RunResult none = run({"--writable", path("fresh"), "play", "shisen", "--stage", "90000"});
    EXPECT_EQ(none.code, 1) << none.err;
    EXPECT_NE(none.err.find("has no button for stage 90000"), std::string::npos) << none.err;
}

// Stage games book into the data folder's saves; a later run loads them. A damaged Mahjong
// file starts that game afresh and leaves the Shisen-sho progress as it was.
TEST_F(HostRuns, StageProgressIsSavedAndLoadedByTheNextRun) {
    const std::string w = path("w");
    auto play = [&](const char* game) {
        RunResult r = run({"--writable", w, "play", game, "--stage", "1"});
        EXPECT_EQ(r.code, 0) << game << "\n" << r.err;
        EXPECT_EQ(r.err.find("diagnostics"), std::string::npos) << r.err;
        return r;
    };
    const std::string fresh = "best score 0, stars 0, cleared no, next stage locked, gold 100";
    std::string after[2];
    const char* games[] = {"mahjong", "shisen"};
    for (int g = 0; g < 2; ++g) {
        RunResult first = play(games[g]);
        // The gold is shared: the Shisen-sho game starts with what the Mahjong games earned.
        const std::string before = valueOf(first.out, "saved progress");
        if (g == 0)
            EXPECT_EQ(before, fresh);
        else
            EXPECT_EQ(before.rfind("best score 0, stars 0, cleared no, next stage locked, gold ", 0), 0u) << before;
        ASSERT_EQ(valueOf(first.out, "result"), "won") << first.out;
        EXPECT_GE(std::atoi(valueOf(first.out, "save requests").c_str()), 2);
        after[g] = valueOf(first.out, "progress now");
        const std::string stars = valueOf(first.out, "stars");
        EXPECT_NE(stars, "0");
        // The gold booked is the gold the result screen showed.
        std::smatch gold;
        ASSERT_TRUE(std::regex_search(first.out, gold, std::regex("resultGoldLabel \"([0-9]+)\""))) << first.out;
        EXPECT_EQ(after[g], "best score " + valueOf(first.out, "score") + ", stars " + stars +
                                ", cleared yes, next stage open, gold " + gold[1].str())
            << games[g];
        for (const char* name : {"tnsave0.sav", "scsave.sav"}) EXPECT_TRUE(fs::exists(w + "/" + name)) << name;

        RunResult second = play(games[g]);
        EXPECT_EQ(valueOf(second.out, "saved progress"), after[g]) << games[g];
        // The stage the first game opened starts from the menu now.
        RunResult next = run({"--writable", w, "play", games[g], "--stage", "2"});
        EXPECT_EQ(next.code, 0) << next.err;
        EXPECT_EQ(valueOf(next.out, "result"), "won") << next.out;
    }

    write("w/tnsave0.sav", "{not a save");
    RunResult damaged = play("mahjong");
    EXPECT_EQ(valueOf(damaged.out, "saved progress"), fresh);
    // The game's silent replacement is named on stderr, file by file.
    EXPECT_NE(damaged.err.find("tnsave0.sav' could not be read; the game built fresh progress"), std::string::npos)
        << damaged.err;
    EXPECT_EQ(damaged.err.find("scsave.sav' cannot"), std::string::npos) << damaged.err;
    RunResult kept = play("shisen");
    // The Shisen-sho stages are kept; the gold, held by the Mahjong file, started afresh.
    auto stagePart = [](const std::string& line) { return line.substr(0, line.find(", gold ")); };
    EXPECT_EQ(stagePart(valueOf(kept.out, "saved progress")), stagePart(after[1]));
    EXPECT_EQ(kept.err.find("could not be read"), std::string::npos) << kept.err;
}

// Ten stages in a row, each opened by the one before; the tenth's first clear brings the gift
// popup over the result, which is answered before the result screen takes the run to the menu.
TEST_F(HostRuns, TenStagesInARowAndTheGiftOfTheTenth) {
    const std::string w = path("w");
    for (int stage = 1; stage <= 10; ++stage) {
        RunResult r = run({"--writable", w, "play", "mahjong", "--stage", std::to_string(stage)});
        ASSERT_EQ(r.code, 0) << stage << "\n" << r.err << r.out;
        EXPECT_EQ(valueOf(r.out, "result"), "won") << stage;
        EXPECT_NE(r.out.find("menu shown after the result"), std::string::npos) << stage;
        EXPECT_EQ(r.out.find("popup: ") != std::string::npos, stage == 10) << stage << "\n" << r.out;
        if (stage == 10) {
            EXPECT_NE(r.out.find("popup: tapped giftOkBtn"), std::string::npos) << r.out;
            EXPECT_NE(r.out.find("result screen: tapped resultMenuBtn"), std::string::npos) << r.out;
        }
    }
}

TEST_F(HostRuns, ArcadeEndsWhenTheTimeIsOver) {
    // The menu's arcade button starts the Mahjong arcade; its end goes back to the menu.
    RunResult mh = run({"--writable", path("w"), "play", "mahjong", "--mode", "arcade"});
    ASSERT_EQ(mh.code, 0) << mh.err;
    EXPECT_NE(mh.out.find("menu: tapped arcadeBtn\nplay screen shown"), std::string::npos) << mh.out;
    EXPECT_GT(std::atoi(valueOf(mh.out, "score").c_str()), 0);
    EXPECT_NE(mh.out.find("menu shown after the result"), std::string::npos) << mh.out;
}

TEST_F(HostRuns, ScriptQuitAndTreeDump) {
    write("quit.jsonl", "{\"t\": 0.5, \"tap\": [360, 640]}\n{\"t\": 1.0, \"quit\": true}\n");
    RunResult r = run({"--writable", path("w"), "--script", path("quit.jsonl"), "--dump-tree", "0.5", "play",
                       "mahjong", "--stage", "1"});
    EXPECT_EQ(r.code, 1) << r.err;  // stopped before the game's end
    EXPECT_NE(r.out.find("--- node tree at 0.5"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Logo"), std::string::npos);  // the launch is still on its way to the menu
    EXPECT_NE(r.err.find("the launch did not reach the menu"), std::string::npos) << r.err;
}

TEST_F(HostRuns, BadInputIsRefusedWithItsExitCode) {
    write("file", "x");
    write("bad.jsonl", "{\"t\": 0, \"quit\": true}\n{\"t\": 1, \"tap\": \"here\"}\n");
    write("array.json", "[1, 2]");
    write("java.json", "\"not an object\"");
    const std::string w = path("w");
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* says;
    };
    const std::vector<Case> cases = {
        {{"--frame", "abc"}, 2, "--frame"},
        {{"play", "go"}, 2, "mahjong or shisen"},
        {{"--writable", w, "--assets", path("nothing")}, 3, "no asset tree"},
        {{"--writable", w, "--assets", dir}, 3, "raw/"},
        {{"--writable", path("file") + "/sub", "play", "mahjong"}, 4, "cannot be created or written"},
        {{"--writable", w, "--script", path("bad.jsonl"), "play", "mahjong"}, 5, "line 2"},
        {{"--writable", w, "--script", path("missing.jsonl"), "play", "mahjong"}, 5, "cannot read script"},
        {{"--writable", w, "--config", path("array.json"), "play", "mahjong"}, 5, "not a JSON object"},
        {{"--writable", w, "--java-config", path("java.json"), "play", "mahjong"}, 5, "Java-side config"},
        {{"--writable", w, "play", "shisen", "--mode", "arcade"}, 2, "as a Mahjong game only"},
        {{"--writable", w, "--seconds", "2", "play", "mahjong"}, 1, "2 simulated seconds (--seconds) ended first"},
        {{"--writable", w, "play", "mahjong", "--mode", "versus", "--relay", "127.0.0.1:1"}, 7,
         "no relay at 127.0.0.1:1"},
        {{"--snapshot", "shot.jpg"}, 2, "ending in .png"},
        {{"--every", "2"}, 2, "--every belongs to --snapshots"},
        {{"--snapshots", path("s"), "--every", "0"}, 2, "at least one frame"},
        {{"--writable", w, "--snapshot", path("file") + "/x.png", "play", "mahjong"}, 8, "cannot write"},
        {{"--writable", w, "--snapshots", path("file") + "/d", "play", "mahjong"}, 8, "cannot be created"},
    };
    for (const Case& c : cases) {
        RunResult r = run(c.args);
        std::string joined;
        for (const auto& a : c.args) joined += a + " ";
        EXPECT_EQ(r.code, c.code) << joined << "\n" << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << joined << "\n" << r.err;
    }
    RunResult help = run({"--help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.out.find("exit codes"), std::string::npos);
    EXPECT_NE(help.out.find("\"07a*\""), std::string::npos);  // the board legend
    RunResult version = run({"--version"});
    EXPECT_EQ(version.code, 0);
    EXPECT_EQ(version.out.rfind("game_host ", 0), 0u) << version.out;
    Child relayHelp({RT_RELAY_EXE, "--help"}, path("rh.out"), path("rh.err"));
    EXPECT_EQ(relayHelp.wait(10), 0);
    EXPECT_NE(relayHelp.out().find("--idle-exit S"), std::string::npos) << relayHelp.out();
}

// Pictures of a play run: a series every two simulated seconds and one at the end, each a
// 720 x 1280 PNG; and the same run in a window on SDL's offscreen driver, at real pace.
TEST_F(HostRuns, PicturesOfARunAndItsWindow) {
    RunResult r = run({"--writable", path("w"), "--snapshots", path("shots"), "--every", "2", "--snapshot",
                       path("end.png"), "play", "mahjong", "--stage", "1"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(pngSize(path("end.png")), std::make_pair(720, 1280));
    int shots = 0;
    for (const auto& e : fs::directory_iterator(path("shots"))) {
        ++shots;
        EXPECT_EQ(pngSize(e.path().string()), std::make_pair(720, 1280)) << e.path();
    }
    EXPECT_GE(shots, 2);
    EXPECT_TRUE(fs::exists(path("shots") + "/shot-000001.png"));
    EXPECT_NE(r.err.find(std::to_string(shots) + " snapshots in"), std::string::npos) << r.err;

    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    write("quit.jsonl", "{\"t\": 1.0, \"quit\": true}\n");
    const auto start = std::chrono::steady_clock::now();
    RunResult win = run({"--writable", path("w"), "--window", "--script", path("quit.jsonl"), "play", "shisen"});
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(win.code, 1) << win.err;  // stopped before the game's end
    std::smatch m;
    ASSERT_TRUE(std::regex_search(win.err, m, std::regex("window showed ([0-9]+) frames"))) << win.err;
    // At most one picture a frame; the ones skipped kept the game at wall pace.
    ASSERT_TRUE(std::regex_search(win.err, m, std::regex("window showed ([0-9]+) frames \\(([0-9]+) skipped")))
        << win.err;
    const int frames = std::atoi(m[1].str().c_str()), skipped = std::atoi(m[2].str().c_str());
    EXPECT_GE(frames, 1);
    EXPECT_GE(frames + skipped, 55);
    EXPECT_LE(frames + skipped, 65);
    EXPECT_GE(wall, 0.9);  // real pace, not frames back to back

    // No video system to open a window with: a clear failure, not a run without one.
    setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
    RunResult none = run({"--writable", path("w"), "--window", "play", "shisen"});
    EXPECT_EQ(none.code, 8) << none.err;
    EXPECT_NE(none.err.find("--window: cannot"), std::string::npos) << none.err;
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
}

// A boot run without --seconds ends by itself and keeps its progress lines to about one a
// wall-clock second.
TEST_F(HostRuns, BootRunsHaveADefaultLength) {
#ifdef HOST_HAS_BOOT
    const auto start = std::chrono::steady_clock::now();
    RunResult r = run({"--writable", path("w")}, 120);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(r.code, 0) << r.err;
    const int lines = countOf(r.err, "] running");
    EXPECT_GE(lines, 1);
    EXPECT_LE(lines, static_cast<int>(wall) + 2) << r.err;
#else
    GTEST_SKIP() << "no native entry in this build";
#endif
}

TEST_F(HostRuns, BootRunsTheNativeEntryOrSaysItIsMissing) {
    RunResult r = run({"--writable", path("w"), "--seconds", "8", "--dump-tree", "7.5"});
#ifdef HOST_HAS_BOOT
    // First run: the logo hands over to the menu through the loading layer; fresh saves.
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("MenuScene"), std::string::npos) << r.out;
    for (const char* name : {"tnsi.sav", "tnsave0.sav", "scsave.sav"})
        EXPECT_TRUE(fs::exists(path("w") + "/" + name)) << name;
    // A later run of the same data folder counts the launch; a Korean device on a fresh
    // folder sees the agreement first; background, foreground and resize on the way.
    write("w/scsave.sav", "");  // emptied: the launch rebuilds the Shisen-sho progress
    RunResult later = run({"--writable", path("w"), "--seconds", "1"});
    EXPECT_EQ(later.code, 0) << later.err;
    EXPECT_NE(later.err.find("scsave.sav' could not be read; the game built fresh progress"), std::string::npos)
        << later.err;
    EXPECT_EQ(later.err.find("tnsave0.sav' could not"), std::string::npos) << later.err;
    EXPECT_NE(readAll(path("w") + "/settings.kvs").find("plcnt 2"), std::string::npos);
    write("life.jsonl",
          "{\"t\": 0.5, \"lifecycle\": \"background\"}\n{\"t\": 1.0, \"lifecycle\": \"foreground\"}\n"
          "{\"t\": 1.2, \"resize\": [1080, 1920]}\n");
    RunResult ko = run({"--writable", path("k"), "--profile", "ko", "--seconds", "2", "--dump-tree", "1.5",
                        "--script", path("life.jsonl")});
    EXPECT_EQ(ko.code, 0) << ko.err;
    EXPECT_NE(ko.out.find("AgreeScene"), std::string::npos) << ko.out;
    // The README's Korean boot: the script's taps tick both boxes and confirm; the menu follows.
    const std::string agree = std::string(std::getenv("GAME_SOURCE_DIR")) + "/host/scripts/agree_ko.jsonl";
    RunResult past = run({"--writable", path("k2"), "--profile", "ko", "--seconds", "10", "--script", agree,
                          "--dump-tree", "9.5"});
    EXPECT_EQ(past.code, 0) << past.err;
    EXPECT_EQ(past.out.find("AgreeScene"), std::string::npos) << past.out;
    EXPECT_NE(past.out.find("MenuScene"), std::string::npos) << past.out;
#else
    EXPECT_EQ(r.code, 6) << r.err;
    EXPECT_NE(r.err.find("no native entry"), std::string::npos);
#endif
}

TEST_F(HostRuns, VersusBetweenTwoHostsOverTheRelay) {
#if defined(__SANITIZE_THREAD__)
    // Both hosts must reach the lobby within its 15 s wait for each other; the thread
    // sanitizer's slowdown of two whole games running side by side can miss that.
    GTEST_SKIP() << "the two hosts' meeting is timing-bound; not run under the thread sanitizer";
#endif
    const std::string assets = smallVersusAssets(12);
    Child relay({RT_RELAY_EXE, "--port", "0", "--idle-exit", "20", "--max-lifetime", "120"}, path("relay.out"),
                path("relay.err"));
    const std::string listening = relayAddress();
    ASSERT_FALSE(listening.empty()) << readAll(path("relay.err"));

    // The first host moves twice as often, so the game has one winner.
    auto host = [&](const char* name, const char* every) {
        return std::vector<std::string>{GAME_HOST_EXE, "--assets", assets, "--writable", path(name), "--seconds", "90",
                                        "play", "mahjong", "--mode", "versus", "--move-every", every, "--relay",
                                        listening};
    };
    Child a(host("wa", "0.25"), path("a.out"), path("a.err"));
    Child b(host("wb", "0.5"), path("b.out"), path("b.err"));
    const int ca = a.wait(110), cb = b.wait(110);
    const std::string ao = a.out(), bo = b.out();
    ASSERT_EQ(ca, 0) << a.err() << ao;
    ASSERT_EQ(cb, 0) << b.err() << bo;
    for (const std::string* o : {&ao, &bo}) {
        // The lobby shows the other host as the realtime transport introduced it, not the
        // computer's made-up opponent.
        EXPECT_NE(o->find("menu: tapped multiBtn\nlobby: "), std::string::npos) << *o;
        EXPECT_NE(o->find("oppNameLabel \"opponent\""), std::string::npos) << *o;
        EXPECT_NE(o->find("play starts, 12 tiles"), std::string::npos) << *o;
        // The other side's turn records take tiles off his mini board.
        EXPECT_NE(o->find("opponent's mini board: 12 tiles"), std::string::npos) << *o;
        EXPECT_GT(countOf(*o, "opponent's mini board: "), 2) << *o;
    }
    // The end exchange: one win and one loss, each booked once.
    EXPECT_EQ(valueOf(ao, "result"), "won") << ao << bo;
    EXPECT_EQ(valueOf(bo, "result"), "lost") << ao << bo;
    EXPECT_NE(ao.find("result screen: win panel"), std::string::npos) << ao;
    EXPECT_NE(valueOf(ao, "progress now").find("wins 1, losses 0"), std::string::npos) << ao;
    EXPECT_NE(valueOf(bo, "progress now").find("wins 0, losses 1"), std::string::npos) << bo;
    // What the winner's mini board showed of the loser is what the loser had left, except the
    // last pair when the game ended while it was still in flight.
    const int shown = std::atoi(valueOf(ao, "opponent tiles left").c_str());
    const int left = std::atoi(valueOf(bo, "tiles left").c_str());
    EXPECT_GE(shown - left, 0) << ao << bo;
    EXPECT_LE(shown - left, 2) << ao << bo;
    for (const std::string* o : {&ao, &bo}) EXPECT_NE(o->find("menu shown after the result"), std::string::npos) << *o;
    EXPECT_EQ(relay.wait(30), 0) << readAll(path("relay.err"));  // the relay leaves on its own
}

// Versus against the computer through the menu's lobby: alone in a room of the realtime service
// (the relay) for 15 s, the lobby shows a made-up opponent and the game starts against it.
TEST_F(HostRuns, VersusAgainstTheComputerThroughTheLobby) {
    Child relay({RT_RELAY_EXE, "--port", "0", "--idle-exit", "20", "--max-lifetime", "120"}, path("relay.out"),
                path("relay.err"));
    const std::string listening = relayAddress();
    ASSERT_FALSE(listening.empty()) << readAll(path("relay.err"));
    RunResult r = run({"--writable", path("w"), "--realtime", "tcp://" + listening, "play", "mahjong", "--mode",
                       "versus", "--ai"},
                      110);
    EXPECT_NE(r.out.find("menu: tapped multiBtn\nlobby: "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("oppNameLabel \""), std::string::npos) << r.out;  // the computer's name in the lobby
    EXPECT_NE(r.out.find("play starts, "), std::string::npos) << r.out;
    const std::string outcome = valueOf(r.out, "result");
    EXPECT_TRUE(outcome == "won" || outcome == "lost" || outcome == "draw") << r.out;
    EXPECT_FALSE(valueOf(r.out, "opponent tiles left").empty()) << r.out;
    EXPECT_NE(r.out.find("result screen: tapped multiMenuBtn\nmenu shown after the result"), std::string::npos)
        << r.out;
    // Exit 0, or 1 in a strict build while the lobby's country flags are missing from the sheets.
    if (r.code != 0) {
        EXPECT_EQ(r.code, 1) << r.err;
        std::istringstream lines(r.err.substr(r.err.find("platform diagnostics")));
        std::string line;
        std::getline(lines, line);
        while (std::getline(lines, line))
            EXPECT_EQ(line.rfind("[frame] sprite frame not found: country/", 0), 0u) << line;
    }
}

// An opponent who dies (killed) or is stopped with Ctrl-C leaves the room: the other host ends
// its game as won within seconds, as the game does when the opponent leaves; the stopped one
// says so and exits 130.
TEST_F(HostRuns, VersusEndsWhenTheOpponentDiesOrIsInterrupted) {
    const std::string assets = smallVersusAssets(60);
    Child relay({RT_RELAY_EXE, "--port", "0", "--idle-exit", "20", "--max-lifetime", "120"}, path("relay.out"),
                path("relay.err"));
    const std::string listening = relayAddress();
    ASSERT_FALSE(listening.empty()) << readAll(path("relay.err"));
    auto host = [&](const std::string& name) {
        return std::vector<std::string>{GAME_HOST_EXE, "--assets", assets, "--writable", path(name), "--seconds", "120",
                                        "play", "mahjong", "--mode", "versus", "--stage", "1", "--relay", listening};
    };
    for (int sig : {SIGKILL, SIGINT}) {
        const std::string n = std::to_string(sig);
        Child a(host("wa" + n), path("a" + n + ".out"), path("a" + n + ".err"));
        Child b(host("wb" + n), path("b" + n + ".out"), path("b" + n + ".err"));
        // Both in play and a few moves made.
        bool playing = false;
        for (int i = 0; i < 1500 && !playing; ++i) {
            playing = countOf(a.out(), "\nmove ") >= 2 && countOf(b.out(), "\nmove ") >= 2;
            if (!playing) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ASSERT_TRUE(playing) << a.err() << b.err();
        b.signal(sig);
        const auto start = std::chrono::steady_clock::now();
        const int ca = a.wait(30);
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const std::string ao = a.out();
        EXPECT_EQ(ca, 0) << a.err() << ao;
        EXPECT_LT(took, 5.0);
        EXPECT_NE(ao.find("popup oppOutPop: "), std::string::npos) << ao;
        EXPECT_EQ(valueOf(ao, "result"), "won") << ao;
        EXPECT_NE(valueOf(ao, "progress now").find("wins 1, losses 0"), std::string::npos) << ao;
        const int cb = b.wait(30);
        if (sig == SIGINT) {
            EXPECT_EQ(cb, 130) << b.err();
            EXPECT_NE(b.err().find("interrupted after"), std::string::npos) << b.err();
            EXPECT_NE(b.err().find("left the versus room"), std::string::npos) << b.err();
        } else {
            EXPECT_EQ(cb, 128 + SIGKILL);
        }
    }
}

// The README's pictures: `--until result` ends a play run on its result screen (its menu
// button untouched), and the same command on a fresh data folder paints the same picture again.
TEST_F(HostRuns, UntilResultEndsOnTheResultScreenAndItsPictureIsMadeAgain) {
    for (const char* game : {"mahjong", "shisen"}) {
        SCOPED_TRACE(game);
        std::string picture[2];
        for (int i = 0; i < 2; ++i) {
            const std::string w = path(std::string(game) + std::to_string(i)), png = w + ".png";
            RunResult r = run({"--writable", w, "--snapshot", png, "--until", "result", "play", game});
            ASSERT_EQ(r.code, 0) << r.err;
            EXPECT_NE(r.out.find("result screen: the run ends here (--until result)"), std::string::npos) << r.out;
            EXPECT_EQ(r.out.find("result screen: tapped"), std::string::npos) << r.out;
            EXPECT_EQ(r.out.find("menu shown after the result"), std::string::npos) << r.out;
            picture[i] = readAll(png);
            EXPECT_EQ(pngSize(png), std::make_pair(720, 1280));
        }
        EXPECT_FALSE(picture[0].empty());
        EXPECT_TRUE(picture[0] == picture[1]) << "two runs on fresh folders painted different result screens";
    }
    RunResult boot = run({"--writable", path("b"), "--until", "result"});
    EXPECT_EQ(boot.code, 2);
    EXPECT_NE(boot.err.find("--until result belongs to a play run"), std::string::npos) << boot.err;
}

}  // namespace
