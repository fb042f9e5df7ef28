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
void playEffect(const char* key) {
    if (startupHooks().playEffect) startupHooks().playEffect(key);
}
void setAgree(bool on) {
    if (startupHooks().setAgree) startupHooks().setAgree(on);
}
std::string stringFor(const char* key) { return startupHooks().stringFor ? startupHooks().stringFor(key) : ""; }
void addDownImgFile(const std::string& fileName) {
    if (startupHooks().addDownImgFile) startupHooks().addDownImgFile(fileName);
}
float screenScaleX() { return startupHooks().screenScaleX ? startupHooks().screenScaleX() : 1.f; }
float screenScaleY() { return startupHooks().screenScaleY ? startupHooks().screenScaleY() : 1.f; }

}  // namespace starthook
