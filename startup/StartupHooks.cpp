#include "startup/StartupHooks.h"

StartupHooks& startupHooks() {
    static StartupHooks hooks;
    return hooks;
}

namespace starthook {

bool loginInvited() { return startupHooks().loginInvited ? startupHooks().loginInvited() : false; }
int playCount() { return startupHooks().playCount ? startupHooks().playCount() : 0; }
void loadMenu(TnLayer* parent) {
    if (startupHooks().loadMenu) startupHooks().loadMenu(parent);
}
void setAgree(bool on) {
    if (startupHooks().setAgree) startupHooks().setAgree(on);
}
std::string stringFor(const char* key) { return startupHooks().stringFor ? startupHooks().stringFor(key) : ""; }
void addDownImgFile(const std::string& fileName) {
    if (startupHooks().addDownImgFile) startupHooks().addDownImgFile(fileName);
}

}  // namespace starthook
