// The Mahjong scene's versus sends reach a real opponent through the command channel and the
// realtime transport: the binary turn record and the end message; leaving the screen leaves
// the match.
#include "../../bridge/photon_fixture.h"
#include "board/StageSolver_mh.h"
#include "engine/engine.h"
#include "scenes/mahjong/PlayScene_mh.h"

namespace {

using phototest::parsed;

class MhVersus : public phototest::PhotonTest {
protected:
    void TearDown() override {
        PlayScene_mh::m_gamemode = 0;
        PhotonTest::TearDown();
    }
};

TEST_F(MhVersus, TurnRecordAndEndMessageReachTheOpponentAndLeavingEndsTheMatch) {
    matched();
    // The screen borrows frames of the start-up and menu sheets besides its own.
    engine::FileService::getInstance()->addSearchPath("gfx/game/small");
    engine::FileService::getInstance()->addSearchPath("gfx/game/en");
    for (int kind : {0, 1, 2}) {
        manager->loadResource(kind);
        ASSERT_TRUE(until([&] { return manager->checkLoadResourceEnd(); }));
    }
    PlayScene_mh::m_gamemode = 1;  // the guest: it waits for the map and sends nothing first
    world->run(PlayScene_mh::scene());
    PlayScene_mh* play = world->runningLayer<PlayScene_mh>();
    ASSERT_NE(play, nullptr);
    ASSERT_NE(play->m_solver, nullptr);
    EXPECT_EQ(play->m_solver->state, StageSolver_mh::kVersusWait);
    play->m_solver->removedCount = 513;

    play->sendMsg_TurnEnd(true, 0, 0, 300, 7, 16, 15, 1);
    play->sendMsg_GameEnd_Wait(1);
    ASSERT_TRUE(until([&] { return peer->received().size() >= 3; }));
    const std::vector<uint8_t> expected = {'k', 'w', 'p', 'z', 0, 0, 0x03, 0xEC, 0x01, 0x2C,
                                           0x01, 0x02, 0x01, 0x07, 0x10, 0x0F};
    EXPECT_EQ(peer->received()[1].bytes, expected);
    EXPECT_EQ(peer->received()[1].code, 0);
    EXPECT_EQ(parsed(peer->received()[2].text()), parsed("{\"cmd\":\"mg_end_w\",\"result\":1}"));

    // The screen goes: the versus match is left.
    world->run(engine::Scene::create());
    world->step(2);
    const int state = pm()->getState();
    EXPECT_TRUE(state == PhotonManager::STATE_LEAVING || state == PhotonManager::STATE_FINISHED) << state;
}

}  // namespace
