// The stage-clear gift: free items for the first clear of every tenth stage, shown in boxes
// over the result and granted by the popup's OK button (or the back key).
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core/AppManager.h"
#include "core/SaveData.h"
#include "engine/Skeleton.h"
#include "engine/engine.h"
#include "foundation/tnutils.h"
#include "scenes/shisen/PlayScene.h"
#include "scenes/shisen/PlaySceneButtons.h"
#include "scenes/shisen/PlayScreenParts.h"
#include "scenes/shisen/RewardGauge.h"

namespace {

// Builds, fills and pays out the stage-clear gift popup. createStageClearGiftPop makes the panel
// with its boxes, button and fireworks, and must run before showStageClearGiftPop, which lays out
// the rewards of the current stage. Nothing is granted on showing: closeStageClearGiftPop, reached
// from the OK button, adds the items to the save. Both steps ask for the reward list anew from
// m_stageIdx, so that index must not change while the popup is open.
AppManager* app() { return AppManager::peekAppManager(); }

// Indexed by reward kind, in the same order as the item stocks, so kind 2 is the third picture and
// stock (0, 5).
const char* const kItemPictures[4] = {"common/item_shuffle.webp", "common/item_bomb.webp",
                                      "common/item_missile_horizontal.webp", "common/item_missile_vertical.webp"};
const char* const kFireworkSkins[5] = {"blue", "green", "purple", "yellow", "red"};
const float kFireworkDelays[3] = {0.2f, 0.1f, 0.3f};

// Gives pairs of kind and count for a stage number that starts at 1; the list is empty without an
// app manager.
std::vector<std::pair<int, int>> rewards(int stageNumber) {
    std::vector<std::pair<int, int>> list;
    if (app()) app()->getStageClearItemRewardKindCount(1, stageNumber, list);
    return list;
}

// One colour for all three firecrackers, and their looping "firecracker" again.
void lightFireworks(engine::skel::SkeletonNode* const (&fireworks)[3]) {
    const char* skin = kFireworkSkins[tnutils::rand() % 5];
    for (int i = 0; i < 3; ++i) {
        engine::skel::SkeletonNode* f = fireworks[i];
        if (!f) continue;
        f->setSkin(skin);
        // The old loop and pose are dropped after the skin change, so the new colour takes hold
        // and the animation is not queued behind the one already looping. The delays then stagger
        // the bursts: the second at 0.1 seconds, the first at 0.2, the third at 0.3.
        f->clearTracks();
        f->setToSetupPose();
        f->addAnimation(1, "firecracker", true, kFireworkDelays[i]);
    }
}

}  // namespace

void PlayScene::createStageClearGiftPop() {
    m_giftPanel = ssparts::image("nopolygon/mh/popup_panel1.webp", "giftPanel");
    m_giftPanel->setPosition(360, 640);
    m_giftLayer->addChild(m_giftPanel);
    const engine::Size size = m_giftPanel->getContentSize();
    engine::Sprite* caption = ssparts::image("common/mh/popup_txt_reward.webp", "giftCaption");
    caption->setPosition(320, 424);
    m_giftPanel->addChild(caption);
    for (int i = 0; i < 4; ++i) {
        engine::Sprite* box = ssparts::image("common/mh/main_img_reward_box.webp", "giftBox" + std::to_string(i + 1));
        // The boxes are stacked at the centre for now; showStageClearGiftPop spreads them once it
        // knows how many are needed.
        box->setPosition(size.width / 2, 280);
        m_giftPanel->addChild(box);
        m_giftBox[i] = box;
        const engine::Size boxSize = box->getContentSize();
        m_giftIcon[i] = ssparts::image(kItemPictures[0], "giftIcon");
        m_giftIcon[i]->setPosition(boxSize.width / 2, 78);
        box->addChild(m_giftIcon[i]);
        m_giftCount[i] = ssparts::label("fonts/num2.fnt", "giftCount", 1, 0.5f, 0.5f);
        m_giftCount[i]->setString("X0");
        m_giftCount[i]->setPosition(boxSize.width / 2, 24);
        box->addChild(m_giftCount[i]);
    }
    m_giftOkBtn = ssparts::button("common/mh/btn_ok.webp", "giftOkBtn", this,
                                  click_selector(PlayScene::onClick_PopStageClearGiftGet));
    m_giftOkBtn->setPosition(size.width / 2, 93);
    m_giftPanel->addChild(m_giftOkBtn);
    const float cx = size.width / 2, cy = size.height / 2;
    const engine::Vec2 places[3] = {{cx - 200, cy + 150}, {cx, cy + 250}, {cx + 210, cy + 160}};
    for (int i = 0; i < 3; ++i) {
        m_giftFirework[i] =
            app() ? app()->createWithFile("spine/ui_effect.json", "spine/ui_effect.atlas", 1.0f) : nullptr;
        // A skeleton that could not be made leaves a null entry, which lightFireworks skips.
        if (!m_giftFirework[i]) continue;
        m_giftFirework[i]->setName("giftFirework" + std::to_string(i + 1));
        m_giftFirework[i]->setPosition(places[i]);
        m_giftPanel->addChild(m_giftFirework[i], 20);
    }
    lightFireworks(m_giftFirework);
}

