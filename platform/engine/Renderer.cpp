#include "engine/Renderer.h"

namespace engine {

void Renderer::addCommand(CustomDrawCommand* command) {
    if (command) _queue.push_back(command);
}

void Renderer::render() {
    std::vector<CustomDrawCommand*> queue;
    queue.swap(_queue);
    for (CustomDrawCommand* c : queue) {
        ++_executed;
        if (c->func) c->func();
    }
}

}  // namespace engine
