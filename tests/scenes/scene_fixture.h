// The manager on a fresh world for the scene tests: the commands that reached the Java side's
// game-services entry, a running screen to switch from, and scene switches through the one
// loading layer.
#pragma once

#include <gtest/gtest.h>
#include <json/json.h>

#include <algorithm>
#include <list>
#include <string>
#include <vector>

#include "../core/core_fixture.h"
#include "../core/message_recorder.h"
#include "bridge/PhotonManager.h"
#include "core/LoadingLayer.h"
#include "engine/engine.h"
#include "foundation/TnLayer.h"
#include "javabridge/JavaSide.h"
#include "scenes/mahjong/PlayScene_mh.h"
#include "scenes/shisen/PlayScene.h"

namespace scenetest {

class SceneTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        resetSelection();
        start();
        engine::FileService::getInstance()->addSearchPath("gfx/game/small");
        engine::FileService::getInstance()->addSearchPath("gfx/game/en");
        manager->loadResource(0);
        javabridge::JavaSide::instance().define(
            javabridge::kAppActivityClass, "tnPlayGameMessage", "(Ljava/lang/String;)Ljava/lang/String;",
            [this](const javabridge::Args& args) -> javabridge::JValue {
                Json::Value v;
                Json::Reader().parse(*std::get<std::optional<std::string>>(args[0]), v);
                commands.push_back(v);
                return std::optional<std::string>("{\"ret_code\":\"0\"}");
            });
        javabridge::JavaSide::instance().clearCalls();
    }

    void TearDown() override {
        world->run(engine::Scene::create());  // the scenes of the test go while the manager lives
        world->step(2);
        CoreTest::TearDown();
        PhotonManager::closeInstance();
        resetSelection();
    }

    static void resetSelection() {
        PlayScene_mh::m_gamemode = PlayScene_mh::m_stageIdx = PlayScene_mh::m_levelIdx = 0;
        PlayScene_mh::m_bMultiAiPlayer = false;
        PlayScene::m_gamemode = PlayScene::m_stageIdx = PlayScene::m_levelIdx = 0;
        PlayScene::m_bMultiAiPlayer = false;
    }

    // A plain screen running, to switch from.
    TnLayer* runScreen() {
        engine::Scene* scene = engine::Scene::create();
        TnLayer* s = TnLayer::create();
        scene->addChild(s);
        world->run(scene);
        return s;
    }

    // Switches from `from` to `target` through the loading layer and lets the fade finish.
    template <class T>
    T* switchTo(TnLayer* from, int target) {
        manager->m_loadingLayer->loadScene(from, target);
        world->advance(2.f);
        return world->runningLayer<T>();
    }

    int listed(const void* listener) const {
        const std::list<TnPlayGameListener*>* list = manager->m_gameListenerList;
        return static_cast<int>(std::count_if(list->begin(), list->end(),
                                              [&](TnPlayGameListener* l) { return l == listener; }));
    }

    static size_t javaCalls(const char* method) { return javabridge::JavaSide::instance().callsTo(method).size(); }

    static Json::Value command(const char* cmd) {
        Json::Value c(Json::objectValue);
        c["cmd"] = cmd;
        return c;
    }

    std::vector<Json::Value> commands;  // what reached the Java side, in order
};

}  // namespace scenetest
