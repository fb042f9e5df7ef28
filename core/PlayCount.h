// Counting a play: the play counter both games share (Shisen-sho progress app data (2, 14))
// and the analytics events of its milestones.
#pragma once

class AppManager;

// The milestone event reached by a play counted while the counter stands at `countBefore`:
// "Play_10", "Play_30", "Play_50", "Play_70", "Play_100" or "Play_250" for 9, 29, 49, 69, 99,
// 249; nullptr otherwise.
const char* playMilestoneEvent(int countBefore);

// Adds 1 to the play counter; at a milestone sends the event to both analytics channels
// (the manager's "Play" event with the new count, and the second channel's "custom" event).
// Answers the counter before the play; -1 (nothing counted) without a manager or progress.
// Saving is left to the caller's own save.
int countPlay(AppManager* manager);
