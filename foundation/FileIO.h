// File layer of the kit's save and load functions, with a seam that lets tests make
// writes fail part-way.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace foundation {

// The engine's writable directory, ending in "/".
std::string writablePath();

// Writes through the installed function (fwrite by default). Tests install one that
// stops early to simulate a full disk; nullptr restores fwrite.
using FileWriteFn = size_t (*)(const void* data, size_t size, FILE* file);
void setFileWriteForTests(FileWriteFn fn);
size_t fileWrite(const void* data, size_t size, FILE* file);

}  // namespace foundation
