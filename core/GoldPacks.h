// The six gold packs sold for money, the store poll every screen that sells them runs once a
// second, and the crediting both purchase paths share (the poll and the store's result
// callback). Each path credits what it receives; nothing matches one against the other.
#pragma once

#include <functional>
#include <string>

#include "engine/Scheduler.h"

class AppManager;
namespace engine {
class Node;
}

namespace goldpacks {

constexpr int kCount = 6;

struct GoldPack {
    const char* productId;  // the store's product id
    int purchaseNumber;     // the third argument of purchase()
};

// In the order every table and loop of the game lists them.
extern const GoldPack kPacks[kCount];

// The pack of a product id, compared without regard to case; -1 when none.
int packOfProductId(const std::string& productId);
// The pack sold under a purchase number; -1 when the table holds none.
int packOfPurchaseNumber(int number);
// The price text of a pack button ("BUY" until the store's local prices arrive); "" outside 0..5.
std::string priceText(int pack);

// Whose server values give the gold of a pack: the Mahjong store or the Shisen-sho store.
enum class GoldCounts { Mahjong, ShisenSho };
// Gold granted by pack 0..5 at crediting time (server-tunable, may be negative); 0 outside.
int goldCount(GoldCounts counts, int pack);

// The whole part of `goldBefore` plus max(amount, 0) becomes the gold; then the progress is
// saved and uploaded.
void creditGold(AppManager* manager, float goldBefore, int amount);

// Starts a store purchase of pack 0..5 (empty payload, its product id and purchase number).
// Another value starts nothing, logs it and answers false.
bool startPurchase(int pack);
// The same by purchase number: a number the table does not hold starts nothing (logged).
bool startPurchaseByNumber(int number);

// What differs between the screens that poll.
struct PollOwner {
    const char* category;  // analytics category of a credited pack: "MENU", "SHOP", "PLAYSCENE"
    GoldCounts counts;
};

// The outcome of one poll.
struct PollRun {
    bool keepPolling = true;  // false: a payment was handled and nothing more is pending
    int pack = -1;            // the pack whose payment this run confirmed, -1 when none
    bool credited = false;    // that payment's gold was added
};

// One poll: reads the pending payment; a known pack is confirmed and, when its flag is 0,
// credited with the owner's count (analytics, gold, save, upload). An unknown product id or
// an answer outside the five-field format is neither credited nor confirmed (logged), so the
// store keeps offering it. Without a manager nothing happens.
PollRun pollOnce(const PollOwner& owner);

// An owner's whole purchaseBuyTimer run: the poll, the owner's timer `self` unscheduled when
// the poll is done, then the owner's refresh (every run, whatever the poll found).
PollRun purchaseBuyTimer(engine::Node* ownerNode, engine::TimerSelector self, const PollOwner& owner,
                         const std::function<void()>& refresh);

}  // namespace goldpacks
