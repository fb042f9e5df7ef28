/*
 * Implements a JNI environment without a virtual machine: a function table whose entries work on
 * plain C++ objects and pass static method calls to handlers registered with JavaSide. Each thread
 * has its own ThreadEnv with local references, frames, pinned strings and the pending exception,
 * while global references and method ids are shared under two mutexes. A call runs from FindClass
 * through GetStaticMethodID to a CallStatic form, where callStatic reads the arguments, runs the
 * handler, coerces its answer and records the call. Misuse is reported as a diagnostic, and failed
 * lookups also leave an exception pending, which the caller has to clear.
 */
#include "javabridge/RegistryEnv.h"

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "javabridge/Diag.h"
#include "javabridge/JavaSide.h"
#include "javabridge/ModifiedUtf8.h"
#include "javabridge/Signature.h"

namespace javabridge {

namespace {

// One struct serves all kinds: longs is used by LongArray and text by the others. String content
// is kept as ordinary UTF-8 and converted to or from modified UTF-8 only where it crosses the JNI
// functions.
struct Object {
    enum class Type { Class, String, LongArray, Throwable } type;
    std::string text;  // class path, UTF-8 content or exception description
    std::vector<jlong> longs;
};

// References are numbers that are never reused, so a released one cannot alias a new one.
using RefId = uintptr_t;
// Starts above zero so that no id looks like a null reference, and advances by 8: 0x1000, 0x1008,
// 0x1010. The ids are not addresses and must never be dereferenced.
std::atomic<RefId> g_nextRef{0x1000};
RefId newRefId() { return g_nextRef.fetch_add(8); }
jobject asRef(RefId id) { return reinterpret_cast<jobject>(id); }
RefId idOf(jobject ref) { return reinterpret_cast<RefId>(ref); }

// Its address serves as the jmethodID. The parsed signature is kept so that a call does not parse
// it again.
struct MethodEntry {
    std::string cls, name, sig;
    Signature parsed;
};

// Derives from JNIEnv_, so the JNIEnv pointer given to the game is also the pointer to the
// thread's state. It needs no lock as long as each thread uses its own environment, which is also
// JNI's rule.
struct ThreadEnv : JNIEnv_ {
    // Begins with one empty base frame that popLocalFrame refuses to remove, so frames.back()
    // always exists.
    std::vector<std::vector<RefId>> frames{1};
    // Several references may share one object, which lives until the last of them is gone.
    std::unordered_map<RefId, std::shared_ptr<Object>> locals;
    // Owns the buffers handed out by getStringUTFChars, keyed by the very pointer the caller gives
    // back.
    std::unordered_map<const char*, std::unique_ptr<char[]>> pinned;
    std::shared_ptr<Object> pending;  // the pending exception, if any
};

// The downcast is valid only for environments made by currentThreadEnv.
ThreadEnv* state(JNIEnv* env) { return static_cast<ThreadEnv*>(env); }

std::mutex g_globalMutex;
std::unordered_map<RefId, std::shared_ptr<Object>> g_globals;

// Entries are never erased and sit behind unique_ptr, so their addresses, and with them the method
// ids, stay valid while the map grows.
std::mutex g_methodMutex;
std::map<std::tuple<std::string, std::string, std::string>, std::unique_ptr<MethodEntry>> g_methodIds;

// Records the id twice: in the innermost frame, so that popping can release it, and in locals, so
// that it can be resolved. Code that removes one must remove the other.
jobject newLocal(JNIEnv* env, std::shared_ptr<Object> obj) {
    auto* t = state(env);
    RefId id = newRefId();
    t->frames.back().push_back(id);
    t->locals.emplace(id, std::move(obj));
    return asRef(id);
}

// The object behind a reference of this thread or a global one; null (and a diagnostic)
// for a reference that was released or never made here.
std::shared_ptr<Object> sharedOf(JNIEnv* env, jobject ref) {
    // A null reference is legal in many JNI calls and gives null without a diagnostic. Locals are
    // searched first and without a lock, since they belong to this thread.
    if (!ref) return nullptr;
    auto& locals = state(env)->locals;
    auto it = locals.find(idOf(ref));
    if (it != locals.end()) return it->second;
    {
        std::lock_guard<std::mutex> lock(g_globalMutex);
        auto g = g_globals.find(idOf(ref));
        if (g != g_globals.end()) return g->second;
    }
    diagnostic("JNI: use of a released or foreign reference");
    return nullptr;
}

// Returns a plain pointer that lives only as long as some reference holds the object. Code that
// releases references must keep the shared_ptr from sharedOf instead.
Object* resolve(JNIEnv* env, jobject ref) { return sharedOf(env, ref).get(); }

// Replaces an exception that is already pending. It does not leave the calling function, which has
// to return its own failure value.
void raise(JNIEnv* env, const std::string& what) {
    state(env)->pending = std::make_shared<Object>(Object{Object::Type::Throwable, what, {}});
}

// JNI forbids most calls while an exception is pending; a bridge that forgets to clear
// one would misbehave on a device, so the call is reported.
void checkNoPending(JNIEnv* env, const char* fn) {
    // Only reports; the JNI function then carries on as usual.
    if (state(env)->pending) diagnostic(std::string("JNI: ") + fn + " called with an exception pending (" +
                                        state(env)->pending->text + ")");
}

// ---- the functions of the table ----

jint JNICALL getVersion(JNIEnv*) { return JNI_VERSION_1_6; }

// A null name is looked up as empty text. A missing class is recorded with found false, so that
// the call record shows failed lookups too.
jclass JNICALL findClass(JNIEnv* env, const char* name) {
    checkNoPending(env, "FindClass");
    std::string cls = name ? name : "";
    if (!JavaSide::instance().hasClass(cls)) {
        CallRecord r;
        r.thread = std::this_thread::get_id();
        r.cls = cls;
        r.found = false;
        JavaSide::instance().record(std::move(r));
        diagnostic("Java class not found: " + cls);
        raise(env, "java/lang/NoClassDefFoundError: " + cls);
        return nullptr;
    }
    return static_cast<jclass>(newLocal(env, std::make_shared<Object>(Object{Object::Type::Class, cls, {}})));
}

// Hands out a new local reference and leaves the exception pending; only ExceptionClear removes
// it.
jthrowable JNICALL exceptionOccurred(JNIEnv* env) {
    auto p = state(env)->pending;
    return p ? static_cast<jthrowable>(newLocal(env, p)) : nullptr;
}
void JNICALL exceptionDescribe(JNIEnv* env) {
    if (state(env)->pending) diagnostic("Java exception: " + state(env)->pending->text);
}
void JNICALL exceptionClear(JNIEnv* env) { state(env)->pending.reset(); }
jboolean JNICALL exceptionCheck(JNIEnv* env) { return state(env)->pending ? JNI_TRUE : JNI_FALSE; }
// Returns to the caller after reporting, where a virtual machine would end the process.
void JNICALL fatalError(JNIEnv*, const char* msg) { diagnostic(std::string("JNI FatalError: ") + (msg ? msg : "")); }

// The capacity is ignored because the containers grow on demand, so it always succeeds.
jint JNICALL pushLocalFrame(JNIEnv* env, jint) {
    state(env)->frames.emplace_back();
    return JNI_OK;
}

jobject JNICALL popLocalFrame(JNIEnv* env, jobject result) {
    auto* t = state(env);
    // Resolved before the frame goes, because the result's reference usually belongs to that
    // frame. The shared_ptr keeps the object alive until it gets a new reference in the outer
    // frame.
    std::shared_ptr<Object> keep = sharedOf(env, result);
    // The base frame is not popped: a pop too many is reported and the base references stay.
    if (t->frames.size() > 1) {
        for (RefId id : t->frames.back()) t->locals.erase(id);
        t->frames.pop_back();
    } else {
        diagnostic("JNI: PopLocalFrame without a frame");
    }
    return keep ? newLocal(env, keep) : nullptr;
}

jint JNICALL ensureLocalCapacity(JNIEnv*, jint) { return JNI_OK; }

jobject JNICALL newGlobalRef(JNIEnv* env, jobject ref) {
    // sharedOf locks g_globalMutex itself, so the lock below must come after it; std::mutex cannot
    // be locked twice by one thread.
    auto obj = sharedOf(env, ref);
    if (!obj) return nullptr;
    RefId id = newRefId();
    std::lock_guard<std::mutex> lock(g_globalMutex);
    g_globals.emplace(id, std::move(obj));
    return asRef(id);
}

// Looks only among the globals, so a local reference passed here is reported and stays valid.
void JNICALL deleteGlobalRef(JNIEnv*, jobject ref) {
    if (!ref) return;
    std::lock_guard<std::mutex> lock(g_globalMutex);
    if (!g_globals.erase(idOf(ref))) diagnostic("JNI: DeleteGlobalRef of an unknown reference");
}

void JNICALL deleteLocalRef(JNIEnv* env, jobject ref) {
    if (!ref) return;
    auto* t = state(env);
    RefId id = idOf(ref);
    if (!t->locals.erase(id)) {
        diagnostic("JNI: DeleteLocalRef of a reference this thread does not hold");
        return;
    }
    // Searches from the innermost frame outwards, since the reference may have been made before
    // the latest push. Without this step, frames of a long-running thread would collect dead ids.
    for (auto f = t->frames.rbegin(); f != t->frames.rend(); ++f) {
        for (auto it = f->begin(); it != f->end(); ++it) {
            if (*it == id) {
                f->erase(it);
                return;
            }
        }
    }
}

jobject JNICALL newLocalRef(JNIEnv* env, jobject ref) {
    auto obj = sharedOf(env, ref);
    return obj ? newLocal(env, obj) : nullptr;
}

// Compares the objects and not the reference numbers: a local and a global reference to one object
// differ in id but are the same object. Two nulls also count as the same.
jboolean JNICALL isSameObject(JNIEnv* env, jobject a, jobject b) {
    return resolve(env, a) == resolve(env, b) ? JNI_TRUE : JNI_FALSE;
}

// Succeeds only if JavaSide knows the exact class, name and signature. Each failure raises an
// exception and returns null, so the caller has to check and clear before the next call.
jmethodID JNICALL getStaticMethodID(JNIEnv* env, jclass cls, const char* name, const char* sig) {
    checkNoPending(env, "GetStaticMethodID");
    Object* c = resolve(env, cls);
    std::string method = name ? name : "", signature = sig ? sig : "";
    if (!c || c->type != Object::Type::Class) {
        diagnostic("JNI: GetStaticMethodID without a class");
        raise(env, "java/lang/NullPointerException");
        return nullptr;
    }
    auto& side = JavaSide::instance();
    if (!side.hasMethod(c->text, method, signature)) {
        // In strict mode a method registered under another signature gets its own message naming
        // both. The lookup fails in the same way in either case.
        if (auto other = side.otherSignature(c->text, method, signature); other && side.strict())
            diagnostic("error: Java method " + c->text + "." + method + " looked up as " + signature +
                       " but registered as " + *other);
        else
            diagnostic("Java method not found: " + c->text + "." + method + signature);
        CallRecord r;
        r.thread = std::this_thread::get_id();
        r.cls = c->text;
        r.method = method;
        r.sig = signature;
        r.found = false;
        side.record(std::move(r));
        raise(env, "java/lang/NoSuchMethodError: " + method);
        return nullptr;
    }
    Signature parsed = parseSignature(signature);
    // Keeps entries with an invalid parse out of the table, since callStatic reads the arguments
    // by the parsed kinds.
    if (!parsed.valid) {
        diagnostic("JNI: malformed signature " + signature);
        raise(env, "java/lang/NoSuchMethodError: " + method);
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(g_methodMutex);
    // A repeated lookup finds the filled slot and returns the same id.
    auto& slot = g_methodIds[std::make_tuple(c->text, method, signature)];
    if (!slot) slot.reset(new MethodEntry{c->text, method, signature, parsed});
    return reinterpret_cast<jmethodID>(slot.get());
}

// A null string stays distinguishable from an empty one. An object of another type in a String
// position is reported, but its text is still passed on.
JValue argFromObject(JNIEnv* env, Kind k, jobject o) {
    Object* obj = resolve(env, o);
    if (k == Kind::String) {
        if (!obj) return jnull();
        if (obj->type != Object::Type::String) diagnostic("JNI: a non-string passed for a String parameter");
        return std::optional<std::string>(obj->text);
    }
    if (k == Kind::LongArray) {
        // A null array reaches the handler as an empty one.
        if (!obj || obj->type != Object::Type::LongArray) return std::vector<int64_t>();
        return std::vector<int64_t>(obj->longs.begin(), obj->longs.end());
    }
    // Other object types carry no content that a handler could read.
    return std::monostate{};
}

// Reads the arguments in signature order with the types C promotes variadic arguments to: boolean,
// byte, char and short arrive as int, float as double. Reading a narrower type would be undefined
// and could shift the arguments after it. For (ZF)V it takes an int and then a double.
Args readArgsV(JNIEnv* env, const Signature& sig, va_list ap) {
    Args args;
    for (Kind k : sig.params) {
        switch (k) {
            case Kind::Boolean: args.push_back(va_arg(ap, int) != 0); break;
            case Kind::Byte: case Kind::Char: case Kind::Short: case Kind::Int:
                args.push_back(int32_t(va_arg(ap, int)));
                break;
            case Kind::Long: args.push_back(int64_t(va_arg(ap, jlong))); break;
            case Kind::Float: args.push_back(float(va_arg(ap, double))); break;
            case Kind::Double: args.push_back(va_arg(ap, double)); break;
            default: args.push_back(argFromObject(env, k, va_arg(ap, jobject))); break;
        }
    }
    return args;
}

Args readArgsA(JNIEnv* env, const Signature& sig, const jvalue* v) {
    Args args;
    for (size_t i = 0; i < sig.params.size(); ++i) {
        switch (sig.params[i]) {
            case Kind::Boolean: args.push_back(v[i].z != 0); break;
            // A jvalue array has no promotion, so each kind reads its own union member. Byte and
            // short keep their sign, while char is unsigned: 0xFFFF becomes 65535.
            case Kind::Byte: args.push_back(int32_t(v[i].b)); break;
            case Kind::Char: args.push_back(int32_t(v[i].c)); break;
            case Kind::Short: args.push_back(int32_t(v[i].s)); break;
            case Kind::Int: args.push_back(int32_t(v[i].i)); break;
            case Kind::Long: args.push_back(int64_t(v[i].j)); break;
            case Kind::Float: args.push_back(v[i].f); break;
            case Kind::Double: args.push_back(v[i].d); break;
            default: args.push_back(argFromObject(env, sig.params[i], v[i].l)); break;
        }
    }
    return args;
}

// Names the CallStatic family the caller used, to be compared with the return kind in the
// signature.
enum class As { Void, Boolean, Byte, Char, Short, Int, Long, Float, Double, Object };

bool fits(As as, Kind k) {
    switch (as) {
        case As::Void: return k == Kind::Void;
        case As::Boolean: return k == Kind::Boolean;
        case As::Byte: return k == Kind::Byte;
        case As::Char: return k == Kind::Char;
        case As::Short: return k == Kind::Short;
        case As::Int: return k == Kind::Int;
        case As::Long: return k == Kind::Long;
        case As::Float: return k == Kind::Float;
        case As::Double: return k == Kind::Double;
        // Strings and arrays are jobjects to JNI, so all three kinds go through
        // CallStaticObjectMethod.
        case As::Object: return k == Kind::String || k == Kind::LongArray || k == Kind::Object;
    }
    return false;
}

// Compares the id with the known entries before using it, so an arbitrary pointer gives null
// instead of being dereferenced. The search is linear in the number of methods looked up so far.
const MethodEntry* entryOf(jmethodID id) {
    std::lock_guard<std::mutex> lock(g_methodMutex);
    for (auto& kv : g_methodIds)
        if (reinterpret_cast<jmethodID>(kv.second.get()) == id) return kv.second.get();
    return nullptr;
}

// Runs the registered handler; the answer comes back in the method's return kind.
JValue callStatic(JNIEnv* env, jclass cls, jmethodID id, As as, Args (*read)(JNIEnv*, const Signature&, const void*),
                  const void* argsSource) {
    checkNoPending(env, "CallStatic...Method");
    const MethodEntry* m = id ? entryOf(id) : nullptr;
    if (!m) {
        diagnostic("JNI: CallStatic...Method with an unknown method id");
        return std::monostate{};
    }
    Object* c = resolve(env, cls);
    // Reported only: the call goes on with the class stored in the method entry.
    if (!c || c->type != Object::Type::Class || c->text != m->cls)
        diagnostic("JNI: static call of " + m->cls + "." + m->name + " through another class reference");
    // Also only reported. The answer keeps the method's own kind, and the calling form then
    // converts it to its C type.
    if (!fits(as, m->parsed.result))
        diagnostic("error: JNI: " + m->cls + "." + m->name + m->sig + " called through the wrong CallStatic form");
    CallRecord r;
    r.thread = std::this_thread::get_id();
    r.cls = m->cls;
    r.method = m->name;
    r.sig = m->sig;
    // Read before the handler is looked up, so the record has the arguments even when no handler
    // is left.
    r.args = read(env, m->parsed, argsSource);
    // Looked up by name on each call and not stored in the method id, so a handler registered
    // after GetStaticMethodID is still found.
    auto h = JavaSide::instance().handler(m->cls, m->name, m->sig);
    JValue result = neutralValue(m->parsed.result);
    if (h) {
        r.found = true;
        // Neither of the mutexes here is held now, so the handler may itself use JNI functions.
        JValue answer = (*h)(r.args);
        if (!coerceTo(m->parsed.result, answer, result)) {
            diagnostic("Java method " + m->cls + "." + m->name + m->sig + " answered " + describe(answer));
            // coerceTo may have written to result before it failed, so the neutral value is set
            // again.
            result = neutralValue(m->parsed.result);
        }
    } else {
        diagnostic("Java method removed after lookup: " + m->cls + "." + m->name + m->sig);
    }
    // The record keeps the coerced value that the caller receives, not the handler's raw answer.
    r.result = result;
    JavaSide::instance().record(std::move(r));
    return result;
}

// On some platforms va_list is an array type, which turns into a pointer when passed as a
// parameter. Inside a struct it has one address that can travel through the const void* of
// callStatic.
struct VaBox {
    va_list ap;
};

Args readFromVa(JNIEnv* env, const Signature& sig, const void* src) {
    // The const is cast away because va_arg advances the list. A box can therefore be read only
    // once.
    auto* box = static_cast<VaBox*>(const_cast<void*>(src));
    return readArgsV(env, sig, box->ap);
}

// No length is passed: the caller's array must hold at least as many values as the signature has
// parameters.
Args readFromArray(JNIEnv* env, const Signature& sig, const void* src) {
    return readArgsA(env, sig, static_cast<const jvalue*>(src));
}

template <typename T>
T numberOf(const JValue& v) {
    // Converts whichever numeric alternative is present, so a call through the wrong form still
    // gets a number. Monostate, strings and arrays give 0.
    if (auto p = std::get_if<bool>(&v)) return T(*p);
    if (auto p = std::get_if<int32_t>(&v)) return T(*p);
    if (auto p = std::get_if<int64_t>(&v)) return T(*p);
    if (auto p = std::get_if<float>(&v)) return T(*p);
    if (auto p = std::get_if<double>(&v)) return T(*p);
    return T(0);
}

// A null Java string becomes a null reference. Strings and arrays are copied into a new object
// whose local reference belongs to the caller's current frame.
jobject objectOf(JNIEnv* env, const JValue& v) {
    if (auto s = std::get_if<std::optional<std::string>>(&v))
        return *s ? newLocal(env, std::make_shared<Object>(Object{Object::Type::String, **s, {}})) : nullptr;
    if (auto a = std::get_if<std::vector<int64_t>>(&v))
        return newLocal(env, std::make_shared<Object>(Object{Object::Type::LongArray, "", {a->begin(), a->end()}}));
    return nullptr;
}

// Generates the three forms of one return type; Int gives callStaticIntMethodV,
// callStaticIntMethod and callStaticIntMethodA. The list is copied into the box, because assigning
// a va_list is not portable, and va_end has to wait until callStatic has read the arguments.
// Convert is the statement that turns v into the C return value.
#define JB_CALL_FORMS(Name, Type, AsKind, Convert)                                                          \
    Type JNICALL callStatic##Name##MethodV(JNIEnv* env, jclass cls, jmethodID id, va_list ap) {              \
        VaBox box;                                                                                         \
        va_copy(box.ap, ap);                                                                               \
        JValue v = callStatic(env, cls, id, As::AsKind, readFromVa, &box);                                 \
        va_end(box.ap);                                                                                    \
        Convert;                                                                                           \
    }                                                                                                      \
    Type JNICALL callStatic##Name##Method(JNIEnv* env, jclass cls, jmethodID id, ...) {                      \
        va_list ap;                                                                                        \
        va_start(ap, id);                                                                                  \
        VaBox box;                                                                                         \
        va_copy(box.ap, ap);                                                                               \
        JValue v = callStatic(env, cls, id, As::AsKind, readFromVa, &box);                                 \
        va_end(box.ap);                                                                                    \
        va_end(ap);                                                                                        \
        Convert;                                                                                           \
    }                                                                                                      \
    Type JNICALL callStatic##Name##MethodA(JNIEnv* env, jclass cls, jmethodID id, const jvalue* args) {      \
        JValue v = callStatic(env, cls, id, As::AsKind, readFromArray, args);                              \
        Convert;                                                                                           \
    }

