/*
 * Lets a test run whole games by stepping StageSolver by hand and reading what it leaves behind.
 * SsAssets comes first: it points the file service at a temporary root, where writeFile puts the
 * layouts to load. SsGame then registers the services, sets the static fields of PlayScene, and
 * builds the scene and the solver. From there frame() drives the solver, which calls back into the
 * scene and the services; their call log, event list and key-value store are what the tests
 * compare. The services pointer and the PlayScene fields are global, so two SsGame objects must
 * not overlap in time.
 */
#pragma once
// A stand-in Shisen-sho play scene and save/manager services for driving the engine without
// the screen: it records what the engine asks of the scene and plays the scene's few duties in
// the game flow (the start count-down, the answer to the end message against the computer).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "board/BlockData.h"
#include "board/GameServices.h"
#include "board/StageData.h"
#include "board/StageSolver.h"
#include "board/StageSolverAI.h"
#include "engine/engine.h"
#include "engine/Skeleton.h"
#include "foundation/tnutils.h"
#include "scenes/shisen/PlayScene.h"
#include "ss_stage_file.h"

// One logged scene call. The overrides leave float arguments out, so args can be compared exactly.
struct SsCall {
    std::string what;
    std::vector<int> args;
};

// Most overrides just log. Three also act on the solver: showStart and showArcadeReset start the
// game, and sendMsg_GameEnd_Wait answers the end message when the opponent is the computer.
class SsStandInScene : public PlayScene {
public:
    std::vector<SsCall> calls;
    // While this is false the two start overlays do nothing, and a test has to call startGame
    // itself.
    bool autoStart = true;

    void log(const std::string& w, std::vector<int> a = {}) { calls.push_back({w, std::move(a)}); }
    int count(const std::string& w) const {
        int n = 0;
        for (auto& c : calls) n += c.what == w;
        return n;
    }
    // Arguments must agree in number, order and value: {3} does not match a logged {3, 0}, and {}
    // matches a call logged without arguments.
    bool has(const std::string& w, std::vector<int> a) const {
        for (auto& c : calls)
            if (c.what == w && c.args == a) return true;
        return false;
    }

    void showEffectLayer(int t, int k) override { log("showEffectLayer", {t, k}); }
    void hideEffectLayer(float) override { log("hideEffectLayer"); }
    void hideOppWaitEffect(float) override { log("hideOppWaitEffect"); }
    void refreshUi() override { log("refreshUi"); }
    // The game starts on the first call that finds stateTime at 3 s or more; earlier calls have no
    // effect. At 60 frames a second that is about 180 frames, which frame limits in the tests must
    // allow for.
    void showStart(float) override {
        if (autoStart && m_solver->stateTime >= 3.0f) m_solver->startGame();
    }
    void showArcadeReset(float) override {
        if (autoStart && m_solver->stateTime >= 0.1f) m_solver->startGame();
    }
    void resetStarPos_Stage() override { log("resetStarPos_Stage"); }
    void checkReview() override { log("checkReview"); }
    // The flag and the first three integers are dropped. The logged order is rem, f, c, r, action,
    // with the column before the row, unlike the two sprite removals below.
    void sendMsg_TurnEnd(bool, int, int, int rem, int f, int c, int r, int action) override {
        log("sendMsg_TurnEnd", {rem, f, c, r, action});
    }
    // Against the computer nobody else can answer, so the solver's own win and draw go straight
    // back to it inside this call. Otherwise the solver stays in its wait until the test calls
    // endGameBattleForced.
    void sendMsg_GameEnd_Wait(int result) override {
        log("sendMsg_GameEnd_Wait", {result});
        if (m_bMultiAiPlayer) m_solver->endGameBattleForced(m_solver->win, m_solver->draw);
    }
    void removeOppBlockSprite(int f, int r, int c) override { log("removeOppBlockSprite", {f, r, c}); }
    void removeMultiMyBlockSprite(int f, int r, int c) override { log("removeMultiMyBlockSprite", {f, r, c}); }
    void sendLeaderBoardScore_SingleClear() override { log("lbSingleClear"); }
    void sendLeaderBoardScore_ArcadeScore() override { log("lbArcade"); }
    void sendLeaderBoardScore_MultiWin() override { log("lbMultiWin"); }
    void sendSingleAchievement() override { log("achSingle"); }
};

