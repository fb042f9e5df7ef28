// The game-message queue, its consumer and dispatch to the listeners, and the manager's own
// handlers: login and invitation flags, the player records, the lobby's win and loss
// exchange, the store's price texts and two analytics wrappers.
#include <algorithm>

#include "bridge/JavaCalls.h"
#include "bridge/TnPlayGameMessage.h"
#include "core/AppManager.h"
#include "core/GoldPacks.h"
#include "core/LoadingLayer.h"
#include "core/MessageJson.h"
#include "core/PlayerDataInfo.h"
#include "core/VarList_mh.h"

// Carries JSON messages from the queue to the listeners and builds the commands going the other
// way. setGameMessage adds a text under msglock, gameMessageTimer takes one out per tick, and
// TnPlayGameMessageEnd parses it and picks the listener call by its cmd. The payload in rmsg is
// JSON text inside JSON, so onMessage and onSetData parse a second time before they update player
// records, saves or prices. While this flag is true, new texts are dropped.
bool AppManager::s_tnPlayGameMessageClosed = false;

namespace {

using tnutils::iequals;

void sendToPeer(const Json::Value& inner) {
    Json::Value command(Json::objectValue);
    command["cmd"] = "sndmsg";
    // The inner object travels as a string, the form onMessage expects when it parses rmsg.
    command["rmsg"] = msgjson::styled(inner);
    tnPlayGameMessage(command);
}

void sendAnalyticsParam(const std::string& event, const char* key, int n) {
    Json::Value param(Json::objectValue);
    param["key"] = key;
    param["value"] = n;
    Json::Value root(Json::objectValue);
    // append turns the still empty member into an array, giving
    // {"params":[{"key":"Play","value":3}]} for key "Play" and 3.
    root["params"].append(param);
    sendAnalytics(event, msgjson::styled(root));
}

}  // namespace

// ---------------------------------------------------------------- queue and dispatch

void AppManager::setGameMessage(std::string text) {
    std::lock_guard<std::mutex> lock(msglock);
    // Checked under the same lock as the push, so the flag cannot change between the two if it is
    // set under msglock.
    if (s_tnPlayGameMessageClosed) return;
    s_tnPlayGameMessageArr.push_back(std::move(text));
}

void AppManager::gameMessageTimer(float) {
    // While the game is paused the texts stay queued and are handled after it resumes.
    if (m_bGamePaused) return;
    std::string text;
    {
        std::lock_guard<std::mutex> lock(msglock);
        if (s_tnPlayGameMessageArr.empty()) return;
        text = s_tnPlayGameMessageArr.front();
        // Removes every text equal to the first, not just the first: a queue of A, B, A dispatches
        // A once and leaves B. The comparison needs the copy in text, because remove shifts
        // elements and would overwrite a reference to the front.
        s_tnPlayGameMessageArr.erase(
            std::remove(s_tnPlayGameMessageArr.begin(), s_tnPlayGameMessageArr.end(), text),
            s_tnPlayGameMessageArr.end());
    }
    // Dispatched without the lock: listeners send commands that take the transport's lock.
    TnPlayGameMessageEnd(text);
}

void AppManager::TnPlayGameMessageEnd(std::string text) {
    Json::Value root;
    if (!msgjson::parse(text, root)) return;
    const std::string cmd = msgjson::stringMember(root, "cmd");
    const std::string ret = msgjson::stringMember(root, "ret_code");
    const std::string rmsg = msgjson::stringMember(root, "rmsg");
    const bool ok = iequals(ret, "0");
    // A login or logout answer with any other code changes no flag and reaches no listener.
    const bool refused = iequals(ret, "1") || iequals(ret, "50001");
    // The loops below walk the live list, so a listener must not erase its own entry while it is
    // being called.
    std::list<TnPlayGameListener*>* listeners = m_gameListenerList;
    if (!listeners) return;

    if (iequals(cmd, "googlelogin")) {
        if (ok) {
            // The flag changes before the listeners run, so they read the new state; the other
            // login and logout branches keep this order.
            m_bLoggedIn = true;
            for (TnPlayGameListener* l : *listeners) l->onLoginSuccess();
        } else if (refused) {
            m_bLoggedIn = false;
            for (TnPlayGameListener* l : *listeners) l->onLoginFail();
        }
    } else if (iequals(cmd, "googlelogout")) {
        if (ok) {
            m_bLoggedIn = false;
            for (TnPlayGameListener* l : *listeners) l->onLogoutSuccess();
        } else if (refused) {
            // A refused logout means the session is still there, hence true.
            m_bLoggedIn = true;
            for (TnPlayGameListener* l : *listeners) l->onLogoutFail();
        }
    } else if (iequals(cmd, "onerror")) {
        for (TnPlayGameListener* l : *listeners) l->onError(rmsg);
    } else if (iequals(cmd, "gcminviteed")) {
        for (TnPlayGameListener* l : *listeners) l->onLoginInvited();
    } else if (iequals(cmd, "googleinviteed")) {
        for (TnPlayGameListener* l : *listeners) l->onInvited();
    } else if (iequals(cmd, "onmessage")) {
        for (TnPlayGameListener* l : *listeners) l->onMessage(rmsg);
    } else if (iequals(cmd, "onsetdata")) {
        for (TnPlayGameListener* l : *listeners) l->onSetData(rmsg);
    }
}

