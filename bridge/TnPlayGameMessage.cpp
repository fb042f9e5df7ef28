#include "bridge/TnPlayGameMessage.h"

#include "bridge/BridgeConfig.h"
#include "bridge/PhotonManager.h"
#include "core/MessageJson.h"
#include "foundation/tnutils.h"
#include "javabridge/Jni.h"

namespace {

using javabridge::Jni;
using tnutils::iequals;

Json::Value retCode(const char* code) {
    Json::Value reply(Json::objectValue);
    reply["ret_code"] = code;
    return reply;
}

// AppActivity.tnPlayGameMessage; false when the method is missing or threw.
bool callJava(const std::string& text, std::string& reply) {
    javabridge::StaticMethod m;
    if (!Jni::findStatic(m, "com/tovelan/lorentavium2/AppActivity", "tnPlayGameMessage",
                         "(Ljava/lang/String;)Ljava/lang/String;"))
        return false;
    jstring arg = Jni::newString(m.env, text);
    if (!arg) Jni::clearException(m.env);
    auto result = static_cast<jstring>(m.env->CallStaticObjectMethod(m.cls, m.id, arg));
    const bool threw = Jni::clearException(m.env);
    if (!threw) reply = Jni::toUtf8(m.env, result);
    if (result) m.env->DeleteLocalRef(result);
    if (arg) m.env->DeleteLocalRef(arg);
    Jni::release(m);
    return !threw;
}

}  // namespace

Json::Value tnPlayGameMessage(const Json::Value& command) {
    const std::string cmd = msgjson::stringMember(command, "cmd");

    if (iequals(cmd, "googleinvite") || iequals(cmd, "googleinviteview") || iequals(cmd, "gcminviteedok") ||
        iequals(cmd, "googleinviteedok") || iequals(cmd, "gamestart"))
        return retCode("0");
    if (iequals(cmd, "startmatch")) {
        const BridgeConfig& config = bridgeConfig();
        PhotonManager::getInstance()->connectPhotonSvr(config.realtimeAppId.c_str(), config.realtimeAppVersion.c_str());
        return retCode("0");
    }
    if (iequals(cmd, "leavematch")) {
        PhotonManager::getInstance()->disconnectPhotonSvr();
        return retCode("0");
    }
    if (iequals(cmd, "sndmsg") || iequals(cmd, "sndmsgun")) {
        const std::string rmsg = msgjson::stringMember(command, "rmsg");
        // The true length: a text too long for the transport is not sent at all.
        if (rmsg.size() <= static_cast<size_t>(PhotonManager::kMaxPayload))
            PhotonManager::getInstance()->sendData(reinterpret_cast<const unsigned char*>(rmsg.data()),
                                                   static_cast<int>(rmsg.size()));
        return retCode("0");
    }

    std::string reply;
    if (!callJava(msgjson::styled(command), reply)) return retCode("50001");
    Json::Value parsed;
    // A reply that does not parse gets a fresh object: the reader's partial result may be
    // an array, on which a member cannot be set.
    if (!msgjson::parse(reply, parsed)) return retCode("50001");
    return parsed;
}

void sendMultiByte(unsigned char* data, unsigned int length) {
    if (length > static_cast<unsigned int>(PhotonManager::kMaxPayload)) return;
    PhotonManager::getInstance()->sendData(data, static_cast<int>(length));
}

void purgePhotonManager() {
    PhotonManager::getInstance();
    PhotonManager::closeInstance();
}

void plusBtn_visible(bool, bool) {}

// The exported callbacks live in a file nothing in the game calls; this reference links them
// into every program that links the command channel, so the Java side finds them by name.
extern "C" JNIEXPORT void JNICALL Java_com_tovelan_util_NativeMethods_NativeTnPlayGameMessageEnd(JNIEnv*, jclass,
                                                                                                jstring);
__attribute__((used)) static void (*const kNativeCallbacksAnchor)(JNIEnv*, jclass, jstring) =
    &Java_com_tovelan_util_NativeMethods_NativeTnPlayGameMessageEnd;
