/*
 * Turns one stage record, binary or text, into a padded grid of cell types. Both parsers check the
 * size of their input first and then hand the bare W x H cells to build, the one place that fills
 * the fields. build adds the border ring, clamps the kind and pair counts and makes the tile count
 * even.
 */
#include "board/StageData.h"

#include "board/StageData_mh.h"

namespace {

unsigned readBE(const unsigned char* p, int n) {
    unsigned v = 0;
    for (int i = 0; i < n; ++i) v = (v << 8) | p[i];
    return v;
}

constexpr size_t kRecordHead = 16;

}  // namespace

StageData::StageData()
    : tileCount(0), extra{0, 0}, rowCount(0), colCount(0), kindCount(0), targetPairs(0),
      cells(new std::vector<int>()), stageId(0) {}

StageData::~StageData() {
    cells->clear();
    delete cells;
}

StageData* StageData::init() {
    stageId = 0;
    tileCount = 0;
    extra[0] = extra[1] = 0;
    rowCount = colCount = kindCount = targetPairs = 0;
    return this;
}

void StageData::clearData() { cells->clear(); }

// Gives 0 for a cell off the grid. The second check matters after clearData, which empties cells
// but leaves rowCount and colCount as they were.
int StageData::cellAt(int row, int column) const {
    if (row < 0 || column < 0 || row >= rowCount || column >= colCount) return 0;
    const size_t n = static_cast<size_t>(row) * colCount + column;
    return n < cells->size() ? (*cells)[n] : 0;
}

// inner must hold exactly w x h cells in row order. An 8 x 6 layout becomes a grid of 10 columns
// and 8 rows, and next moves on only at cells inside the ring, so it ends at 48.
void StageData::build(int id, int w, int h, int k, int target, int e0, int e1, const std::vector<int>& inner) {
    cells->clear();
    stageId = id;
    colCount = w + 2;
    rowCount = h + 2;
    kindCount = k < 1 ? 1 : (k > kMaxKinds ? kMaxKinds : k);
    targetPairs = target < 1 ? 1 : target;
    extra[0] = e0;
    extra[1] = e1;
    size_t next = 0;
    int count = 0;
    cells->reserve(static_cast<size_t>(rowCount) * colCount);
    for (int i = 0; i < rowCount * colCount; ++i) {
        const int r = i / colCount, c = i % colCount;
        int v = 0;
        if (r != 0 && r != rowCount - 1 && c != 0 && c != colCount - 1) v = inner[next++];
        cells->push_back(v);
        count += v == 1;
    }
    // An odd tile count could never be cleared: the first tile cell is left empty.
    if (count % 2 != 0) {
        for (int& v : *cells)
            if (v == 1) {
                v = 0;
                break;
            }
        --count;
    }
    tileCount = count;
}

// The head is a 4-byte id, one byte each for width, height, kinds and target pairs, then two
// 4-byte extras. An 8 x 6 record therefore needs 16 + 48 = 64 bytes.
bool StageData::setDataByteOne(const unsigned char* record, size_t size) {
    if (!record || size < kRecordHead) return false;
    const int w = record[4], h = record[5];
    const size_t n = static_cast<size_t>(w) * h;
    if (kRecordHead + n > size) return false;
    std::vector<int> inner(record + kRecordHead, record + kRecordHead + n);
    build(static_cast<int>(readBE(record, 4)), w, h, record[6], record[7], static_cast<int>(readBE(record + 8, 4)),
          static_cast<int>(readBE(record + 12, 4)), inner);
    return true;
}

bool StageData::setDataByte(const unsigned char* file, size_t size, int index) {
    size_t start = 0;
    if (!stageFileRecordStart(file, size, index, &start)) return false;
    return setDataByteOne(file + start, size - start);
}

bool StageData::setDataStr(const std::string& text) {
    const std::vector<std::string> tokens = stageTextFields(text);
    if (tokens.size() < 7) return false;
    const int w = stageTextNumber(tokens[1]), h = stageTextNumber(tokens[2]);
    if (w < 0 || h < 0 || w > 255 || h > 255) return false;
    const size_t n = static_cast<size_t>(w) * h;
    if (tokens.size() < 7 + n) return false;
    std::vector<int> inner;
    inner.reserve(n);
    for (size_t i = 0; i < n; ++i) inner.push_back(stageTextNumber(tokens[7 + i]));
    build(stageTextNumber(tokens[0]), w, h, stageTextNumber(tokens[3]), stageTextNumber(tokens[4]),
          stageTextNumber(tokens[5]), stageTextNumber(tokens[6]), inner);
    return true;
}
