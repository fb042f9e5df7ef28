// Game messages from outside: the queue's envelope, the peer's texts and binary turn records
// (through the transport's conversion), room data, the Java side's replies to commands, and
// the store's purchase replies and price lists.
#include <json/json.h>

#include "bridge/PhotonManager.h"
#include "bridge/TnPlayGameMessage.h"
#include "core/AppManager.h"
#include "javabridge/JavaSide.h"
#include "FuzzSupport.h"

namespace {

AppManager* manager() {
    fuzzsupport::world();
    static AppManager* m = AppManager::sharedAppManager();
    return m;
}

std::string g_reply;

void drain(AppManager* m) {
    for (int i = 0; i < 4; ++i) m->gameMessageTimer(0.02f);
    std::lock_guard<std::mutex> lock(AppManager::msglock);
    AppManager::s_tnPlayGameMessageArr.clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const std::string text = fuzzsupport::text(data + 1, size - 1);
    AppManager* m = manager();
    switch (data[0] % 7) {
        case 0: m->TnPlayGameMessageEnd(text); break;
        case 1: m->onMessage(text); break;
        case 2: m->onSetData(text); break;
        case 3:
            // A peer payload: binary turn records start "kwpz", anything else is a text.
            PhotonManager::getInstance()->setGameData(data + 1, static_cast<int>(size - 1));
            drain(m);
            break;
        case 4: {
            g_reply = text;
            javabridge::JavaSide::instance().define(
                javabridge::kAppActivityClass, "tnPlayGameMessage", "(Ljava/lang/String;)Ljava/lang/String;",
                [](const javabridge::Args&) -> javabridge::JValue { return std::optional<std::string>(g_reply); });
            Json::Value command(Json::objectValue);
            command["cmd"] = "getpayment";
            Json::Value reply = tnPlayGameMessage(command);
            (void)reply.isObject();
            break;
        }
        case 5: m->onPurchasedEnd(text); break;
        default: m->setItemPriceData(text); break;
    }
    javabridge::JavaSide::instance().clearCalls();
    fuzzsupport::world().step(1);
    return 0;
}
