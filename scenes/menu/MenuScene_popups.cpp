// What the menu shows by itself when it becomes visible: a versus search asked for in a play
// scene, a waiting cross-promotion image, or a gift (notification gift, treasure notice,
// daily gift), at most one per run of the chain; and the reward door's answer.
#include <algorithm>
#include <cstdio>
#include <string>

#include "bridge/JavaCalls.h"
#include "bridge/TnPlayGameMessage.h"
#include "core/AppManager.h"
#include "core/SaveData_mh.h"
#include "core/VarList_mh.h"
#include "engine/Action.h"
#include "engine/FileService.h"
#include "engine/Label.h"
#include "engine/Sprite.h"
#include "foundation/PopLayer.h"
#include "foundation/tnutils.h"
#include "scenes/menu/MenuScene.h"
#include "startup/CrossManager.h"

namespace {

// Runs the menu's automatic popups as a chain that takes one step at a time. checkPopUpProcess
// picks the next item and consumes its flag, count or index, and most closing handlers call it
// again, so each run finds the item after the one just closed. Popups come in two forms:
// containers built once under m_popBack and switched by showPop, and PopLayer objects made fresh
// and handed to addLayer. Gold from the notification gift is credited when its popup is built,
// gold from the daily gift when the button is released.
AppManager* app() { return AppManager::peekAppManager(); }

// Without an AppManager the sound is left out and the caller carries on.
void play(const char* sound) {
    if (AppManager* manager = app()) manager->playSoundEffect(sound);
}

// Returns the sprite so that a caller can name or scale it in the same statement. The position is
// in the parent's coordinates.
engine::Sprite* placeFrame(engine::Node* parent, const char* frame, float x, float y, int z = 0) {
    engine::Sprite* s = engine::Sprite::createFromFrameName(frame);
    if (s == nullptr) s = engine::Sprite::create();  // the tree keeps its shape without the picture
    s->setPosition(engine::Vec2(x, y));
    parent->addChild(s, z);
    return s;
}

std::string numberText(long long v) {
    // The longest 64-bit value, with its sign, takes 20 characters, so 24 leaves room for the
    // terminator.
    char text[24];
    std::snprintf(text, sizeof text, "%lld", v);
    return text;
}

// The cached image of a cross-promotion address: the part after its last "/" (all of it
// without one), in the writable directory.
std::string crossImagePath(const std::string& url) {
    // For "ads/pic.png" slash is 3 and substr(4) gives "pic.png". Nothing is put between directory
    // and name, so writablePath has to end with a separator.
    const size_t slash = url.rfind('/');
    return engine::FileService::getInstance()->writablePath() + (slash == std::string::npos ? url : url.substr(slash + 1));
}

// Opens the file for reading and closes it at once. This proves only that it can be opened, not
// that it holds a picture, so showCrossEntry still checks the sprite it creates.
bool readable(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    std::fclose(f);
    return true;
}

}  // namespace

// ---------------------------------------------------------------- the chain

void MenuScene::startMatchSearch() {
    // Read before showMultiUi, so the request carries the value from before the versus panel
    // opened.
    const bool leftBefore = m_bMatchLeft;
    showMultiUi();
    setTouchInput(false);
    schedule(ENGINE_TIMER(MenuScene::changeTouchEnable), 3.0f);
    // Cleared before the request goes out, so that progress left by an earlier match is not taken
    // for progress of this one.
    m_bMultiStarting = m_bOppDataReceived = m_bMyDataAcked = false;
    requestMatchSearch(leftBefore);
}

