/*
 * Turns calls that come in through the exported JNI names into plain records that a test can read
 * back from its own thread. An export converts its arguments to text and passes them to arrive(),
 * which appends one entry to a shared list; the message, purchase and video exports then add to a
 * narrower list as well. The readers hand out copies, and one mutex covers all of this state. The
 * lists live as long as the process, so a test that counts entries has to call clear() first.
 */
#include "probe_exports.h"

#include <jni.h>

#include <mutex>

#include "javabridge/Jni.h"
#include "javabridge/RegistryEnv.h"

namespace probe {

namespace {
// Guards the lists and the flag below. It is not recursive, so code that holds it must not call
// arrive() or one of the readers.
std::mutex g_mutex;
std::vector<Arrival> g_arrivals;
std::vector<Message> g_messages;
std::vector<std::string> g_purchases, g_video;
// Answer of NativeGetCloudReset. Only setCloudReset() and clear() change it; the
// NativeSetCloudReset export leaves it alone.
bool g_cloudReset = false;

void arrive(JNIEnv* env, const std::string& name, const std::string& args) {
    std::lock_guard<std::mutex> lock(g_mutex);
    // Both the thread id and registryEnv() are taken here, on the thread that made the call, so
    // the flag tells whether the caller passed the environment belonging to that same thread.
    g_arrivals.push_back({name, args, std::this_thread::get_id(), env == javabridge::registryEnv()});
}

std::string s(JNIEnv* env, jstring j) { return javabridge::Jni::toUtf8(env, j); }
}  // namespace

void clear() {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_arrivals.clear();
    g_messages.clear();
    g_purchases.clear();
    g_video.clear();
    g_cloudReset = false;
}
// Returns a copy made under the lock, so a test can walk the result while other threads go on
// recording.
std::vector<Arrival> arrivals() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_arrivals;
}
std::vector<Message> messages() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_messages;
}
std::vector<std::string> purchases() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_purchases;
}
std::vector<std::string> videoEvents() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_video;
}
void setCloudReset(bool on) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_cloudReset = on;
}

}  // namespace probe

using probe::arrive;
using probe::s;

