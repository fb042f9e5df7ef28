// The `play` command through the real game: the launch up to the menu, the menu's own button
// for the stage or arcade, the play screen the loading layer brings, every move tapped on the
// tiles the engine's hint names, every overlay answered on its buttons, and the way back to the
// menu after the result. What is printed is what the screens show.
#include <json/json.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "board/BlockData.h"
#include "board/BlockData_mh.h"
#include "board/StageSolver.h"
#include "board/StageSolver_mh.h"
#include "core/AppManager.h"
#include "core/LoadingLayer.h"
#include "core/SaveData.h"
#include "core/SaveData_mh.h"
#include "engine/Director.h"
#include "engine/Label.h"
#include "engine/Node.h"
#include "engine/Skeleton.h"
#include "bridge/PhotonManager.h"
#include "bridge/TnPlayGameMessage.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrame.h"
#include "foundation/PopLayer.h"
#include "foundation/TNZoomScrollView.h"
#include "foundation/TouchSprite.h"
#include "foundation/tnutils.h"
#include "host/HostPlay.h"
#include "host/HostPlayParts.h"
#include "host/HostSaves.h"
#include "javabridge/JavaSide.h"
#include "javabridge/Natives.h"
#include "scenes/mahjong/PlayScene_mh.h"
#include "scenes/menu/MenuScene.h"
#include "scenes/menu/StageMapLayout.h"
#include "scenes/shisen/PlayScene.h"

