// The game-message queue and its dispatch: the command table, duplicate collapse, the pause
// rule, listener order and registration, the closed queue after the manager's end, and the
// manager's own handlers reading peer and Java-side texts of any shape.
#include <json/json.h>

#include "core/PlayerDataInfo.h"
#include "core/VarList_mh.h"
#include "core_fixture.h"
#include "message_recorder.h"

namespace {

// Leaves a field out instead of writing it empty: no ret_code for an empty ret, no rmsg for a null
// pointer, while an empty rmsg would be written. The dispatch table needs both absent and present
// fields.
std::string message(const std::string& cmd, const std::string& ret = "", const char* rmsg = nullptr) {
    Json::Value v(Json::objectValue);
    v["cmd"] = cmd;
    if (!ret.empty()) v["ret_code"] = ret;
    if (rmsg) v["rmsg"] = rmsg;
    return Json::FastWriter().write(v);
}

size_t queued() {
    // The queue is static and guarded by msglock, a plain mutex, so this must not be called with
    // the lock already held.
    std::lock_guard<std::mutex> lock(AppManager::msglock);
    return AppManager::s_tnPlayGameMessageArr.size();
}

// Fixture with a started manager, an empty queue and one recorder listening. Tests append with
// setGameMessage, take a single message with run and compare the calls the recorder noted.
class MessageQueueTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        start();
        {
            // Drops what startup may have queued. The inner scope releases the lock before
            // anything else touches the manager.
            std::lock_guard<std::mutex> lock(AppManager::msglock);
            AppManager::s_tnPlayGameMessageArr.clear();
        }
        manager->addTnPlayGameListener(&rec);
    }
    void TearDown() override {
        // The recorder dies with the fixture while the manager holds its address, so it is taken
        // off the list first.
        if (manager) manager->removeTnPlayGameListener(&rec);
        CoreTest::TearDown();
    }
    // One consumer run, whatever the scheduler's phase.
    void run() { manager->gameMessageTimer(0.02f); }

    MessageRecorder rec;
};

struct DispatchCase {
    const char* label;
    std::string text;
    std::vector<std::string> calls;
    int loggedIn;  // -1 unchanged from the start value
    // Chosen opposite to the expected end value where the flag should change, so an untouched flag
    // would fail the case.
    bool startLoggedIn;
};

class DispatchTable : public MessageQueueTest, public testing::WithParamInterface<DispatchCase> {};

TEST_P(DispatchTable, CallsTheListedOperation) {
    const DispatchCase& c = GetParam();
    manager->m_bLoggedIn = c.startLoggedIn;
    AppManager::setGameMessage(c.text);
    run();
    EXPECT_EQ(rec.calls, c.calls);
    EXPECT_EQ(manager->m_bLoggedIn, c.loggedIn < 0 ? c.startLoggedIn : c.loggedIn == 1);
    EXPECT_EQ(queued(), 0u) << "taken from the queue whatever it held";
}

