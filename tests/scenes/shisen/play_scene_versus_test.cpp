// The Shisen-sho scene's versus sends reach a real opponent: the turn record with floor 0 and
// the engine's removed count, and the end message with a draw.
#include "../../bridge/photon_fixture.h"
#include "board/StageSolver.h"
#include "scenes/shisen/PlayScene.h"

namespace {

using phototest::parsed;

class SsVersus : public phototest::PhotonTest {
protected:
    void TearDown() override {
        PlayScene::m_gamemode = 0;
        PhotonTest::TearDown();
    }
};

TEST_F(SsVersus, TurnRecordAndEndMessageReachTheOpponent) {
    matched();
    PlayScene::m_gamemode = 1;
    world->run(PlayScene::scene());
    PlayScene* play = world->runningLayer<PlayScene>();
    ASSERT_NE(play, nullptr);
    ASSERT_NE(play->m_solver, nullptr);
    play->m_solver->removedCount = 2;

    play->sendMsg_TurnEnd(true, 0, 0, 98, 5, 13, 9, 0);
    play->sendMsg_GameEnd_Wait(2);
    ASSERT_TRUE(until([&] { return peer->received().size() >= 3; }));
    const std::vector<uint8_t> expected = {'k',  'w', 'p',  'z',  0,    0,    0x03, 0xEC,
                                           0x00, 98,  0x00, 0x00, 0x02, 0x00, 13,   9};
    EXPECT_EQ(peer->received()[1].bytes, expected);
    EXPECT_EQ(parsed(peer->received()[2].text()), parsed("{\"cmd\":\"mg_end_w\",\"result\":2}"));

    world->run(engine::Scene::create());
    world->step(2);
    const int state = pm()->getState();
    EXPECT_TRUE(state == PhotonManager::STATE_LEAVING || state == PhotonManager::STATE_FINISHED) << state;
}

}  // namespace
