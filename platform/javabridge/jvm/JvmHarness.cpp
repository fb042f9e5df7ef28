/*
 * Runs one Java virtual machine inside the test process and drives a recorder class in it through
 * JNI. start has to succeed first: it creates the machine and hands it to Jni, from which the
 * other functions get their environment through env(). Without a machine they return empty results
 * or a marker text. Calls into the recorder go through recorderMethod for the class and method id,
 * clear any Java exception before going on, and release the local references they made.
 * bindNatives joins the two sides by matching the native methods the recorder lists with functions
 * found in the process.
 */
#include "javabridge/jvm/JvmHarness.h"

#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>

#include <mutex>

#include "javabridge/Jni.h"
#include "javabridge/Signature.h"

namespace javabridge::jvm {

namespace {

constexpr const char* kRecorder = "com/tovelan/standin/Recorder";

std::mutex g_mutex;
// Separate from g_mutex because the machine may print while start still holds that one inside
// JNI_CreateJavaVM; a shared lock would deadlock there.
std::mutex g_outputMutex;
std::string g_output;
JavaVM* g_vm = nullptr;

// Everything the machine prints passes here (its "vfprintf" hook): kept for the tests,
// which fail on JNI warnings, and still shown.
extern "C" jint JNICALL captureOutput(FILE* fp, const char* format, va_list args) {
    va_list copy;
    // Formatting uses up a va_list, and args is needed again for the vfprintf below.
    va_copy(copy, args);
    char buf[4096];
    int n = std::vsnprintf(buf, sizeof buf, format, copy);
    va_end(copy);
    if (n > 0) {
        std::lock_guard<std::mutex> lock(g_outputMutex);
        // vsnprintf returns the full length even when it cuts the text: for n == 5000 only the
        // 4095 characters in buf are kept, while fp still gets everything.
        g_output.append(buf, size_t(n) < sizeof buf ? size_t(n) : sizeof buf - 1);
    }
    return std::vfprintf(fp, format, args);
}
// Guarded by g_mutex, like g_error, which keeps the first failure's text for later start calls.
bool g_tried = false;
std::string g_error;

JNIEnv* env() { return g_vm ? Jni::env() : nullptr; }

// A static method of the recorder; the caller releases cls.
bool recorderMethod(JNIEnv* e, const char* name, const char* sig, jclass& cls, jmethodID& id) {
    cls = e->FindClass(kRecorder);
    if (!cls) {
        e->ExceptionClear();
        return false;
    }
    id = e->GetStaticMethodID(cls, name, sig);
    if (!id) {
        e->ExceptionClear();
        e->DeleteLocalRef(cls);
        return false;
    }
    return true;
}

jobjectArray stringArray(JNIEnv* e, const std::vector<std::string>& items) {
    jclass stringClass = e->FindClass("java/lang/String");
    jobjectArray arr = e->NewObjectArray(jsize(items.size()), stringClass, nullptr);
    for (size_t i = 0; i < items.size(); ++i) {
        jstring s = Jni::newString(e, items[i]);
        e->SetObjectArrayElement(arr, jsize(i), s);
        // The array now keeps the string alive; releasing the local reference each round stops a
        // long list from filling the local reference table.
        e->DeleteLocalRef(s);
    }
    e->DeleteLocalRef(stringClass);
    return arr;
}

std::string callInvoke(const char* name, const std::string& cls, const std::string& method,
                       const std::vector<std::string>& args) {
    JNIEnv* e = env();
    jclass rc;
    jmethodID id;
    if (!e || !recorderMethod(e, name, "(Ljava/lang/String;Ljava/lang/String;[Ljava/lang/String;)Ljava/lang/String;",
                              rc, id))
        return "!no machine";
    jstring c = Jni::newString(e, cls), m = Jni::newString(e, method);
    jobjectArray a = stringArray(e, args);
    auto r = static_cast<jstring>(e->CallStaticObjectMethod(rc, id, c, m, a));
    // The exception check comes first, so r is read only after a call that returned normally.
    // "!exception" means the recorder's own method threw.
    std::string out = Jni::clearException(e) ? "!exception" : Jni::toUtf8(e, r);
    if (r) e->DeleteLocalRef(r);
    e->DeleteLocalRef(a);
    e->DeleteLocalRef(m);
    e->DeleteLocalRef(c);
    e->DeleteLocalRef(rc);
    return out;
}

}  // namespace

bool start(const std::string& classPath, std::string* error) {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_tried) {
        // Set before the attempt, so a failed start is not repeated, and the classPath of later
        // calls is ignored.
        g_tried = true;
        std::string cp = "-Djava.class.path=" + classPath;
        JavaVMOption options[4];
        // The option only points into cp, which must therefore outlive JNI_CreateJavaVM.
        options[0].optionString = const_cast<char*>(cp.c_str());
        options[1].optionString = const_cast<char*>("-Xcheck:jni");  // the machine checks every JNI use
        options[2].optionString = const_cast<char*>("-Xrs");         // leave the process's signals alone
        options[3].optionString = const_cast<char*>("vfprintf");
        options[3].extraInfo = reinterpret_cast<void*>(&captureOutput);
        JavaVMInitArgs args;
        args.version = JNI_VERSION_1_8;
        args.nOptions = 4;
        args.options = options;
        // An option the machine does not know makes creation fail instead of being skipped.
        args.ignoreUnrecognized = JNI_FALSE;
        JNIEnv* e = nullptr;
        jint rc = JNI_CreateJavaVM(&g_vm, reinterpret_cast<void**>(&e), &args);
        if (rc != JNI_OK) {
            // vm() and env() take a null g_vm as "no machine", so a failed creation must leave
            // nothing else in it.
            g_vm = nullptr;
            g_error = "JNI_CreateJavaVM failed with " + std::to_string(rc);
        } else {
            Jni::setJavaVM(g_vm);
        }
    }
    if (error) *error = g_error;
    return g_vm != nullptr;
}

