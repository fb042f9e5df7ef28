/*
 * Finds static Java methods and converts strings for callers on any thread. Each call starts from
 * env(), which asks the chosen virtual machine, or the registry one when none is set, for the
 * thread's environment and attaches the thread if needed. Failed lookups and conversions clear the
 * pending exception, since most JNI functions may not be called while one is pending.
 */
#include "javabridge/Jni.h"

#include <atomic>

#include "javabridge/ModifiedUtf8.h"
#include "javabridge/RegistryEnv.h"

namespace javabridge {

namespace {

std::atomic<JavaVM*> g_vm{nullptr};

// Detaches a thread that env() attached to a real virtual machine when the thread ends.
struct Attachment {
    JavaVM* vm = nullptr;
    ~Attachment() {
        if (vm) vm->DetachCurrentThread();
    }
};

}  // namespace

void Jni::setJavaVM(JavaVM* vm) { g_vm.store(vm); }

JavaVM* Jni::javaVM() {
    JavaVM* vm = g_vm.load();
    return vm ? vm : registryVM();
}

JNIEnv* Jni::env() {
    JavaVM* vm = javaVM();
    JNIEnv* e = nullptr;
    jint rc = vm->GetEnv(reinterpret_cast<void**>(&e), JNI_VERSION_1_6);
    if (rc == JNI_OK) return e;
    // Only a detached thread can be helped by attaching; other errors, such as an unsupported
    // version, give null.
    if (rc != JNI_EDETACHED) return nullptr;
    if (vm->AttachCurrentThread(reinterpret_cast<void**>(&e), nullptr) != JNI_OK) return nullptr;
    // Constructed only on threads attached here, so a thread that was attached elsewhere is not
    // detached by this code.
    thread_local Attachment attachment;
    attachment.vm = vm;
    return e;
}

bool Jni::clearException(JNIEnv* env) {
    if (!env || !env->ExceptionCheck()) return false;
    env->ExceptionClear();
    return true;
}

bool Jni::findStatic(StaticMethod& out, const char* classPath, const char* method, const char* signature) {
    // Emptied first, so after a failure release() on it does nothing.
    out = StaticMethod{};
    JNIEnv* e = env();
    if (!e || !classPath || !method || !signature) return false;
    jclass cls = e->FindClass(classPath);
    if (!cls) {
        clearException(e);
        return false;
    }
    jmethodID id = e->GetStaticMethodID(cls, method, signature);
    if (!id) {
        clearException(e);
        // Local references on a natively attached thread last until it detaches, so each failed
        // lookup would otherwise leave one behind.
        e->DeleteLocalRef(cls);
        return false;
    }
    out.env = e;
    out.cls = cls;
    out.id = id;
    return true;
}

void Jni::release(StaticMethod& m) {
    if (m.env && m.cls) m.env->DeleteLocalRef(m.cls);
    // Nulling the class makes a second release() harmless; the method id needs no release.
    m.cls = nullptr;
}

std::string Jni::toUtf8(jstring s) { return toUtf8(env(), s); }

std::string Jni::toUtf8(JNIEnv* e, jstring s) {
    if (!e || !s) return "";
    const char* chars = e->GetStringUTFChars(s, nullptr);
    if (!chars) {
        clearException(e);
        return "";
    }
    // The length is in bytes of modified UTF-8, the form these characters have, so it must be
    // taken before converting.
    std::string out = modifiedToUtf8(std::string(chars, size_t(e->GetStringUTFLength(s))));
    e->ReleaseStringUTFChars(s, chars);
    return out;
}

jstring Jni::newString(JNIEnv* e, const std::string& utf8) {
    if (!e) return nullptr;
    // NewStringUTF stops at a zero byte. The modified form writes U+0000 as C0 80, so text with
    // embedded zeros is not cut short.
    jstring s = e->NewStringUTF(utf8ToModified(utf8).c_str());
    if (!s) clearException(e);
    return s;
}

}  // namespace javabridge
