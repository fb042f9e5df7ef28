#include "host/HostPlay.h"

#include <json/json.h>

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "board/BlockData.h"
#include "board/BlockData_mh.h"
#include "board/GameServices.h"
#include "board/GameServices_mh.h"
#include "board/StageData_mh.h"
#include "board/StageSolver.h"
#include "board/StageSolverAI_mh.h"
#include "board/StageSolver_mh.h"
#include "core/AppManager.h"
#include "core/LanguageChoice.h"
#include "core/SaveData.h"
#include "core/SaveData_mh.h"
#include "core/VarList.h"
#include "core/VarList_mh.h"
#include "engine/AudioPlayer.h"
#include "engine/Director.h"
#include "engine/FileService.h"
#include "engine/Layer.h"
#include "engine/Node.h"
#include "engine/SpriteFrame.h"
#include "foundation/TouchSprite.h"
#include "foundation/tnutils.h"
#include "host/HostPlayParts.h"
#include "host/HostVersus.h"
#include "scenes/mahjong/PlayScene_mh.h"
#include "scenes/mahjong/TurnEndRecord.h"
#include "scenes/shisen/PlayScene.h"

namespace host {

namespace {

// ------------------------------------------------------------ the game's manager and saves

// The launch's steps up to its first screen: the asset folders, the manager (its start-up load
// of the data folder's saves), the launch counter and the first run's identity and fresh saves.
// The manager installs its board services, so the engines book into the saved progress.
class ManagerLaunch {
public:
    ManagerLaunch() {
        engine::FileService* files = engine::FileService::getInstance();
        files->addSearchPath("gfx/game/small");
        m_app = AppManager::sharedAppManager();
        if (!m_app) return;
        files->addSearchPath(corelang::choose(VarList_mh::getInstance()->getSVR_VAR_Language()).folder);
        files->addSearchPath("gfx/game/en");
        m_app->setPlayCnt(m_app->getPlayCnt() + 1);
        m_app->firstSave();
    }
    ~ManagerLaunch() {
        AppManager::purgeSharedAppManager();
        VarList_mh::purgeSharedVarLIst();
        VarList::purgeSharedVarLIst();
        engine::AudioPlayer::end();
    }
    ManagerLaunch(const ManagerLaunch&) = delete;
    ManagerLaunch& operator=(const ManagerLaunch&) = delete;

    AppManager* app() const { return m_app; }
    // Save requests so far: every save of the progress files counts the Mahjong file's index up.
    long long saveIndex() const { return m_app && m_app->m_saveData_mh ? m_app->m_saveData_mh->getSaveIdx() : 0; }

private:
    AppManager* m_app = nullptr;
};

// ------------------------------------------------------------ messages between the two hosts

std::string endText(const char* cmd, int result) {
    Json::Value v(Json::objectValue);
    v["cmd"] = cmd;
    v["result"] = result;
    Json::StreamWriterBuilder w;
    w["indentation"] = "";
    return Json::writeString(w, v);
}

// ------------------------------------------------------------ the stand-in screens

// What both stand-in screens share: the overlay log line, the versus link.
struct ScreenShared {
    VersusLink* link = nullptr;
    std::ostream* out = nullptr;
    int oppRemovedShown = 0;
    std::vector<std::pair<int, int>> overlays;
    void overlay(int t, int k) { overlays.push_back({t, k}); }
};

// The stand-in's duties both games share; the screen's own overlay rule runs first.
template <class Screen>
class HostScreen : public Screen {
public:
    ScreenShared shared;

