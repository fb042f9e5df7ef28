/*
 * Turns a downloaded address or a name into a path in the writable directory, refusing unusable
 * names.
 */
#include "startup/CacheName.h"

#include "engine/FileService.h"

namespace cachename {

std::string lastPathPart(const std::string& url) {
    const size_t slash = url.rfind('/');
    return slash == std::string::npos ? url : url.substr(slash + 1);
}

bool isSafe(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    // The length 3 keeps the NUL in the set; otherwise the text would end before it.
    return name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

std::string writablePathFor(const std::string& name) {
    if (!isSafe(name)) return "";
    return engine::FileService::getInstance()->writablePath() + name;
}

}  // namespace cachename