// Boolean is narrowed through int and a test: an int answer of 256 from a wrong-form call counts
// as true, while a direct cast to the 8-bit jboolean would give 0.
JB_CALL_FORMS(Object, jobject, Object, return objectOf(env, v))
JB_CALL_FORMS(Boolean, jboolean, Boolean, return numberOf<int>(v) ? JNI_TRUE : JNI_FALSE)
JB_CALL_FORMS(Byte, jbyte, Byte, return numberOf<jbyte>(v))
JB_CALL_FORMS(Char, jchar, Char, return numberOf<jchar>(v))
JB_CALL_FORMS(Short, jshort, Short, return numberOf<jshort>(v))
JB_CALL_FORMS(Int, jint, Int, return numberOf<jint>(v))
JB_CALL_FORMS(Long, jlong, Long, return numberOf<jlong>(v))
JB_CALL_FORMS(Float, jfloat, Float, return numberOf<jfloat>(v))
JB_CALL_FORMS(Double, jdouble, Double, return numberOf<jdouble>(v))
JB_CALL_FORMS(Void, void, Void, (void)v)

#undef JB_CALL_FORMS

Object* stringObject(JNIEnv* env, jstring s, const char* fn) {
    Object* o = resolve(env, s);
    // A null string is reported here as well, because the length and character functions need a
    // real one.
    if (!o || o->type != Object::Type::String) {
        diagnostic(std::string("JNI: ") + fn + " without a string");
        return nullptr;
    }
    return o;
}