    void showEffectLayer(int t, int k) override {
        Screen::showEffectLayer(t, k);
        shared.overlay(t, k);
    }
    void showStart(float) override {
        if (this->m_solver && this->m_solver->stateTime >= 3.0f) this->m_solver->startGame();
    }
    void sendMsg_TurnEnd(bool, int, int, int rem, int f, int c, int r, int action) override {
        if (!shared.link || !this->m_solver) return;
        unsigned char rec[kTurnEndRecordSize];
        buildTurnEndRecord(rem, this->m_solver->removedCount, recordFloor(f), c, r, action, rec);
        shared.link->sendTurn(rec);
    }
    void sendMsg_GameEnd_Wait(int result) override {
        if (Screen::m_bMultiAiPlayer) {
            if (this->m_solver) answerComputerEnd();
        } else if (shared.link) {
            shared.link->sendText(endText("mg_end_w", result));
        }
    }
    void removeOppBlockSprite(int, int, int) override { ++shared.oppRemovedShown; }

protected:
    // The floor byte of the turn record.
    virtual int recordFloor(int floor) const { return floor; }
    // The computer opponent sends no answer to the end message: the game goes on at once.
    virtual void answerComputerEnd() = 0;
};

class HostScene_mh : public HostScreen<PlayScene_mh> {
protected:
    void answerComputerEnd() override { m_solver->changeState(StageSolver_mh::kBookkeeping); }
};

class HostScene : public HostScreen<PlayScene> {
public:
    void showArcadeReset(float) override {
        if (m_solver && m_solver->stateTime >= 0.1f) m_solver->startGame();
    }

protected:
    // One flat grid, as the screen sends it.
    int recordFloor(int) const override { return 0; }
    void answerComputerEnd() override { m_solver->endGameBattleForced(m_solver->win, m_solver->draw); }
};

// ------------------------------------------------------------ board prints

// ------------------------------------------------------------ the run

const char* stageFile(PlayGame g, PlayMode m) {
    if (g == PlayGame::Mahjong)
        return m == PlayMode::Stage ? "raw/mh_stage_all.dat" : m == PlayMode::Versus ? "raw/mh_stage_m_all.dat"
                                                                                     : "raw/mh_stage_a_all.dat";
    return m == PlayMode::Stage ? "raw/stage_all.dat" : m == PlayMode::Versus ? "raw/stage_m_all.dat"
                                                                              : "raw/stage_a_all.dat";
}

// The versus exchange on the screen's side: turn records move the opponent's counter, the end
// messages end the game as the other host decided.
struct Versus {
    std::unique_ptr<VersusLink> link;
    bool endAnswered = false;
};

class Runner {
public:
    Runner(Host& h, const PlayOptions& p, PlayResult& r, ManagerLaunch& l) : host(h), play(p), result(r), launch(l) {}
    virtual ~Runner() = default;

    int run();

protected:
    virtual bool build() = 0;
    virtual void startGame() = 0;         // set-up, deal, ready state
    virtual bool hasLayout() const = 0;
    virtual bool inPlay() const = 0;      // the player may move now
    virtual bool isFinal() const = 0;
    virtual void declineOffers() = 0;     // continue offers: the headless player declines
    virtual bool move(std::string& line) = 0;  // one hinted pair; false with result.error set
    virtual std::string board() const = 0;
    virtual void finish() = 0;            // fills the result
    virtual void onPlayStarted() = 0;
    virtual void applyTurn(const VersusLink::TurnRecord& t) = 0;
    virtual void applyEnd(const VersusLink::Incoming& in) = 0;
    virtual ScreenShared& screen() = 0;
    virtual int remaining() const = 0;
    virtual void opponentLeft() = 0;