// The cases show the reading rules: commands match in either letter case; sign-in takes 0 as
// success and 1 or 50001 as failure, sign-out 0 and 50001, and other codes call nobody. A ret_code
// or cmd that is not a text is ignored, but an rmsg that is not a text still dispatches with an
// empty one. A failed sign-out sets the flag to signed in. The last ones are malformed texts, up
// to 5000 nested brackets, which only leave the queue.
INSTANTIATE_TEST_SUITE_P(
    Commands, DispatchTable,
    testing::Values(
        DispatchCase{"LoginOk", message("googlelogin", "0"), {"loginSuccess"}, 1, false},
        DispatchCase{"LoginOtherCase", message("GoogleLOGIN", "0"), {"loginSuccess"}, 1, false},
        DispatchCase{"LoginRefused", message("googlelogin", "1"), {"loginFail"}, 0, true},
        DispatchCase{"LoginUnreachable", message("googlelogin", "50001"), {"loginFail"}, 0, true},
        DispatchCase{"LoginOtherCode", message("googlelogin", "2"), {}, -1, true},
        DispatchCase{"LoginCodeNotText", "{\"cmd\":\"googlelogin\",\"ret_code\":0}", {}, -1, false},
        DispatchCase{"LogoutOk", message("googlelogout", "0"), {"logoutSuccess"}, 0, true},
        DispatchCase{"LogoutUnreachable", message("googlelogout", "50001"), {"logoutFail"}, 1, false},
        DispatchCase{"LogoutOtherCode", message("googlelogout", "x"), {}, -1, false},
        DispatchCase{"Error", message("onerror", "0", "boom"), {"error(boom)"}, -1, false},
        DispatchCase{"LoginInvitation", message("gcminviteed"), {"loginInvited"}, -1, false},
        DispatchCase{"Invitation", message("googleinviteed"), {"invited"}, -1, false},
        DispatchCase{"PeerMessageWithoutText", message("onmessage", "0"), {"message()"}, -1, false},
        DispatchCase{"PeerMessage", message("onmessage", "0", "{\"cmd\":\"ping\"}"),
                     {"message({\"cmd\":\"ping\"})"}, -1, false},
        DispatchCase{"RoomData", message("onsetdata", "0", "x"), {"setData(x)"}, -1, false},
        DispatchCase{"RmsgNotText", "{\"cmd\":\"onmessage\",\"rmsg\":{\"cmd\":\"ping\"}}", {"message()"}, -1,
                     false},
        DispatchCase{"UnknownCommand", message("conserver"), {}, -1, false},
        DispatchCase{"CmdNotText", "{\"cmd\":{\"a\":1},\"ret_code\":\"0\"}", {}, -1, false},
        DispatchCase{"NotAnObject", "[\"googlelogin\",\"0\"]", {}, -1, false},
        DispatchCase{"NotJson", "googlelogin 0", {}, -1, false},
        DispatchCase{"Cut", "{\"cmd\":\"googlelogin\",\"ret_", {}, -1, false},
        DispatchCase{"DeepNesting", std::string(5000, '[') + std::string(5000, ']'), {}, -1, false}),
    [](const testing::TestParamInfo<DispatchCase>& info) { return std::string(info.param.label); });

TEST_F(MessageQueueTest, IdenticalQueuedTextsAreHandledOnce) {
    const std::string ping = message("onmessage", "0", "a");
    AppManager::setGameMessage(ping);
    AppManager::setGameMessage(message("onmessage", "0", "b"));
    AppManager::setGameMessage(ping);
    run();
    // The first run handles a and removes its second copy too, leaving b alone; the third run
    // finds an empty queue and calls nobody.
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"message(a)"}));
    EXPECT_EQ(queued(), 1u);
    run();
    run();
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"message(a)", "message(b)"}));
}

// A text equal to the one being handled, appended while it is handled, is a new message.
TEST_F(MessageQueueTest, TextAppendedDuringItsDispatchComesAgain) {
    // Sends its own text again from inside the handler, once only: left goes from 1 to 0, and
    // without that limit each run would queue another copy.
    struct Echo : MessageRecorder {
        std::string text;
        int left = 1;
        void onMessage(std::string rmsg) override {
            MessageRecorder::onMessage(rmsg);
            if (left-- > 0) AppManager::setGameMessage(text);
        }
    } echo;
    echo.text = message("onmessage", "0", "again");
    manager->addTnPlayGameListener(&echo);
    AppManager::setGameMessage(echo.text);
    run();
    // The copy survives because equal texts are removed before the handlers run; removing them
    // afterwards would lose this new message.
    EXPECT_EQ(queued(), 1u);
    run();
    EXPECT_EQ(echo.calls.size(), 2u);
    manager->removeTnPlayGameListener(&echo);
}

TEST_F(MessageQueueTest, PausedGameKeepsMessagesThenHandlesThemInOrder) {
    manager->m_bGamePaused = true;
    // The ten texts differ, since equal ones would collapse into one and the count of 10 would
    // fail.
    for (int i = 0; i < 10; ++i) AppManager::setGameMessage(message("onmessage", "0", std::to_string(i).c_str()));
    world->advance(1.f);
    EXPECT_TRUE(rec.calls.empty());
    EXPECT_EQ(queued(), 10u);

    manager->m_bGamePaused = false;
    run();
    EXPECT_EQ(rec.calls.size(), 1u) << "one message per run";
    world->advance(0.5f);  // the scheduled consumer takes the rest
    std::vector<std::string> expected;
    for (int i = 0; i < 10; ++i) expected.push_back("message(" + std::to_string(i) + ")");
    EXPECT_EQ(rec.calls, expected);
}