jstring JNICALL newStringUTF(JNIEnv* env, const char* bytes) {
    checkNoPending(env, "NewStringUTF");
    // Null in gives null out, without a diagnostic or an exception.
    if (!bytes) return nullptr;
    return static_cast<jstring>(
        newLocal(env, std::make_shared<Object>(Object{Object::Type::String, modifiedToUtf8(bytes), {}})));
}

// Counts UTF-16 units from the UTF-8 text: one for each byte that is not a continuation byte, and
// one more for the lead byte of a four-byte sequence. The characters "a", U+20AC and U+1F600 take
// 1, 3 and 4 bytes and give 1 + 1 + 2 = 4.
jsize JNICALL getStringLength(JNIEnv* env, jstring s) {
    Object* o = stringObject(env, s, "GetStringLength");
    if (!o) return 0;
    jsize n = 0;
    for (unsigned char c : o->text) {
        if ((c & 0xC0) != 0x80) ++n;
        if ((c & 0xF8) == 0xF0) ++n;  // a surrogate pair in Java
    }
    return n;
}

// Counts bytes of the modified form without the terminator: U+1F600 counts 6, not the 4 bytes of
// its UTF-8.
jsize JNICALL getStringUTFLength(JNIEnv* env, jstring s) {
    Object* o = stringObject(env, s, "GetStringUTFLength");
    return o ? jsize(utf8ToModified(o->text).size()) : 0;
}

