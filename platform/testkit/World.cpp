/*
 * Lets a test drive the engine without a device: the constructor resets the engine and sets up a
 * temporary directory, a fixed clock and, if asked, a headless view; the test then runs frames,
 * sends input and looks at the node tree. Time moves only when frames are stepped, and input goes
 * through the engine's own event dispatcher. Nearly everything acts on process-wide singletons, so
 * a second World built while one is alive would reset the engine under the first. Lookups work on
 * paths that are parsed into segments and matched level by level, starting at the running scene
 * unless a root is given.
 */
#include "testkit/World.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <thread>
#include <typeinfo>

#include "engine/Application.h"
#include "engine/AudioPlayer.h"
#include "engine/Clock.h"
#include "engine/Transition.h"
#include "engine/View.h"
#include "http/Client.h"
#include "http/FakeTransport.h"
#include "realtime/Standin.h"

#include "engine/FileService.h"
#include "engine/KeyValueStore.h"
#include "engine/Sprite.h"
#include "engine/Label.h"
#include "engine/Menu.h"

namespace fs = std::filesystem;
using namespace engine;

namespace testkit {

namespace {

// Extra checks that other modules add for their own node classes. It belongs to the process and
// not to a World, so entries outlive the test that added them.
struct Registry {
    std::mutex mutex;
    std::vector<std::pair<std::string, World::TypeTest>> types;
    std::vector<std::function<bool(Node*, std::string*)>> texts;
    std::vector<std::function<bool(Node*, std::string*)>> frames;
};
// Created on first use, so static initialisers elsewhere can register in whatever order they run.
Registry& registry() {
    static Registry r;
    return r;
}

// Gives the name of the node's actual class without its namespaces: game::Hud becomes "Hud". If
// demangling fails the raw name is used. The buffer comes from malloc(), hence free(), which
// accepts null.
std::string demangled(const Node* n) {
    const char* mangled = typeid(*n).name();
    int status = 0;
    char* dem = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = (status == 0 && dem) ? dem : mangled;
    std::free(dem);
    size_t pos = name.rfind("::");
    return pos == std::string::npos ? name : name.substr(pos + 2);
}

// Children in draw order, without touching the node.
std::vector<Node*> sortedChildren(Node* n) {
    std::vector<Node*> v(n->getChildren().begin(), n->getChildren().end());
    // Lower z comes first, and equal z falls back to the order of arrival.
    std::stable_sort(v.begin(), v.end(), [](const Node* a, const Node* b) {
        if (a->getLocalZOrder() != b->getLocalZOrder()) return a->getLocalZOrder() < b->getLocalZOrder();
        return a->getOrderOfArrival() < b->getOrderOfArrival();
    });
    return v;
}

// Children with negative z come before their parent and the others after it. With children at z
// -1, 0 and 2 the order is -1, the node, 0, 2. The split works only because the children are
// already sorted by z.
void drawOrder(Node* n, std::vector<Node*>& out) {
    auto ch = sortedChildren(n);
    size_t i = 0;
    for (; i < ch.size() && ch[i]->getLocalZOrder() < 0; ++i) drawOrder(ch[i], out);
    out.push_back(n);
    for (; i < ch.size(); ++i) drawOrder(ch[i], out);
}

// Lists each child followed by its own subtree. The node itself is left out, so callers that want
// it put it in first.
void descendants(Node* n, std::vector<Node*>& out) {
    for (Node* c : sortedChildren(n)) {
        out.push_back(c);
        descendants(c, out);
    }
}

// One step of a path. "#7[Sprite]{frame=ui/ok.png}" gives kind TAG, tag 7, one type and one
// property, and a node must satisfy all of them.
struct Segment {
    enum class Kind { ANY, ANY_DEPTH, TAG, NAME } kind = Kind::ANY;
    int tag = 0;
    std::string name;
    std::vector<std::string> types;
    std::vector<std::pair<std::string, std::string>> props;
};

// Works in two passes: it cuts the path at slashes, then splits each piece into a head and its
// filters. Empty pieces are dropped, so "/a//b" means the same as "a/b".
std::vector<Segment> parsePath(const std::string& path) {
    std::vector<Segment> out;
    std::string cur;
    std::vector<std::string> raw;
    int depth = 0;  // "/" inside [] or {} belongs to the filter (frame names have slashes)
    for (char c : path) {
        if (c == '[' || c == '{') ++depth;
        // Held at zero so that a stray closing bracket can't push the depth below it, which would
        // stop later slashes from splitting.
        if (c == ']' || c == '}') depth = std::max(0, depth - 1);
        if (c == '/' && depth == 0) {
            if (!cur.empty()) raw.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) raw.push_back(cur);
    for (const std::string& s : raw) {
        Segment seg;
        size_t cut = s.find_first_of("[{");
        std::string head = s.substr(0, cut);
        if (head == "**") {
            seg.kind = Segment::Kind::ANY_DEPTH;
        } else if (head.empty() || head == "*") {
            // A piece made of filters alone, such as "[Sprite]", counts as "*".
            seg.kind = Segment::Kind::ANY;
        } else if (head[0] == '#') {
            seg.kind = Segment::Kind::TAG;
            // atoi() gives 0 for text that isn't a number, so "#x" looks for tag 0.
            seg.tag = std::atoi(head.c_str() + 1);
        } else {
            seg.kind = Segment::Kind::NAME;
            seg.name = head;
        }
        while (cut != std::string::npos && cut < s.size()) {
            const char open = s[cut];
            const char close = open == '[' ? ']' : '}';
            size_t end = s.find(close, cut + 1);
            // A filter without its closing bracket runs to the end of the piece.
            if (end == std::string::npos) end = s.size();
            std::string body = s.substr(cut + 1, end - cut - 1);
            if (open == '[') {
                seg.types.push_back(body);
            } else {
                size_t eq = body.find('=');
                // A property without "=" is compared with an empty value.
                if (eq == std::string::npos)
                    seg.props.emplace_back(body, "");
                else
                    seg.props.emplace_back(body.substr(0, eq), body.substr(eq + 1));
            }
            // Jumps to the next opening bracket; characters between two filters are ignored.
            cut = end + 1 < s.size() ? s.find_first_of("[{", end + 1) : std::string::npos;
        }
        out.push_back(seg);
    }
    return out;
}

// The head is tested first, then the types, then the properties; the first mismatch ends it.
bool matchesFilters(Node* n, const Segment& seg) {
    switch (seg.kind) {
        case Segment::Kind::TAG:
            if (n->getTag() != seg.tag) return false;
            break;
        case Segment::Kind::NAME:
            if (n->getName() != seg.name) return false;
            break;
        default:
            break;
    }
    for (const std::string& t : seg.types)
        if (!World::isOfType(n, t)) return false;
    for (const auto& kv : seg.props) {
        if (kv.first == "frame") {
            if (World::frameName(n) != kv.second) return false;
        } else if (kv.first == "text") {
            if (World::labelText(n) != kv.second) return false;
        } else if (kv.first == "name") {
            if (n->getName() != kv.second) return false;
        } else if (kv.first == "tag") {
            if (n->getTag() != std::atoi(kv.second.c_str())) return false;
        } else {
            // An unknown property matches no node, so a misspelt key finds nothing instead of too
            // much.
            return false;
        }
    }
    return true;
}

// Prefers TMPDIR when it is set and not empty. mkdtemp() replaces the X's in place, which needs a
// writable, null-terminated buffer. Returns an empty string on failure.
std::string makeTempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/testkit-XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) return {};
    return std::string(buf.data());
}

}  // namespace

