// The host's window on SDL's offscreen video driver: the picture it shows, and the mouse and
// Escape turned into the game's touches and back key.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <vector>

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

}  // namespace