const char* JNICALL getStringUTFChars(JNIEnv* env, jstring s, jboolean* isCopy) {
    Object* o = stringObject(env, s, "GetStringUTFChars");
    if (!o) return nullptr;
    std::string m = utf8ToModified(o->text);
    // The extra byte holds the terminator. A NUL inside the string is encoded as C0 80, so the
    // first zero byte is the end.
    std::unique_ptr<char[]> buf(new char[m.size() + 1]);
    std::memcpy(buf.get(), m.c_str(), m.size() + 1);
    // Taken before the move empties buf. Moving a unique_ptr does not move the buffer, so the
    // address stays valid as key and result.
    const char* p = buf.get();
    state(env)->pinned.emplace(p, std::move(buf));
    if (isCopy) *isCopy = JNI_TRUE;
    return p;
}

// Finds the buffer by address alone and frees it by erasing the entry. It has to run on the thread
// that obtained the text, since each thread has its own map.
void JNICALL releaseStringUTFChars(JNIEnv* env, jstring, const char* chars) {
    if (!chars) return;
    if (!state(env)->pinned.erase(chars)) diagnostic("JNI: ReleaseStringUTFChars of a text this thread does not hold");
}

jsize JNICALL getArrayLength(JNIEnv* env, jarray a) {
    Object* o = resolve(env, a);
    if (!o || o->type != Object::Type::LongArray) {
        diagnostic("JNI: GetArrayLength without an array");
        return 0;
    }
    return jsize(o->longs.size());
}