// ---------------------------------------------------------------- the manager's handlers

void AppManager::onLoginSuccess() { setSavedPopEnd(true); }
void AppManager::onLoginFail() {}
void AppManager::onLogoutSuccess() {}
void AppManager::onLogoutFail() {}
void AppManager::onError(std::string) {}

void AppManager::onLoginInvited() { m_bLoginInvited = true; }

void AppManager::onInvited() {
    // Set before the early return, so the invitation is remembered even when the menu is active or
    // there is no main layer to load from.
    m_bInvited = true;
    TnLayer* main = getMainLayer();
    if (m_bMenuActive || main == nullptr) return;
    hideAd();
    hideMidAd();
    if (m_loadingLayer) m_loadingLayer->loadScene(main, 0);
}

void AppManager::onMessage(std::string rmsg) {
    Json::Value root;
    if (!msgjson::parse(rmsg, root)) return;
    const std::string cmd = msgjson::textMember(root, "cmd");
    if (iequals(cmd, "sendmydata")) {
        // With no opponent record the data is dropped; it is not kept for later.
        if (!m_oppInfo) return;
        m_oppInfo->m_name = msgjson::textMember(root, "name");
        m_oppInfo->m_realName = msgjson::textMember(root, "realname");
        m_oppInfo->m_id = msgjson::textMember(root, "id");
        m_oppInfo->m_parId = msgjson::textMember(root, "parid");
    } else if (iequals(cmd, "sendsavedata")) {
        // Answers what sendMyWinLose sends from the other side. The answer's cmd is
        // "sendsavedata_a", which matches no branch here, so two devices do not keep answering
        // each other.
        sendGetOppDataAck();
    }
}

void AppManager::onSetData(std::string rmsg) {
    Json::Value root;
    if (!msgjson::parse(rmsg, root)) return;
    const std::string com = msgjson::textMember(root, "setdatacom");
    // Recognised but deliberately without effect; the opponent's record is filled by onMessage.
    if (iequals(com, "setopp")) return;
    if (iequals(com, "setmy")) {
        if (!m_myInfo) return;
        m_myInfo->m_realName = msgjson::textMember(root, "realname");
        m_myInfo->m_name = msgjson::textMember(root, "name");
        m_myInfo->m_id = msgjson::textMember(root, "id");
        m_myInfo->m_parId = msgjson::textMember(root, "parid");
        // The country comes from VarList_mh, not from the message.
        m_myInfo->m_country = VarList_mh::getInstance()->getSVR_VAR_Country();
    } else if (iequals(com, "checksavedata")) {
        // Without a login name the save is checked under "local", the name firstSave gives to user
        // 0.
        checkSaveFileIdName(msgjson::textMember(root, "loginname", "local"), msgjson::textMember(root, "value"));
    } else if (iequals(com, "checksavedata_second")) {
        syncLoadGameData_sc(msgjson::textMember(root, "filename"), msgjson::textMember(root, "value"));
    } else if (iequals(com, "setitemprice")) {
        setItemPriceData(msgjson::textMember(root, "value"));
    }
}

// ---------------------------------------------------------------- lobby exchange, prices, analytics

void AppManager::sendMyWinLose() {
    Json::Value inner(Json::objectValue);
    inner["cmd"] = "sendsavedata";
    // With no player record the counts go out as 0, so the message keeps its full set of fields.
    inner["win"] = m_myInfo ? m_myInfo->m_win : 0;
    inner["lose"] = m_myInfo ? m_myInfo->m_lose : 0;
    inner["ver"] = 1;
    inner["country"] = VarList_mh::getInstance()->getSVR_VAR_Country();
    sendToPeer(inner);
}

void AppManager::sendGetOppDataAck() {
    Json::Value inner(Json::objectValue);
    inner["cmd"] = "sendsavedata_a";
    sendToPeer(inner);
}

void AppManager::setItemPriceData(std::string json) {
    // Set before parsing, so it says that an answer came, not that it could be read.
    m_bPricesReceived = true;
    Json::Value root;
    if (!msgjson::parse(json, root)) return;
    // Prices are matched by product id, so the order of members in the answer does not matter.
    for (int i = 0; i < goldpacks::kCount; ++i)
        VarList_mh::getInstance()->setShop_ItemPriceString(i, msgjson::textMember(root, goldpacks::kPacks[i].productId));
}

void AppManager::setItemPriceDataIos(std::string text) {
    std::vector<std::string> pieces;
    // Here prices are matched by position: "a|b" sets entry 0 to a and entry 1 to b, and the
    // number of pieces decides how many entries are written.
    tnutils::parse(pieces, text, '|');
    for (size_t i = 0; i < pieces.size(); ++i)
        VarList_mh::getInstance()->setShop_ItemPriceString(static_cast<int>(i), pieces[i]);
}

// Differs from sendAnalytics_Stage only in the key, "Play" against "Clear"; n is sent as the
// value.
void AppManager::sendAnalytics_Play(std::string event, int n) { sendAnalyticsParam(event, "Play", n); }

void AppManager::sendAnalytics_Stage(std::string event, int n) { sendAnalyticsParam(event, "Clear", n); }
