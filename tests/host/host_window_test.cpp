// The host's window on SDL's offscreen video driver: the picture it shows, and the mouse and
// Escape turned into the game's touches and back key; which frames a window at real pace
// paints (on a simulated wall clock); a window without a display; how long a window's run is.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <vector>

#include "host/Host.h"
#include "host/HostOptions.h"
#include "host/HostWindow.h"
#include "host/picture/Picture.h"

namespace {

struct Recorder : host::Window::Input {
    std::vector<std::pair<engine::TouchPhase, engine::Vec2>> touches;
    std::vector<bool> backs;
    int closes = 0;
    void touch(engine::TouchPhase phase, const engine::Vec2& p) override { touches.push_back({phase, p}); }
    void backKey(bool pressed) override { backs.push_back(pressed); }
    void closed() override { ++closes; }
};

void pushMouse(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x;
        e.motion.y = y;
        e.motion.state = SDL_BUTTON_LMASK;
    } else {
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
    }
    SDL_PushEvent(&e);
}

void pushKey(Uint32 type, SDL_Keycode key) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = key;
    SDL_PushEvent(&e);
}

class HostWindow : public ::testing::Test {
protected:
    void SetUp() override { setenv("SDL_VIDEODRIVER", "offscreen", 1); }
};

TEST_F(HostWindow, ShowsThePictureStretchedOverTheWindow) {
    host::Window w;
    std::string err;
    ASSERT_TRUE(w.open("test", 0.5f, err)) << err;
    EXPECT_EQ(w.width(), 360);
    EXPECT_EQ(w.height(), 640);
    picture::Canvas c;
    c.width = picture::kDesignWidth;
    c.height = picture::kDesignHeight;
    c.rgba.resize(size_t(c.width) * size_t(c.height) * 4);
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            uint8_t* p = c.rgba.data() + (size_t(y) * size_t(c.width) + size_t(x)) * 4;
            p[0] = x < c.width / 2 ? 255 : 0;  // left half red, right half blue
            p[1] = 0;
            p[2] = x < c.width / 2 ? 0 : 255;
            p[3] = 255;
        }
    for (int i = 0; i < 3; ++i) w.show(c);
    EXPECT_EQ(w.framesShown(), 3);
    const engine::Color4B left = w.shownPixel(20, 300), right = w.shownPixel(340, 300);
    EXPECT_EQ(left.r, 255);
    EXPECT_EQ(left.b, 0);
    EXPECT_EQ(right.r, 0);
    EXPECT_EQ(right.b, 255);
}

TEST_F(HostWindow, MouseBecomesOneFingerAndEscapeTheBackKey) {
    host::Window w;
    std::string err;
    ASSERT_TRUE(w.open("test", 0.5f, err)) << err;
    Recorder r;
    w.pump(r);  // the window's own start-up events
    r = Recorder();
    pushMouse(SDL_MOUSEMOTION, 10, 10);  // no button down: no touch
    pushMouse(SDL_MOUSEBUTTONDOWN, 0, 0);
    pushMouse(SDL_MOUSEMOTION, 180, 320);
    pushMouse(SDL_MOUSEBUTTONUP, 359, 639);
    pushKey(SDL_KEYDOWN, SDLK_ESCAPE);
    pushKey(SDL_KEYUP, SDLK_ESCAPE);
    pushKey(SDL_KEYDOWN, SDLK_a);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    w.pump(r);
    ASSERT_EQ(r.touches.size(), 3u);
    EXPECT_EQ(r.touches[0].first, engine::TouchPhase::BEGAN);
    EXPECT_NEAR(r.touches[0].second.x, 1.f, 0.01f);  // top left of the window: design (1, 1279)
    EXPECT_NEAR(r.touches[0].second.y, 1279.f, 0.01f);
    EXPECT_EQ(r.touches[1].first, engine::TouchPhase::MOVED);
    EXPECT_NEAR(r.touches[1].second.x, 361.f, 0.01f);
    EXPECT_NEAR(r.touches[1].second.y, 639.f, 0.01f);
    EXPECT_EQ(r.touches[2].first, engine::TouchPhase::ENDED);
    EXPECT_NEAR(r.touches[2].second.x, 719.f, 0.01f);
    EXPECT_NEAR(r.touches[2].second.y, 1.f, 0.01f);
    EXPECT_EQ(r.backs, (std::vector<bool>{true, false}));
    EXPECT_EQ(r.closes, 1);
}

// The host's loop on a simulated wall clock: each frame costs `frameCost`, a picture
// `paintCost`; the loop paints what the pacer asks for and then waits as the host does.
struct PacedRun {
    double wall = 0.0, game = 0.0, worstLag = 0.0;
    int frames = 0, paints = 0;
};

PacedRun pacedRun(double gameSeconds, double displayInterval, double frameCost, double paintCost) {
    host::FramePacer pacer(displayInterval);
    PacedRun r;
    const double dt = 1.0 / 60.0;
    while (r.game + 1e-9 < gameSeconds) {
        r.wall += frameCost;
        r.game += dt;
        ++r.frames;
        if (pacer.paintDue(r.game, r.wall)) {
            r.wall += paintCost;
            ++r.paints;
        }
        r.worstLag = std::max(r.worstLag, r.wall - r.game);
        r.wall += host::FramePacer::waitAfter(r.game, r.wall);
    }
    EXPECT_EQ(pacer.painted(), r.paints);
    EXPECT_EQ(pacer.painted() + pacer.skipped(), r.frames);
    return r;
}

