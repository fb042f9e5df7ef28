// Mahjong board costs on the shipped stage layouts and on a dense 8-floor board. Each
// benchmark's argument picks a layout; the tile count is reported as N for the complexity fit.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "board/BlockData_mh.h"
#include "board/BoardModel_mh.h"
#include "board/StageData_mh.h"
#include "board/StageSolver_mh.h"
#include "engine/engine.h"
#include "foundation/tnutils.h"
#include "scenes/mahjong/PlayScene_mh.h"

namespace {

// Layouts: three records of the asset's stage file (small, middle, large) and the dense board.
struct Layouts {
    std::vector<std::string> texts;  // text form of each record
    std::vector<int> tiles;

    Layouts() {
        engine::FileService::getInstance()->setAssetRoot(BOARD_MH_ASSETS);
        std::vector<uint8_t> bytes = engine::FileService::getInstance()->readBytes("raw/mh_stage_all.dat");
        const int n = stageFileRecordCount(bytes.data(), bytes.size());
        std::vector<std::pair<int, std::string>> recs;
        for (int i = 0; i < n; ++i) {
            StageData_mh d;
            if (!d.setDataByte(bytes.data(), bytes.size(), i) || d.slots->empty()) continue;
            recs.emplace_back(static_cast<int>(d.slots->size()), toText(d));
        }
        std::sort(recs.begin(), recs.end());
        if (!recs.empty()) {
            for (size_t pick : {size_t{0}, recs.size() / 2, recs.size() - 1}) add(recs[pick].second);
        }
        // Dense: every floor a 2-pitch grid shrinking by one cell per side and floor.
        std::string text;
        int count = 0;
        std::string codes;
        for (int f = 0; f < 8; ++f)
            for (int r = f; r + 1 < 17 - f; r += 2)
                for (int c = f; c + 1 < 17 - f; c += 2) {
                    codes += "|" + std::to_string((f << 12) | (r << 6) | c);
                    ++count;
                }
        add("0|" + std::to_string(count) + "|0|0|0|0" + codes);
    }

    static std::string toText(const StageData_mh& d) {
        std::string t = std::to_string(d.stageId) + "|" + std::to_string(d.slots->size()) + "|0|0|0|0";
        for (int c : *d.slots) t += "|" + std::to_string(c);
        return t;
    }
    void add(const std::string& text) {
        StageData_mh d;
        d.setDataStr(text);
        signed char map[8][17][17];
        std::vector<_Block3_mh> q;
        texts.push_back(text);
        tiles.push_back(BoardModel_mh::planDeal(d, 1, map, q));
    }
};

Layouts& layouts() {
    static Layouts l;
    return l;
}

void layoutArgs(benchmark::internal::Benchmark* b) {
    for (size_t i = 0; i < layouts().texts.size(); ++i) b->Arg(static_cast<int>(i));
    b->Complexity(benchmark::oN);
}

// A dealt plain board of image-less tiles.
struct PlainBoard {
    BoardModel_mh model;
    std::deque<BoardTile_mh> tiles;

