/*
 * Opens an SDL window, feeds its events to an Input and stretches a finished canvas over it, while
 * a pacer compares game time with wall time to pick the frames worth painting. open() starts the
 * video subsystem, then makes the window, then the renderer; close() gives them back in reverse
 * and also serves the failure paths of open(). The texture is made by the first show() and again
 * when the canvas changes size. Until open() succeeds, pump() and show() return at once.
 */
#include "host/HostWindow.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "host/picture/Picture.h"

namespace host {

namespace {
SDL_Window* win(void* p) { return static_cast<SDL_Window*>(p); }
SDL_Renderer* ren(void* p) { return static_cast<SDL_Renderer*>(p); }
SDL_Texture* tex(void* p) { return static_cast<SDL_Texture*>(p); }
}  // namespace

FramePacer::FramePacer(double displayInterval, double longestGap) : m_longestGap(longestGap) {
    setDisplayInterval(displayInterval);
}

// Zero, negative and NaN intervals fail the comparison and become 1/60, so paintDue() never
// divides by zero.
void FramePacer::setDisplayInterval(double seconds) { m_interval = seconds > 0.0 ? seconds : 1.0 / 60.0; }

bool FramePacer::paintDue(double gameTime, double wallTime) {
    // Wall time is cut into slots one interval long, and a slot gets at most one paint. At 1/60 s,
    // wall time 0.055 is slot 3 (3.3) and so is 0.060 (3.6), so the second is skipped.
    const long long slot = static_cast<long long>(std::floor(wallTime / m_interval));
    // m_lastSlot starts at -1, which lets slot 0 paint. The test below can still withdraw the
    // paint: with game time 1.00 and wall time 1.10 the frame is late, and it is shown only if the
    // last paint is m_longestGap or more ago. The very first paint is exempt.
    bool due = slot > m_lastSlot;
    // Behind by more than a displayed frame: the frames catch up first.
    if (due && m_painted > 0 && wallTime > gameTime + m_interval && wallTime - m_lastPaint < m_longestGap) due = false;
    if (!due) {
        // A skip leaves m_lastSlot and m_lastPaint alone, so the next frame can still take this
        // slot and the gap keeps growing from the last real paint.
        ++m_skipped;
        return false;
    }
    m_lastSlot = slot;
    m_lastPaint = wallTime;
    ++m_painted;
    return true;
}

double FramePacer::waitAfter(double gameTime, double wallTime) {
    return gameTime > wallTime ? gameTime - wallTime : 0.0;
}

Window::Window() = default;

Window::~Window() { close(); }

bool Window::open(const std::string& title, float scale, std::string& error) {
    close();
    // A driver named by the user is taken as it is; otherwise the window needs a display.
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    const bool driverAsked = asked && *asked;
    const std::string noDisplay =
        "no display was found (DISPLAY and WAYLAND_DISPLAY are not set or cannot be reached); "
        "SDL_VIDEODRIVER=offscreen runs the window without one";
    auto set = [](const char* name) {
        const char* v = SDL_getenv(name);
        return v && *v;
    };
    if (!driverAsked && !set("DISPLAY") && !set("WAYLAND_DISPLAY")) {
        error = noDisplay;
        return false;
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = driverAsked ? std::string("cannot start the video system: ") + SDL_GetError() : noDisplay;
        return false;
    }
    // Set before the next early return, because close() gives the subsystem back only when this
    // flag is up.
    m_sdlStarted = true;
    if (!driverAsked) {
        const char* d = SDL_GetCurrentVideoDriver();
        const std::string got = d ? d : "";
        if (got == "offscreen" || got == "dummy") {
            error = noDisplay;
            close();
            return false;
        }
    }
    // Written as a negation so that NaN gets the automatic size along with zero and negative
    // scales.
    if (!(scale > 0.f)) {
        // The largest of a few sizes whose height fits the display.
        scale = 0.5f;
        SDL_DisplayMode mode;
        // Tried from large to small; 0.5 stays when the mode cannot be read or nothing fits. A
        // display 1080 high allows 972 pixels, so a design 1280 high gets 0.75 (960).
        if (SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.h > 0)
            for (float s : {1.f, 0.75f, 0.6f, 0.5f})
                if (picture::kDesignHeight * s <= mode.h * 0.9f) {
                    scale = s;
                    break;
                }
    }
    // Without a display there is nothing to accelerate: the software renderer draws into the
    // window's own pixels, and no GL driver is loaded.
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool offscreen = driver && std::string(driver) == "offscreen";
    if (offscreen) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    const int w = std::max(1, static_cast<int>(std::lround(picture::kDesignWidth * scale)));
    const int h = std::max(1, static_cast<int>(std::lround(picture::kDesignHeight * scale)));
    SDL_Window* window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                          SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE);
    if (!window) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        close();
        return false;
    }
    // Stored before the renderer is tried, so that close() destroys the window if that fails.
    m_window = window;
    SDL_Renderer* r = offscreen ? nullptr : SDL_CreateRenderer(window, -1, 0);
    if (!r) r = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!r) {
        error = std::string("cannot draw into the window: ") + SDL_GetError();
        close();
        return false;
    }
    m_renderer = r;
    m_pacer.setDisplayInterval(displayInterval());
    return true;
}