jlongArray JNICALL newLongArray(JNIEnv* env, jsize len) {
    checkNoPending(env, "NewLongArray");
    if (len < 0) {
        raise(env, "java/lang/NegativeArraySizeException");
        return nullptr;
    }
    // The vector starts zero-filled, as a new Java array does.
    return static_cast<jlongArray>(
        newLocal(env, std::make_shared<Object>(Object{Object::Type::LongArray, "", std::vector<jlong>(size_t(len))})));
}

// Shared check of the region functions: a wrong object is only reported, while a bad range raises
// an exception as in Java. Both give null.
Object* arrayRange(JNIEnv* env, jlongArray a, jsize start, jsize len, const char* fn) {
    Object* o = resolve(env, a);
    if (!o || o->type != Object::Type::LongArray) {
        diagnostic(std::string("JNI: ") + fn + " without a long array");
        return nullptr;
    }
    // Negatives are rejected first, since they would turn huge as size_t; adding as size_t also
    // avoids jsize overflow. With 4 elements, start 3 and len 2 fail because 5 > 4, while start 4
    // and len 0 pass.
    if (start < 0 || len < 0 || size_t(start) + size_t(len) > o->longs.size()) {
        raise(env, "java/lang/ArrayIndexOutOfBoundsException");
        return nullptr;
    }
    return o;
}