// Returns true when a popup was chosen, and false when a search started or nothing was waiting.
// The order is the priority: search first, then cross-promotion for a play count of 2 or more,
// then the gifts.
bool MenuScene::checkPopUpProcess() {
    AppManager* manager = app();
    if (manager == nullptr) return false;
    CrossManager* cross = CrossManager::getInstance();
    // A skipped cross-promotion entry runs the whole chain again: a loop, however many entries wait.
    for (;;) {
        if (manager->m_bResearchMatch) {
            // Cleared before the search starts; otherwise each later run of the chain would start
            // another one.
            manager->m_bResearchMatch = false;
            startMatchSearch();
            return false;
        }
        // The gift branch is taken at a play count of 0 or 1, or once cross-promotion is off.
        // showCrossEntry turns it off after the last entry, which is how the loop gets here from
        // the entries.
        if (manager->getPlayCnt() <= 1 || !cross->getCrossOn()) {
            SaveData_mh* save = manager->m_saveData_mh;
            if (save && save->getNotiGiftCnt(1) >= 1) {
                receivedNotiGift();
                return true;
            }
            if (m_bTreasureDue) {
                // The flag goes down before the popup goes up, so the run that follows its closing
                // moves on to the daily gift.
                m_bTreasureDue = false;
                play("MH_POP_WARN");
                showPop(0);
                return true;
            }
            if (m_bDayGiftDue) {
                m_bDayGiftDue = false;
                play("MH_SND_MENU_DAY_GIFT");
                showPop(1);
                return true;
            }
            // Reached only when no gift is waiting either, at the end of the chain.
            cross->setCrossCDNEnable(false);
            return false;
        }
        hideAd();
        // A result of 0 means the entry was skipped, but its index has moved on, so the loop ends.
        // With three entries from index 0 and no readable image, the third pass switches them off
        // and the fourth takes the gift branch.
        if (showCrossEntry() == 1) return true;
    }
}

// All three containers are hidden before one is shown, so two panels never overlap on the shared
// backdrop. Each panel is built on first use and kept. An unknown kind shows the backdrop alone.
void MenuScene::showPop(int kind) {
    m_popBack->setVisible(true);
    m_treasurePop->setVisible(false);
    m_dayGiftPop->setVisible(false);
    m_multiPop->setVisible(false);
    switch (kind) {
    case 0:
        if (!m_bTreasurePopBuilt) {
            createTreasurePop();
            m_bTreasurePopBuilt = true;
        }
        m_treasurePop->setVisible(true);
        break;
    case 1:
        if (!m_bDayGiftPopBuilt) {
            createDayGiftPop();
            m_bDayGiftPopBuilt = true;
        }
        m_dayGiftPop->setVisible(true);
        break;
    case 2:
        if (!m_bMultiPopBuilt) {
            createMultiUi();
            m_bMultiPopBuilt = true;
        }
        m_multiPop->setVisible(true);
        break;
    default:
        break;
    }
}

// Hides the backdrop, which is the parent of the three containers, and leaves their own visible
// flags as they are. onClick_PopClose relies on that.
void MenuScene::hidePop() { m_popBack->setVisible(false); }

// ---------------------------------------------------------------- daily gift

void MenuScene::createDayGiftPop() {
    engine::Sprite* panel = placeFrame(m_dayGiftPop, "nopolygon/mh/popup_panel1.webp", 360, 640);
    panel->setName("dayGiftPanel");
    placeFrame(panel, "common/mh/popup_txt_everyday.webp", 320, 424);
    m_dayGiftOkBtn = TouchSprite::createWithSpriteFrameName("common/mh/btn_ok.webp", nullptr, nullptr, this,
                                                            click_selector(MenuScene::onClick_PopDayGiftGet));
    m_dayGiftOkBtn->setName("dayGiftOkBtn");
    m_dayGiftOkBtn->setSelectedImageAutoCreate();
    m_dayGiftOkBtn->setDisabledImageAutoCreate();
    m_dayGiftOkBtn->setPosition(engine::Vec2(320, 112));
    panel->addChild(m_dayGiftOkBtn);
    // A pulse of 0.71 seconds without end: 0.35 up to 103 percent, a 0.01 hold, and 0.35 back.
    m_dayGiftOkBtn->runAction(engine::RepeatForever::create(engine::Sequence::create(
        engine::ScaleTo::create(0.35f, 1.03f), engine::DelayTime::create(0.01f), engine::ScaleTo::create(0.35f, 1.0f))));
    m_dayGiftCoin = placeFrame(panel, "menu/mh/daily_coin.webp", 320, 268);
    // Shows the same item count that closeDaygiftPop credits, so the two calls must keep the same
    // argument.
    m_dayGiftLabel = engine::Label::createWithBitmapFont(
        "fonts/m_num2.fnt", numberText(VarList_mh::getInstance()->getDayGift_ItemCount(0)));
    if (m_dayGiftLabel) {
        m_dayGiftLabel->setName("dayGiftLabel");
        m_dayGiftLabel->setScale(0.75f);
        m_dayGiftLabel->setPosition(engine::Vec2(320, 235));
        panel->addChild(m_dayGiftLabel);
    }
}

