// Frames between clients and the room server (hub or relay). A frame is one type byte and
// its payload; on a stream it is preceded by its length as 4 bytes big-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace rtstandin {
namespace wire {

enum Type : uint8_t {
    HELLO = 0x01,
    WELCOME = 0x02,
    REFUSED = 0x03,
    JOIN = 0x10,
    JOINED = 0x11,
    JOIN_FAILED = 0x12,
    PLAYER_JOINED = 0x13,
    RAISE = 0x20,
    EVENT = 0x21,
    LEAVE = 0x30,
    LEFT = 0x31,
    PLAYER_LEFT = 0x32,
    BYE = 0x40,
    PING = 0x50,
    PONG = 0x51,
};

constexpr uint16_t kProtocolVersion = 1;
constexpr uint32_t kMaxFrame = 70000;
constexpr uint32_t kMaxPayload = 65535;

using Frame = std::vector<uint8_t>;

class Writer {
public:
    explicit Writer(Type type) { m_frame.push_back(type); }
    Writer& u8(uint8_t v);
    Writer& u16(uint16_t v);
    Writer& u32(uint32_t v);
    Writer& i32(int32_t v) { return u32(static_cast<uint32_t>(v)); }
    // Longer texts are cut at 65 535 bytes.
    Writer& str(const std::string& s);
    Writer& bytes(const uint8_t* data, size_t count);
    Frame take() { return std::move(m_frame); }

private:
    Frame m_frame;
};

// Reads the payload of a frame; every read fails once the data runs short.
class Reader {
public:
    explicit Reader(const Frame& frame) : m_data(frame.data()), m_size(frame.size()), m_pos(1) {}
    bool u8(uint8_t& v);
    bool u16(uint16_t& v);
    bool u32(uint32_t& v);
    bool i32(int32_t& v);
    bool str(std::string& s);
    bool bytes(size_t count, std::vector<uint8_t>& out);
    bool atEnd() const { return m_pos == m_size; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos;
};

inline Type typeOf(const Frame& f) { return static_cast<Type>(f.empty() ? 0 : f[0]); }

// Appends the length prefix and the frame to a byte stream.
void appendFramed(std::vector<uint8_t>& out, const Frame& frame);

// Cuts a byte stream into frames.
class FrameSplitter {
public:
    enum Result { FRAME, NEED_MORE, BAD };
    explicit FrameSplitter(uint32_t maxFrame = kMaxFrame) : m_maxFrame(maxFrame) {}
    void feed(const uint8_t* data, size_t count) { m_buf.insert(m_buf.end(), data, data + count); }
    // FRAME: one frame taken into out. BAD: a length of 0 or above the limit.
    Result next(Frame& out);
    size_t buffered() const { return m_buf.size() - m_pos; }

private:
    uint32_t m_maxFrame;
    std::vector<uint8_t> m_buf;
    size_t m_pos = 0;
};

}  // namespace wire
}  // namespace rtstandin