// On failure buf is left untouched, so the caller should check for an exception before using it.
void JNICALL getLongArrayRegion(JNIEnv* env, jlongArray a, jsize start, jsize len, jlong* buf) {
    if (Object* o = arrayRange(env, a, start, len, "GetLongArrayRegion"))
        std::copy(o->longs.begin() + start, o->longs.begin() + start + len, buf);
}

void JNICALL setLongArrayRegion(JNIEnv* env, jlongArray a, jsize start, jsize len, const jlong* buf) {
    if (Object* o = arrayRange(env, a, start, len, "SetLongArrayRegion"))
        std::copy(buf, buf + len, o->longs.begin() + start);
}

jint JNICALL getJavaVM(JNIEnv*, JavaVM** vm) {
    *vm = registryVM();
    return JNI_OK;
}

// Every entry the stand-in does not provide reports its slot number when called.
template <size_t N>
void JNICALL unsetSlot(JNIEnv*) {
    // The number counts pointers from the start of JNINativeInterface_, reserved ones included,
    // and so leads to the function's place in jni.h.
    diagnostic("error: JNI function #" + std::to_string(N) + " is not provided by the registry environment");
}

// Gives each slot its own instantiation of unsetSlot, because a plain function pointer carries no
// data that could tell which slot was called.
template <size_t... I>
void fillUnset(void** slots, std::index_sequence<I...>) {
    ((slots[I] = reinterpret_cast<void*>(&unsetSlot<I>)), ...);
}

