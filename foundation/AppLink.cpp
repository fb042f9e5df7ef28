/*
 * Forwards the kit's scale and sound requests to the registered link, or answers with neutral
 * values (1, 1 and 0) while none is set.
 */
#include "foundation/AppLink.h"

namespace tnapp {

namespace {
TnAppLink* g_link = nullptr;
}

void setLink(TnAppLink* link) { g_link = link; }
TnAppLink* getLink() { return g_link; }

float screenScaleX() { return g_link != nullptr ? g_link->screenScaleX() : 1.0f; }
float screenScaleY() { return g_link != nullptr ? g_link->screenScaleY() : 1.0f; }
unsigned int playSoundEffect(const char* key) { return g_link != nullptr ? g_link->playSoundEffect(key) : 0u; }

}  // namespace tnapp
