/*
 * Keeps the registry of scripted Java methods and the log of calls made to them. Definitions go
 * into one ordered map, lookups read it by class, method and signature, and each recorded call
 * gets a running number. One mutex guards the map, the log, the counter and the strict flag,
 * because calls may come from the game's threads and from the Java thread alike. Readers get
 * copies, so nothing they hold changes once the lock is gone.
 */
#include "javabridge/JavaSide.h"

#include "engine/Log.h"
#include "javabridge/Diag.h"

namespace javabridge {

JavaSide& JavaSide::instance() {
    static JavaSide side;
    // A function-local static, so the reset hook is registered once, however often instance() is
    // called.
    static const int hook = engine::registerResetHook([] { side.reset(); });
    (void)hook;
    return side;
}

void JavaSide::define(const std::string& cls, const std::string& method, const std::string& sig, Handler h) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Defining the same key again replaces the earlier handler.
    m_methods[Key{cls, method, sig}] = std::move(h);
}

void JavaSide::defineConst(const std::string& cls, const std::string& method, const std::string& sig, JValue v) {
    // Takes no lock here: define() locks, and the mutex is not recursive.
    define(cls, method, sig, [v](const Args&) { return v; });
}

void JavaSide::undefine(const std::string& cls, const std::string& method, const std::string& sig) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_methods.erase(Key{cls, method, sig});
}

void JavaSide::clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_methods.clear();
}

std::vector<CallRecord> JavaSide::calls() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_calls;
}

std::vector<CallRecord> JavaSide::callsTo(const std::string& method) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<CallRecord> out;
    for (const auto& c : m_calls)
        if (c.method == method) out.push_back(c);
    return out;
}

void JavaSide::clearCalls() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.clear();
}

void JavaSide::setStrict(bool on) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_strict = on;
}

bool JavaSide::strict() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_strict;
}

void JavaSide::reset() {
    // It also has to come before the clearing below, so that calls logged by the last running job
    // are wiped too.
    m_thread.cancelAll();  // outside the lock: a running job may still call in
    std::lock_guard<std::mutex> lock(m_mutex);
    m_methods.clear();
    m_calls.clear();
    m_seq = 0;
    m_strict = true;
}

bool JavaSide::hasClass(const std::string& cls) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Keys sort by class first and empty strings sort lowest, so this lands on the first method of
    // the class if it has one. A class exists only as long as a method is defined under it.
    auto it = m_methods.lower_bound(Key{cls, "", ""});
    return it != m_methods.end() && std::get<0>(it->first) == cls;
}

bool JavaSide::hasMethod(const std::string& cls, const std::string& method, const std::string& sig) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_methods.count(Key{cls, method, sig}) != 0;
}

std::optional<std::string> JavaSide::otherSignature(const std::string& cls, const std::string& method,
                                                    const std::string& sig) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Signatures of one method lie side by side in the map. With "()I" and "()V" defined, asking
    // with "()I" skips itself and returns "()V", while asking with "(I)V" returns "()I".
    for (auto it = m_methods.lower_bound(Key{cls, method, ""});
         it != m_methods.end() && std::get<0>(it->first) == cls && std::get<1>(it->first) == method; ++it) {
        if (std::get<2>(it->first) != sig) return std::get<2>(it->first);
    }
    return std::nullopt;
}

std::optional<Handler> JavaSide::handler(const std::string& cls, const std::string& method,
                                         const std::string& sig) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_methods.find(Key{cls, method, sig});
    if (it == m_methods.end()) return std::nullopt;
    // Returned as a copy, so the caller can run it without the lock; a handler may then call back
    // into this object, and undefine() cannot destroy it midway.
    return it->second;
}

void JavaSide::record(CallRecord r) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Overwrites any number the caller set. Numbering starts at 1 and goes on after clearCalls();
    // only reset() restarts it.
    r.seq = ++m_seq;
    m_calls.push_back(std::move(r));
}

}  // namespace javabridge
