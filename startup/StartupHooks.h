// What the start-up screens and the image downloader need of the application core (the
// manager and its loading layer) beyond the kit's application link (scale, sounds). Each
// operation uses its hook when one is set, otherwise the application's manager when it
// exists, otherwise a neutral answer (no invitation, launch count 0, empty texts; the menu
// switch does nothing).
#pragma once

#include <functional>
#include <string>

class TnLayer;

struct StartupHooks {
    // AppManager::m_bLoginInvited.
    std::function<bool()> loginInvited;
    // AppManager::getPlayCnt, the launch counter.
    std::function<int()> playCount;
    // LoadingLayer::loadScene on AppManager::m_loadingLayer with that parent and target 0.
    std::function<void(TnLayer* parent)> loadMenu;
    // AppManager::setAgree (settings key "agree").
    std::function<void(bool on)> setAgree;
    // AppManager::getstringDataStr.
    std::function<std::string(const char* key)> stringFor;
    // AppManager::addDownImgFiles: an image was written to the writable directory.
    std::function<void(const std::string& fileName)> addDownImgFile;
};

StartupHooks& startupHooks();

namespace starthook {
bool loginInvited();
int playCount();
void loadMenu(TnLayer* parent);
void setAgree(bool on);
std::string stringFor(const char* key);
void addDownImgFile(const std::string& fileName);
}  // namespace starthook
