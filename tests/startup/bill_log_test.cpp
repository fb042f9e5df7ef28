// The purchase-report client against a report server on the loopback interface.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "startup/BillLog.h"
#include "startup/StartupConfig.h"

namespace {

// Listens on 127.0.0.1 with an ephemeral port and takes one record.
class ReportServer {
 public:
    ReportServer() {
        m_fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The port in the zeroed address is 0, which asks the system for a free one; getsockname
        // then reads back the port it chose.
        bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        // Once the socket listens, the system completes connections and buffers their data by
        // itself. A test can therefore send first and call receive afterwards on the same thread.
        listen(m_fd, 4);
        socklen_t len = sizeof a;
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
    }
    ~ReportServer() { close(m_fd); }

    // The bytes of one connection until it closes; "" when nobody connected within 5 s.
    std::string receive() {
        pollfd p{m_fd, POLLIN, 0};
        if (poll(&p, 1, 5000) != 1) return "";
        int c = accept(m_fd, nullptr, nullptr);
        std::string out;
        char buf[64];
        for (;;) {
            pollfd q{c, POLLIN, 0};
            // A stream may deliver the record in pieces, so reading goes on until the sender
            // closes (0), an error occurs (negative) or 5 s pass in silence.
            if (poll(&q, 1, 5000) != 1) break;
            ssize_t n = read(c, buf, sizeof buf);
            if (n <= 0) break;
            out.append(buf, size_t(n));
        }
        close(c);
        return out;
    }
    uint16_t port = 0;

 private:
    int m_fd = -1;
};

// XOR with the same byte undoes the mask: '0' is 0x30, sent as 0x95 under 0xA5, and 0x95 ^ 0xA5
// gives 0x30 again. The first 8 bytes are the plain header and stay as they are.
std::string unmask(const std::string& record, uint8_t mask) {
    std::string out = record;
    for (size_t i = 8; i < out.size(); ++i) out[i] = char(uint8_t(out[i]) ^ mask);
    return out;
}

// The configuration is global, so ports and mask are put back on both sides of each test.
class BillLogTest : public ::testing::Test {
 protected:
    void SetUp() override { startupConfig() = StartupConfig(); }
    void TearDown() override { startupConfig() = StartupConfig(); }
};

TEST_F(BillLogTest, RecordLayoutCutsAndMasksThePayload) {
    ReportServer server;
    startupConfig().billLivePort = server.port;
    startupConfig().billMask = 0xA5;
    ASSERT_EQ(BillLog_Connect("010123456789012", "MHJONG", "gold_pack_large_01", 1000, false), 0);
    const std::string got = server.receive();
    // An 8-byte header plus fields of 12, 4, 12 and 4 bytes make 40. The header ends in the
    // payload length, 32 or 0x20, highest byte first.
    ASSERT_EQ(got.size(), 40u);
    EXPECT_EQ(got.substr(0, 8), std::string("TN06\0\0\0\x20", 8)) << "the header goes plain";
    const std::string plain = unmask(got, 0xA5);
    EXPECT_EQ(plain.substr(8, 12), "010123456789");
    EXPECT_EQ(plain.substr(20, 4), "MHJO");
    EXPECT_EQ(plain.substr(24, 12), "gold_pack_la");
    // 1000 is 0x03E8, sent highest byte first. The explicit length of 4 keeps the leading zero
    // bytes in the expected string.
    EXPECT_EQ(plain.substr(36, 4), std::string("\0\0\x03\xE8", 4));
}

TEST_F(BillLogTest, ShortTextsArePaddedAndTheTestPortIsUsed) {
    ReportServer live, test;
    startupConfig().billLivePort = live.port;
    startupConfig().billTestPort = test.port;
    ASSERT_EQ(BillLog_Connect("01012", "MH", "p1", 7, true), 0);
    // Only the test server is read: had the record gone to the live port, receive would return an
    // empty string after 5 s and the size check would fail.
    const std::string plain = unmask(test.receive(), startupConfig().billMask);
    ASSERT_EQ(plain.size(), 40u);
    EXPECT_EQ(plain.substr(8, 12), std::string("01012\0\0\0\0\0\0\0", 12));
    EXPECT_EQ(plain.substr(20, 4), std::string("MH\0\0", 4));
    EXPECT_EQ(plain.substr(36, 4), std::string("\0\0\0\x07", 4));
}

TEST_F(BillLogTest, SendToAClosedPeerFailsWithoutEndingTheProcess) {
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    close(pair[1]);
    char data[40] = {};
    // Writing to a socket whose other end is closed raises SIGPIPE, which by default ends the
    // process, so reaching the next line is part of the test.
    EXPECT_FALSE(_billsend(pair[0], data, 40));
    // With zero bytes there is nothing to send, so even the closed peer causes no failure.
    EXPECT_TRUE(_billsend(pair[0], data, 0));
    close(pair[0]);
}

TEST_F(BillLogTest, MakeIntPutsTheFirstByteHighest) {
    EXPECT_EQ(_billmakeint(0x01, 0x02, 0x03, 0x04), 0x01020304);
    // Where char is signed, 0xFF and 0x80 are negative; a sign carried into the int would turn the
    // bytes above 0x80 into ones. The result is compared unsigned because its top bit is set.
    EXPECT_EQ(uint32_t(_billmakeint(char(0xFF), 0, 0, char(0x80))), 0xFF000080u);
}

}  // namespace

namespace {

// A member of the wrong kind or out of range keeps its default without failing the call: the text
// "x" and 70000, above the port limit of 65535, leave 34500 and 34599. Only input that is not a
// JSON object makes applyJson return false.
TEST(StartupConfigTest, OverridesOnlyMembersOfTheRightKind) {
    StartupConfig c;
    EXPECT_EQ(c.billMask, StartupConfig().billMask);
    EXPECT_TRUE(c.applyJson(R"({"documentServer":"http://127.0.0.2:9","billMask":17,"billLivePort":"x",
                               "billTestPort":70000,"policyServer":5})"));
    EXPECT_EQ(c.documentServer, "http://127.0.0.2:9");
    EXPECT_EQ(c.billMask, 17);
    EXPECT_EQ(c.billLivePort, 34500);
    EXPECT_EQ(c.billTestPort, 34599);
    EXPECT_EQ(c.policyServer, StartupConfig().policyServer);
    EXPECT_FALSE(c.applyJson("[1]"));
    EXPECT_FALSE(c.applyJson("nope"));
}

}  // namespace
