/*
 * Turns asset names into paths by trying the search paths in order, and reads, writes, renames and
 * deletes files. Readers go through fullPath(), which remembers where a relative name was found;
 * readCachedText() also keeps whole texts. Writers take their path as given, with no search.
 * _mutex guards the paths and both caches and is not recursive, so code holding it must not call a
 * method that locks. Changing the asset root or the search paths empties both caches.
 */
#include "engine/FileService.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "engine/Log.h"
#include "engine/PropertyList.h"

namespace fs = std::filesystem;

namespace engine {

namespace {

// Guards only the g_instance pointer; the instance has its own _mutex for its data.
std::mutex g_instanceMutex;
FileService* g_instance = nullptr;

std::string withSlash(std::string dir) {
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir;
}

bool isRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string currentDirectory() {
    std::error_code ec;
    fs::path p = fs::current_path(ec);
    return ec ? std::string("./") : withSlash(p.string());
}

}  // namespace

FileService* FileService::getInstance() {
    std::lock_guard<std::mutex> lock(g_instanceMutex);
    static bool hooked = false;
    // The flag outlives the instance, so the hook is registered once however often the service is
    // reset. The hook locks g_instanceMutex too and must not run inside this call.
    if (!hooked) {
        hooked = true;
        registerResetHook([] { FileService::resetForTests(); });
    }
    if (!g_instance) g_instance = new FileService();
    return g_instance;
}

void FileService::resetForTests() {
    std::lock_guard<std::mutex> lock(g_instanceMutex);
    delete g_instance;
    g_instance = nullptr;
}

FileService::FileService() {
    _assetRoot = currentDirectory();
    // Same text as _assetRoot: setAssetRoot() finds this default entry by comparing the strings.
    _searchPaths.push_back(_assetRoot);
    _writablePath = _assetRoot;
}

void FileService::setAssetRoot(const std::string& dir) {
    std::lock_guard<std::mutex> lock(_mutex);
    std::string root = withSlash(dir);
    // Compared with the old root, so this must come before the assignment below. With root "/a/"
    // and paths "/a/" and "mods", setting "/b" gives "/b/" and "mods", and "mods" then resolves to
    // "/b/mods/".
    for (auto& entry : _searchPaths)
        if (entry == _assetRoot) entry = root;
    _assetRoot = root;
    _cache.clear();
    dropCachedTextsLocked();
}

// A front entry wins over files of the same name further down the list. Cached lookups are dropped
// because a known name may now resolve elsewhere.
void FileService::addSearchPath(const std::string& path, bool front) {
    std::lock_guard<std::mutex> lock(_mutex);
    if (front)
        _searchPaths.insert(_searchPaths.begin(), path);
    else
        _searchPaths.push_back(path);
    _cache.clear();
    dropCachedTextsLocked();
}

void FileService::setSearchPaths(const std::vector<std::string>& paths) {
    std::lock_guard<std::mutex> lock(_mutex);
    _searchPaths = paths;
    _cache.clear();
    dropCachedTextsLocked();
}

std::vector<std::string> FileService::getSearchPaths() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _searchPaths;
}

// Reads _assetRoot without locking; fullPath() calls it with _mutex held.
std::string FileService::resolveSearchEntry(const std::string& entry) const {
    if (isAbsolute(entry)) return withSlash(entry);
    return withSlash(_assetRoot + entry);
}

bool FileService::isAbsolute(const std::string& path) { return !path.empty() && path[0] == '/'; }

std::string FileService::fullPath(const std::string& name) {
    if (name.empty()) return "";
    // Absolute names are checked every time: the game creates and deletes them while running.
    if (isAbsolute(name)) return isRegularFile(name) ? name : std::string();
    std::lock_guard<std::mutex> lock(_mutex);
    auto hit = _cache.find(name);
    // A hit is returned without another stat(). Misses are not stored, so a file created later is
    // found on the next call.
    if (hit != _cache.end()) return hit->second;
    for (const auto& entry : _searchPaths) {
        std::string candidate = resolveSearchEntry(entry) + name;
        if (isRegularFile(candidate)) {
            _cache.emplace(name, candidate);
            return candidate;
        }
    }
    return "";
}

bool FileService::exists(const std::string& name) { return !fullPath(name).empty(); }

bool FileService::directoryExists(const std::string& path) {
    std::string p;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        p = isAbsolute(path) ? path : _assetRoot + path;
    }
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FileService::createDirectory(const std::string& path) {
    std::string p;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        p = isAbsolute(path) ? path : _assetRoot + path;
    }
    std::error_code ec;
    fs::create_directories(p, ec);
    // Asked afresh instead of reading ec, so a directory that was already there counts as success.
    // The lock is released by now, since directoryExists() takes it.
    return directoryExists(p);
}

