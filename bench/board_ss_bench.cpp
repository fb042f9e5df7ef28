// Shisen-sho board costs on full and half-full boards of growing size. Each benchmark's
// argument picks a board; its tile count is reported as N for the complexity fit.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "board/BlockData.h"
#include "board/BoardModel.h"
#include "board/StageData.h"
#include "board/StageData_mh.h"
#include "board/StageSolver.h"
#include "engine/engine.h"
#include "foundation/tnutils.h"
#include "scenes/shisen/PlayScene.h"

namespace {

// Inner sizes W x H; dense boards fill every cell, sparse ones every other cell of a checker.
const int kSizes[][2] = {{6, 4}, {10, 6}, {14, 8}, {18, 10}};

std::string recordText(int w, int h, bool dense) {
    int tiles = 0;
    std::string cells;
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            const bool on = dense || (r + c) % 2 == 0;
            cells += on ? "|1" : "|0";
            tiles += on;
        }
    const int kinds = std::max(1, std::min(36, tiles / 4));
    return "0|" + std::to_string(w) + "|" + std::to_string(h) + "|" + std::to_string(kinds) + "|" +
           std::to_string(std::max(1, tiles / 8)) + "|0|0" + cells;
}

// The largest layout the game ships: the first record of the stage file with the most tiles,
// in the text form (its own kind count and target, unlike the grown boards above).
std::string largestStageText() {
    engine::FileService::getInstance()->setAssetRoot(BOARD_SS_ASSETS);
    const std::vector<uint8_t> bytes = engine::FileService::getInstance()->readBytes("raw/stage_all.dat");
    const int n = stageFileRecordCount(bytes.data(), bytes.size());
    StageData d, best;
    for (int i = 0; i < n; ++i)
        if (d.setDataByte(bytes.data(), bytes.size(), i) && d.tileCount > best.tileCount)
            best.setDataByte(bytes.data(), bytes.size(), i);
    const int w = best.colCount - 2, h = best.rowCount - 2;
    std::string text = std::to_string(best.stageId) + "|" + std::to_string(w) + "|" + std::to_string(h) + "|" +
                       std::to_string(best.kindCount) + "|" + std::to_string(best.targetPairs) + "|0|0";
    for (int r = 1; r <= h; ++r)
        for (int c = 1; c <= w; ++c) text += "|" + std::to_string(best.cellAt(r, c));
    return text;
}

// Arguments 0..3 pick a grown board (dense unless asked), 4 the largest shipped stage.
constexpr int kLargestStage = 4;
std::string boardText(int arg, bool dense = true) {
    if (arg == kLargestStage) {
        static const std::string stage = largestStageText();
        return stage;
    }
    return recordText(kSizes[arg][0], kSizes[arg][1], dense);
}

// A dealt and shuffled board of image-less tiles.
struct Board {
    StageData rec;
    BoardModel m;
    std::vector<std::unique_ptr<BoardTile>> tiles;

    explicit Board(const std::string& text, unsigned seed = 1) {
        tnutils::srand(seed);
        rec.setDataStr(text);
        m.allocBoard(rec.rowCount, rec.colCount);
        std::deque<_Block3> q;
        m.planDeal(rec, q);
        for (const _Block3& b : q) {
            tiles.emplace_back(new BoardTile());
            tiles.back()->kind = b.value - 1;
            tiles.back()->setPos(0, b.y, b.x);
            m.setAt(b.y, b.x, tiles.back().get());
        }
        for (auto& ct : m.cellTypes)
            if (ct < 0) ct = 0;
        m.remaining = static_cast<int>(tiles.size());
        m.targetPairs = rec.targetPairs;
        m.procShuffle_1(false);
    }
    int n() const { return static_cast<int>(tiles.size()); }
};

void pathSearch(benchmark::State& state, bool dense, bool joined) {
    Board b(boardText(state.range(0), dense));
    // The first tile pair in board order whose answer is the one wanted.
    int r1 = -1, c1 = -1, r2 = -1, c2 = -1;
    for (const auto& x : b.tiles)
        for (const auto& y : b.tiles)
            if (r1 < 0 && x != y && b.m.canRemove(x->row, x->col, y->row, y->col) == joined) {
                r1 = x->row, c1 = x->col, r2 = y->row, c2 = y->col;
            }
    if (r1 < 0) {
        state.SkipWithError("no such pair");
        return;
    }
    for (auto _ : state) {
        int a, bb, c, d;
        benchmark::DoNotOptimize(b.m.canRemove(r1, c1, r2, c2, &a, &bb, &c, &d));
    }
    state.SetComplexityN(b.n());
}

