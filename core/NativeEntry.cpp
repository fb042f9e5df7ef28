// The native entry the Java side calls once the library is loaded, and the holder of the
// application object.
#include <memory>

#include "core/GameApplication.h"
#include "engine/Log.h"

namespace {

// Destroys what it holds at process exit.
std::unique_ptr<GameApplication> s_application;

}  // namespace

extern "C" void native_entry(JNIEnv* env) {
    (void)env;
    // The new object is stored before the previous one goes.
    std::unique_ptr<GameApplication> previous = std::move(s_application);
    s_application.reset(new GameApplication());
    previous.reset();
    engine::log(engine::LogPriority::DEBUG, "main", "native_entry: application object created");
}

extern "C" void native_exit() { s_application.reset(); }
