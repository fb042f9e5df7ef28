// The two gifts at the end of a won stage: the treasure chest of the treasure event (open it,
// take the gold and the item, then the success result) and the stage-clear gift popup after
// the first clear of every tenth stage, with its fireworks.
#include <string>
#include <utility>
#include <vector>

#include "board/StageSolver_mh.h"
#include "bridge/JavaCalls.h"
#include "core/AppManager.h"
#include "core/SaveData_mh.h"
#include "core/VarList_mh.h"
#include "engine/engine.h"
#include "foundation/tnutils.h"
#include "scenes/mahjong/PlayScene_mh.h"
#include "scenes/mahjong/SceneTap_mh.h"

using scenetap_mh::Tap;

namespace {

// Runs the two reward scenes of a won stage. The chest goes from show_treasure to open_treasure,
// then get_treasure books the gift and close_treasure moves the solver to its success state, at
// once or half a second after an ad. The gift popup is built once by createStageClearGiftPop,
// filled from the reward list by showStageClearGiftPop, and paid out when closeStageClearGiftPop
// reads that list again. Both add to app data group 0 of the mahjong save and then save it.
void show(engine::Node* n, bool on) {
    if (n) n->setVisible(on);
}

// Without this a skeleton used before would keep its old tracks and last pose when shown again.
void resetSkeleton(engine::skel::SkeletonNode* s) {
    if (s == nullptr) return;
    s->clearTracks();
    s->setToSetupPose();
}

// Gift item kinds 0 shuffle, 1 hint, 2 undo, 3 bomb: picture and stock (app data (0, n)).
const char* const kGiftPicture[4] = {"common/mh/item_shuffle.webp", "common/mh/item_hint.webp",
                                     "common/mh/item_undo.webp", "common/mh/item_bomb.webp"};
// Indexed by gift kind, in step with kGiftPicture: kind 3, the bomb, is stocked in app data (0,
// 7). A new kind needs an entry in both tables and wider range checks where they are used.
const int kGiftStock[4] = {3, 4, 5, 7};

const char* const kFireworkSkins[5] = {"blue", "green", "purple", "yellow", "red"};
// One start delay for each of the three fireworks, so that they do not burst in unison.
const float kFireworkDelay[3] = {0.2f, 0.1f, 0.3f};

// Box x on the panel for n boxes (y 280).
float boxX(int n, int i) {
    // The row is the number of boxes less one and the column is the box: boxX(3, 1) is 320, the
    // middle of three. The zeros fill unused columns, and arguments out of range also give 0.
    static const float kX[4][4] = {{320, 0, 0, 0}, {213, 416, 0, 0}, {160, 320, 480, 0}, {128, 256, 384, 512}};
    return n >= 1 && n <= 4 && i >= 0 && i < n ? kX[n - 1][i] : 0.f;
}

// All three share one colour, drawn at random for each call. The modulo 5 must match the length of
// kFireworkSkins. The parameter is a reference to an array of exactly three, so the loop bound
// cannot drift from the caller's array.
void fireworks(engine::skel::SkeletonNode* const (&works)[3]) {
    const char* skin = kFireworkSkins[tnutils::rand() % 5];
    for (int i = 0; i < 3; ++i) {
        engine::skel::SkeletonNode* w = works[i];
        if (w == nullptr) continue;
        w->setSkin(skin);
        w->addAnimation(1, "firecracker", true, kFireworkDelay[i]);
    }
}

}  // namespace

// ---- the treasure chest ----

void PlayScene_mh::show_treasure() {
    // Puts the chest back to closed: the idle animation loops, the open button shows, and the take
    // button and gift icons are hidden. Everything that open_treasure changes in visibility is set
    // again here, so a second chest starts fresh.
    show(m_treasureText, true);
    if (m_treasureIdleAni) {
        m_treasureIdleAni->setVisible(true);
        resetSkeleton(m_treasureIdleAni);
        m_treasureIdleAni->addAnimation(0, "treasurebox_idle", true, 0.f);
    }
    if (m_treasureOpenAni) {
        m_treasureOpenAni->setVisible(false);
        resetSkeleton(m_treasureOpenAni);
    }
    show(m_treasureOpenBtn, true);
    show(m_treasureGetBtn, false);
    for (engine::Node* n : {m_treasureGoldIcon, m_treasureHintIcon, m_treasureShuffleIcon, m_treasureBombIcon})
        show(n, false);
}

