// The key-value settings store: typed values, conversions, the file format and restarts.
#include <sys/stat.h>

#include <thread>

#include "engine/KeyValueStore.h"
#include "res_support.h"

using engine::KeyValueStore;

namespace {

// Each test gets its own settings file, since ResTest makes a new writable directory for it. A
// test therefore starts with no file on disk and can count lines or directory entries exactly.
class StoreTest : public restest::ResTest {
protected:
    // Asked for on each call, so that a test holds no pointer across restart(). The thread test
    // does keep one, but goes back to store() after its restart.
    static KeyValueStore* store() { return KeyValueStore::getInstance(); }
    // The process ends and starts again: memory is gone, the file stays.
    static void restart() { KeyValueStore::resetForTests(); }
    // writable() already ends in a slash, so the name is simply appended.
    std::string file() const { return writable() + "settings.kvs"; }
};

TEST_F(StoreTest, FlushedValuesSurviveARestartWithTheirTypes) {
    store()->setBool("SND_ON", true);
    store()->setInt("GOLD", -1234567);
    // Needs more than 32 bits, so a value narrowed to int on the way to the file or back would not
    // compare equal.
    store()->setInt64("CLOCK", 1700000000123LL);
    store()->setFloat("VOL", 0.5f);
    // 0.5 has an exact binary form but 0.1 below has not: its exact comparison holds only if the
    // file keeps enough digits to rebuild the same double.
    store()->setDouble("RATIO", 0.1);
    store()->setString("NAME", "Lee");
    EXPECT_TRUE(store()->flush());
    // Set after the flush and before the restart, so it exists in memory only.
    store()->setInt("UNFLUSHED", 7);
    restart();

    EXPECT_EQ(store()->getFilePath(), file());
    EXPECT_TRUE(store()->getBool("SND_ON", false));
    EXPECT_EQ(store()->getInt("GOLD", 0), -1234567);
    EXPECT_EQ(store()->getInt64("CLOCK", 0), 1700000000123LL);
    EXPECT_EQ(store()->getFloat("VOL", 0.f), 0.5f);
    EXPECT_EQ(store()->getDouble("RATIO", 0.0), 0.1);
    EXPECT_EQ(store()->getString("NAME", ""), "Lee");
    // A write that was never flushed is lost with the process.
    EXPECT_FALSE(store()->hasKey("UNFLUSHED"));
    // The default differs from the 7 that was set, which tells a lost value from a kept one.
    EXPECT_EQ(store()->getInt("UNFLUSHED", 42), 42);
    // The count belongs to the running process: the successful flush before the restart is not in
    // it.
    EXPECT_EQ(store()->getFlushCount(), 0);

    EXPECT_EQ(restest::readFile(file()).substr(0, 6), "KVS 1\n");
}

TEST_F(StoreTest, GettersOfAnotherTypeConvert) {
    store()->setBool("b1", true);
    store()->setBool("b0", false);
    store()->setInt("i", 3);
    store()->setInt("zero", 0);
    store()->setDouble("d", 2.75);
    store()->setString("s_num", "42abc");
    store()->setString("s_neg", "-7");
    store()->setString("s_txt", "abc");
    store()->setString("s_true", "true");
    store()->setInt64("big", 5000000000LL);

    struct IntCase { const char* key; int expected; };
    // The default -99 is no conversion result, so it marks a fallback. 2.75 is cut to 2, "42abc"
    // gives its leading 42, and "abc" has no digits and falls back. 5000000000 is held at the int
    // maximum, where plain wrapping would give 705032704.
    for (const IntCase& c : {IntCase{"b1", 1}, {"b0", 0}, {"i", 3}, {"d", 2}, {"s_num", 42}, {"s_neg", -7},
                             {"s_txt", -99}, {"missing", -99}, {"big", 2147483647}})
        EXPECT_EQ(store()->getInt(c.key, -99), c.expected) << c.key;

    struct BoolCase { const char* key; bool def; bool expected; };
    // Where a value converts, the default is the opposite of the expected answer, so a fallback
    // cannot pass for a conversion. "abc" is neither number nor truth word and runs with both
    // defaults to show that each comes back.
    for (const BoolCase& c : {BoolCase{"i", false, true}, {"zero", true, false}, {"d", false, true},
                              {"s_num", false, true}, {"s_true", false, true}, {"s_txt", true, true},
                              {"s_txt", false, false}})
        EXPECT_EQ(store()->getBool(c.key, c.def), c.expected) << c.key;

    EXPECT_EQ(store()->getString("b1", ""), "true");
    EXPECT_EQ(store()->getString("i", ""), "3");
    EXPECT_EQ(store()->getString("d", ""), "2.75");
    EXPECT_EQ(store()->getDouble("s_num", 0), 42.0);
    EXPECT_EQ(store()->getDouble("b1", 0), 1.0);
    EXPECT_EQ(store()->getInt64("s_txt", 9), 9);

    // A missing key answers the default and is not created by asking.
    EXPECT_EQ(store()->getString("nothing", "def"), "def");
    EXPECT_FALSE(store()->hasKey("nothing"));
    store()->remove("i");
    EXPECT_FALSE(store()->hasKey("i"));
}

TEST_F(StoreTest, OddKeysAndValuesArePercentEncodedAndRoundTrip) {
    // Each pair holds something that would break a line-based, space-separated file. "percent%41"
    // checks that the percent sign itself is encoded: written raw, it would be read back as
    // "percentA".
    const std::vector<std::pair<std::string, std::string>> pairs = {
        {"with space", "two  spaces "},
        {"percent%41", "100%"},
        {"line\nbreak", "first\nsecond\r\n"},
        {"\xED\x95\x9C\xEA\xB8\x80", "\xEC\x84\xA4\xEC\xA0\x95"},  // non-ASCII both sides
        {"tab\tkey", ""},
        {"=;,\"'", "{\"json\": [1, 2]}"},
    };
    for (const auto& kv : pairs) store()->setString(kv.first, kv.second);
    ASSERT_TRUE(store()->flush());

    // Read before the restart, to check the bytes on disk apart from the decoding.
    std::string text = restest::readFile(file());
    // One header line and one line per key: no raw line break survives.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), static_cast<long>(pairs.size() + 1));
    // Spaces separate type, key and value, so those inside a key or value must be written as %20.
    // The trailing one is encoded too and is not lost at the line end.
    EXPECT_NE(text.find("s with%20space two%20%20spaces%20\n"), std::string::npos) << text;
    EXPECT_NE(text.find("s percent%2541 100%25\n"), std::string::npos) << text;
    EXPECT_NE(text.find("s %ED%95%9C%EA%B8%80 %EC%84%A4%EC%A0%95\n"), std::string::npos) << text;

    restart();
    // The default "?" differs from the stored values, so the key with the empty value is told
    // apart from a missing one.
    for (const auto& kv : pairs) EXPECT_EQ(store()->getString(kv.first, "?"), kv.second) << kv.first;
}

TEST_F(StoreTest, FlushReplacesTheFileByRenameAndLeavesNoTemporary) {
    store()->setInt("A", 1);
    ASSERT_TRUE(store()->flush());
    struct stat before {};
    ASSERT_EQ(::stat(file().c_str(), &before), 0);

    store()->setInt("A", 2);
    ASSERT_TRUE(store()->flush());
    struct stat after {};
    ASSERT_EQ(::stat(file().c_str(), &after), 0);
    // A new file took the old one's place: a reader never sees a half-written store.
    EXPECT_NE(before.st_ino, after.st_ino);
    EXPECT_EQ(store()->getFlushCount(), 2);

    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(writable())) names.push_back(e.path().filename());
    // Comparing the whole listing catches a leftover temporary under whatever name.
    EXPECT_EQ(names, std::vector<std::string>{"settings.kvs"});
}