// A 19 s game in a window: whatever a picture costs, the game clock keeps wall pace (it ends
// within one picture and a frame of 19 s, never more behind than that), no displayed frame
// gets two pictures, and no more pictures are skipped than the painter's cost asks for.
TEST(HostWindowPacing, TheGameClockKeepsWallPaceWhateverAPictureCosts) {
    struct Case {
        double display, paintCost;
    } cases[] = {
        {1.0 / 60, 0.001},  // cheap pictures: every frame
        {1.0 / 30, 0.001},  // a 30 Hz display: every other frame
        {1.0 / 60, 0.025},  // slower than the display: a frame now and then skipped
        {1.0 / 60, 0.058},  // the painter of old
        {1.0 / 60, 0.137},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "display " << c.display << " s, picture " << c.paintCost << " s");
        const PacedRun r = pacedRun(19.0, c.display, 0.0002, c.paintCost);
        EXPECT_EQ(r.frames, 19 * 60);
        EXPECT_LE(r.wall - r.game, c.paintCost + 1.0 / 60 + 1e-9);
        EXPECT_LE(r.worstLag, c.paintCost + 1.0 / 60 + 1e-9);
        const double displayed = 19.0 / c.display, affordable = 19.0 / c.paintCost;
        EXPECT_LE(r.paints, displayed + 1);
        EXPECT_GE(r.paints, 0.5 * std::min(displayed, affordable));
        if (c.paintCost + 0.0002 < c.display) {
            EXPECT_GE(r.paints, displayed - 1);
        }
    }
}

TEST(HostWindowPacing, AtMostOnePicturePerDisplayedFrameAndOneEveryQuarterSecondWhenBehind) {
    host::FramePacer pacer(1.0 / 60, 0.25);
    EXPECT_TRUE(pacer.paintDue(1.0 / 60, 0.0170));
    EXPECT_FALSE(pacer.paintDue(2.0 / 60, 0.0180));  // the same displayed frame
    EXPECT_TRUE(pacer.paintDue(3.0 / 60, 0.0340));
    // Far behind (frames back to back at wall 1.0 s and on): one picture, since the last is
    // older than a quarter second, then none until the next quarter second.
    int shown = 0;
    double wall = 1.0;
    for (int f = 4; f < 60; ++f, wall += 0.001)
        if (pacer.paintDue(f / 60.0, wall)) ++shown;
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(pacer.paintDue(60 / 60.0, 1.3));
    EXPECT_FALSE(pacer.paintDue(61 / 60.0, 1.32));
    // Caught up: every displayed frame again.
    EXPECT_TRUE(pacer.paintDue(80 / 60.0, 1.33));
    EXPECT_TRUE(pacer.paintDue(81 / 60.0, 1.35));
    EXPECT_EQ(pacer.skipped(), 1 + 55 + 1);
    EXPECT_EQ(host::FramePacer::waitAfter(2.0, 1.5), 0.5);
    EXPECT_EQ(host::FramePacer::waitAfter(1.0, 1.5), 0.0);
}

// Without a display and without SDL_VIDEODRIVER the window is refused with a line that says how
// to run offscreen (exit 8 from the host's set-up), instead of a window drawn where nobody sees it.
TEST(HostWindowDisplay, NoDisplayAndNoDriverIsRefusedWithTheWayToRunOffscreen) {
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    host::Window w;
    std::string err;
    EXPECT_FALSE(w.open("test", 0.5f, err));
    EXPECT_FALSE(w.isOpen());
    EXPECT_NE(err.find("no display was found"), std::string::npos) << err;
    EXPECT_NE(err.find("SDL_VIDEODRIVER=offscreen"), std::string::npos) << err;

    const std::string dir = testing::TempDir() + "host_window_no_display";
    std::filesystem::remove_all(dir);
    host::HostOptions o;
    std::string why;
    ASSERT_TRUE(host::parseOptions({"--writable", dir, "--window"}, o, why)) << why;
    std::ostringstream out, errs;
    {
        host::Host h(o, out, errs);
        EXPECT_EQ(h.setUp(), host::kExitPictureFailed);
    }
    EXPECT_NE(errs.str().find("--window: no display was found"), std::string::npos) << errs.str();
    std::filesystem::remove_all(dir);

    // A driver the user names is used as it is.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    EXPECT_TRUE(w.open("test", 0.5f, err)) << err;
}

// A boot in a window runs until the window is closed; --seconds still ends it, and the other
// runs keep their lengths.
TEST(HostWindowLength, ABootInAWindowRunsUntilClosedUnlessSecondsIsGiven) {
    struct Case {
        std::vector<std::string> args;
        double seconds;
    } cases[] = {
        {{"--window"}, -1.0},
        {{"--window", "--seconds", "5"}, 5.0},
        {{}, host::kBootDefaultSeconds},
        {{"--window", "play", "mahjong"}, 900.0},
        {{"play", "mahjong"}, 900.0},
    };
    for (const Case& c : cases) {
        host::HostOptions o;
        std::string why;
        ASSERT_TRUE(host::parseOptions(c.args, o, why)) << why;
        const double got = o.seconds < 0 ? host::defaultRunSeconds(o, 900.0) : o.seconds;
        EXPECT_EQ(got, c.seconds) << testing::PrintToString(c.args);
    }
}

}  // namespace