// Swaps the idle skeleton for the opening one and prepares the gifts to appear when the lid is
// open. Nothing is added to the save here; that waits for get_treasure.
void PlayScene_mh::open_treasure() {
    show(m_treasureText, false);
    show(m_treasureOpenBtn, false);
    if (m_treasureGetBtn) {
        m_treasureGetBtn->setVisible(true);
        m_treasureGetBtn->setEnabled(true);
    }
    if (m_treasureIdleAni) {
        m_treasureIdleAni->setVisible(false);
        resetSkeleton(m_treasureIdleAni);
    }
    // Stays 0 when there is no opening animation, and the gifts then fly in without delay.
    float length = 0.f;
    if (m_treasureOpenAni) {
        m_treasureOpenAni->setVisible(true);
        resetSkeleton(m_treasureOpenAni);
        if (engine::skel::TrackEntry* e = m_treasureOpenAni->addAnimation(0, "trasurebox_open", false, 0.f))
            length = e->getEndTime();
    }
    show(m_treasureGoldIcon, true);
    // All four icons start transparent at the same spot over the chest, but just the gold and the
    // chosen item are made visible, so the others stay unseen.
    for (engine::Node* n : {m_treasureGoldIcon, m_treasureHintIcon, m_treasureShuffleIcon, m_treasureBombIcon})
        if (n) {
            n->setPosition(320, 310);
            n->setOpacity(0);
        }
    // Index 0 brings hints, 1 shuffles and 2 bombs, each beside the gold. Any other index shows
    // gold alone and leaves the count labels as they were.
    const int t = m_treasureIndex;
    engine::Node* item = t == 0 ? m_treasureHintIcon : t == 1 ? m_treasureShuffleIcon : t == 2 ? m_treasureBombIcon : nullptr;
    if (item) {
        show(item, true);
        VarList_mh* v = VarList_mh::getInstance();
        const std::pair<engine::Label*, int> counts[4] = {{m_treasureGoldLabel, v->getTreasure_Gift_RubyCnt(t)},
                                                          {m_treasureHintLabel, v->getTreasure_Gift_Hint(t)},
                                                          {m_treasureShuffleLabel, v->getTreasure_Gift_Shuffle(t)},
                                                          {m_treasureBombLabel, v->getTreasure_Gift_Bomb(t)}};
        for (const auto& c : counts)
            if (c.first) c.first->setString(std::to_string(c.second));
    }
    // length is captured by value because it is a local of this function. The icon waits for the
    // opening animation, then fades in while it moves for 0.35 s: with an opening of 1.2 s it
    // arrives at 1.55 s.
    auto flyIn = [length](engine::Node* n, float x) {
        if (n == nullptr) return;
        n->runAction(engine::Sequence::create(
            engine::DelayTime::create(length),
            engine::Parallel::create(engine::FadeTo::create(0.35f, 255), engine::MoveTo::create(0.35f, engine::Vec2(x, 430)))));
    };
    flyIn(m_treasureGoldIcon, 105);
    flyIn(item, 495);
}

