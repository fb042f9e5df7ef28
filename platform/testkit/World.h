// A fresh headless platform for one test: simulated frames, injected input, node lookup
// and the engine's records.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

#include "engine/Director.h"
#include "engine/Events.h"
#include "engine/Layer.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Types.h"
#include "javabridge/JavaSide.h"

namespace engine {
class AudioPlayer;
class KeyValueStore;
}
namespace http {
class FakeTransport;
}

namespace testkit {

using engine::Node;
using engine::Vec2;

struct WorldOptions {
    // "" = the repository's asset tree ($GAME_SOURCE_DIR/assets) when it exists.
    std::string assetRoot;
    // Frame size in pixels; the design resolution is 720 x 1280 with exact fit.
    engine::Size frame{720.f, 1280.f};
    engine::Size design{720.f, 1280.f};
    // false: no view at all (the launch's "no view yet" branch).
    bool createView = true;
    // The wall clock the game reads (seconds since the epoch): 2026-01-01 12:00:00 UTC.
    double clockEpoch = 1767268800.0;
    float frameDt = 1.f / 60.f;
    // The Java side answers as the desktop profile; false leaves the registry empty, so
    // every Java call reads as missing.
    bool javaSide = true;
    javabridge::Profile javaProfile = javabridge::Profile::En;
    // false keeps the client's real transport (tests with a loopback server).
    bool fakeHttp = true;
    // The realtime name server: "inproc://<realtimeHub>" on a fresh in-process hub;
    // "" leaves it unset.
    std::string realtimeHub = "world";
};

class World {
public:
    explicit World(const WorldOptions& options = WorldOptions());
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // --- Directories ---
    const std::string& writableDir() const { return _writableDir; }
    const std::string& assetRoot() const { return _assetRoot; }
    // A scratch directory of this test (removed with the world).
    const std::string& tempDir() const { return _tempDir; }

    // --- Time ---
    void step(int frames = 1);
    // Whole frames, rounded up.
    void advance(float seconds);
    // Steps until cond() holds; between frames yields so that other threads can deliver.
    // False when the simulated or the wall-clock limit ran out first. The wall-clock limit only
    // ends a wait that went wrong: it is wide, since a sanitizer build on a loaded machine can
    // take several milliseconds a frame.
    bool stepUntil(const std::function<bool()>& cond, float maxSimSeconds, double maxWallSeconds = 60.0);
    double simTime() const;
    uint64_t frames() const;
    float frameDt() const { return _options.frameDt; }

    // --- Input, in design coordinates ---
    void tap(const Vec2& p);
    void touchDown(int id, const Vec2& p);
    void touchMove(int id, const Vec2& p);
    void touchUp(int id, const Vec2& p);
    void touchCancel(int id);
    void touches(engine::TouchPhase phase, const std::vector<std::pair<int, Vec2>>& points);
    // Taps the centre of the node's world bounding box; false without a node.
    bool tapNode(Node* node);
    void drag(const Vec2& from, const Vec2& to, int moves = 5, int framesPerMove = 1);
    void pressKey(engine::KeyCode key);
    void releaseKey(engine::KeyCode key);
    void back();
    // Types text into an input widget (one that answers Node::typeTextForTests); false when
    // the node takes no text.
    bool typeInto(Node* box, const std::string& text);

    // --- Lifecycle, as the platform calls the application ---
    void background();
    void foreground();
    void resize(int width, int height);

    // --- Scenes ---
    // Runs a scene without a transition and steps one frame.
    void run(engine::Scene* scene);
    engine::Scene* runningScene() const;
    template <class T>
    T* runningLayer() const {
        engine::Scene* s = runningScene();
        if (!s) return nullptr;
        for (Node* c : s->getChildren())
            if (T* t = dynamic_cast<T*>(c)) return t;
        return nullptr;
    }

    // --- Finding nodes ---
    // Path segments separated by "/": "#12" tag, "name", "*" any child, "**" any depth,
    // "[Type]" type filter, "{frame=...}" / "{text=...}" property filters. Starts at the
    // running scene, or at root. The first match in draw order, or null.
    Node* find(const std::string& path) const;
    Node* find(Node* root, const std::string& path) const;
    std::vector<Node*> findAllPath(const std::string& path) const;
    std::vector<Node*> findAllPath(Node* root, const std::string& path) const;
    std::vector<Node*> findAll(const std::function<bool(Node*)>& pred, Node* root = nullptr) const;

    // --- Inspecting nodes ---
    static std::string labelText(Node* node);
    static std::string frameName(Node* node);
    static std::string typeName(Node* node);
    // The node and every ancestor visible (and the chain reaches the running scene).
    bool isShown(Node* node) const;
    static Vec2 worldPos(Node* node);
    // Nodes whose world rectangle contains the point, in touch-dispatch order.
    std::vector<Node*> hitNodes(const Vec2& p) const;
    std::string dumpTree(Node* root = nullptr) const;

    // --- Records ---
    const std::vector<engine::TransitionRecord>& transitions() const;
    std::vector<engine::Diagnostic> diagnostics() const { return engine::diagnostics(); }
    std::vector<engine::Diagnostic> diagnostics(const std::string& category) const {
        return engine::diagnostics(category);
    }
    // Whether a diagnostic of the category mentions the fragment.
    bool hasDiagnostic(const std::string& category, const std::string& fragment) const;
    std::string diagnosticsText() const;
    std::vector<engine::LogRecord> log() const { return engine::logRecords(); }
    engine::KeyValueStore* settings() const;
    engine::AudioPlayer& audio() const;
    javabridge::JavaSide& java() const;
    // The client's fake transport; one is installed when the client has another.
    http::FakeTransport& http() const;
    // "inproc://<hub>", or "" when the world sets no realtime name server.
    std::string realtimeAddress() const;

    // Runs fn on a fresh thread and joins it.
    static void runOnOtherThread(const std::function<void()>& fn);

    // --- Extensions ---
    // Per-world state of later modules: made on first use as T(World&), destroyed (in
    // reverse order of creation) before the engine is reset at the end of the test.
    template <class T>
    T& extension() {
        auto key = std::type_index(typeid(T));
        auto it = _extensions.find(key);
        if (it == _extensions.end()) {
            auto obj = std::make_shared<T>(*this);
            _extensionOrder.push_back(obj);
            it = _extensions.emplace(key, obj).first;
        }
        return *static_cast<T*>(it->second.get());
    }
    // Runs at teardown, before the engine reset (last added first).
    void onTeardown(std::function<void()> fn) { _teardown.push_back(std::move(fn)); }

    // Describers let other libraries teach the kit their node types: a type filter name
    // ("TouchSprite") answered by dynamic_cast, and text / frame answers.
    using TypeTest = std::function<bool(Node*)>;
    static void registerType(const std::string& name, TypeTest test);
    static void registerTextSource(std::function<bool(Node*, std::string*)> fn);
    static void registerFrameSource(std::function<bool(Node*, std::string*)> fn);
    static bool isOfType(Node* node, const std::string& typeName);

private:
    void dispatch(engine::TouchPhase phase, const std::vector<std::pair<int, Vec2>>& points);
    engine::TouchPoint toView(int id, const Vec2& design) const;
    Node* rootOrScene(Node* root) const;

    WorldOptions _options;
    std::string _tempDir;
    std::string _writableDir;
    std::string _assetRoot;
    std::map<std::type_index, std::shared_ptr<void>> _extensions;
    std::vector<std::shared_ptr<void>> _extensionOrder;
    std::vector<std::function<void()>> _teardown;
    std::map<int, Vec2> _lastTouch;
};

}  // namespace testkit
