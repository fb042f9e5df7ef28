// Crediting store purchases to the shared gold, the store price request, and the start-up
// agreement poll.
#include "bridge/TnPlayGameMessage.h"
#include "core/AppFlags.h"
#include "core/AppManager.h"
#include "core/GoldPacks.h"
#include "core/SaveData_mh.h"
#include "core/SaveJson.h"
#include "core/VarList_mh.h"
#include "engine/Director.h"
#include "engine/Log.h"
#include "engine/Scheduler.h"
#include "foundation/tnutils.h"
#include "startup/AgreeScene.h"

// Turns a store result into gold, asks for the price texts and waits for the start-up agreement. A
// result that is not JSON ends before the listener hears of it, while a failed purchase or an
// unknown product still reaches the listener, only without gold.
void AppManager::onPurchasedEnd(std::string text) {
    const float gold = m_saveData_mh->getAppData(0, 1);
    Json::Value root;
    if (!savejson::parse(text, root, safejson::Comments::Refuse)) {
        engine::log(engine::LogPriority::WARN, "purchase", "purchase result is not JSON: nothing credited");
        return;
    }
    const std::string result = savejson::str(root, "result", "");
    const std::string pid = savejson::str(root, "pid", "");

    if (tnutils::iequals(result, "success")) {
        const int pack = goldpacks::packOfProductId(pid);
        if (pack >= 0) {
            goldpacks::creditGold(this, gold, goldpacks::goldCount(goldpacks::GoldCounts::Mahjong, pack));
        } else {
            engine::log(engine::LogPriority::WARN, "purchase", "purchase result for unknown product \"%s\": nothing credited",
                        pid.c_str());
        }
    }
    // Called after crediting, with the original text, so the listener can read the result itself.
    if (m_purchasedListener != nullptr) m_purchasedListener->onPurchasedEnd(text);
}

void AppManager::requestItemPriceData() {
    Json::Value command(Json::objectValue);
    command["cmd"] = "reqitemprice";
    Json::Value pids(Json::arrayValue);
    for (const goldpacks::GoldPack& pack : goldpacks::kPacks) {
        Json::Value entry(Json::objectValue);
        // The same product ids are the keys setItemPriceData later looks up in the answer.
        entry["pid"] = pack.productId;
        pids.append(entry);
    }
    command["pids"] = pids;
    command["pidscnt"] = goldpacks::kCount;
    tnPlayGameMessage(command);
}

void AppManager::checkAndroidAgree(float) {
    // Does nothing on each tick until the flag is set.
    if (!continueAndroidAgree) return;
    engine::Director* director = engine::Director::getInstance();
    // Unscheduled before the scene change, otherwise every further tick would start another
    // AgreeScene.
    director->getScheduler()->unschedule(ENGINE_TIMER(AppManager::checkAndroidAgree), this);
    director->runWithScene(AgreeScene::scene());
}
