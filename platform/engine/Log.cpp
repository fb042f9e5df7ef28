/*
 * Holds recent log records, diagnostics and two lists of hooks in process-wide state, with a
 * separate mutex for records, diagnostics and hooks. log() and diag() format their message first
 * and take the lock only to store it. Readers get copies, so they can walk the result while other
 * threads keep adding.
 */
#include "engine/Log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <deque>
#include <mutex>

namespace engine {

namespace {
std::mutex g_logMutex;
std::deque<LogRecord> g_log;
// Atomic because log() and diag() read it without holding a mutex.
std::atomic<bool> g_logStderr{false};

std::mutex g_diagMutex;
std::vector<Diagnostic> g_diags;

std::mutex g_hookMutex;
// A function-local static is built on first call, so a hook registered during static
// initialisation finds its list ready.
std::vector<std::function<void()>>& resetHooks() {
    static std::vector<std::function<void()>> hooks;
    return hooks;
}
std::vector<std::function<void()>>& purgeHooks() {
    static std::vector<std::function<void()>> hooks;
    return hooks;
}
// Runs a copy, outside the lock: a hook may register another.
void runHooks(std::vector<std::function<void()>>& (*list)()) {
    // The mutex is not recursive, so a hook that registers another would deadlock if it were held
    // during the calls. A hook added meanwhile waits for the next run.
    std::vector<std::function<void()>> hooks;
    {
        std::lock_guard<std::mutex> lock(g_hookMutex);
        hooks = list();
    }
    for (auto& h : hooks)
        if (h) h();
}

// Formats into a stack buffer and goes to the heap only for long messages. The first pass uses up
// its va_list, hence the copy. A null format or a formatting error gives an empty string.
std::string vformat(const char* fmt, va_list args) {
    if (!fmt) return {};
    va_list copy;
    va_copy(copy, args);
    char small[512];
    int n = std::vsnprintf(small, sizeof small, fmt, copy);
    va_end(copy);
    if (n < 0) return {};
    // The returned length excludes the terminator: 511 characters fit, while 512 need the second
    // pass with a buffer of 513.
    if (static_cast<size_t>(n) < sizeof small) return std::string(small, static_cast<size_t>(n));
    std::string out(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(&out[0], out.size(), fmt, args);
    out.resize(static_cast<size_t>(n));
    return out;
}

const char* priorityName(LogPriority p) {
    switch (p) {
        case LogPriority::VERBOSE: return "V";
        case LogPriority::DEBUG: return "D";
        case LogPriority::INFO: return "I";
        case LogPriority::WARN: return "W";
        case LogPriority::ERROR: return "E";
        case LogPriority::FATAL: return "F";
    }
    return "?";
}
}  // namespace

void log(LogPriority priority, const char* tag, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::string msg = vformat(fmt, args);
    va_end(args);
    LogRecord rec{priority, tag ? tag : "", msg};
    // Printed before the lock is taken, so slow output does not hold up other threads that store
    // records.
    if (g_logStderr.load()) std::fprintf(stderr, "%s/%s: %s\n", priorityName(priority), rec.tag.c_str(), msg.c_str());
    std::lock_guard<std::mutex> lock(g_logMutex);
    // The oldest records go first once the capacity is exceeded.
    g_log.push_back(std::move(rec));
    while (g_log.size() > kLogCapacity) g_log.pop_front();
}

std::vector<LogRecord> logRecords() {
    std::lock_guard<std::mutex> lock(g_logMutex);
    return {g_log.begin(), g_log.end()};
}

void clearLog() {
    std::lock_guard<std::mutex> lock(g_logMutex);
    g_log.clear();
}

void setLogToStderr(bool on) { g_logStderr.store(on); }
bool logToStderr() { return g_logStderr.load(); }

void diag(const char* category, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::string msg = vformat(fmt, args);
    va_end(args);
    if (g_logStderr.load()) std::fprintf(stderr, "diag/%s: %s\n", category ? category : "", msg.c_str());
    std::lock_guard<std::mutex> lock(g_diagMutex);
    // The message is moved away here, so the print above has to come first.
    g_diags.push_back({category ? category : "", std::move(msg)});
}

std::vector<Diagnostic> diagnostics() {
    std::lock_guard<std::mutex> lock(g_diagMutex);
    return g_diags;
}

std::vector<Diagnostic> diagnostics(const std::string& category) {
    std::lock_guard<std::mutex> lock(g_diagMutex);
    std::vector<Diagnostic> out;
    for (const auto& d : g_diags)
        if (d.category == category) out.push_back(d);
    return out;
}

void clearDiagnostics() {
    std::lock_guard<std::mutex> lock(g_diagMutex);
    g_diags.clear();
}

int registerResetHook(std::function<void()> hook) {
    std::lock_guard<std::mutex> lock(g_hookMutex);
    resetHooks().push_back(std::move(hook));
    // The result is the hook's position counted from 1, which is the list size after adding.
    return static_cast<int>(resetHooks().size());
}

int registerPurgeHook(std::function<void()> hook) {
    std::lock_guard<std::mutex> lock(g_hookMutex);
    purgeHooks().push_back(std::move(hook));
    return static_cast<int>(purgeHooks().size());
}

namespace detail {
// Passes the accessor and not the list, so that the list is fetched under the lock in runHooks().
void runResetHooks() { runHooks(resetHooks); }
}  // namespace detail

void runPurgeHooks() { runHooks(purgeHooks); }

}  // namespace engine
