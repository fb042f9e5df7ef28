// A JNIEnv over the registry of JavaSide instead of a virtual machine: the function table of
// the JDK's jni.h, filled with the functions the bridge uses. Each thread gets its own
// environment on first use; local references live in a per-thread table.
#pragma once

#include <jni.h>

#include <cstddef>
#include <string>

namespace javabridge {

JNIEnv* registryEnv();  // the calling thread's environment
JavaVM* registryVM();   // GetEnv / AttachCurrentThread hand out registryEnv()

// Local references the calling thread holds in the registry environment: what a bridge
// function made and did not release shows here.
size_t localRefCount();
// Texts from GetStringUTFChars of the calling thread not yet released.
size_t pinnedStringCount();
size_t globalRefCount();

// A class reference for a class path whether or not any method of it is registered
// (the export invoker passes it as the jclass argument).
jclass registryClassRef(JNIEnv* env, const std::string& classPath);

}  // namespace javabridge
