// The game's one application object: the launch (view, asset folders, manager, saves, first
// screen), going to the background and back, screen-size reports and the tear-down of the
// game's singletons. Created and held by the native entry (NativeEntry.cpp).
#pragma once

#include <jni.h>

#include <string>

#include "core/AppFlags.h"
#include "engine/Application.h"

// Text scale factor written by the launch; nothing in the game reads it.
extern float g_txtScaleFactor;

// One asset folder and the design size it was made for.
struct ResourceFolder {
    float width;
    float height;
    char directory[100];
};

// The design resolution and the asset folders: three resolution tiers (all "gfx/game/small")
// followed by the sixteen language folders.
extern const float kDesignResolutionWidth;
extern const float kDesignResolutionHeight;
constexpr int kResourceFolderCount = 19;
extern const ResourceFolder kResourceFolders[kResourceFolderCount];

// Sprite sheets of the eight tile sets (entry i is tile set i + 1).
constexpr int kTileSetCount = 8;
extern const char* const kTileSetSheets_mh[kTileSetCount];
extern const char* const kTileSetSheets[kTileSetCount];

class GameApplication : public engine::Application {
public:
    GameApplication();
    ~GameApplication() override;

    bool onLaunchFinished() override;
    void onEnterBackground() override;
    void onEnterForeground() override;
    void initContextAttributes() override;
    void onScreenSizeChanged(int width, int height) override;

    // The resolution tier for a frame height (pixels).
    static const ResourceFolder& resolutionFolder(float frameHeight);
    // The asset folder of a device language code ("gfx/game/en" for anything unknown).
    static const char* languageFolder(const std::string& language);
};

// The native entry and its holder. native_entry creates a new application object and
// destroys the one held before; native_exit destroys the held object (the game's tear-down
// order). At process exit the holder destroys whatever it still holds.
extern "C" void native_entry(JNIEnv* env);
extern "C" void native_exit();
