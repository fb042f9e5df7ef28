// The host's readers of outside input: the command line and the script file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/HostOptions.h"
#include "host/HostScript.h"

namespace {

using host::HostOptions;

// Resets the options first, so values from an earlier call can't satisfy a later expectation and
// defaults can be checked after any call. The error text is not cleared here; a test that reuses
// one string looks at it after a refusal or prints it when a parse fails.
bool parse(const std::vector<std::string>& args, HostOptions& o, std::string& err) {
    o = HostOptions();
    return host::parseOptions(args, o, err);
}

TEST(HostOptions, ReadsEveryOptionAndThePlayCommand) {
    HostOptions o;
    std::string err;
    ASSERT_TRUE(parse({"--assets", "/a", "--writable", "/w", "--frame", "480x800", "--profile", "eu", "--java-config",
                       "j.json", "--http-allow", "a.example,b.example", "--config", "c.json", "--realtime",
                       "tcp://localhost:4000", "--seconds", "12.5", "--pace", "realtime", "--script", "s.jsonl",
                       "--dump-tree", "2", "--verbose"},
                      o, err))
        << err;
    EXPECT_EQ(o.assets, "/a");
    EXPECT_EQ(o.frameWidth, 480);
    EXPECT_EQ(o.frameHeight, 800);
    EXPECT_EQ(o.profile, "eu");
    EXPECT_EQ(o.httpAllow, (std::vector<std::string>{"a.example", "b.example"}));
    // The host name is stored in its numeric form, so localhost comes back as 127.0.0.1.
    EXPECT_EQ(o.realtime, "tcp://127.0.0.1:4000");
    EXPECT_DOUBLE_EQ(o.seconds, 12.5);
    EXPECT_EQ(o.pace, host::Pace::Realtime);
    EXPECT_DOUBLE_EQ(o.dumpTreeAt, 2.0);
    EXPECT_FALSE(o.play);

    ASSERT_TRUE(parse({"play", "mahjong", "--mode", "arcade", "--stage", "3", "--frame", "none", "--move-every", "0.25"},
                      o, err))
        << err;
    EXPECT_TRUE(o.play);
    EXPECT_TRUE(o.noView);
    EXPECT_EQ(o.playOptions.game, host::PlayGame::Mahjong);
    EXPECT_EQ(o.playOptions.mode, host::PlayMode::Arcade);
    EXPECT_EQ(o.playOptions.stage, 3);
    EXPECT_DOUBLE_EQ(o.playOptions.moveEvery, 0.25);
    // No --continue was given, so this is the default, as is the 0.5 for moveEvery after the
    // shorter command below.
    EXPECT_EQ(o.playOptions.cont, host::PlayOptions::Continue::Decline);
    ASSERT_TRUE(parse({"play", "shisen"}, o, err)) << err;
    EXPECT_EQ(o.playOptions.game, host::PlayGame::Shisen);
    EXPECT_DOUBLE_EQ(o.playOptions.moveEvery, 0.5);
    for (const auto& c : {std::make_pair("gold", host::PlayOptions::Continue::Gold),
                          std::make_pair("video", host::PlayOptions::Continue::Video)}) {
        ASSERT_TRUE(parse({"play", "mahjong", "--continue", c.first}, o, err)) << err;
        EXPECT_EQ(o.playOptions.cont, c.second) << c.first;
    }

    // Versus goes through the lobby on the game's realtime transport: a given service in wall
    // time, else one inside the process on the fast clock.
    ASSERT_TRUE(parse({"--realtime", "tcp://127.0.0.1:4000", "play", "mahjong", "--mode", "versus", "--ai"}, o, err))
        << err;
    // The explicit address is kept, and wall time follows from it although --pace was not given.
    EXPECT_EQ(o.realtime, "tcp://127.0.0.1:4000");
    EXPECT_EQ(o.pace, host::Pace::Realtime);
    ASSERT_TRUE(parse({"play", "mahjong", "--mode", "versus", "--ai"}, o, err)) << err;
    // rfind with position 0 can match at the start alone, so this is a prefix check; the rest of
    // the address is left open.
    EXPECT_EQ(o.realtime.rfind("inproc://", 0), 0u) << o.realtime;
    EXPECT_EQ(o.pace, host::Pace::Fast);

    // Versus over the relay: the relay is the realtime service, in wall time.
    ASSERT_TRUE(parse({"play", "mahjong", "--mode", "versus", "--relay", "127.0.0.1:5000"}, o, err)) << err;
    // The one --relay value fills two places: the port number is split off for the play options,
    // and the whole address becomes the realtime service.
    EXPECT_EQ(o.playOptions.relayPort, 5000);
    EXPECT_EQ(o.realtime, "tcp://127.0.0.1:5000");
    EXPECT_EQ(o.pace, host::Pace::Realtime);
}

TEST(HostOptions, PicturesWindowAndVersion) {
    HostOptions o;
    std::string err;
    // --window stands after the play command and is still accepted, so general options are not
    // bound to come first.
    ASSERT_TRUE(parse({"--snapshot", "out/end.png", "--snapshots", "shots", "--every", "0.5", "play", "mahjong",
                       "--window"},
                      o, err))
        << err;
    EXPECT_EQ(o.snapshot, "out/end.png");
    EXPECT_EQ(o.snapshotsDir, "shots");
    EXPECT_DOUBLE_EQ(o.every, 0.5);
    EXPECT_TRUE(o.window);
    EXPECT_EQ(o.pace, host::Pace::Realtime);  // a window runs at real pace
    ASSERT_TRUE(parse({"--snapshots", "shots"}, o, err)) << err;
    // --every was left out here, so 1.0 is the default.
    EXPECT_DOUBLE_EQ(o.every, 1.0);
    EXPECT_EQ(o.pace, host::Pace::Fast);
    ASSERT_TRUE(parse({"--version"}, o, err)) << err;
    EXPECT_TRUE(o.version);
    EXPECT_EQ(host::versionText().rfind("game_host ", 0), 0u);
    // The help lists every option and the board legend.
    const std::string help = host::usageText();
    for (const char* opt : {"--assets", "--writable", "--frame", "--profile", "--java-config", "--http-allow",
                            "--config", "--realtime", "--seconds", "--pace", "--script", "--dump-tree", "--snapshot",
                            "--snapshots", "--every", "--window", "--verbose", "--version", "--mode", "--stage",
                            "--ai", "--relay", "exit codes", "\"07a*\"", "\"##\""})
        EXPECT_NE(help.find(opt), std::string::npos) << opt;
}

TEST(HostOptions, RefusesBadArgumentsWithAReason) {
    // Each row is one complete command line that must be refused. The rows differ in what is
    // wrong: an unknown option, a missing value, a value out of range or of the wrong form, or
    // options that clash or stand outside play. 0x100 is read as width by height, so the zero
    // width is what rules it out.
    const std::vector<std::vector<std::string>> bad = {
        {"--bogus"},
        {"--frame", "720"},
        {"--frame", "0x100"},
        {"--frame"},
        {"--profile", "fr"},
        {"--seconds", "-1"},
        {"--seconds", "ten"},
        {"--pace", "slow"},
        {"--realtime", "tcp://10.0.0.1:4000"},
        {"--realtime", "udp://127.0.0.1:4000"},
        {"--dump-tree", "x"},
        {"play"},
        {"play", "chess"},
        {"play", "mahjong", "--stage", "0"},
        {"play", "mahjong", "--stage", "2x"},
        {"play", "mahjong", "--mode", "duel"},
        {"play", "mahjong", "--mode", "versus"},                                      // no opponent
        {"play", "mahjong", "--mode", "versus", "--ai", "--relay", "127.0.0.1:1"},    // two opponents
        {"play", "mahjong", "--mode", "stage", "--ai"},
        {"play", "mahjong", "--mode", "versus", "--relay", "192.168.1.2:4000"},       // loopback only
        {"play", "mahjong", "--mode", "versus", "--relay", "127.0.0.1:70000"},
        {"--stage", "2"},                                                             // outside play
        {"--continue", "gold"},                                                       // outside play
        {"play", "mahjong", "--continue", "ruby"},
        {"--snapshot", "end.jpg"},
        {"--snapshot"},
        {"--every", "1"},                                                             // without --snapshots
        {"--snapshots", "d", "--every", "0"},
        {"--snapshots", "d", "--every", "x"},
        {"--window", "1"},                                                            // a flag takes no value
        {"play", "mahjong", "--move-every", "0"},
        {"--move-every", "1"},                                                        // outside play
        {"play", "shisen", "--mode", "arcade"},          // the menu starts the Mahjong arcade only
        {"play", "shisen", "--mode", "versus", "--ai"},  // and Mahjong versus only
    };
    for (const auto& args : bad) {
        // Fresh objects per row: a reason left by the row before would otherwise satisfy the check
        // that err is not empty.
        HostOptions o;
        std::string err;
        std::string joined;
        for (const auto& a : args) joined += a + " ";
        EXPECT_FALSE(parse(args, o, err)) << joined;
        EXPECT_FALSE(err.empty()) << joined;
    }
}

// What the command line says back: extras in the order given, the limits of the numbers in the
// refusals and in the help, the play command's own help, and one usage block.
TEST(HostOptions, SaysBackWhatItWasGiven) {
    HostOptions o;
    std::string err;
    // one and two are left over once the play command has taken its game and mode; both are
    // reported, in order, not just the first.
    EXPECT_FALSE(parse({"play", "mahjong", "--mode", "arcade", "one", "two"}, o, err));
    EXPECT_NE(err.find("not expected: one two"), std::string::npos) << err;
    EXPECT_FALSE(parse({"--bogus", "--other"}, o, err));
    EXPECT_NE(err.find("not expected: --bogus --other"), std::string::npos) << err;
    // Values past a limit are refused with the limit named; the map says how many stages it has.
    EXPECT_FALSE(parse({"--seconds", "20000000"}, o, err));
    EXPECT_NE(err.find("at most 10000000"), std::string::npos) << err;
    // 99999999999 does not fit a 32-bit integer, and the message describes the number wanted.
    EXPECT_FALSE(parse({"play", "mahjong", "--stage", "99999999999"}, o, err));
    EXPECT_NE(err.find("whole stage number from 1"), std::string::npos) << err;
    ASSERT_TRUE(parse({"play", "mahjong", "--stage", "100001"}, o, err)) << err;
    EXPECT_EQ(o.playOptions.stage, 100001);
    // The limit itself is allowed: 10000000 passes where 20000000 above was refused.
    ASSERT_TRUE(parse({"--seconds", "10000000"}, o, err)) << err;
    // `play --help` asks for the play command's text.
    ASSERT_TRUE(parse({"play", "--help"}, o, err)) << err;
    EXPECT_TRUE(o.help);
    // Both flags are set for the play form, while --help alone leaves helpPlay false; the caller
    // can tell from the pair which text to print.
    EXPECT_TRUE(o.helpPlay);
    ASSERT_TRUE(parse({"--help"}, o, err)) << err;
    EXPECT_TRUE(o.help);
    EXPECT_FALSE(o.helpPlay);
    const std::string help = host::usageText(), playHelp = host::playUsageText();
    EXPECT_NE(help.find("at most 10000000"), std::string::npos);
    // The search is case-sensitive: a block headed with a capital Usage: would be caught here,
    // while the play text below opens with a lower-case usage:.
    EXPECT_EQ(help.find("Usage:"), std::string::npos) << help;
    EXPECT_EQ(playHelp.rfind("usage: game_host [options] play", 0), 0u) << playHelp;
    EXPECT_EQ(playHelp.find("Usage:"), std::string::npos) << playHelp;
    EXPECT_NE(playHelp.find("--move-every"), std::string::npos) << playHelp;
    EXPECT_NE(playHelp.find("exit codes"), std::string::npos) << playHelp;
}

TEST(HostScript, ReadsEventsInTimeOrder) {
    const std::string text =
        "{\"t\": 2.0, \"quit\": true}\n"
        "\n"
        "{\"t\": 0.5, \"tap\": [100, 200]}\n"
        "{\"t\": 1, \"touch\": {\"phase\": \"moved\", \"touches\": [[0, 1, 2], [1, 3, 4]]}}\n"
        "{\"t\": 1, \"back\": true}\n"
        "{\"t\": 1.5, \"native\": {\"class\": \"com/tovelan/util/AdmobReward\", \"method\": \"NativeVideoReward\","
        " \"sig\": \"(I)V\", \"args\": [30]}}\n"
        "{\"t\": 1.5, \"lifecycle\": \"background\"}\n"
        "{\"t\": 1.6, \"resize\": [480, 800]}\n"
        "{\"t\": 1.7, \"key\": {\"code\": 6, \"phase\": \"pressed\"}}\n";
    std::vector<host::ScriptEvent> ev;
    std::string err;
    ASSERT_TRUE(host::parseScript(text, ev, err)) << err;
    ASSERT_EQ(ev.size(), 8u);
    using K = host::ScriptEvent::Kind;
    EXPECT_EQ(ev[0].kind, K::Tap);
    EXPECT_EQ(ev[0].line, 3);
    EXPECT_EQ(ev[1].kind, K::Touch);  // equal times keep file order
    EXPECT_EQ(ev[1].touches.size(), 2u);
    // back shares t = 1 with the touch and was written after it; the native and lifecycle events
    // at 1.5 are ordered in the same way.
    EXPECT_EQ(ev[2].kind, K::Back);
    EXPECT_EQ(ev[3].kind, K::Native);
    ASSERT_EQ(ev[3].args.size(), 1u);
    // The signature (I)V asks for one int, so the JSON number 30 arrives as int32_t. std::get
    // throws if another type is held.
    EXPECT_EQ(std::get<int32_t>(ev[3].args[0]), 30);
    EXPECT_EQ(ev[4].kind, K::Lifecycle);
    EXPECT_TRUE(ev[4].background);
    EXPECT_EQ(ev[7].kind, K::Quit);
}

TEST(HostScript, NamesTheFirstBadLine) {
    // Pairs a script with the line its error must name. The native rows set the arguments against
    // the signature: a string where (I)V wants an int, no argument at all, and a signature without
    // its opening bracket.
    const std::vector<std::pair<std::string, std::string>> bad = {
        {"{\"t\": 1, \"quit\": true}\n{\"tap\": [1, 2]}", "line 2"},                      // no time
        {"{\"t\": -1, \"quit\": true}", "line 1"},
        {"not json", "line 1"},
        {"[1, 2]", "line 1"},
        {"{\"t\": 1, \"tap\": [1]}", "line 1"},
        {"{\"t\": 1, \"tap\": [1, 2], \"back\": true}", "line 1"},                        // two events
        {"{\"t\": 1, \"dance\": true}", "line 1"},
        {"{\"t\": 1, \"touch\": {\"phase\": \"held\", \"touches\": [[0, 1, 2]]}}", "line 1"},
        {"{\"t\": 1, \"key\": {\"code\": \"6\", \"phase\": \"pressed\"}}", "line 1"},
        {"{\"t\": 1, \"lifecycle\": \"sleep\"}", "line 1"},
        {"{\"t\": 1, \"resize\": [0, 100]}", "line 1"},
        {"\n\n{\"t\": 1, \"native\": {\"class\": \"a/B\", \"method\": \"m\", \"sig\": \"(I)V\", \"args\": [\"x\"]}}",
         "line 3"},                                                                        // arg kind
        {"{\"t\": 1, \"native\": {\"class\": \"a/B\", \"method\": \"m\", \"sig\": \"(I)V\", \"args\": []}}", "line 1"},
        {"{\"t\": 1, \"native\": {\"class\": \"a/B\", \"method\": \"m\", \"sig\": \"I)V\"}}", "line 1"},
    };
    for (const auto& b : bad) {
        std::vector<host::ScriptEvent> ev;
        std::string err;
        EXPECT_FALSE(host::parseScript(b.first, ev, err)) << b.first;
        EXPECT_EQ(err.rfind(b.second + ":", 0), 0u) << b.first << " -> " << err;
        EXPECT_TRUE(ev.empty());
    }
}

}  // namespace
