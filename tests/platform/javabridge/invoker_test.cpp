// The export invoker: every exported callback of the game is reached by its JNI name with
// its arguments, from the engine's thread and from another thread, and the references made
// for the call are gone afterwards.
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "engine/Log.h"
#include "javabridge/JavaSide.h"
#include "javabridge/Natives.h"
#include "javabridge/RegistryEnv.h"
#include "probe_exports.h"

namespace {

using namespace javabridge;

// Calls each exported callback of the game through its wrapper in `natives` and checks what the
// probe export at the other end wrote down. One table drives two parameterised tests, one calling
// from the test's own thread and one from a new thread, and both finish in check(). The probe's
// records and the diagnostics outlive a single test, so SetUp clears them before each case. A last
// test covers a name and argument shapes that the invoker must refuse.
struct ExportCase {
    const char* name;
    std::function<void()> call;
    const char* args;  // as the probe export wrote them
};

// GoogleTest finds this overload by its name and uses it to print a parameter; without it a
// failure would show the raw bytes of the struct.
void PrintTo(const ExportCase& c, std::ostream* os) { *os << c.name; }

const std::vector<ExportCase>& exportCases() {
    // Arguments are expected as text joined by |, so the seven values of moreSet end in e|1|-2. A
    // returned value is checked inside the lambda, since check() sees only the recorded arguments.
    // The cloud reset case also sets the probe's answer there, because SetUp clears the probe
    // after this table has been built.
    static const std::vector<ExportCase> cases = {
        {"NativeTnPlayGameMessageEnd", [] { natives::tnPlayGameMessageEnd("{\"cmd\":\"googlelogin\"}"); },
         "{\"cmd\":\"googlelogin\"}"},
        {"NativeContinueGame", [] { natives::continueGame(true); }, "true"},
        {"NativeSetSoundMuteOn", [] { natives::muteOn(); }, ""},
        {"NativeSetSoundMuteOff", [] { natives::muteOff(); }, ""},
        {"NativeSetSoundResume", [] { natives::soundResume(); }, ""},
        {"NativeGoEnd", [] { natives::goEnd(); }, ""},
        {"NativeCountryCode", [] { natives::countryCode(82); }, "82"},
        {"NativeSetCloudReset", [] { natives::setCloudReset(true); }, "true"},
        {"NativeGetCloudReset", [] { probe::setCloudReset(true); EXPECT_TRUE(natives::getCloudReset()); }, ""},
        {"NativeSetPause", [] { natives::setPause(); }, ""},
        {"NativeonPurchasedEnd", [] { natives::purchasedEnd("{\"result\":\"success\"}"); },
         "{\"result\":\"success\"}"},
        {"NativeVideoSet", [] { natives::videoSet(false); }, "false"},
        {"NativeVideoReward", [] { natives::videoReward(30); }, "30"},
        {"NativeMoreSet",
         [] { EXPECT_EQ(natives::moreSet("id", "\xED\x95\x9C", "c", "d", "e", 1, -2), 0); },
         "id|\xED\x95\x9C|c|d|e|1|-2"},
        {"NativeInstallPackage", [] { natives::installPackage("com.example.game"); }, "com.example.game"},
        {"NativeCrossSet", [] { EXPECT_EQ(natives::crossSet("a", "b", "c", 7, "e", "f"), 0); }, "a|b|c|7|e|f"},
    };
    return cases;
}

class Invoker : public testing::TestWithParam<ExportCase> {
 protected:
    void SetUp() override {
        probe::clear();
        engine::clearDiagnostics();
    }
    void check(std::thread::id expectedThread) {
        auto a = probe::arrivals();
        // Exactly one arrival must be there before a[0] is read: with none the index would be out
        // of range, and two would mean a double delivery.
        ASSERT_EQ(a.size(), 1u);
        EXPECT_EQ(a[0].name, GetParam().name);
        EXPECT_EQ(a[0].args, GetParam().args);
        EXPECT_EQ(a[0].thread, expectedThread);
        EXPECT_TRUE(a[0].registryEnv);
        EXPECT_TRUE(engine::diagnostics("java").empty());
    }
};

TEST_P(Invoker, ReachesTheExportOnTheCallingThread) {
    GetParam().call();
    check(std::this_thread::get_id());
    EXPECT_EQ(localRefCount(), 0u);
}

TEST_P(Invoker, ReachesTheExportFromAnotherThread) {
    std::thread::id id;
    // 99 cannot pass for the expected 0, so the test fails if the thread never stores its count.
    size_t left = 99;
    std::thread t([&] {
        id = std::this_thread::get_id();
        GetParam().call();
        left = localRefCount();
    });
    // Joining first makes sure that `id` and `left` are written before this thread reads them.
    t.join();
    check(id);
    EXPECT_EQ(left, 0u);
}

// The export's name becomes part of the test's name, so names in the table must be unique and hold
// only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(EveryExport, Invoker, testing::ValuesIn(exportCases()),
                         [](const testing::TestParamInfo<ExportCase>& i) { return std::string(i.param.name); });

TEST(InvokerFaults, UnresolvedNameAndUnsupportedShapeAreErrors) {
    engine::clearDiagnostics();
    EXPECT_FALSE(nativeResolves("com/tovelan/util/NativeMethods", "NativeNoSuchThing"));
    // A call that cannot be made returns the empty alternative of the result and does not throw.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(
        invokeNative("com/tovelan/util/NativeMethods", "NativeNoSuchThing", "()V", {})));
    EXPECT_TRUE(nativeResolves("com/tovelan/util/NativeMethods", "NativeGoEnd"));
    // Here the name resolves but the shape (J)V is refused; the next call has an accepted shape
    // and a string where an int belongs. Each leaves its own message.
    invokeNative("com/tovelan/util/NativeMethods", "NativeGoEnd", "(J)V", {int64_t(1)});
    invokeNative("com/tovelan/util/NativeMethods", "NativeCountryCode", "(I)V", {jstr("82")});  // wrong argument
    auto d = engine::diagnostics("java");
    // One diagnostic for each of the three failed invocations, in call order; asking
    // nativeResolves() about the missing name does not add a fourth.
    ASSERT_EQ(d.size(), 3u);
    EXPECT_NE(d[0].message.find("does not resolve"), std::string::npos);
    EXPECT_NE(d[1].message.find("not supported"), std::string::npos);
    EXPECT_NE(d[2].message.find("do not fit"), std::string::npos);
    EXPECT_EQ(localRefCount(), 0u);
}

}  // namespace
