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
    // with the reason in `error`.
    bool open(const std::string& title, float scale, std::string& error);
    bool isOpen() const { return m_window != nullptr; }
    // Handles the waiting events.
    void pump(Input& input);
    // Shows the picture, stretched over the window.
    void show(const picture::Canvas& canvas);
    // Window pixels to design coordinates.
    engine::Vec2 toDesign(int x, int y) const;
    int framesShown() const { return m_frames; }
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
};

}  // namespace host