// Keeps the saved values in one string-keyed map, so a test can preset a value before the game and
// read it back afterwards through the same key.
class SsFakeServices : public GameServices {
public:
    std::map<std::string, long long> store;
    std::vector<std::string> events;  // sounds and saves in call order
    // Both counts may exceed what a test's file really holds; tests that depend on wrapping or on
    // the last stage set them after building SsGame and before the layout is loaded.
    int stageFileCount = 1000;
    int stageCount = 1000;
    // Stays at -1 until the engine reports a loop, so "not reported" differs from loop 0.
    int stageLoop = -1;
    int saves = 0;
    // Off by default: skeleton effects (selection glow, bursts, hints, guides, missiles) are
    // built from the shipped "spine/ui" files only when a test asks for them.
    bool withEffects = false;
    // Built on the first request with effects on and shared by the nodes created after it. The
    // loader is made from the atlas and the data is read through the loader.
    engine::skel::Atlas* atlas = nullptr;
    engine::skel::AttachmentLoader* loader = nullptr;
    engine::skel::SkeletonData* data = nullptr;

    // Releases in the reverse order of creation, because the data was read through the loader and
    // the loader was made from the atlas.
    ~SsFakeServices() override {
        // Disposal waits for the last node that holds the data.
        if (data) engine::skel::SkeletonData::dispose(data);
        if (loader) engine::skel::AttachmentLoader::dispose(loader);
        if (atlas) engine::skel::Atlas::dispose(atlas);
    }
    // Once data is loaded, later calls get a new node over that same data whatever paths they
    // pass. If the read fails, data stays null and the next call tries again with the atlas and
    // loader it already has.
    engine::skel::SkeletonNode* createWithFile(const std::string& json, const std::string& atlasPath,
                                               float) override {
        using namespace engine::skel;
        // With effects off the engine gets null for its effect nodes, which is how most of the
        // tests run.
        if (!withEffects) return nullptr;
        if (!data) {
            if (!atlas) atlas = Atlas::createFromFile(atlasPath);
            if (!atlas) return nullptr;
            if (!loader) loader = AttachmentLoader::create(atlas);
            SkeletonJson* reader = SkeletonJson::create(loader);
            data = reader ? reader->readFile(json) : nullptr;
            SkeletonJson::dispose(reader);
        }
        return data ? SkeletonNode::createWithData(data) : nullptr;
    }

    // Unused indices become 0, so key("app", 0, 4) and key("app", 0, 4, 0) both name "app/0/4/0".
    // Fixture and tests must build their keys here to meet in the same slot.
    static std::string key(const char* k, int a = 0, int b = 0, int c = 0) {
        char buf[96];
        std::snprintf(buf, sizeof(buf), "%s/%d/%d/%d", k, a, b, c);
        return buf;
    }
    // An unset key reads as 0 and is not inserted, so a test cannot tell a stored 0 from a value
    // that was not written.
    long long get(const std::string& k) const {
        auto it = store.find(k);
        return it == store.end() ? 0 : it->second;
    }
    int countEvent(const std::string& e) const {
        int n = 0;
        for (auto& x : events) n += x == e;
        return n;
    }