void PlayScene::showStageClearGiftPop() {
    showObject(m_giftLayer);
    if (m_giftOkBtn) {
        m_giftOkBtn->setVisible(true);
        // Closing the popup disables the button, so it has to be enabled again each time the popup
        // opens.
        m_giftOkBtn->setEnabled(true);
    }
    const std::vector<std::pair<int, int>> list = rewards(m_stageIdx + 1);
    // There are four boxes, so six rewards would show the first four. With two, c is 2, boxes 0
    // and 1 are placed for a row of two, and the others are hidden.
    const int c = static_cast<int>(std::min<size_t>(list.size(), 4));
    for (int i = 0; i < 4; ++i) {
        if (!m_giftBox[i]) continue;
        if (i >= c) {
            m_giftBox[i]->setVisible(false);
            continue;
        }
        m_giftBox[i]->setVisible(true);
        m_giftBox[i]->setPositionX(ssgauge::giftBoxX(c, i));
        const int kind = list[i].first;
        // The kind is checked before it indexes the four pictures.
        if (kind >= 0 && kind < 4) m_giftIcon[i]->setFrame(kItemPictures[kind]);
        m_giftCount[i]->setString("X" + std::to_string(list[i].second));
    }
    lightFireworks(m_giftFirework);
}

bool PlayScene::onClick_PopStageClearGiftGet(engine::Ref*, engine::Touch* touch, tagCLICK_EVENT_ID event, int,
                                             bool inside) {
    return guardedClick(touch, event, inside, [this] {
        if (app()) app()->playSoundEffect("BTN_CLICK");
        closeStageClearGiftPop();
    });
}

// Each call adds the rewards to the stocks again, so call it once for each gift shown.
void PlayScene::closeStageClearGiftPop() {
    SaveData* sd = app() ? app()->m_saveData : nullptr;
    if (sd) {
        for (const std::pair<int, int>& reward : rewards(m_stageIdx + 1)) {
            // Only the four item stocks (0, 3)..(0, 6) are granted.
            if (reward.first < 0 || reward.first > 3) continue;
            // Adds to the stock already held: kind 1 with count 2 raises slot (0, 4) from 3 to 5.
            sd->setAppDataInt(0, reward.first + 3, sd->getAppDataInt(0, reward.first + 3) + reward.second);
        }
    }
    if (app()) app()->saveSaveData();
    refreshUi();
    hideObject(m_giftLayer);
    if (m_giftOkBtn) m_giftOkBtn->setEnabled(false);
}

// Takes the popup away without granting anything or touching the save.
void PlayScene::hideStageClearGiftPop() { hideObject(m_giftLayer); }
