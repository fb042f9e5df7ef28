#include "core/AppFlags.h"

std::atomic<bool> g_bAppInitEnd{false};
std::atomic<bool> g_pauseApp{false};
std::atomic<bool> continueAndroidAgree{false};
std::atomic<bool> m_bIsKor{false};
std::atomic<bool> g_cloudResetMirror{false};
