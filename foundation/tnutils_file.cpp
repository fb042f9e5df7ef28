#include "foundation/FileIO.h"
#include "foundation/tnutils.h"

#include <cstdio>

#include "engine/DurableFile.h"
#include "engine/FileService.h"

namespace foundation {

namespace {
FileWriteFn g_writeFn = nullptr;
}

std::string writablePath() { return engine::FileService::getInstance()->writablePath(); }

void setFileWriteForTests(FileWriteFn fn) { g_writeFn = fn; }

size_t fileWrite(const void* data, size_t size, FILE* file) {
    if (g_writeFn != nullptr) return g_writeFn(data, size, file);
    return std::fwrite(data, 1, size, file);
}

}  // namespace foundation

namespace tnutils {

bool bExistFile(const char* path) {
    if (path == nullptr) return false;
    FILE* f = std::fopen(path, "rb");
    if (f == nullptr) return false;
    std::fclose(f);
    return true;
}

// The new content goes to "<name>.tmp" first and replaces the file only once every
// byte is on disk (synced before the rename, the folder after it), so a failed or
// interrupted save, or a power cut, keeps the previous file or the whole new one.
bool saveFile(const char* name, void* data, int length) {
    if (name == nullptr || length < 0 || (data == nullptr && length > 0)) return false;
    const std::string path = foundation::writablePath() + name;
    const std::string tmp = path + ".tmp";
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (f == nullptr) return false;
    size_t written = length > 0 ? foundation::fileWrite(data, static_cast<size_t>(length), f) : 0;
    bool ok = written == static_cast<size_t>(length);
    ok = ok && engine::durable::syncFile(f, tmp);
    ok = std::fclose(f) == 0 && ok;
    if (ok) ok = engine::durable::replace(tmp, path);
    if (!ok) std::remove(tmp.c_str());
    return ok;
}

unsigned char* loadFile(const char* name, const char* mode, unsigned long* length) {
    if (name == nullptr || mode == nullptr) return nullptr;
    const std::string path = foundation::writablePath() + name;
    FILE* f = std::fopen(path.c_str(), mode);
    if (f == nullptr) return nullptr;
    long size = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
    if (size <= 0 || std::fseek(f, 0, SEEK_SET) != 0) {
        if (size == 0 && length != nullptr) *length = 0;
        std::fclose(f);
        return nullptr;
    }
    unsigned char* buffer = new unsigned char[static_cast<size_t>(size)];
    size_t got = std::fread(buffer, 1, static_cast<size_t>(size), f);
    std::fclose(f);
    if (length != nullptr) *length = static_cast<unsigned long>(got);
    return buffer;
}

}  // namespace tnutils