    // The "sound:" prefix keeps sounds apart from the "save" and "sendMyWinLose" entries of the
    // same list; countEvent needs the prefix too.
    unsigned playSoundEffect(const char* k) override {
        events.push_back(std::string("sound:") + k);
        return 1;
    }
    int getStageFileCount() override { return stageFileCount; }
    int getStageCount() override { return stageCount; }
    void setStageLoop(int l) override { stageLoop = l; }
    bool getTutorEnd(int i) override { return get(key("tutor", i)) != 0; }
    void setTutorEnd(int i, bool d, bool) override { store[key("tutor", i)] = d; }
    bool getReviewOk() override { return get("reviewok") != 0; }
    int getReviewPlayCnt() override { return static_cast<int>(get("reviewplay")); }
    void setReviewPlayCnt(int n) override { store["reviewplay"] = n; }
    void sendMyWinLose() override { events.push_back("sendMyWinLose"); }
    void saveSaveData() override {
        ++saves;
        events.push_back("save");
    }
    // Adds to its own key, starting from 0, while setWin below overwrites the separate key "win".
    void addMyInfoWin(int n) override { store["myinfo.win"] += n; }
    void addMyInfoLose(int n) override { store["myinfo.lose"] += n; }
    float getAppData(int m, int s) override { return static_cast<float>(get(key("app", m, s))); }
    // The fraction is cut off, 2.9 being stored as 2; that is enough for the whole item and clear
    // counts used here.
    void setAppData(int m, int s, float v) override { store[key("app", m, s)] = static_cast<long long>(v); }
    long long getSingleStageScore(int m, int l, int s) override { return get(key("score", m, l, s)); }
    void setSingleStageScore(int m, int l, int s, long long v) override { store[key("score", m, l, s)] = v; }
    int getSingleStageStarPoint(int m, int l, int s) override { return static_cast<int>(get(key("stars", m, l, s))); }
    void setSingleStageStarPoint(int m, int l, int s, int v) override { store[key("stars", m, l, s)] = v; }
    bool getSingleStageCleared(int m, int l, int s) override { return get(key("cleared", m, l, s)) != 0; }
    void setSingleStageCleared(int m, int l, int s, int v) override { store[key("cleared", m, l, s)] = v; }
    // The value is stored as passed under "open"; the tests expect 1 there once the next stage has
    // been opened.
    void setSingleStageLocked(int m, int l, int s, int v) override { store[key("open", m, l, s)] = v; }
    int getSingleStagePlayCnt(int m, int l, int s) override { return static_cast<int>(get(key("plays", m, l, s))); }
    void setSingleStagePlayCnt(int m, int l, int s, int v) override { store[key("plays", m, l, s)] = v; }
    int getQuestIndex(int m, int l) override { return static_cast<int>(get(key("quest", m, l))); }
    void setQuestIndex(int m, int l, int v) override { store[key("quest", m, l)] = v; }
    int getWin() override { return static_cast<int>(get("win")); }
    void setWin(int v) override { store["win"] = v; }
    int getLose() override { return static_cast<int>(get("lose")); }
    void setLose(int v) override { store["lose"] = v; }
};

// One inner layout: W x H cell bytes as a string of '0', '1', '2'.
struct SsLayout {
    // Nothing checks these against cells: a 4 by 2 layout needs exactly eight characters.
    int w, h, kinds, target;
    std::string cells;
};

// Writes stage-file containers into a temporary asset root; the real asset tree stays on the
// search path for the tile sheets.
class SsAssets {
public:
    std::string root;

    SsAssets() {
        // mkdtemp replaces the six X characters in place, so this must be a writable array and not
        // a literal.
        char tmpl[] = "/tmp/ss_engine_XXXXXX";
        root = mkdtemp(tmpl);
        std::string raw = root + "/raw";
        mkdir(raw.c_str(), 0755);
        engine::FileService::resetForTests();
        engine::FileService* fs = engine::FileService::getInstance();
        fs->setAssetRoot(root);
        // Without the variable, the tests must run from the directory that holds "assets".
        const char* src = std::getenv("GAME_SOURCE_DIR");
        std::string assets = std::string(src ? src : ".") + "/assets";
        fs->addSearchPath(assets + "/gfx/game/small");
        fs->addSearchPath(assets);
        // The sheet is named relative to the asset folder, so it can be added only after the
        // search paths are in place.
        engine::SpriteFrameCache::getInstance()->addSheet("card/card2/card.plist");
    }
    ~SsAssets() {
        std::string cmd = "rm -rf '" + root + "'";
        // The empty branch merely consumes the result; a directory that could not be removed does
        // not fail the test.
        if (std::system(cmd.c_str()) != 0) {
        }
    }