void BM_PathSearch_DenseJoined(benchmark::State& s) { pathSearch(s, true, true); }
void BM_PathSearch_DenseApart(benchmark::State& s) { pathSearch(s, true, false); }
void BM_PathSearch_SparseJoined(benchmark::State& s) { pathSearch(s, false, true); }
void BM_PathSearch_SparseApart(benchmark::State& s) { pathSearch(s, false, false); }

void BM_QuickCount(benchmark::State& state) {
    Board b(boardText(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(b.m.getEliminationsQuick());
    state.SetComplexityN(b.n());
}

void BM_FullCount(benchmark::State& state) {
    Board b(boardText(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(b.m.getEliminationsFull());
    state.SetComplexityN(b.n());
}

// A digest of the kinds by cell and of the random generator's next number: equal digests
// from two builds tell that a change kept the boards and the draws.
std::uint32_t digest(const BoardModel& m, std::uint32_t h) {
    for (const BoardTile* t : m.board) h = (h ^ static_cast<std::uint32_t>(t ? t->kind + 1 : 0)) * 16777619u;
    return (h ^ tnutils::rand()) * 16777619u;
}

// One whole shuffle per iteration, each from its own seed; median and worst in the counters.
void BM_Shuffle(benchmark::State& state) {
    Board b(boardText(state.range(0)));
    std::vector<double> us;
    unsigned seed = 1;
    std::uint32_t boards = 2166136261u;
    for (auto _ : state) {
        tnutils::srand(seed++);
        const auto t0 = std::chrono::steady_clock::now();
        b.m.procShuffle_1(true);
        us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
        state.PauseTiming();
        boards = digest(b.m, boards);
        state.ResumeTiming();
    }
    std::sort(us.begin(), us.end());
    if (!us.empty()) {
        state.counters["median_us"] = us[us.size() / 2];
        state.counters["worst_us"] = us.back();
    }
    state.counters["boards"] = boards;
    state.SetComplexityN(b.n());
}

// The deal of the board model: kinds for every cell and the creation queue.
void BM_DealPlan(benchmark::State& state) {
    StageData rec;
    rec.setDataStr(boardText(state.range(0)));
    BoardModel m;
    m.allocBoard(rec.rowCount, rec.colCount);
    std::deque<_Block3> q;
    for (auto _ : state) benchmark::DoNotOptimize(m.planDeal(rec, q));
    state.SetComplexityN(rec.tileCount);
}

// The tile and board sheets the play scene loads, so the tiles are made from their frames as
// in the game (and not looked for as files).
void useTileSheets() {
    static bool done = false;
    if (done) return;
    done = true;
    engine::FileService::getInstance()->setAssetRoot(BOARD_SS_ASSETS);
    engine::FileService::getInstance()->addSearchPath("gfx/game/small/", true);
    engine::SpriteFrameCache::getInstance()->addSheet("card/card1/card.plist");
    engine::SpriteFrameCache::getInstance()->addSheet("gameui.plist");
}

// The engine: a play scene with its board and effect nodes.
struct Engine {
    PlayScene* scene;
    StageSolver* solver;

    explicit Engine(const std::string& text) {
        useTileSheets();
        PlayScene::m_gamemode = 0;
        PlayScene::m_stageIdx = 1;
        scene = new PlayScene();
        scene->init();
        scene->m_tileLayer = engine::Node::create();
        scene->m_effectFollowLayer = engine::Node::create();
        scene->addChild(scene->m_tileLayer);
        scene->addChild(scene->m_effectFollowLayer);
        solver = new StageSolver(scene);
        scene->m_solver = solver;
        solver->stageData->setDataStr(text);
    }
    ~Engine() {
        scene->release();
        engine::AutoreleasePool::drainAll();
    }
    // The whole deal: clear, prepare, draw the kinds and create every tile (with the closing
    // shuffle and count).
    void deal() {
        solver->clearBlocks();
        solver->initData();
        solver->initBlocks();
        solver->resetBlock();
        while (!solver->makeBlocks()) {
        }
    }
};

void BM_DealEngine(benchmark::State& state) {
    Engine e(boardText(state.range(0)));
    for (auto _ : state) {
        e.deal();
        engine::AutoreleasePool::drainAll();
    }
    state.SetComplexityN(e.solver->stageData->tileCount);
}

// A tap on each tile of the front pair of the pair list: selection, path, removal, the refresh
// around both cells with the new lists, and the count. A new deal (untimed) once no pair is left.
void BM_TapToRemoval(benchmark::State& state) {
    tnutils::srand(4);
    Engine e(boardText(state.range(0)));
    e.deal();
    e.solver->startGame();
    int deals = 0;
    std::uint32_t removals = 2166136261u;
    int taps = 0;
    for (auto _ : state) {
        if (e.solver->pairList.empty() || !e.solver->canUserInput()) {
            state.PauseTiming();
            ++deals;
            e.deal();
            e.solver->startGame();
            engine::AutoreleasePool::drainAll();
            state.ResumeTiming();
            if (e.solver->pairList.empty()) continue;
        }
        const _RemovePointPair p = e.solver->pairList.front();
        // The tiles from the grid, as a touch finds them, not by a search of the tile list.
        BlockData* a = e.solver->tileAt(p.y1, p.x1);
        BlockData* b = e.solver->tileAt(p.y2, p.x2);
        if (!a || !b) {
            e.solver->pairList.clear();
            continue;
        }
        a->OnClick_block(nullptr, nullptr, CLICK_EVENT_ENDED, 0, true);
        b->OnClick_block(nullptr, nullptr, CLICK_EVENT_ENDED, 0, true);
        // The first pairs removed and the counts after them (a few operations: left in the
        // timing), to compare two builds by.
        if (++taps > 1000) continue;
        removals = (removals ^ static_cast<std::uint32_t>((p.y1 * 64 + p.x1) * 4096 + p.y2 * 64 + p.x2)) * 16777619u;
        removals = (removals ^ static_cast<std::uint32_t>(e.solver->pairCount * 1024 + e.solver->pairList.size())) *
                   16777619u;
    }
    state.counters["deals"] = deals;
    state.counters["removals"] = removals;
    state.SetComplexityN(e.solver->stageData->tileCount);
}

// The hint search of the engine on a dealt board (count, draw, partner, hinted tiles).
void BM_Hint(benchmark::State& state) {
    Engine e(boardText(state.range(0)));
    e.deal();
    e.solver->startGame();
    for (auto _ : state) benchmark::DoNotOptimize(e.solver->getHint());
    state.SetComplexityN(e.solver->stageData->tileCount);
}

// One onTimer frame of play in which the idle hint fires (pair count and hint search).
void BM_OnTimerIdleHint(benchmark::State& state) {
    Engine e(boardText(state.range(0)));
    e.deal();
    e.solver->startGame();
    for (auto _ : state) {
        e.solver->idleTime = 10.0f;
        e.solver->onTimer(1.0f / 60.0f);
    }
    state.SetComplexityN(e.solver->stageData->tileCount);
}

#define SS_SIZES DenseRange(0, 3)->Complexity()
BENCHMARK(BM_PathSearch_DenseJoined)->SS_SIZES;
BENCHMARK(BM_PathSearch_DenseApart)->SS_SIZES;
BENCHMARK(BM_PathSearch_SparseJoined)->SS_SIZES;
BENCHMARK(BM_PathSearch_SparseApart)->SS_SIZES;
BENCHMARK(BM_QuickCount)->SS_SIZES;
BENCHMARK(BM_FullCount)->SS_SIZES;
BENCHMARK(BM_Shuffle)->SS_SIZES->Iterations(60);
BENCHMARK(BM_DealPlan)->SS_SIZES;
BENCHMARK(BM_DealEngine)->SS_SIZES;
BENCHMARK(BM_OnTimerIdleHint)->SS_SIZES;
BENCHMARK(BM_TapToRemoval)->SS_SIZES;
// A fixed number of removals on the largest board, for comparing instruction counts.
BENCHMARK(BM_TapToRemoval)->Name("BM_TapToRemoval_Fixed")->Arg(3)->Iterations(450);
BENCHMARK(BM_Hint)->SS_SIZES;
// The same on the largest shipped stage.
#define SS_STAGE(bm) BENCHMARK(bm)->Name(#bm "_LargestStage")->Arg(kLargestStage)
SS_STAGE(BM_QuickCount);
SS_STAGE(BM_FullCount);
SS_STAGE(BM_Shuffle)->Iterations(60);
SS_STAGE(BM_DealEngine);
SS_STAGE(BM_OnTimerIdleHint);
SS_STAGE(BM_TapToRemoval);
BENCHMARK(BM_TapToRemoval)->Name("BM_TapToRemoval_LargestStage_Fixed")->Arg(kLargestStage)->Iterations(450);
SS_STAGE(BM_Hint);

}  // namespace
