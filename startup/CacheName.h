// Names of image files cached in the writable directory, taken from downloaded addresses or
// from a caller. A name is used only when it cannot reach outside the writable directory or
// alias another file: non-empty, no NUL, "/" or "\", and not "." or "..".
#pragma once

#include <string>

namespace cachename {

// The text after the last "/", or the whole text when there is none.
std::string lastPathPart(const std::string& url);
bool isSafe(const std::string& name);
// The full path in the writable directory, or "" when the name is not safe.
std::string writablePathFor(const std::string& name);

}  // namespace cachename