// Works on a half-finished open() and when called twice, since handles are tested first and nulled
// after. m_frames is kept, so the count runs on over a reopening.
void Window::close() {
    if (m_texture) SDL_DestroyTexture(tex(m_texture));
    if (m_renderer) SDL_DestroyRenderer(ren(m_renderer));
    if (m_window) SDL_DestroyWindow(win(m_window));
    m_texture = m_renderer = m_window = nullptr;
    m_texW = m_texH = 0;
    m_mouseDown = false;
    if (m_sdlStarted) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        // The last user of SDL here: its own state goes too.
        if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
    }
    m_sdlStarted = false;
}

int Window::width() const {
    int w = 0, h = 0;
    if (m_window) SDL_GetWindowSize(win(m_window), &w, &h);
    return w;
}

int Window::height() const {
    int w = 0, h = 0;
    if (m_window) SDL_GetWindowSize(win(m_window), &w, &h);
    return h;
}

double Window::displayInterval() const {
    SDL_DisplayMode mode;
    if (m_window) {
        const int index = SDL_GetWindowDisplayIndex(win(m_window));
        if (index >= 0 && SDL_GetCurrentDisplayMode(index, &mode) == 0 && mode.refresh_rate > 0)
            return 1.0 / mode.refresh_rate;
    }
    return 1.0 / 60.0;
}

engine::Vec2 Window::toDesign(int x, int y) const {
    // The floor of one keeps the zero size of a closed window out of the divisions. In a 540 x 960
    // window, pixel (269, 479) has its centre at (269.5, 479.5) and becomes about (359.3, 640.7).
    const float w = static_cast<float>(std::max(1, width())), h = static_cast<float>(std::max(1, height()));
    return engine::Vec2((x + 0.5f) * picture::kDesignWidth / w,
                        picture::kDesignHeight - (y + 0.5f) * picture::kDesignHeight / h);
}

void Window::pump(Input& input) {
    if (!m_window) return;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                input.closed();
                break;
            case SDL_WINDOWEVENT:
                // Closing the last window makes SDL send SDL_QUIT as well, so one click can call
                // closed() twice.
                if (e.window.event == SDL_WINDOWEVENT_CLOSE) input.closed();
                break;
            case SDL_MOUSEBUTTONDOWN:
                // m_mouseDown keeps touches in the order BEGAN, MOVED, ENDED: motion or release
                // without a press seen here is dropped.
                if (e.button.button == SDL_BUTTON_LEFT && !m_mouseDown) {
                    m_mouseDown = true;
                    input.touch(engine::TouchPhase::BEGAN, toDesign(e.button.x, e.button.y));
                }
                break;
            case SDL_MOUSEMOTION:
                if (m_mouseDown) input.touch(engine::TouchPhase::MOVED, toDesign(e.motion.x, e.motion.y));
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.button == SDL_BUTTON_LEFT && m_mouseDown) {
                    m_mouseDown = false;
                    input.touch(engine::TouchPhase::ENDED, toDesign(e.button.x, e.button.y));
                }
                break;
            case SDL_KEYDOWN:
                // A held key makes SDL repeat the key-down event; only the first is passed on.
                if (e.key.keysym.sym == SDLK_ESCAPE && !e.key.repeat) input.backKey(true);
                break;
            case SDL_KEYUP:
                if (e.key.keysym.sym == SDLK_ESCAPE) input.backKey(false);
                break;
            default:
                break;
        }
    }
}

void Window::show(const picture::Canvas& c) {
    if (!m_renderer || c.width <= 0 || c.height <= 0) return;
    if (!m_texture || m_texW != c.width || m_texH != c.height) {
        if (m_texture) SDL_DestroyTexture(tex(m_texture));
        m_texture = SDL_CreateTexture(ren(m_renderer), SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, c.width,
                                      c.height);
        m_texW = c.width;
        m_texH = c.height;
        // The new size is already stored, but the null texture makes the next show() try again.
        if (!m_texture) return;
    }
    SDL_UpdateTexture(tex(m_texture), nullptr, c.rgba.data(), c.width * 4);
    SDL_RenderClear(ren(m_renderer));
    SDL_RenderCopy(ren(m_renderer), tex(m_texture), nullptr, nullptr);
    SDL_RenderPresent(ren(m_renderer));
    ++m_frames;
}

engine::Color4B Window::shownPixel(int x, int y) const {
    if (!m_renderer) return engine::Color4B();
    SDL_Rect r{x, y, 1, 1};
    uint8_t px[4] = {0, 0, 0, 0};
    if (SDL_RenderReadPixels(ren(m_renderer), &r, SDL_PIXELFORMAT_RGBA32, px, 4) != 0) return engine::Color4B();
    return engine::Color4B(px[0], px[1], px[2], px[3]);
}

}  // namespace host