TEST_F(StoreTest, FailedFlushAndDamagedFilesAreReportedNotFatal) {
    // The writable directory vanished: the flush fails, nothing crashes.
    store()->setInt("A", 1);
    std::filesystem::remove_all(writable());
    EXPECT_FALSE(store()->flush());
    EXPECT_TRUE(restest::hasDiag("settings", "settings"));
    // A failed flush leaves the values in memory as they were.
    EXPECT_EQ(store()->getInt("A", 0), 1);

    // A file that is not a store is ignored; a damaged line is skipped, the rest loads.
    std::filesystem::create_directories(writable());
    // The second line is well formed, but without the header the whole file is refused.
    restest::writeFile(file(), "garbage\ni A 1\n");
    // Also drops the A set in memory above, which would otherwise answer hasKey.
    restart();
    EXPECT_FALSE(store()->hasKey("A"));

    // Between two good lines stand an unknown type, a line with no key and a number that does not
    // parse. Finding D shows that reading goes on after them.
    restest::writeFile(file(), "KVS 1\ni A 5\nx B 1\ni\ni C notanumber\ns D hello%20you\n");
    restart();
    EXPECT_EQ(store()->getInt("A", 0), 5);
    EXPECT_FALSE(store()->hasKey("B"));
    EXPECT_FALSE(store()->hasKey("C"));
    EXPECT_EQ(store()->getString("D", ""), "hello you");
}

TEST_F(StoreTest, WritesFromAnotherThreadDoNotCorruptTheStore) {
    // Fetched before the thread starts, so both threads work on the same instance.
    KeyValueStore* s = store();
    std::thread other([s] {
        for (int i = 0; i < 200; ++i) {
            s->setInt("OTHER" + std::to_string(i), i);
            s->getString("MAIN0", "");
        }
        // May run while the main thread is still writing, so this file can hold just part of the
        // MAIN keys. The flush after the join writes the full set.
        s->flush();
    });
    for (int i = 0; i < 200; ++i) s->setInt("MAIN" + std::to_string(i), i);
    other.join();
    ASSERT_TRUE(s->flush());
    restart();
    EXPECT_EQ(store()->getInt("OTHER199", -1), 199);
    EXPECT_EQ(store()->getInt("MAIN199", -1), 199);
}

}  // namespace
