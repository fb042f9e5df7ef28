// One whole frame of the game (Director::mainLoop) on the scenes a launch reaches: the logo,
// the menu, the agreement of a Korean device and both play screens at their largest stage;
// and the host's picture of the menu and of both play screens.
// Besides Google Benchmark's mean, each run reports the median and the worst frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "board/StageSolver.h"
#include "board/StageSolver_mh.h"
#include "core/AppManager.h"
#include "core/LoadingLayer.h"
#include "engine/engine.h"
#include "host/picture/Picture.h"
#include "javabridge/Jni.h"
#include "scenes/mahjong/PlayScene_mh.h"
#include "scenes/shisen/PlayScene.h"
#include "startup/AgreeScene.h"
#include "testkit/World.h"

extern "C" void native_entry(JNIEnv* env);
extern "C" void native_exit();

namespace {

// The game keeps one manager per process, so every benchmark shares one launch (English
// device, fresh data folder) and takes the scene it measures as the launch goes on.
class Boot {
public:
    Boot() {
        testkit::WorldOptions o;
        o.assetRoot = FRAME_BENCH_ASSETS;
        m_world.reset(new testkit::World(o));
        native_entry(javabridge::Jni::env());
        if (engine::Application* app = engine::Application::getInstance()) m_ok = app->run() == 0;
    }
    bool ok() const { return m_ok; }
    // Steps on until the launch has run `frame` frames.
    void runTo(uint64_t frame) {
        while (m_world->frames() < frame) m_world->step();
    }
    std::string sceneName() const {
        engine::Scene* s = engine::Director::getInstance()->getRunningScene();
        if (!s) return "no scene";
        std::string name = s->typeNameForTests();
        for (engine::Node* c : s->getChildren()) name += "/" + c->typeNameForTests();
        return name;
    }
    testkit::World& world() { return *m_world; }

private:
    std::unique_ptr<testkit::World> m_world;
    bool m_ok = false;
};

// Lives to the end of the process, as the game's manager does.
Boot& boot() {
    static Boot* b = new Boot();
    return *b;
}

void report(benchmark::State& state, std::vector<double>& micros, const std::string& label) {
    if (micros.empty()) return;
    std::sort(micros.begin(), micros.end());
    state.counters["median_us"] = micros[micros.size() / 2];
    state.counters["worst_us"] = micros.back();
    state.SetLabel(label);
}

// Frames of the scene the launch shows from frame `from` on.
void frames(benchmark::State& state, uint64_t from) {
    Boot& b = boot();
    if (!b.ok()) {
        state.SkipWithError("the launch failed");
        return;
    }
    b.runTo(from);
    const std::string label = b.sceneName();
    engine::Director* d = engine::Director::getInstance();
    std::vector<double> micros;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        d->mainLoop(1.f / 60.f);
        micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    }
    b.world().step();  // keeps the world's frame count in step with the director
    report(state, micros, label);
}

void BM_Frame_Logo(benchmark::State& state) { frames(state, 2); }
void BM_Frame_Menu(benchmark::State& state) { frames(state, 600); }

// Paints the running scene again and again (what --window and --snapshots add to a frame; a
// window at real pace needs 30 of them a second at 720 x 1280, under 33 ms each).
void paints(benchmark::State& state, const std::string& label) {
    picture::Painter painter;
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    std::vector<double> micros;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        painter.paint(scene);
        micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    }
    report(state, micros, label);
}

// The host's picture of the menu's frame.
void BM_Paint_Menu(benchmark::State& state) {
    Boot& b = boot();
    if (!b.ok()) {
        state.SkipWithError("the launch failed");
        return;
    }
    b.runTo(600);
    paints(state, b.sceneName());
}

// The agreement screen a Korean device sees first, run in place of the menu.
void BM_Frame_Agreement(benchmark::State& state) {
    Boot& b = boot();
    if (!b.ok()) {
        state.SkipWithError("the launch failed");
        return;
    }
    b.runTo(600);
    engine::Director::getInstance()->replaceScene(AgreeScene::scene());
    b.world().step(2);
    frames(state, 0);
}

