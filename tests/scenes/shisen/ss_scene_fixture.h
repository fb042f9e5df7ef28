// The Shisen-sho play screen opened as the game opens it: the start-up, menu and play sheets
// loaded, then the loading layer switching to the play scene; simulated time stepped frame by
// frame; sounds read from the audio log by their sound-table key.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "../scene_fixture.h"
#include "board/StageSolver.h"
#include "core/PlayerDataInfo.h"
#include "core/SaveData.h"
#include "core/SaveData_mh.h"
#include "engine/Skeleton.h"
#include "engine/engine.h"
#include "scenes/shisen/PauseLayer.h"
#include "scenes/shisen/PlayScene.h"

namespace sstest {

class SsPlayTest : public scenetest::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        for (int kind : {1, 2}) {
            manager->loadResource(kind);
            ASSERT_TRUE(world->stepUntil([&] { return manager->checkLoadResourceEnd(); }, 10.f)) << kind;
        }
    }

    void TearDown() override {
        SceneTest::TearDown();
        if (!m_spineDir.empty()) {
            std::string cmd = "rm -rf '" + m_spineDir + "'";
            if (std::system(cmd.c_str()) != 0) {
            }
        }
    }

    // The play scene through the loading layer, in a mode and stage; null when it did not open.
    PlayScene* open(int mode, int stage, bool ai = false) {
        PlayScene::m_gamemode = mode;
        PlayScene::m_stageIdx = stage;
        PlayScene::m_levelIdx = 0;
        PlayScene::m_bMultiAiPlayer = ai;
        manager->m_loadingLayer->loadScene(runScreen(), LOADING_PLAY);
        world->stepUntil([&] { return world->runningLayer<PlayScene>() != nullptr; }, 5.f);
        play = world->runningLayer<PlayScene>();
        if (play) world->stepUntil([&] { return play->isShown(); }, 2.f);
        return play;
    }

    // Both tutorials done, so stages 0 and 4 play straight away.
    void tutorialsDone() {
        manager->setTutorEnd(0, true, false);
        manager->setTutorEnd(1, true, false);
    }

    // The "start" animation lasts `seconds`: a skeleton file of that length in front of the
    // shipped one (the atlas stays the shipped one).
    void startAnimationOf(float seconds) {
        char tmpl[] = "/tmp/ss_spine_XXXXXX";
        m_spineDir = mkdtemp(tmpl);
        mkdir((m_spineDir + "/spine").c_str(), 0755);
        FILE* f = std::fopen((m_spineDir + "/spine/ui.json").c_str(), "w");
        std::fprintf(f,
                     "{\"skeleton\":{\"name\":\"ui\"},\"skins\":{\"default\":{}},\"events\":{},"
                     "\"animations\":{\"start\":{\"duration\":%g},\"stage_star\":{\"duration\":0.5}}}",
                     seconds);
        std::fclose(f);
        engine::FileService::getInstance()->addSearchPath(m_spineDir, true);
    }

    // The application's background and foreground reach the main layer as the launch's
    // application object passes them on.
    void toBackground() {
        if (TnLayer* main = manager->getMainLayer()) main->onPause();
    }
    void toForeground() {
        if (TnLayer* main = manager->getMainLayer()) main->onResume();
    }

    StageSolver* engine() const { return play ? play->m_solver : nullptr; }
    int state() const { return engine() ? engine()->state : -1; }

    // Steps until the engine plays (state 9); false after `seconds` of simulated time.
    bool untilPlaying(float seconds = 6.f) {
        return world->stepUntil([&] { return state() == StageSolver::kPlay; }, seconds);
    }

    // Sound effects played so far with the file of a sound-table key.
    int sounds(const char* key) const {
        const std::string file = soundFile(key);
        int n = 0;
        for (const engine::AudioCall& c : world->audio().effects())
            if (c.path.size() >= file.size() && c.path.compare(c.path.size() - file.size(), file.size(), file) == 0)
                ++n;
        return n;
    }
    static std::string soundFile(const char* key) {
        std::string k(key);
        for (char& ch : k) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        return "/" + k + ".wav";
    }

    engine::Node* named(const std::string& path) const { return world->find(play, path); }
    bool visible(engine::Node* n) const { return n && world->isShown(n); }

    // A tap at the centre of a node, in world coordinates.
    void tapAt(engine::Node* n) { world->tap(testkit::World::worldPos(n)); }

    int commandsNamed(const char* cmd) const {
        int n = 0;
        for (const Json::Value& c : commands) n += c["cmd"].asString() == cmd;
        return n;
    }

    PlayScene* play = nullptr;
    std::string m_spineDir;
};

}  // namespace sstest