    Host& host;
    PlayOptions play;
    PlayResult& result;
    ManagerLaunch& launch;
    Versus versus;
    bool started = false;
    bool opponentGone = false;
};

int Runner::run() {
    if (!launch.app()) {
        host.err() << "game_host: the game's manager could not be made\n";
        return kExitRunFailed;
    }
    engine::FileService* files = engine::FileService::getInstance();
    const char* file = stageFile(play.game, play.mode);
    std::vector<uint8_t> bytes = files->readBytes(file);
    const int count = stageFileRecordCount(bytes.data(), bytes.size());
    if (count <= 0) {
        host.err() << "game_host: the asset tree has no readable " << file << "\n";
        return kExitNoAssets;
    }
    tnutils::srand(static_cast<unsigned>(play.stage * 7919 + static_cast<int>(play.mode)));
    if (!build()) {
        host.err() << "game_host: the play screen could not be built\n";
        return kExitRunFailed;
    }
    screen().out = &host.out();
    host.out() << (play.game == PlayGame::Mahjong ? "mahjong" : "shisen") << " " << modeName(play.mode)
               << ", stage " << play.stage << (play.ai ? " against the computer" : "")
               << (versus.link ? " against a host on the relay" : "") << "\n";
    host.out() << "saved progress: " << progressLine(launch.app(), play.game, play.mode, play.stage) << "\n";
    const long long savesBefore = launch.saveIndex();

    if (!play.relayHost.empty()) {
        versus.link.reset(new VersusLink("tcp://" + play.relayHost + ":" + std::to_string(play.relayPort),
                                         "host" + std::to_string(static_cast<long long>(::getpid()))));
        screen().link = versus.link.get();
        if (!versus.link->start()) {
            host.err() << "game_host: cannot start the relay connection\n";
            return kExitRelayFailed;
        }
        // Lobby: both hosts must be in the room before either deals.
        while (versus.link->state() == VersusLink::State::Connecting ||
               versus.link->state() == VersusLink::State::WaitingForPeer) {
            versus.link->service();
            host.frame();
            if (host.hostTime() > 15.0 || host.shouldStop()) break;
        }
        if (interrupted()) {
            versus.link->leave();
            host.err() << "game_host: interrupted in the lobby; left the versus room\n";
            return kExitInterrupted;
        }
        if (versus.link->state() != VersusLink::State::Playing) {
            const std::string why = versus.link->failure();
            if (why.rfind("no relay", 0) == 0)
                host.err() << "game_host: " << why << "\n";
            else
                host.err() << "game_host: no opponent on the relay" << (why.empty() ? "" : ": " + why) << "\n";
            versus.link->leave();
            return kExitRelayFailed;
        }
        host.out() << "opponent joined the room\n";
        // Each side deals its own board of the same layout.
        tnutils::srand(static_cast<unsigned>(play.stage * 7919 + 2 + (versus.link->firstInRoom() ? 0 : 104729)));
    }

    startGame();
    if (!hasLayout()) {
        host.err() << "game_host: stage " << play.stage << " has no layout in " << file << " (" << count
                   << " records)\n";
        if (versus.link) versus.link->leave();
        return kExitRunFailed;
    }

    double lastMove = -1e9;
    int finalFrames = 0;
    while (!host.shouldStop()) {
        if (versus.link) {
            versus.link->service();
            VersusLink::Incoming in;
            while (versus.link->poll(in)) {
                if (in.isTurn) {
                    applyTurn(in.turn);
                    if (in.turn.action == 0)
                        host.out() << "opponent removed a tile, " << in.turn.remaining << " left\n";
                    else
                        host.out() << "opponent restored a tile, " << in.turn.remaining << " left\n";
                } else {
                    host.out() << "opponent sent " << in.cmd << " " << in.result << "\n";
                    applyEnd(in);
                }
            }
        }
        if (versus.link && !opponentGone && versus.link->state() != VersusLink::State::Playing) {
            // As the game does when the other player leaves the room: a game still running is
            // won by force, a game waiting for the other side's end message goes on to its result.
            opponentGone = true;
            host.out() << "opponent left the room"
                       << (versus.link->failure().empty() ? "" : " (" + versus.link->failure() + ")") << "\n";
            opponentLeft();
        }
        host.frame();
        if (isFinal()) {
            // A few frames more so that the other side's answers go out.
            if (++finalFrames > 30) break;
            continue;
        }
        if (!started && inPlay()) {
            started = true;
            onPlayStarted();
            host.out() << "play starts, " << remaining() << " tiles\n" << board();
        }
        declineOffers();
        if (inPlay() && host.hostTime() - lastMove + 1e-9 >= kMoveInterval) {
            std::string line;
            const int before = remaining();
            if (!move(line)) {
                if (!result.error.empty()) {
                    host.err() << "game_host: " << result.error << "\n";
                    if (versus.link) versus.link->leave();
                    return kExitRunFailed;
                }
                continue;  // no pair: the engine shuffles or ends the game
            }
            lastMove = host.hostTime();
            ++result.pairsTapped;
            host.out() << "move " << result.pairsTapped << ": " << line << ", " << remaining() << " tiles left"
                       << (before - remaining() == 2 ? "" : " (!)") << "\n"
                       << board();
            host.out().flush();
        }
        host.progress(std::to_string(result.pairsTapped) + " pairs, " + std::to_string(remaining()) + " tiles left");
    }
    finish();
    result.saves = static_cast<int>(launch.saveIndex() - savesBefore);
    if (versus.link) versus.link->leave();
    std::ostream& o = host.out();
    if (interrupted()) {
        host.err() << "game_host: interrupted after " << host.hostTime() << " s"
                   << (versus.link ? "; left the versus room" : "") << "\n";
        o << "result: interrupted\n";
        return kExitInterrupted;
    }
    if (!result.finished) {
        o << "result: not finished after " << host.hostTime() << " s\n";
        return kExitRunFailed;
    }
    o << "result: " << result.outcome << "\n"
      << "score: " << result.score << "\n"
      << "stars: " << result.stars << "\n"
      << "pairs tapped: " << result.pairsTapped << "\n"
      << "tiles left: " << result.remaining << "\n";
    if (play.mode == PlayMode::Versus) o << "opponent tiles left: " << result.oppRemaining << "\n";
    o << "save requests: " << result.saves << "\n"
      << "progress now: " << progressLine(launch.app(), play.game, play.mode, play.stage) << "\n";
    o.flush();
    return kExitOk;
}

// ---- what both games' runs share: the services, the stand-in screen over its engine, the
// engine's play and end states, the opponent's counter and the result figures

template <class Scene, class Solver>
class GameRunner : public Runner {
public:
    using Runner::Runner;

