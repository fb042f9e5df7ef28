// The command channel's routing: commands answered on the spot, the transport's commands,
// and everything else handed to the Java side, whose reply is parsed or answered "50001".
#include "javabridge/JavaSide.h"
#include "javabridge/RegistryEnv.h"
#include "photon_fixture.h"
#include "tests/platform/engine/hostile_json.h"

namespace {

using namespace phototest;
using javabridge::JavaSide;

// One string in, one string out, in JNI descriptor form. define, defineConst and undefine take it
// together with the class and the method name, so a test that replaces or removes the method has
// to pass this same text.
const char* kSig = "(Ljava/lang/String;)Ljava/lang/String;";

// Here and Transport give the same answer, so the answer alone cannot tell them apart; only Java
// leaves a trace in sentToJava.
enum class Route { Here, Transport, Java };

struct RouteCase {
    const char* cmd;
    Route route;
};

class JavaChannel : public PhotonTest {
protected:
    // The handler captures this and reads reply when it is called, so a test may change reply
    // after set-up and the new text is what Java answers. The argument must be a non-null string,
    // since it is unwrapped without a check.
    void SetUp() override {
        PhotonTest::SetUp();
        JavaSide::instance().define(javabridge::kAppActivityClass, "tnPlayGameMessage", kSig,
                                    [this](const javabridge::Args& args) -> javabridge::JValue {
                                        sentToJava.push_back(*std::get<std::optional<std::string>>(args[0]));
                                        return std::optional<std::string>(reply);
                                    });
    }
    std::vector<std::string> sentToJava;
    // The extra member is the mark of a Java answer: commands answered on the native side return
    // ret_code alone, so reading 7 back proves which side replied.
    std::string reply = "{\"ret_code\":\"0\",\"extra\":7}";
};

class CommandRouting : public JavaChannel, public testing::WithParamInterface<RouteCase> {};

TEST_P(CommandRouting, GoesWhereTheTableSays) {
    const RouteCase& c = GetParam();
    Json::Value cmd = command(c.cmd);
    // A second member besides cmd, so that the comparison in the Java branch fails if only the
    // command's name were forwarded.
    cmd["value"] = 3;
    Json::Value answer = tnPlayGameMessage(cmd);
    // m_pInstance is tested first, so pm() is reached only when an instance already exists. An
    // instance that is still idle counts as untouched.
    const bool transportTouched = PhotonManager::m_pInstance && pm()->getState() != PhotonManager::STATE_IDLE;
    switch (c.route) {
        case Route::Here:
            EXPECT_EQ(answer, parsed("{\"ret_code\":\"0\"}"));
            EXPECT_TRUE(sentToJava.empty());
            EXPECT_FALSE(transportTouched);
            break;
        // The transport's state is left unchecked because these commands differ in their effect:
        // startmatch moves it to connecting, while leavematch sent when idle leaves it idle.
        case Route::Transport:
            EXPECT_EQ(answer, parsed("{\"ret_code\":\"0\"}"));
            EXPECT_TRUE(sentToJava.empty());
            break;
        case Route::Java:
            EXPECT_EQ(answer, parsed(reply)) << "the parsed reply is returned as it is";
            // Fatal, because the next line indexes the first element. That line compares parsed
            // values, so member order and spacing in the text do not matter.
            ASSERT_EQ(sentToJava.size(), 1u);
            EXPECT_EQ(parsed(sentToJava[0]), cmd) << "the whole command as JSON text";
            EXPECT_FALSE(transportTouched);
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, CommandRouting,
    testing::Values(RouteCase{"googleinvite", Route::Here}, RouteCase{"googleinviteview", Route::Here},
                    RouteCase{"gcminviteedok", Route::Here}, RouteCase{"GoogleInviteedOK", Route::Here},
                    RouteCase{"gamestart", Route::Here}, RouteCase{"startmatch", Route::Transport},
                    RouteCase{"StartMatch", Route::Transport}, RouteCase{"leavematch", Route::Transport},
                    RouteCase{"sndmsg", Route::Transport}, RouteCase{"sndmsgun", Route::Transport},
                    RouteCase{"googlelogin", Route::Java}, RouteCase{"googlelogout", Route::Java},
                    RouteCase{"googleachivement", Route::Java}, RouteCase{"googleleaderboard", Route::Java},
                    RouteCase{"changeleaderboard_1", Route::Java}, RouteCase{"unlockachivement", Route::Java},
                    RouteCase{"reqitemprice", Route::Java}, RouteCase{"changejavadata", Route::Java},
                    RouteCase{"changejavadata_second", Route::Java}, RouteCase{"", Route::Java}),
    [](const testing::TestParamInfo<RouteCase>& info) {
        // The index keeps the names unique and readable in the test list: startmatch and
        // StartMatch become startmatch_5 and StartMatch_6.
        std::string n = info.param.cmd;
        return (n.empty() ? std::string("Empty") : n) + "_" + std::to_string(info.index);
    });

// Checks the effect that the table leaves open, with the capitalised spelling: the state has
// changed by the time the call returns, without a step of the engine.
TEST_F(JavaChannel, StartMatchStartsTheTransport) {
    tnPlayGameMessage(command("StartMatch"));
    EXPECT_EQ(pm()->getState(), PhotonManager::STATE_CONNECTING);
}

// The label becomes the test's name, so it must hold only letters, digits and underscores and be
// unique within its suite. The expected text is parsed before it is compared.
struct ReplyCase {
    const char* label;
    std::optional<std::string> reply;  // nullopt: the Java method answers null
    const char* expected;
};

class JavaReplies : public JavaChannel, public testing::WithParamInterface<ReplyCase> {};

TEST_P(JavaReplies, UnreadableRepliesAnswer50001) {
    const ReplyCase& c = GetParam();
    // Defined under the same class, name and signature as in SetUp, so this fixed answer takes the
    // handler's place and sentToJava stays empty here.
    JavaSide::instance().defineConst(javabridge::kAppActivityClass, "tnPlayGameMessage", kSig, c.reply);
    EXPECT_EQ(tnPlayGameMessage(command("googlelogin")), parsed(c.expected));
}

// ArrayKept marks the limit of the rule: a reply has to be readable JSON, not an object, so an
// array comes back unchanged.
INSTANTIATE_TEST_SUITE_P(
    Replies, JavaReplies,
    testing::Values(ReplyCase{"CutArray", std::string("[1,"), "{\"ret_code\":\"50001\"}"},
                    ReplyCase{"CutObject", std::string("{\"ret_code\":"), "{\"ret_code\":\"50001\"}"},
                    ReplyCase{"Empty", std::string(""), "{\"ret_code\":\"50001\"}"},
                    ReplyCase{"Null", std::nullopt, "{\"ret_code\":\"50001\"}"},
                    ReplyCase{"NotJson", std::string("ok"), "{\"ret_code\":\"50001\"}"},
                    ReplyCase{"ArrayKept", std::string("[1,2]"), "[1,2]"}),
    [](const testing::TestParamInfo<ReplyCase>& info) { return std::string(info.param.label); });

// Replies built to break the reader, and a sound reply with a comment: the Java side's texts
// hold none.
std::vector<ReplyCase> hostileReplies() {
    static const std::vector<HostileJson> texts = [] {
        // The texts are built around a ret_code of 0, so a reader that accepted one of them could
        // show up as 0 instead of the expected 50001.
        std::vector<HostileJson> t = hostileJsonTexts("\"ret_code\":\"0\"");
        t.push_back({"Commented", "{\"ret_code\":\"0\"} // done"});
        return t;
    }();
    std::vector<ReplyCase> cases;
    for (const HostileJson& h : texts) cases.push_back({h.label, h.text, "{\"ret_code\":\"50001\"}"});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Hostile, JavaReplies, testing::ValuesIn(hostileReplies()),
                         [](const testing::TestParamInfo<ReplyCase>& info) { return std::string(info.param.label); });

TEST_F(JavaChannel, MissingJavaMethodAnswers50001) {
    // Only the method goes. The failed lookup ends in the same answer as a Java method that
    // returns null.
    JavaSide::instance().undefine(javabridge::kAppActivityClass, "tnPlayGameMessage", kSig);
    EXPECT_EQ(tnPlayGameMessage(command("googlelogin")), parsed("{\"ret_code\":\"50001\"}"));
}

// Four malformed commands in a row. Only the sndmsg one has a text in cmd that the native side
// knows; the other three fall through to Java, the bare string "startmatch" included, since it is
// not an object with a cmd member. The reference count at the end covers all four calls.
TEST_F(JavaChannel, CommandsOfAnyShapeAreSafe) {
    Json::Value wrongCmd(Json::objectValue);
    wrongCmd["cmd"] = Json::Value(Json::arrayValue);
    EXPECT_EQ(tnPlayGameMessage(wrongCmd), parsed(reply)) << "a command that is not a text goes to Java";
    Json::Value rmsgObject = command("sndmsg");
    rmsgObject["rmsg"]["a"] = 1;
    EXPECT_EQ(tnPlayGameMessage(rmsgObject), parsed("{\"ret_code\":\"0\"}"));
    EXPECT_EQ(tnPlayGameMessage(Json::Value(Json::arrayValue))["extra"].asInt(), 7);
    EXPECT_EQ(tnPlayGameMessage(Json::Value("startmatch"))["extra"].asInt(), 7);
    EXPECT_EQ(javabridge::localRefCount(), 0u);
}

}  // namespace
