/*
 * Lets a test run the real engine frame by frame with no screen and read afterwards what it did. A
 * game object installs the fake services, sets the scene's static mode and stage, and then joins a
 * recording scene to a real engine; this order matters because the services and statics are
 * global. Each frame drives the engine timer first and the director second, while calls to the
 * scene collect in one list and service events in another, both in call order. Saved values live
 * in one map of text keys, which tests fill beforehand and read back later. The asset object must
 * exist before a game that loads sheets or stage files.
 */
#pragma once
// A stand-in play scene and save/manager services for driving the Mahjong engine without the
// screen: it records what the engine asks of the scene and plays the scene's few duties in the
// game flow (the count-down start, the answer to the end message against the computer).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <tuple>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "board/BlockData_mh.h"
#include "board/GameServices_mh.h"
#include "board/StageData_mh.h"
#include "board/StageSolverAI_mh.h"
#include "board/StageSolver_mh.h"
#include "engine/engine.h"
#include "foundation/tnutils.h"
#include "scenes/mahjong/PlayScene_mh.h"

struct MhCall {
    std::string what;
    std::vector<int> args;
};

// Replaces the scene's outgoing calls with entries in a list. Only two overrides act on the
// engine: the count-down start and the end message against the computer.
class MhStandInScene : public PlayScene_mh {
public:
    std::vector<MhCall> calls;
    // Set to false, the count-down is still recorded but this scene no longer starts play.
    bool autoStart = true;

    void log(const std::string& w, std::vector<int> a = {}) { calls.push_back({w, std::move(a)}); }
    int count(const std::string& w) const {
        int n = 0;
        // Adds the comparison as 0 or 1, so arguments do not matter here; has() compares them too.
        for (auto& c : calls) n += c.what == w;
        return n;
    }
    bool has(const std::string& w, std::vector<int> a) const {
        for (auto& c : calls)
            if (c.what == w && c.args == a) return true;
        return false;
    }

    void showEffectLayer(int t, int k) override { log("showEffectLayer", {t, k}); }
    void hideEffectLayer(float) override { log("hideEffectLayer"); }
    void hideOppWaitEffect(float) override { log("hideOppWaitEffect"); }
    void refreshUi() override { log("refreshUi"); }
    void showStart(float) override {
        log("showStart");
        // The engine's own state clock decides: calls before 3 seconds are recorded and nothing
        // more. m_solver must be set by then.
        if (autoStart && m_solver->stateTime >= 3.0f) m_solver->startGame();
    }
    void resetStarPos_Stage() override { log("resetStarPos_Stage"); }
    void checkReview() override { log("checkReview"); }
    void sendMsg_TurnEnd(bool, int, int, int rem, int f, int c, int r, int action) override {
        // The first three arguments are left out of the record, and the column comes before the
        // row: {rem, floor, column, row, action}.
        log("sendMsg_TurnEnd", {rem, f, c, r, action});
    }
    void sendMsg_GameEnd_Wait(int result) override {
        log("sendMsg_GameEnd_Wait", {result});
        // Against the computer no other device answers, so the scene moves the engine on at once.
        // In other games the state is left alone.
        if (m_bMultiAiPlayer) m_solver->changeState(StageSolver_mh::kBookkeeping);
    }
    void removeOppBlockSprite(int f, int r, int c) override { log("removeOppBlockSprite", {f, r, c}); }
    void addMultiMyBlockSprite(int f, int r, int c) override { log("addMultiMyBlockSprite", {f, r, c}); }
    void removeMultiMyBlockSprite(int f, int r, int c) override { log("removeMultiMyBlockSprite", {f, r, c}); }
    void sendLeaderBoardScore_SingleClear() override { log("lbSingleClear"); }
    void sendLeaderBoardScore_SingleStar() override { log("lbSingleStar"); }
    void sendLeaderBoardScore_ArcadeScore() override { log("lbArcade"); }
    void sendLeaderBoardScore_MultiWin() override { log("lbMultiWin"); }
    void sendSingleAchievement() override { log("achSingle"); }
    void sendProgressAchievement() override { log("achProgress"); }
    void sendMultiAchievement() override { log("achMulti"); }
    void sendMultiWinProgressAchievement() override { log("achMultiWin"); }
};

