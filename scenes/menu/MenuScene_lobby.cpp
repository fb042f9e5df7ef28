// The versus lobby of the menu: the search for a two-player room through the realtime
// transport, the two players on the panel, the exchange of the win and loss records, the
// board-maker choice, the computer opponent after 15 s alone in a room, and the start of the
// Mahjong versus game. Every peer text is read through the checked helpers of
// core/MessageJson.h; what does not parse is dropped.
#include <json/json.h>

#include <cstdio>
#include <initializer_list>
#include <string>
#include <utility>

#include "bridge/JavaCalls.h"
#include "bridge/PhotonManager.h"
#include "bridge/TnPlayGameMessage.h"
#include "core/AppManager.h"
#include "core/LoadingLayer.h"
#include "core/MessageJson.h"
#include "core/PlayCount.h"
#include "core/PlayerDataInfo.h"
#include "engine/engine.h"
#include "foundation/CountryFlag.h"
#include "foundation/PopLayer.h"
#include "foundation/TouchSprite.h"
#include "foundation/tnutils.h"
#include "scenes/SceneText.h"
#include "scenes/mahjong/PlayScene_mh.h"
#include "scenes/menu/MenuAnalytics.h"
#include "scenes/menu/MenuScene.h"

namespace {

using tnutils::iequals;

constexpr float kAiFallbackDelay = 15.0f;
constexpr float kStartDelay = 1.5f;
constexpr float kDataResend = 0.5f;
constexpr float kLeftMatchPoll = 0.1f;

// The computer opponent's countries and names, in their order (two names occur twice).
const char* const kAiCountries[4] = {"us", "au", "ca", "gb"};
const char* const kAiNames[60] = {
    "Sophia", "Aiden", "Emma",   "Aiden",  "Olivia", "Liam",   "Ava",    "Lucas",  "Mia",    "Noah",
    "Zoe",    "Mason", "Lily",   "Ethan",  "Emily",  "Caden",  "Chloe",  "Caden",  "Logan",  "Avery",
    "Jack",   "Layla", "Luke",   "Harper", "James",  "Ella",   "Jayce",  "Amelia", "Caleb",  "Riley",
    "Aria",   "Carter", "Hailey", "Ryan",  "Hannah", "Oliver", "Evelyn", "Daniel", "Adalyn", "Henry",
    "Ellie",  "Owen",  "Nora",   "Dylan",  "Grace",  "Isaac",  "Anna",   "Wyatt",  "Sarah",  "Andrew",
    "Leah",   "Josha", "Kylie",  "Eli",    "Mila",   "Claire", "David",  "Samuel", "Evan",   "Gavin"};

AppManager* app() { return AppManager::peekAppManager(); }

void command(const char* cmd) {
    Json::Value c(Json::objectValue);
    c["cmd"] = cmd;
    tnPlayGameMessage(c);
}

using menuanalytics::paramsText;

using scenetext::keyText;
using scenetext::popText;

// The transport still ends a connection: its leave runs, or it has ended and its thread is
// finishing. It takes no new connection until then.
bool transportEnding() {
    PhotonManager* pm = PhotonManager::getInstance();
    const int state = pm->getState();
    return state == PhotonManager::STATE_LEAVING || (state == PhotonManager::STATE_FINISHED && pm->hasClient());
}

engine::Sprite* picture(const std::string& name) {
    if (engine::Sprite* s = engine::Sprite::createFromFrameName(name)) return s;
    if (engine::Sprite* s = engine::Sprite::createFromFile(name)) return s;
    return engine::Sprite::create();
}

engine::Sprite* place(engine::Sprite* s, engine::Node* parent, const char* name, float x, float y) {
    s->setName(name);
    s->setPosition(x, y);
    if (parent) parent->addChild(s);
    return s;
}

engine::Sprite* placed(engine::Node* parent, const char* name, const std::string& file, float x, float y) {
    return place(picture(file), parent, name, x, y);
}

engine::Sprite* placedFlag(engine::Node* parent, const char* name, const std::string& country, float x, float y) {
    return place(countryflag::createFlagSprite(country), parent, name, x, y);
}

engine::Label* nameLabel(engine::Node* parent, const char* name, const std::string& text) {
    engine::Label* label = engine::Label::createWithSystemFont(text, "", 28);
    label->setName(name);
    label->setColor(engine::Color3B(0, 0, 0));
    label->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    label->setPosition(90, 22);
    if (parent) parent->addChild(label);
    return label;
}

// The first position below the shorter length where the texts differ, compared as signed
// bytes: -1 when a's is smaller, 1 when larger, 0 when no position differs.
int firstDifference(const std::string& a, const std::string& b) {
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        const auto ca = static_cast<signed char>(a[i]);
        const auto cb = static_cast<signed char>(b[i]);
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    return 0;
}

}  // namespace

