// What the start-up screens and the image downloader need of the application core (the
// manager and its loading layer). The application object fills these when it creates the
// manager; until then each reads as its neutral answer (no invitation, launch count 0, no
// sound, empty texts) and the menu switch does nothing.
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
    // The manager's sound effect by key ("MH_BTN_CLICK").
    std::function<void(const char* key)> playEffect;
    // AppManager::setAgree (settings key "agree").
    std::function<void(bool on)> setAgree;
    // AppManager::getstringDataStr.
    std::function<std::string(const char* key)> stringFor;
    // AppManager::addDownImgFiles: an image was written to the writable directory.
    std::function<void(const std::string& fileName)> addDownImgFile;
    // The application's screen scale factors (x, y); 1 when unset.
    std::function<float()> screenScaleX;
    std::function<float()> screenScaleY;
};

StartupHooks& startupHooks();

namespace starthook {
bool loginInvited();
int playCount();
void loadMenu(TnLayer* parent);
void playEffect(const char* key);
void setAgree(bool on);
std::string stringFor(const char* key);
void addDownImgFile(const std::string& fileName);
float screenScaleX();
float screenScaleY();
}  // namespace starthook
