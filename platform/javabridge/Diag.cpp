/*
 * Forwards boundary messages to the engine's diagnostics under the "java" label.
 */
#include "javabridge/Diag.h"

#include "engine/Log.h"

namespace javabridge {

// Passed as an argument, not as the format, so percent signs stay literal.
void diagnostic(const std::string& message) { engine::diag("java", "%s", message.c_str()); }

}  // namespace javabridge
