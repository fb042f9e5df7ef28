// Log ring buffer, diagnostics records and the test reset registry.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace engine {

enum class LogPriority { VERBOSE = 2, DEBUG = 3, INFO = 4, WARN = 5, ERROR = 6, FATAL = 7 };

struct LogRecord {
    LogPriority priority;
    std::string tag;
    std::string message;
};

// Printf-style log line: kept in a ring buffer, echoed to stderr when enabled.
void log(LogPriority priority, const char* tag, const char* fmt, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 3, 4)))
#endif
    ;
std::vector<LogRecord> logRecords();
void clearLog();
void setLogToStderr(bool on);
bool logToStderr();
constexpr size_t kLogCapacity = 4096;

// A platform miss (missing file, frame, font, Java method; listener added twice; ...).
// Nothing throws: the caller returns its neutral result and records the miss here.
struct Diagnostic {
    std::string category;
    std::string message;
};

void diag(const char* category, const char* fmt, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;
std::vector<Diagnostic> diagnostics();
// Records of one category only.
std::vector<Diagnostic> diagnostics(const std::string& category);
void clearDiagnostics();

// Fresh engine state for the next test: destroys the director (scene, scheduler, actions,
// dispatcher), runs every registered reset hook (caches, store, file service, audio, HTTP, ...)
// in registration order, drains the autorelease pool, clears log and diagnostics, and lets the
// clock read the system time again.
void resetForTests();
// Modules register their own reset once (e.g. from their getInstance); the hook stays
// registered for the life of the process. Returns an id.
int registerResetHook(std::function<void()> hook);

// Run when the director ends (after the running scene is gone): caches clear themselves.
int registerPurgeHook(std::function<void()> hook);
void runPurgeHooks();

}  // namespace engine
