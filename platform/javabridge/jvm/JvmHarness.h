// A real Java virtual machine for the integration tests: started through the invocation
// interface with the stand-in classes on its class path, and made the bridge's machine
// (Jni::setJavaVM). One per process.
#pragma once

#include <jni.h>

#include <optional>
#include <string>
#include <vector>

namespace javabridge::jvm {

// Starts the machine once; later calls return whether the first one succeeded.
// classPath: jar files or folders joined by ':'.
bool start(const std::string& classPath, std::string* error = nullptr);
JavaVM* vm();
// What the machine printed since the last call (its JNI checks' warnings among it).
std::string takeOutput();

// Binds every native method the class declares to the exported function of its JNI name
// found in this process, as the machine does for a loaded library. Returns the names of
// native methods that found no function (empty: all bound).
std::vector<std::string> bindNatives(const std::string& classPath);
// The native methods the class declares, each as "name descriptor".
std::vector<std::string> declaredNatives(const std::string& classPath);

// The stand-in classes' call log and scripted answers (com.tovelan.standin.Recorder).
namespace recorder {

struct Call {
    std::string cls, method, sig, thread;
    std::vector<std::string> args;  // as Java's String.valueOf wrote them; "null" for null
};

void clear();  // log and answers
std::vector<Call> calls();
// What cls.method answers next (text read by the method's return type); nullopt = unset.
void answer(const std::string& cls, const std::string& method, const std::optional<std::string>& value);
// Calls a static method from Java (arguments as text), here or on a new Java thread;
// the result as text, or "!" and the exception.
std::string invoke(const std::string& cls, const std::string& method, const std::vector<std::string>& args);
std::string invokeOnThread(const std::string& cls, const std::string& method, const std::vector<std::string>& args);

}  // namespace recorder

}  // namespace javabridge::jvm