// Saved values go into one map and outgoing events into one list. A value that was not stored
// reads as 0 or false, so an empty store acts as a fresh save.
class MhFakeServices : public GameServices_mh {
public:
    std::map<std::string, long long> store;
    std::vector<std::string> events;  // analytics, sounds and saves in call order
    int stageFileCount = 1000;
    int stageCount = 1000;
    // Stays at -1 until the engine sets a loop, so a test can tell "not set" from loop 0.
    int stageLoop = -1;
    int saves = 0;
    // Kept until the services go, because skeletons still on the scene may use them.
    std::vector<engine::skel::Atlas*> atlases;
    std::vector<engine::skel::AttachmentLoader*> loaders;

    ~MhFakeServices() override {
        // Loaders go before atlases, since each loader was created on top of its atlas.
        for (auto* l : loaders) engine::skel::AttachmentLoader::dispose(l);
        for (auto* a : atlases) engine::skel::Atlas::dispose(a);
    }

    // Real skeleton nodes from the asset tree, each on data of its own.
    engine::skel::SkeletonNode* createWithFile(const std::string& json, const std::string& atlas, float scale) override {
        engine::skel::Atlas* a = engine::skel::Atlas::createFromFile(atlas);
        if (!a) return nullptr;
        atlases.push_back(a);
        engine::skel::AttachmentLoader* l = engine::skel::AttachmentLoader::create(a);
        loaders.push_back(l);
        engine::skel::SkeletonJson* reader = engine::skel::SkeletonJson::create(l);
        // Must be set before the file is read, as the reader applies it while parsing.
        reader->scale = scale;
        engine::skel::SkeletonData* data = reader->readFile(json);
        // The reader is needed only for parsing and is released whether or not the data could be
        // read.
        engine::skel::SkeletonJson::dispose(reader);
        return data ? engine::skel::SkeletonNode::createWithData(data, true) : nullptr;
    }

    // Unused indices stay 0, so key("reg", 3) is "reg/3/0/0". Values without indices, such as
    // "win", are stored under the bare name and must not be looked up through this.
    static std::string key(const char* k, int a = 0, int b = 0, int c = 0) {
        char buf[96];
        std::snprintf(buf, sizeof(buf), "%s/%d/%d/%d", k, a, b, c);
        return buf;
    }
    long long get(const std::string& k) const {
        // Uses find() and not the index operator, which would insert a 0 and spoil checks for a
        // key being absent.
        auto it = store.find(k);
        return it == store.end() ? 0 : it->second;
    }
    int countEvent(const std::string& e) const {
        int n = 0;
        for (auto& x : events) n += x == e;
        return n;
    }

    unsigned playSoundEffect(const char* k) override {
        events.push_back(std::string("sound:") + k);
        // A fixed non-zero sound number; nothing is played.
        return 1;
    }
    int getStageFileCount() override { return stageFileCount; }
    int getStageCount() override { return stageCount; }
    void setStageLoop(int l) override { stageLoop = l; }
    int getEventPlayCnt() override { return static_cast<int>(get("playcnt")); }
    void setEventPlayCnt(int n) override { store["playcnt"] = n; }
    bool getEventRegistered(int n) override { return get(key("reg", n)) != 0; }
    void setEventRegistered(int n, int v) override { store[key("reg", n)] = v; }
    // Name and number are joined with colons: event Play_3 with number 3 is recorded as
    // "play:Play_3:3".
    void sendAnalytics_Play(const std::string& e, int n) override { events.push_back("play:" + e + ":" + std::to_string(n)); }
    void sendAnalytics_Stage(const std::string& e, int n) override { events.push_back("stage:" + e + ":" + std::to_string(n)); }
    void sendAnalytics(const std::string& e, const std::string& p) override { events.push_back("an:" + e + ":" + p); }
    void sendAnalyticsFacebook(const std::string& e, const std::string& p) override { events.push_back("fb:" + e + ":" + p); }
    bool getReviewOk() override { return get("reviewok") != 0; }
    int getReviewPlayCnt() override { return static_cast<int>(get("reviewplay")); }
    void setReviewPlayCnt(int n) override { store["reviewplay"] = n; }
    void sendMyWinLose() override { events.push_back("sendMyWinLose"); }
    void saveSaveData() override {
        ++saves;
        // Also put among the events, so a test can check whether a save came before or after
        // another event.
        events.push_back("save");
    }
    // The index operator creates a missing entry as 0 before adding.
    void addMyInfoWin(int n) override { store["myinfo.win"] += n; }
    void addMyInfoLose(int n) override { store["myinfo.lose"] += n; }
    float getAppData(int m, int s) override { return static_cast<float>(get(key("app", m, s))); }
    // The fraction is cut off, so only whole numbers survive storing.
    void setAppData(int m, int s, float v) override { store[key("app", m, s)] = static_cast<long long>(v); }
    long long getSingleStageScore(int m, int l, int s) override { return get(key("score", m, l, s)); }
    void setSingleStageScore(int m, int l, int s, long long v) override { store[key("score", m, l, s)] = v; }
    int getSingleStageStarPoint(int m, int l, int s) override { return static_cast<int>(get(key("stars", m, l, s))); }
    void setSingleStageStarPoint(int m, int l, int s, int v) override { store[key("stars", m, l, s)] = v; }
    bool getSingleStageCleared(int m, int l, int s) override { return get(key("cleared", m, l, s)) != 0; }
    void setSingleStageCleared(int m, int l, int s, int v) override { store[key("cleared", m, l, s)] = v; }
    // The value is stored unchanged under "open", where an opened stage reads 1.
    void setSingleStageLocked(int m, int l, int s, int v) override { store[key("open", m, l, s)] = v; }
    int getSingleStagePlayCnt(int m, int l, int s) override { return static_cast<int>(get(key("plays", m, l, s))); }
    void setSingleStagePlayCnt(int m, int l, int s, int v) override { store[key("plays", m, l, s)] = v; }
    int getQuestIndex(int m, int l) override { return static_cast<int>(get(key("quest", m, l))); }
    void setQuestIndex(int m, int l, int v) override { store[key("quest", m, l)] = v; }
    // The map holds wider numbers, so a test must store values that fit an int here.
    int getWin() override { return static_cast<int>(get("win")); }
    void setWin(int v) override { store["win"] = v; }
    int getLose() override { return static_cast<int>(get("lose")); }
    void setLose(int v) override { store["lose"] = v; }
    bool getEventOn() override { return get("evon") != 0; }
    void setEventOn(bool on) override { store["evon"] = on; }
    int getEventStartStage() override { return static_cast<int>(get("evstart")); }
    bool getEventStageCleared(int n) override { return get(key("evclr", n)) != 0; }
    void setEventStageCleared(int n, int v) override { store[key("evclr", n)] = v; }
};

