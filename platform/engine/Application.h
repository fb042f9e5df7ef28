// The application object the game subclasses, and the packed-texture key record.
#pragma once

#include <array>
#include <cstdint>

namespace engine {

class Application {
public:
    Application();
    virtual ~Application();
    static Application* getInstance();

    virtual bool onLaunchFinished() { return true; }
    virtual bool applicationDidFinishLaunching() { return onLaunchFinished(); }
    virtual void onEnterBackground() {}
    virtual void onEnterForeground() {}
    virtual void initContextAttributes() {}
    virtual void initGLContextAttrs() { initContextAttributes(); }
    virtual void onScreenSizeChanged(int width, int height) { (void)width; (void)height; }

    // initContextAttributes(), then the launch handler; 0 when it answered true.
    int run();
};

// Key of the packed textures; recorded, nothing is decrypted.
class PackedTextures {
public:
    static void setKey(uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3);
    static std::array<uint32_t, 4> getKey();
    static bool isKeySet();
    static void reset();
};

}  // namespace engine