TEST_F(MessageQueueTest, ManagerFirstThenListenersInRegistrationOrderDuplicatesTwice) {
    std::vector<std::string> order;
    MessageRecorder a("a"), b("b");
    // Both recorders write to one list, which shows the order between them; separate lists could
    // not.
    a.shared = &order;
    b.shared = &order;
    manager->removeTnPlayGameListener(&rec);
    manager->addTnPlayGameListener(&a);
    manager->addTnPlayGameListener(&b);
    manager->addTnPlayGameListener(&a);
    AppManager::setGameMessage(message("googlelogin", "0"));
    run();
    EXPECT_EQ(order, (std::vector<std::string>{"a:loginSuccess", "b:loginSuccess", "a:loginSuccess"}));
    // The manager heard it first and kept the sign-in popup flag.
    EXPECT_TRUE(manager->getSavedPopEnd());
    EXPECT_EQ(manager->getTnPlayGameListener()->front(), static_cast<TnPlayGameListener*>(manager));

    // One removal takes off both registrations of a, so the next message reaches b alone.
    manager->removeTnPlayGameListener(&a);
    order.clear();
    AppManager::setGameMessage(message("googleinviteed"));
    run();
    EXPECT_EQ(order, (std::vector<std::string>{"b:invited"}));
    manager->removeTnPlayGameListener(&b);
}

TEST_F(MessageQueueTest, MessagesBeforeTheManagerWaitAndLateOnesAreDropped) {
    tearDownManager();
    AppManager::setGameMessage(message("onerror", "0", "early"));
    // The queue outlives the manager; after its end, appends are turned away.
    AppManager::setGameMessage(message("onerror", "0", "late"));
    EXPECT_EQ(queued(), 0u);

    start();
    // Queued before the recorder joins, yet delivered: listeners are looked up when the message is
    // taken, not when it is appended.
    AppManager::setGameMessage(message("onerror", "0", "first"));
    manager->addTnPlayGameListener(&rec);
    run();
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"error(first)"}));
}

// ---------------------------------------------------------------- the manager's handlers

TEST_F(MessageQueueTest, PeerIntroductionOfAnyShapeFillsTheOpponentRecord) {
    // Set beforehand to show that an introduction writes the name and id fields and leaves the
    // country.
    manager->m_oppInfo->m_country = "KR";
    manager->onMessage("{\"cmd\":\"SendMyData\",\"realname\":\"Kim\",\"name\":{},\"parid\":7}");
    EXPECT_EQ(manager->m_oppInfo->m_realName, "Kim");
    EXPECT_EQ(manager->m_oppInfo->m_name, "") << "an object where a text belongs reads as empty";
    EXPECT_EQ(manager->m_oppInfo->m_parId, "7") << "a number keeps its text form";
    EXPECT_EQ(manager->m_oppInfo->m_id, "") << "never sent";
    EXPECT_EQ(manager->m_oppInfo->m_country, "KR") << "other fields untouched";

    // None of these yields a cmd text, so the record filled above has to stay as it was.
    for (const char* bad : {"", "[", "[1,2]", "\"sendmydata\"", "{\"cmd\":[\"sendmydata\"]}", "null"})
        manager->onMessage(bad);
    EXPECT_EQ(manager->m_oppInfo->m_realName, "Kim");
}

TEST_F(MessageQueueTest, RoomRecordsForTheManager) {
    // The country of the own record comes from this server value, not from the message, which
    // carries none.
    VarList_mh::getInstance()->setSVR_VAR_Country("DE");
    manager->onSetData("{\"setdatacom\":\"SETMY\",\"realname\":\"me\",\"name\":\"me2\",\"parid\":\"dev\"}");
    EXPECT_EQ(manager->m_myInfo->m_realName, "me");
    EXPECT_EQ(manager->m_myInfo->m_name, "me2");
    EXPECT_EQ(manager->m_myInfo->m_id, "");
    EXPECT_EQ(manager->m_myInfo->m_parId, "dev");
    EXPECT_EQ(manager->m_myInfo->m_country, "DE");

    manager->onSetData("{\"setdatacom\":\"conserver\"}");
    manager->onSetData("{\"setdatacom\":{}}");
    manager->onSetData("[]");
    EXPECT_EQ(manager->m_myInfo->m_realName, "me");
}

