// Process-wide flags shared by the launch (engine thread) and the Java side's callbacks
// (any thread).
#pragma once

#include <atomic>

// Start-up has finished; the guarded Java callbacks do nothing before.
extern std::atomic<bool> g_bAppInitEnd;
// The application went to the background; a sound-resume request clears it.
extern std::atomic<bool> g_pauseApp;
// Set by the Java side's continue request; nothing in the game acts on it.
extern std::atomic<bool> continueAndroidAgree;
// The Java side reported country code 1; nothing in the game reads it.
extern std::atomic<bool> m_bIsKor;
// The settings value "clorest" as last loaded or written on the engine thread, so that the
// Java side's query can be answered at once from its own thread.
extern std::atomic<bool> g_cloudResetMirror;
