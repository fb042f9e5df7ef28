// Basic value types of the realtime client: text, vectors, event contents and the logger.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace ExitGames {
namespace Common {

typedef unsigned char nByte;

// UTF-8 text.
class JString {
public:
    JString() = default;
    JString(const char* text) : m_text(text ? text : "") {}
    JString(const std::string& text) : m_text(text) {}

    bool operator==(const JString& other) const { return m_text == other.m_text; }
    bool operator!=(const JString& other) const { return m_text != other.m_text; }

    std::string toUTF8() const { return m_text; }
    unsigned int length() const { return static_cast<unsigned int>(m_text.size()); }
    const char* cstr() const { return m_text.c_str(); }

private:
    std::string m_text;
};

template <typename T>
class JVector {
public:
    JVector() = default;
    void add(const T& value) { m_items.push_back(value); }
    unsigned int size() const { return static_cast<unsigned int>(m_items.size()); }
    const T& operator[](unsigned int index) const { return m_items[index]; }
    T& operator[](unsigned int index) { return m_items[index]; }

private:
    std::vector<T> m_items;
};

// Room and player properties: the game only ever passes empty tables.
class Hashtable {
public:
    Hashtable() = default;
};

// Content of an event. Copies are deep.
class Object {
public:
    enum Type : nByte { TYPE_NULL = 0, TYPE_BYTE_ARRAY = 1 };

    Object() = default;
    virtual ~Object() = default;
    Object(const Object&) = default;
    Object& operator=(const Object&) = default;

    nByte getType() const { return m_type; }
    bool isByteArray() const { return m_type == TYPE_BYTE_ARRAY; }
    // Points data at the object's own bytes; valid while the object lives unchanged.
    bool getByteArray(const nByte*& data, int& count) const;

protected:
    nByte m_type = TYPE_NULL;
    std::vector<nByte> m_bytes;
};

class ByteArray : public Object {
public:
    ByteArray(const nByte* data, int count);
};

class BaseListener {
public:
    virtual ~BaseListener() = default;
    virtual void debugReturn(int level, const JString& text) = 0;
};

// Debug levels: 0 off, 1 errors, 2 warnings, 3 info, 4 everything.
class Logger {
public:
    void setListener(BaseListener& listener) { m_listener = &listener; }
    void setDebugOutputLevel(int level) { m_level = level; }
    int getDebugOutputLevel() const { return m_level; }
    BaseListener* getListener() const { return m_listener; }

private:
    BaseListener* m_listener = nullptr;
    int m_level = 1;
};

// Milliseconds since 1970, truncated to 32 bits.
unsigned int getTimeUnix();

}  // namespace Common
}  // namespace ExitGames
