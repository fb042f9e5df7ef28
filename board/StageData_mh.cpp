/*
 * Finds records in a stage-file container and reads one Mahjong layout from its binary or text
 * form. setDataByte locates the record through stageFileRecordStart and passes the rest of the
 * file to setDataByteOne, which checks the record's own length. Both parsers collect everything
 * first and then call applyFields, so a refused record changes nothing. applyFields ends with
 * setMapData, which keeps slotMap in step with slots.
 */
#include "StageData_mh.h"

#include <cstdlib>
#include <cstring>

namespace {

// Big-endian unsigned read of n bytes; the caller has checked the bounds.
unsigned readBE(const unsigned char* p, int n) {
    unsigned v = 0;
    for (int i = 0; i < n; ++i) v = (v << 8) | p[i];
    return v;
}

constexpr size_t kHeader = 20;
constexpr size_t kRecordHead = 12;

}  // namespace

int stageFileRecordCount(const unsigned char* file, size_t size) {
    if (!file || size < 4) return 0;
    unsigned n = readBE(file, 4);
    return n > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(n);
}

bool stageFileRecordStart(const unsigned char* file, size_t size, int index, size_t* start) {
    if (!file || !start || size < kHeader || index < 0) return false;
    const size_t n = static_cast<size_t>(stageFileRecordCount(file, size));
    if (static_cast<size_t>(index) >= n) return false;
    // Compared by division: 4 x a stored count can overflow a 32-bit size_t.
    if (n > (size - kHeader) / 4) return false;
    // Offsets count from the end of the table, not from the start of the file. With 3 records the
    // table ends at 20 + 12 = 32, so a stored offset of 40 means byte 72.
    const size_t tableEnd = kHeader + 4 * n;
    const size_t offset = readBE(file + kHeader + 4 * static_cast<size_t>(index), 4);
    if (offset > size - tableEnd) return false;
    *start = tableEnd + offset;
    return true;
}

// Neighbouring bars give an empty field, so "5||7" yields "5", "" and "7", and the positions of
// later fields hold.
std::vector<std::string> stageTextFields(const std::string& text) {
    std::vector<std::string> fields;
    size_t from = 0;
    while (true) {
        const size_t bar = text.find('|', from);
        fields.push_back(text.substr(from, bar == std::string::npos ? std::string::npos : bar - from));
        if (bar == std::string::npos) break;
        from = bar + 1;
    }
    return fields;
}

int stageTextNumber(const std::string& field) { return static_cast<int>(std::strtol(field.c_str(), nullptr, 10)); }

StageData_mh::StageData_mh()
    : tileCount(0), extra{0, 0, 0, 0}, floorCount(0), rowCount(0), colCount(0),
      slots(new std::vector<int>()), stageId(0) {
    // Cleared here too, so that a fresh engine never reads an undefined map.
    std::memset(slotMap, 0, sizeof(slotMap));
}

StageData_mh::~StageData_mh() {
    slots->clear();
    delete slots;
}

StageData_mh* StageData_mh::init() {
    stageId = 0;
    tileCount = 0;
    for (int& e : extra) e = 0;
    floorCount = rowCount = colCount = 0;
    return this;
}

void StageData_mh::clearData() { slots->clear(); }

// Only upper bounds are tested, because the getters mask their bits and cannot go negative. Code
// 4227 is 4096 + 2 x 64 + 3, which is floor 1, row 2, column 3.
bool StageData_mh::isValidCode(int code) {
    return getFloor(code) < kFloors && getRow(code) < kRows && getCol(code) < kCols;
}

void StageData_mh::applyFields(int id, int count, const int ex[4], const std::vector<int>& codes) {
    slots->clear();
    stageId = id;
    tileCount = count;
    for (int i = 0; i < 4; ++i) extra[i] = ex[i];
    floorCount = kFloors;
    rowCount = kRows;
    colCount = kCols;
    // Codes that name a cell off the board are dropped; the slot map could not hold them.
    for (int code : codes)
        if (isValidCode(code)) slots->push_back(code);
    setMapData();
}

// Rebuilds the whole map from slots, so it has to run again after slots is edited. The codes are
// checked once more because slots is public, and a code listed twice marks its cell once.
void StageData_mh::setMapData() {
    std::memset(slotMap, 0, sizeof(slotMap));
    for (int code : *slots) {
        if (!isValidCode(code)) continue;
        slotMap[getFloor(code)][getRow(code)][getCol(code)] = kOccupied;
    }
}

// The head is 12 bytes: id, count and four extras of 2 bytes each. Every code takes 2 more, so 144
// tiles need 300 bytes.
bool StageData_mh::setDataByteOne(const unsigned char* record, size_t size) {
    if (!record || size < kRecordHead) return false;
    const unsigned count = readBE(record + 2, 2);
    if (kRecordHead + 2 * static_cast<size_t>(count) > size) return false;
    int ex[4];
    for (int i = 0; i < 4; ++i) ex[i] = static_cast<int>(readBE(record + 4 + 2 * i, 2));
    std::vector<int> codes;
    codes.reserve(count);
    for (unsigned i = 0; i < count; ++i)
        codes.push_back(static_cast<int>(readBE(record + kRecordHead + 2 * i, 2)));
    applyFields(static_cast<int>(readBE(record, 2)), static_cast<int>(count), ex, codes);
    return true;
}

bool StageData_mh::setDataByte(const unsigned char* file, size_t size, int index) {
    size_t start = 0;
    if (!stageFileRecordStart(file, size, index, &start)) return false;
    return setDataByteOne(file + start, size - start);
}

bool StageData_mh::setDataStr(const std::string& text) {
    const std::vector<std::string> tokens = stageTextFields(text);
    if (tokens.size() < 6) return false;
    const int count = stageTextNumber(tokens[1]);
    if (count < 0 || tokens.size() < 6 + static_cast<size_t>(count)) return false;
    int ex[4];
    for (int i = 0; i < 4; ++i) ex[i] = stageTextNumber(tokens[2 + i]);
    std::vector<int> codes;
    codes.reserve(count);
    for (int i = 0; i < count; ++i) codes.push_back(stageTextNumber(tokens[6 + i]));
    applyFields(stageTextNumber(tokens[0]), count, ex, codes);
    return true;
}
