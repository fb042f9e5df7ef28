/*
 * Finds the game's exported JNI functions with dlsym and calls them through pointers cast to one
 * of a fixed set of shapes. The wrappers in natives supply class path, method name and signature,
 * and go through invokeNative, which resolves the symbol, checks the argument count, converts the
 * arguments inside a local frame and makes the call. Failures are reported as diagnostics and come
 * back as monostate, which the wrappers with a result turn into false or 0.
 */
#include "javabridge/Natives.h"

#include <dlfcn.h>
#include <jni.h>

#include <map>
#include <mutex>

#include "javabridge/Diag.h"
#include "javabridge/Jni.h"
#include "javabridge/RegistryEnv.h"
#include "javabridge/Signature.h"

namespace javabridge {

namespace {

constexpr const char* kNativeMethods = "com/tovelan/util/NativeMethods";
constexpr const char* kPaymentManager = "com/tovelan/payment/PaymentManager";
constexpr const char* kAdmobReward = "com/tovelan/util/AdmobReward";
constexpr const char* kMoreManager = "com/tovelan/util/MoreManager";
constexpr const char* kCrossManager = "com/tovelan/util/CrossManager";

// Adjacent literals join, so each constant is one signature text. invokeNative compares whole
// signatures as text, so its branches and the wrappers share these constants to stay in step.
#define S "Ljava/lang/String;"
constexpr const char* kMoreSetSig = "(" S S S S S "II)I";
constexpr const char* kCrossSetSig = "(" S S S "I" S S ")I";
#undef S

// The mutex covers both the cache and dlsym, so threads share one map. Found addresses are never
// dropped from it.
void* resolveSymbol(const std::string& name) {
    static std::mutex mutex;
    static std::map<std::string, void*> cache;
    std::lock_guard<std::mutex> lock(mutex);
    auto it = cache.find(name);
    if (it != cache.end()) return it->second;
    void* p = dlsym(RTLD_DEFAULT, name.c_str());
    if (p) cache.emplace(name, p);  // a miss is looked up again: a library may come later
    return p;
}

// Argument i as the JNI type of its parameter (strings become local references of the
// frame the invoker pushed).
struct Converted {
    JNIEnv* env;
    const Args& args;
    // Turns false at the first missing or unfit argument and never back, so a branch can convert
    // everything and test once before the call.
    bool ok = true;

