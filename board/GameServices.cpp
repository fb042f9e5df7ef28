/*
 * Routes service lookups through one replaceable process-wide pointer.
 */
#include "board/GameServices.h"

namespace {
GameServices g_neutral;
GameServices* g_installed = nullptr;
}  // namespace

GameServices* gameServices() { return g_installed ? g_installed : &g_neutral; }

// Pointers fetched earlier still name the previous object.
void setGameServices(GameServices* services) { g_installed = services; }