// Writes stage-file containers into a temporary asset root; the real asset tree stays on the
// search path for the tile sheets.
class MhAssets {
public:
    std::string root;

    MhAssets() {
        // A writable array, because mkdtemp replaces the six X characters in place.
        char tmpl[] = "/tmp/mh_engine_XXXXXX";
        root = mkdtemp(tmpl);
        std::string raw = root + "/raw";
        // writeFile() does not create folders, so this one must exist first.
        mkdir(raw.c_str(), 0755);
        // Drops the state of an earlier test before new paths are added to the single shared
        // instance.
        engine::FileService::resetForTests();
        engine::FileService* fs = engine::FileService::getInstance();
        fs->setAssetRoot(root);
        // Without the variable the assets are looked for below the current directory.
        const char* src = std::getenv("GAME_SOURCE_DIR");
        std::string assets = std::string(src ? src : ".") + "/assets";
        // The folder for the small graphics is added before the general one, and both before the
        // sheets below, whose relative names are looked up through them.
        fs->addSearchPath(assets + "/gfx/game/small");
        fs->addSearchPath(assets);
        engine::SpriteFrameCache::getInstance()->addSheet("mh/card/card2/card.plist");
        engine::SpriteFrameCache::getInstance()->addSheet("mh/gameui.plist");
    }
    ~MhAssets() {
        std::string cmd = "rm -rf '" + root + "'";
        // Reads the result only to use it; a folder that could not be removed does not fail the
        // test.
        if (std::system(cmd.c_str()) != 0) {
        }
    }

    // Packs a slot into 16 bits: row and column take six bits each and the floor the four above.
    // Floor 2, row 3, column 5 gives 8192 + 192 + 5 = 8389.
    static int code(int f, int r, int c) { return (f << 12) | (r << 6) | c; }

