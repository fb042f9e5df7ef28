// The Java side's calls into the game: the exported native methods of NativeMethods,
// AdmobReward and PaymentManager. They may arrive on any thread. The game message is queued
// at once; every other request that touches engine-thread state is handed to the engine
// thread; the flags are atomic and the cloud-reset query is answered from a mirror.
#include <jni.h>

#include <string>

#include "core/AppFlags.h"
#include "core/AppManager.h"
#include "engine/Director.h"
#include "foundation/TnLayer.h"
#include "javabridge/Jni.h"

namespace {

std::string utf8(JNIEnv* env, jstring s) { return javabridge::Jni::toUtf8(env, s); }

// Runs on the engine thread with the manager, if it still exists then.
template <typename F>
void onEngine(F work) {
    AppManager::postToEngine([work]() {
        if (AppManager* app = AppManager::peekAppManager()) work(app);
    });
}

}  // namespace

extern "C" {

JNIEXPORT void JNICALL Java_com_tovelan_util_NativeMethods_NativeTnPlayGameMessageEnd(JNIEnv* env, jclass,
                                                                                     jstring message) {
    AppManager::setGameMessage(utf8(env, message));
}

JNIEXPORT void JNICALL Java_com_tovelan_util_NativeMethods_NativeContinueGame(JNIEnv*, jclass, jboolean on) {
    continueAndroidAgree = on != JNI_FALSE;
}

JNIEXPORT void JNICALL Java_com_tovelan_util_NativeMethods_NativeSetSoundMuteOn(JNIEnv*, jclass) {
    if (!g_bAppInitEnd) return;
    onEngine([](AppManager* app) {
        app->setMusicOn(false);
        app->setSoundOn(false);
    });
}

JNIEXPORT void JNICALL Java_com_tovelan_util_NativeMethods_NativeSetSoundMuteOff(JNIEnv*, jclass) {
    if (!g_bAppInitEnd) return;
    onEngine([](AppManager* app) {
        app->setMusicOn(true);
        app->setSoundOn(true);
    });
}

JNIEXPORT void JNICALL Java_com_tovelan_util_NativeMethods_NativeSetSoundResume(JNIEnv*, jclass) {
    // Taken and cleared in one step: two requests after one trip to the background resume once.
    if (!g_pauseApp.exchange(false)) return;
    if (!g_bAppInitEnd) return;
    onEngine([](AppManager* app) { app->soundResume(); });
}

JNIEXPORT void JNICALL Java_com_tovelan_util_NativeMethods_NativeGoEnd(JNIEnv*, jclass) {
    onEngine([](AppManager*) { engine::Director::getInstance()->end(); });
}

JNIEXPORT void JNICALL Java_com_tovelan_util_NativeMethods_NativeCountryCode(JNIEnv*, jclass, jint code) {
    m_bIsKor = code == 1;
}

JNIEXPORT void JNICALL Java_com_tovelan_util_NativeMethods_NativeSetCloudReset(JNIEnv*, jclass, jboolean on) {
    const bool flag = on != JNI_FALSE;
    // Answered at once by the query; the store itself is written on the engine thread.
    g_cloudResetMirror = flag;
    onEngine([flag](AppManager* app) { app->setCloudRest(flag); });
}

JNIEXPORT jboolean JNICALL Java_com_tovelan_util_NativeMethods_NativeGetCloudReset(JNIEnv*, jclass) {
    return g_cloudResetMirror ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT void JNICALL Java_com_tovelan_util_NativeMethods_NativeSetPause(JNIEnv*, jclass) {
    onEngine([](AppManager* app) {
        engine::Director* director = engine::Director::peekInstance();
        if (!director || !director->getRunningScene()) return;
        if (TnLayer* main = app->getMainLayer()) main->onPause();
    });
}

JNIEXPORT void JNICALL Java_com_tovelan_payment_PaymentManager_NativeonPurchasedEnd(JNIEnv* env, jclass,
                                                                                   jstring result) {
    if (!g_bAppInitEnd) return;
    std::string text = utf8(env, result);
    onEngine([text](AppManager* app) { app->onPurchasedEnd(text); });
}

JNIEXPORT void JNICALL Java_com_tovelan_util_AdmobReward_NativeVideoSet(JNIEnv*, jclass, jboolean available) {
    if (!g_bAppInitEnd) return;
    const bool flag = available != JNI_FALSE;
    onEngine([flag](AppManager* app) { app->onChangeState(flag); });
}

JNIEXPORT void JNICALL Java_com_tovelan_util_AdmobReward_NativeVideoReward(JNIEnv*, jclass, jint amount) {
    if (!g_bAppInitEnd) return;
    const int n = amount;
    onEngine([n](AppManager* app) { app->onReward(n); });
}

}  // extern "C"
