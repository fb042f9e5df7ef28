// Whole runs of the game_host program: games played to their end, the refusals of bad input,
// and a versus game between two hosts through the relay on loopback.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <map>
#include <tuple>
#include <vector>

#include "core/AppManager.h"
#include "core/SaveData_mh.h"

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

// A board print as its cells: (floor letter, row, column) -> kind; Shisen-sho prints have the
// one floor 'a'. Grids are read by their row and column numbers.
using Cells = std::map<std::tuple<char, int, int>, int>;
Cells boardCells(const std::string& print, bool mahjong) {
    Cells cells;
    std::istringstream in(print);
    std::string line;
    char floor = 'a';
    std::vector<int> columns;
    const size_t width = mahjong ? 4 : 3;
    while (std::getline(in, line)) {
        if (line.rfind("floor ", 0) == 0) {
            floor = line[6];
            columns.clear();
            continue;
        }
        if (columns.empty()) {  // the column numbers
            std::istringstream head(line);
            int c;
            while (head >> c) columns.push_back(c);
            continue;
        }
        const int row = std::atoi(line.substr(0, mahjong ? 4 : 3).c_str());
        for (size_t i = 0; i < columns.size(); ++i) {
            const size_t at = (mahjong ? 4 : 3) + i * width;
            if (at + 3 > line.size()) break;
            const std::string cell = line.substr(at, width);
            const std::string kind = mahjong ? cell.substr(0, 2) : cell.substr(1, 2);
            if (std::isdigit(static_cast<unsigned char>(kind[0])) && std::isdigit(static_cast<unsigned char>(kind[1]))) {
                cells[{floor, row, columns[i]}] = std::atoi(kind.c_str());
            }
        }
    }
    return cells;
}

// The board prints of a play run in order: the one at the start, then one after each move.
std::vector<std::string> boardPrints(const std::string& out) {
    std::vector<std::string> prints;
    std::istringstream in(out);
    std::string line, current;
    bool inBoard = false;
    while (std::getline(in, line)) {
        const bool head = line.rfind("play starts, ", 0) == 0 || line.rfind("move ", 0) == 0;
        const bool grid = !line.empty() && (line[0] == ' ' || line.rfind("floor ", 0) == 0);
        if (inBoard && !grid) {
            prints.push_back(current);
            inBoard = false;
        }
        if (head) {
            inBoard = true;
            current.clear();
        } else if (inBoard) {
            current += line + "\n";
        }
    }
    if (inBoard) prints.push_back(current);
    return prints;
}

// Tiles in the first board print of a play run, against the count the run announced.
std::pair<int, int> firstBoardTiles(const std::string& out, bool mahjong) {
    std::smatch m;
    if (!std::regex_search(out, m, std::regex("play starts, ([0-9]+) tiles\n"))) return {-1, -1};
    const std::vector<std::string> prints = boardPrints(out);
    if (prints.empty()) return {std::atoi(m[1].str().c_str()), -1};
    return {std::atoi(m[1].str().c_str()), static_cast<int>(boardCells(prints.front(), mahjong).size())};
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

// The gold at the end of a progress line ("..., gold 125"), -1 without one.
long long goldOf(const std::string& line) {
    const size_t p = line.rfind(", gold ");
    return p == std::string::npos ? -1 : std::atoll(line.c_str() + p + 7);
}

// The changes of the gold a run printed after its "saved progress" line, summed; and the lines
// that name no screen.
std::pair<long long, int> goldChanges(const std::string& out) {
    long long sum = 0;
    int unnamed = 0;
    std::istringstream in(out.substr(out.find("\nsaved progress: ")));
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("gold ", 0) != 0) continue;
        sum += std::atoll(line.c_str() + 5);
        unnamed += line.find("no screen shows") != std::string::npos ? 1 : 0;
    }
    return {sum, unnamed};
}

// Sets the gold and the shuffle stock in the data folder's Mahjong save, through the game's
// own model and scramble.
void setSavedGold(const std::string& dir, float gold) {
    const std::string file = dir + "/tnsave0.sav";
    std::string raw = readAll(file);
    std::vector<char> text(raw.begin(), raw.end());
    text.push_back(0);
    AppManager::decBytes(text.data(), static_cast<int>(raw.size()));
    SaveData_mh model;
    ASSERT_TRUE(model.setData(text.data())) << file;
    model.setAppData(0, 1, gold);
    model.setAppData(0, 3, 0);
    std::string out = model.toJsonStr();
    AppManager::encBytes(&out[0], static_cast<int>(out.size()));
    std::ofstream(file, std::ios::binary | std::ios::trunc) << out;
}

