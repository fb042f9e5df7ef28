// Shared by the targets that drive running screens: the input read front to back, a fresh
// launch for each input on one headless engine kept for the run (so that no singleton, setting,
// file, clock, random state or play selection carries from one input to the next), and the
// steps an input is made of: peer texts and turn records through the transport's receive side,
// room events, errors, the realtime client's callbacks, simulated time, taps and keys.
//
// The transport never starts its service thread here: its thread starter makes a thread that
// ends at once, so the client stays idle and every callback the service would make comes from
// the input, on the engine's thread, in input order.
#pragma once

#include <json/json.h>
#include <pthread.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "board/StageSolver.h"
#include "board/StageSolver_mh.h"
#include "bridge/LoadBalancingListener.h"
#include "bridge/PhotonManager.h"
#include "bridge/TnPlayGameMessage.h"
#include "core/AppFlags.h"
#include "core/AppManager.h"
#include "core/CoreConfig.h"
#include "core/SaveData.h"
#include "core/SaveData_mh.h"
#include "core/LoadingLayer.h"
#include "core/VarList.h"
#include "core/VarList_mh.h"
#include "engine/AudioPlayer.h"
#include "engine/Clock.h"
#include "engine/FileService.h"
#include "engine/KeyValueStore.h"
#include "engine/Log.h"
#include "engine/engine.h"
#include "foundation/ImageNotificationCenter.h"
#include "foundation/TouchSprite.h"
#include "http/FakeTransport.h"
#include "javabridge/JavaSide.h"
#include "realtime/Standin.h"
#include "scenes/mahjong/PlayScene_mh.h"
#include "scenes/menu/MenuScene.h"
#include "scenes/shisen/PlayScene.h"
#include "startup/AgreeManager.h"
#include "startup/CrossManager.h"
#include "startup/GdprManager.h"
#include "startup/MoreManager.h"
#include "testkit/World.h"

