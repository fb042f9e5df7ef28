/*
 * Runs the game without a device by setting up the engine's singletons for one data folder and
 * then stepping them on a simulated clock. setUp() comes first; the caller then repeats frame()
 * until shouldStop(), calls finishRun() while the scene still exists, and ends with tearDown().
 * Host time, advanced by each completed frame, decides when script events, the picture series, the
 * tree dump and the time limit are due. Wall time only paces the loop, the window and the progress
 * lines. Input from the window and from the script meets in touches() and key(), which feed the
 * engine's dispatcher.
 */
#include "host/Host.h"

#include <json/json.h>

#include <fcntl.h>
#include <netdb.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <ostream>
#include <sstream>
#include <thread>

#include "engine/Application.h"
#include "engine/Director.h"
#include "engine/FileService.h"
#include "engine/JsonParse.h"
#include "engine/KeyValueStore.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Layer.h"
#include "engine/View.h"
#include "host/HostSaves.h"
#include "host/HostWindow.h"
#include "host/picture/Picture.h"
#include "http/Client.h"
#include "javabridge/JavaSide.h"
#include "javabridge/Natives.h"
#include "realtime/Standin.h"

#ifndef GAME_HOST_DEFAULT_ASSETS
// Used when the options name no asset folder. A build may define its own value; this one is
// relative, so it depends on the current directory.
#define GAME_HOST_DEFAULT_ASSETS "assets"
#endif

namespace fs = std::filesystem;

