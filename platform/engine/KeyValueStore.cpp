/*
 * Keeps typed settings in memory and saves them as a text file. The constructor loads the file
 * once; after that getters and setters work on _entries alone, and changes reach the disk only
 * through flush(), which rewrites the whole file. An entry is one line: a type letter, the key and
 * the value, separated by spaces, with keys and strings percent-encoded so that they hold no space
 * or line break. Getters convert between types where they can and otherwise return the caller's
 * default. _mutex guards the entries, and find() expects it to be held.
 */
#include "engine/KeyValueStore.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "engine/DurableFile.h"
#include "engine/FileService.h"
#include "engine/Log.h"
#include "engine/Types.h"

namespace engine {

namespace {

std::mutex g_instanceMutex;
KeyValueStore* g_instance = nullptr;

const char* kFileName = "settings.kvs";
const char* kHeader = "KVS 1";

// Covers the space and line feed that separate fields and lines, the escape sign itself, DEL and
// bytes outside ASCII. Takes unsigned char because a plain char may be negative.
bool needsEscape(unsigned char c) { return c <= 0x20 || c == '%' || c >= 0x7f; }

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The leading decimal integer of a text; false when it does not start with one.
bool leadingInteger(const std::string& s, int64_t& out) {
    // strtoll() sets errno on overflow but does not clear it, so an old ERANGE would be mistaken
    // for a new one. Numbers out of range saturate, and "12abc" reads as 12.
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(s.c_str(), &end, 10);
    if (end == s.c_str()) return false;
    if (errno == ERANGE) v = v < 0 ? LLONG_MIN : LLONG_MAX;
    out = v;
    return true;
}

bool leadingNumber(const std::string& s, double& out) {
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    if (end == s.c_str()) return false;
    out = v;
    return true;
}

int clampInt(int64_t v) {
    if (v < INT_MIN) return INT_MIN;
    if (v > INT_MAX) return INT_MAX;
    return static_cast<int>(v);
}

int64_t clampInt64(double v) {
    if (std::isnan(v)) return 0;
    // The bounds are 2^63, since LLONG_MAX has no exact double. Casting a double outside the
    // int64_t range is undefined, so those are caught first; the rest lose their fraction, -2.7
    // giving -2.
    if (v <= -9.2233720368547758e18) return LLONG_MIN;
    if (v >= 9.2233720368547758e18) return LLONG_MAX;
    return static_cast<int64_t>(v);
}

}  // namespace

KeyValueStore* KeyValueStore::getInstance() {
    std::lock_guard<std::mutex> lock(g_instanceMutex);
    static bool hooked = false;
    if (!hooked) {
        hooked = true;
        registerResetHook([] { KeyValueStore::resetForTests(); });
    }
    if (!g_instance) {
        // The path is fixed here: setWritablePath() must come before the first call, as a later
        // change does not move this store.
        g_instance = new KeyValueStore(FileService::getInstance()->writablePath() + kFileName);
    }
    return g_instance;
}

void KeyValueStore::resetForTests() {
    std::lock_guard<std::mutex> lock(g_instanceMutex);
    delete g_instance;
    g_instance = nullptr;
}

KeyValueStore::KeyValueStore(const std::string& filePath) : _filePath(filePath) { load(); }

// Works byte by byte: "a b%" becomes "a%20b%25", and a two-byte UTF-8 letter becomes two escapes.
std::string KeyValueStore::percentEncode(const std::string& s) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(s.size());
    for (char ch : s) {
        auto c = static_cast<unsigned char>(ch);
        if (needsEscape(c)) {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += ch;
        }
    }
    return out;
}