// Books the gift for m_treasureIndex in the save. All four amounts are added whatever the index,
// so what the player gets depends on the VarList_mh counts and not on which icon was shown.
void PlayScene_mh::get_treasure() {
    show(m_treasureOpenBtn, false);
    // Disabled before the payout; open_treasure enables it again for the next chest.
    if (m_treasureGetBtn) m_treasureGetBtn->setEnabled(false);
    AppManager* app = AppManager::peekAppManager();
    if (app == nullptr || app->m_saveData_mh == nullptr) return;
    SaveData_mh* save = app->m_saveData_mh;
    VarList_mh* v = VarList_mh::getInstance();
    const int t = m_treasureIndex;
    // App data (0, 1) is gold, (0, 3) shuffles, (0, 4) hints and (0, 7) bombs. The values are
    // floats, hence the casts below: a stock of 5 with a gift of 2 is stored as 7.
    const float gold = save->getAppData(0, 1), hints = save->getAppData(0, 4), shuffles = save->getAppData(0, 3),
                bombs = save->getAppData(0, 7);
    save->setAppData(0, 1, gold + static_cast<float>(v->getTreasure_Gift_RubyCnt(t)));
    save->setAppData(0, 4, hints + static_cast<float>(v->getTreasure_Gift_Hint(t)));
    save->setAppData(0, 3, shuffles + static_cast<float>(v->getTreasure_Gift_Shuffle(t)));
    save->setAppData(0, 7, bombs + static_cast<float>(v->getTreasure_Gift_Bomb(t)));
    app->saveSaveData();
}

// Common end for taking the gift and for leaving. It pays nothing itself, so get_treasure must
// have run before it if the gift is to count.
void PlayScene_mh::close_treasure() {
    unschedule(ENGINE_TIMER(PlayScene_mh::hideEffectLayer));
    hideAllOverlays();
    AppManager* app = AppManager::peekAppManager();
    // Unlike the result buttons, the chest shows the ad whatever the points.
    if (app && app->m_saveData_mh && app->m_saveData_mh->getReviewClicked()) {
        // The points start again from zero because an ad is being shown now.
        app->setFullAdPoint(0);
        showFullAd();
        // The success state waits half a second after the ad request. The return keeps it from
        // being entered here as well.
        scheduleOnce(ENGINE_TIMER(PlayScene_mh::OnClick_treasure_close_fullad_timer), 0.5f);
        return;
    }
    if (m_solver) m_solver->changeState(StageSolver_mh::kSuccess);
}

void PlayScene_mh::OnClick_treasure_close_fullad_timer(float) {
    unschedule(ENGINE_TIMER(PlayScene_mh::OnClick_treasure_close_fullad_timer));
    if (m_solver) m_solver->changeState(StageSolver_mh::kSuccess);
}

bool PlayScene_mh::OnClick_treasure_open(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID event, int, bool inside) {
    // Only Act goes on to open the chest. Take returns true without doing anything, and other
    // results return false; the other buttons below treat a tap the same way.
    const Tap tap = scenetap_mh::tapOf(isTouchSwitchOn(), event, inside);
    if (tap != Tap::Act) return tap == Tap::Take;
    if (AppManager* app = AppManager::peekAppManager()) app->playSoundEffect("MH_SND_MENU_TREASURE_POP");
    open_treasure();
    return true;
}

bool PlayScene_mh::OnClick_treasure_get(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID event, int, bool inside) {
    const Tap tap = scenetap_mh::tapOf(isTouchSwitchOn(), event, inside);
    if (tap != Tap::Act) return tap == Tap::Take;
    if (AppManager* app = AppManager::peekAppManager()) app->playSoundEffect("MH_BTN_CLICK");
    // The gift is booked and saved before closing, which may bring up an ad and then changes the
    // state.
    get_treasure();
    close_treasure();
    return true;
}

// Leaves through close_treasure without calling get_treasure, so this way out adds no gift.
bool PlayScene_mh::OnClick_treasure_exit(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID event, int, bool inside) {
    const Tap tap = scenetap_mh::tapOf(isTouchSwitchOn(), event, inside);
    if (tap != Tap::Act) return tap == Tap::Take;
    close_treasure();
    return true;
}

// ---- the stage-clear gift ----

