/*
 * Copies one purchase into globals and starts a detached thread that connects, builds the record,
 * sends it and closes the socket. The globals are the thread's only input, and no outcome comes
 * back to the caller beyond whether the thread started.
 */
#include "startup/BillLog.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "startup/StartupConfig.h"

std::string g_strPhoneNo;
std::string g_strGameKind;
std::string g_strBillCode;
int g_billMoney = 0;
bool g_billTest = false;

namespace {

// Pads short text with zeros and cuts long text; a full field has no terminator, so "ABCDE" in 4
// bytes becomes "ABCD".
void putText(char* dst, size_t size, const std::string& text) {
    std::memset(dst, 0, size);
    std::memcpy(dst, text.data(), text.size() < size ? text.size() : size);
}

void putBigEndian(char* dst, uint32_t v) {
    dst[0] = char(v >> 24);
    dst[1] = char(v >> 16);
    dst[2] = char(v >> 8);
    dst[3] = char(v);
}

}  // namespace

int BillLog_Connect(const char* phoneNo, const char* gameKind, const char* billCode, int billMoney, bool test) {
    // A std::string must not be built from a null pointer, so null becomes empty text.
    g_strPhoneNo = phoneNo ? phoneNo : "";
    g_strGameKind = gameKind ? gameKind : "";
    g_strBillCode = billCode ? billCode : "";
    g_billMoney = billMoney;
    g_billTest = test;
    pthread_t thread;
    int r = pthread_create(&thread, nullptr, BillthreadFunc, nullptr);
    if (r == 0) pthread_detach(thread);
    return r;
}

void* BillthreadFunc(void*) {
    const StartupConfig& config = startupConfig();
    int s = socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0) return nullptr;

    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(g_billTest ? config.billTestPort : config.billLivePort);
    if (inet_pton(AF_INET, config.billServerIp.c_str(), &addr.sin_addr) != 1 ||
        connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(s);
        return nullptr;
    }

    // A send that moves no bytes for 5 seconds fails and ends _billsend(), so a stalled server
    // cannot hold the thread.
    timeval tv{};
    tv.tv_sec = 5;
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);

    char record[40];
    std::memcpy(record, "TN06", 4);
    // Payload length without the 8 header bytes: 12 + 4 + 12 + 4 = 32. The header stays unmasked.
    putBigEndian(record + 4, 32);
    putText(record + 8, 12, g_strPhoneNo);
    putText(record + 20, 4, g_strGameKind);
    putText(record + 24, 12, g_strBillCode);
    putBigEndian(record + 36, uint32_t(g_billMoney));
    for (int i = 8; i < 40; ++i) record[i] = char(uint8_t(record[i]) ^ config.billMask);

    _billsend(s, record, int(sizeof record));
    close(s);
    return nullptr;
}

bool _billsend(int socket, char* data, int length) {
    int sent = 0;
    while (sent < length) {
        // MSG_NOSIGNAL: a connection reset by the server must not end the process.
        ssize_t n = send(socket, data + sent, size_t(length - sent), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        sent += int(n);
    }
    return true;
}

int _billmakeint(char a, char b, char c, char d) {
    // The uint8_t casts stop sign extension: a last byte of 0xFF adds 255, not -1.
    return int((uint32_t(uint8_t(a)) << 24) | (uint32_t(uint8_t(b)) << 16) | (uint32_t(uint8_t(c)) << 8) |
               uint32_t(uint8_t(d)));
}

void BillLog_Close() {}