// --- Set-up and teardown ---

World::World(const WorldOptions& options) : _options(options) {
    // The reset comes first because the steps below configure the same singletons.
    engine::resetForTests();
    _tempDir = makeTempDir();
    _writableDir = _tempDir + "/writable/";
    std::error_code ec;
    fs::create_directories(_writableDir, ec);

    _assetRoot = options.assetRoot;
    // An asset root in the options wins. Otherwise GAME_SOURCE_DIR/assets is taken if that
    // directory exists, and failing that no root is set.
    if (_assetRoot.empty()) {
        const char* src = std::getenv("GAME_SOURCE_DIR");
        if (src && *src && fs::is_directory(std::string(src) + "/assets", ec)) _assetRoot = std::string(src) + "/assets";
    }
    if (!_assetRoot.empty()) FileService::getInstance()->setAssetRoot(_assetRoot);
    FileService::getInstance()->setWritablePath(_writableDir);
    Clock::setFixed(options.clockEpoch);

    Director* d = Director::getInstance();
    // The same interval that step() hands to each frame.
    d->setAnimationInterval(options.frameDt);
    if (options.createView) {
        View* v = View::createHeadless(options.frame);
        v->setDesignResolution(options.design.width, options.design.height, ResolutionPolicy::EXACT_FIT);
        d->setView(v);
    }

    // The modules above the engine drop their state with the engine reset; set up what a
    // device would offer.
    javabridge::JavaSide& java = javabridge::JavaSide::instance();
    // Clears what an earlier test left on the Java side before the profile is loaded.
    java.reset();
    if (options.javaSide) java.loadProfile(options.javaProfile);
    if (options.fakeHttp) http::FakeTransport::install();
    rtstandin::resetForTests();
    if (!options.realtimeHub.empty()) rtstandin::setNameServer(realtimeAddress());
}

