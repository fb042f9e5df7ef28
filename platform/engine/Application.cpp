/*
 * Keeps process-wide state behind static calls: the current application object and a four-word
 * key. Running the application sets the context attributes before the launch hook, whose result
 * becomes the exit code. One mutex guards the key together with its set flag.
 */
#include "engine/Application.h"

#include <mutex>

#include "engine/Log.h"

namespace engine {

namespace {
Application* g_app = nullptr;
std::mutex g_keyMutex;
std::array<uint32_t, 4> g_key{};
bool g_keySet = false;
}  // namespace

Application::Application() {
    if (g_app) diag("application", "a second application object replaces the first");
    g_app = this;
}

Application::~Application() {
    // If a second object has replaced this one, destroying the first must leave the second
    // registered.
    if (g_app == this) g_app = nullptr;
}

Application* Application::getInstance() { return g_app; }

int Application::run() {
    initContextAttributes();
    return onLaunchFinished() ? 0 : 1;
}

void PackedTextures::setKey(uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3) {
    std::lock_guard<std::mutex> lock(g_keyMutex);
    g_key = {w0, w1, w2, w3};
    g_keySet = true;
}

std::array<uint32_t, 4> PackedTextures::getKey() {
    std::lock_guard<std::mutex> lock(g_keyMutex);
    // Returned by value, so the copy is complete before the lock is released.
    return g_key;
}

bool PackedTextures::isKeySet() {
    std::lock_guard<std::mutex> lock(g_keyMutex);
    return g_keySet;
}

void PackedTextures::reset() {
    std::lock_guard<std::mutex> lock(g_keyMutex);
    g_key = {};
    g_keySet = false;
}

}  // namespace engine
