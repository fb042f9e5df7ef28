#pragma once

#include "engine/Application.h"

namespace core {

// The game's application object: launch, background/foreground and tear-down.
class GameApplication : public engine::Application {
public:
    GameApplication();
    ~GameApplication() override;

    void initContextAttributes() override;
    bool onLaunchFinished() override;
    void onEnterBackground() override;
    void onEnterForeground() override;
    void onScreenSizeChanged(int width, int height) override;
};

}  // namespace core
