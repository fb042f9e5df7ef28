/*
 * Collects draw commands and runs them later in render(), in the order they were added. Two target
 * stacks go with the two stages: pushTarget/popTarget track the render texture open while commands
 * are being queued, activate/deactivate the one open while they run. Both stacks retain what they
 * hold, and the destructor releases what is left. drawSprite looks at the queue-side stack,
 * readPixels at the execution-side one.
 */
#include "engine/Renderer.h"

#include <cstring>

#include "engine/RenderTexture.h"

namespace engine {

Renderer::~Renderer() {
    _queue.clear();
    for (RenderTexture* t : _targets) t->release();
    for (RenderTexture* t : _active) t->release();
}

void Renderer::addCommand(CustomDrawCommand* command) {
    if (command) _queue.push_back(Entry{command, nullptr});
}

void Renderer::addOwnedCommand(std::function<void()> fn) {
    if (fn) _queue.push_back(Entry{nullptr, std::move(fn)});
}

void Renderer::render() {
    std::vector<Entry> queue;
    // The queue is swapped out first, so a command queued by a running one waits for the next
    // render() and cannot disturb this loop.
    queue.swap(_queue);
    for (Entry& e : queue) {
        ++_executed;
        if (e.command) {
            if (e.command->func) e.command->func();
        } else if (e.owned) {
            e.owned();
        }
    }
}

void Renderer::clear() { _queue.clear(); }

void Renderer::setColorMask(bool r, bool g, bool b, bool a) { _mask = ColorMask{r, g, b, a}; }

void Renderer::readPixels(int x, int y, int w, int h, uint8_t* rgba) const {
    if (!rgba || w <= 0 || h <= 0) return;
    if (RenderTexture* t = activeTarget()) {
        t->readPixels(x, y, w, h, rgba);
        return;
    }
    std::memset(rgba, 0, size_t(w) * size_t(h) * 4);
}

void Renderer::pushTarget(RenderTexture* target) {
    if (!target) return;
    target->retain();
    _targets.push_back(target);
}

void Renderer::popTarget() {
    if (_targets.empty()) return;
    RenderTexture* t = _targets.back();
    _targets.pop_back();
    t->release();
}

void Renderer::activate(RenderTexture* target) {
    target->retain();
    _active.push_back(target);
}

void Renderer::deactivate() {
    if (_active.empty()) return;
    RenderTexture* t = _active.back();
    _active.pop_back();
    t->release();
}

void Renderer::drawSprite(Sprite* sprite, const AffineTransform& worldTransform) {
    RenderTexture* target = currentTarget();
    if (!target || !sprite) return;
    CpuRaster::queueSprite(this, target, sprite, worldTransform);
}

}  // namespace engine