    void writeFile(const char* name, const std::vector<SsLayout>& records) {
        std::vector<SsFileRecord> recs;
        for (const SsLayout& r : records) {
            std::vector<uint8_t> cells;
            for (char ch : r.cells) cells.push_back(static_cast<uint8_t>(ch - '0'));
            // The size is read before the push, so records are numbered 0, 1, 2 in the order
            // given; tests compare these numbers with stageData->stageId.
            recs.push_back({static_cast<int>(recs.size()), r.w, r.h, r.kinds, r.target, 0, 0, cells});
        }
        const std::vector<uint8_t> out = ssStageFile(recs);
        std::string path = root + "/raw/" + name;
        FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(out.data(), 1, out.size(), f);
        std::fclose(f);
    }
};

// One engine with its stand-in scene and services.
class SsGame {
public:
    SsFakeServices services;
    SsStandInScene* scene;
    StageSolver* solver;

    // The services and the mode, stage and level come before the scene and the solver, which may
    // ask for them while being built. withEffects must be set this early too, since the guide
    // nodes already exist when the StageSolver constructor returns.
    SsGame(int mode, int stageIdx, bool ai = false, bool effects = false) {
        services.withEffects = effects;
        setGameServices(&services);
        PlayScene::m_gamemode = mode;
        PlayScene::m_stageIdx = stageIdx;
        PlayScene::m_levelIdx = 0;
        PlayScene::m_bMultiAiPlayer = ai;
        scene = new SsStandInScene();
        scene->init();
        scene->m_tileLayer = engine::Node::create();
        scene->m_effectFollowLayer = engine::Node::create();
        scene->m_itemUseLayer = engine::Node::create();
        scene->m_itemUseLayer2 = engine::Node::create();
        scene->m_hudLayer = engine::Node::create();
        scene->m_versusHud = engine::Node::create();
        for (auto*& m : scene->m_itemIndicator) m = engine::Node::create();
        // The list copies the pointers, so it must come after the layers are created. Adding them
        // to the scene gives them an owner before frame() first drains the autorelease pool.
        for (engine::Node* n : {scene->m_tileLayer, scene->m_effectFollowLayer, scene->m_itemUseLayer,
                                scene->m_itemUseLayer2, scene->m_hudLayer, scene->m_versusHud})
            scene->addChild(n);
        for (auto* m : scene->m_itemIndicator) scene->addChild(m);
        solver = new StageSolver(scene);
        scene->m_solver = solver;
    }
    // The pool is drained while the services are still registered, so late destructors can reach
    // them. The services member is destroyed after this body, hence its skeleton data goes after
    // the nodes released here.
    ~SsGame() {
        scene->release();  // releases the engine too
        engine::AutoreleasePool::drainAll();
        setGameServices(nullptr);
    }

    // Steps the solver alone, not the engine's scheduler; a test that wants skeleton animations to
    // advance must update the scheduler itself.
    void frame(float dt = 1.0f / 60.0f) {
        solver->onTimer(dt);
        engine::AutoreleasePool::drainAll();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    // Tests pred before each frame and once more after the last. A condition that already holds
    // costs no frame, and max = 61 allows 61 frames; the default of 6000 is 100 s of game time.
    template <class F>
    bool until(F pred, int max = 6000) {
        for (int i = 0; i < max; ++i) {
            if (pred()) return true;
            frame();
        }
        return pred();
    }

    // Gives the count-down and the deal up to 600 frames, or 10 s. The outcome is not returned, so
    // a caller that depends on play must check the state.
    void startToPlay() {
        solver->initGame();
        solver->resetGame();
        solver->changeState(StageSolver::kReady);
        until([this] { return solver->state == StageSolver::kPlay; }, 600);
    }

    // False for a missing tile. True does not mean that something was selected: a tap on a tile
    // that cannot be selected may still return true.
    bool tap(BlockData* t) { return t && t->OnClick_block(nullptr, nullptr, CLICK_EVENT_ENDED, 0, true); }
    BlockData* tile(int r, int c) const { return solver->tileAt(r, c); }

    // Taps a removable pair; false when the board has none.
    bool tapAPair() {
        solver->checkBlockState();
        if (solver->pairList.empty()) return false;
        // A copy, because the taps below may change the list. Both tiles are also looked up before
        // the first tap; tile() takes the row first, hence y before x.
        auto p = solver->pairList.front();
        BlockData* a = tile(p.y1, p.x1);
        BlockData* b = tile(p.y2, p.x2);
        return tap(a) && tap(b);
    }
};