World::~World() {
    // Callbacks run newest first, so one that builds on an earlier one is undone before it. They
    // run ahead of the engine reset and can still use the engine.
    for (auto it = _teardown.rbegin(); it != _teardown.rend(); ++it)
        if (*it) (*it)();
    _teardown.clear();
    // The map goes first; _extensionOrder is then emptied one entry at a time from the back.
    _extensions.clear();
    while (!_extensionOrder.empty()) _extensionOrder.pop_back();
#ifdef PLATFORM_STRICT
    // These are only printed; they don't make the test fail.
    auto diags = engine::diagnostics();
    if (!diags.empty()) {
        std::fprintf(stderr, "testkit: %zu platform diagnostic(s) in this test:\n", diags.size());
        for (const auto& dg : diags) std::fprintf(stderr, "  [%s] %s\n", dg.category.c_str(), dg.message.c_str());
    }
#endif
    engine::resetForTests();
    std::error_code ec;
    // The overload with an error code is used so that a file that can't be removed doesn't throw
    // out of the destructor.
    if (!_tempDir.empty()) fs::remove_all(_tempDir, ec);
}

// --- Time ---

void World::step(int frames) {
    Director* d = Director::getInstance();
    for (int i = 0; i < frames; ++i) {
        // As the host does: the Java side's replies due by now run on its thread, and the
        // game's hand-off delivers them in a frame.
        javabridge::JavaSide::instance().javaThread().releaseDue(d->getTotalFrames());
        // Each frame gets the same time step however long it really takes, which keeps runs
        // repeatable.
        d->mainLoop(_options.frameDt);
    }
}

void World::advance(float seconds) {
    if (seconds <= 0.f) return;
    // Whole frames, rounded up; a hair of tolerance keeps 1.0 s at exactly 60 frames.
    const double n = std::ceil(static_cast<double>(seconds) / _options.frameDt - 1e-4);
    // At 60 frames per second 0.02 s is 1.2 frames and becomes 2. A value below the tolerance
    // would round to 0, so at least one frame is run for any positive time.
    step(static_cast<int>(std::max(1.0, n)));
}