    explicit PlainBoard(const std::string& text) {
        StageData_mh d;
        d.setDataStr(text);
        signed char map[8][17][17];
        std::vector<_Block3_mh> q;
        BoardModel_mh::planDeal(d, 1, map, q);
        for (const _Block3_mh& b : q) {
            tiles.push_back(BoardTile_mh{});
            tiles.back().kind = b.value - 1;
            model.setBlockDatas(b.floor, b.row, b.column, &tiles.back());
        }
        model.remaining = static_cast<int>(q.size());
        model.procShuffle();
    }
};

void BM_PairCount(benchmark::State& state) {
    tnutils::srand(1);
    PlainBoard b(layouts().texts[state.range(0)]);
    for (auto _ : state) benchmark::DoNotOptimize(b.model.getEliminations());
    state.SetComplexityN(layouts().tiles[state.range(0)]);
    state.counters["tiles"] = layouts().tiles[state.range(0)];
}
BENCHMARK(BM_PairCount)->Apply(layoutArgs);

// The same count over neighbour lists precomputed for the occupied slots: for every tile the
// tiles that cover it and those at its two sides, with a flag per tile for "still on the
// board". The yardstick for the pair count above.
void BM_PairCountNeighbourLists(benchmark::State& state) {
    tnutils::srand(1);
    PlainBoard b(layouts().texts[state.range(0)]);
    struct Entry {
        int kind;
        std::vector<int> above, left, right;  // indices of neighbouring tiles
    };
    std::vector<Entry> entries;
    int index[8][17][17];
    for (int f = 0; f < 8; ++f)
        for (int r = 0; r < 17; ++r)
            for (int c = 0; c < 17; ++c) {
                index[f][r][c] = -1;
                if (!b.model.board[f][r][c]) continue;
                index[f][r][c] = static_cast<int>(entries.size());
                entries.push_back({b.model.board[f][r][c]->kind, {}, {}, {}});
            }
    for (int f = 0; f < 8; ++f)
        for (int r = 0; r < 17; ++r)
            for (int c = 0; c < 17; ++c) {
                if (index[f][r][c] < 0) continue;
                Entry& e = entries[index[f][r][c]];
                auto tileAt = [&](int ff, int rr, int cc) {
                    return ff < 8 && rr >= 0 && rr < 17 && cc >= 0 && cc < 17 ? index[ff][rr][cc] : -1;
                };
                for (int dr = -1; dr <= 1; ++dr) {
                    for (int g = f + 1; g < 8; ++g)
                        for (int dc = -1; dc <= 1; ++dc)
                            if (tileAt(g, r + dr, c + dc) >= 0) e.above.push_back(tileAt(g, r + dr, c + dc));
                    if (tileAt(f, r + dr, c - 2) >= 0) e.left.push_back(tileAt(f, r + dr, c - 2));
                    if (tileAt(f, r + dr, c + 2) >= 0) e.right.push_back(tileAt(f, r + dr, c + 2));
                }
            }
    std::vector<char> onBoard(entries.size(), 1);
    auto any = [&onBoard](const std::vector<int>& tiles) {
        for (int i : tiles)
            if (onBoard[i]) return true;
        return false;
    };
    for (auto _ : state) {
        int perKind[64] = {0};
        int count = 0;
        for (size_t i = 0; i < entries.size(); ++i) {
            const Entry& e = entries[i];
            if (!onBoard[i] || any(e.above) || (any(e.left) && any(e.right))) continue;
            if (++perKind[e.kind & 63] == 2) {
                perKind[e.kind & 63] = 0;
                ++count;
            }
        }
        benchmark::DoNotOptimize(count);
    }
    state.SetComplexityN(layouts().tiles[state.range(0)]);
    state.counters["tiles"] = layouts().tiles[state.range(0)];
}
BENCHMARK(BM_PairCountNeighbourLists)->Apply(layoutArgs);

void BM_Hint(benchmark::State& state) {
    tnutils::srand(7);
    PlainBoard b(layouts().texts[state.range(0)]);
    int slots[6];
    for (auto _ : state) benchmark::DoNotOptimize(b.model.findHint(slots));
    state.SetComplexityN(layouts().tiles[state.range(0)]);
    state.counters["tiles"] = layouts().tiles[state.range(0)];
}
BENCHMARK(BM_Hint)->Apply(layoutArgs);

void BM_FreeListAndPairs(benchmark::State& state) {
    tnutils::srand(1);
    PlainBoard b(layouts().texts[state.range(0)]);
    for (auto _ : state) {
        b.model.checkBlockState();
        benchmark::DoNotOptimize(b.model.pairList.size());
    }
    state.SetComplexityN(layouts().tiles[state.range(0)]);
    state.counters["tiles"] = layouts().tiles[state.range(0)];
}
BENCHMARK(BM_FreeListAndPairs)->Apply(layoutArgs);

void BM_ShuffleUntilFreePair(benchmark::State& state) {
    tnutils::srand(2);
    PlainBoard b(layouts().texts[state.range(0)]);
    for (auto _ : state) benchmark::DoNotOptimize(b.model.procShuffle());
    state.SetComplexityN(layouts().tiles[state.range(0)]);
    state.counters["tiles"] = layouts().tiles[state.range(0)];
}
BENCHMARK(BM_ShuffleUntilFreePair)->Apply(layoutArgs);

void BM_DealKinds(benchmark::State& state) {
    tnutils::srand(3);
    StageData_mh d;
    d.setDataStr(layouts().texts[state.range(0)]);
    signed char map[8][17][17];
    std::vector<_Block3_mh> q;
    for (auto _ : state) benchmark::DoNotOptimize(BoardModel_mh::planDeal(d, 1, map, q));
    state.SetComplexityN(layouts().tiles[state.range(0)]);
    state.counters["tiles"] = layouts().tiles[state.range(0)];
}
BENCHMARK(BM_DealKinds)->Apply(layoutArgs);

// ---- the engine with a bare play scene ----

// The engine's reset reads the stage file of the mode, and with no stage count at hand the
// stage mode wraps to record 500: every layout argument would deal that one record. The engine
// boards therefore read from an asset root that holds the game's shader files but no stage file,
// with the tile sheets' folder as a search path, so a reset keeps the record set below (a reused
// engine deals its previous layout), the tiles get images and the grey programs load their
// shaders as in the game.
struct ShaderOnlyRoot {
    std::filesystem::path dir;
    ShaderOnlyRoot() {
        namespace fs = std::filesystem;
        dir = fs::temp_directory_path() / ("bench_board_mh_assets_" + std::to_string(::getpid()));
        fs::create_directories(dir / "raw");
        for (const auto& f : fs::directory_iterator(fs::path(BOARD_MH_ASSETS) / "raw")) {
            const std::string ext = f.path().extension().string();
            if (ext == ".vsh" || ext == ".fsh") fs::copy_file(f.path(), dir / "raw" / f.path().filename());
        }
    }
    ~ShaderOnlyRoot() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

void useTileSheetsOnly() {
    static bool done = false;
    if (done) return;
    done = true;
    static ShaderOnlyRoot root;
    engine::FileService::getInstance()->setAssetRoot(root.dir.string());
    engine::FileService::getInstance()->addSearchPath(std::string(BOARD_MH_ASSETS) + "/gfx/game/small/");
    engine::SpriteFrameCache::getInstance()->addSheet("mh/card/card2/card.plist");
    engine::SpriteFrameCache::getInstance()->addSheet("mh/gameui.plist");
}

struct EngineBoard {
    PlayScene_mh* scene;
    StageSolver_mh* solver;

