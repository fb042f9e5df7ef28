// The Android Java side as the game sees it over JNI: a registry of static methods keyed
// by class path, method name and JNI signature, with scripted answers and a call log.
// The registry environment (RegistryEnv.h) answers FindClass, GetStaticMethodID and the
// CallStatic...Method functions from here.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "javabridge/JValue.h"
#include "javabridge/JavaThread.h"

namespace javabridge {

using Handler = std::function<JValue(const Args&)>;

struct CallRecord {
    uint64_t seq = 0;
    std::thread::id thread;
    std::string cls, method, sig;
    Args args;
    JValue result;
    bool found = false;  // false: the class or method was missing (failed lookup)
};

// Default answers of a desktop run: language and country of the device.
enum class Profile { En, Ko, Eu };
bool profileFromName(const std::string& name, Profile& out);  // "en", "ko", "eu"

// Class paths the game calls.
inline constexpr const char* kJniMethodsClass = "com/tovelan/util/JniMethods";
inline constexpr const char* kAppActivityClass = "com/tovelan/lorentavium2/AppActivity";
inline constexpr const char* kAgreeManagerClass = "com/tovelan/util/AgreeManager";
inline constexpr const char* kGdprManagerClass = "com/tovelan/util/GdprManager";
inline constexpr const char* kCrossManagerClass = "com/tovelan/util/CrossManager";

class JavaSide {
 public:
    static JavaSide& instance();

    void define(const std::string& cls, const std::string& method, const std::string& sig, Handler h);
    void defineConst(const std::string& cls, const std::string& method, const std::string& sig, JValue v);
    void undefine(const std::string& cls, const std::string& method, const std::string& sig);
    void clear();  // no method at all: every call reads as missing

    // Defines every method the game calls with the desktop answers of the profile
    // (replacing earlier definitions of those methods and resetting the scripted services).
    void loadProfile(Profile p);
    // Override text of the host: {"class.method signature": constant, ...} plus the
    // service switches "signin", "store", "storeCallback", "rewardedVideo" (booleans).
    // Returns false (and changes nothing) when the text is not such an object.
    bool applyOverrides(const std::string& jsonText);

    std::vector<CallRecord> calls() const;
    std::vector<CallRecord> callsTo(const std::string& method) const;
    void clearCalls();

    // Strict: a lookup of a known class and method under another signature is a diagnostic error.
    void setStrict(bool on);
    bool strict() const;

    JavaThread& javaThread() { return m_thread; }

    // Back to a fresh state for a test: no methods, empty log, strict, no queued replies.
    void reset();

    // --- used by the registry environment ---
    bool hasClass(const std::string& cls) const;
    bool hasMethod(const std::string& cls, const std::string& method, const std::string& sig) const;
    // Another signature registered under cls.method, if any (for the strict check).
    std::optional<std::string> otherSignature(const std::string& cls, const std::string& method,
                                              const std::string& sig) const;
    std::optional<Handler> handler(const std::string& cls, const std::string& method,
                                   const std::string& sig) const;
    void record(CallRecord r);

 private:
    JavaSide() = default;
    using Key = std::tuple<std::string, std::string, std::string>;
    mutable std::mutex m_mutex;
    std::map<Key, Handler> m_methods;
    std::vector<CallRecord> m_calls;
    uint64_t m_seq = 0;
    bool m_strict = true;
    JavaThread m_thread;
};

}  // namespace javabridge