extern "C" {

JNIEXPORT void JNICALL Java_com_tovelan_util_NativeMethods_NativeTnPlayGameMessageEnd(JNIEnv* env, jclass, jstring m) {
    std::string text = s(env, m);
    // arrive() takes and releases the mutex itself, so it has to run before the lock below; in the
    // other order the thread would lock the same mutex twice. Between the two steps a reader may
    // already see the arrival but not yet the message.
    arrive(env, "NativeTnPlayGameMessageEnd", text);
    std::lock_guard<std::mutex> lock(probe::g_mutex);
    probe::g_messages.push_back({text, std::this_thread::get_id()});
}
JNIEXPORT void JNICALL Java_com_tovelan_util_NativeMethods_NativeContinueGame(JNIEnv* env, jclass, jboolean b) {
    arrive(env, "NativeContinueGame", b ? "true" : "false");
}
JNIEXPORT void JNICALL Java_com_tovelan_util_NativeMethods_NativeSetSoundMuteOn(JNIEnv* env, jclass) {
    arrive(env, "NativeSetSoundMuteOn", "");
}
JNIEXPORT void JNICALL Java_com_tovelan_util_NativeMethods_NativeSetSoundMuteOff(JNIEnv* env, jclass) {
    arrive(env, "NativeSetSoundMuteOff", "");
}
JNIEXPORT void JNICALL Java_com_tovelan_util_NativeMethods_NativeSetSoundResume(JNIEnv* env, jclass) {
    arrive(env, "NativeSetSoundResume", "");
}
JNIEXPORT void JNICALL Java_com_tovelan_util_NativeMethods_NativeGoEnd(JNIEnv* env, jclass) {
    arrive(env, "NativeGoEnd", "");
}
JNIEXPORT void JNICALL Java_com_tovelan_util_NativeMethods_NativeCountryCode(JNIEnv* env, jclass, jint c) {
    arrive(env, "NativeCountryCode", std::to_string(c));
}
JNIEXPORT void JNICALL Java_com_tovelan_util_NativeMethods_NativeSetCloudReset(JNIEnv* env, jclass, jboolean b) {
    // Recorded and nothing more: after a call with true, NativeGetCloudReset still gives whatever
    // the test chose.
    arrive(env, "NativeSetCloudReset", b ? "true" : "false");
}
JNIEXPORT jboolean JNICALL Java_com_tovelan_util_NativeMethods_NativeGetCloudReset(JNIEnv* env, jclass) {
    arrive(env, "NativeGetCloudReset", "");
    std::lock_guard<std::mutex> lock(probe::g_mutex);
    return probe::g_cloudReset ? JNI_TRUE : JNI_FALSE;
}
JNIEXPORT void JNICALL Java_com_tovelan_util_NativeMethods_NativeSetPause(JNIEnv* env, jclass) {
    arrive(env, "NativeSetPause", "");
}
JNIEXPORT void JNICALL Java_com_tovelan_payment_PaymentManager_NativeonPurchasedEnd(JNIEnv* env, jclass, jstring r) {
    std::string text = s(env, r);
    arrive(env, "NativeonPurchasedEnd", text);
    std::lock_guard<std::mutex> lock(probe::g_mutex);
    probe::g_purchases.push_back(text);
}
JNIEXPORT void JNICALL Java_com_tovelan_util_AdmobReward_NativeVideoSet(JNIEnv* env, jclass, jboolean b) {
    arrive(env, "NativeVideoSet", b ? "true" : "false");
    std::lock_guard<std::mutex> lock(probe::g_mutex);
    // The same call shows up twice, as "true" in the arrivals and as "set true" here, which keeps
    // it apart from the "reward 5" entries in the same list.
    probe::g_video.push_back(std::string("set ") + (b ? "true" : "false"));
}
JNIEXPORT void JNICALL Java_com_tovelan_util_AdmobReward_NativeVideoReward(JNIEnv* env, jclass, jint n) {
    arrive(env, "NativeVideoReward", std::to_string(n));
    std::lock_guard<std::mutex> lock(probe::g_mutex);
    probe::g_video.push_back("reward " + std::to_string(n));
}
JNIEXPORT jint JNICALL Java_com_tovelan_util_MoreManager_NativeMoreSet(JNIEnv* env, jclass, jstring a, jstring b,
                                                                        jstring c, jstring d, jstring e, jint f,
                                                                        jint g) {
    // The seven arguments become one text in their declared order, for example "a|b|c|d|e|1|2", so
    // a test can check them all with a single comparison.
    arrive(env, "NativeMoreSet",
           s(env, a) + "|" + s(env, b) + "|" + s(env, c) + "|" + s(env, d) + "|" + s(env, e) + "|" +
               std::to_string(f) + "|" + std::to_string(g));
    // A native method may leave local references behind; the caller frees them.
    env->NewStringUTF("left behind");
    return 0;
}
JNIEXPORT void JNICALL Java_com_tovelan_util_MoreManager_NativeInstallPackage(JNIEnv* env, jclass, jstring id) {
    arrive(env, "NativeInstallPackage", s(env, id));
}
JNIEXPORT jint JNICALL Java_com_tovelan_util_CrossManager_NativeCrossSet(JNIEnv* env, jclass, jstring a, jstring b,
                                                                          jstring c, jint d, jstring e, jstring f) {
    // Here the number sits in the middle, so the text reads like "a|b|c|4|e|f".
    arrive(env, "NativeCrossSet",
           s(env, a) + "|" + s(env, b) + "|" + s(env, c) + "|" + std::to_string(d) + "|" + s(env, e) + "|" + s(env, f));
    return 0;
}

}  // extern "C"