// Built once on first use and then shared by the environments of all threads; it is never changed
// afterwards.
const JNINativeInterface_* functionTable() {
    static const JNINativeInterface_ table = [] {
        JNINativeInterface_ t;
        // Treats the struct as an array of pointers, which works because it has only pointer
        // members.
        constexpr size_t kSlots = sizeof(JNINativeInterface_) / sizeof(void*);
        // Must come before the assignments below, which replace the reporting entries by real
        // ones.
        fillUnset(reinterpret_cast<void**>(&t), std::make_index_sequence<kSlots>{});
        t.reserved0 = t.reserved1 = t.reserved2 = t.reserved3 = nullptr;
        t.GetVersion = getVersion;
        t.FindClass = findClass;
        t.ExceptionOccurred = exceptionOccurred;
        t.ExceptionDescribe = exceptionDescribe;
        t.ExceptionClear = exceptionClear;
        t.ExceptionCheck = exceptionCheck;
        t.FatalError = fatalError;
        t.PushLocalFrame = pushLocalFrame;
        t.PopLocalFrame = popLocalFrame;
        t.EnsureLocalCapacity = ensureLocalCapacity;
        t.NewGlobalRef = newGlobalRef;
        t.DeleteGlobalRef = deleteGlobalRef;
        t.DeleteLocalRef = deleteLocalRef;
        t.NewLocalRef = newLocalRef;
        t.IsSameObject = isSameObject;
        t.GetStaticMethodID = getStaticMethodID;
// Sets all three forms of a return type, matching the functions JB_CALL_FORMS generates. A new
// type needs an entry in both lists.
#define JB_SET(Name)                                        \
    t.CallStatic##Name##Method = callStatic##Name##Method;   \
    t.CallStatic##Name##MethodV = callStatic##Name##MethodV; \
    t.CallStatic##Name##MethodA = callStatic##Name##MethodA;
        JB_SET(Object) JB_SET(Boolean) JB_SET(Byte) JB_SET(Char) JB_SET(Short)
        JB_SET(Int) JB_SET(Long) JB_SET(Float) JB_SET(Double) JB_SET(Void)
#undef JB_SET
        t.NewStringUTF = newStringUTF;
        t.GetStringLength = getStringLength;
        t.GetStringUTFLength = getStringUTFLength;
        t.GetStringUTFChars = getStringUTFChars;
        t.ReleaseStringUTFChars = releaseStringUTFChars;
        t.GetArrayLength = getArrayLength;
        t.NewLongArray = newLongArray;
        t.GetLongArrayRegion = getLongArrayRegion;
        t.SetLongArrayRegion = setLongArrayRegion;
        t.GetJavaVM = getJavaVM;
        return t;
    }();
    return &table;
}

