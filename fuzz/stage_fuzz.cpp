// Stage files as they lie in the assets, read the way the board engines read them, then the
// record dealt onto a board of image-less tiles and shuffled (both games).
#include <deque>
#include <memory>
#include <vector>

#include "board/BoardModel.h"
#include "board/BoardModel_mh.h"
#include "board/StageData.h"
#include "board/StageData_mh.h"
#include "foundation/tnutils.h"
#include "FuzzSupport.h"

namespace {

void mahjong(const uint8_t* data, size_t size, int index) {
    StageData_mh record;
    if (!record.setDataByte(data, size, index)) return;
    signed char map[8][17][17];
    std::vector<_Block3_mh> queue;
    // The index runs from -1 to 6, so the mask keeps this argument within 0 to 3: -1 gives 3 and 6
    // gives 2.
    BoardModel_mh::planDeal(record, index & 3, map, queue);
    BoardModel_mh model;
    // The model is handed pointers to these tiles, and a deque leaves its earlier elements in
    // place when it grows at the end.
    std::deque<BoardTile_mh> tiles;
    for (const _Block3_mh& b : queue) {
        // A cell off the board or already filled is skipped, so remaining counts the tiles really
        // placed, one to a cell.
        if (!BoardModel_mh::chkBoardIn(b.floor, b.row, b.column) || model.at(b.floor, b.row, b.column)) continue;
        tiles.push_back(BoardTile_mh{});
        // A tile's kind is one below the queue's value: 1 becomes 0.
        tiles.back().kind = b.value - 1;
        model.setBlockDatas(b.floor, b.row, b.column, &tiles.back());
        ++model.remaining;
    }
    model.procShuffle();
    model.procShuffle_2Card();
}

void shisen(const uint8_t* data, size_t size, int index) {
    StageData record;
    if (!record.setDataByte(data, size, index)) return;
    BoardModel model;
    model.allocBoard(record.rowCount, record.colCount);
    if (!model.hasBoard()) return;
    std::deque<_Block3> queue;
    model.planDeal(record, queue);
    // Each tile has its own allocation, so the pointer given to the board stays good when the
    // vector reallocates.
    std::vector<std::unique_ptr<BoardTile>> tiles;
    for (const _Block3& b : queue) {
        if (!model.chkBoardIn(0, b.y, b.x) || model.at(b.y, b.x)) continue;
        tiles.emplace_back(new BoardTile());
        tiles.back()->kind = b.value - 1;
        tiles.back()->setPos(0, b.y, b.x);
        model.setAt(b.y, b.x, tiles.back().get());
    }
    // Skipped entries have no tile, so the count comes from the tiles and not from the queue.
    model.remaining = static_cast<int>(tiles.size());
    model.targetPairs = record.targetPairs;
    for (size_t n = 0; n < model.cellTypes.size(); ++n)
        if (model.cellTypes[n] < 0) model.cellTypes[n] = 0;
    model.procShuffle(false);
    int r1, c1, r2, c2;
    model.findHint(&r1, &c1, &r2, &c2);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // The last byte picks the record; the rest is the file.
    const int index = static_cast<int>(data[size - 1] % 8) - 1;
    // The seed depends on the input's length alone, so a repeated input starts from the same seed.
    tnutils::srand(static_cast<unsigned>(size));
    mahjong(data, size - 1, index);
    shisen(data, size - 1, index);
    return 0;
}