// ---------------------------------------------------------------- opening the lobby

bool MenuScene::onClick_MultiPlayer(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID event, int, bool inside) {
    return guardedClick(inside, kGplusMoving | kOptionMoving | kOptionOpen, event, &MenuScene::openLobbyFromButton);
}

void MenuScene::openLobbyFromButton() {
    if (AppManager* a = app()) a->playSoundEffect("MH_SND_MENU_STAGE_SHOP_OPEN");
    startMatchSearch();
}

void MenuScene::showMultiUi() {
    m_bMatchConnected = false;
    m_bMatchLeft = false;
    if (m_optionPanel) hideOptionEnd();
    if (m_gplusPanel) hideGplusEnd();
    if (m_popBack) m_popBack->setVisible(true);
    if (m_treasurePop) m_treasurePop->setVisible(false);
    if (m_dayGiftPop) m_dayGiftPop->setVisible(false);
    if (!m_bMultiPopBuilt) {
        createMultiUi();
        m_bMultiPopBuilt = true;
    }
    if (m_multiPop) m_multiPop->setVisible(true);
    if (m_multiCancelBtn) m_multiCancelBtn->setVisible(false);
    m_bMultiStarting = m_bOppDataReceived = m_bMyDataAcked = false;
    PlayScene_mh::m_bMultiAiPlayer = false;
    setTouchInput(true);
    if (AppManager* a = app(); a && a->m_oppInfo) {
        a->m_oppInfo->m_name.clear();
        a->m_oppInfo->m_country.clear();
    }
    cancelLobbyTimers();
    multiOppSearch();
    changeMultiUi();
}

void MenuScene::createMultiUi() {
    AppManager* a = app();
    m_multiPanel = placed(m_multiPop, "multiPanel", "common/mh/txt_panel.webp", 360, 536);
    TouchSprite* cancel = TouchSprite::createWithSpriteFrameName("common/mh/btn_cancel.webp", nullptr, nullptr, this,
                                                                 click_selector(MenuScene::onClick_MultiPopClose));
    if (cancel) {
        cancel->setSelectedImageAutoCreate();
        cancel->setDisabledImageAutoCreate();
        cancel->setName("multiCancelBtn");
        cancel->setPosition(360, 356);
        m_multiPop->addChild(cancel);
    }
    m_multiCancelBtn = cancel;
    const std::string myCountry = a && a->m_myInfo ? a->m_myInfo->m_country : std::string();
    m_myLobbyFlag = placedFlag(m_multiPanel, "myLobbyFlag", myCountry, 273, 64);
    m_myNamePanel = placed(m_multiPanel, "myNamePanel", "common/mh/multi_name_panel.webp", 123, 64);
    m_myNamePanel->setOpacity(128);
    m_myNameLabel = nameLabel(m_myNamePanel, "myNameLabel", keyText("playerme"));
    placed(m_multiPanel, "multiVs", "common/mh/multi_vs.webp", 360, 64);
    const std::string oppCountry = a && a->m_oppInfo ? a->m_oppInfo->m_country : std::string();
    m_oppLobbyFlag = placedFlag(m_multiPanel, "oppLobbyFlag", oppCountry, 453, 64);
    m_oppNamePanel = placed(m_multiPanel, "oppNamePanel", "common/mh/multi_name_panel.webp", 615, 64);
    m_oppNamePanel->setOpacity(128);
    std::string oppName = a && a->m_oppInfo ? a->m_oppInfo->m_name : std::string();
    if (oppName.size() > 63) oppName.resize(63);
    m_oppNameLabel = nameLabel(m_oppNamePanel, "oppNameLabel", oppName);
    m_searchMarkA = placed(m_oppNamePanel, "searchMarkA", "common/mh/2.webp", 90, 22);
    m_searchMarkA->setOpacity(128);
    m_searchMarkB = placed(m_oppNamePanel, "searchMarkB", "common/mh/1.webp", 90, 72);
    m_searchMarkB->setOpacity(128);
}

