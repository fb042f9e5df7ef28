#pragma once
// Writes a Shisen-sho stage-file container in memory: the record count, 16 reserved bytes, the
// offset table and the records (id, W, H, kinds, target, two further values, W x H cell bytes).
#include <cstdint>
#include <vector>

struct SsFileRecord {
    int id, w, h, k, target, e0, e1;
    std::vector<uint8_t> cells;
};

inline std::vector<uint8_t> ssStageFile(const std::vector<SsFileRecord>& recs) {
    std::vector<uint8_t> out;
    auto put = [&out](uint32_t v, int n) {
        for (int i = n - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    put(static_cast<uint32_t>(recs.size()), 4);
    for (int i = 0; i < 16; ++i) out.push_back(0);
    uint32_t off = 0;
    for (const SsFileRecord& r : recs) {
        put(off, 4);
        off += 16 + static_cast<uint32_t>(r.cells.size());
    }
    for (const SsFileRecord& r : recs) {
        put(static_cast<uint32_t>(r.id), 4);
        out.push_back(static_cast<uint8_t>(r.w));
        out.push_back(static_cast<uint8_t>(r.h));
        out.push_back(static_cast<uint8_t>(r.k));
        out.push_back(static_cast<uint8_t>(r.target));
        put(static_cast<uint32_t>(r.e0), 4);
        put(static_cast<uint32_t>(r.e1), 4);
        out.insert(out.end(), r.cells.begin(), r.cells.end());
    }
    return out;
}