// Stage games go through the launch, the menu's stage button, the play screen and back to the
// menu; the arcade and versus against the computer through their menu buttons. Each run prints
// what its result screen shows, the progress its mode books, read back from the files, and
// every change of the gold between the two with its screen, so that before + changes = after.
// The board prints keep the whole board's shape with numbered rows and columns, and every move
// names cells of the print before it that hold the pair's kind.
TEST_F(HostRuns, PlayRunsPrintTheirResultTheirProgressAndTheirGold) {
    struct Case {
        const char* game;
        const char* mode;
        const char* extra;
        const char* header;    // the run's heading line
        const char* progress;  // the start of its progress lines
    };
    const Case cases[] = {{"mahjong", "stage", nullptr, "mahjong stage 1", "stage 1: stars "},
                          {"shisen", "stage", nullptr, "shisen stage 1", "stage 1: stars "},
                          {"mahjong", "arcade", nullptr, "mahjong arcade", "arcade best score "},
                          {"mahjong", "versus", "--ai", "mahjong versus", "versus wins "}};
    bool first = true;
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--writable", path("w"), "play", c.game, "--mode", c.mode};
        if (c.extra) args.push_back(c.extra);
        RunResult r = run(args);
        const std::string what = std::string(c.game) + " " + c.mode;
        ASSERT_EQ(r.code, 0) << what << "\n" << r.err;
        EXPECT_EQ(r.err.find("diagnostics"), std::string::npos) << what << "\n" << r.err;
        const bool mahjong = std::string(c.game) == "mahjong", stage = std::string(c.mode) == "stage";
        EXPECT_NE(r.out.find("\n" + std::string(c.header) + "\nsaved progress: "), std::string::npos) << r.out;
        // The progress of the mode, never an unrelated stage's record.
        const std::string before = valueOf(r.out, "saved progress"), after = valueOf(r.out, "progress now");
        EXPECT_EQ(before.rfind(c.progress, 0), 0u) << what << ": " << before;
        EXPECT_EQ(after.rfind(c.progress, 0), 0u) << what << ": " << after;
        // The day's gift is printed with its panel's amount, before the progress line that holds it.
        if (first) {
            EXPECT_NE(r.out.find("gold +20: dayGiftPop (dayGiftLabel \"20\")"), std::string::npos) << r.out;
            EXPECT_LT(r.out.find("gold +20: "), r.out.find("saved progress: ")) << r.out;
            EXPECT_EQ(goldOf(before), 120) << before;
        }
        first = false;
        const auto changes = goldChanges(r.out);
        EXPECT_EQ(goldOf(before) + changes.first, goldOf(after)) << what << "\n" << r.out;
        EXPECT_EQ(changes.second, 0) << what << "\n" << r.out;
        // What the result screen shows: stars on a stage's, a score on the arcade's, neither on
        // the versus panel.
        const std::string stars = valueOf(r.out, "stars"), score = valueOf(r.out, "score");
        EXPECT_EQ(!stars.empty(), stage) << what << "\n" << r.out;
        EXPECT_EQ(!score.empty(), std::string(c.mode) == "arcade") << what << "\n" << r.out;
        const int pairs = std::atoi(valueOf(r.out, "pairs tapped").c_str());
        EXPECT_GT(pairs, 0) << what;
        // One board print at the start and one after every move, all of one shape.
        const std::vector<std::string> prints = boardPrints(r.out);
        ASSERT_EQ(static_cast<int>(prints.size()), pairs + 1) << what;
        const auto tiles = firstBoardTiles(r.out, mahjong);
        EXPECT_GT(tiles.first, 0) << what;
        EXPECT_EQ(tiles.second, tiles.first) << what << "\n" << r.out.substr(0, 3000);
        if (std::string(c.mode) != "arcade") {  // the arcade's next board has a shape of its own
            for (const std::string& p : prints) {
                EXPECT_EQ(std::count(p.begin(), p.end(), '\n'), std::count(prints[0].begin(), prints[0].end(), '\n'))
                    << what << "\n" << p;
            }
        }
        // Each move's cells, in the names of the prints: the print before it shows the kind there.
        const std::regex move(mahjong ? "move ([0-9]+): pair ([0-9]+) at floor ([a-h]) r([0-9]+) c([0-9]+) \\+ floor ([a-h]) "
                                        "r([0-9]+) c([0-9]+)"
                                      : "move ([0-9]+): pair ([0-9]+) at ()r([0-9]+) c([0-9]+) \\+ ()r([0-9]+) c([0-9]+)");
        int checked = 0;
        for (auto it = std::sregex_iterator(r.out.begin(), r.out.end(), move); it != std::sregex_iterator(); ++it) {
            const std::smatch& m = *it;
            const int n = std::atoi(m[1].str().c_str()), kind = std::atoi(m[2].str().c_str());
            const Cells cells = boardCells(prints[static_cast<size_t>(n - 1)], mahjong);
            for (int k : {3, 6}) {
                const char floor = m[k].str().empty() ? 'a' : m[k].str()[0];
                const auto cell = cells.find({floor, std::atoi(m[k + 1].str().c_str()), std::atoi(m[k + 2].str().c_str())});
                ASSERT_NE(cell, cells.end()) << what << " " << m[0];
                EXPECT_EQ(cell->second, kind) << what << " " << m[0];
            }
            ++checked;
        }
        EXPECT_EQ(checked, pairs) << what;
        const std::string outcome = valueOf(r.out, "result");
        if (stage) {
            EXPECT_EQ(outcome, "won") << what;
            EXPECT_EQ(valueOf(r.out, "tiles left"), "0") << what;
            EXPECT_EQ(stars, "3") << what;
            // The launch's menu, its stage button, the screen, and the menu again after the result.
            EXPECT_NE(r.out.find("menu shown after the launch"), std::string::npos) << r.out;
            EXPECT_NE(r.out.find("menu: tapped stage 1\nplay screen shown"), std::string::npos) << r.out;
            // The result screen read and left by its menu button.
            EXPECT_NE(r.out.find("result screen: stars 3, resultGoldLabel "), std::string::npos) << r.out;
            EXPECT_NE(r.out.find("result screen: tapped resultMenuBtn\nmenu shown after the result"), std::string::npos)
                << r.out;
            EXPECT_EQ(after.rfind("stage 1: stars 3, cleared yes, next stage open, gold ", 0), 0u) << after;
            // The screen saves at its construction, after the bookkeeping and on its way out.
            EXPECT_GE(std::atoi(valueOf(r.out, "save requests").c_str()), 2) << what;
        } else if (std::string(c.mode) == "arcade") {
            // The score as the result screen shows it is the best score booked.
            std::string digits;
            for (char ch : score) if (std::isdigit(static_cast<unsigned char>(ch))) digits += ch;
            EXPECT_EQ(after.rfind("arcade best score " + digits + ", gold ", 0), 0u) << score << " / " << after;
            EXPECT_TRUE(std::regex_search(r.out, std::regex("\ngold \\+[0-9]+: the result screen's arcadeGainLabel \"\\+[0-9]+\"")))
                << r.out;
        } else {
            EXPECT_TRUE(outcome == "won" || outcome == "lost") << what;
            EXPECT_FALSE(valueOf(r.out, "opponent tiles left").empty()) << what;
            EXPECT_NE(r.out.find("menu: tapped multiBtn\nlobby: "), std::string::npos) << r.out;
            EXPECT_NE(r.out.find("opponent's mini board: "), std::string::npos) << r.out;
            EXPECT_NE(r.out.find("result screen: " + std::string(outcome == "won" ? "win" : "lose") + " panel"),
                      std::string::npos) << r.out;
            EXPECT_NE(r.out.find("menu shown after the result"), std::string::npos) << r.out;
            EXPECT_EQ(after, outcome == "won" ? "versus wins 1, losses 0, gold " + std::to_string(goldOf(after))
                                              : "versus wins 0, losses 1, gold " + std::to_string(goldOf(after)));
        }
    }
    // A stage the saved progress has not opened is not started by the menu.
    // Stage 40 lies past the part of the map shown first: the map is dragged to it.
    RunResult locked = run({"--writable", path("fresh"), "play", "mahjong", "--stage", "40"});
    EXPECT_EQ(locked.code, 1) << locked.err;
    EXPECT_NE(locked.err.find("stage 40 is locked in the saved progress"), std::string::npos) << locked.err;
    // The map holds no button past its last stage, and no progress is printed for one.
    RunResult none = run({"--writable", path("fresh"), "play", "shisen", "--stage", "90000"});
    EXPECT_EQ(none.code, 1) << none.err;
    EXPECT_NE(none.err.find("has no button for stage 90000"), std::string::npos) << none.err;
    EXPECT_EQ(none.out.find("saved progress"), std::string::npos) << none.out;
}