// Both flags from the current records, and the opponent's name.
void MenuScene::changeMultiUi() {
    AppManager* a = app();
    if (a == nullptr || m_multiPanel == nullptr) return;
    struct Side {
        engine::Node*& flag;
        PlayerDataInfo* player;
        const char* name;
        float x, y;
    } sides[2] = {{m_myLobbyFlag, a->m_myInfo, "myLobbyFlag", 290, 464},
                  {m_oppLobbyFlag, a->m_oppInfo, "oppLobbyFlag", 400, 464}};
    for (Side& side : sides) {
        const std::string country = side.player ? side.player->m_country : std::string();
        engine::Vec2 at(side.x, side.y);
        if (side.flag) {
            at = side.flag->getPosition();
            side.flag->removeFromParent();
        }
        side.flag = placedFlag(m_multiPanel, side.name, country, at.x, at.y);
    }
    if (auto* label = dynamic_cast<engine::Label*>(m_oppNameLabel))
        label->setString(a->m_oppInfo ? a->m_oppInfo->getShortName(12) : std::string());
}

// ---------------------------------------------------------------- leaving the lobby

bool MenuScene::onClick_MultiPopClose(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID event, int, bool inside) {
    if (!touchInputOn() || !inside) return false;
    if (event == CLICK_EVENT_BEGAN || event == CLICK_EVENT_MOVED) return true;
    if (event != CLICK_EVENT_ENDED) return false;
    leaveMatch();
    if (m_popBack) m_popBack->setVisible(false);
    setTouchInput(true);
    cancelLobbyTimers();
    return true;
}

void MenuScene::leaveMatch() {
    unschedule(ENGINE_TIMER(MenuScene::checkinitGameAckMessage));
    command("leavematch");
    noteMatchLeft();
}

// From here on the lobby's connection is not its own any more. When the transport is leaving
// it, one end report ("disconroom") is still to come; until it has come, every report and
// message is of that connection, and a new search waits.
void MenuScene::noteMatchLeft() {
    m_bMatchLeft = true;
    unschedule(ENGINE_TIMER(MenuScene::startSearchAfterLeftMatch));
    if (PhotonManager::getInstance()->getState() == PhotonManager::STATE_LEAVING) m_bLeftMatchEnding = true;
}

// The search starts at once, unless a connection this lobby left is still ending: then once
// it has ended and its end report has passed.
void MenuScene::requestMatchSearch(bool leftBefore) {
    unschedule(ENGINE_TIMER(MenuScene::startSearchAfterLeftMatch));
    if (m_bLeftMatchEnding || (leftBefore && transportEnding())) {
        schedule(ENGINE_TIMER(MenuScene::startSearchAfterLeftMatch), kLeftMatchPoll);
        return;
    }
    command("startmatch");
}

void MenuScene::startSearchAfterLeftMatch(float) {
    if (m_bLeftMatchEnding || transportEnding()) return;
    unschedule(ENGINE_TIMER(MenuScene::startSearchAfterLeftMatch));
    command("startmatch");
}