namespace scenefuzz {

// The input read from the front: bytes, little-endian numbers and length-prefixed texts. Past
// the end every read gives 0 or "".
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool empty() const { return m_pos >= m_size; }
    size_t remaining() const { return m_size - m_pos; }
    uint8_t u8() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    uint16_t u16() {
        const uint16_t lo = u8();
        return static_cast<uint16_t>(lo | (u8() << 8));
    }
    int32_t i32() {
        const uint32_t lo = u16();
        return static_cast<int32_t>(lo | (static_cast<uint32_t>(u16()) << 16));
    }
    // A number for a message member: one byte picks a small value, a boundary or 32 bits.
    int32_t number() {
        const uint8_t kind = u8();
        switch (kind % 8) {
            case 0: return 0x7FFFFFFF;
            case 1: return static_cast<int32_t>(0x80000000u);
            case 2: return i32();
            case 3: return -1;
            default: return kind / 8;  // 0..31
        }
    }
    // A text of up to 65535 bytes: a two-byte length, then the bytes (cut at the end).
    std::string text() {
        const size_t n = std::min<size_t>(u16(), remaining());
        std::string out(reinterpret_cast<const char*>(m_data + m_pos), n);
        m_pos += n;
        return out;
    }
    std::string rest() {
        std::string out(reinterpret_cast<const char*>(m_data + m_pos), remaining());
        m_pos = m_size;
        return out;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

inline void resetSelection() {
    PlayScene_mh::m_gamemode = PlayScene_mh::m_stageIdx = PlayScene_mh::m_levelIdx = 0;
    PlayScene_mh::m_bMultiAiPlayer = false;
    PlayScene::m_gamemode = PlayScene::m_stageIdx = PlayScene::m_levelIdx = 0;
    PlayScene::m_bMultiAiPlayer = false;
}

// The service thread as the transport starts it, but ending at once: nothing services the
// client, so the input plays the service's part.
inline int idleThread(pthread_t* thread, void* (*)(void*), void*) {
    return pthread_create(thread, nullptr, [](void*) -> void* { return nullptr; }, nullptr);
}

// Called before the manager is built: files the launch should find in the writable folder.
using BeforeManager = void (*)(testkit::World& world, void* context);

// One engine for the run (its director, fonts and shader programs); everything else is made
// fresh for each input: the settings store and the writable folder, the clock, the Java side,
// the HTTP fake, the realtime hub, the audio log, the manager and its singletons, and what the
// director's end disposes (the sheets' frames and textures, the skeleton data).
inline testkit::World& sharedWorld() {
    static testkit::World* w = [] {
        // Device time is read as local time; keep the calendar independent of the machine.
        setenv("TZ", "UTC", 1);
        tzset();
        return new testkit::World();
    }();
    return *w;
}

// The search paths as the world set them, before any launch added its own.
inline const std::vector<std::string>& baseSearchPaths() {
    static const std::vector<std::string> paths = (sharedWorld(), engine::FileService::getInstance()->getSearchPaths());
    return paths;
}

// One input's launch, torn down in the order the scene tests use.
class Session {
public:
    explicit Session(BeforeManager before = nullptr, void* context = nullptr)
        : world(&sharedWorld()) {
        engine::FileService::getInstance()->setSearchPaths(baseSearchPaths());
        freshDevice();
        if (before) before(*world, context);
        manager = AppManager::sharedAppManager();
        engine::FileService::getInstance()->addSearchPath("gfx/game/small");
        engine::FileService::getInstance()->addSearchPath("gfx/game/en");
        javabridge::JavaSide::instance().define(
            javabridge::kAppActivityClass, "tnPlayGameMessage", "(Ljava/lang/String;)Ljava/lang/String;",
            [](const javabridge::Args&) -> javabridge::JValue {
                return std::optional<std::string>("{\"ret_code\":\"0\"}");
            });
        for (int kind : {0, 1, 2}) {
            manager->loadResource(kind);
            world->stepUntil([this] { return manager->checkLoadResourceEnd(); }, 10.f, 60.0);
        }
        javabridge::JavaSide::instance().clearCalls();
    }

    ~Session() {
        world->run(engine::Scene::create());  // the input's scenes go while the manager lives
        world->step(2);
        PhotonManager::closeInstance();
        PhotonManager::setThreadStarterForTests(nullptr);
        AppManager::purgeSharedAppManager();
        AppManager::allowRecreateForTests();
        VarList_mh::purgeSharedVarLIst();
        VarList::purgeSharedVarLIst();
        CrossManager::purgeCrossManager();
        MoreManager::closeInstance();
        GdprManager::purgeGdprManager();
        AgreeManager::closeInstance();
        ImageNotificationCenter::purgeInstance();
        resetCoreConfig();
        g_bAppInitEnd = false;
        world->step(2);
        // What the director's end of a run disposes: the skeleton data the manager left to it
        // (a scene still ran), and the caches of frames and textures.
        engine::runPurgeHooks();
        engine::AutoreleasePool::drainAll();
        javabridge::JavaSide::instance().reset();
        resetSelection();
    }

    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Simulated time, bounded per input so that one input never runs for long.
    void step(int frames) {
        frames = std::min(frames, m_frameBudget);
        m_frameBudget -= frames;
        if (frames > 0) world->step(frames);
    }
    bool outOfTime() const { return m_frameBudget <= 0; }
    void allow(int frames) { m_frameBudget = std::max(m_frameBudget, 0) + frames; }

    testkit::World* world;
    AppManager* manager = nullptr;

private:
    void freshDevice() {
        engine::Director* d = engine::Director::getInstance();
        if (d->isPaused()) d->resume();
        d->startAnimation();
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(world->writableDir(), ec))
            std::filesystem::remove_all(entry.path(), ec);
        engine::KeyValueStore::resetForTests();
        engine::AudioPlayer::resetForTests();
        engine::Clock::setFixed(testkit::WorldOptions().clockEpoch);
        engine::clearLog();
        engine::clearDiagnostics();
        javabridge::JavaSide::instance().reset();
        javabridge::JavaSide::instance().loadProfile(javabridge::Profile::En);
        http::FakeTransport::install();
        rtstandin::resetForTests();
        rtstandin::setNameServer(world->realtimeAddress());
        PhotonManager::setThreadStarterForTests(idleThread);
        resetSelection();
    }

    int m_frameBudget = 60 * 60;
};

// ---------------------------------------------------------------- messages

inline std::string styled(const Json::Value& v) { return Json::StyledWriter().write(v); }

// A game message as the transport or the Java side queues it.
inline void deliver(const char* kind, const std::string& text) {
    Json::Value m(Json::objectValue);
    m["cmd"] = kind;
    m["ret_code"] = "0";
    m["rmsg"] = text;
    AppManager::setGameMessage(Json::FastWriter().write(m));
}

// A payload from the other player as the realtime client hands it over (event code 0), taken
// by the transport's receive side.
inline void fromPeer(const std::string& bytes, uint8_t eventCode = 0) {
    PhotonManager* pm = PhotonManager::getInstance();
    LoadBalancingListener listener;
    ExitGames::Common::ByteArray content(reinterpret_cast<const ExitGames::Common::nByte*>(bytes.data()),
                                         static_cast<int>(bytes.size()));
    listener.customEventAction(2, eventCode, content);
    pm->recvDataProc();
}

inline const char* const kCommands[] = {
    "mg_int",  "mg_int_a", "mg_trnd",  "mg_trnd_a", "mg_end_w",     "mg_end",         "mg_gvup", "mg_rty", "mg_tmovr",
    "mg_pas",  "mg_res",   "ping",     "pingack",   "sendsavedata", "sendsavedata_a", "sendmydata",
};
inline const char* const kMembers[] = {"map1", "result", "win", "lose", "ver",  "country", "realname", "name", "parid",
                                       "lv",   "ki",     "ti",  "cn",   "cd",   "sc",      "l1",       "c1",   "r1"};
inline const char* const kRoomEvents[] = {"conserver", "createroom", "disconroom", "oppout",   "setmy",
                                          "oppin",     "myoutend",   "setopp",     "gamestart", "checksavedata",
                                          "setsavedata"};

template <class T, size_t N>
constexpr size_t countOf(T (&)[N]) {
    return N;
}

// A peer message of the protocol: a known "cmd" and up to four members, numbers or texts.
inline std::string protocolMessage(Reader& in) {
    Json::Value m(Json::objectValue);
    m["cmd"] = kCommands[in.u8() % countOf(kCommands)];
    const int members = in.u8() % 5;
    for (int i = 0; i < members; ++i) {
        const uint8_t pick = in.u8();
        const char* key = kMembers[(pick & 0x7F) % countOf(kMembers)];
        if (pick & 0x80)
            m[key] = in.text();
        else
            m[key] = in.number();
    }
    return styled(m);
}

inline std::string turnRecord(Reader& in) {
    const int remaining = in.u16(), action = in.u8(), removed = in.u16();
    const int floor = in.u8(), column = in.u8(), row = in.u8();
    const uint8_t r[16] = {'k', 'w', 'p', 'z', 0, 0, 0x03, 0xEC,
                           static_cast<uint8_t>(remaining >> 8), static_cast<uint8_t>(remaining),
                           static_cast<uint8_t>(action), static_cast<uint8_t>(removed >> 8),
                           static_cast<uint8_t>(removed), static_cast<uint8_t>(floor), static_cast<uint8_t>(column),
                           static_cast<uint8_t>(row)};
    return std::string(reinterpret_cast<const char*>(r), 16);
}

inline void roomEvent(Reader& in) {
    const uint8_t pick = in.u8();
    Json::Value r(Json::objectValue);
    if (pick < 0xF0) {
        r["setdatacom"] = kRoomEvents[pick % countOf(kRoomEvents)];
        if (pick & 0x80) {
            r["realname"] = in.text();
            r["name"] = in.text();
            r["parid"] = in.text();
        }
        PhotonManager::getInstance()->setDataMessage(styled(r));
    } else {
        PhotonManager::getInstance()->setDataMessage(in.text());
    }
}

// The realtime client's callbacks as its service call makes them.
inline void clientCallback(Reader& in) {
    LoadBalancingListener listener;
    using ExitGames::Common::JString;
    using ExitGames::Common::JVector;
    switch (in.u8() % 10) {
        case 0: {
            const int nr = in.u8() % 4;
            const std::string name = in.text();
            listener.joinRoomEventAction(nr, JVector<int>(), ExitGames::LoadBalancing::Player(nr, JString(name), JString()));
            break;
        }
        case 1: listener.leaveRoomEventAction(in.u8() % 4, false); break;
        case 2: {
            const int code = in.u8() < 0x80 ? 0 : in.i32();
            listener.connectReturn(code, JString(), JString("eu"), JString());
            break;
        }
        case 3: {
            const int nr = in.u8() % 4;
            const int code = in.u8() < 0x80 ? 0 : in.i32();
            listener.joinRandomOrCreateRoomReturn(nr, ExitGames::Common::Hashtable(), ExitGames::Common::Hashtable(),
                                                  code, JString());
            break;
        }
        case 4: listener.connectionErrorReturn(in.i32()); break;
        case 5: listener.clientErrorReturn(in.i32()); break;
        case 6: listener.serverErrorReturn(in.i32()); break;
        case 7: listener.disconnectReturn(); break;
        case 8: listener.leaveRoomReturn(in.i32(), JString()); break;
        default: {
            JVector<JString> names;
            JVector<JString> addresses;
            const int n = in.u8() % 3;
            for (int i = 0; i < n; ++i) {
                names.add(JString(in.text()));
                addresses.add(JString("inproc://x"));
            }
            listener.onAvailableRegions(names, addresses);
            break;
        }
    }
}

// ---------------------------------------------------------------- input on the screen

inline bool touchable(testkit::World& world, engine::Node* n) {
    return dynamic_cast<TouchSprite*>(n) != nullptr && world.isShown(n);
}

// Taps one of the buttons and tiles shown on the running screen, chosen by the input.
inline void tapShown(testkit::World& world, uint8_t pick) {
    std::vector<engine::Node*> nodes = world.findAll([&](engine::Node* n) { return touchable(world, n); });
    if (nodes.empty()) return;
    world.tapNode(nodes[pick % nodes.size()]);
}

// One step of an input; false when the input or its time ran out.
inline bool step(Session& s, Reader& in) {
    if (in.empty() || s.outOfTime()) return false;
    testkit::World& world = *s.world;
    switch (in.u8() % 13) {
        case 0: fromPeer(in.text()); break;
        case 1: fromPeer(protocolMessage(in)); break;
        case 2: fromPeer(turnRecord(in)); break;
        case 3: {
            // Another event code, or a content that holds no bytes.
            const uint8_t code = in.u8();
            if (code & 1) {
                LoadBalancingListener().customEventAction(2, 0, ExitGames::Common::Object());
                PhotonManager::getInstance()->recvDataProc();
            } else {
                fromPeer(in.text(), code);
            }
            break;
        }
        case 4: roomEvent(in); break;
        case 5: deliver("onerror", in.text()); break;
        case 6: AppManager::setGameMessage(in.text()); break;
        case 7: clientCallback(in); break;
        case 8: s.step(1 + in.u8() * 2); return true;
        case 9: {
            const float x = in.u8() * 720.f / 256.f, y = in.u8() * 1280.f / 256.f;
            world.tap(engine::Vec2(x, y));
            break;
        }
        case 10: tapShown(world, in.u8()); break;
        case 11:
            switch (in.u8() % 4) {
                case 0: world.back(); break;
                // The application's background and foreground, as it hands them to the main layer.
                case 1: if (TnLayer* main = s.manager->getMainLayer()) main->onPause(); break;
                case 2: if (TnLayer* main = s.manager->getMainLayer()) main->onResume(); break;
                default: tnPlayGameMessage(Json::Value(Json::objectValue)); break;
            }
            break;
        default: {
            // A command of the game to the channel: match, leave, send.
            static const char* const kOut[] = {"startmatch", "leavematch", "sndmsg", "sndmsgun"};
            Json::Value c(Json::objectValue);
            c["cmd"] = kOut[in.u8() % 4];
            c["rmsg"] = in.text();
            tnPlayGameMessage(c);
            break;
        }
    }
    // The queue hands on one message every 0.02 s.
    s.step(2);
    return true;
}

inline void steps(Session& s, Reader& in) {
    while (step(s, in)) {
    }
    s.step(30);
}

// The play scene of a game in the selection read from the input, run at once as the versus
// tests run it. Mode 1 against a person opens a match first, as the lobby leaves one open.
struct Selection {
    bool shisen = false;
    int mode = 0;
    int stage = 0;
    bool host = false;
    bool computer = false;
};

// One byte: the mode in the low two bits (3 reads as versus), bit 2 this device makes the
// board, bit 3 against the computer; then one byte for the stage.
inline Selection readSelection(Reader& in, bool shisen) {
    const uint8_t b = in.u8();
    Selection sel;
    sel.shisen = shisen;
    sel.mode = (b & 3) == 3 ? 1 : (b & 3);
    sel.host = (b >> 2) & 1;
    sel.computer = (b >> 3) & 1;
    sel.stage = in.u8();
    return sel;
}

inline engine::Node* openPlay(Session& s, const Selection& sel) {
    AppManager* m = s.manager;
    // Only selections the menu can write.
    int stage = sel.stage;
    if (sel.shisen) {
        const int count = sel.mode == 1 ? 10 : std::max(1, m->m_stageCount);
        stage %= count;
        PlayScene::m_gamemode = sel.mode;
        PlayScene::m_stageIdx = stage;
        PlayScene::m_levelIdx = 0;
        PlayScene::m_bMultiAiPlayer = sel.mode == 1 && sel.computer;
    } else {
        const int count = sel.mode == 1 ? std::max(1, m->m_multiStageCount_mh) : std::max(1, m->m_stageCount_mh);
        stage %= count;
        PlayScene_mh::m_gamemode = sel.mode;
        PlayScene_mh::m_stageIdx = stage;
        PlayScene_mh::m_levelIdx = 0;
        PlayScene_mh::m_bMultiAiPlayer = sel.mode == 1 && sel.computer;
    }
    *m->m_bHost = sel.mode == 1 && (sel.host || sel.computer);
    if (sel.mode == 1 && !sel.computer) {
        Json::Value c(Json::objectValue);
        c["cmd"] = "startmatch";
        tnPlayGameMessage(c);
    }
    s.world->run(sel.shisen ? PlayScene::scene() : PlayScene_mh::scene());
    s.step(2);
    return s.world->runningScene();
}

}  // namespace scenefuzz
