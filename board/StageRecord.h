#pragma once
// The stage record a board engine deals: the file by game mode and the record by stage number.
// Both games number their records alike; only what each does with an arcade record differs.

#include <cstdint>
#include <vector>

#include "board/BoardManagerServices.h"
#include "engine/FileService.h"

// The game modes as both engines number them.
enum StageRecordMode { kStageRecordStage = 0, kStageRecordVersus = 1, kStageRecordArcade = 2 };

// One game's stage files, one for each mode.
struct StageFiles {
    const char* stage;
    const char* versus;
    const char* arcade;
};

// Loads into `data` the record that stage number `stageNumber` names in `mode`. In stage mode a
// number past the stage-file count wraps into records 500-999, one loop for every 500 stages,
// and the loop is told to `services` (0 otherwise). `arcadeRecord(index)` gives the record an
// arcade game reads instead of `index`. False when the mode has no file or the file is empty or
// missing; a record the file does not hold leaves `data` as it was.
template <class Data, class ArcadeRecord>
bool loadStageRecord(BoardManagerServices& services, Data& data, int mode, int stageNumber, const StageFiles& files,
                     ArcadeRecord arcadeRecord) {
    services.setStageLoop(0);
    int i = stageNumber - 1;
    if (mode == kStageRecordStage) {
        const int F = services.getStageFileCount();
        if (F >= 0 && F < stageNumber && i >= F) {
            services.setStageLoop((i - F) / 500 + 1);
            i = (i - F) % 500 + 500;
        }
    }
    const char* path = mode == kStageRecordStage    ? files.stage
                       : mode == kStageRecordVersus ? files.versus
                       : mode == kStageRecordArcade ? files.arcade
                                                    : "";
    if (mode == kStageRecordArcade) i = arcadeRecord(i);
    if (!path || !*path) return false;
    std::vector<uint8_t> bytes = engine::FileService::getInstance()->readBytes(path);
    if (bytes.empty()) return false;
    data.setDataByte(bytes.data(), bytes.size(), i);
    return true;
}