// Press and drag inside the button are answered with true but do nothing; the gift is taken on
// release.
bool MenuScene::onClick_PopDayGiftGet(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID event, int, bool inside) {
    if (!touchInputOn() || !inside) return false;
    if (event == CLICK_EVENT_BEGAN || event == CLICK_EVENT_MOVED) return true;
    if (event != CLICK_EVENT_ENDED) return false;
    closeDaygiftPop();
    return true;
}

void MenuScene::closeDaygiftPop() {
    play("MH_BTN_CLICK");
    AppManager* manager = app();
    if (manager && manager->m_saveData_mh) {
        // The gold is added and saved before any part of the popup closes, so the gift does not
        // depend on the timer below.
        addGold(VarList_mh::getInstance()->getDayGift_ItemCount(0));
        manager->saveSaveData();
    }
    refresh_ui();
    // When getReviewClicked is set, the panel stays for half a second and the timer closes it;
    // otherwise it closes at once. The button is disabled in both cases, which covers a second tap
    // during that delay.
    if (manager && manager->m_saveData_mh && manager->m_saveData_mh->getReviewClicked())
        schedule(ENGINE_TIMER(MenuScene::OnClick_daygift_get_fullad_timer), 0.5f);
    else
        hidePop();
    // Taken once: the button stays, disabled.
    m_dayGiftOkBtn->setEnabled(false);
}

void MenuScene::OnClick_daygift_get_fullad_timer(float) {
    // A scheduled timer repeats, so it removes itself first and acts once.
    unschedule(ENGINE_TIMER(MenuScene::OnClick_daygift_get_fullad_timer));
    hidePop();
}

// ---------------------------------------------------------------- treasure notice

void MenuScene::createTreasurePop() {
    engine::Sprite* panel = placeFrame(m_treasurePop, "nopolygon/mh/popup_panel1.webp", 360, 640);
    panel->setName("treasurePanel");
    placeFrame(panel, "common/mh/popup_txt_treasurebox.webp", 320, 424, 12);
    TouchSprite* close = TouchSprite::createWithSpriteFrameName("common/mh/btn_close.webp", nullptr, nullptr, this,
                                                                click_selector(MenuScene::onClick_PopClose));
    close->setName("treasureCloseBtn");
    close->setSelectedImageAutoCreate();
    close->setPosition(engine::Vec2(586, 427));
    panel->addChild(close);
    // Cut to 511 bytes at most; without an AppManager the text is empty and the panel is still
    // built.
    const std::string text = app() ? app()->getstringDataStr("treasurefind").substr(0, 511) : std::string();
    engine::Label* message = engine::Label::createWithSystemFont(text, "", 28, engine::Size(530, 0),
                                                                 engine::TextHAlign::CENTER, engine::TextVAlign::CENTER);
    message->setName("treasureText");
    message->setTextColor(engine::Color4B(0, 0, 0, 255));
    message->setPosition(engine::Vec2(320, 314));
    panel->addChild(message);
    placeFrame(panel, "menu/mh/popup_treasurebox.webp", 320, 190)->setScale(0.86f);
    // The zeros are a starting text. The label has to exist before refresh_timeui is called at the
    // end of this method.
    m_treasureTimeLabel = engine::Label::createWithBitmapFont("fonts/m_num2.fnt", "00:00:00");
    if (m_treasureTimeLabel) {
        m_treasureTimeLabel->setName("treasureTimeLabel");
        m_treasureTimeLabel->setScale(0.9f);
        m_treasureTimeLabel->setPosition(engine::Vec2(320, 55));
        panel->addChild(m_treasureTimeLabel);
    }
    // Marked built here so that the remaining time shows at once (an event already over ends now).
    m_bTreasurePopBuilt = true;
    refresh_timeui();
}

