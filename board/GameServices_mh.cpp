/*
 * Holds the process-wide pointer to the Mahjong services and the default object that answers while
 * it is null.
 */
#include "board/GameServices_mh.h"

namespace {
GameServices_mh g_neutral;
GameServices_mh* g_services = nullptr;
}  // namespace

GameServices_mh* gameServices_mh() { return g_services ? g_services : &g_neutral; }

void setGameServices_mh(GameServices_mh* services) { g_services = services; }