    explicit EngineBoard(const std::string& text, int mode = 0) {
        layouts();
        useTileSheetsOnly();
        PlayScene_mh::m_gamemode = mode;
        PlayScene_mh::m_stageIdx = 0;
        scene = new PlayScene_mh();
        scene->init();
        scene->m_tileLayer = engine::Node::create();
        scene->m_effectFollowLayer = engine::Node::create();
        scene->addChild(scene->m_tileLayer);
        scene->addChild(scene->m_effectFollowLayer);
        solver = new StageSolver_mh(scene);
        scene->m_solver = solver;
        deal(text);
    }
    ~EngineBoard() {
        scene->cleanup();
        scene->release();
        engine::AutoreleasePool::drainAll();
    }
    // The record is set directly; the reset finds no file entry and deals it (a reused engine).
    void deal(const std::string& text) {
        solver->stageData->setDataStr(text);
        solver->resetGame();
        solver->changeState(StageSolver_mh::kReady);
        while (!solver->makeBlocks()) {
        }
        solver->startGame();
        engine::AutoreleasePool::drainAll();
    }
    // False when the engine did not deal the layout it was given.
    bool dealt(int tiles) const { return solver->remaining == tiles && solver->state == StageSolver_mh::kPlay; }
};

void BM_TapToRemoval(benchmark::State& state) {
    tnutils::srand(4);
    const std::string& text = layouts().texts[state.range(0)];
    EngineBoard e(text);
    if (!e.dealt(layouts().tiles[state.range(0)])) {
        state.SkipWithError("the layout was not dealt");
        return;
    }
    int deals = 0;
    for (auto _ : state) {
        // The tap that removes a pair rebuilds the pair list itself (and the deal's last step
        // does), so the front pair is current here.
        if (e.solver->pairList.empty()) {
            ++deals;
            // Once per cleared or stuck board; the flown tiles go with the new deal.
            state.PauseTiming();
            e.deal(text);
            state.ResumeTiming();
        }
        const _RemovePointPair_mh p = e.solver->pairList.front();
        // The tiles from the grid, as a touch finds them, not by a search of the tile list.
        BlockData_mh* a = e.solver->tileAt(p.floor1, p.row1, p.column1);
        BlockData_mh* b = e.solver->tileAt(p.floor2, p.row2, p.column2);
        e.solver->onTileTap(a, 2, true);
        e.solver->onTileTap(b, 2, true);
    }
    state.counters["deals"] = deals;
    state.SetComplexityN(layouts().tiles[state.range(0)]);
    state.counters["tiles"] = layouts().tiles[state.range(0)];
}
BENCHMARK(BM_TapToRemoval)->Apply(layoutArgs);

// The whole deal of the engine: reset, kinds, every tile created over the frames, the closing
// shuffle, the placing and the first count.
void BM_DealEngine(benchmark::State& state) {
    tnutils::srand(9);
    EngineBoard e(layouts().texts[state.range(0)]);
    if (!e.dealt(layouts().tiles[state.range(0)])) {
        state.SkipWithError("the layout was not dealt");
        return;
    }
    engine::clearDiagnostics();
    std::uint32_t boards = 2166136261u;
    int deals = 0;
    for (auto _ : state) {
        e.deal(layouts().texts[state.range(0)]);
        // A digest of the first deals' kinds by slot and of the next random number, to compare
        // two builds by (a few hundred operations: left in the timing).
        if (++deals > 20) continue;
        for (int f = 0; f < 8; ++f)
            for (int r = 0; r < 17; ++r)
                for (int c = 0; c < 17; ++c) {
                    const BoardTile_mh* t = e.solver->board[f][r][c];
                    if (t) boards = (boards ^ static_cast<std::uint32_t>((f * 289 + r * 17 + c) * 64 + t->kind)) * 16777619u;
                }
        const unsigned next = tnutils::rand();
        boards = (boards ^ next) * 16777619u;
        tnutils::srand(next);
    }
    state.counters["boards"] = boards;
    // Platform misses (a shader or frame not found) would make the deal cheaper than in the game.
    state.counters["misses"] = static_cast<double>(engine::diagnostics().size());
    state.SetComplexityN(layouts().tiles[state.range(0)]);
    state.counters["tiles"] = layouts().tiles[state.range(0)];
}
BENCHMARK(BM_DealEngine)->Apply(layoutArgs);

// The hint item on the engine: the count, the draw and the hinted tiles' looks and effects.
void BM_EngineHint(benchmark::State& state) {
    tnutils::srand(8);
    EngineBoard e(layouts().texts[state.range(0)]);
    if (!e.dealt(layouts().tiles[state.range(0)])) {
        state.SkipWithError("the layout was not dealt");
        return;
    }
    for (auto _ : state) {
        StageSolver_mh* s = e.solver;
        if (!s->getHint()) continue;
        s->hintTile1->setState(BlockData_mh::kHinted);
        s->hintTile2->setState(BlockData_mh::kHinted);
        s->setHintOn(s->hintTile1, s->hintTile2);
    }
    state.SetComplexityN(layouts().tiles[state.range(0)]);
    state.counters["tiles"] = layouts().tiles[state.range(0)];
}
BENCHMARK(BM_EngineHint)->Apply(layoutArgs);

void BM_OnTimerPlayFrame(benchmark::State& state) {
    tnutils::srand(5);
    EngineBoard e(layouts().texts[state.range(0)], 1);
    if (!e.dealt(layouts().tiles[state.range(0)])) {
        state.SkipWithError("the layout was not dealt");
        return;
    }
    e.solver->aiActive = true;
    for (auto _ : state) {
        e.solver->onTimer(1.0f / 60.0f);
        if (e.solver->state != StageSolver_mh::kPlay) {
            state.PauseTiming();
            e.deal(layouts().texts[state.range(0)]);
            e.solver->aiActive = true;
            state.ResumeTiming();
        }
    }
    state.SetComplexityN(layouts().tiles[state.range(0)]);
    state.counters["tiles"] = layouts().tiles[state.range(0)];
}
BENCHMARK(BM_OnTimerPlayFrame)->Apply(layoutArgs);

void BM_OnTimerShuffleFrame(benchmark::State& state) {
    tnutils::srand(6);
    EngineBoard e(layouts().texts[state.range(0)]);
    if (!e.dealt(layouts().tiles[state.range(0)])) {
        state.SkipWithError("the layout was not dealt");
        return;
    }
    e.solver->shuffle(false);
    for (auto _ : state) {
        e.solver->onTimer(1.0f / 60.0f);
        if (e.solver->state != StageSolver_mh::kShuffle) {
            state.PauseTiming();
            e.solver->shuffle(false);
            state.ResumeTiming();
        }
    }
    state.SetComplexityN(layouts().tiles[state.range(0)]);
    state.counters["tiles"] = layouts().tiles[state.range(0)];
}
BENCHMARK(BM_OnTimerShuffleFrame)->Apply(layoutArgs);

}  // namespace
