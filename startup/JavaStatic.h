// One static Java call of the start-up classes: looks the method up, keeps every local
// reference made for it and releases them when it goes out of scope. A missing class or
// method, or a Java exception, reads as the neutral result (nothing, false, "").
#pragma once

#include <jni.h>

#include <string>
#include <vector>

#include "javabridge/Jni.h"

class JavaStatic {
 public:
    JavaStatic(const char* cls, const char* method, const char* sig);
    ~JavaStatic();
    JavaStatic(const JavaStatic&) = delete;
    JavaStatic& operator=(const JavaStatic&) = delete;

    bool ok() const { return m_ok; }
    jstring str(const std::string& s);

    template <typename... A>
    void callVoid(A... a) {
        if (!m_ok) return;
        m_m.env->CallStaticVoidMethod(m_m.cls, m_m.id, a...);
        javabridge::Jni::clearException(m_m.env);
    }
    template <typename... A>
    bool callBool(A... a) {
        if (!m_ok) return false;
        jboolean r = m_m.env->CallStaticBooleanMethod(m_m.cls, m_m.id, a...);
        return !javabridge::Jni::clearException(m_m.env) && r != JNI_FALSE;
    }
    template <typename... A>
    std::string callString(A... a) {
        if (!m_ok) return "";
        auto r = static_cast<jstring>(m_m.env->CallStaticObjectMethod(m_m.cls, m_m.id, a...));
        if (javabridge::Jni::clearException(m_m.env)) return "";
        keep(r);
        return javabridge::Jni::toUtf8(m_m.env, r);
    }

 private:
    void keep(jobject ref);

    javabridge::StaticMethod m_m;
    bool m_ok = false;
    std::vector<jobject> m_refs;
};

// The whole call for the three common shapes.
std::string javaStaticString(const char* cls, const char* method);
bool javaStaticBool(const char* cls, const char* method);
void javaStaticVoid(const char* cls, const char* method);
void javaStaticVoidString(const char* cls, const char* method, const std::string& arg);