    Scene* scene = nullptr;
    Solver* solver = nullptr;

protected:
    // The game's tile and interface sheets, and the board nodes its engine draws into.
    virtual void addSheets() = 0;
    virtual void addBoardNodes() = 0;
    // "won", "lost" or "draw" once the game is final.
    virtual std::string outcome() const = 0;

    bool build() override {
        Scene::m_gamemode = static_cast<int>(play.mode);
        Scene::m_stageIdx = play.stage - 1;
        Scene::m_levelIdx = 0;
        Scene::m_bMultiAiPlayer = play.ai;
        addSheets();
        scene = new Scene();
        // The stand-in drives an engine of its own: the bare layer, not the game's screen build.
        if (!scene->TnLayer::init()) {
            delete scene;
            scene = nullptr;
            return false;
        }
        scene->autorelease();
        addBoardNodes();
        solver = new Solver(scene);
        scene->m_solver = solver;
        Solver* s = solver;
        scene->schedule([s](float dt) { s->onTimer(dt); }, "host.tick");
        engine::Scene* root = engine::Scene::create();
        root->addChild(scene);
        engine::Director::getInstance()->runWithScene(root);
        return true;
    }
    // Set-up, deal and the ready state; the deal places the tiles over the first frames.
    void startGame() override {
        solver->initGame();
        solver->resetGame();
        solver->changeState(Solver::kReady);
        for (int i = 0; i < 4; ++i) host.frame();
    }
    bool hasLayout() const override { return solver->hasLayout(); }
    bool inPlay() const override {
        return solver->state == Solver::kPlay && solver->canUserInput() && solver->removingList.empty() &&
               solver->remaining > 0;
    }
    bool isFinal() const override { return solver->state == Solver::kFinal; }
    void onPlayStarted() override {
        if (play.ai) solver->aiActive = true;  // as the screen does when a game against the computer starts
    }
    int remaining() const override { return solver->remaining; }
    ScreenShared& screen() override { return scene->shared; }
    void applyTurn(const VersusLink::TurnRecord& t) override {
        solver->oppRemaining = t.remaining;
        if (t.action == 0) ++scene->shared.oppRemovedShown;
    }
    void opponentLeft() override {
        if (isFinal() || solver->state == Solver::kBookkeeping) return;
        if (solver->state == Solver::kVersusEndWait)
            solver->changeState(Solver::kBookkeeping);
        else if (!solver->isGameEndPorcess())
            solver->endGameBattleForced(true, false);
    }
    void finish() override {
        result.finished = isFinal();
        if (result.finished) result.outcome = outcome();
        result.score = solver->score;
        result.stars = solver->stars;
        result.remaining = solver->remaining;
        result.oppRemaining = solver->oppRemaining;
    }
};

// ---- Mahjong

class RunnerMh : public GameRunner<HostScene_mh, StageSolver_mh> {
public:
    using GameRunner::GameRunner;

