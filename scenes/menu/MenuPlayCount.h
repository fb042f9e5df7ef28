#pragma once
// The shared play counter of both games (Shisen-sho app data (2, 14)) and its analytics
// milestones.

namespace menuplay {

// The milestone reached when the counter stood at v before the play, or null.
inline const char* milestoneName(int v) {
    switch (v) {
        case 9: return "Play_10";
        case 29: return "Play_30";
        case 49: return "Play_50";
        case 69: return "Play_70";
        case 99: return "Play_100";
        case 249: return "Play_250";
        default: return nullptr;
    }
}

// Counts one play and reports a milestone to both analytics channels.
void countPlay();

}  // namespace menuplay
