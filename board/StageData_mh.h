#pragma once
// One Mahjong layout read from a stage file: the tile count, the slot codes and the slot map.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Record count of a stage-file container held in memory; 0 when the bytes cannot hold a header.
int stageFileRecordCount(const unsigned char* file, size_t size);
// Where record `index` of that container starts: true, with `*start` set, when the header, the
// whole offset table and the record's offset lie inside the `size` bytes; false for a negative
// index or one past the record count. The record itself is bounded by its own reader.
bool stageFileRecordStart(const unsigned char* file, size_t size, int index, size_t* start);
// The fields of a record's text form, split at every '|' (an empty text is one empty field).
std::vector<std::string> stageTextFields(const std::string& text);
// The leading decimal number of a text field (optional sign); 0 when it does not begin with one.
int stageTextNumber(const std::string& field);

class StageData_mh {
public:
    static constexpr int kFloors = 8;
    static constexpr int kRows = 17;
    static constexpr int kCols = 17;
    static constexpr signed char kOccupied = 47;

    int tileCount;
    int extra[4];
    int floorCount;
    int rowCount;
    int colCount;
    std::vector<int>* slots;
    int stageId;
    signed char slotMap[kFloors][kRows][kCols];

    StageData_mh();
    ~StageData_mh();
    StageData_mh(const StageData_mh&) = delete;
    StageData_mh& operator=(const StageData_mh&) = delete;

    StageData_mh* init();
    void clearData();

    // Loads record `index` of a whole stage file. The container is outside input: the header,
    // the offset table and the whole record must lie inside `size` bytes, else nothing is loaded.
    // A negative index is treated like one past the end. Returns true when a record was loaded.
    bool setDataByte(const unsigned char* file, size_t size, int index);
    // One record without a container; `size` bounds the reads as above.
    bool setDataByteOne(const unsigned char* record, size_t size);
    // The text form "id|T|e0|e1|e2|e3|code...". False (record unchanged) when fewer than 6 + T
    // tokens are present or T is negative.
    bool setDataStr(const std::string& text);
    void setMapData();

    static int getFloor(int code) { return (code >> 12) & 0xF; }
    static int getRow(int code) { return (code >> 6) & 0x3F; }
    static int getCol(int code) { return code & 0x3F; }
    static bool isValidCode(int code);

private:
    void applyFields(int id, int count, const int ex[4], const std::vector<int>& codes);
};