namespace host {

namespace {

// ------------------------------------------------------------ the live tree

engine::Node* runningScene() { return engine::Director::getInstance()->getRunningScene(); }

// Shown on screen: the node and every parent visible.
bool shown(engine::Node* n) {
    if (!n) return false;
    for (; n; n = n->getParent())
        if (!n->isVisible()) return false;
    return true;
}

template <class T>
T* findLayer(engine::Node* root) {
    if (!root) return nullptr;
    if (T* t = dynamic_cast<T*>(root)) return t;
    for (engine::Node* c : root->getChildren())
        if (T* t = findLayer<T>(c)) return t;
    return nullptr;
}

void collect(engine::Node* root, const std::function<bool(engine::Node*)>& pred, std::vector<engine::Node*>& out) {
    if (!root) return;
    if (pred(root)) out.push_back(root);
    for (engine::Node* c : root->getChildren()) collect(c, pred, out);
}

// The first shown button below `root` whose name holds one of `words`, the words tried in
// their order.
TouchSprite* shownButton(engine::Node* root, const std::vector<std::string>& words) {
    for (const std::string& w : words) {
        std::vector<engine::Node*> found;
        collect(root, [&](engine::Node* n) {
            return dynamic_cast<TouchSprite*>(n) && shown(n) && n->getName().find(w) != std::string::npos;
        }, found);
        if (!found.empty()) return static_cast<TouchSprite*>(found.front());
    }
    return nullptr;
}

// The first shown button below `root` whose picture's frame name holds one of `words` (the
// buttons of a message popup carry no names; a person tells them by their pictures).
TouchSprite* pictureButton(engine::Node* root, const std::vector<std::string>& words) {
    for (const std::string& w : words) {
        std::vector<engine::Node*> found;
        collect(root, [&](engine::Node* n) {
            auto* b = dynamic_cast<TouchSprite*>(n);
            auto* image = b ? dynamic_cast<engine::Sprite*>(b->getNormalImage()) : nullptr;
            return image && image->getFrame() && shown(n) && image->getFrame()->getName().find(w) != std::string::npos;
        }, found);
        if (!found.empty()) return static_cast<TouchSprite*>(found.front());
    }
    return nullptr;
}

// Every shown label below `root`, "name text" each, as the player reads them.
std::string shownLabels(engine::Node* root) {
    std::vector<engine::Node*> found;
    collect(root, [](engine::Node* n) { return dynamic_cast<engine::Label*>(n) && shown(n); }, found);
    std::string out;
    for (engine::Node* n : found) {
        const std::string text = static_cast<engine::Label*>(n)->getString();
        if (text.empty()) continue;
        if (!out.empty()) out += ", ";
        out += (n->getName().empty() ? std::string("label") : n->getName()) + " \"" + text + "\"";
    }
    return out;
}

// The text of the first shown label below `root` ("" when none).
std::string labelText(engine::Node* root) {
    std::vector<engine::Node*> found;
    collect(root, [](engine::Node* n) { return dynamic_cast<engine::Label*>(n) && shown(n); }, found);
    return found.empty() ? std::string() : static_cast<engine::Label*>(found.front())->getString();
}

engine::Vec2 centreOf(engine::Node* n) {
    const engine::Rect r = n->getWorldBoundingBox();
    return engine::Vec2(r.getMidX(), r.getMidY());
}

int shownCount(engine::Node* const* nodes, int n) {
    int k = 0;
    for (int i = 0; i < n; ++i) k += shown(nodes[i]) ? 1 : 0;
    return k;
}

// ------------------------------------------------------------ the two games

// Where the twins' screens differ; the layers both name alike (tutorial, HUD panels, result)
// are read by the run itself.
struct MahjongGame {
    using Scene = PlayScene_mh;
    using Solver = StageSolver_mh;
    static constexpr const char* kName = "mahjong";
    static bool isOffer(const Solver& s) { return s.state == Solver::kNoMoves; }
    static const char* offerWhat(const Solver&) { return "no pair left"; }
    // The layers the offer shows its buttons on.
    static std::vector<engine::Node*> offerLayers(Scene& sc) { return {sc.m_continueLayer}; }
    static constexpr const char* kGoldButton = "continueByGold";
    static constexpr const char* kVideoButton = "continueVideoBtn";
    static engine::Label* offerGoldLabel(Scene& sc) { return sc.m_continueGoldLabel; }
    static engine::Node* const* stars(Scene& sc) { return sc.m_stars; }
    static std::string outcome(const Solver& s) { return s.isWin ? "won" : "lost"; }
    static bool tapPair(Host& h, Solver& s, std::string& line) {
        BlockData_mh* a = s.hintTile1;
        BlockData_mh* b = s.hintTile2;
        char buf[128];
        std::snprintf(buf, sizeof(buf), "pair %02d at floor %c r%d c%d + floor %c r%d c%d", a->kind,
                      floorName(a->floor), a->row, a->column, floorName(b->floor), b->row, b->column);
        line = buf;
        return tapUncovered(h, a->image, s.tileList) && tapUncovered(h, b->image, s.tileList);
    }
    static std::string board(const Solver& s, BoardLines_mh& lines) { return printBoard_mh(s, lines); }
    // The opponent's mini board: one small tile per tile he has left.
    static int oppMiniBoardTiles(Scene& sc) {
        return sc.m_oppMiniBoard ? static_cast<int>(sc.m_oppMiniBoard->getChildren().size()) : 0;
    }
    static const char* versusPanel(Scene& sc) {
        return shown(sc.m_multiWinLayer) ? "win" : shown(sc.m_multiLoseLayer) ? "lose" : "";
    }
    // What the screen shows for a change of the gold made in this frame ("" when nothing does).
    static std::string goldCause(Scene& sc) {
        if (shown(sc.m_treasureLayer)) return "the treasure: " + shownLabels(sc.m_treasureLayer);
        if (shown(sc.m_resultLayer)) {
            for (engine::Label* gain : {sc.m_stageGainLabel, sc.m_arcadeGainLabel, sc.m_multiGainLabel})
                if (shown(gain)) return "the result screen's " + gain->getName() + " \"" + gain->getString() + "\"";
        }
        return "";
    }
};

struct ShisenGame {
    using Scene = PlayScene;
    using Solver = StageSolver;
    static constexpr const char* kName = "shisen";
    static bool isOffer(const Solver& s) {
        return s.state == Solver::kNoMovesOffer || s.state == Solver::kArcadeTimeOver;
    }
    static const char* offerWhat(const Solver& s) {
        return s.state == Solver::kArcadeTimeOver ? "time over" : "no pair left";
    }
    // The offer's panel (continue for gold, give up) and the video buttons laid over it.
    static std::vector<engine::Node*> offerLayers(Scene& sc) {
        engine::Node* panel =
            sc.m_solver && sc.m_solver->state == Solver::kArcadeTimeOver ? sc.m_noTimeLayer : sc.m_noMoveLayer;
        return {panel, sc.m_videoContinueLayer};
    }
    static constexpr const char* kGoldButton = "continueBtn";
    static constexpr const char* kVideoButton = "videoContinueBtn";
    static engine::Label* offerGoldLabel(Scene& sc) {
        return sc.m_solver && sc.m_solver->state == Solver::kArcadeTimeOver ? sc.m_noTimeGoldLabel
                                                                             : sc.m_noMoveGoldLabel;
    }
    static engine::Node* const* stars(Scene& sc) { return sc.m_starIcon; }
    static std::string outcome(const Solver& s) { return s.draw ? "draw" : s.win ? "won" : "lost"; }
    static bool tapPair(Host& h, Solver& s, std::string& line) {
        BlockData* a = s.hintTile1;
        BlockData* b = s.hintTile2;
        char buf[128];
        std::snprintf(buf, sizeof(buf), "pair %02d at r%d c%d + r%d c%d", a->kind, a->row, a->col, b->row, b->col);
        line = buf;
        return tapImage(h, a->image) && tapImage(h, b->image);
    }
    static std::string board(const Solver& s, BoardLines_mh&) { return printBoard(s); }
    // The menu starts no Shisen-sho versus game.
    static int oppMiniBoardTiles(Scene&) { return 0; }
    static const char* versusPanel(Scene&) { return ""; }
    // Stage wins pay no gold of their own: the reward gauge of the result pays its bonuses.
    static std::string goldCause(Scene& sc) {
        if (shown(sc.m_rewardGaugeLayer)) return "the result screen's reward gauge, its bonus";
        return "";
    }
};

// ------------------------------------------------------------ the run

// The HUD panel of the mode played.
template <class Scene>
engine::Node* hud(Scene& sc) {
    return sc.m_gamemode == 2 ? sc.m_arcadeHud : sc.m_gamemode == 1 ? sc.m_versusHud : sc.m_stageHud;
}

class PlayThrough {
public:
    PlayThrough(Host& h, const PlayOptions& p, PlayResult& r) : host(h), play(p), result(r) {}