    // records: each a list of slot codes; record i gets stage id i.
    void writeFile(const char* name, const std::vector<std::vector<int>>& records) {
        std::vector<uint8_t> out;
        auto put = [&out](unsigned v, int n) {
            // Writes the highest byte first: 258 in two bytes becomes 1, 2.
            for (int i = n - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
        };
        put(static_cast<unsigned>(records.size()), 4);
        for (int i = 0; i < 16; ++i) out.push_back(0);
        // Offsets count from the start of the first record, not from the start of the file, so the
        // first one is 0.
        unsigned off = 0;
        for (auto& r : records) {
            put(off, 4);
            // A record takes 2 bytes for its id, 2 for its count, 8 for four zero fields and 2 per
            // slot. After a record of three slots the next offset is 18 higher.
            off += 12 + 2 * static_cast<unsigned>(r.size());
        }
        unsigned id = 0;
        for (auto& r : records) {
            put(id++, 2);
            put(static_cast<unsigned>(r.size()), 2);
            for (int e = 0; e < 4; ++e) put(0, 2);
            for (int c : r) put(static_cast<unsigned>(c), 2);
        }
        std::string path = root + "/raw/" + name;
        FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(out.data(), 1, out.size(), f);
        std::fclose(f);
    }
};

// One engine with its stand-in scene and services.
class MhGame {
public:
    // As a member it is destroyed after the destructor body, so the scene and its skeletons are
    // gone before the atlases they use.
    MhFakeServices services;
    MhStandInScene* scene;
    StageSolver_mh* solver;

    MhGame(int mode, int stageIdx, bool ai = false) {
        // Installed first, so that anything the scene or engine asks while being built reaches
        // this object. The pointer is global: the game built last is the one whose services are
        // used.
        setGameServices_mh(&services);
        // These are statics shared by all games, so each new game writes all four and inherits
        // nothing from the one before.
        PlayScene_mh::m_gamemode = mode;
        PlayScene_mh::m_stageIdx = stageIdx;
        PlayScene_mh::m_levelIdx = 0;
        PlayScene_mh::m_bMultiAiPlayer = ai;
        scene = new MhStandInScene();
        scene->init();
        // Created nodes belong to the autorelease pool, so they must be added to the scene before
        // the first drain or they would be freed.
        scene->m_tileLayer = engine::Node::create();
        scene->m_effectFollowLayer = engine::Node::create();
        scene->m_stageHud = engine::Node::create();
        scene->m_arcadeHud = engine::Node::create();
        scene->m_versusHud = engine::Node::create();
        scene->addChild(scene->m_tileLayer);
        scene->addChild(scene->m_effectFollowLayer);
        scene->addChild(scene->m_stageHud);
        scene->addChild(scene->m_arcadeHud);
        scene->addChild(scene->m_versusHud);
        solver = new StageSolver_mh(scene);
        // The overrides for the count-down and the end message reach the engine through this
        // field, so it is set before any frame runs.
        scene->m_solver = solver;
    }
    ~MhGame() {
        scene->cleanup();  // as a scene that leaves the screen: actions and timers stop
        scene->release();  // releases the engine too
        // Frees what the release left in the pool while the services are still installed.
        engine::AutoreleasePool::drainAll();
        setGameServices_mh(nullptr);
    }

    void frame(float dt = 1.0f / 60.0f) {
        // The engine steps first, so actions it starts in this frame already advance in the same
        // frame.
        solver->onTimer(dt);
        engine::Director::getInstance()->mainLoop(dt);  // actions and skeleton tracks
        engine::AutoreleasePool::drainAll();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    // Steps until the predicate holds; false after `max` frames.
    template <class F>
    bool until(F pred, int max = 6000) {
        for (int i = 0; i < max; ++i) {
            // Tested before each frame, so a condition that already holds costs no frame and
            // leaves the game untouched.
            if (pred()) return true;
            frame();
        }
        // One more look, for a condition met by the last frame.
        return pred();
    }

    // Set-up, reset and ready state, then the count-down until play starts.
    void startToPlay() {
        solver->initGame();
        solver->resetGame();
        solver->changeState(StageSolver_mh::kReady);
        // 600 frames are 10 seconds, well beyond the 3-second count-down. It relies on autoStart,
        // and running out of frames is not reported, so a caller that needs play should check the
        // state.
        until([this] { return solver->state == StageSolver_mh::kPlay; }, 600);
    }

    bool tap(BlockData_mh* t) { return solver->onTileTap(t, 2, true); }

    // Taps the first free pair of the board's pair list; false when there is none.
    bool tapAPair() {
        // The list reflects the last rebuild, so it is renewed before it is read.
        solver->checkBlockState();
        if (solver->pairList.empty()) return false;
        // A copy, since the taps may change the list while the pair is still needed.
        auto p = solver->pairList.front();
        // Both tiles are fetched before the first tap, while the board still holds the pair.
        BlockData_mh* a = solver->getBlock(p.floor1, p.row1, p.column1);
        BlockData_mh* b = solver->getBlock(p.floor2, p.row2, p.column2);
        // If the first tap is refused, the second one is not made.
        return tap(a) && tap(b);
    }
};