// Checks the condition before the first frame, so one that already holds costs no time. It gives
// up on whichever limit comes first: simulated time for the game, real time for work on other
// threads.
bool World::stepUntil(const std::function<bool()>& cond, float maxSimSeconds, double maxWallSeconds) {
    const auto wallStart = std::chrono::steady_clock::now();
    const double simStart = simTime();
    for (;;) {
        if (cond()) return true;
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        // The small tolerance absorbs rounding in the summed frame times. The condition is asked
        // once more because another thread may have fulfilled it since the check above, so it must
        // be harmless to call twice in a row.
        if (simTime() - simStart + 1e-9 >= maxSimSeconds || wall >= maxWallSeconds) return cond();
        step();
        // Gives other threads real time to work, as simulated time would otherwise run far ahead
        // of them. 3600 frames cost at least 0.72 s of sleep.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

double World::simTime() const { return Director::getInstance()->getTotalTime(); }
uint64_t World::frames() const { return Director::getInstance()->getTotalFrames(); }

// --- Input ---

TouchPoint World::toView(int id, const Vec2& design) const {
    TouchPoint tp;
    tp.id = id;
    // Tests give design coordinates while the dispatcher takes view coordinates, so the view
    // converts them. Without a view only the sign of y is flipped.
    if (View* v = Director::getInstance()->getView()) {
        Vec2 px = v->designToView(design);
        tp.x = px.x;
        tp.y = px.y;
    } else {
        tp.x = design.x;
        tp.y = -design.y;
    }
    return tp;
}

// All points go out in a single call, so a gesture with several fingers arrives as one event.
// _lastTouch follows along in design coordinates, and a finger is forgotten once it ends or is
// cancelled.
void World::dispatch(TouchPhase phase, const std::vector<std::pair<int, Vec2>>& points) {
    std::vector<TouchPoint> tps;
    for (const auto& p : points) {
        tps.push_back(toView(p.first, p.second));
        if (phase == TouchPhase::ENDED || phase == TouchPhase::CANCELLED)
            _lastTouch.erase(p.first);
        else
            _lastTouch[p.first] = p.second;
    }
    Director::getInstance()->getEventDispatcher()->dispatchTouches(phase, tps);
}

// Both events are sent with no frame between them. A test that needs the game to update while the
// finger is down has to call touchDown(), step() and touchUp() itself.
void World::tap(const Vec2& p) {
    touchDown(0, p);
    touchUp(0, p);
}
void World::touchDown(int id, const Vec2& p) { dispatch(TouchPhase::BEGAN, {{id, p}}); }
void World::touchMove(int id, const Vec2& p) { dispatch(TouchPhase::MOVED, {{id, p}}); }
void World::touchUp(int id, const Vec2& p) { dispatch(TouchPhase::ENDED, {{id, p}}); }
void World::touchCancel(int id) {
    // At the last known position of that finger.
    auto it = _lastTouch.find(id);
    // A finger with no recorded position is cancelled at a default Vec2.
    const Vec2 at = it == _lastTouch.end() ? Vec2() : it->second;
    dispatch(TouchPhase::CANCELLED, {{id, at}});
}
void World::touches(TouchPhase phase, const std::vector<std::pair<int, Vec2>>& points) { dispatch(phase, points); }

// Touches the centre of the node's world box through the dispatcher, so another node there may
// take the touch. True means only that a node was given, not that it reacted.
bool World::tapNode(Node* node) {
    if (!node) return false;
    Rect r = node->getWorldBoundingBox();
    tap(Vec2(r.getMidX(), r.getMidY()));
    return true;
}

// Moves finger 0 in equal steps: from x 0 to 100 with 4 moves it reports 25, 50, 75 and 100.
// Frames are run before each move and before the release, so this takes (moves + 1) *
// framesPerMove frames, here 5 with one frame per move.
void World::drag(const Vec2& from, const Vec2& to, int moves, int framesPerMove) {
    if (moves < 1) moves = 1;
    touchDown(0, from);
    for (int i = 1; i <= moves; ++i) {
        step(framesPerMove);
        touchMove(0, from + (to - from) * (static_cast<float>(i) / moves));
    }
    step(framesPerMove);
    touchUp(0, to);
}

// The key stays down until releaseKey() is called; back() sends both.
void World::pressKey(KeyCode key) { Director::getInstance()->getEventDispatcher()->dispatchKey(key, true); }
void World::releaseKey(KeyCode key) { Director::getInstance()->getEventDispatcher()->dispatchKey(key, false); }
void World::back() {
    pressKey(KeyCode::BACK);
    releaseKey(KeyCode::BACK);
}

// False for a null node; otherwise the node itself decides whether it takes text.
bool World::typeInto(Node* box, const std::string& text) { return box && box->typeTextForTests(text); }

// --- Lifecycle ---

void World::background() {
    if (Application* app = Application::getInstance()) app->onEnterBackground();
}
void World::foreground() {
    if (Application* app = Application::getInstance()) app->onEnterForeground();
}
void World::resize(int width, int height) {
    // The view gets its new size before the application is told, so its callback already finds the
    // new dimensions.
    if (View* v = Director::getInstance()->getView()) v->setFrameSize(static_cast<float>(width), static_cast<float>(height));
    if (Application* app = Application::getInstance()) app->onScreenSizeChanged(width, height);
}

// --- Scenes ---

void World::run(Scene* scene) {
    // The frame after the request gives the director a chance to make the switch before the test
    // goes on.
    Director::getInstance()->replaceScene(scene);
    step();
}

Scene* World::runningScene() const { return Director::getInstance()->getRunningScene(); }

// --- Finding ---

Node* World::rootOrScene(Node* root) const { return root ? root : runningScene(); }

// Starts from one node and replaces the set with the matches of each segment in turn. An ordinary
// segment looks at children only, so the start node itself can match only through "**". An empty
// path returns the start node, and no scene gives an empty result.
std::vector<Node*> World::findAllPath(Node* root, const std::string& path) const {
    Node* start = rootOrScene(root);
    if (!start) return {};
    std::vector<Node*> current{start};
    for (const Segment& seg : parsePath(path)) {
        std::vector<Node*> next;
        if (seg.kind == Segment::Kind::ANY_DEPTH) {
            // Itself and everything below; filters apply to those.
            for (Node* n : current) {
                std::vector<Node*> all{n};
                descendants(n, all);
                for (Node* m : all)
                    if (matchesFilters(m, seg)) next.push_back(m);
            }
        } else {
            for (Node* n : current)
                for (Node* c : sortedChildren(n))
                    if (matchesFilters(c, seg)) next.push_back(c);
        }
        // Keep the first occurrence of each node.
        std::vector<Node*> unique;
        for (Node* n : next)
            if (std::find(unique.begin(), unique.end(), n) == unique.end()) unique.push_back(n);
        current.swap(unique);
        if (current.empty()) break;
    }
    return current;
}

std::vector<Node*> World::findAllPath(const std::string& path) const { return findAllPath(nullptr, path); }

// When several nodes match, the first in the order of findAllPath() is returned, and null when
// none does.
Node* World::find(Node* root, const std::string& path) const {
    auto all = findAllPath(root, path);
    return all.empty() ? nullptr : all.front();
}

Node* World::find(const std::string& path) const { return find(nullptr, path); }

// The start node is tested too, followed by everything below it, parents before their children.
std::vector<Node*> World::findAll(const std::function<bool(Node*)>& pred, Node* root) const {
    Node* start = rootOrScene(root);
    std::vector<Node*> out;
    if (!start) return out;
    std::vector<Node*> all{start};
    descendants(start, all);
    for (Node* n : all)
        if (pred(n)) out.push_back(n);
    return out;
}

// --- Inspecting ---

void World::registerType(const std::string& name, TypeTest test) {
    std::lock_guard<std::mutex> lock(registry().mutex);
    // A name registered twice keeps its first test, because isOfType() stops at the first match.
    registry().types.emplace_back(name, std::move(test));
}

// A source returns true when it has answered for the node and filled in the string; the first to
// do so wins, even with an empty text.
void World::registerTextSource(std::function<bool(Node*, std::string*)> fn) {
    std::lock_guard<std::mutex> lock(registry().mutex);
    registry().texts.push_back(std::move(fn));
}

void World::registerFrameSource(std::function<bool(Node*, std::string*)> fn) {
    std::lock_guard<std::mutex> lock(registry().mutex);
    registry().frames.push_back(std::move(fn));
}

// A registered test has the final word for its name, even over a built-in one. The built-in names
// also accept subclasses, whereas the last line compares the node's own type names only.
bool World::isOfType(Node* node, const std::string& name) {
    if (!node) return false;
    {
        // The lock is held while the test runs and isn't recursive, so a test must not call back
        // into functions that use the registry, such as labelText() or isOfType().
        std::lock_guard<std::mutex> lock(registry().mutex);
        for (const auto& t : registry().types)
            if (t.first == name) return t.second(node);
    }
    if (name == "Node") return true;
    if (name == "Scene") return dynamic_cast<Scene*>(node) != nullptr;
    if (name == "Layer") return dynamic_cast<Layer*>(node) != nullptr;
    if (name == "ColorLayer") return dynamic_cast<ColorLayer*>(node) != nullptr;
    if (name == "Sprite") return dynamic_cast<Sprite*>(node) != nullptr;
    if (name == "NineSliceSprite") return dynamic_cast<NineSliceSprite*>(node) != nullptr;
    if (name == "Label") return dynamic_cast<Label*>(node) != nullptr;
    if (name == "Menu") return dynamic_cast<Menu*>(node) != nullptr;
    if (name == "MenuItem") return dynamic_cast<MenuItem*>(node) != nullptr;
    if (name == "SpriteMenuItem") return dynamic_cast<SpriteMenuItem*>(node) != nullptr;
    return node->typeNameForTests() == name || demangled(node) == name;
}

// Registered sources are asked before the built-in Label, and a node without text gives an empty
// string.
std::string World::labelText(Node* node) {
    if (!node) return {};
    {
        std::lock_guard<std::mutex> lock(registry().mutex);
        std::string out;
        for (const auto& f : registry().texts)
            if (f(node, &out)) return out;
    }
    if (auto* l = dynamic_cast<Label*>(node)) return l->getString();
    return {};
}

std::string World::frameName(Node* node) {
    if (!node) return {};
    {
        std::lock_guard<std::mutex> lock(registry().mutex);
        std::string out;
        for (const auto& f : registry().frames)
            if (f(node, &out)) return out;
    }
    if (auto* s = dynamic_cast<Sprite*>(node)) return s->getFrameName();
    if (auto* s = dynamic_cast<NineSliceSprite*>(node)) return s->getFrameName();
    // A menu item reports the frame of the image it shows at the moment. This call takes the
    // registry lock again, which works only because the block above has released it.
    if (auto* m = dynamic_cast<SpriteMenuItem*>(node)) return frameName(m->getShownImage());
    return {};
}

// Gives one name if both sources agree, otherwise the class name followed by the reported one, as
// in "Hud(Layer)".
std::string World::typeName(Node* node) {
    if (!node) return {};
    std::string t = node->typeNameForTests();
    std::string d = demangled(node);
    return t == d ? t : d + "(" + t + ")";
}

// Requires the node and all its ancestors to be visible and the topmost one to be on screen.
// During a fade the running scene is the transition, so its incoming and outgoing scenes count as
// well. Opacity and position aren't considered.
bool World::isShown(Node* node) const {
    if (!node) return false;
    Node* top = node;
    for (Node* n = node; n; n = n->getParent()) {
        if (!n->isVisible()) return false;
        top = n;
    }
    Scene* running = runningScene();
    if (!running) return false;
    if (top == running) return true;
    if (auto* tr = dynamic_cast<FadeTransition*>(running))
        return top == tr->getInScene() || top == tr->getOutScene();
    return false;
}

// A position is given in the parent's space, so the parent does the conversion; without a parent
// it is taken as it is.
Vec2 World::worldPos(Node* node) {
    if (!node) return Vec2();
    Node* parent = node->getParent();
    return parent ? parent->convertToWorldSpace(node->getPosition()) : node->getPosition();
}

// Walks the draw order backwards, which puts the topmost node first. Nodes without an area are
// left out, but hidden ones are not, so combine it with isShown() where that matters.
std::vector<Node*> World::hitNodes(const Vec2& p) const {
    std::vector<Node*> order;
    if (Scene* s = runningScene()) drawOrder(s, order);
    std::vector<Node*> out;
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        Node* n = *it;
        const Size& cs = n->getContentSize();
        if (cs.width <= 0.f || cs.height <= 0.f) continue;
        if (n->getWorldBoundingBox().containsPoint(p)) out.push_back(n);
    }
    return out;
}

namespace {
// Writes one line per node, indented by two spaces per level. The fixed part is cut at 511
// characters; frame and text are added outside the buffer and keep their full length.
void dumpNode(Node* n, int depth, std::ostringstream& os) {
    char buf[512];
    const Vec2& p = n->getPosition();
    std::snprintf(buf, sizeof buf, "%*s%s tag=%d name='%s' z=%d pos=(%.1f,%.1f) scale=(%.3g,%.3g) %s op=%d",
                  depth * 2, "", World::typeName(n).c_str(), n->getTag(), n->getName().c_str(), n->getLocalZOrder(),
                  p.x, p.y, n->getScaleX(), n->getScaleY(), n->isVisible() ? "visible" : "hidden",
                  static_cast<int>(n->getOpacity()));
    os << buf;
    std::string frame = World::frameName(n);
    std::string text = World::labelText(n);
    if (!frame.empty()) os << " frame=" << frame;
    if (!text.empty()) os << " text=\"" << text << "\"";
    os << "\n";
    for (Node* c : sortedChildren(n)) dumpNode(c, depth + 1, os);
}
}  // namespace

std::string World::dumpTree(Node* root) const {
    Node* start = rootOrScene(root);
    if (!start) return "(no scene)\n";
    std::ostringstream os;
    dumpNode(start, 0, os);
    return os.str();
}

// --- Records ---

const std::vector<TransitionRecord>& World::transitions() const { return Director::getInstance()->transitions(); }

// Looks for the fragment anywhere in the message, so an empty one asks whether the category has
// any entry at all.
bool World::hasDiagnostic(const std::string& category, const std::string& fragment) const {
    for (const auto& d : engine::diagnostics(category))
        if (d.message.find(fragment) != std::string::npos) return true;
    return false;
}

std::string World::diagnosticsText() const {
    std::string out;
    for (const auto& d : engine::diagnostics()) out += "[" + d.category + "] " + d.message + "\n";
    return out;
}

KeyValueStore* World::settings() const {
    return KeyValueStore::getInstance();
}

AudioPlayer& World::audio() const { return *AudioPlayer::getInstance(); }

javabridge::JavaSide& World::java() const { return javabridge::JavaSide::instance(); }

http::FakeTransport& World::http() const {
    http::Client* client = http::Client::getInstance();
    // If another transport is in place, a fake one is installed instead, so calling this can
    // change where later requests go.
    if (auto* fake = dynamic_cast<http::FakeTransport*>(client->getTransport())) return *fake;
    return *http::FakeTransport::install();
}

std::string World::realtimeAddress() const {
    return _options.realtimeHub.empty() ? std::string() : "inproc://" + _options.realtimeHub;
}

// Waits for the thread to finish, so fn may capture locals by reference. It must not wait for
// frames stepped by the caller, who is blocked here, and an exception leaving it ends the process.
void World::runOnOtherThread(const std::function<void()>& fn) {
    std::thread t(fn);
    t.join();
}

}  // namespace testkit
