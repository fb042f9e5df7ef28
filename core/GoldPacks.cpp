/*
 * Maps gold packs to store products, starts purchases and turns pending payments into gold. A
 * screen's timer calls purchaseBuyTimer, which runs one poll: read the payment, find its pack,
 * confirm it, then report and credit it. The pack index links everything, since the product table,
 * the server's gold counts and the price texts are all read by it. The gold itself lives in the
 * Mahjong progress, even when the Shisen-sho counts set the amount.
 */
#include "core/GoldPacks.h"

#include <algorithm>

#include "bridge/JavaCalls.h"
#include "core/AppManager.h"
#include "core/SaveData_mh.h"
#include "core/VarList.h"
#include "core/VarList_mh.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "foundation/tnutils.h"

namespace goldpacks {

namespace {
constexpr const char* kLogTag = "purchase";
bool inTable(int pack) { return pack >= 0 && pack < kCount; }
}  // namespace

// A row's position is also the index used for the server's counts and price texts, so moving a row
// here alone would pair a product with another pack's gold.
const GoldPack kPacks[kCount] = {
    {"lorentavium2_golds_2000", 2000},   {"lorentavium2_golds_5000", 5000},
    {"lorentavium2_golds_10000", 10000}, {"lorentavium2_golds_30000", 30000},
    {"lorentavium2_golds_50000", 50000}, {"lorentavium2_golds_100000", 100000},
};

int packOfProductId(const std::string& productId) {
    for (int i = 0; i < kCount; ++i)
        if (tnutils::iequals(productId, kPacks[i].productId)) return i;
    return -1;
}

int packOfPurchaseNumber(int number) {
    for (int i = 0; i < kCount; ++i)
        if (kPacks[i].purchaseNumber == number) return i;
    return -1;
}

std::string priceText(int pack) {
    if (!inTable(pack)) return std::string();
    return VarList_mh::getInstance()->getShop_ItemPriceString(pack);
}

int goldCount(GoldCounts counts, int pack) {
    if (!inTable(pack)) return 0;
    return counts == GoldCounts::ShisenSho ? VarList::getInstance()->getShop_ItemCnt(pack)
                                           : VarList_mh::getInstance()->getShop_ItemCnt(pack);
}

// With no manager or no Mahjong progress, nothing is credited and the caller is not told.
void creditGold(AppManager* manager, float goldBefore, int amount) {
    if (manager == nullptr || manager->m_saveData_mh == nullptr) return;
    // A negative count from the server adds nothing; the cut to whole gold still happens.
    const float whole = static_cast<float>(static_cast<int>(goldBefore));
    // With 1500.75 gold before, an amount of 2000 gives 3500 and an amount of -500 gives 1500.
    manager->m_saveData_mh->setAppData(0, 1, whole + static_cast<float>(std::max(amount, 0)));
    // The local save comes before the upload is started.
    manager->saveSaveData();
    manager->syncSavedGameData();
}

bool startPurchase(int pack) {
    if (!inTable(pack)) {
        engine::log(engine::LogPriority::WARN, kLogTag, "no gold pack %d: no purchase started", pack);
        return false;
    }
    purchase("", kPacks[pack].productId, kPacks[pack].purchaseNumber);
    return true;
}

// An unknown number is refused here rather than passed on as pack -1, so the log names the number
// that was asked for.
bool startPurchaseByNumber(int number) {
    const int pack = packOfPurchaseNumber(number);
    if (pack < 0) {
        engine::log(engine::LogPriority::WARN, kLogTag, "no gold pack sells under number %d: no purchase started",
                    number);
        return false;
    }
    return startPurchase(pack);
}

// Polling stops only when a payment was found and a second read shows none left. A payment left
// unconfirmed is still pending at that read, so the timer goes on and meets it again.
PollRun pollOnce(const PollOwner& owner) {
    PollRun run;
    AppManager* manager = AppManager::peekAppManager();
    if (manager == nullptr || manager->m_saveData_mh == nullptr) return run;

    // creditGold writes its total from this reading, so nothing between here and the credit may
    // change the gold, or that change would be overwritten.
    const float gold = manager->m_saveData_mh->getAppData(0, 1);
    const PendingPayment payment = getPayment();
    // An id of 0 means nothing is pending; keepPolling stays true, so the owner's timer keeps
    // waiting for a payment.
    if (payment.id == 0) return run;

    int amount = 0;
    if (payment.fields < 5) {
        engine::log(engine::LogPriority::WARN, kLogTag,
                    "pending payment %lld has %d of the five fields: left unconfirmed, nothing credited",
                    static_cast<long long>(payment.id), payment.fields);
    } else {
        run.pack = packOfProductId(payment.productId);
        if (run.pack < 0) {
            engine::log(engine::LogPriority::WARN, kLogTag,
                        "pending payment %lld is for unknown product \"%s\": left unconfirmed, nothing credited",
                        static_cast<long long>(payment.id), payment.productId.c_str());
        } else {
            // A nonzero flag still leads to confirmation, and run.pack names the pack, but
            // credited stays false and no gold is added.
            run.credited = payment.flag == 0;
            if (run.credited) amount = goldCount(owner.counts, run.pack);
            // Confirmed before the gold is added, in this same run on the engine's thread.
            confirmPayment(static_cast<int>(payment.id));
        }
    }

    // A payment still pending is left for the next run.
    if (getPayment().id == 0) run.keepPolling = false;

    // The flag decides this, not the amount: a pack whose server count is 0 or negative is still
    // reported, saved and uploaded.
    if (run.credited) {
        sendTrackerInfo(owner.category, "GOLD", "BUY", kPacks[run.pack].productId, 1);
        creditGold(manager, gold, amount);
    }
    return run;
}

PollRun purchaseBuyTimer(engine::Node* ownerNode, engine::TimerSelector self, const PollOwner& owner,
                         const std::function<void()>& refresh) {
    const PollRun run = pollOnce(owner);
    // The timer is removed before the refresh runs. A null owner skips only this step, and an
    // empty refresh is allowed as well.
    if (!run.keepPolling && ownerNode != nullptr) ownerNode->unschedule(self);
    if (refresh) refresh();
    return run;
}

}  // namespace goldpacks
