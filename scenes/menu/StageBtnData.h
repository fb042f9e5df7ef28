#pragma once
// The user data of one stage button on a stage map: the stage it starts. The menu allocates it
// with the button and frees it whenever it removes the button.

struct StageBtnData {
    explicit StageBtnData(int stage) : m_stageIdx(stage) {}
    int m_stageIdx;
};
