// File lookups through search paths on a real asset tree, plus the writable directory.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/Types.h"

namespace engine {

class FileService {
public:
    static FileService* getInstance();
    // Drops the instance; the next getInstance() starts from the defaults.
    static void resetForTests();

    // The asset root is the default (first) search path. Relative search paths live under it.
    void setAssetRoot(const std::string& dir);
    const std::string& getAssetRoot() const { return _assetRoot; }

    // Adding appends (or prepends); duplicates are kept.
    void addSearchPath(const std::string& path, bool front = false);
    void setSearchPaths(const std::vector<std::string>& paths);
    std::vector<std::string> getSearchPaths() const;

    // An existing absolute path is returned as it is; a relative name is tried under every
    // search path in order. "" when nothing exists.
    std::string fullPath(const std::string& name);
    bool exists(const std::string& name);
    static bool isAbsolute(const std::string& path);
    // Relative directories are taken under the asset root.
    bool directoryExists(const std::string& path);
    bool createDirectory(const std::string& path);

    std::vector<uint8_t> readBytes(const std::string& name);
    std::string readText(const std::string& name);

    // A file that does not change while the game runs (a shader, say), found through the
    // search paths and read once. Kept, like the lookup behind it, until the search paths or
    // the asset root change, the service writes, removes or renames a file, or the cache is
    // purged; a file edited behind the service's back reads anew only after a purge. Absolute
    // names are read every time. Null when the file is not found; a file that cannot be read
    // gives an empty text (not kept).
    struct CachedText {
        std::string path;  // the full path the name resolved to
        std::string text;
    };
    std::shared_ptr<const CachedText> readCachedText(const std::string& name);
    void purgeCachedFiles();
    bool writeBytes(const std::string& fullPath, const std::vector<uint8_t>& bytes);
    bool writeText(const std::string& fullPath, const std::string& text);
    bool removeFile(const std::string& fullPath);
    bool renameFile(const std::string& from, const std::string& to);
    // -1 when the file does not exist.
    long fileSize(const std::string& fullPath);

    // Always ends in "/".
    std::string writablePath() const;
    void setWritablePath(const std::string& dir);

    ValueMap readPropertyListMap(const std::string& name);
    ValueVector readPropertyListArray(const std::string& name);
    ValueMap parsePropertyListMap(const std::vector<uint8_t>& bytes);
    bool writePropertyList(const std::string& fullPath, const ValueMap& map);

    // The directory part of a path, with its trailing "/" ("" when there is none).
    static std::string directoryOf(const std::string& path);

private:
    FileService();
    std::string resolveSearchEntry(const std::string& entry) const;
    void dropCachedTexts();
    void dropCachedTextsLocked();

    mutable std::mutex _mutex;
    std::string _assetRoot;
    std::vector<std::string> _searchPaths;
    std::string _writablePath;
    std::unordered_map<std::string, std::string> _cache;
    std::unordered_map<std::string, std::shared_ptr<const CachedText>> _texts;  // by name
    unsigned long _textsGeneration = 0;  // counts the drops of _texts
};

}  // namespace engine