namespace host {

namespace {

// Taken from the steady clock, so only differences between two readings mean anything, and a
// change of the system time does not disturb pacing.
int64_t wallMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// An empty string stays empty; adding a slash would turn "no folder" into the file system root.
std::string withSlash(std::string s) {
    if (!s.empty() && s.back() != '/') s += '/';
    return s;
}

// Writes one line for the node, then its children one level deeper, so a parent stands above its
// subtree.
void dumpNode(engine::Node* n, int depth, std::ostringstream& os) {
    char buf[256];
    // The width depth * 2 applied to an empty string makes the indent: depth 3 gives six spaces.
    // snprintf cuts the line at the buffer's size, so the name and description, whose length is
    // open, go through the stream instead.
    std::snprintf(buf, sizeof(buf), "%*s%s tag=%d z=%d pos=(%.1f, %.1f) scale=%.2f %s opacity=%u", depth * 2, "",
                  n->typeNameForTests().c_str(), n->getTag(), n->getLocalZOrder(), n->getPositionX(),
                  n->getPositionY(), n->getScaleX(), n->isVisible() ? "shown" : "hidden",
                  static_cast<unsigned>(n->getOpacity()));
    os << buf;
    if (!n->getName().empty()) os << " name=" << n->getName();
    std::string d = n->describeForTests();
    if (!d.empty()) os << " \"" << d << "\"";
    os << "\n";
    for (engine::Node* c : n->getChildren()) dumpNode(c, depth + 1, os);
}

// This is the type that a signal handler may write and the main flow may read; the handler does
// nothing else, since little is allowed inside one.
volatile sig_atomic_t g_interrupted = 0;

void onInterrupt(int) { g_interrupted = 1; }

// The window's input reaches the game as the platform's touches and back key.
class WindowInput : public Window::Input {
public:
    WindowInput(Host& h, bool& closed) : m_host(h), m_closed(closed) {}
    // The mouse acts as a single finger with id 0, the same id that tap() uses.
    void touch(engine::TouchPhase phase, const engine::Vec2& p) override { m_host.touches(phase, {{0, p}}); }
    void backKey(bool pressed) override { m_host.key(static_cast<int>(engine::KeyCode::BACK), pressed); }
    void closed() override { m_closed = true; }

private:
    Host& m_host;
    // Refers to the host's own flag, so closing the window is seen by the next shouldStop().
    bool& m_closed;
};

// The shown button drawn last whose box holds the design point p, by its name or else its kind
// and picture ("" when none).
std::string buttonAt(engine::Node* root, const engine::Vec2& p) {
    std::string found;
    std::function<void(engine::Node*)> visit = [&](engine::Node* n) {
        // A hidden node ends the walk here, so shown children below a hidden parent are not
        // candidates either.
        if (!n->isVisible()) return;
        const std::string type = n->typeNameForTests();
        if ((type == "TouchSprite" || type == "SpriteMenuItem" || type == "MenuItem" || type == "TouchTiledSprite") &&
            n->getWorldBoundingBox().containsPoint(p)) {
            // A later match overwrites an earlier one. With two overlapping buttons in the child
            // list, the second visited is reported; a child likewise wins over its parent.
            found = !n->getName().empty() ? n->getName() : type + " tag " + std::to_string(n->getTag());
            const std::string picture = n->describeForTests();
            if (n->getName().empty() && !picture.empty()) found += " \"" + picture + "\"";
        }
        for (engine::Node* c : n->getChildren()) visit(c);
    };
    if (root) visit(root);
    return found;
}

// The lock file of a data folder: held (flock) by the host that runs on it, with its process id.
const char* const kLockName = ".game_host.lock";

}  // namespace

// A TCP connection to the address can be opened (and is closed at once).
bool reachableTcp(const std::string& hostName, int port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // On failure there is no result list to free, so the early return leaks nothing.
    if (getaddrinfo(hostName.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return false;
    bool ok = false;
    // A name may resolve to several addresses, for example IPv6 and IPv4; each is tried in turn
    // until one connects. The connect blocks, so an address that does not answer delays the
    // caller.
    for (addrinfo* a = found; a && !ok; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype, a->ai_protocol);
        if (fd < 0) continue;
        ok = ::connect(fd, a->ai_addr, a->ai_addrlen) == 0;
        ::close(fd);
    }
    freeaddrinfo(found);
    return ok;
}

void installInterruptHandler() {
    // SIGINT and SIGTERM share the handler, but the reset to the default action happens for each
    // signal separately.
    struct sigaction sa {};
    sa.sa_handler = onInterrupt;
    sa.sa_flags = SA_RESETHAND;  // a second Ctrl-C ends the process at once
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

bool interrupted() { return g_interrupted != 0; }

// When the file cannot be opened, out keeps its old value. An empty file is a success with empty
// text, because only a real read error sets bad().
bool readFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return !in.bad();
}

Host::Host(const HostOptions& options, std::ostream& out, std::ostream& err)
    : m_options(options), m_out(out), m_err(err) {}

// The lock is closed after tearDown(), so the last settings flush still happens while this host
// owns the folder. It is also closed when setUp() failed after taking it.
Host::~Host() {
    if (m_setUp) tearDown();
    if (m_lockFd >= 0) ::close(m_lockFd);
}

// Built on first use, so a run without pictures never creates one. Snapshots and the window share
// its canvas, and each paints just before it reads.
picture::Painter& Host::painter() {
    if (!m_painter) m_painter.reset(new picture::Painter());
    return *m_painter;
}

// The steps depend on each other: folders, lock and input files come before the engine singletons
// that use them. An early return leaves m_setUp false, so tearDown() then does nothing.
int Host::setUp() {
    std::error_code ec;
    // Asset tree: a directory with the game's data files under raw/.
    std::string assets = m_options.assets.empty() ? std::string(GAME_HOST_DEFAULT_ASSETS) : m_options.assets;
    // The error_code overloads report a missing or unreadable path as false instead of throwing.
    if (!fs::is_directory(assets, ec) || !fs::is_directory(fs::path(assets) / "raw", ec)) {
        m_err << "game_host: no asset tree at '" << assets << "' (a directory with raw/ below it is needed; see --assets)\n";
        return kExitNoAssets;
    }
    // Made absolute so that a later change of directory does not matter. From /work,
    // "data/../assets" becomes "/work/assets/"; the closing slash lets file names be appended
    // directly.
    m_assets = withSlash(fs::absolute(assets, ec).lexically_normal().string());

    // Data folder: created when absent, and it must take a file.
    std::string writable = m_options.writable.empty() ? defaultWritableDir() : m_options.writable;
    if (writable.empty()) {
        m_err << "game_host: no data folder (HOME is not set; use --writable DIR)\n";
        return kExitNoWritable;
    }
    // The result is not checked here because the directory test on the next line decides, and it
    // also accepts a folder that already existed.
    fs::create_directories(writable, ec);
    bool writableOk = fs::is_directory(writable, ec);
    if (writableOk) {
        const fs::path probe = fs::path(writable) / ".game_host_probe";
        std::ofstream f(probe, std::ios::binary | std::ios::trunc);
        writableOk = static_cast<bool>(f) && static_cast<bool>(f << "ok");
        f.close();
        writableOk = writableOk && fs::remove(probe, ec);
    }
    if (!writableOk) {
        m_err << "game_host: data folder '" << writable << "' cannot be created or written (see --writable)\n";
        return kExitNoWritable;
    }
    m_writable = withSlash(fs::absolute(writable, ec).lexically_normal().string());

    // One host at a time on a data folder: two would write the same saves over each other.
    const std::string lockPath = m_writable + kLockName;
    // Opened without truncation, because the file may hold the process id of a host that is still
    // running. O_CLOEXEC keeps started programs from inheriting the descriptor and with it the
    // lock.
    m_lockFd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (m_lockFd < 0) {
        m_err << "game_host: data folder '" << writable << "' cannot be created or written (see --writable)\n";
        return kExitNoWritable;
    }
    // LOCK_NB makes a second host fail at once instead of waiting. The system drops the lock when
    // its holder ends, even after a crash, so a leftover lock file does not block the folder.
    if (::flock(m_lockFd, LOCK_EX | LOCK_NB) != 0) {
        char pid[32] = {};
        const ssize_t n = ::pread(m_lockFd, pid, sizeof pid - 1, 0);
        std::string holder = n > 0 ? std::string(pid, static_cast<size_t>(n)) : std::string();
        while (!holder.empty() && (holder.back() == '\n' || holder.back() == ' ')) holder.pop_back();
        m_err << "game_host: data folder '" << writable << "' is in use by another game_host"
              << (holder.empty() ? std::string() : " (process " + holder + ")")
              << "; each host needs its own --writable folder\n";
        ::close(m_lockFd);
        // Marks the descriptor as gone, so the destructor does not close it again.
        m_lockFd = -1;
        return kExitFolderInUse;
    }
    const std::string me = std::to_string(::getpid()) + "\n";
    // Emptied before writing: "678" and a newline put over an older "12345" and newline would
    // leave "5" behind on a second line.
    if (::ftruncate(m_lockFd, 0) != 0 || ::pwrite(m_lockFd, me.data(), me.size(), 0) < 0) {
        // The lock itself holds; the process id is only a courtesy to the second host.
    }

    // Input files are read in full before anything runs.
    if (!m_options.script.empty()) {
        std::string text, why;
        if (!readFile(m_options.script, text)) {
            m_err << "game_host: cannot read script '" << m_options.script << "'\n";
            return kExitBadInputFile;
        }
        if (!parseScript(text, m_events, why)) {
            m_err << "game_host: script '" << m_options.script << "' " << why << "\n";
            return kExitBadInputFile;
        }
    }
    if (!m_options.config.empty()) {
        Json::Value v;
        if (!readFile(m_options.config, m_configText)) {
            m_err << "game_host: cannot read config '" << m_options.config << "'\n";
            return kExitBadInputFile;
        }
        // The parsed value serves only as a check; the text itself is kept and handed out by
        // configText().
        if (!safejson::parse(m_configText, v, safejson::fileText()) || !v.isObject()) {
            m_err << "game_host: config '" << m_options.config << "' is not a JSON object\n";
            return kExitBadInputFile;
        }
    }
    std::string javaConfig;
    // Only read at this point; it is applied further down, once the profile it changes has been
    // loaded.
    if (!m_options.javaConfig.empty() && !readFile(m_options.javaConfig, javaConfig)) {
        m_err << "game_host: cannot read Java-side config '" << m_options.javaConfig << "'\n";
        return kExitBadInputFile;
    }

    // Engine: files, settings, clock interval, view.
    engine::setLogToStderr(m_options.verbose);
    engine::FileService* files = engine::FileService::getInstance();
    files->setAssetRoot(m_assets);
    // Must be set before the store is first requested below, since the store loads its file from
    // this folder.
    files->setWritablePath(m_writable);
    // The store loads settings.kvs of the data folder; what it could not read is named after the
    // launch, as an unreadable save is.
    const size_t diagsBefore = engine::diagnostics("settings").size();
    engine::KeyValueStore* store = engine::KeyValueStore::getInstance();
    const std::vector<engine::Diagnostic> settingsDiags = engine::diagnostics("settings");
    // Starts at the earlier count, so only messages added while the store loaded are taken. With 2
    // before and 3 after, just index 2 is used.
    for (size_t i = diagsBefore; i < settingsDiags.size(); ++i)
        m_damagedSettings += (m_damagedSettings.empty() ? "" : "; ") + settingsDiags[i].message;
    // The path's opening quote is not missing: reportUnreadableSaves() prints it in front of this
    // text.
    if (!m_damagedSettings.empty()) m_damagedSettings = store->getFilePath() + "' could not be read whole (" +
                                                        m_damagedSettings + ")";
    engine::Director* d = engine::Director::getInstance();
    d->setAnimationInterval(1.0 / 60.0);
    if (!m_options.noView) {
        engine::View* v = engine::View::createHeadless(
            engine::Size(static_cast<float>(m_options.frameWidth), static_cast<float>(m_options.frameHeight)));
        v->setDesignResolution(720.f, 1280.f, engine::ResolutionPolicy::EXACT_FIT);
        d->setView(v);
    }

    // Java side: the profile's answers, then the overrides.
    javabridge::JavaSide& java = javabridge::JavaSide::instance();
    javabridge::Profile profile = javabridge::Profile::En;
    javabridge::profileFromName(m_options.profile, profile);
    java.loadProfile(profile);
    // A run that continues by video plays on a device that has videos to show.
    if (m_options.play && m_options.playOptions.cont == PlayOptions::Continue::Video)
        java.applyOverrides("{\"rewardedVideo\": true}");
    // Comes after the profile and the video setting, so the user's file is applied on top of both.
    // An empty file counts as no overrides.
    if (!javaConfig.empty() && !java.applyOverrides(javaConfig)) {
        m_err << "game_host: Java-side config '" << m_options.javaConfig
              << "' is not an object of \"class.method signature\": value\n";
        return kExitBadInputFile;
    }
    http::Client::getInstance()->setAllowedHosts(m_options.httpAllow);
    if (!m_options.realtime.empty()) {
        // A service on another process is asked first, so that a wrong port says so instead of a
        // lobby that finds nobody (the relay of --relay is asked by the play command).
        const std::string tcp = "tcp://";
        if (m_options.realtime.rfind(tcp, 0) == 0 && m_options.playOptions.relayHost.empty()) {
            const std::string address = m_options.realtime.substr(tcp.size());
            // Splits at the last colon: "localhost:9000" has it at index 9, giving host
            // "localhost" and port 9000.
            const size_t colon = address.rfind(':');
            if (!reachableTcp(address.substr(0, colon), std::atoi(address.c_str() + colon + 1))) {
                m_err << "game_host: no realtime service at " << m_options.realtime << "\n";
                return kExitRelayFailed;
            }
        }
        rtstandin::setNameServer(m_options.realtime);
    }

    // Pictures: the folder of the series, the window.
    if (!m_options.snapshotsDir.empty()) {
        fs::create_directories(m_options.snapshotsDir, ec);
        if (!fs::is_directory(m_options.snapshotsDir, ec)) {
            m_err << "game_host: snapshot folder '" << m_options.snapshotsDir << "' cannot be created (see --snapshots)\n";
            return kExitPictureFailed;
        }
    }
    if (m_options.window) {
        m_window.reset(new Window());
        std::string why;
        if (!m_window->open("Lorentavium 2", 0.f, why)) {
            m_err << "game_host: --window: " << why << "\n";
            // Dropped so that finishRun() does not report frames for a window that never opened.
            m_window.reset();
            return kExitPictureFailed;
        }
    }

    // Read at the very end, so the time spent on setup does not count as the game lagging behind
    // host time 0.
    m_wallStartMicros = wallMicros();
    m_setUp = true;
    return kExitOk;
}

void Host::noteUnreadableSaves() { m_unreadableSaves = unreadableSaveFiles(); }

void Host::reportUnreadableSaves() {
    for (const std::string& name : m_unreadableSaves)
        m_err << "game_host: save file '" << m_writable << name
              << "' could not be read; the game built fresh progress in its place\n";
    // Cleared after printing, so a second call does not repeat the messages.
    m_unreadableSaves.clear();
    if (!m_damagedSettings.empty())
        m_err << "game_host: settings file '" << m_damagedSettings
              << "; the game started without the settings it could not read\n";
    m_damagedSettings.clear();
    m_err.flush();
}

// Returns the first direct child of the scene whose type is not a helper or plain container.
// Children LoadingLayer, MenuScene give "MenuScene"; a scene with only such helpers gives "".
std::string Host::screenName() {
    engine::Node* scene = engine::Director::getInstance()->getRunningScene();
    if (!scene) return "";
    for (engine::Node* c : scene->getChildren()) {
        const std::string name = c->typeNameForTests();
        if (name != "LoadingLayer" && name != "TnLayer" && name != "Node" && name != "Layer" && name != "ColorLayer")
            return name;
    }
    return "";
}

bool Host::writeSnapshot(const std::string& path) {
    painter().paint(engine::Director::getInstance()->getRunningScene());
    std::string why;
    if (!picture::writePng(painter().canvas(), path, why)) {
        m_err << "game_host: snapshot: " << why << "\n";
        // Stays set for the rest of the run; finishRun() turns it into the exit code even if later
        // pictures succeed.
        m_pictureFailed = true;
        return false;
    }
    ++m_shots;
    return true;
}

int Host::finishRun(int code) {
    if (!m_options.snapshot.empty() && m_setUp) {
        if (writeSnapshot(m_options.snapshot)) m_err << "game_host: snapshot written to " << m_options.snapshot << "\n";
    }
    if (m_window) {
        m_err << "game_host: window showed " << m_window->framesShown() << " frames (" << m_window->pacer().skipped()
              << " skipped to keep pace)\n";
        // Closes the window now, after its frame counts have been printed from it.
        m_window.reset();
    }
    if (!m_options.snapshotsDir.empty())
        m_err << "game_host: " << m_seriesShots << " snapshots in " << m_options.snapshotsDir << "\n";
    m_err.flush();
    // An earlier error keeps its own code; a failed picture only replaces success.
    return (m_pictureFailed && code == kExitOk) ? kExitPictureFailed : code;
}

void Host::pictures() {
    // The first due time is 0, so the series starts after the first frame. At most one picture is
    // taken per frame, even when the interval is shorter than a frame.
    if (!m_options.snapshotsDir.empty() && m_hostTime + 1e-6 >= m_nextShot) {
        // Advances from the planned time, not the current one, so delays do not add up: an
        // interval of 0.5 stays at 0, 0.5, 1.0.
        m_nextShot += m_options.every;
        char name[48];
        std::snprintf(name, sizeof(name), "shot-%06d.png", m_seriesShots + 1);
        // The number grows only on success, so a failed picture's number is used again and the
        // names have no gaps.
        if (writeSnapshot((fs::path(m_options.snapshotsDir) / name).string())) ++m_seriesShots;
    }
    // The window's picture only when the display can show it and the game is not behind.
    if (m_window && m_window->pacer().paintDue(m_hostTime, (wallMicros() - m_wallStartMicros) / 1e6)) {
        painter().paint(engine::Director::getInstance()->getRunningScene());
        m_window->show(painter().canvas());
    }
}

void Host::tearDown(bool endDirector) {
    if (!m_setUp) return;
    // Cleared first, which makes a second call, such as the destructor's after an explicit one,
    // return at once.
    m_setUp = false;
    // Pending Java-side jobs and the HTTP client go before the director's last frame, while the
    // engine they work with still exists.
    javabridge::JavaSide::instance().javaThread().cancelAll();
    http::Client::destroyInstance();
    engine::Director* d = engine::Director::getInstance();
    // Jobs handed over by other threads run before the end, as in any frame.
    if (endDirector && !d->isEnded()) {
        d->end();
        d->mainLoop(m_dt);
    }
    // Comes last so that settings changed during the final frame are written too.
    engine::KeyValueStore::getInstance()->flush();
}

bool Host::shouldStop() const {
    if (m_quit || m_windowClosed || interrupted()) return true;
    if (engine::Director::getInstance()->isEnded()) return true;
    // A limit of 0 or less means no limit. The small tolerance is there because host time is a sum
    // of float steps and may land just under the mark.
    return m_options.seconds > 0.0 && m_hostTime + 1e-6 >= m_options.seconds;
}

void Host::frame() {
    engine::Director* d = engine::Director::getInstance();
    // Due jobs are counted in host frames, not wall time, so they fall on the same frame whether
    // the run is paced or fast.
    javabridge::JavaSide::instance().javaThread().releaseDue(m_frames);
    if (m_window) {
        WindowInput input(*this, m_windowClosed);
        m_window->pump(input);
    }
    // Stops at the first event not yet due, so it relies on the list's order. Events with the same
    // time all run in this frame. At 60 frames a second, one at 0.5 s is applied once 30 frames
    // are done.
    while (m_nextEvent < m_events.size() && m_events[m_nextEvent].t <= m_hostTime + 1e-6) {
        applyEvent(m_events[m_nextEvent++]);
        // Leaves before the engine step: no further event is applied and host time does not move.
        if (m_quit) return;
    }
    // Read anew each frame because the interval can change during the run.
    m_dt = static_cast<float>(d->getAnimationInterval());
    // Without a positive step host time would stand still, and later events and the time limit
    // would never come due.
    if (m_dt <= 0.f) m_dt = 1.f / 60.f;
    // Only the engine step is skipped while the director is stopped. Time still runs on, so a
    // script event that brings the game back to the foreground can come due.
    if (d->isAnimating()) d->mainLoop(m_dt);
    ++m_frames;
    m_hostTime += m_dt;
    pictures();
    if (m_options.pace == Pace::Realtime) {
        // Ahead of wall time: wait; behind: the next frames follow at once until they catch up.
        const double wait = FramePacer::waitAfter(m_hostTime, (wallMicros() - m_wallStartMicros) / 1e6);
        if (wait > 0.0) std::this_thread::sleep_for(std::chrono::microseconds(static_cast<int64_t>(wait * 1e6)));
    }
    // A negative time turns the dump off, and the flag keeps it to one. It runs after the engine
    // step, so the tree shows the frame just finished.
    if (!m_dumped && m_options.dumpTreeAt >= 0.0 && m_hostTime + 1e-6 >= m_options.dumpTreeAt) {
        m_dumped = true;
        char head[96];
        std::snprintf(head, sizeof(head), "--- node tree at %.3f s ---\n", m_hostTime);
        m_out << head << dumpTree(d->getRunningScene()) << "--- end of tree ---\n";
        m_out.flush();
    }
}

void Host::progress(const std::string& what) {
    // Counted from the last printed line, not from multiples of 10: a line at 14 s puts the next
    // at 24 s or later.
    if (m_hostTime - m_lastProgress < 10.0) return;
    const int64_t now = wallMicros();
    // Holds back a fast run, where many host seconds pass in one real second. The first line skips
    // this test, as there is no earlier wall time to compare with.
    if (m_progressed && now - m_lastProgressWall < 1000000) return;
    m_progressed = true;
    m_lastProgressWall = now;
    m_lastProgress = m_hostTime;
    char buf[64];
    std::snprintf(buf, sizeof(buf), "[%7.1f s] ", m_hostTime);
    m_err << buf << what << "\n";
    m_err.flush();
}

void Host::touches(engine::TouchPhase phase, const std::vector<std::pair<int, engine::Vec2>>& points) {
    engine::Director* d = engine::Director::getInstance();
    std::vector<engine::TouchPoint> tps;
    for (const auto& p : points) {
        engine::TouchPoint tp;
        tp.id = p.first;
        // The dispatcher takes view coordinates. Without a view there is no scale to apply and
        // only the y axis is flipped: (100, 200) becomes (100, -200).
        engine::Vec2 px = d->getView() ? d->getView()->designToView(p.second) : engine::Vec2(p.second.x, -p.second.y);
        tp.x = px.x;
        tp.y = px.y;
        tps.push_back(tp);
    }
    // All points go out in one call, so a touch with several fingers arrives as one event.
    d->getEventDispatcher()->dispatchTouches(phase, tps);
}

// Press and release follow directly, with no engine frame between them.
void Host::tap(const engine::Vec2& p) {
    touches(engine::TouchPhase::BEGAN, {{0, p}});
    touches(engine::TouchPhase::ENDED, {{0, p}});
}

void Host::key(int code, bool pressed) {
    engine::Director::getInstance()->getEventDispatcher()->dispatchKey(static_cast<engine::KeyCode>(code), pressed);
}

// Prints first and acts second, in two separate switches. A tap can change the scene, so the
// printed screen and button must be looked up before it is delivered.
void Host::applyEvent(const ScriptEvent& e) {
    engine::Application* app = engine::Application::getInstance();
    // The script's input is printed as it is given, so the run says what was tapped when.
    char head[80];
    std::snprintf(head, sizeof(head), "[%7.1f s] script line %d: ", m_hostTime, e.line);
    switch (e.kind) {
        case ScriptEvent::Kind::Tap: {
            // Needs at least one point in the event; front() on an empty list is undefined.
            const engine::Vec2 p = e.touches.front().second;
            m_out << head << "tap at (" << p.x << ", " << p.y << ") on " << screenName();
            const std::string over = buttonAt(engine::Director::getInstance()->getRunningScene(), p);
            if (!over.empty()) m_out << ", over " << over;
            m_out << "\n";
            break;
        }
        case ScriptEvent::Kind::Touch: m_out << head << "touch of " << e.touches.size() << " point(s)\n"; break;
        case ScriptEvent::Kind::Key: m_out << head << "key " << e.keyCode << (e.keyPressed ? " pressed" : " released") << "\n"; break;
        case ScriptEvent::Kind::Back: m_out << head << "back key\n"; break;
        case ScriptEvent::Kind::Lifecycle: m_out << head << (e.background ? "to the background" : "to the foreground") << "\n"; break;
        case ScriptEvent::Kind::Resize: m_out << head << "resize to " << e.width << "x" << e.height << "\n"; break;
        case ScriptEvent::Kind::Native: m_out << head << "native " << e.cls << "." << e.method << "\n"; break;
        case ScriptEvent::Kind::Quit: m_out << head << "quit\n"; break;
    }
    switch (e.kind) {
        case ScriptEvent::Kind::Tap:
            tap(e.touches.front().second);
            break;
        case ScriptEvent::Kind::Touch:
            touches(e.phase, e.touches);
            break;
        case ScriptEvent::Kind::Key:
            key(e.keyCode, e.keyPressed);
            break;
        case ScriptEvent::Kind::Back:
            key(static_cast<int>(engine::KeyCode::BACK), true);
            key(static_cast<int>(engine::KeyCode::BACK), false);
            break;
        case ScriptEvent::Kind::Lifecycle:
            // Without an application object the event is printed but has no effect.
            if (app) {
                if (e.background)
                    app->onEnterBackground();
                else
                    app->onEnterForeground();
            }
            break;
        case ScriptEvent::Kind::Resize:
            // The application's handler compares the report with the current frame and sets it;
            // without one (the play command) the host sets the frame itself.
            if (app)
                app->onScreenSizeChanged(e.width, e.height);
            else if (engine::View* v = engine::Director::getInstance()->getView())
                v->setFrameSize(static_cast<float>(e.width), static_cast<float>(e.height));
            break;
        case ScriptEvent::Kind::Native:
            // An unknown name is reported here with its script line; the call below is made either
            // way.
            if (!javabridge::nativeResolves(e.cls, e.method))
                m_err << "game_host: script line " << e.line << ": the game exports no " << e.cls << "." << e.method
                      << "\n";
            javabridge::invokeNative(e.cls, e.method, e.sig, e.args);
            break;
        case ScriptEvent::Kind::Quit:
            // Only sets the flag; frame() tests it right after this event, and shouldStop() then
            // ends the loop.
            m_quit = true;
            break;
    }
}

std::string Host::diagnosticsText() const {
    std::string out;
    for (const auto& dg : engine::diagnostics()) out += "[" + dg.category + "] " + dg.message + "\n";
    return out;
}

// A missing scene yields a line of text instead of an empty string, so the dump in frame() still
// shows that it ran.
std::string Host::dumpTree(engine::Node* root) {
    if (!root) return "(no scene)\n";
    std::ostringstream os;
    dumpNode(root, 0, os);
    return os.str();
}

}  // namespace host
