#pragma once
// One Shisen-sho layout read from a stage file: the padded grid of cell types (0 empty, 1 tile,
// 2 barricade) with its empty border ring, the kind count and the target pair count.

#include <cstddef>
#include <string>
#include <vector>

class StageData {
public:
    // Kinds of tile pictures; a record asking for more is read as this many.
    static constexpr int kMaxKinds = 36;

    int tileCount;
    int extra[2];
    int rowCount;
    int colCount;
    int kindCount;
    int targetPairs;
    std::vector<int>* cells;
    int stageId;

    StageData();
    ~StageData();
    StageData(const StageData&) = delete;
    StageData& operator=(const StageData&) = delete;

    StageData* init();
    void clearData();

    // Loads record `index` of a whole stage file of `size` bytes. The file is outside input:
    // the header, the offset table and the whole record must lie inside it, else nothing is
    // loaded and the record keeps what it held. A negative index counts as past the end.
    // Returns true when a record was loaded.
    bool setDataByte(const unsigned char* file, size_t size, int index);
    // The same parse for one record without a container, bounded by `size`.
    bool setDataByteOne(const unsigned char* record, size_t size);
    // The text form "id|W|H|K|target|e0|e1|cell...". False (record unchanged) when fewer than
    // 7 + W x H tokens are present or W or H lies outside 0..255.
    bool setDataStr(const std::string& text);
    void setMapData() {}

    int cellAt(int row, int column) const;

private:
    void build(int id, int w, int h, int k, int target, int e0, int e1, const std::vector<int>& inner);
};
