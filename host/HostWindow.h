// The host's window (SDL2): shows the painter's picture and turns the mouse into touches and
// Escape into the back key. SDL_VIDEODRIVER=offscreen runs it without a display.
#pragma once

#include <string>

#include "engine/Events.h"
#include "engine/Types.h"

namespace picture {
struct Canvas;
}

namespace host {

// Which frames of a window run at real pace get painted. The game clock keeps wall pace by
// sleeping when ahead and running frames back to back when behind; a picture costs far more
// than a frame, so it is painted at most once per displayed frame and skipped while the game
// is behind, except that one is shown at least every `longestGap` seconds. Times are seconds
// from the run's start, game time as the frames reached it and wall time as read after them.
class FramePacer {
public:
    explicit FramePacer(double displayInterval = 1.0 / 60.0, double longestGap = 0.25);
    void setDisplayInterval(double seconds);
    double displayInterval() const { return m_interval; }
    // After a frame that reached `gameTime` at `wallTime`: whether to paint it. A true answer
    // counts as painted at that wall time.
    bool paintDue(double gameTime, double wallTime);
    // How long to wait before the next frame so that the game clock does not run ahead.
    static double waitAfter(double gameTime, double wallTime);
    int painted() const { return m_painted; }
    int skipped() const { return m_skipped; }

private:
    double m_interval;
    double m_longestGap;
    long long m_lastSlot = -1;  // the displayed frame of the last paint
    double m_lastPaint = 0.0;
    int m_painted = 0;
    int m_skipped = 0;
};

class Window {
public:
    // What the window's input turns into.
    class Input {
    public:
        virtual ~Input() = default;
        // One finger (id 0) in design coordinates (720 x 1280, origin bottom left).
        virtual void touch(engine::TouchPhase phase, const engine::Vec2& design) = 0;
        virtual void backKey(bool pressed) = 0;
        virtual void closed() = 0;
    };

    Window();
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Opens a window of the design's shape; scale 0 picks one that fits the display. False
    // with the reason in `error`; also when no display was found and SDL_VIDEODRIVER names no
    // driver (SDL would fall back to drawing offscreen, which nobody sees).
    bool open(const std::string& title, float scale, std::string& error);
    bool isOpen() const { return m_window != nullptr; }
    // Handles the waiting events.
    void pump(Input& input);
    // Shows the picture, stretched over the window.
    void show(const picture::Canvas& canvas);
    // Window pixels to design coordinates.
    engine::Vec2 toDesign(int x, int y) const;
    int framesShown() const { return m_frames; }
    // Which frames of a run at real pace to show.
    FramePacer& pacer() { return m_pacer; }
    // Seconds between two pictures the display shows (1/60 when it does not say).
    double displayInterval() const;
    int width() const;
    int height() const;
    // Reads back the shown picture at window pixel (x, y from the top) (tests).
    engine::Color4B shownPixel(int x, int y) const;
    void close();

private:
    void* m_window = nullptr;    // SDL_Window
    void* m_renderer = nullptr;  // SDL_Renderer
    void* m_texture = nullptr;   // SDL_Texture
    int m_texW = 0, m_texH = 0;
    bool m_mouseDown = false;
    bool m_sdlStarted = false;
    int m_frames = 0;
    FramePacer m_pacer;
};

}  // namespace host