JavaVM* vm() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_vm;
}

std::string takeOutput() {
    std::lock_guard<std::mutex> lock(g_outputMutex);
    std::string out;
    // Swapping under the lock hands over the text and empties the buffer in one step, so nothing
    // printed meanwhile is lost or returned twice.
    out.swap(g_output);
    return out;
}

std::vector<std::string> declaredNatives(const std::string& classPath) {
    std::vector<std::string> out;
    JNIEnv* e = env();
    jclass rc;
    jmethodID id;
    if (!e || !recorderMethod(e, "nativeMethods", "(Ljava/lang/String;)[Ljava/lang/String;", rc, id)) return out;
    jstring cp = Jni::newString(e, classPath);
    auto list = static_cast<jobjectArray>(e->CallStaticObjectMethod(rc, id, cp));
    bool failed = Jni::clearException(e);
    e->DeleteLocalRef(cp);
    e->DeleteLocalRef(rc);
    // The class and argument references are already released here, so this early return leaks
    // neither.
    if (failed || !list) return out;
    jsize n = e->GetArrayLength(list);
    for (jsize i = 0; i < n; ++i) {
        auto item = static_cast<jstring>(e->GetObjectArrayElement(list, i));
        // Stops at the first failing element; the names read so far are still returned.
        if (Jni::clearException(e)) break;
        out.push_back(Jni::toUtf8(e, item));
        e->DeleteLocalRef(item);
    }
    e->DeleteLocalRef(list);
    return out;
}