    // Lines any tile has stood on so far, for a stable print: the deal places its tiles
    // over several frames, so the lines are gathered at every print.
    mutable bool usedRow[17] = {}, usedCol[17] = {};

    void addSheets() override {
        char sheet[48];
        std::snprintf(sheet, sizeof(sheet), "mh/card/card%d/card.plist",
                      static_cast<int>(gameServices_mh()->getAppData(0, 2)) + 1);
        engine::SpriteFrameCache::getInstance()->addSheet(sheet);
        engine::SpriteFrameCache::getInstance()->addSheet("mh/gameui.plist");
    }
    void addBoardNodes() override {
        scene->m_tileLayer = engine::Node::create();
        scene->m_effectFollowLayer = engine::Node::create();
        scene->m_stageHud = engine::Node::create();
        scene->m_arcadeHud = engine::Node::create();
        scene->m_versusHud = engine::Node::create();
        for (engine::Node* n : {scene->m_tileLayer, scene->m_effectFollowLayer, scene->m_stageHud,
                                scene->m_arcadeHud, scene->m_versusHud})
            scene->addChild(n);
    }
    void declineOffers() override {
        // No pair left after the free shuffle: the continue offer is declined.
        if (solver->state == StageSolver_mh::kNoMoves) {
            host.out() << "no pair left: continue declined\n";
            solver->endGame(false, false);
        }
    }
    bool move(std::string& line) override {
        if (!solver->getHint() || !solver->hintTile1 || !solver->hintTile2) return false;
        BlockData_mh* a = solver->hintTile1;
        BlockData_mh* b = solver->hintTile2;
        const int kind = a->kind, fa = a->floor, ra = a->row, ca = a->column, fb = b->floor, rb = b->row,
                  cb = b->column;
        const int before = solver->remaining;
        tapUncovered(host, a->image, solver->tileList);
        tapUncovered(host, b->image, solver->tileList);
        if (solver->remaining != before - 2) {
            char buf[160];
            std::snprintf(buf, sizeof(buf), "the taps on the hinted pair (f%d r%d c%d, f%d r%d c%d) did not remove it",
                          fa, ra, ca, fb, rb, cb);
            result.error = buf;
            return false;
        }
        char buf[128];
        std::snprintf(buf, sizeof(buf), "pair %02d at f%d r%d c%d + f%d r%d c%d", kind, fa, ra, ca, fb, rb, cb);
        line = buf;
        return true;
    }
    std::string board() const override {
        for (BlockData_mh* t : solver->tileList)
            if (t->row >= 0 && t->row < 17 && t->column >= 0 && t->column < 17) usedRow[t->row] = usedCol[t->column] = true;
        std::vector<int> rows, cols;
        for (int i = 0; i < 17; ++i) {
            if (usedRow[i]) rows.push_back(i);
            if (usedCol[i]) cols.push_back(i);
        }
        return printBoard_mh(*solver, rows, cols);
    }
    void applyEnd(const VersusLink::Incoming& in) override {
        if (in.cmd == "mg_end_w") {
            if (!solver->isGameEndPorcess()) {
                // The other host ended first: this game ends with the inverse outcome.
                solver->m_bResultSet = true;
                solver->isWin = in.result == 1;
                solver->secondResult = false;
                solver->isRunning = false;
                solver->isEnded = true;
                solver->m_bOppGaveUp = solver->m_bMyRetry = solver->m_bOppRetry = false;
                versus.link->sendText(endText("mg_end", in.result));
                solver->changeState(StageSolver_mh::kBookkeeping);
            } else {
                versus.link->sendText(endText("mg_end", in.result));
            }
        } else if (in.cmd == "mg_end") {
            if (solver->state == StageSolver_mh::kVersusEndWait) solver->changeState(StageSolver_mh::kBookkeeping);
        }
    }
    std::string outcome() const override { return solver->isWin ? "won" : "lost"; }
};

// ---- Shisen-sho

class RunnerSs : public GameRunner<HostScene, StageSolver> {
public:
    using GameRunner::GameRunner;