    template <class Game>
    int run();

private:
    std::ostream& out() { return host.out(); }
    // One frame of the host, then the gold as the game holds it.
    void step() {
        host.frame();
        watchGold("");
    }
    // Frames until `done` holds; false when the run stops or `seconds` pass first.
    bool frameUntil(const std::function<bool()>& done, double seconds) {
        const double until = host.hostTime() + seconds;
        while (!done()) {
            if (host.shouldStop() || host.hostTime() > until) return false;
            step();
        }
        return true;
    }
    void frames(double seconds) {
        frameUntil([] { return false; }, seconds);
    }
    void tapNode(engine::Node* n) { host.tap(centreOf(n)); }
    void backKey() {
        host.key(static_cast<int>(engine::KeyCode::BACK), true);
        host.key(static_cast<int>(engine::KeyCode::BACK), false);
    }
    // Every change of the gold the game holds, with what the screen shows for it: `cause` when
    // the host's own tap made it, else what `goldScreen` reads off the screen.
    void watchGold(const std::string& cause);
    static long long heldGold() {
        AppManager* app = AppManager::peekAppManager();
        return app && app->m_saveData_mh ? static_cast<long long>(app->m_saveData_mh->getAppData(0, 1)) : -1;
    }

    MenuScene* menu() { return findLayer<MenuScene>(runningScene()); }
    bool reachMenu(const char* when);
    std::string launchStuck() const;
    bool answerPopup(bool hold);
    void leaveRoomOnInterrupt();
    void closeMenuPopups();
    bool showMap(MenuScene* m, bool mahjong);
    TouchSprite* scrollTo(MenuScene* m, bool mahjong, int index);
    int startFromMenu();
    // The progress line of the run's mode as the data folder's files hold it ("" with the reason
    // in `why` when they cannot be read).
    std::string savedLine(std::string& why) const;
    std::string heldLine() const;
    long long saveIndex() const {
        AppManager* app = AppManager::peekAppManager();
        return app && app->m_saveData_mh ? app->m_saveData_mh->getSaveIdx() : 0;
    }
    int fail(const std::string& why, int code = kExitRunFailed) {
        if (interrupted()) {
            host.err() << "game_host: interrupted after " << host.hostTime() << " s\n";
            return kExitInterrupted;
        }
        const double cap = host.options().seconds;
        if (cap > 0.0 && host.hostTime() + 1e-6 >= cap) {
            // The run's length ran out first: that, not the screen, is why.
            host.err() << "game_host: the run's " << cap << " simulated seconds (--seconds) ended first: " << why
                       << "\n";
            return kExitRunFailed;
        }
        host.err() << "game_host: " << why << "\n";
        return code;
    }