void MenuScene::cancelLobbyTimers() {
    unschedule(ENGINE_TIMER(MenuScene::doMultiAi));
    unschedule(ENGINE_TIMER(MenuScene::goMultiGameAi));
    unschedule(ENGINE_TIMER(MenuScene::goMultiGame));
}

// The lobby closes after a room event or an error: the backdrop goes, nothing is pending.
void MenuScene::closeLobby() {
    noteMatchLeft();
    if (m_popBack) m_popBack->setVisible(false);
    setTouchInput(true);
    cancelLobbyTimers();
    unschedule(ENGINE_TIMER(MenuScene::checkinitGameAckMessage));
}

void MenuScene::showLobbyPopup(const char* name, const std::string& text, float y, float messageY) {
    PopLayer* pop = PopLayer::create();
    if (pop == nullptr) return;
    pop->setName(name);
    pop->hide_Back_Btn();
    pop->setMessage(popText(text).c_str());
    const float w = pop->m_panel ? pop->m_panel->getContentSize().width : 0.f;
    pop->addOkBtnFrame("common/mh/btn_ok.webp", w * 0.5f, 82, pop, poplayer_selector(PopLayer::OnClick_Hide_End));
    if (pop->m_panel) {
        pop->m_panel->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
        pop->m_panel->setPosition(360, y);
    }
    if (messageY >= 0.f) pop->setMessagePositionY(messageY);
    addLayer(pop, true, 0);
    if (AppManager* a = app()) a->playSoundEffect("MH_POP_WARN");
}

// ---------------------------------------------------------------- room events, messages, errors

void MenuScene::onSetData(std::string text) {
    AppManager* a = app();
    if (a == nullptr || !a->m_bMenuActive) return;
    Json::Value m;
    if (!msgjson::parse(text, m)) return;
    const std::string com = msgjson::stringMember(m, "setdatacom");
    // After this side left, the transport still reports on that connection (a room made just
    // before the cancel, its end); none of it opens, closes or shows anything, also not after
    // the lobby was opened again. Its end report is the last of it.
    const bool computer = PlayScene_mh::m_bMultiAiPlayer;
    if (m_bLeftMatchEnding) {
        if (iequals(com, "disconroom")) m_bLeftMatchEnding = false;
        return;
    }
    if (m_bMatchLeft) return;
    if (iequals(com, "createroom")) {
        scheduleOnce(ENGINE_TIMER(MenuScene::doMultiAi), kAiFallbackDelay);
    } else if (iequals(com, "conserver")) {
        if (m_multiCancelBtn) m_multiCancelBtn->setVisible(true);
        m_bMatchConnected = true;
    } else if (iequals(com, "oppin")) {
        unschedule(ENGINE_TIMER(MenuScene::doMultiAi));
    } else if (iequals(com, "disconroom") && !computer) {
        closeLobby();
        showLobbyPopup("lobbyDisconnectedPop", keyText("roomdisconnected"), 350);
    } else if (iequals(com, "oppout") && !computer) {
        closeLobby();
        showLobbyPopup("lobbyOppOutPop", keyText("oppout"), 350);
    } else if (iequals(com, "myoutend") && !computer) {
        closeLobby();
    }
}