// An empty result can mean not found, unreadable or an empty file; exists() tells the first case
// apart.
std::vector<uint8_t> FileService::readBytes(const std::string& name) {
    std::string path = fullPath(name);
    if (path.empty()) return {};
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string FileService::readText(const std::string& name) {
    std::vector<uint8_t> bytes = readBytes(name);
    return std::string(bytes.begin(), bytes.end());
}

std::shared_ptr<const FileService::CachedText> FileService::readCachedText(const std::string& name) {
    if (name.empty()) return nullptr;
    unsigned long generation = 0;
    if (!isAbsolute(name)) {
        std::lock_guard<std::mutex> lock(_mutex);
        auto hit = _texts.find(name);
        if (hit != _texts.end()) return hit->second;
        // Noted before the lookup and the read, which run without this lock. If it was 7 and
        // addSearchPath() makes it 8 meanwhile, the caller still gets the text but it is not
        // stored.
        generation = _textsGeneration;
    }
    auto entry = std::make_shared<CachedText>();
    entry->path = fullPath(name);
    if (entry->path.empty()) return nullptr;
    std::FILE* f = std::fopen(entry->path.c_str(), "rb");
    if (!f) return entry;  // found but unreadable: empty, and not kept
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) entry->text.append(buf, n);
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    // A read error discards the part already read, so callers do not get half a file.
    if (failed) {
        entry->text.clear();
        return entry;
    }
    if (!isAbsolute(name)) {
        // A change made while the file was read may have come after the read: not kept then.
        std::lock_guard<std::mutex> lock(_mutex);
        if (generation == _textsGeneration) _texts[name] = entry;
    }
    return entry;
}

void FileService::purgeCachedFiles() {
    std::lock_guard<std::mutex> lock(_mutex);
    _cache.clear();
    dropCachedTextsLocked();
}

void FileService::dropCachedTexts() {
    std::lock_guard<std::mutex> lock(_mutex);
    dropCachedTextsLocked();
}

// Caller holds _mutex. The count goes up even when _texts is empty, because a read in progress may
// be about to store its text. Texts already handed out live on through their shared_ptr.
void FileService::dropCachedTextsLocked() {
    _texts.clear();
    ++_textsGeneration;
}

bool FileService::writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    dropCachedTexts();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose() writes out what is still buffered, so its failure is a failed write; it stands
    // first so that the file is closed even when ok is false.
    ok = (std::fclose(f) == 0) && ok;
    return ok;
}

bool FileService::writeText(const std::string& path, const std::string& text) {
    return writeBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

bool FileService::removeFile(const std::string& path) {
    dropCachedTexts();
    return std::remove(path.c_str()) == 0;
}

bool FileService::renameFile(const std::string& from, const std::string& to) {
    dropCachedTexts();
    return std::rename(from.c_str(), to.c_str()) == 0;
}

long FileService::fileSize(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return static_cast<long>(st.st_size);
}

std::string FileService::writablePath() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _writablePath;
}

void FileService::setWritablePath(const std::string& dir) {
    std::lock_guard<std::mutex> lock(_mutex);
    _writablePath = withSlash(dir);
}

ValueMap FileService::readPropertyListMap(const std::string& name) {
    std::string path = fullPath(name);
    if (path.empty()) {
        diag("file", "property list not found: %s", name.c_str());
        return {};
    }
    return parsePropertyListMap(readBytes(path));
}

ValueVector FileService::readPropertyListArray(const std::string& name) {
    std::string path = fullPath(name);
    if (path.empty()) {
        diag("file", "property list not found: %s", name.c_str());
        return {};
    }
    Value root;
    if (!parsePropertyList(readBytes(path), root)) {
        diag("file", "malformed property list: %s", name.c_str());
        return {};
    }
    // A well-formed list with another root type gives an empty result without a message.
    if (root.getType() != Value::Type::VECTOR) return {};
    return root.asValueVector();
}

ValueMap FileService::parsePropertyListMap(const std::vector<uint8_t>& bytes) {
    Value root;
    if (!parsePropertyList(bytes, root)) {
        diag("file", "malformed property list (%zu bytes)", bytes.size());
        return {};
    }
    if (root.getType() != Value::Type::MAP) return {};
    return root.asValueMap();
}

bool FileService::writePropertyList(const std::string& path, const ValueMap& map) {
    const std::string text = propertyListText(Value(map));
    // Empty text is the failure signal here; returning now leaves an existing file as it was.
    if (text.empty()) {
        diag("file", "property list too deeply nested to write: %s", path.c_str());
        return false;
    }
    return writeText(path, text);
}

// For "ui/a.png" this gives "ui/", for "/a.png" it gives "/", and for "a.png" an empty string.
std::string FileService::directoryOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace engine
