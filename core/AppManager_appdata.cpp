// App data defaults (the fresh progress), stage-clear rewards, tutorial flags and the first
// save of a launch.
#include <string>
#include <utility>
#include <vector>

#include "core/AppManager.h"
#include "core/PlayerDataInfo.h"
#include "core/SaveData.h"
#include "core/SaveData_mh.h"
#include "core/SaveInfoData_mh.h"
#include "foundation/UUID.h"

namespace {

// Builds the starting progress of both games, works out what a cleared stage earns, and keeps each
// tutorial flag in two copies. firstSave looks at the launch count and the load results to decide
// which model to reset, then writes it out. The reset functions only fill memory, so their caller
// has to save. Each reset deletes the old model object, so a pointer taken from m_saveData_mh or
// m_saveData earlier must not be used afterwards. The two tables give how many cells of groups 0
// to 3 a reset clears.
const int kMahjongRanges[4] = {12, 6, 24, 11};
const int kShisenRanges[4] = {11, 2, 24, 11};

// Every stage of every mode closed, then stage 0 of each mode open.
void openFirstStages(SaveDataBase* model) {
    for (int m = 0; m < SaveDataBase::kModeCount; ++m) {
        for (int l = 0; l < SaveDataBase::levelCountOf(m); ++l) {
            // The last argument is the open state: 0 closes and 1 opens, whatever the setter's
            // name suggests. Closing must come first, or stage 0 would be shut again.
            for (int s = 0, n = model->stageCountOf(m); s < n; ++s) model->setSingleStageLocked(m, l, s, 0);
            model->setSingleStageLocked(m, l, 0, 1);
        }
    }
}

}  // namespace

// ---------------------------------------------------------------- stage-clear rewards

int AppManager::getKIndofClearItemStage(int game, int stage) {
    if (game != 0 && game != 1) return 0;
    // The largest divisor is tested first because the multiples overlap: stage 210 divides by 70,
    // 30 and 10 and must give 3. Stage 60 gives 2, stage 20 gives 1, stage 25 gives 0.
    if (stage % 70 == 0) return 3;
    if (stage % 30 == 0) return 2;
    if (stage % 10 == 0) return 1;
    return 0;
}

void AppManager::getStageClearItemRewardKindCount(int game, int stage, std::vector<std::pair<int, int>>& pairs) {
    // Pairs are appended to whatever the vector already holds. The divisor order matches
    // getKIndofClearItemStage, so a stage for which that returns 0 adds nothing here.
    if (game == 0) {
        if (stage % 70 == 0) {
            pairs.emplace_back(0, 1);
            pairs.emplace_back(1, 1);
            pairs.emplace_back(2, 1);
        } else if (stage % 30 == 0) {
            // Only multiples of 30 that are not multiples of 70 get here, so the limits fall
            // between stages: 1350 is the last to earn (2, 2), and 1380 the first to earn the next
            // set.
            if (stage <= 1379) {
                pairs.emplace_back(2, 2);
            } else if (stage <= 2429) {
                pairs.emplace_back(0, 1);
                pairs.emplace_back(1, 1);
            } else if (stage <= 3419) {
                pairs.emplace_back(0, 1);
                pairs.emplace_back(2, 1);
            } else {
                pairs.emplace_back(0, 1);
                pairs.emplace_back(1, 2);
            }
        } else if (stage % 10 == 0) {
            // Multiples of 30 and 70 are already gone, so 2600 is the last stage with (1, 2).
            // Stage 2610 took the branch above, which makes 2620 the first with the two single
            // pairs.
            if (stage <= 1209) {
                pairs.emplace_back(1, 1);
            } else if (stage <= 2109) {
                pairs.emplace_back(2, 1);
            } else if (stage <= 2609) {
                pairs.emplace_back(1, 2);
            } else {
                pairs.emplace_back(1, 1);
                pairs.emplace_back(2, 1);
            }
        }
    } else if (game == 1) {
        if (stage % 70 == 0) {
            pairs.emplace_back(0, 1);
            pairs.emplace_back(1, 1);
        } else if (stage % 30 == 0) {
            pairs.emplace_back(0, 1);
        } else if (stage % 10 == 0) {
            pairs.emplace_back(1, 1);
        }
    }
}

// ---------------------------------------------------------------- tutorial flags

void AppManager::setTutorEnd_mh(int n, bool done, bool save) {
    setTutorLocalEnd_mh(n, done);
    m_saveData_mh->setAppData(1, n, done ? 1.f : 0.f);
    // Without save the change stays in memory until something else saves; getTutorEnd_mh relies on
    // this to repair a flag without a write and a sync.
    if (save) {
        saveSaveData();
        syncSavedGameData();
    }
}

bool AppManager::getTutorEnd_mh(int n) {
    bool local = getTutorLocalEnd_mh(n);
    bool saved = static_cast<int>(m_saveData_mh->getAppData(1, n)) == 1;
    if (!local && !saved) return false;
    // One copy is enough to count as finished. When they differ, the missing one is set to true,
    // never the other way round.
    if (local != saved) setTutorEnd_mh(n, true, false);
    return true;
}