void MenuScene::onMessage(std::string text) {
    AppManager* a = app();
    if (a == nullptr || !a->m_bMenuActive) return;
    Json::Value m;
    if (!msgjson::parse(text, m)) return;
    const std::string cmd = msgjson::stringMember(m, "cmd");
    // A match that was left (cancel, the version popup, the computer opponent) exchanges
    // nothing more: what still comes of it starts no game.
    if (m_bMatchLeft || m_bLeftMatchEnding) return;
    if (iequals(cmd, "sendmydata")) {
        unschedule(ENGINE_TIMER(MenuScene::doMultiAi));
        // Read as the manager reads it: a number keeps its text form.
        if (a->m_oppInfo) a->m_oppInfo->m_name = msgjson::textMember(m, "name");
        a->sendMyWinLose();
        schedule(ENGINE_TIMER(MenuScene::checkinitGameAckMessage), kDataResend);
        multiOppin();
        changeMultiUi();
    } else if (iequals(cmd, "sendsavedata")) {
        m_bOppDataReceived = true;
        const int ver = msgjson::intMember(m, "ver");
        if (ver == 1) {
            if (a->m_oppInfo) {
                a->m_oppInfo->m_win = msgjson::intMember(m, "win");
                a->m_oppInfo->m_lose = msgjson::intMember(m, "lose");
                a->m_oppInfo->m_country = msgjson::textMember(m, "country");
            }
            if (a->m_bHost && a->m_myInfo && a->m_oppInfo) *a->m_bHost = isBoardMaker(*a->m_myInfo, *a->m_oppInfo);
            setTouchInput(false);
            multiOppin();
            changeMultiUi();
            if (!m_bMultiStarting) {
                a->sendGetOppDataAck();
                if (m_bMyDataAcked) startVersusGame();
            }
        } else if (ver > 1) {
            leaveMatch();
            setTouchInput(true);
            showLobbyPopup("protocolVersionPop", keyText("gameprotocolversionerror"), 640, 0.65f);
        }
    } else if (iequals(cmd, "sendsavedata_a")) {
        m_bMyDataAcked = true;
        unschedule(ENGINE_TIMER(MenuScene::checkinitGameAckMessage));
        if (!m_bMultiStarting && m_bOppDataReceived) startVersusGame();
    }
}

void MenuScene::onError(std::string text) {
    setTouchInput(true);
    leaveMatch();
    if (PlayScene_mh::m_bMultiAiPlayer) return;
    closeLobby();
    // The error text is shown as it came, never read as a format.
    showLobbyPopup("lobbyErrorPop", "|[" + text + "]", 350);
}

// This player's record again, until the opponent acknowledges it.
void MenuScene::checkinitGameAckMessage(float) {
    if (AppManager* a = app()) a->sendMyWinLose();
}

// ---------------------------------------------------------------- board maker and the start

// Both devices decide from the same two records, so one of them makes the board: more wins on
// the other side, then fewer losses there, then the smaller id, then the smaller name.
bool MenuScene::isBoardMaker(const PlayerDataInfo& my, const PlayerDataInfo& opp) {
    if (opp.m_win != my.m_win) return opp.m_win > my.m_win;
    if (opp.m_lose != my.m_lose) return opp.m_lose < my.m_lose;
    if (!iequals(my.m_parId, opp.m_parId)) return firstDifference(my.m_parId, opp.m_parId) < 0;
    return firstDifference(my.m_realName, opp.m_realName) < 0;
}

bool MenuScene::strCompareLeftBig(const char* a, const char* b) {
    return firstDifference(a ? a : "", b ? b : "") >= 0;
}

void MenuScene::startVersusGame() {
    m_bMultiStarting = true;
    m_bOppDataReceived = m_bMyDataAcked = false;
    scheduleOnce(ENGINE_TIMER(MenuScene::goMultiGame), kStartDelay);
}

void MenuScene::loadVersusPlay(const char* stageFormat, const char* multiplay) {
    AppManager* a = app();
    if (a && a->m_loadingLayer) a->m_loadingLayer->loadScene(this, LOADING_PLAY_MH);
    countPlay(a);
    char item[40];
    std::snprintf(item, sizeof item, stageFormat, PlayScene_mh::m_stageIdx + 1);
    sendAnalytics("select_content", paramsText({{"content_type", "stagestart"}, {"item_id", item}}));
    sendAnalytics("MultiplayEnter", paramsText({{"Multiplay", multiplay}}));
}

