// Crediting store purchases to the shared gold, the store price request, and the start-up
// agreement poll.
#include "bridge/TnPlayGameMessage.h"
#include "core/AppFlags.h"
#include "core/AppManager.h"
#include "core/SaveData_mh.h"
#include "core/SaveJson.h"
#include "core/VarList_mh.h"
#include "engine/Director.h"
#include "engine/Scheduler.h"
#include "foundation/tnutils.h"
#include "startup/AgreeScene.h"

namespace {
const char* const s_goldProductIds[6] = {
    "lorentavium2_golds_2000",  "lorentavium2_golds_5000",  "lorentavium2_golds_10000",
    "lorentavium2_golds_30000", "lorentavium2_golds_50000", "lorentavium2_golds_100000",
};
}  // namespace

void AppManager::onPurchasedEnd(std::string text) {
    const int stored = m_saveData_mh->getAppDataStored(0, 1);
    Json::Value root;
    if (!savejson::parse(text, root, safejson::Comments::Refuse)) return;
    const std::string result = savejson::str(root, "result", "");
    const std::string pid = savejson::str(root, "pid", "");

    if (tnutils::iequals(result, "success")) {
        int index = -1;
        for (int i = 0; i < 6 && index < 0; ++i)
            if (tnutils::iequals(pid, s_goldProductIds[i])) index = i;
        if (index >= 0) {
            int amount = VarList_mh::getInstance()->getShop_ItemCnt(index);
            if (amount < 0) amount = 0;
            // Whole gold added to the current whole gold, in single precision as always;
            // the cell saturates instead of wrapping.
            const float whole = static_cast<float>(static_cast<int>(static_cast<float>(stored) / 100.f));
            const float cell = (static_cast<float>(amount) + whole) * 100.f;
            m_saveData_mh->setAppDataStored(0, 1, saturateInt32(static_cast<double>(cell)));
            saveSaveData();
            syncSavedGameData();
        }
    }
    if (m_purchasedListener != nullptr) m_purchasedListener->onPurchasedEnd(text);
}

void AppManager::requestItemPriceData() {
    Json::Value command(Json::objectValue);
    command["cmd"] = "reqitemprice";
    Json::Value pids(Json::arrayValue);
    for (const char* id : s_goldProductIds) {
        Json::Value entry(Json::objectValue);
        entry["pid"] = id;
        pids.append(entry);
    }
    command["pids"] = pids;
    command["pidscnt"] = 6;
    tnPlayGameMessage(command);
}

void AppManager::checkAndroidAgree(float) {
    if (!continueAndroidAgree) return;
    engine::Director* director = engine::Director::getInstance();
    director->getScheduler()->unschedule(ENGINE_TIMER(AppManager::checkAndroidAgree), this);
    director->runWithScene(AgreeScene::scene());
}
