// Writes that survive a power cut: the new bytes are forced to the disk before the rename
// that puts them in place, and the folder is forced after it, so that neither the content
// nor the rename can be lost by a journaling file system replaying only its metadata.
#pragma once

#include <cstdio>
#include <string>

namespace engine {
namespace durable {

// fsync of an open descriptor (or FILE*, flushed first); false when it fails.
bool syncFile(int fd, const std::string& path);
bool syncFile(std::FILE* file, const std::string& path);

// Renames from over to, then forces the folder holding to; false when the rename fails
// or the folder cannot be forced.
bool replace(const std::string& from, const std::string& to);

// Forces the folder holding path (its directory entries) to the disk.
bool syncFolderOf(const std::string& path);

// Tests observe the order of the steps ("fsync", "rename", "fsync-folder") and their paths.
using TraceFn = void (*)(const char* step, const std::string& path);
void setTraceForTests(TraceFn fn);

}  // namespace durable
}  // namespace engine