// Stage games book into the data folder's saves; a later run loads them. A damaged Mahjong
// file starts that game afresh and leaves the Shisen-sho progress as it was; a damaged settings
// file is named as a damaged save is.
TEST_F(HostRuns, StageProgressIsSavedAndLoadedByTheNextRun) {
    const std::string w = path("w");
    auto play = [&](const char* game) {
        RunResult r = run({"--writable", w, "play", game, "--stage", "1"});
        EXPECT_EQ(r.code, 0) << game << "\n" << r.err;
        EXPECT_EQ(r.err.find("diagnostics"), std::string::npos) << r.err;
        return r;
    };
    const std::string fresh = "stage 1: stars 0, cleared no, next stage locked, gold ";
    std::string after[2];
    const char* games[] = {"mahjong", "shisen"};
    for (int g = 0; g < 2; ++g) {
        RunResult first = play(games[g]);
        // The gold is shared: the Shisen-sho game starts with what the Mahjong games earned.
        const std::string before = valueOf(first.out, "saved progress");
        EXPECT_EQ(before.rfind(fresh, 0), 0u) << before;
        if (g == 0) {
            EXPECT_EQ(before, fresh + "120");  // 100 and the day's gift
        }
        ASSERT_EQ(valueOf(first.out, "result"), "won") << first.out;
        EXPECT_GE(std::atoi(valueOf(first.out, "save requests").c_str()), 2);
        after[g] = valueOf(first.out, "progress now");
        const std::string stars = valueOf(first.out, "stars");
        EXPECT_NE(stars, "0");
        // The gold booked is the gold the result screen showed.
        std::smatch gold;
        ASSERT_TRUE(std::regex_search(first.out, gold, std::regex("resultGoldLabel \"([0-9]+)\""))) << first.out;
        EXPECT_EQ(after[g], "stage 1: stars " + stars + ", cleared yes, next stage open, gold " + gold[1].str())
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
    EXPECT_EQ(valueOf(damaged.out, "saved progress").rfind(fresh, 0), 0u) << damaged.out;
    // The game's silent replacement is named on stderr, file by file.
    EXPECT_NE(damaged.err.find("tnsave0.sav' could not be read; the game built fresh progress"), std::string::npos)
        << damaged.err;
    EXPECT_EQ(damaged.err.find("scsave.sav' cannot"), std::string::npos) << damaged.err;
    RunResult kept = play("shisen");
    // The Shisen-sho stages are kept; the gold, held by the Mahjong file, started afresh.
    auto stagePart = [](const std::string& line) { return line.substr(0, line.find(", gold ")); };
    EXPECT_EQ(stagePart(valueOf(kept.out, "saved progress")), stagePart(after[1]));
    EXPECT_EQ(kept.err.find("could not be read"), std::string::npos) << kept.err;

    // Settings the store cannot read: named on stderr with the file, as a damaged save is.
    write("w/settings.kvs", "\x01garbage\nnot settings");
    RunResult settings = run({"--writable", w, "play", "shisen", "--stage", "1"});
    EXPECT_NE(settings.err.find("game_host: settings file '" + w + "/settings.kvs' could not be read"),
              std::string::npos) << settings.err;
}

// A save that does not reach the files (here each progress file's temporary copy cannot be
// made, as on a full or read-only disk) is not reported as booked: "progress now" is what the
// files hold, stderr says the progress was not saved, and the run exits 9. The next run shows
// the old progress.
TEST_F(HostRuns, ProgressThatWasNotSavedIsReported) {
    const std::string w = path("w");
    for (const char* game : {"mahjong", "shisen"}) {
        ASSERT_EQ(run({"--writable", w, "play", game, "--stage", "1"}).code, 0) << game;
        fs::create_directories(w + "/tnsave0.sav.tmp");
        fs::create_directories(w + "/scsave.sav.tmp");
        RunResult r = run({"--writable", w, "play", game, "--stage", "2"});
        EXPECT_EQ(r.code, 9) << game << "\n" << r.err;
        EXPECT_EQ(valueOf(r.out, "result"), "won") << r.out;
        EXPECT_EQ(valueOf(r.out, "progress now").rfind("stage 2: stars 0, cleared no, ", 0), 0u) << r.out;
        EXPECT_NE(r.err.find("game_host: the progress was not saved: the game holds \"stage 2: stars 3, cleared yes"),
                  std::string::npos) << r.err;
        fs::remove_all(w + "/tnsave0.sav.tmp");
        fs::remove_all(w + "/scsave.sav.tmp");
        RunResult next = run({"--writable", w, "play", game, "--stage", "2"});
        EXPECT_EQ(next.code, 0) << next.err;
        EXPECT_EQ(valueOf(next.out, "saved progress").rfind("stage 2: stars 0, cleared no, ", 0), 0u) << next.out;
    }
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

// The continue offers of both games taken on the buttons the screen shows: gold (its price
// read off the button and paid) and a video (the game goes on when its reward comes). Shisen-sho
// stage 7 runs out of pairs under the hint's play; the Mahjong arcade on a board of towers does.
TEST_F(HostRuns, ContinueOffersAreTakenWithGoldOrAVideo) {
    // Mahjong: eight-floor towers deal some kinds four times, so a pair taken from the wrong
    // towers leaves none.
    const fs::path real = fs::path(std::getenv("GAME_SOURCE_DIR")) / "assets";
    const fs::path root = path("towers");
    fs::create_directories(root / "raw");
    for (const auto& e : fs::directory_iterator(real))
        if (e.path().filename() != "raw") fs::create_symlink(e.path(), root / e.path().filename());
    for (const auto& e : fs::directory_iterator(real / "raw"))
        if (e.path().filename() != "mh_stage_a_all.dat") fs::create_symlink(e.path(), root / "raw" / e.path().filename());
    std::vector<unsigned char> bytes;
    auto put = [&bytes](unsigned v, int n) {
        for (int i = n - 1; i >= 0; --i) bytes.push_back(static_cast<unsigned char>(v >> (8 * i)));
    };
    std::vector<unsigned> slots;
    for (int t = 0; t < 18; ++t)
        for (unsigned f = 0; f < 8; ++f) slots.push_back(f << 12 | static_cast<unsigned>((t / 4) * 4) << 6 | (t % 4) * 4);
    const int boards = 10;
    const unsigned record = 12 + 2 * static_cast<unsigned>(slots.size());
    put(boards, 4);
    for (int i = 0; i < 16; ++i) bytes.push_back(0);
    for (int b = 0; b < boards; ++b) put(record * static_cast<unsigned>(b), 4);
    for (int b = 0; b < boards; ++b) {
        put(static_cast<unsigned>(b), 2);
        put(static_cast<unsigned>(slots.size()), 2);
        for (int e = 0; e < 4; ++e) put(0, 2);
        for (unsigned v : slots) put(v, 2);
    }
    std::ofstream((root / "raw" / "mh_stage_a_all.dat").string(), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));

    // Shisen-sho stage 7 is opened by the six before it.
    const std::string ss = path("ss");
    for (int stage = 1; stage <= 6; ++stage) {
        RunResult r = run({"--writable", ss, "play", "shisen", "--stage", std::to_string(stage)});
        ASSERT_EQ(r.code, 0) << stage << "\n" << r.err;
        // The fifth clear fills the result's reward gauge past 150: its bonus is paid and printed.
        if (stage == 5) {
            EXPECT_NE(r.out.find("gold +100: the result screen's reward gauge"), std::string::npos) << r.out;
        }
    }
    struct Case {
        const char* game;
        const char* how;
        const char* button;
    };
    const Case cases[] = {{"mahjong", "gold", "continueByGold"},
                          {"mahjong", "video", "continueVideoBtn"},
                          {"shisen", "gold", "continueBtn"},
                          {"shisen", "video", "videoContinueBtn"}};
    for (const Case& c : cases) {
        const bool mahjong = std::string(c.game) == "mahjong";
        const std::string w = path(std::string("w-") + c.game + "-" + c.how);
        fs::create_directories(w);
        for (const char* name : {"tnsi.sav", "tnsave0.sav", "scsave.sav", "settings.kvs"})
            if (mahjong ? false : fs::exists(ss + "/" + name)) fs::copy_file(ss + "/" + name, w + "/" + name);
        if (mahjong) {
            ASSERT_EQ(run({"--writable", w, "--seconds", "6"}).code, 0);  // a first launch's saves
        }
        setSavedGold(w, 5000);
        std::vector<std::string> args = {"--writable", w};
        if (mahjong) {
            args.insert(args.end(), {"--assets", root.string(), "play", "mahjong", "--mode", "arcade"});
        } else {
            args.insert(args.end(), {"play", "shisen", "--stage", "7"});
        }
        args.insert(args.end(), {"--continue", c.how});
        RunResult r = run(args);
        const std::string what = std::string(c.game) + " " + c.how;
        ASSERT_EQ(r.code, 0) << what << "\n" << r.err;
        EXPECT_NE(r.out.find("no pair left: tapped " + std::string(c.button) + "\n"), std::string::npos)
            << what << "\n" << r.out;
        EXPECT_EQ(r.out.find("shows no button to continue"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("\nplay goes on, "), std::string::npos) << what << "\n" << r.out;
        if (std::string(c.how) == "gold") {
            EXPECT_NE(r.out.find(std::string(c.button) + " asks \"1000\" gold"), std::string::npos) << r.out;
            EXPECT_NE(r.out.find("gold -1000: the offer's " + std::string(c.button) + " (price \"1000\")"),
                      std::string::npos) << r.out;
        }
        const auto changes = goldChanges(r.out);
        EXPECT_EQ(goldOf(valueOf(r.out, "saved progress")) + changes.first, goldOf(valueOf(r.out, "progress now")))
            << what << "\n" << r.out;
        EXPECT_EQ(changes.second, 0) << r.out;
    }
}

// One host at a time on a data folder: a second one is refused at once with its own exit code
// and the first host's process named; once the first has gone, the folder is free again.
TEST_F(HostRuns, ASecondHostOnADataFolderIsRefused) {
    const std::string w = path("w");
    Child first({GAME_HOST_EXE, "--writable", w, "--pace", "realtime", "--seconds", "60"}, path("first.out"),
                path("first.err"));
    bool up = false;
    for (int i = 0; i < 1500 && !up; ++i) {
        up = readAll(path("first.out")).find("scene ") != std::string::npos;
        if (!up) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(up) << readAll(path("first.err"));
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--writable", w, "play", "mahjong"}, std::vector<std::string>{"--writable", w}}) {
        RunResult second = run(args, 30);
        EXPECT_EQ(second.code, 10) << second.err;
        EXPECT_NE(second.err.find("is in use by another game_host (process "), std::string::npos) << second.err;
        EXPECT_NE(second.err.find("each host needs its own --writable folder"), std::string::npos) << second.err;
    }
    first.signal(SIGINT);
    EXPECT_EQ(first.wait(30), 130);
    RunResult after = run({"--writable", w, "play", "mahjong"});
    EXPECT_EQ(after.code, 0) << after.err;
}

// scripts/run.sh takes the relative paths of its arguments from the caller's folder, not the
// checkout's: the script runs from a copy of the checkout whose build step is a stand-in, and
// the host it calls is this build's.
TEST_F(HostRuns, RunScriptTakesRelativePathsFromTheCallersFolder) {
    const std::string source = std::getenv("GAME_SOURCE_DIR");
    const std::string checkout = path("checkout"), caller = path("caller"), bin = path("bin");
    for (const std::string& d : {checkout + "/scripts", checkout + "/build/host", caller + "/in", bin})
        fs::create_directories(d);
    fs::copy_file(source + "/scripts/run.sh", checkout + "/scripts/run.sh");
    write("checkout/scripts/install-deps.sh", "#!/bin/sh\nexit 0\n");
    write("bin/cmake", "#!/bin/sh\nexit 0\n");
    for (const std::string& f : {checkout + "/scripts/install-deps.sh", bin + "/cmake"})
        fs::permissions(f, fs::perms::owner_all, fs::perm_options::add);
    fs::create_symlink(GAME_HOST_EXE, checkout + "/build/host/game_host");
    write("caller/in/quit.jsonl", "{\"t\": 2.0, \"quit\": true}\n");
    write("caller/in/config.json", "{}");
    const std::string command = "cd '" + caller + "' && PATH='" + bin + "':$PATH exec bash '" + checkout +
                                "/scripts/run.sh' --writable data --snapshot end.png --snapshots shots --every 1 "
                                "--script in/quit.jsonl --config in/config.json play mahjong";
    Child c({"/bin/sh", "-c", command}, path("script.out"), path("script.err"));
    EXPECT_EQ(c.wait(120), 1) << c.err();  // stopped by the script before the game's end
    for (const char* made : {"data/tnsave0.sav", "end.png", "shots/shot-000001.png"}) {
        EXPECT_TRUE(fs::exists(caller + "/" + made)) << made << "\n" << c.err();
        EXPECT_FALSE(fs::exists(checkout + "/" + made)) << made;
    }
    EXPECT_NE(c.out().find("script line 1"), std::string::npos) << c.out();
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
        // A realtime service is asked first too, as the relay is.
        {{"--writable", w, "--realtime", "tcp://127.0.0.1:1", "play", "mahjong", "--mode", "versus", "--ai"}, 7,
         "no realtime service at tcp://127.0.0.1:1"},
        // Extras in the order given.
        {{"play", "mahjong", "first", "second"}, 2, "not expected: first second"},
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
    EXPECT_NE(help.out.find("9 the progress was not saved"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("10 the data folder is in use by another host"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("\"07a*\""), std::string::npos);  // the board legend
    EXPECT_EQ(countOf(help.out, "usage"), 1) << help.out;     // one usage block
    EXPECT_EQ(countOf(help.out, "Usage"), 0) << help.out;
    RunResult playHelp = run({"play", "--help"});
    EXPECT_EQ(playHelp.code, 0);
    EXPECT_EQ(playHelp.out.rfind("usage: game_host [options] play mahjong|shisen", 0), 0u) << playHelp.out;
    EXPECT_EQ(playHelp.out.find("boot the game"), std::string::npos) << playHelp.out;
    EXPECT_NE(playHelp.out.find("--continue gold|video"), std::string::npos) << playHelp.out;
    // The scripts print their usage and stop; the relay names an unknown last option as unknown.
    const std::string source = std::getenv("GAME_SOURCE_DIR");
    for (const char* script : {"test.sh", "fuzz.sh"}) {
        Child s({"/bin/bash", source + "/scripts/" + script, "--help"}, path("s.out"), path("s.err"));
        EXPECT_EQ(s.wait(20), 0) << script << "\n" << s.err();
        EXPECT_EQ(s.out().rfind(std::string("usage: scripts/") + script, 0), 0u) << s.out();
        EXPECT_NE(s.out().find("JOBS=N"), std::string::npos) << s.out();
    }
    Child fuzzBad({"/bin/bash", source + "/scripts/fuzz.sh", "soon"}, path("f.out"), path("f.err"));
    EXPECT_EQ(fuzzBad.wait(20), 2) << fuzzBad.err();
    Child relayBad({RT_RELAY_EXE, "--port", "0", "--bogus"}, path("rb.out"), path("rb.err"));
    EXPECT_EQ(relayBad.wait(10), 2);
    EXPECT_NE(relayBad.err().find("unknown option --bogus"), std::string::npos) << relayBad.err();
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
    // The scenes the launch passed and the script's taps, as they came.
    const std::string tree = past.out.substr(past.out.find("--- node tree"));
    EXPECT_EQ(tree.find("AgreeScene"), std::string::npos) << past.out;
    EXPECT_NE(tree.find("MenuScene"), std::string::npos) << past.out;
    size_t at = 0;
    for (const char* step : {"scene AgreeScene\n", "script line 1: tap at (46, 724)", "script line 3: tap at (360, 148)",
                             "scene Logo\n", "scene MenuScene\n"}) {
        at = past.out.find(step, at);
        ASSERT_NE(at, std::string::npos) << step << "\n" << past.out;
    }
    // A Korean play on a new folder: the agreement waits, and the run says so and names the script.
    RunResult koPlay = run({"--writable", path("k3"), "--profile", "ko", "play", "mahjong"});
    EXPECT_EQ(koPlay.code, 1) << koPlay.err;
    EXPECT_NE(koPlay.err.find("the agreement screen is waiting"), std::string::npos) << koPlay.err;
    EXPECT_NE(koPlay.err.find("host/scripts/agree_ko.jsonl"), std::string::npos) << koPlay.err;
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