void MenuScene::goMultiGame(float) {
    unschedule(ENGINE_TIMER(MenuScene::goMultiGame));
    PlayScene_mh::m_gamemode = 1;
    PlayScene_mh::m_levelIdx = 0;
    PlayScene_mh::m_stageIdx = 0;  // the board maker's map offer chooses the map
    loadVersusPlay("multi_stage_%d", "p2p");
    command("gamestart");
}

// Alone in the room for 15 s: the match is left and a made-up opponent is shown.
void MenuScene::doMultiAi(float) {
    unschedule(ENGINE_TIMER(MenuScene::doMultiAi));
    PlayScene_mh::m_bMultiAiPlayer = true;
    leaveMatch();
    if (AppManager* a = app(); a && a->m_oppInfo) {
        a->m_oppInfo->m_country = kAiCountries[tnutils::rand() & 3];
        a->m_oppInfo->m_name = kAiNames[tnutils::rand() % 60];
    }
    multiOppin();
    changeMultiUi();
    scheduleOnce(ENGINE_TIMER(MenuScene::goMultiGameAi), kStartDelay);
}

void MenuScene::goMultiGameAi(float) {
    unschedule(ENGINE_TIMER(MenuScene::goMultiGameAi));
    AppManager* a = app();
    if (a && a->m_bHost) *a->m_bHost = true;
    setTouchInput(false);
    PlayScene_mh::m_gamemode = 1;
    PlayScene_mh::m_levelIdx = 0;
    const int maps = a ? a->m_multiStageCount_mh : 0;
    // Without versus maps there is nothing to draw: map 0, which the play scene cannot deal.
    PlayScene_mh::m_stageIdx = maps > 0 ? static_cast<int>(tnutils::rand() % static_cast<unsigned>(maps)) : 0;
    loadVersusPlay("multi_stage_AI%d", "ai");
}

// ---------------------------------------------------------------- offered; nothing calls them

void MenuScene::hideMultiUi() {
    if (m_popBack) m_popBack->setVisible(false);
    setTouchInput(true);
    cancelLobbyTimers();
}

void MenuScene::multiOppin() {
    for (engine::Node* mark : {m_searchMarkA, m_searchMarkB})
        if (mark) mark->setVisible(false);
}

void MenuScene::multiOppSearch() {
    for (engine::Node* mark : {m_searchMarkA, m_searchMarkB})
        if (mark) mark->setVisible(true);
}

// ---------------------------------------------------------------- invitations

void MenuScene::onLoginInvited() { checkGoogleInvite(); }
void MenuScene::onInvited() { checkGoogleInvite(); }

bool MenuScene::checkGoogleInvite() {
    AppManager* a = app();
    if (a == nullptr) return false;
    if (a->m_bLoginInvited) {
        a->m_bLoginInvited = false;
        command("gcminviteedok");
        return true;
    }
    if (a->m_bInvited) {
        a->m_bInvited = false;
        command("googleinviteedok");
        return true;
    }
    return false;
}

bool MenuScene::inviteClick(tagCLICK_EVENT_ID event, bool inside, bool view) {
    if (!m_bGplusOpen || !guardPasses(inside, kMsgPop | kGplusMoving | kOptionOpen | kOptionMoving)) return false;
    if (event == CLICK_EVENT_BEGAN || event == CLICK_EVENT_MOVED) return true;
    if (event != CLICK_EVENT_ENDED) return false;
    AppManager* a = app();
    if (a) a->playSoundEffect("MH_BTN_CLICK");
    if (a && a->m_bLoggedIn) {
        if (!view) showMultiUi();
        m_bMultiStarting = m_bOppDataReceived = m_bMyDataAcked = false;
        command(view ? "googleinviteview" : "googleinvite");
    } else {
        m_afterLoginAction = -1;
        OnClick_GooLogin_End();
    }
    return true;
}

bool MenuScene::onClick_Invite(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID event, int, bool inside) {
    return inviteClick(event, inside, false);
}

bool MenuScene::onClick_InviteView(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID event, int, bool inside) {
    return inviteClick(event, inside, true);
}