bool MenuScene::onClick_PopClose(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID event, int, bool inside) {
    if (!touchInputOn() || !inside) return false;
    if (event == CLICK_EVENT_BEGAN || event == CLICK_EVENT_MOVED) return true;
    if (event != CLICK_EVENT_ENDED) return false;
    play("MH_BTN_CLICK");
    hidePop();
    // hidePop has hidden only the backdrop, so the container's own flag still tells which panel
    // was open. Closing the treasure notice continues the chain.
    if (m_treasurePop->isVisible()) checkPopUpProcess();
    return true;
}

// ---------------------------------------------------------------- notification gift and reward door

void MenuScene::receivedNotiGift() {
    AppManager* manager = app();
    SaveData_mh* save = manager ? manager->m_saveData_mh : nullptr;
    // The open flag and the locked map last until popClose, the OK button's handler, undoes both.
    m_bMsgPopOpen = true;
    setMapsScrollable(false);
    PopLayer* pop = PopLayer::create();
    if (pop == nullptr) return;
    pop->setName("notiGiftPop");
    // Read once, so the amount announced and the amount paid are the same. A count above 0 also
    // implies that save and manager exist, which the message code relies on.
    const int n = save ? save->getNotiGiftCnt(1) : 0;
    std::string message;
    if (n > 0) {
        const std::string received = manager->getstringDataStr("giftreceived").substr(0, 255);
        message = numberText(n) + " Gold!! \n " + received;
    }
    pop->hide_Back_Btn();
    pop->setMessage(message.c_str());
    pop->addOkBtnFrame("common/mh/btn_ok.webp", pop->m_popSize.width / 2, 82, this, poplayer_selector(MenuScene::popClose));
    pop->m_panel->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    pop->m_panel->setPosition(engine::Vec2(360, 640));
    pop->setMessagePositionY(0.6f);
    engine::Sprite* blank = placeFrame(pop->m_panel, "common/mh/blank.webp", 204, 362, 11);
    if (engine::Label* gift = engine::Label::createWithBitmapFont("fonts/tnarial.fnt", "Gift ")) {
        gift->setScale(0.8125f);
        gift->setPosition(engine::Vec2(158, 37));
        blank->addChild(gift);
    }
    // Credit, reset and save belong together. If the count were not set to 0, the chain run from
    // popClose would find the gift again and pay it twice.
    if (n != 0 && save) {
        addGold(n);
        save->setNotiGiftCnt(1, 0);
        manager->saveSaveData();
    }
    addLayer(pop, true, 0);
}

void MenuScene::receivedGift() {
    hideOptionEnd();
    setMapsScrollable(false);
    m_bMsgPopOpen = true;
    PopLayer* pop = PopLayer::create();
    if (pop == nullptr) return;
    pop->setName("doorPop");
    pop->hide_Back_Btn();
    pop->addOkBtnFrame("common/mh/btn_ok.webp", pop->m_popSize.width / 2, 82, this, poplayer_selector(MenuScene::popClose));
    pop->m_panel->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    pop->m_panel->setPosition(engine::Vec2(360, 640));
    pop->setMessagePositionY(0.6f);
    placeFrame(pop->m_panel, "common/mh/popup_txt_reward.webp", 320, 424, 12);
    AppManager* manager = app();
    // The amount is only displayed here; this method adds no gold. A missing AppManager counts as
    // 0 and leads to the message branch.
    const int reward = manager ? manager->m_doorReward : 0;
    if (reward != 0) {
        placeFrame(pop->m_panel, "common/mh/coin.webp", 260, 248, 12)->setName("doorCoin");
        if (engine::Label* amount = engine::Label::createWithBitmapFont("fonts/m_num2.fnt", numberText(reward))) {
            amount->setName("doorAmount");
            amount->setScale(0.75f);
            // Anchored at its left edge, so longer numbers grow to the right, away from the coin
            // centred at 260.
            amount->setAnchorPoint(engine::Vec2(0, 0.5f));
            amount->setPosition(engine::Vec2(320, 248));
            pop->m_panel->addChild(amount, 12);
        }
    } else {
        std::string message = manager ? manager->getstringDataStr("no_reward_error") : std::string();
        // The string data marks line breaks with "|", so "a|b" is shown on two lines.
        tnutils::ReplaceString(message, "|", "\n");
        pop->setMessage(message.c_str());
        pop->setMessageColor(0, 0, 0);
    }
    addLayer(pop, true, 0);
}