TEST_F(MessageQueueTest, StorePricesFromTheJavaSide) {
    VarList_mh* v = VarList_mh::getInstance();
    // The value is JSON text inside a JSON text, hence the doubled escapes. The product id picks
    // the row, here 1 for the 5000 pack; rows not named keep their empty text.
    manager->onSetData("{\"setdatacom\":\"setitemprice\",\"value\":\"{\\\"lorentavium2_golds_5000\\\":\\\"$4.99\\\"}\"}");
    EXPECT_TRUE(manager->m_bPricesReceived);
    EXPECT_EQ(v->getShop_ItemPriceString(1), "$4.99");
    for (int i : {0, 2, 3, 4, 5}) EXPECT_EQ(v->getShop_ItemPriceString(i), "") << i;

    // An unreadable reply still counts as answered and keeps the texts.
    manager->m_bPricesReceived = false;
    manager->setItemPriceData("{oops");
    EXPECT_TRUE(manager->m_bPricesReceived);
    EXPECT_EQ(v->getShop_ItemPriceString(1), "$4.99");

    // This form is plain text parted by bars, and the position gives the row: a goes to 0, g to 6.
    manager->setItemPriceDataIos("a|b|c|d|e|f|g");
    EXPECT_EQ(v->getShop_ItemPriceString(0), "a");
    EXPECT_EQ(v->getShop_ItemPriceString(6), "g");
}

// The cloud copies go to the save restore; a copy without a login name restores as "local".
TEST_F(MessageQueueTest, CloudCopiesGoToTheSaveRestore) {
    manager->m_userName = "someone";
    // The name is taken from the message even though the copy is no save and, in the next call,
    // not even a text.
    manager->onSetData("{\"setdatacom\":\"checksavedata\",\"value\":\"not a save\"}");
    EXPECT_EQ(manager->m_userName, "local");
    manager->onSetData("{\"setdatacom\":\"CheckSaveData\",\"value\":{},\"loginname\":\"g1\"}");
    EXPECT_EQ(manager->m_userName, "g1");
    // Nothing is checked afterwards; the call has to get through a value and a file name of the
    // wrong type.
    manager->onSetData("{\"setdatacom\":\"checksavedata_second\",\"value\":[1],\"filename\":7}");
}

TEST_F(MessageQueueTest, InvitationSwitchesToTheMenuOnlyFromAnotherScreen) {
    auto& java = javabridge::JavaSide::instance();
    // Already in the menu, the invitation only sets its flag; hideAd is taken as the sign of
    // leaving a screen, so its absence means no switch.
    manager->m_bMenuActive = true;
    manager->onInvited();
    EXPECT_TRUE(manager->m_bInvited);
    EXPECT_TRUE(java.callsTo("hideAd").empty());

    manager->m_bInvited = false;
    manager->m_bMenuActive = false;
    // Outside the menu but without a main layer: the flag is still kept and no switch starts.
    manager->setMainLayer(nullptr);
    manager->onInvited();
    EXPECT_TRUE(manager->m_bInvited);
    EXPECT_TRUE(java.callsTo("hideAd").empty()) << "no screen to leave";
}

TEST_F(MessageQueueTest, AnalyticsEventsCarryOneParameter) {
    auto& java = javabridge::JavaSide::instance();
    java.clearCalls();
    manager->sendAnalytics_Play("play_mh", 3);
    manager->sendAnalytics_Stage("clear_mh", 12);
    auto calls = java.callsTo("sendAnalytics");
    ASSERT_EQ(calls.size(), 2u);
    // The second argument is JSON text with a params array, whose first entry holds key and value.
    // sendAnalytics_Stage writes the key Clear, not Stage.
    auto params = [](const javabridge::CallRecord& c) {
        Json::Value v;
        Json::Reader().parse(*std::get<std::optional<std::string>>(c.args[1]), v);
        return v;
    };
    EXPECT_EQ(*std::get<std::optional<std::string>>(calls[0].args[0]), "play_mh");
    EXPECT_EQ(params(calls[0])["params"][0]["key"].asString(), "Play");
    EXPECT_EQ(params(calls[0])["params"][0]["value"].asInt(), 3);
    EXPECT_EQ(params(calls[1])["params"][0]["key"].asString(), "Clear");
    EXPECT_EQ(params(calls[1])["params"][0]["value"].asInt(), 12);
}

}  // namespace
