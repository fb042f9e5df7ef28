// The Mahjong play screen as the game opens it: the start-up, menu and tile sheets loaded, the
// play selection written, the scene opened through the loading layer. Helpers read the screen
// by node name, count the effects that were played and step the world frame by frame.
#pragma once

#include <string>

#include "../scene_fixture.h"
#include "board/StageSolver_mh.h"
#include "core/SaveData_mh.h"
#include "engine/engine.h"
#include "foundation/tnutils.h"
#include "scenes/mahjong/PauseLayer_mh.h"

namespace mhtest {

class MhSceneTest : public scenetest::SceneTest {
public:
    void SetUp() override {
        SceneTest::SetUp();
        for (int kind : {1, 2}) {
            manager->loadResource(kind);
            ASSERT_TRUE(world->stepUntil([this] { return manager->checkLoadResourceEnd(); }, 5.f)) << kind;
        }
    }

    // Opens the scene for the selection through the loading layer and waits for its enter
    // transition to finish.
    PlayScene_mh* open(int mode, int stage, bool computer = false) {
        PlayScene_mh::m_gamemode = mode;
        PlayScene_mh::m_stageIdx = stage;
        PlayScene_mh::m_levelIdx = 0;
        PlayScene_mh::m_bMultiAiPlayer = computer;
        if (mode == 1) *manager->m_bHost = true;
        manager->m_loadingLayer->loadScene(runScreen(), LOADING_PLAY_MH);
        const bool shown = world->stepUntil(
            [this] {
                PlayScene_mh* p = world->runningLayer<PlayScene_mh>();
                return p != nullptr && p->m_bEntered;
            },
            10.f);
        play = shown ? world->runningLayer<PlayScene_mh>() : nullptr;
        return play;
    }

    StageSolver_mh* solver() const { return play ? play->m_solver : nullptr; }
    AppManager* app() const { return manager; }
    // The text of a string key as the screens show it: each "|" a line break.
    std::string keyText(const char* key) const {
        std::string t = manager->getstringDataStr(key);
        tnutils::ReplaceString(t, "|", "\n");
        return t;
    }

    engine::Node* node(const std::string& name) const { return world->find(play, "**/" + name); }
    bool shown(const std::string& name) const {
        engine::Node* n = node(name);
        return n != nullptr && world->isShown(n);
    }
    std::string text(const std::string& name) const { return testkit::World::labelText(node(name)); }

    // Steps until the engine is in state s; false after `seconds` of game time.
    bool untilState(int s, float seconds = 10.f) {
        return world->stepUntil([this, s] { return solver() && solver()->state == s; }, seconds);
    }

    // Steps until the deal is done and the count-down runs (the first frame of state time).
    bool untilCountDown() {
        return world->stepUntil([this] { return solver() && solver()->state == StageSolver_mh::kReady &&
                                                solver()->stateTime > 0.f; },
                                10.f);
    }

    std::string soundFile(const char* key) const {
        engine::ValueMap& table = *manager->m_soundTable;
        auto it = table.find(key);
        return it == table.end() ? std::string() : "mfx/" + it->second.asString();
    }
    int played(const char* key) const {
        const std::string path = soundFile(key);
        int n = 0;
        for (const auto& call : world->audio().effects()) n += call.path == path;
        return n;
    }

    PlayScene_mh* play = nullptr;
};

}  // namespace mhtest
