// The Android application shell on the desktop: sets up the platform stand-ins for one run,
// drives the frame loop with script events, and tears everything down again.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/Events.h"
#include "engine/Types.h"
#include "host/HostOptions.h"
#include "host/HostScript.h"

namespace engine {
class Node;
}

namespace picture {
class Painter;
}

namespace host {

class Window;

// Ctrl-C: the first one asks the run to stop (the loop ends at the next frame); a second one
// ends the process at once.
void installInterruptHandler();
bool interrupted();

class Host {
public:
    // Messages go to `out` (results, boards, tree dumps) and `err` (errors, progress).
    Host(const HostOptions& options, std::ostream& out, std::ostream& err);
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // Checks the asset tree and the data folder, reads the input files and sets up the
    // engine, the Java side, HTTP and the realtime name server. kExitOk or the exit code of
    // the first problem (its reason already written to err).
    int setUp();
    // Stops the Java side's thread and the HTTP worker and, unless the game's application
    // object does it in its own destructor order, ends the director.
    void tearDown(bool endDirector = true);

    // One step of the loop: Java-side jobs due, script events due, one engine frame while
    // the director animates, pacing, the tree dump. Host time advances by one frame even
    // while the application is in the background.
    void frame();
    double hostTime() const { return m_hostTime; }
    uint64_t hostFrames() const { return m_frames; }
    float frameDt() const { return m_dt; }
    // The loop should stop: quit event, window closed, Ctrl-C, director ended, or --seconds
    // reached.
    bool shouldStop() const;
    bool quitRequested() const { return m_quit; }
    // Progress line on err after every 10 host seconds, at most one a wall-clock second.
    void progress(const std::string& what);

    // End of the run, before the game is torn down: the --snapshot picture. Returns `code`,
    // or kExitPictureFailed when a picture of the run could not be written and code was kExitOk.
    int finishRun(int code);
    // Paints the running scene and writes it as a PNG; false (reason on err) when it fails.
    bool writeSnapshot(const std::string& path);
    int snapshotsWritten() const { return m_shots; }
    // Before the game's launch: notes the save files the game will not be able to read.
    void noteUnreadableSaves();
    // After it: names them on err, with the fresh progress the game built in their place, and a
    // settings file the store could not read whole.
    void reportUnreadableSaves();
    // The screen the running scene shows ("Logo", "AgreeScene", "MenuScene", ...; "" when none).
    static std::string screenName();

    // Input in design coordinates (720 x 1280, origin bottom left), through the engine's
    // touch and key dispatch.
    void touches(engine::TouchPhase phase, const std::vector<std::pair<int, engine::Vec2>>& points);
    void tap(const engine::Vec2& p);
    void key(int code, bool pressed);

    const HostOptions& options() const { return m_options; }
    const std::string& assetRoot() const { return m_assets; }
    const std::string& writableDir() const { return m_writable; }
    const std::string& configText() const { return m_configText; }
    std::ostream& out() { return m_out; }
    std::ostream& err() { return m_err; }

    // Platform misses recorded during the run, one per line ("" when none).
    std::string diagnosticsText() const;
    static std::string dumpTree(engine::Node* root);

private:
    void applyEvent(const ScriptEvent& e);
    picture::Painter& painter();
    void pictures();

    HostOptions m_options;
    std::ostream& m_out;
    std::ostream& m_err;
    std::string m_assets;
    std::string m_writable;
    std::string m_configText;
    std::vector<ScriptEvent> m_events;
    size_t m_nextEvent = 0;
    double m_hostTime = 0.0;
    uint64_t m_frames = 0;
    float m_dt = 1.f / 60.f;
    bool m_quit = false;
    bool m_dumped = false;
    bool m_setUp = false;
    double m_lastProgress = 0.0;
    int64_t m_lastProgressWall = 0;
    bool m_progressed = false;
    int64_t m_wallStartMicros = 0;
    std::unique_ptr<picture::Painter> m_painter;
    std::unique_ptr<Window> m_window;
    double m_nextShot = 0.0;
    int m_shots = 0;        // pictures written
    int m_seriesShots = 0;  // of them, the --snapshots series
    bool m_pictureFailed = false;
    bool m_windowClosed = false;
    std::vector<std::string> m_unreadableSaves;
    std::string m_damagedSettings;  // what the store said of a settings file it could not read whole
    int m_lockFd = -1;              // the data folder's lock, held for the run
};

// A TCP connection to the address can be opened (it is closed at once).
bool reachableTcp(const std::string& hostName, int port);

// Reads a whole file; false when it cannot be opened.
bool readFile(const std::string& path, std::string& out);

}  // namespace host
