// Headless rendering: nodes queue custom draw commands during visit; render() runs them.
#pragma once

#include <functional>
#include <vector>

namespace engine {

struct CustomDrawCommand {
    std::function<void()> func;
    void init(std::function<void()> f) { func = std::move(f); }
};

class Renderer {
public:
    Renderer() = default;
    virtual ~Renderer() = default;

    // The command must stay alive until render() (nodes keep theirs as members).
    void addCommand(CustomDrawCommand* command);
    // Runs the queued commands in order, then clears the queue.
    void render();
    void clear() { _queue.clear(); }
    size_t queuedCommands() const { return _queue.size(); }
    // Commands run since the renderer was created.
    size_t executedCommands() const { return _executed; }

private:
    std::vector<CustomDrawCommand*> _queue;
    size_t _executed = 0;
};

}  // namespace engine
