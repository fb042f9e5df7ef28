// Exported functions under the game's JNI names, defined by this test program so that the
// invoker and the scripted replies can be checked without the game. They record what
// arrives.
#pragma once

#include <string>
#include <thread>
#include <vector>

namespace probe {

struct Arrival {
    std::string name;  // export called
    std::string args;  // its arguments as text
    std::thread::id thread;
    bool registryEnv;  // called with the calling thread's registry environment
};

struct Message {
    std::string text;
    std::thread::id thread;
};

void clear();
std::vector<Arrival> arrivals();
std::vector<Message> messages();         // NativeTnPlayGameMessageEnd
std::vector<std::string> purchases();    // NativeonPurchasedEnd
std::vector<std::string> videoEvents();  // "reward N", "set true|false"
void setCloudReset(bool on);             // what NativeGetCloudReset answers

}  // namespace probe