    double offerSince = -1.0;

    void addSheets() override {
        char sheet[48];
        std::snprintf(sheet, sizeof(sheet), "card/card%d/card.plist", static_cast<int>(gameServices()->getAppData(0, 2)) + 1);
        engine::SpriteFrameCache::getInstance()->addSheet(sheet);
        engine::SpriteFrameCache::getInstance()->addSheet("gameui.plist");
        engine::SpriteFrameCache::getInstance()->addSheet("game.plist");
    }
    void addBoardNodes() override {
        scene->m_tileLayer = engine::Node::create();
        scene->m_effectFollowLayer = engine::Node::create();
        scene->m_itemUseLayer = engine::Node::create();
        scene->m_itemUseLayer2 = engine::Node::create();
        scene->m_hudLayer = engine::Node::create();
        scene->m_versusHud = engine::Node::create();
        for (auto*& m : scene->m_itemIndicator) m = engine::Node::create();
        for (engine::Node* n : {scene->m_tileLayer, scene->m_effectFollowLayer, scene->m_itemUseLayer,
                                scene->m_itemUseLayer2, scene->m_hudLayer, scene->m_versusHud})
            scene->addChild(n);
        for (auto* m : scene->m_itemIndicator) scene->addChild(m);
    }
    void declineOffers() override {
        const int st = solver->state;
        if (st != StageSolver::kNoMovesOffer && st != StageSolver::kArcadeTimeOver) {
            offerSince = -1.0;
            return;
        }
        // The offer stays up a moment, then the headless player declines it.
        if (offerSince < 0) offerSince = host.hostTime();
        if (host.hostTime() - offerSince >= 1.0) {
            host.out() << (st == StageSolver::kArcadeTimeOver ? "time over" : "no pair left") << ": continue declined\n";
            solver->endGame(false, false);
            offerSince = -1.0;
        }
    }
    bool move(std::string& line) override {
        if (!solver->getHint() || !solver->hintTile1 || !solver->hintTile2) return false;
        BlockData* a = solver->hintTile1;
        BlockData* b = solver->hintTile2;
        const int kind = a->kind, ra = a->row, ca = a->col, rb = b->row, cb = b->col;
        const int before = solver->remaining;
        tapImage(host, a->image);
        tapImage(host, b->image);
        if (solver->remaining != before - 2) {
            char buf[160];
            std::snprintf(buf, sizeof(buf), "the taps on the hinted pair (r%d c%d, r%d c%d) did not remove it", ra, ca,
                          rb, cb);
            result.error = buf;
            return false;
        }
        char buf[128];
        std::snprintf(buf, sizeof(buf), "pair %02d at r%d c%d + r%d c%d", kind, ra, ca, rb, cb);
        line = buf;
        return true;
    }
    std::string board() const override { return printBoard(*solver); }
    void applyEnd(const VersusLink::Incoming& in) override {
        if (in.cmd == "mg_end_w") {
            if (!solver->ended && !solver->isGameEndPorcess()) {
                scene->hideEffectLayer(0);
                solver->decided = true;
                solver->ended = true;
                solver->win = in.result == 1;
                solver->draw = in.result == 2;
                solver->running = false;
                solver->m_bMyRetry = solver->m_bOppRetry = false;
                solver->changeState(StageSolver::kBookkeeping);
            }
            versus.link->sendText(endText("mg_end", in.result));
        } else if (in.cmd == "mg_end") {
            if (solver->state == StageSolver::kVersusEndWait) solver->changeState(StageSolver::kBookkeeping);
        }
    }
    std::string outcome() const override { return solver->draw ? "draw" : solver->win ? "won" : "lost"; }
};

// The screen and its engine go with the director, then the manager: the engine's effects use
// the manager's skeleton data to the end.
template <class GameRun>
int runGame(Host& host, const PlayOptions& play, PlayResult& result) {
    host.noteUnreadableSaves();
    ManagerLaunch launch;
    host.reportUnreadableSaves();
    GameRun runner(host, play, result, launch);
    const int code = host.finishRun(runner.run());
    host.tearDown();
    return code;
}

}  // namespace


// ------------------------------------------------------------ shared with the play-through

// The saved progress of the stage a run plays (its game's model; the gold is the Mahjong
// model's for both games).
std::string progressLine(AppManager* app, PlayGame game, PlayMode mode, int stage) {
    SaveDataBase* model = game == PlayGame::Mahjong ? static_cast<SaveDataBase*>(app->m_saveData_mh)
                                                    : static_cast<SaveDataBase*>(app->m_saveData);
    const int m = static_cast<int>(mode), s = stage - 1;
    std::ostringstream os;
    os << "best score " << model->getSingleStageScore(m, 0, s) << ", stars " << model->getSingleStageStarPoint(m, 0, s)
       << ", cleared " << (model->getSingleStageCleared(m, 0, s) ? "yes" : "no");
    if (mode == PlayMode::Stage)
        os << ", next stage " << (model->getSingleStageLocked(m, 0, s + 1) ? "open" : "locked");
    if (mode == PlayMode::Versus) os << ", wins " << model->getWin() << ", losses " << model->getLose();
    os << ", gold " << static_cast<long long>(app->m_saveData_mh->getAppData(0, 1));
    return os.str();
}

namespace {
std::string kindCell(int kind) {
    char b[8];
    std::snprintf(b, sizeof(b), "%02d", kind);
    return b;
}
}  // namespace

// A Mahjong board, one grid per floor that holds tiles (top floor first), so that no tile is
// hidden under another: per slot the tile's kind, its floor letter (a = ground) and '*' when
// it is free.
std::string printBoard_mh(const StageSolver_mh& s, const std::vector<int>& rows, const std::vector<int>& cols) {
    std::ostringstream os;
    std::vector<int> floors;
    for (int f = StageSolver_mh::kFloors - 1; f >= 0; --f)
        for (int r : rows)
            for (int c : cols)
                if (s.tileAt(f, r, c) && (floors.empty() || floors.back() != f)) floors.push_back(f);
    for (int f : floors) {
        if (floors.size() > 1) os << "floor " << static_cast<char>('a' + f) << "\n";
        os << "    ";
        for (int c : cols) {
            char b[8];
            std::snprintf(b, sizeof(b), "%3d ", c);
            os << b;
        }
        os << "\n";
        for (int r : rows) {
            char b[8];
            std::snprintf(b, sizeof(b), "%3d ", r);
            os << b;
            for (int c : cols) {
                const BlockData_mh* t = s.tileAt(f, r, c);
                if (!t) {
                    os << "  . ";
                    continue;
                }
                os << kindCell(t->kind) << static_cast<char>('a' + f) << (s.canSelect(f, r, c) ? '*' : ' ');
            }
            os << "\n";
        }
    }
    return os.str();
}

// A Shisen-sho board: kinds, '##' barricades, '.' empty cells.
std::string printBoard(const StageSolver& s) {
    std::ostringstream os;
    for (int r = 0; r < s.NR; ++r) {
        for (int c = 0; c < s.NC; ++c) {
            const BoardTile* t = s.at(r, c);
            const int type = s.cellTypes.empty() ? 0 : s.cellTypes[r * s.NC + c];
            if (t)
                os << kindCell(t->kind) << ' ';
            else if (type == 2)
                os << "## ";
            else
                os << " . ";
        }
        os << "\n";
    }
    return os.str();
}

const char* modeName(PlayMode m) {
    return m == PlayMode::Stage ? "stage" : m == PlayMode::Arcade ? "arcade" : "versus";
}

// Taps the centre of a tile's image through the engine's touch dispatch.
bool tapImage(Host& h, engine::Node* image) {
    if (!image) return false;
    engine::Rect r = image->getWorldBoundingBox();
    h.tap(engine::Vec2(r.getMidX(), r.getMidY()));
    return true;
}

// Drawn above `b` among siblings: touches reach it first.
static bool drawnAbove(engine::Node* a, engine::Node* b) {
    if (a->getLocalZOrder() != b->getLocalZOrder()) return a->getLocalZOrder() > b->getLocalZOrder();
    return a->getOrderOfArrival() > b->getOrderOfArrival();
}

// Taps a point of a tile's image that no tile drawn above it covers (Mahjong tiles of higher
// floors overlap the ones below by half a tile); the centre when every point is covered.
bool tapUncovered(Host& h, engine::Node* image, const std::vector<BlockData_mh*>& tiles) {
    if (!image) return false;
    const engine::Rect r = image->getWorldBoundingBox();
    std::vector<engine::Rect> above;
    for (const BlockData_mh* t : tiles)
        if (t->image && t->image != image && t->image->getParent() == image->getParent() && drawnAbove(t->image, image))
            above.push_back(t->image->getWorldBoundingBox());
    engine::Vec2 at(r.getMidX(), r.getMidY());
    bool found = false;
    for (int i = 0; i < 7 && !found; ++i)
        for (int j = 0; j < 7 && !found; ++j) {
            const engine::Vec2 p(r.getMinX() + r.size.width * (0.5f + (i % 2 ? 1 : -1) * ((i + 1) / 2) / 8.f),
                                 r.getMinY() + r.size.height * (0.5f + (j % 2 ? 1 : -1) * ((j + 1) / 2) / 8.f));
            bool covered = false;
            for (const engine::Rect& o : above) covered = covered || o.containsPoint(p);
            if (!covered) {
                at = p;
                found = true;
            }
        }
    h.tap(at);
    return true;
}

std::string printBoard_mh(const StageSolver_mh& s) {
    bool usedRow[17] = {}, usedCol[17] = {};
    for (BlockData_mh* t : s.tileList)
        if (t->row >= 0 && t->row < 17 && t->column >= 0 && t->column < 17) usedRow[t->row] = usedCol[t->column] = true;
    std::vector<int> rows, cols;
    for (int i = 0; i < 17; ++i) {
        if (usedRow[i]) rows.push_back(i);
        if (usedCol[i]) cols.push_back(i);
    }
    return printBoard_mh(s, rows, cols);
}

int runPlay(Host& host, const PlayOptions& play, const GameEntry* entry, PlayResult* out) {
    PlayResult local;
    PlayResult& r = out ? *out : local;
    if (entry && playsThroughMenu(play)) return runPlayThrough(host, play, *entry, r);
    return play.game == PlayGame::Mahjong ? runGame<RunnerMh>(host, play, r) : runGame<RunnerSs>(host, play, r);
}

}  // namespace host
