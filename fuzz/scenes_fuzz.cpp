// The running screens' game messages: a play scene of either game (stage, versus against a
// person or the computer, arcade), or the menu's versus lobby with its hand-over to the play
// scene, fed peer texts, turn records, room events, errors and the realtime client's callbacks
// through the transport's receive side, between simulated time, taps and keys.
//
// Input: one byte for the screen (modulo 3: Mahjong play, Shisen-sho play, the lobby), for a
// play scene the selection as scenefuzz::readSelection reads it, then the steps of
// scenefuzz::step.
#include "SceneFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    scenefuzz::Reader in(data, size);
    const int screen = in.u8() % 3;
    scenefuzz::Session s;
    if (screen == 2) {
        AppManager* m = s.manager;
        // The run's day is already counted: the lobby opens without the popup chain over it.
        m->m_bMenuChecked = true;
        s.world->run(MenuScene::scene());
        MenuScene* menu = s.world->runningLayer<MenuScene>();
        if (menu == nullptr) return 0;
        s.world->tapNode(menu->m_multiBtn);
        s.step(2);
    } else {
        scenefuzz::openPlay(s, scenefuzz::readSelection(in, screen == 1));
    }
    scenefuzz::steps(s, in);
    return 0;
}
