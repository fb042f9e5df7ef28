/*
 * Encodes and decodes frame fields as big-endian integers and length-prefixed strings, and cuts a
 * byte stream back into frames. Writer calls chain and append to one frame; Reader calls must
 * follow the same field order and return false when too few bytes remain. appendFramed and
 * FrameSplitter::next are the two ends of the stream format.
 */
#include "realtime/Wire.h"

#include <algorithm>

namespace rtstandin {
namespace wire {

Writer& Writer::u8(uint8_t v) {
    m_frame.push_back(v);
    return *this;
}

Writer& Writer::u16(uint16_t v) {
    // High byte first: 0x0102 is written as 01 02.
    m_frame.push_back(static_cast<uint8_t>(v >> 8));
    m_frame.push_back(static_cast<uint8_t>(v));
    return *this;
}

Writer& Writer::u32(uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) m_frame.push_back(static_cast<uint8_t>(v >> shift));
    return *this;
}

Writer& Writer::str(const std::string& s) {
    // The length field has 16 bits, so longer strings are cut: of 70000 bytes, 65535 are kept.
    size_t n = std::min<size_t>(s.size(), 0xFFFF);
    u16(static_cast<uint16_t>(n));
    return bytes(reinterpret_cast<const uint8_t*>(s.data()), n);
}

Writer& Writer::bytes(const uint8_t* data, size_t count) {
    if (count) m_frame.insert(m_frame.end(), data, data + count);
    return *this;
}

bool Reader::u8(uint8_t& v) {
    if (m_size - m_pos < 1) return false;
    v = m_data[m_pos++];
    return true;
}

bool Reader::u16(uint16_t& v) {
    if (m_size - m_pos < 2) return false;
    v = static_cast<uint16_t>((m_data[m_pos] << 8) | m_data[m_pos + 1]);
    m_pos += 2;
    return true;
}

bool Reader::u32(uint32_t& v) {
    if (m_size - m_pos < 4) return false;
    v = (uint32_t(m_data[m_pos]) << 24) | (uint32_t(m_data[m_pos + 1]) << 16) |
        (uint32_t(m_data[m_pos + 2]) << 8) | uint32_t(m_data[m_pos + 3]);
    m_pos += 4;
    return true;
}

bool Reader::i32(int32_t& v) {
    uint32_t u;
    if (!u32(u)) return false;
    v = static_cast<int32_t>(u);
    return true;
}

bool Reader::str(std::string& s) {
    uint16_t n;
    // If the text is short, the two length bytes are already consumed, so a failed read should end
    // the parsing of that frame.
    if (!u16(n) || m_size - m_pos < n) return false;
    s.assign(reinterpret_cast<const char*>(m_data + m_pos), n);
    m_pos += n;
    return true;
}

bool Reader::bytes(size_t count, std::vector<uint8_t>& out) {
    // Comparing with the remaining size avoids the overflow that m_pos + count could have with a
    // huge count.
    if (m_size - m_pos < count) return false;
    out.assign(m_data + m_pos, m_data + m_pos + count);
    m_pos += count;
    return true;
}

void appendFramed(std::vector<uint8_t>& out, const Frame& frame) {
    // The prefix counts the frame without itself: three bytes go out as 00 00 00 03 and then the
    // data.
    uint32_t n = static_cast<uint32_t>(frame.size());
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(n >> shift));
    out.insert(out.end(), frame.begin(), frame.end());
}

FrameSplitter::Result FrameSplitter::next(Frame& out) {
    if (buffered() < 4) return NEED_MORE;
    const uint8_t* p = m_buf.data() + m_pos;
    uint32_t n = (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
    // BAD consumes nothing, so the stream cannot resume past it and further calls return BAD
    // again.
    if (n == 0 || n > m_maxFrame) return BAD;
    if (buffered() - 4 < n) return NEED_MORE;
    out.assign(p + 4, p + 4 + n);
    // Skips the prefix as well: a 3-byte frame advances the position by 7.
    m_pos += 4 + n;
    // Compact once the consumed prefix dominates, so the buffer does not grow without bound.
    if (m_pos == m_buf.size()) {
        m_buf.clear();
        m_pos = 0;
    } else if (m_pos > 65536 && m_pos * 2 > m_buf.size()) {
        // Fewer bytes are moved than were consumed: at position 70000 of 100000, the last 30000
        // shift to the front.
        m_buf.erase(m_buf.begin(), m_buf.begin() + static_cast<std::ptrdiff_t>(m_pos));
        m_pos = 0;
    }
    return FRAME;
}

}  // namespace wire
}  // namespace rtstandin
