// Headless rendering: nodes queue custom draw commands during visit; render() runs them.
// Inside a render texture (begin/end) sprites are also queued for the small CPU rasteriser of
// RenderTexture.h; outside one nothing is rasterised.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/Types.h"

namespace engine {

class RenderTexture;
class Sprite;

struct CustomDrawCommand {
    std::function<void()> func;
    void init(std::function<void()> f) { func = std::move(f); }
};

struct ColorMask {
    bool r = true, g = true, b = true, a = true;
    bool operator==(const ColorMask& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

class Renderer {
public:
    Renderer() = default;
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;
    virtual ~Renderer();

    // The command must stay alive until render() (nodes keep theirs as members).
    void addCommand(CustomDrawCommand* command);
    // A command the renderer keeps itself until it has run (or the queue is dropped).
    void addOwnedCommand(std::function<void()> fn);
    // Runs the queued commands in order, then clears the queue.
    void render();
    void clear();
    size_t queuedCommands() const { return _queue.size(); }
    // Commands run since the renderer was created.
    size_t executedCommands() const { return _executed; }

    // Channels later draws and clears may write. Takes effect in queue order: draws queued
    // before the change keep the mask they were queued with.
    void setColorMask(bool r, bool g, bool b, bool a);
    const ColorMask& getColorMask() const { return _mask; }

    // RGBA bytes of the rectangle (origin bottom left, rows from the bottom up) from the
    // render target current while the commands run (inside render()); zeros outside the
    // target or without one.
    void readPixels(int x, int y, int w, int h, uint8_t* rgba) const;

    // Render targets as the queue sees them (RenderTexture::begin/end use these).
    void pushTarget(RenderTexture* target);
    void popTarget();
    // The innermost begun render texture at queue time; null when none.
    RenderTexture* currentTarget() const { return _targets.empty() ? nullptr : _targets.back(); }
    // The target the running commands draw into; null outside render() or without one.
    RenderTexture* activeTarget() const { return _active.empty() ? nullptr : _active.back(); }

    // Queues the sprite for the CPU rasteriser when a render texture is begun; otherwise
    // nothing. Sprites call it from their draw hook.
    void drawSprite(Sprite* sprite, const AffineTransform& worldTransform);

private:
    friend class RenderTexture;
    // Execution side: run by the commands RenderTexture::begin/end queue.
    void activate(RenderTexture* target);
    void deactivate();

    struct Entry {
        CustomDrawCommand* command = nullptr;
        std::function<void()> owned;
    };
    std::vector<Entry> _queue;
    size_t _executed = 0;
    ColorMask _mask;
    std::vector<RenderTexture*> _targets;  // queue side
    std::vector<RenderTexture*> _active;   // execution side
};

}  // namespace engine
