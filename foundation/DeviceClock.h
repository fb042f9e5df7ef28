// Device wall-clock time for the kit, read through the engine's clock so that tests
// can fix it.
#pragma once

namespace foundation {

long long deviceNowSeconds();  // whole seconds since 1970
long long deviceNowMicros();   // microseconds since 1970

}  // namespace foundation
