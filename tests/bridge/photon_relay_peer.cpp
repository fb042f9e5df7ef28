// One side of a versus match between two processes: the game's transport connects through
// the relay, and once the other side has introduced itself sends its turn records; it checks
// the other side's records, leaves, and exits 0 when everything arrived as sent.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "bridge/TnPlayGameMessage.h"
#include "core/AppManager.h"
#include "core/MessageJson.h"
#include "realtime/Standin.h"

namespace {

// Plays a scripted match against a twin process and judges what comes back. Both sides build their
// turn records from the same index formula, so each can check the other's without exchanging
// expected data, provided both are given the same turn count. The main loop drains the message
// queue filled by the transport: the other side's introduction triggers the sending of this side's
// records, the last expected record triggers the leave request, and the room's disconnect message
// ends the loop. The deadline ends it otherwise, which makes the run fail.
std::vector<unsigned char> record(int i, int turns) {
    std::vector<unsigned char> b = {'k', 'w', 'p', 'z', 0, 0, 0x03, 0xEC};
    const int cn = 100 - i, cd = i % 2, sc = i, l1 = i % 8, c1 = i, r1 = turns - i;
    for (int v : {cn >> 8, cn, cd, sc >> 8, sc, l1, c1, r1}) b.push_back(static_cast<unsigned char>(v));
    return b;
}

// The index is the receiver's own count, so a lost, repeated or swapped record fails here. With
// turns 6, the record at index 2 must read cn 98, cd 0, sc 2, l1 2, c1 2, r1 4.
bool matches(const Json::Value& t, int i, int turns) {
    return msgjson::intMember(t, "cn", -1) == 100 - i && msgjson::intMember(t, "cd", -1) == i % 2 &&
           msgjson::intMember(t, "sc", -1) == i && msgjson::intMember(t, "l1", -1) == i % 8 &&
           msgjson::intMember(t, "c1", -1) == i && msgjson::intMember(t, "r1", -1) == turns - i;
}

Json::Value command(const char* cmd) {
    Json::Value c(Json::objectValue);
    c["cmd"] = cmd;
    return c;
}

}  // namespace

int main(int argc, char** argv) {
    std::string address;
    int turns = 5;
    double seconds = 20;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--address")) address = argv[i + 1];
        else if (!std::strcmp(argv[i], "--turns")) turns = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--seconds")) seconds = std::atof(argv[i + 1]);
    }
    // Up to 100 turns, cn stays at 1 or more and c1 and r1 each fit their single byte. Text that
    // is not a number becomes 0 and is refused too.
    if (address.empty() || turns <= 0 || turns > 100) {
        std::fprintf(stderr, "usage: %s --address tcp://127.0.0.1:PORT [--turns N] [--seconds S]\n", argv[0]);
        return 2;
    }
    rtstandin::setNameServer(address);
    tnPlayGameMessage(command("startmatch"));

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int received = 0;
    bool wrong = false, left = false, ended = false;
    while (!ended && std::chrono::steady_clock::now() < deadline) {
        std::deque<std::string> batch;
        {
            std::lock_guard<std::mutex> lock(AppManager::msglock);
            // Swapping holds the lock only for a moment; parsing and sending then run without it.
            batch.swap(AppManager::s_tnPlayGameMessageArr);
        }
        for (const std::string& text : batch) {
            Json::Value m, inner;
            // The payload in rmsg is itself JSON text, hence two parses. A message failing either
            // one is skipped.
            if (!msgjson::parse(text, m) || !msgjson::parse(msgjson::stringMember(m, "rmsg"), inner)) continue;
            const std::string cmd = msgjson::stringMember(m, "cmd");
            if (cmd == "onsetdata") {
                const std::string com = msgjson::stringMember(inner, "setdatacom");
                std::printf("ROOM %s\n", com.c_str());
                if (com == "disconroom") ended = true;
            } else if (cmd == "onmessage") {
                const std::string what = msgjson::stringMember(inner, "cmd");
                if (what == "sendmydata") {
                    std::printf("INTRO %s\n", msgjson::stringMember(inner, "realname").c_str());
                    for (int i = 0; i < turns; ++i) {
                        std::vector<unsigned char> r = record(i, turns);
                        sendMultiByte(r.data(), static_cast<unsigned>(r.size()));
                    }
                } else if (what == "mg_trnd") {
                    if (!matches(inner, received, turns)) wrong = true;
                    std::printf("TURN %d\n", msgjson::intMember(inner, "cn", -1));
                    ++received;
                }
            }
        }
        // The flag keeps the leave request to a single one, as the loop goes on until the room
        // reports the disconnect.
        if (received >= turns && !left) {
            left = true;
            tnPlayGameMessage(command("leavematch"));
        }
        std::fflush(stdout);
        usleep(5000);
    }
    purgePhotonManager();
    std::printf("END received=%d wrong=%d ended=%d\n", received, wrong ? 1 : 0, ended ? 1 : 0);
    // The count must be equal, so surplus records fail the run as well.
    return received == turns && !wrong && ended ? 0 : 1;
}