// Made on a thread's first use and destroyed when the thread ends, together with its local
// references and pinned strings. Global references are kept elsewhere and survive.
ThreadEnv* currentThreadEnv() {
    thread_local std::unique_ptr<ThreadEnv> env;
    if (!env) {
        env.reset(new ThreadEnv);
        env->functions = functionTable();
    }
    return env.get();
}

jint JNICALL vmDestroy(JavaVM*) { return JNI_OK; }
jint JNICALL vmAttach(JavaVM*, void** penv, void*) {
    *penv = static_cast<JNIEnv*>(currentThreadEnv());
    return JNI_OK;
}
// Keeps the thread's environment, so attaching again finds the same state.
jint JNICALL vmDetach(JavaVM*) { return JNI_OK; }
// Creates the environment if needed instead of answering JNI_EDETACHED, so a thread can use JNI
// without attaching. The requested version is ignored.
jint JNICALL vmGetEnv(JavaVM*, void** penv, jint) {
    *penv = static_cast<JNIEnv*>(currentThreadEnv());
    return JNI_OK;
}

}  // namespace

JNIEnv* registryEnv() { return currentThreadEnv(); }

JavaVM* registryVM() {
    // The order is fixed by jni.h: three reserved entries, then destroy, attach, detach, get
    // environment and attach as daemon. The last one shares vmAttach, as there is no daemon
    // distinction here.
    static const JNIInvokeInterface_ invoke = {nullptr, nullptr, nullptr, vmDestroy, vmAttach,
                                               vmDetach, vmGetEnv, vmAttach};
    static JavaVM vm{&invoke};
    return &vm;
}

// These two counts cover only the calling thread, so a leak check has to run on the thread that
// made the references; globalRefCount covers the whole process.
size_t localRefCount() { return currentThreadEnv()->locals.size(); }
size_t pinnedStringCount() { return currentThreadEnv()->pinned.size(); }
size_t globalRefCount() {
    std::lock_guard<std::mutex> lock(g_globalMutex);
    return g_globals.size();
}

// Does not ask JavaSide whether the class exists and records nothing, unlike FindClass. The
// reference belongs to the current frame of env, so the caller should push one first or delete it
// later.
jclass registryClassRef(JNIEnv* env, const std::string& classPath) {
    return static_cast<jclass>(newLocal(env, std::make_shared<Object>(Object{Object::Type::Class, classPath, {}})));
}

}  // namespace javabridge
