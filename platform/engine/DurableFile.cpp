/*
 * Forces file content and folder entries to disk, and swaps a finished file into place by rename.
 * replace() does not sync the content of from, so call syncFile on it first.
 */
#include "engine/DurableFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace engine {
namespace durable {

namespace {
std::atomic<TraceFn> g_trace{nullptr};

void trace(const char* step, const std::string& path) {
    // One load into fn, so a concurrent setTraceForTests(nullptr) cannot slip in between the test
    // and the call.
    if (TraceFn fn = g_trace.load()) fn(step, path);
}

int fsyncRetry(int fd) {
    int r;
    do {
        r = ::fsync(fd);
    } while (r != 0 && errno == EINTR);
    return r;
}
}  // namespace

void setTraceForTests(TraceFn fn) { g_trace.store(fn); }

bool syncFile(int fd, const std::string& path) {
    if (fd < 0) return false;
    trace("fsync", path);
    return fsyncRetry(fd) == 0;
}

bool syncFile(std::FILE* file, const std::string& path) {
    if (file == nullptr) return false;
    // fsync sees only what the kernel holds; bytes still in the stdio buffer would be missed.
    if (std::fflush(file) != 0) return false;
    return syncFile(::fileno(file), path);
}

bool syncFolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    // "save.dat" gives ".", "/save.dat" gives "/", "/a/b/save.dat" gives "/a/b".
    const std::string dir = slash == std::string::npos ? std::string(".") : (slash == 0 ? "/" : path.substr(0, slash));
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    trace("fsync-folder", dir);
    const bool ok = fsyncRetry(fd) == 0;
    ::close(fd);
    return ok;
}

bool replace(const std::string& from, const std::string& to) {
    trace("rename", to);
    if (::rename(from.c_str(), to.c_str()) != 0) return false;
    // On false from here the rename has already happened; only its durability is in doubt.
    return syncFolderOf(to);
}

}  // namespace durable
}  // namespace engine
