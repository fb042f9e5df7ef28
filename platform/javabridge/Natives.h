// Calls the game's exported JNI functions ("Java_...") by symbol name, as a virtual machine
// binds native methods, with the calling thread's registry environment. Any thread may call.
#pragma once

#include <string>

#include "javabridge/JValue.h"

namespace javabridge {

// Supported shapes: ()V (Z)V (I)V (Ljava/lang/String;)V ()Z and the two promotion entries
// (five strings, two ints)I and (three strings, int, two strings)I. A symbol that does not
// resolve or a shape outside these is a diagnostic error and answers monostate.
JValue invokeNative(const std::string& classPath, const std::string& method, const std::string& signature,
                    const Args& args);
// Whether the process exports the function (the executable must link with ENABLE_EXPORTS).
bool nativeResolves(const std::string& classPath, const std::string& method);

namespace natives {
void tnPlayGameMessageEnd(const std::string& text);
void continueGame(bool on);
void muteOn();
void muteOff();
void soundResume();
void goEnd();
void countryCode(int code);
void setCloudReset(bool on);
bool getCloudReset();
void setPause();
void purchasedEnd(const std::string& text);
void videoSet(bool available);
void videoReward(int amount);
int moreSet(const std::string& a, const std::string& b, const std::string& c, const std::string& d,
            const std::string& e, int f, int g);
void installPackage(const std::string& id);
int crossSet(const std::string& a, const std::string& b, const std::string& c, int d, const std::string& e,
             const std::string& f);
}  // namespace natives

}  // namespace javabridge