// The flag and the map are released before the chain runs, because the chain may open another
// notice that sets both again. In the reverse order the map would scroll under the new popup.
void MenuScene::popClose() {
    m_bMsgPopOpen = false;
    refresh_ui();
    setMapsScrollable(true);
    checkPopUpProcess();
}

void MenuScene::OnClick_PopEnd_hideMidAd() {
    hideMidAd();
    checkPopUpProcess();
}

// ---------------------------------------------------------------- cross promotion

// Shows entry CDN_CROSS_IDX when its image is in the writable directory, then moves the index
// on (and switches the entries off after the last), shown or skipped alike.
int MenuScene::showCrossEntry() {
    CrossManager* cross = CrossManager::getInstance();
    const int n = cross->getCrossCnt();
    const int i = cross->getCrossIndex();
    const std::string path = crossImagePath(cross->getCrossUrl(i));
    int shown = 0;
    // A file that is absent and one that does not decode both end as null, and the entry is
    // skipped.
    engine::Sprite* image = readable(path) ? engine::Sprite::createFromFile(path) : nullptr;
    if (image != nullptr) {
        PopLayer* pop = PopLayer::create();
        if (pop != nullptr) {
            pop->setName("crossPop");
            pop->setPopSize(580, 580);
            pop->setBackdropOpacity(204);
            pop->hide_Back_Btn();
            pop->setMessage("");
            pop->setMessagePositionY(0.3f);
            pop->m_panel->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
            pop->m_panel->setPosition(engine::Vec2(360, 640));
            // The panel itself is transparent; what is seen is the image, which is the yes button.
            pop->m_panel->setOpacity(0);
            const engine::Size size = image->getContentSize();
            // The smaller ratio keeps the whole image within 720 by 1280. For a 600 by 800 image
            // the ratios are 1.6 and 1.2, so s is 1.2 and the panel becomes 720 by 960.
            const float s = std::min(1280.f / size.height, 720.f / size.width);
            const float w = size.width * s;
            const float h = size.height * s;
            pop->setPopSize(w, h);
            if (TouchSprite* yes = pop->addYesBtn(path.c_str(), w / 2, h / 2, this, poplayer_selector(MenuScene::cross_ok))) {
                yes->setName("crossImageBtn");
                yes->setScale(s);
            }
            if (TouchSprite* no = pop->addNoBtnFrame("common/mh/cross_close.png", w, h, this,
                                                     poplayer_selector(MenuScene::cross_close))) {
                no->setName("crossCloseBtn");
                // Anchored by its top right corner at (w, h), so the button lies inside the
                // image's corner.
                no->setAnchorPoint(engine::Vec2(1, 1));
            }
            addLayer(pop, true, 0);
            shown = 1;
        }
    }
    cross->setCrossIndex(i + 1);
    // With two entries, index 1 is the last: 2 >= 2 switches them off. A count of 0 does so on the
    // first call.
    if (i + 1 >= n) cross->setCrossOn(false);
    return shown;
}

void MenuScene::cross_ok() {
    CrossManager* cross = CrossManager::getInstance();
    // showCrossEntry has already moved the index past the entry on screen, hence the minus 1.
    cross_goMarketApp(4, cross->getCrossPackage(cross->getCrossIndex() - 1));
}

// The index already points at the next entry, so the chain goes on from there, or to the gifts
// after the last one.
void MenuScene::cross_close() { checkPopUpProcess(); }

bool MenuScene::onClick_CrossBack(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID event, int, bool inside) {
    if (!guardPasses(inside, kAllFive)) return false;
    if (event == CLICK_EVENT_BEGAN || event == CLICK_EVENT_MOVED) return true;
    if (event != CLICK_EVENT_ENDED) return false;
    play("MH_BTN_CLICK");
    openMoreGames();
    return true;
}