engine::Node* PlayScene_mh::createStageClearGiftPop() {
    // Builds the popup and returns its layer; attaching it to the scene is left to the caller. The
    // boxes, icons, counts, button and fireworks are kept in members for showStageClearGiftPop to
    // fill.
    AppManager* app = AppManager::peekAppManager();
    engine::Node* layer = engine::Layer::create();
    layer->setName("stageClearGiftPop");
    // A missing app or a scale of zero or less falls back to 1, so the division for the dimmer is
    // defined. The dimmer gets the inverse, for example 1.25 for a screen scale of 0.8, to make up
    // for that scale.
    const float sx = app && app->m_screenScaleX > 0 ? app->m_screenScaleX : 1.f;
    const float sy = app && app->m_screenScaleY > 0 ? app->m_screenScaleY : 1.f;
    TouchSprite* dimmer =
        TouchSprite::create(nullptr, nullptr, nullptr, this, click_selector(PlayScene_mh::onClick_BlackBack));
    dimmer->setName("giftDimmer");
    dimmer->setTextureRect(engine::Rect(0, 0, 720, 1280));
    dimmer->setColor(engine::Color3B(0, 0, 0));
    dimmer->setOpacity(196);
    dimmer->setScale(1.f / sx, 1.f / sy);
    dimmer->setPosition(360, 640);
    layer->addChild(dimmer);
    engine::Sprite* panel = engine::Sprite::createFromFrameName("nopolygon/mh/popup_panel1.webp");
    // Without the panel picture there is nothing to hang the contents on, so the layer holds just
    // the dimmer.
    if (panel == nullptr) return layer;
    panel->setName("giftPanel");
    panel->setPosition(360, 640);
    layer->addChild(panel);
    m_giftPanel = panel;
    const engine::Size ps = panel->getContentSize();
    if (engine::Sprite* title = engine::Sprite::createFromFrameName("common/mh/popup_txt_reward.webp")) {
        title->setName("giftTitle");
        title->setPosition(320, 424);
        panel->addChild(title);
    }
    // All four boxes are built at the same centre spot. The number needed is known only when the
    // popup is shown, and they are hidden or spread out then.
    for (int i = 0; i < 4; ++i) {
        engine::Sprite* box = engine::Sprite::createFromFrameName("common/mh/main_img_reward_box.webp");
        if (box == nullptr) continue;
        box->setName("giftBox" + std::to_string(i + 1));
        box->setPosition(ps.width / 2, 280);
        panel->addChild(box);
        m_giftBox[i] = box;
        const engine::Size bs = box->getContentSize();
        // The icon starts with the box picture; showStageClearGiftPop swaps in the picture of the
        // gift kind.
        engine::Sprite* icon = engine::Sprite::createFromFrameName("common/mh/main_img_reward_box.webp");
        if (icon) {
            icon->setName("giftIcon" + std::to_string(i + 1));
            icon->setPosition(bs.width / 2, 80);
            box->addChild(icon);
        }
        m_giftIcon[i] = icon;
        engine::Label* count = engine::Label::createWithBitmapFont("fonts/num2.fnt", "X0");
        if (count) {
            count->setName("giftCount" + std::to_string(i + 1));
            count->setPosition(bs.width / 2, 30);
            box->addChild(count);
        }
        m_giftCount[i] = count;
    }
    m_giftOkBtn = TouchSprite::createWithSpriteFrameName("common/mh/btn_ok.webp", nullptr, nullptr, this,
                                                         click_selector(PlayScene_mh::onClick_PopStageClearGiftGet));
    if (m_giftOkBtn) {
        m_giftOkBtn->setName("giftOkBtn");
        m_giftOkBtn->setSelectedImageAutoCreate();
        m_giftOkBtn->setDisabledImageAutoCreate();
        m_giftOkBtn->setPosition(ps.width / 2, 93);
        panel->addChild(m_giftOkBtn);
    }
    // Distances from the panel centre: the first firework sits 200 to one side and 150 along y.
    const engine::Vec2 offsets[3] = {{-200, 150}, {0, 250}, {210, 160}};
    for (int i = 0; i < 3; ++i) {
        engine::Node* node = app ? app->createWithFile("spine/ui_effect.json", "spine/ui_effect.atlas", 1.f) : nullptr;
        // createWithFile gives a plain node here, so the cast checks that it is a skeleton. A null
        // or a different type skips that firework.
        auto* work = dynamic_cast<engine::skel::SkeletonNode*>(node);
        if (work == nullptr) continue;
        work->setName("giftFirework" + std::to_string(i + 1));
        work->setPosition(ps.width / 2 + offsets[i].x, ps.height / 2 + offsets[i].y);
        // Order 20 places the fireworks above the boxes and the button, which are added without an
        // order.
        panel->addChild(work, 20);
        resetSkeleton(work);
        m_giftFirework[i] = work;
    }
    fireworks(m_giftFirework);
    return layer;
}

