// The engine's JNI bridge: looks static methods up by class path, name and signature and
// converts strings both ways. Works over the registry environment (the default) or a real
// virtual machine (setJavaVM), on any thread.
#pragma once

#include <jni.h>

#include <string>

namespace javabridge {

struct StaticMethod {
    JNIEnv* env = nullptr;
    jclass cls = nullptr;
    jmethodID id = nullptr;
};

class Jni {
 public:
    // The virtual machine whose environments env() hands out; null = the registry environment.
    static void setJavaVM(JavaVM* vm);
    static JavaVM* javaVM();
    // The calling thread's environment (attached on first use, detached when the thread ends).
    static JNIEnv* env();

    // FindClass and GetStaticMethodID. A missing class or method is no error: the pending
    // exception is cleared, what was made is released and false is returned.
    // On success the caller releases out.cls (release()).
    static bool findStatic(StaticMethod& out, const char* classPath, const char* method, const char* signature);
    static void release(StaticMethod& m);

    // True (and the exception cleared) when the last call left a Java exception pending.
    static bool clearException(JNIEnv* env);

    static std::string toUtf8(jstring s);  // "" for null
    static std::string toUtf8(JNIEnv* env, jstring s);
    static jstring newString(JNIEnv* env, const std::string& utf8);
};

}  // namespace javabridge
