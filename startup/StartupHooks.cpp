/*
 * Routes each question or request of the start-up code at the moment it is made. Both the hook
 * table and the manager are looked up afresh on every call, so hooks can be swapped and the
 * manager can appear or vanish between calls. The requests return nothing, so a caller cannot tell
 * a delivered one from a dropped one.
 */
#include "startup/StartupHooks.h"

#ifdef STARTUP_WITH_CORE
#include "core/AppManager.h"
#include "core/LoadingLayer.h"
#endif

StartupHooks& startupHooks() {
    static StartupHooks hooks;
    return hooks;
}

// A hook that is set wins (tests, other hosts); otherwise the application's manager answers
// when it exists.
namespace starthook {

bool loginInvited() {
    if (startupHooks().loginInvited) return startupHooks().loginInvited();
#ifdef STARTUP_WITH_CORE
    if (AppManager* app = AppManager::peekAppManager()) return app->m_bLoginInvited;
#endif
    return false;
}

int playCount() {
    if (startupHooks().playCount) return startupHooks().playCount();
#ifdef STARTUP_WITH_CORE
    if (AppManager* app = AppManager::peekAppManager()) return app->getPlayCnt();
#endif
    return 0;
}

void loadMenu(TnLayer* parent) {
    if (startupHooks().loadMenu) {
        startupHooks().loadMenu(parent);
        return;
    }
#ifdef STARTUP_WITH_CORE
    AppManager* app = AppManager::peekAppManager();
    // The manager can exist before its loading layer does; with either of them null the switch is
    // dropped and the current screen stays.
    if (app && app->m_loadingLayer) app->m_loadingLayer->loadScene(parent, LOADING_MENU);
#endif
}

void setAgree(bool on) {
    if (startupHooks().setAgree) {
        startupHooks().setAgree(on);
        return;
    }
#ifdef STARTUP_WITH_CORE
    if (AppManager* app = AppManager::peekAppManager()) app->setAgree(on);
#endif
}

std::string stringFor(const char* key) {
    if (startupHooks().stringFor) return startupHooks().stringFor(key);
#ifdef STARTUP_WITH_CORE
    if (AppManager* app = AppManager::peekAppManager()) return app->getstringDataStr(key);
#endif
    return "";
}

void addDownImgFile(const std::string& fileName) {
    if (startupHooks().addDownImgFile) {
        startupHooks().addDownImgFile(fileName);
        return;
    }
#ifdef STARTUP_WITH_CORE
    // The pointer belongs to fileName and is valid no longer than the caller's string.
    if (AppManager* app = AppManager::peekAppManager()) app->addDownImgFiles(fileName.c_str());
#endif
}

}  // namespace starthook