template <class T>
T* runningLayer() {
    engine::Scene* s = engine::Director::getInstance()->getRunningScene();
    if (!s) return nullptr;
    for (engine::Node* c : s->getChildren())
        if (T* t = dynamic_cast<T*>(c)) return t;
    return nullptr;
}

// A play screen at the last stage of its map, brought by the loading layer from the menu as the
// menu's stage button does, in play; a screen already in play is taken as it is. "" when it is in
// play, else the reason.
template <class Scene, class Solver>
std::string reachPlay(int target, Scene*& scene) {
    Boot& b = boot();
    if (!b.ok()) return "the launch failed";
    scene = runningLayer<Scene>();
    if (scene && scene->m_solver && scene->m_solver->state == Solver::kPlay) return "";
    b.runTo(600);
    AppManager* app = AppManager::peekAppManager();
    TnLayer* from = runningLayer<TnLayer>();
    if (!app || !from) return "no screen to start the game from";
    const int stages = target == LOADING_PLAY_MH ? app->m_stageCount_mh : app->m_stageCount;
    Scene::m_gamemode = 0;
    Scene::m_levelIdx = 0;
    Scene::m_stageIdx = stages > 0 ? stages - 1 : 0;
    Scene::m_bMultiAiPlayer = false;
    app->m_loadingLayer->loadScene(from, target);
    scene = nullptr;
    for (int i = 0; i < 1200; ++i) {
        b.world().step();
        scene = runningLayer<Scene>();
        if (scene && scene->m_solver && scene->m_solver->state == Solver::kPlay) break;
        // The tutorial and the count-down are the screen's; the back key skips a tutorial.
        if (scene && scene->m_solver && scene->m_tutorialLayer && scene->m_tutorialLayer->isVisible() && i % 60 == 59)
            b.world().back();
    }
    if (!scene || !scene->m_solver || scene->m_solver->state != Solver::kPlay) return "the play screen did not reach play";
    return "";
}

template <class Scene>
std::string playLabel(Scene* scene) {
    return boot().sceneName() + " stage " + std::to_string(Scene::m_stageIdx + 1) + ", " +
           std::to_string(scene->m_solver->remaining) + " tiles";
}

template <class Scene, class Solver>
void playFrames(benchmark::State& state, int target) {
    Scene* scene = nullptr;
    const std::string why = reachPlay<Scene, Solver>(target, scene);
    if (!why.empty()) {
        state.SkipWithError(why.c_str());
        return;
    }
    frames(state, 0);
    state.SetLabel(playLabel(scene));
}

template <class Scene, class Solver>
void playPaints(benchmark::State& state, int target) {
    Scene* scene = nullptr;
    const std::string why = reachPlay<Scene, Solver>(target, scene);
    if (!why.empty()) {
        state.SkipWithError(why.c_str());
        return;
    }
    paints(state, playLabel(scene));
}

void BM_Frame_Play_Mahjong(benchmark::State& state) {
    playFrames<PlayScene_mh, StageSolver_mh>(state, LOADING_PLAY_MH);
}
void BM_Paint_Play_Mahjong(benchmark::State& state) {
    playPaints<PlayScene_mh, StageSolver_mh>(state, LOADING_PLAY_MH);
}
void BM_Frame_Play_Shisen(benchmark::State& state) { playFrames<PlayScene, StageSolver>(state, LOADING_PLAY); }
void BM_Paint_Play_Shisen(benchmark::State& state) { playPaints<PlayScene, StageSolver>(state, LOADING_PLAY); }

// The logo stays about 3.5 s (210 frames); the other scenes hold still.
BENCHMARK(BM_Frame_Logo)->Iterations(180)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Frame_Menu)->Iterations(600)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Paint_Menu)->Iterations(60)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Frame_Play_Mahjong)->Iterations(600)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Paint_Play_Mahjong)->Iterations(60)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Frame_Play_Shisen)->Iterations(600)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Paint_Play_Shisen)->Iterations(60)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Frame_Agreement)->Iterations(600)->Unit(benchmark::kMicrosecond);

}  // namespace