std::vector<std::string> bindNatives(const std::string& classPath) {
    JNIEnv* e = env();
    // Parentheses set these whole-class failures apart from plain method names in the returned
    // list.
    if (!e) return {"(no machine)"};
    jclass target = e->FindClass(classPath.c_str());
    if (!target) {
        e->ExceptionClear();
        return {"(class " + classPath + " not found)"};
    }
    std::vector<std::string> missing;
    for (const std::string& entry : declaredNatives(classPath)) {
        size_t space = entry.find(' ');
        // Splits at the first space: "tick (J)V" gives the name "tick" and the descriptor "(J)V".
        std::string name = entry.substr(0, space), sig = entry.substr(space + 1);
        // RTLD_DEFAULT searches the global symbols of the running process, so the function must be
        // exported from the program or from a library loaded globally.
        void* fn = dlsym(RTLD_DEFAULT, jniShortName(classPath, name).c_str());
        if (!fn) {
            missing.push_back(name);
            continue;
        }
        JNINativeMethod m{const_cast<char*>(name.c_str()), const_cast<char*>(sig.c_str()), fn};
        // Registering one method per call ties a failure to its name and leaves the others bound.
        if (e->RegisterNatives(target, &m, 1) != JNI_OK) {
            e->ExceptionClear();
            missing.push_back(name);
        }
    }
    e->DeleteLocalRef(target);
    return missing;
}

namespace recorder {

void clear() {
    JNIEnv* e = env();
    jclass rc;
    jmethodID id;
    if (!e || !recorderMethod(e, "clear", "()V", rc, id)) return;
    e->CallStaticVoidMethod(rc, id);
    Jni::clearException(e);
    e->DeleteLocalRef(rc);
}

std::vector<Call> calls() {
    std::vector<Call> out;
    JNIEnv* e = env();
    jclass rc;
    jmethodID count, fieldCount, field;
    if (!e || !recorderMethod(e, "count", "()I", rc, count)) return out;
    fieldCount = e->GetStaticMethodID(rc, "fieldCount", "(I)I");
    field = e->GetStaticMethodID(rc, "field", "(II)Ljava/lang/String;");
    if (!fieldCount || !field) {
        e->ExceptionClear();
        e->DeleteLocalRef(rc);
        return out;
    }
    jint n = e->CallStaticIntMethod(rc, count);
    // A count of 0 skips the loop but still reaches the release of rc.
    if (Jni::clearException(e)) n = 0;
    for (jint i = 0; i < n; ++i) {
        jint fields = e->CallStaticIntMethod(rc, fieldCount, i);
        if (Jni::clearException(e)) break;
        std::vector<std::string> f;
        for (jint k = 0; k < fields; ++k) {
            auto s = static_cast<jstring>(e->CallStaticObjectMethod(rc, field, i, k));
            // A field that cannot be read becomes an empty text instead of being dropped, so later
            // fields keep their positions.
            f.push_back(Jni::clearException(e) ? std::string() : Jni::toUtf8(e, s));
            if (s) e->DeleteLocalRef(s);
        }
        if (f.size() < 4) continue;
        // The first four fields are fixed and the rest are arguments: 6 fields make a Call with 2
        // args. Shorter records were skipped above.
        out.push_back(Call{f[0], f[1], f[2], f[3], std::vector<std::string>(f.begin() + 4, f.end())});
    }
    e->DeleteLocalRef(rc);
    return out;
}

void answer(const std::string& cls, const std::string& method, const std::optional<std::string>& value) {
    JNIEnv* e = env();
    jclass rc;
    jmethodID id;
    if (!e || !recorderMethod(e, "answer", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V", rc, id))
        return;
    jstring c = Jni::newString(e, cls), m = Jni::newString(e, method);
    // nullopt goes to Java as a null reference, which is distinct from an empty text or the word
    // "null".
    jstring v = value ? Jni::newString(e, *value) : nullptr;
    e->CallStaticVoidMethod(rc, id, c, m, v);
    Jni::clearException(e);
    if (v) e->DeleteLocalRef(v);
    e->DeleteLocalRef(m);
    e->DeleteLocalRef(c);
    e->DeleteLocalRef(rc);
}

std::string invoke(const std::string& cls, const std::string& method, const std::vector<std::string>& args) {
    // invoke and invokeOnThread differ only in the recorder method they name; both have the
    // descriptor that callInvoke looks up.
    return callInvoke("invoke", cls, method, args);
}

std::string invokeOnThread(const std::string& cls, const std::string& method, const std::vector<std::string>& args) {
    return callInvoke("invokeOnThread", cls, method, args);
}

}  // namespace recorder

}  // namespace javabridge::jvm