    jstring str(size_t i) {
        if (i >= args.size()) { ok = false; return nullptr; }
        auto p = std::get_if<std::optional<std::string>>(&args[i]);
        if (!p) { ok = false; return nullptr; }
        // A null Java string is a valid argument: it gives nullptr and leaves ok true, unlike an
        // argument of another type.
        return *p ? Jni::newString(env, **p) : nullptr;
    }
    jint integer(size_t i) {
        if (i >= args.size()) { ok = false; return 0; }
        JValue v;
        if (!coerceTo(Kind::Int, args[i], v)) { ok = false; return 0; }
        // Relies on coerceTo leaving an int32_t for Kind::Int; std::get throws on another
        // alternative.
        return std::get<int32_t>(v);
    }
    jboolean boolean(size_t i) {
        if (i >= args.size()) { ok = false; return JNI_FALSE; }
        JValue v;
        if (!coerceTo(Kind::Boolean, args[i], v)) { ok = false; return JNI_FALSE; }
        return std::get<bool>(v) ? JNI_TRUE : JNI_FALSE;
    }
};

}  // namespace

// Uses the same cache as invokeNative, so a positive answer also saves the later lookup.
bool nativeResolves(const std::string& classPath, const std::string& method) {
    return resolveSymbol(jniShortName(classPath, method)) != nullptr;
}

JValue invokeNative(const std::string& classPath, const std::string& method, const std::string& signature,
                    const Args& args) {
    // The short name carries no signature, so the signature below serves only to count arguments
    // and choose the cast.
    const std::string symbol = jniShortName(classPath, method);
    void* fn = resolveSymbol(symbol);
    if (!fn) {
        diagnostic("error: exported function " + symbol + " does not resolve");
        return std::monostate{};
    }
    Signature sig = parseSignature(signature);
    // Checked before the local frame is pushed, so these early returns need no matching pop.
    if (!sig.valid || sig.params.size() != args.size()) {
        diagnostic("error: call of " + symbol + " with signature " + signature + " and " +
                   std::to_string(args.size()) + " arguments");
        return std::monostate{};
    }
    JNIEnv* env = registryEnv();
    // A virtual machine frees the local references of a native call when it returns.
    env->PushLocalFrame(16);
    // The second parameter of a static native method. The reference belongs to the pushed frame.
    jclass cls = registryClassRef(env, classPath);
    Converted a{env, args};
    JValue result = std::monostate{};
    bool shaped = true;
    // Each cast must match the C parameters of the exported function exactly, since dlsym gives an
    // address without a type.
    if (signature == "()V") {
        reinterpret_cast<void (*)(JNIEnv*, jclass)>(fn)(env, cls);
    } else if (signature == "(Z)V") {
        jboolean b = a.boolean(0);
        if (a.ok) reinterpret_cast<void (*)(JNIEnv*, jclass, jboolean)>(fn)(env, cls, b);
    } else if (signature == "(I)V") {
        jint i = a.integer(0);
        if (a.ok) reinterpret_cast<void (*)(JNIEnv*, jclass, jint)>(fn)(env, cls, i);
    } else if (signature == "(Ljava/lang/String;)V") {
        jstring s = a.str(0);
        if (a.ok) reinterpret_cast<void (*)(JNIEnv*, jclass, jstring)>(fn)(env, cls, s);
    } else if (signature == "()Z") {
        result = reinterpret_cast<jboolean (*)(JNIEnv*, jclass)>(fn)(env, cls) != JNI_FALSE;
    } else if (signature == kMoreSetSig) {
        jstring s0 = a.str(0), s1 = a.str(1), s2 = a.str(2), s3 = a.str(3), s4 = a.str(4);
        jint i5 = a.integer(5), i6 = a.integer(6);
        if (a.ok)
            result = int32_t(reinterpret_cast<jint (*)(JNIEnv*, jclass, jstring, jstring, jstring, jstring, jstring,
                                                       jint, jint)>(fn)(env, cls, s0, s1, s2, s3, s4, i5, i6));
    } else if (signature == kCrossSetSig) {
        // Converted in parameter order: index 3 is the int that sits between the strings.
        jstring s0 = a.str(0), s1 = a.str(1), s2 = a.str(2);
        jint i3 = a.integer(3);
        jstring s4 = a.str(4), s5 = a.str(5);
        if (a.ok)
            result = int32_t(reinterpret_cast<jint (*)(JNIEnv*, jclass, jstring, jstring, jstring, jint, jstring,
                                                       jstring)>(fn)(env, cls, s0, s1, s2, i3, s4, s5));
    } else {
        shaped = false;
    }
    // In both cases the function was not called and result is still monostate.
    if (!shaped) diagnostic("error: exported function shape " + signature + " is not supported");
    else if (!a.ok) diagnostic("error: arguments " + describe(args) + " do not fit " + symbol + signature);
    // Cleared so that the next JNI call on this thread does not start with an exception pending. A
    // result already obtained is still returned.
    if (env->ExceptionCheck()) {
        diagnostic("exported function " + symbol + " left a Java exception pending");
        env->ExceptionClear();
    }
    // Releases cls and the converted strings. The result is a plain C++ value and outlives the
    // frame.
    env->PopLocalFrame(nullptr);
    return result;
}

namespace natives {

void tnPlayGameMessageEnd(const std::string& text) {
    invokeNative(kNativeMethods, "NativeTnPlayGameMessageEnd", "(Ljava/lang/String;)V", {jstr(text)});
}
void continueGame(bool on) { invokeNative(kNativeMethods, "NativeContinueGame", "(Z)V", {on}); }
void muteOn() { invokeNative(kNativeMethods, "NativeSetSoundMuteOn", "()V", {}); }
void muteOff() { invokeNative(kNativeMethods, "NativeSetSoundMuteOff", "()V", {}); }
void soundResume() { invokeNative(kNativeMethods, "NativeSetSoundResume", "()V", {}); }
void goEnd() { invokeNative(kNativeMethods, "NativeGoEnd", "()V", {}); }
void countryCode(int code) { invokeNative(kNativeMethods, "NativeCountryCode", "(I)V", {int32_t(code)}); }
void setCloudReset(bool on) { invokeNative(kNativeMethods, "NativeSetCloudReset", "(Z)V", {on}); }
// Answers false when no bool came back, as with a symbol that does not resolve.
bool getCloudReset() {
    JValue v = invokeNative(kNativeMethods, "NativeGetCloudReset", "()Z", {});
    auto b = std::get_if<bool>(&v);
    return b && *b;
}
void setPause() { invokeNative(kNativeMethods, "NativeSetPause", "()V", {}); }
void purchasedEnd(const std::string& text) {
    invokeNative(kPaymentManager, "NativeonPurchasedEnd", "(Ljava/lang/String;)V", {jstr(text)});
}
void videoSet(bool available) { invokeNative(kAdmobReward, "NativeVideoSet", "(Z)V", {available}); }
void videoReward(int amount) { invokeNative(kAdmobReward, "NativeVideoReward", "(I)V", {int32_t(amount)}); }
// Answers 0 both when the function returns 0 and when it was not called.
int moreSet(const std::string& a, const std::string& b, const std::string& c, const std::string& d,
            const std::string& e, int f, int g) {
    JValue v = invokeNative(kMoreManager, "NativeMoreSet", kMoreSetSig,
                            {jstr(a), jstr(b), jstr(c), jstr(d), jstr(e), int32_t(f), int32_t(g)});
    auto i = std::get_if<int32_t>(&v);
    return i ? *i : 0;
}
void installPackage(const std::string& id) {
    invokeNative(kMoreManager, "NativeInstallPackage", "(Ljava/lang/String;)V", {jstr(id)});
}
int crossSet(const std::string& a, const std::string& b, const std::string& c, int d, const std::string& e,
             const std::string& f) {
    JValue v = invokeNative(kCrossManager, "NativeCrossSet", kCrossSetSig,
                            {jstr(a), jstr(b), jstr(c), int32_t(d), jstr(e), jstr(f)});
    auto i = std::get_if<int32_t>(&v);
    return i ? *i : 0;
}

}  // namespace natives

}  // namespace javabridge
