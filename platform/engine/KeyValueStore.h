// Typed key-value settings kept in "<writable>/settings.kvs".
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace engine {

class KeyValueStore {
public:
    // Made on first use; loads the file of the writable directory in force at that moment.
    static KeyValueStore* getInstance();
    // Drops the instance without writing; the next getInstance() reloads from the file
    // (this is how a restart looks to the store).
    static void resetForTests();

    bool getBool(const std::string& key, bool def = false);
    void setBool(const std::string& key, bool value);
    int getInt(const std::string& key, int def = 0);
    void setInt(const std::string& key, int value);
    int64_t getInt64(const std::string& key, int64_t def = 0);
    void setInt64(const std::string& key, int64_t value);
    float getFloat(const std::string& key, float def = 0.f);
    void setFloat(const std::string& key, float value);
    double getDouble(const std::string& key, double def = 0.0);
    void setDouble(const std::string& key, double value);
    std::string getString(const std::string& key, const std::string& def = "");
    void setString(const std::string& key, const std::string& value);

    bool hasKey(const std::string& key);
    void remove(const std::string& key);

    // Writes the whole store: a temporary file in the same directory, flushed to disk, then
    // renamed over the old file. False when any step failed (the old file is then untouched).
    bool flush();
    int getFlushCount();
    // Full path of the file this store reads and writes.
    std::string getFilePath();

    static std::string percentEncode(const std::string& s);
    static std::string percentDecode(const std::string& s);

private:
    struct Entry {
        char type = 's';  // b, i, l, f, d, s
        int64_t i = 0;
        double d = 0.0;
        std::string s;
    };

    explicit KeyValueStore(const std::string& filePath);
    void load();
    const Entry* find(const std::string& key) const;
    void put(const std::string& key, char type, int64_t i, double d, const std::string& text = std::string());
    static std::string valueText(const Entry& e);

    std::mutex _mutex;
    std::string _filePath;
    std::map<std::string, Entry> _entries;
    int _flushCount = 0;
};

}  // namespace engine