void AppManager::setTutorEnd(int n, bool done, bool save) {
    setTutorLocalEnd(n, done);
    m_saveData->setAppDataInt(1, n, done ? 1 : 0);
    if (save) {
        saveSaveData();
        syncSavedGameData();
    }
}

bool AppManager::getTutorEnd(int n) {
    bool local = getTutorLocalEnd(n);
    // Only the exact value 1 counts as finished; the repair below works as in getTutorEnd_mh.
    bool saved = m_saveData->getAppDataInt(1, n) == 1;
    if (!local && !saved) return false;
    if (local != saved) setTutorEnd(n, true, false);
    return true;
}

// ---------------------------------------------------------------- fresh progress

void AppManager::initSaveData() {
    initSaveData_mh();
    initSaveData_sc();
}

void AppManager::initSaveData_mh() {
    delete m_saveData_mh;
    m_saveData_mh = new SaveData_mh();
    SaveData_mh* mh = m_saveData_mh;
    // The player record mirrors the model's counts, so it is refreshed here to avoid showing
    // results of the deleted progress.
    if (m_myInfo != nullptr) {
        m_myInfo->m_win = mh->getWin();
        m_myInfo->m_draw = mh->getDraw();
        m_myInfo->m_lose = mh->getLose();
    }
    // m_userIndex must already be valid; firstSave sets it before it calls this function.
    mh->setSaveName(m_saveInfoData->getUserName(m_userIndex));
    mh->setSaveSvrNameOn(false);
    // Clears everything first; the non-zero starting values below would be lost if they were set
    // before this loop.
    for (int m = 0; m < 4; ++m)
        for (int s = 0; s < kMahjongRanges[m]; ++s) mh->setAppData(m, s, 0.f);
    // This is the cell that addWholeGold and onPurchasedEnd treat as gold.
    mh->setAppData(0, 1, 100.f);
    for (int s = 3; s <= 7; ++s) mh->setAppData(0, s, 3.f);
    mh->setAppData(2, 6, 1.f);
    for (int n = 0; n <= 5; ++n) {
        // The local copy has to be cleared too, or getTutorEnd_mh would find it still true and set
        // the saved flag again.
        setTutorLocalEnd_mh(n, false);
        mh->setAppData(1, n, 0.f);
    }
    openFirstStages(mh);
}

void AppManager::initSaveData_sc() {
    delete m_saveData;
    m_saveData = new SaveData();
    SaveData* sc = m_saveData;
    sc->setSaveName("local");
    sc->setSaveSvrNameOn(false);
    for (int m = 0; m < 4; ++m) {
        for (int s = 0; s < kShisenRanges[m]; ++s) {
            if (m == 0 && s == 1) continue;  // no gold cell in this table
            sc->setAppDataInt(m, s, 0);
        }
    }
    for (int s = 3; s <= 6; ++s) sc->setAppDataInt(0, s, 3);
    for (int s = 1; s <= 4; ++s) sc->setAppDataInt(2, s, 1);
    sc->setAppDataInt(2, 5, 1);
    for (int n = 0; n <= 1; ++n) {
        setTutorLocalEnd(n, false);
        sc->setAppDataInt(1, n, 0);
    }
    openFirstStages(sc);
}

// ---------------------------------------------------------------- first save of a launch

void AppManager::firstSave() {
    if (getPlayCnt() == 1) {
        char id[64] = {0};
        M_Create_UUID(id);
        std::string text(id);
        // Keeps the last 16 characters: a text of 36 is cut to the part from index 20 on.
        if (text.size() > 16) text = text.substr(text.size() - 16);
        setUUID(text);
        setStageOpenOn(true);
        // A launch counter lost with a damaged settings file also lands here: the user list
        // and the progress the start-up load could read stay as they are, only what it could
        // not read starts fresh.
        if (!m_bSaveInfoLoaded) {
            m_saveInfoData->setUserIndexName(0, "local");
            m_saveInfoData->setAppData(0, 0, 1.f);
            m_saveInfoData->setAppData(0, 1, 0.f);
            // Set before the progress is reset below, because initSaveData_mh looks up the save
            // name by this index.
            m_userIndex = static_cast<int>(m_saveInfoData->getAppData(0, 1));
            m_userName = m_saveInfoData->getUserName(m_userIndex);
            saveSaveDataInfo();
        }
        if (!m_bSaveDataLoaded_mh || !m_bSaveDataLoaded) {
            // Each game is reset only if its own load failed, and one save afterwards covers both.
            if (!m_bSaveDataLoaded_mh) initSaveData_mh();
            if (!m_bSaveDataLoaded) initSaveData_sc();
            saveSaveData();
        }
        return;
    }
    // A later launch without a readable progress of the current user: fresh Mahjong progress
    // only, so that the shared Shisen-sho progress survives.
    if (!loadSaveData()) {
        initSaveData_mh();
        saveSaveData();
    }
}