// Fills the popup for the current stage. It can be shown repeatedly, so visibility, positions and
// the button are set anew each time, and the button is enabled again after closeStageClearGiftPop
// disabled it.
void PlayScene_mh::showStageClearGiftPop() {
    show(m_stageClearGiftPop, true);
    if (m_giftOkBtn) {
        m_giftOkBtn->setVisible(true);
        m_giftOkBtn->setEnabled(true);
    }
    AppManager* app = AppManager::peekAppManager();
    std::vector<std::pair<int, int>> pairs;
    // m_stageIdx counts from zero and the reward list is asked by stage number: index 9 asks for
    // stage 10. Without an app the list stays empty and all boxes are hidden.
    if (app) app->getStageClearItemRewardKindCount(0, m_stageIdx + 1, pairs);
    const int n = static_cast<int>(pairs.size() > 4 ? 4 : pairs.size());  // four boxes at most
    for (int i = 0; i < 4; ++i) {
        if (m_giftBox[i] == nullptr) continue;
        // With two rewards, boxes 0 and 1 go to x 213 and 416 and the other two are hidden.
        m_giftBox[i]->setVisible(i < n);
        if (i < n) m_giftBox[i]->setPositionX(boxX(n, i));
    }
    for (int i = 0; i < n; ++i) {
        const int kind = pairs[i].first;
        // The range check protects the four-entry picture table. An unknown kind or a picture that
        // is not found leaves the icon as it was, while the count is still written.
        if (m_giftIcon[i] && kind >= 0 && kind < 4)
            if (engine::SpriteFrame* f = engine::SpriteFrameCache::getInstance()->getFrame(kGiftPicture[kind]))
                m_giftIcon[i]->setFrame(f);
        if (m_giftCount[i]) m_giftCount[i]->setString("X" + std::to_string(pairs[i].second));
    }
    fireworks(m_giftFirework);
}

bool PlayScene_mh::onClick_PopStageClearGiftGet(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID event, int, bool inside) {
    const Tap tap = scenetap_mh::tapOf(isTouchSwitchOn(), event, inside);
    if (tap != Tap::Act) return tap == Tap::Take;
    if (AppManager* app = AppManager::peekAppManager()) app->playSoundEffect("BTN_CLICK");
    // The gift is paid out by the close call and not when the popup appears.
    closeStageClearGiftPop();
    return true;
}

// Pays and hides. The rewards are asked for again with the same stage number as in
// showStageClearGiftPop, so m_stageIdx must not change while the popup is open. Each call pays, so
// use hideStageClearGiftPop to hide it without a payout.
void PlayScene_mh::closeStageClearGiftPop() {
    AppManager* app = AppManager::peekAppManager();
    if (app && app->m_saveData_mh) {
        std::vector<std::pair<int, int>> pairs;
        app->getStageClearItemRewardKindCount(0, m_stageIdx + 1, pairs);
        for (const auto& p : pairs) {
            // Kinds outside 0 to 3 have no entry in kGiftStock and are passed over.
            if (p.first < 0 || p.first > 3) continue;
            const int sub = kGiftStock[p.first];
            // The stock is read afresh for each entry, so two entries of one kind add up: a stock
            // of 1 with gifts of 2 and 3 ends at 6.
            app->m_saveData_mh->setAppData(0, sub, app->m_saveData_mh->getAppData(0, sub) + static_cast<float>(p.second));
        }
        // One save after the loop covers all entries, and refreshUi follows so that the screen can
        // pick up the new stock.
        app->saveSaveData();
        refreshUi();
    }
    show(m_stageClearGiftPop, false);
    if (m_giftOkBtn) m_giftOkBtn->setEnabled(false);
}

// Hides the popup without touching the save or the button.
void PlayScene_mh::hideStageClearGiftPop() { show(m_stageClearGiftPop, false); }
