/*
 * Raises the shared play counter in the progress data and reports the plays that reach a
 * milestone.
 */
#include "core/PlayCount.h"

#include <climits>

#include "bridge/JavaCalls.h"
#include "core/AppManager.h"
#include "core/SaveData.h"

// Compares with the count before the play, so the cases sit one below the names: 9 means the tenth
// play is being counted.
const char* playMilestoneEvent(int countBefore) {
    switch (countBefore) {
    case 9: return "Play_10";
    case 29: return "Play_30";
    case 49: return "Play_50";
    case 69: return "Play_70";
    case 99: return "Play_100";
    case 249: return "Play_250";
    default: return nullptr;
    }
}

int countPlay(AppManager* manager) {
    if (manager == nullptr || manager->m_saveData == nullptr) return -1;
    const int before = manager->m_saveData->getAppDataInt(2, 14);
    // A counter read from a damaged save stays at the top instead of wrapping.
    manager->m_saveData->setAppDataInt(2, 14, before < INT_MAX ? before + 1 : before);
    // Tested with the old value, while the event carries the new one: before = 29 sends "Play_30"
    // with 30.
    if (const char* event = playMilestoneEvent(before)) {
        manager->sendAnalytics_Play(event, before + 1);
        sendAnalyticsFacebook(event, "custom");
    }
    return before;
}
