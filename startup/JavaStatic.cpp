/*
 * Carries out the static Java calls of the start-up code: the constructor looks the method up, str
 * and callString put the local references they make into m_refs, and the destructor frees them.
 */
#include "startup/JavaStatic.h"

using javabridge::Jni;

JavaStatic::JavaStatic(const char* cls, const char* method, const char* sig) {
    m_ok = Jni::findStatic(m_m, cls, method, sig);
}

// The references go before Jni::release, as deleting them still uses m_m.env.
JavaStatic::~JavaStatic() {
    for (jobject r : m_refs)
        if (r) m_m.env->DeleteLocalRef(r);
    if (m_ok) Jni::release(m_m);
}

jstring JavaStatic::str(const std::string& s) {
    if (!m_ok) return nullptr;
    jstring r = Jni::newString(m_m.env, s);
    keep(r);
    return r;
}

// A null reference may mean a pending Java exception, which is cleared so that later JNI calls can
// run.
void JavaStatic::keep(jobject ref) {
    if (!ref) {
        Jni::clearException(m_m.env);
        return;
    }
    m_refs.push_back(ref);
}

std::string javaStaticString(const char* cls, const char* method) {
    JavaStatic c(cls, method, "()Ljava/lang/String;");
    return c.callString();
}

bool javaStaticBool(const char* cls, const char* method) {
    JavaStatic c(cls, method, "()Z");
    return c.callBool();
}

void javaStaticVoid(const char* cls, const char* method) {
    JavaStatic c(cls, method, "()V");
    c.callVoid();
}

void javaStaticVoidString(const char* cls, const char* method, const std::string& arg) {
    JavaStatic c(cls, method, "(Ljava/lang/String;)V");
    if (!c.ok()) return;
    jstring s = c.str(arg);
    c.callVoid(s);
}