    Host& host;
    PlayOptions play;
    PlayResult& result;
    // The message popup being answered.
    engine::Node* popup = nullptr;
    double popupSince = 0.0, nextPopupAnswer = 0.0;
    int popupAnswers = 0;
    // The gold last printed (-1 before the launch's menu) and what names a change of it.
    long long gold = -1;
    std::function<std::string()> goldScreen;
    // The lines a Mahjong board has held tiles on: its prints keep their shape.
    BoardLines_mh boardLines;
};

void PlayThrough::watchGold(const std::string& cause) {
    const long long now = heldGold();
    if (gold < 0 || now < 0 || now == gold) return;
    std::string why = cause;
    if (why.empty() && goldScreen) why = goldScreen();
    if (why.empty()) why = "no screen shows what for";
    const long long change = now - gold;
    out() << "gold " << (change > 0 ? "+" : "") << change << ": " << why << "; now " << now << "\n";
    gold = now;
}

bool PlayThrough::reachMenu(const char* when) {
    const double from = host.hostTime();
    if (!frameUntil([this] {
            if (answerPopup(false)) return false;
            MenuScene* m = menu();
            return m && m->m_bEntered && m->m_touchListener && m->m_touchListener->isEnabled();
        }, 60.0))
        return false;
    char buf[96];
    std::snprintf(buf, sizeof(buf), "menu shown %s (%.1f s)\n", when, host.hostTime() - from);
    out() << buf;
    return true;
}

// Why the launch did not come to the menu, as its screen shows it.
std::string PlayThrough::launchStuck() const {
    const std::string screen = Host::screenName();
    if (screen == "AgreeScene")
        return "the launch did not reach the menu: the agreement screen is waiting for its boxes to be ticked and "
               "confirmed (a Korean device agrees first; --script host/scripts/agree_ko.jsonl taps them)";
    return "the launch did not reach the menu" + (screen.empty() ? std::string() : " (the screen shows " + screen + ")");
}

// A message popup over the screen is read and answered on its own buttons, as a person does:
// OK, or No where it asks, a moment after it came up; one whose buttons take no tap gets the
// back key. While `hold` the popup waits (the result behind it is read first). True while one
// is up.
bool PlayThrough::answerPopup(bool hold) {
    std::vector<engine::Node*> pops;
    collect(runningScene(), [](engine::Node* n) { return dynamic_cast<PopLayer*>(n) && shown(n); }, pops);
    if (pops.empty()) {
        popup = nullptr;
        return false;
    }
    auto* pop = static_cast<PopLayer*>(pops.back());  // the last added lies on top
    const double now = host.hostTime();
    if (pop != popup) {
        popup = pop;
        popupSince = now;
        popupAnswers = 0;
        nextPopupAnswer = now + 1.0;
        std::string text = pop->getMessageLabel() ? pop->getMessageLabel()->getString() : std::string();
        std::replace(text.begin(), text.end(), '\n', ' ');
        out() << "popup " << (pop->getName().empty() ? std::string("(unnamed)") : pop->getName()) << ": \"" << text
              << "\"\n";
    }
    if (hold && now - popupSince < 10.0) return true;
    if (now < nextPopupAnswer) return true;
    TouchSprite* b = pictureButton(pop, {"btn_ok", "bt_ok", "btn_no", "bt_no", "btn_close", "bt_close", "btn_cancel"});
    if (b && popupAnswers < 2) {
        const std::string frame = static_cast<engine::Sprite*>(b->getNormalImage())->getFrame()->getName();
        out() << "popup: tapped " << frame.substr(frame.rfind('/') + 1) << "\n";
        tapNode(b);
    } else {
        out() << "popup: back key\n";
        backKey();
    }
    ++popupAnswers;
    nextPopupAnswer = now + 1.0;
    return true;
}

// Stopped with Ctrl-C in versus: the game's own leave, so that the other side learns at once
// that this player has gone.
void PlayThrough::leaveRoomOnInterrupt() {
    PhotonManager* pm = PhotonManager::getInstance();
    const int st = pm ? pm->getState() : PhotonManager::STATE_IDLE;
    if (st == PhotonManager::STATE_IDLE || st == PhotonManager::STATE_FINISHED) return;
    Json::Value leave(Json::objectValue);
    leave["cmd"] = "leavematch";
    tnPlayGameMessage(leave);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (std::chrono::steady_clock::now() < until) {
        const int now = pm->getState();
        if (now == PhotonManager::STATE_IDLE || now == PhotonManager::STATE_FINISHED) break;
        step();
    }
    host.err() << "game_host: left the versus room\n";
}

// The popups the menu opens over itself on entry (the day's gift, the treasure, a notice) are
// read and closed on their own buttons; the side panels' buttons are not popups.
void PlayThrough::closeMenuPopups() {
    for (int i = 0; i < 8; ++i) {
        frames(1.0);
        MenuScene* m = menu();
        if (!m) return;
        TouchSprite* b = nullptr;
        engine::Node* pop = nullptr;
        for (engine::Node* c : m->getChildren()) {
            if (c == m->m_gplusPanel || c == m->m_optionPanel || !shown(c)) continue;
            if ((b = shownButton(c, {"OkBtn", "CloseBtn", "closeBtn", "NoBtn", "noBtn"}))) {
                pop = c;
                break;
            }
        }
        if (!b) return;
        // The popup is named by the part of the backdrop that holds the button.
        engine::Node* part = b;
        while (part->getParent() && part->getParent() != pop) part = part->getParent();
        if (part == b || part->getName().empty()) part = pop;
        const std::string labels = shownLabels(part);
        const std::string name = part->getName().empty() ? std::string("a popup") : part->getName();
        if (!labels.empty()) out() << "menu: " << name << " shows " << labels << "\n";
        out() << "menu: tapped " << b->getName() << "\n";
        tapNode(b);
        watchGold(name + (labels.empty() ? std::string() : " (" + labels + ")") + ", " + b->getName() + " tapped");
    }
}

// The map of the game: its tab is tapped when the other game's map is shown.
bool PlayThrough::showMap(MenuScene* m, bool mahjong) {
    engine::Node* map = mahjong ? static_cast<engine::Node*>(m->m_mapLayer_mh) : m->m_mapLayer;
    if (shown(map)) return true;
    TouchSprite* tab = mahjong ? m->m_tabOffBtn_mh : m->m_tabOffBtn;
    if (!shown(tab)) return false;
    out() << "menu: tapped the " << (mahjong ? "Mahjong" : "Shisen-sho") << " tab\n";
    tapNode(tab);
    return frameUntil([map] { return shown(map); }, 3.0);
}

// Drags the map until the stage's button is built (the map builds the buttons around the part
// it shows) and lies inside the map's view; the drags move too far to count as taps.
TouchSprite* PlayThrough::scrollTo(MenuScene* m, bool mahjong, int index) {
    TNZoomScrollView* view = mahjong ? m->m_stageScroll_mh : m->m_stageScroll;
    engine::Node* layer = mahjong ? static_cast<engine::Node*>(m->m_stageBtnLayer_mh) : m->m_stageBtnLayer;
    if (!view || !layer) return nullptr;
    const engine::Rect box = view->getWorldBoundingBox();
    const float low = box.getMinY() + 60.f, high = box.getMaxY() - 60.f;
    for (int i = 0; i < 400; ++i) {
        auto* button = dynamic_cast<TouchSprite*>(layer->getChildByTag(index));
        const float y = button ? centreOf(button).y
                               : layer->convertToWorldSpace(engine::Vec2(static_cast<float>(stagemap::buttonX(index)),
                                                                         static_cast<float>(stagemap::buttonY(index))))
                                     .y;
        if (button && y >= low && y <= high) return button;
        const float dy = y > high ? -std::min(300.f, y - high + 40.f) : std::min(300.f, low - y + 40.f);
        const engine::Vec2 a(box.getMidX() + 150.f, box.getMidY() - dy / 2);
        host.touches(engine::TouchPhase::BEGAN, {{0, a}});
        for (int k = 1; k <= 10; ++k) {
            host.touches(engine::TouchPhase::MOVED, {{0, a + engine::Vec2(0, dy * k / 10.f)}});
            step();
        }
        host.touches(engine::TouchPhase::ENDED, {{0, a + engine::Vec2(0, dy)}});
        frames(0.5);
        if (host.shouldStop()) return nullptr;
    }
    return nullptr;
}

int PlayThrough::startFromMenu() {
    MenuScene* m = menu();
    const bool mahjong = play.game == PlayGame::Mahjong;
    if (play.mode == PlayMode::Versus) {
        if (play.stage != 1) out() << "menu: the board maker draws the versus map; --stage " << play.stage
                                    << " only seeds the deal\n";
        if (!shown(m->m_multiBtn)) return fail("the menu shows no versus button");
        out() << "menu: tapped multiBtn\n";
        tapNode(m->m_multiBtn);
        return kExitOk;
    }
    if (play.mode == PlayMode::Arcade) {
        if (play.stage != 1) out() << "menu: arcade starts at its first board; --stage " << play.stage
                                    << " only seeds the deal\n";
        if (!shown(m->m_arcadeBtn)) return fail("the menu shows no arcade button");
        out() << "menu: tapped arcadeBtn\n";
        tapNode(m->m_arcadeBtn);
        return kExitOk;
    }
    if (!showMap(m, mahjong)) return fail("the menu does not show the map of the game");
    TouchSprite* button = scrollTo(m, mahjong, play.stage - 1);
    if (!button) return fail("the map could not be scrolled to stage " + std::to_string(play.stage));
    out() << "menu: tapped stage " << play.stage << "\n";
    tapNode(button);
    return kExitOk;
}

std::string PlayThrough::savedLine(std::string& why) const {
    SavedProgress saved;
    if (!readSavedProgress(saved, why)) return "";
    return progressLine(*saved.mahjong, *saved.shisen, play.game, play.mode, play.stage);
}

std::string PlayThrough::heldLine() const {
    AppManager* app = AppManager::peekAppManager();
    if (!app || !app->m_saveData_mh || !app->m_saveData) return "";
    return progressLine(*app->m_saveData_mh, *app->m_saveData, play.game, play.mode, play.stage);
}

template <class Game>
int PlayThrough::run() {
    using Scene = typename Game::Scene;
    using Solver = typename Game::Solver;
    gold = heldGold();
    goldScreen = [] {
        if (Scene* sc = findLayer<Scene>(runningScene())) return Game::goldCause(*sc);
        return std::string();
    };
    if (!reachMenu("after the launch")) return fail(launchStuck());
    AppManager* app = AppManager::peekAppManager();
    if (!app) return fail("the game's manager is gone");
    closeMenuPopups();
    const bool stageMode = play.mode == PlayMode::Stage;
    if (stageMode) {
        const int count = play.game == PlayGame::Mahjong ? app->m_stageCount_mh : app->m_stageCount;
        if (play.stage > count)
            return fail("the menu's map has no button for stage " + std::to_string(play.stage) + " (it holds " +
                        std::to_string(count) + " stages)");
    }
    out() << Game::kName << " " << modeName(play.mode);
    if (stageMode) out() << " " << play.stage;
    out() << "\n";
    std::string why;
    const std::string before = savedLine(why);
    out() << "saved progress: " << (before.empty() ? "none (" + why + ")" : before) << "\n";
    const long long savesBefore = saveIndex();
    // The deal draws from the game's random source, seeded from the clock at the launch: seeded
    // again per stage and mode, so a run deals the same board every time.
    tnutils::srand(static_cast<unsigned>(play.stage * 7919 + static_cast<int>(play.mode)));
    if (int code = startFromMenu()) return code;

    Scene* scene = nullptr;
    if (play.mode == PlayMode::Versus) {
        // The lobby searches, then shows the opponent it found or the computer's made-up one.
        if (frameUntil([&] { return shown(menu() ? menu()->m_multiPop : nullptr); }, 5.0))
            out() << "lobby: " << shownLabels(menu()->m_multiPop) << "\n";
        std::string shownNow;
        frameUntil([&] {
            MenuScene* m = menu();
            if (!m || !shown(m->m_multiPop) || findLayer<Scene>(runningScene())) return true;
            const std::string labels = shownLabels(m->m_multiPop);
            if (labels != shownNow && !shownNow.empty()) out() << "lobby: " << labels << "\n";
            shownNow = labels;
            return false;
        }, 60.0);
        if (interrupted()) {
            leaveRoomOnInterrupt();
            return fail("");
        }
        // A lobby that closed with a message (the room lost, the opponent gone, an error) starts
        // nothing: the message is read and answered, and the run ends.
        if (!findLayer<Scene>(runningScene()) && !(menu() && shown(menu()->m_multiPop))) {
            frameUntil([&] { return findLayer<Scene>(runningScene()) != nullptr || answerPopup(false); }, 3.0);
            if (!findLayer<Scene>(runningScene())) {
                frameUntil([&] { return !answerPopup(false); }, 5.0);
                return fail("the lobby closed without a game", kExitRelayFailed);
            }
        }
    }
    if (!frameUntil([&] {
            scene = findLayer<Scene>(runningScene());
            return scene && scene->m_bEntered && scene->m_solver;
        }, play.mode == PlayMode::Versus ? 60.0 : 20.0)) {
        SaveDataBase* model = play.game == PlayGame::Mahjong ? static_cast<SaveDataBase*>(app->m_saveData_mh)
                                                             : static_cast<SaveDataBase*>(app->m_saveData);
        if (stageMode && play.stage > 1 && !model->getSingleStageLocked(0, 0, play.stage - 1))
            return fail("stage " + std::to_string(play.stage) +
                        " is locked in the saved progress; the menu does not start it");
        return fail("the play screen did not come after the menu's tap");
    }
    Solver* s = scene->m_solver;
    out() << "play screen shown\n";
    if (play.cont == PlayOptions::Continue::Video) {
        // The device's ad library reports a loaded video through the Java side; the screen's video
        // buttons wait for that report before they take a tap.
        javabridge::JavaSide::instance().javaThread().post(1, [] { javabridge::natives::videoSet(true); });
        out() << "java side: a rewarded video is ready (--continue video)\n";
    }

    bool started = false;
    double lastMove = -1.0, offerSince = -1.0, nextOfferAction = 0.0, finalSince = -1.0, nextPopupTap = 0.0;
    int offerActions = 0, popupTaps = 0;
    TouchSprite* lastPopupButton = nullptr;
    int starsShown = -1, oppShown = -1;
    bool resultRead = false, offerLeft = false;
    std::string tutorialPage;
    int tutorialTaps = 0;
    while (!host.shouldStop()) {
        step();
        if (findLayer<Scene>(runningScene()) != scene) break;  // the screen has gone: back to the menu
        // HUD stars as they are lost.
        const int nowStars = shownCount(Game::stars(*scene), 3);
        if (starsShown >= 0 && nowStars < starsShown)
            out() << "HUD: a star lost, " << nowStars << " shown\n";
        if (nowStars >= 0) starsShown = nowStars;
        // Versus: the opponent's progress as his mini board shows it (it is cleared at the end).
        if (play.mode == PlayMode::Versus) {
            const int opp = Game::oppMiniBoardTiles(*scene);
            if (opp > 0 && opp != oppShown) out() << "opponent's mini board: " << opp << " tiles\n";
            if (opp > 0) oppShown = opp;
        }
        if (s->state == Solver::kFinal && finalSince < 0) {
            finalSince = host.hostTime();
            result.finished = true;
            result.outcome = Game::outcome(*s);
            result.score = s->score;
            result.remaining = s->remaining;
            result.oppRemaining = std::max(oppShown, 0);
            out() << "HUD: " << shownLabels(hud(*scene)) << "\n";
            out() << "result: " << result.outcome << "\n"
                  << "pairs tapped: " << result.pairsTapped << "\n"
                  << "tiles left: " << result.remaining << "\n";
            if (play.mode == PlayMode::Versus)
                out() << "opponent tiles left: " << result.oppRemaining << " (his mini board)\n";
        }
        // A message popup (the opponent gone, the room lost, a rematch asked): read and answered,
        // after the result behind it when the game is ending.
        if (answerPopup(!result.finished && s->isGameEndPorcess())) continue;
        // The tutorial is read page by page.
        if (engine::Node* tutorial = scene->m_tutorialLayer; shown(tutorial)) {
            // Its buttons page on; a page its button does not turn is skipped by the back key.
            const std::string page = shownLabels(tutorial);
            tutorialTaps = page == tutorialPage ? tutorialTaps + 1 : 0;
            tutorialPage = page;
            TouchSprite* b = shownButton(tutorial, {"Next", "next", "Close", "close", "End", "end"});
            if (b && tutorialTaps < 2) {
                out() << "tutorial: tapped " << b->getName() << "\n";
                tapNode(b);
            } else {
                out() << "tutorial: back key\n";
                backKey();
            }
            frames(0.5);
            continue;
        }
        if (!started && s->state == Solver::kPlay && s->canUserInput()) {
            started = true;
            out() << "HUD: " << shownLabels(hud(*scene)) << "\n";
            out() << "play starts, " << s->remaining << " tiles\n" << Game::board(*s, boardLines);
        }
        // The continue offer: its buttons, or the back key where the screen shows none.
        if (Game::isOffer(*s)) {
            const double now = host.hostTime();
            if (offerSince < 0) {
                offerSince = now;
                offerActions = 0;
                nextOfferAction = now + 1.0;  // the offer is up a moment before it is answered
            }
            if (now < nextOfferAction) continue;
            const std::vector<engine::Node*> layers = Game::offerLayers(*scene);
            bool offerShown = false;
            for (engine::Node* l : layers) offerShown = offerShown || shown(l);
            const char* what = Game::offerWhat(*s);
            // A button of the offer by its name, as the screen shows it.
            auto button = [&layers](const std::vector<std::string>& names) -> TouchSprite* {
                for (engine::Node* l : layers)
                    if (shown(l))
                        if (TouchSprite* b = shownButton(l, names)) return b;
                return nullptr;
            };
            if (offerShown && offerActions < 3) {
                TouchSprite* b = nullptr;
                std::string cause;
                bool priced = false;
                if (offerActions == 0 && play.cont == PlayOptions::Continue::Gold) {
                    b = button({Game::kGoldButton});
                    if (b) {
                        // The price rides on the button; the gold shown beside it must cover it.
                        const std::string price = labelText(b);
                        engine::Label* goldLabel = Game::offerGoldLabel(*scene);
                        const std::string goldText = goldLabel && shown(goldLabel) ? goldLabel->getString() : "";
                        out() << what << ": " << b->getName() << " asks \"" << price << "\" gold, the offer shows \""
                              << goldText << "\"\n";
                        if (std::atoll(price.c_str()) > std::atoll(goldText.c_str())) {
                            out() << what << ": not enough gold to continue; declined\n";
                            b = nullptr;
                            priced = true;
                        } else {
                            cause = "the offer's " + b->getName() + " (price \"" + price + "\")";
                        }
                    }
                } else if (offerActions == 0 && play.cont == PlayOptions::Continue::Video) {
                    b = button({Game::kVideoButton});
                    if (b && !b->isEnabled()) {
                        out() << what << ": " << b->getName() << " is shown but no video is ready\n";
                        b = nullptr;
                    }
                }
                if (!b && play.cont != PlayOptions::Continue::Decline && offerActions == 0 && !priced) {
                    std::string buttons;
                    for (engine::Node* l : layers) {
                        std::vector<engine::Node*> found;
                        if (shown(l))
                            collect(l, [](engine::Node* n) { return dynamic_cast<TouchSprite*>(n) && shown(n); }, found);
                        for (engine::Node* n : found)
                            if (!n->getName().empty()) buttons += (buttons.empty() ? "" : ", ") + n->getName();
                    }
                    out() << what << ": the offer shows no "
                          << (play.cont == PlayOptions::Continue::Gold ? Game::kGoldButton : Game::kVideoButton)
                          << " to continue with (it shows " << (buttons.empty() ? "no button" : buttons)
                          << "); declined\n";
                }
                if (!b) b = button({"GiveUp", "exitBtn", "Exit", "exit", "Close", "close"});
                if (b) {
                    out() << what << ": tapped " << b->getName() << "\n";
                    tapNode(b);
                    watchGold(cause);
                } else {
                    out() << what << ": the offer shows no button to decline with; back key\n";
                    backKey();
                }
                ++offerActions;
                // The answer takes its time: a video plays for a while before its reward comes.
                nextOfferAction = now + (play.cont == PlayOptions::Continue::Video ? 6.0 : 3.0);
            } else if (now - offerSince > 6.0 || offerActions >= 3) {
                // No offer panel (or none that answers): the engine's own decline.
                out() << what << ": continue declined (no offer on this screen answered; the engine's end taken)\n";
                s->endGame(false, false);
                nextOfferAction = now + 1.0;
            }
            continue;
        }
        if (offerSince >= 0) offerLeft = true;
        offerSince = -1.0;
        if (offerLeft && s->state == Solver::kPlay) {
            offerLeft = false;
            out() << "play goes on, " << s->remaining << " tiles\n";
        }
        if (s->state == Solver::kFinal) {
            // The treasure chest and the stage-clear gift open over the result: their buttons, and
            // the back key for a popup whose button takes no tap.
            if (TouchSprite* b = shownButton(scene, {"treasureOpenBtn", "treasureGetBtn", "giftOkBtn"})) {
                if (host.hostTime() >= nextPopupTap) {
                    popupTaps = b == lastPopupButton ? popupTaps + 1 : 0;
                    lastPopupButton = b;
                    if (popupTaps < 2) {
                        out() << "popup: tapped " << b->getName() << "\n";
                        tapNode(b);
                        watchGold("the popup over the result, " + b->getName() + " tapped");
                    } else {
                        out() << "popup: " << b->getName() << " took no tap; back key\n";
                        backKey();
                    }
                    nextPopupTap = host.hostTime() + 1.0;
                    finalSince = std::max(finalSince, host.hostTime() - 2.0);  // the result is read after it
                }
                continue;
            }
            if (engine::Node* r = scene->m_resultLayer; shown(r)) {
                if (!resultRead && host.hostTime() - finalSince > 3.0) {
                    resultRead = true;
                    engine::Node* stars[3] = {scene->m_resultStar[0], scene->m_resultStar[1], scene->m_resultStar[2]};
                    result.stars = shownCount(stars, 3);
                    const std::string panel = Game::versusPanel(*scene);
                    out() << "result screen: " << (panel.empty() ? "" : panel + " panel, ");
                    if (stageMode) out() << "stars " << result.stars << ", ";
                    out() << shownLabels(r) << "\n";
                    // What the result screen shows as the game's outcome: the stars of a stage, the
                    // score of an arcade game.
                    if (stageMode) out() << "stars: " << result.stars << "\n";
                    if (shown(scene->m_arcadeScoreLabel))
                        out() << "score: " << scene->m_arcadeScoreLabel->getString() << "\n";
                    if (host.options().untilResult) {
                        out() << "result screen: the run ends here (--until result)\n";
                        out().flush();
                        return kExitOk;
                    }
                    if (TouchSprite* b = shownButton(r, {"menu", "Menu"})) {
                        out() << "result screen: tapped " << b->getName() << "\n";
                        tapNode(b);
                        continue;
                    }
                }
            }
            if (host.hostTime() - finalSince > 4.0) {
                if (!resultRead) out() << "result screen: not shown by this screen yet; back key to the menu\n";
                backKey();
                finalSince = host.hostTime();  // once more after a while if the key did nothing
                resultRead = true;
            }
            continue;
        }
        const bool inPlay = s->state == Solver::kPlay && s->canUserInput() && s->removingList.empty() &&
                            s->remaining > 0 && scene->isTouchSwitchOn();
        if (inPlay && host.hostTime() - lastMove + 1e-9 >= play.moveEvery) {
            if (!s->getHint() || !s->hintTile1 || !s->hintTile2) continue;  // the engine shuffles or ends
            const int before = s->remaining;
            std::string line;
            Game::tapPair(host, *s, line);
            if (s->remaining != before - 2) return fail("the taps on the hinted " + line + " did not remove it");
            lastMove = host.hostTime();
            ++result.pairsTapped;
            out() << "move " << result.pairsTapped << ": " << line << ", " << s->remaining << " tiles left\n"
                  << Game::board(*s, boardLines);
            out().flush();
        }
        host.progress(std::to_string(result.pairsTapped) + " pairs, " + std::to_string(s->remaining) + " tiles left");
    }
    if (interrupted()) {
        if (play.mode == PlayMode::Versus) leaveRoomOnInterrupt();
        host.err() << "game_host: interrupted after " << host.hostTime() << " s\n";
        out() << "result: interrupted\n";
        return kExitInterrupted;
    }
    if (!result.finished) {
        out() << "result: not finished after " << host.hostTime() << " s\n";
        return kExitRunFailed;
    }
    if (!reachMenu("after the result")) return fail("the game did not come back to the menu after the result");
    result.saves = static_cast<int>(saveIndex() - savesBefore);
    out() << "save requests: " << result.saves << "\n";
    // What the files hold now, read back as the next launch reads them; the game's own copy in
    // memory is what it believes it saved.
    const std::string after = savedLine(why);
    const std::string held = heldLine();
    out() << "progress now: " << (after.empty() ? "none (" + why + ")" : after) << "\n";
    out().flush();
    if (after != held) {
        host.err() << "game_host: the progress was not saved: the game holds \"" << held
                   << "\" but the data folder's files hold \""
                   << (after.empty() ? "nothing readable (" + why + ")" : after)
                   << "\" (a save could not be written: is the disk full or read-only?)\n";
        return kExitNotSaved;
    }
    return kExitOk;
}

}  // namespace

int runPlay(Host& host, const PlayOptions& play, const GameEntry& entry, PlayResult* out) {
    PlayResult local;
    PlayResult& result = out ? *out : local;
    // The relay is asked first, so that a wrong port says so instead of a lobby that finds nobody.
    if (!play.relayHost.empty() && !reachableTcp(play.relayHost, play.relayPort)) {
        host.err() << "game_host: no relay at " << play.relayHost << ":" << play.relayPort << "\n";
        host.tearDown();
        return kExitRelayFailed;
    }
    std::string why;
    host.noteUnreadableSaves();
    if (!entry.start(why)) {
        host.err() << "game_host: " << why << "\n";
        entry.stop();
        host.tearDown();
        return kExitRunFailed;
    }
    host.reportUnreadableSaves();
    PlayThrough p(host, play, result);
    int code = play.game == PlayGame::Mahjong ? p.run<MahjongGame>() : p.run<ShisenGame>();
    code = host.finishRun(code);
    // A run that ended on the result screen: the play screen goes while the game still runs,
    // as it does when the menu replaces it.
    if (host.options().untilResult && code == kExitOk) {
        engine::Director* d = engine::Director::getInstance();
        d->replaceScene(engine::Scene::create());
        for (int i = 0; i < 2; ++i) d->mainLoop(host.frameDt());
    }
    entry.stop();
    host.tearDown();
    return code;
}

}  // namespace host