std::string KeyValueStore::percentDecode(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        // A broken escape is kept as plain text: "%4" and "%zz" come out unchanged.
        if (s[i] == '%' && i + 2 < s.size()) {
            int hi = hexDigit(s[i + 1]);
            int lo = hexDigit(s[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

// Called from the constructor, before other threads can reach the object, so it does not lock.
void KeyValueStore::load() {
    std::FILE* f = std::fopen(_filePath.c_str(), "rb");
    if (!f) return;  // first run: no settings yet
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    std::fclose(f);

    std::istringstream in(text);
    std::string line;
    // Without the exact header the store starts empty, and the next successful flush() replaces
    // the file.
    if (!std::getline(in, line) || line != kHeader) {
        diag("settings", "settings file has no valid header, ignored: %s", _filePath.c_str());
        return;
    }
    int lineNo = 1;
    while (std::getline(in, line)) {
        ++lineNo;
        if (line.empty()) continue;
        // "i coins 250" has spaces at 1 and 7, so the type is 'i', the key is the 5 characters
        // from 2, and the value is the rest. sp2 == 2 would mean an empty key. The value may be
        // empty, as it is for an empty string.
        size_t sp1 = line.find(' ');
        size_t sp2 = sp1 == std::string::npos ? sp1 : line.find(' ', sp1 + 1);
        if (sp1 != 1 || sp2 == std::string::npos || sp2 == 2) {
            diag("settings", "malformed settings line %d skipped", lineNo);
            continue;
        }
        Entry e;
        e.type = line[0];
        std::string key = percentDecode(line.substr(2, sp2 - 2));
        std::string raw = line.substr(sp2 + 1);
        bool ok = true;
        switch (e.type) {
            case 'b':
            case 'i':
            case 'l': ok = leadingInteger(raw, e.i); break;
            case 'f':
            case 'd': ok = leadingNumber(raw, e.d); break;
            case 's': e.s = percentDecode(raw); break;
            default: ok = false;
        }
        if (!ok) {
            diag("settings", "malformed settings line %d skipped", lineNo);
            continue;
        }
        // A nonzero number counts as true and is stored as 1.
        if (e.type == 'b') e.i = e.i != 0;
        // A key that occurs twice keeps its last valid line.
        _entries[key] = e;
    }
}

// Caller holds _mutex and must stop using the pointer once it is released: remove() may erase the
// entry.
const KeyValueStore::Entry* KeyValueStore::find(const std::string& key) const {
    auto it = _entries.find(key);
    return it == _entries.end() ? nullptr : &it->second;
}

std::string KeyValueStore::valueText(const Entry& e) {
    switch (e.type) {
        case 'b': return e.i ? "1" : "0";
        case 'i':
        case 'l': return std::to_string(e.i);
        // The cast recovers the exact float given to setFloat(), so the text need not carry the
        // digits of its double form, such as 0.10000000149011612 for 0.1f.
        case 'f': return shortestDecimal(static_cast<float>(e.d));
        case 'd': return shortestDecimal(e.d);
        default: return percentEncode(e.s);
    }
}

bool KeyValueStore::getBool(const std::string& key, bool def) {
    std::lock_guard<std::mutex> lock(_mutex);
    const Entry* e = find(key);
    if (!e) return def;
    switch (e->type) {
        case 'b':
        case 'i':
        case 'l': return e->i != 0;
        case 'f':
        case 'd': return e->d != 0.0;
        // Exact "true" and "false" come first, then a leading number: "2" is true, "0" is false,
        // and "yes" gives def.
        default: {
            if (e->s == "true") return true;
            if (e->s == "false") return false;
            double v;
            return leadingNumber(e->s, v) ? v != 0.0 : def;
        }
    }
}

// Overwrites the type and all values, so a key takes the type of its last setter.
void KeyValueStore::put(const std::string& key, char type, int64_t i, double d, const std::string& text) {
    std::lock_guard<std::mutex> lock(_mutex);
    Entry& e = _entries[key];
    e.type = type;
    e.i = i;
    e.d = d;
    e.s = text;
}

void KeyValueStore::setBool(const std::string& key, bool value) { put(key, 'b', value ? 1 : 0, 0.0); }

// The integer a stored value reads as; false when it has none.
static bool entryInteger(char type, int64_t i, double d, const std::string& s, int64_t& out) {
    switch (type) {
        case 'b':
        case 'i':
        case 'l': out = i; return true;
        case 'f':
        case 'd': out = clampInt64(d); return true;
        default: return leadingInteger(s, out);
    }
}

int64_t KeyValueStore::getInt64(const std::string& key, int64_t def) {
    std::lock_guard<std::mutex> lock(_mutex);
    const Entry* e = find(key);
    int64_t v;
    return e && entryInteger(e->type, e->i, e->d, e->s, v) ? v : def;
}

// getInt64() does the locking. A stored 5000000000 comes back as INT_MAX instead of wrapping.
int KeyValueStore::getInt(const std::string& key, int def) { return clampInt(getInt64(key, def)); }

void KeyValueStore::setInt(const std::string& key, int value) { put(key, 'i', value, 0.0); }

void KeyValueStore::setInt64(const std::string& key, int64_t value) { put(key, 'l', value, 0.0); }

double KeyValueStore::getDouble(const std::string& key, double def) {
    std::lock_guard<std::mutex> lock(_mutex);
    const Entry* e = find(key);
    if (!e) return def;
    switch (e->type) {
        case 'b':
        case 'i':
        // Integers beyond 2^53 in size may be rounded here.
        case 'l': return static_cast<double>(e->i);
        case 'f':
        case 'd': return e->d;
        default: {
            double v;
            return leadingNumber(e->s, v) ? v : def;
        }
    }
}

float KeyValueStore::getFloat(const std::string& key, float def) {
    return static_cast<float>(getDouble(key, static_cast<double>(def)));
}

void KeyValueStore::setFloat(const std::string& key, float value) { put(key, 'f', 0, value); }

void KeyValueStore::setDouble(const std::string& key, double value) { put(key, 'd', 0, value); }

std::string KeyValueStore::getString(const std::string& key, const std::string& def) {
    std::lock_guard<std::mutex> lock(_mutex);
    const Entry* e = find(key);
    if (!e) return def;
    switch (e->type) {
        case 'b': return e->i ? "true" : "false";
        case 'i':
        case 'l': return std::to_string(e->i);
        case 'f': return shortestDecimal(static_cast<float>(e->d));
        case 'd': return shortestDecimal(e->d);
        default: return e->s;
    }
}

void KeyValueStore::setString(const std::string& key, const std::string& value) { put(key, 's', 0, 0.0, value); }

bool KeyValueStore::hasKey(const std::string& key) {
    std::lock_guard<std::mutex> lock(_mutex);
    return find(key) != nullptr;
}

// The key stays in the file until the next successful flush(); removing an absent key does
// nothing.
void KeyValueStore::remove(const std::string& key) {
    std::lock_guard<std::mutex> lock(_mutex);
    _entries.erase(key);
}

// Holds _mutex throughout, so getters and setters wait for the disk.
bool KeyValueStore::flush() {
    std::lock_guard<std::mutex> lock(_mutex);
    // Counts attempts, failed ones included.
    ++_flushCount;
    std::string text = std::string(kHeader) + "\n";
    for (const auto& kv : _entries) {
        text += kv.second.type;
        text += ' ';
        text += percentEncode(kv.first);
        text += ' ';
        text += valueText(kv.second);
        text += '\n';
    }

    // Temporary file beside the target so that the rename stays on one file system.
    std::string tmpl = _filePath + ".tmp-XXXXXX";
    // mkstemp() replaces the X's in place, so it needs a writable, NUL-terminated buffer.
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    int fd = ::mkstemp(name.data());
    if (fd < 0) {
        diag("settings", "cannot create temporary settings file beside %s", _filePath.c_str());
        return false;
    }
    bool ok = true;
    size_t done = 0;
    while (ok && done < text.size()) {
        // write() may take only part of the text, so done marks where to go on. EINTR means
        // nothing was written, and the same part is tried again.
        ssize_t w = ::write(fd, text.data() + done, text.size() - done);
        if (w < 0) {
            if (errno == EINTR) continue;
            ok = false;
        } else {
            done += static_cast<size_t>(w);
        }
    }
    // The contents are synced before the temporary file takes over the settings name, so the old
    // settings stay in place until the new ones are complete.
    ok = ok && durable::syncFile(fd, name.data());
    ok = (::close(fd) == 0) && ok;
    ok = ok && durable::replace(name.data(), _filePath);
    if (!ok) {
        ::unlink(name.data());
        diag("settings", "writing settings failed: %s", _filePath.c_str());
    }
    return ok;
}

int KeyValueStore::getFlushCount() {
    std::lock_guard<std::mutex> lock(_mutex);
    return _flushCount;
}

std::string KeyValueStore::getFilePath() {
    std::lock_guard<std::mutex> lock(_mutex);
    return _filePath;
}

}  // namespace engine
