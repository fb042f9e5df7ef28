/*
 * Loads skeleton files into shared animation data and plays that data on numbered tracks, turning
 * elapsed time into start, event, complete and end callbacks. SkeletonJson::readFile builds a
 * SkeletonData, which nodes register with as holders and which is freed once it has been disposed
 * and has no holder left. A SkeletonNode keeps a clock, a current TrackEntry and a queue per
 * track. Changes of animation and the passing of time only post notifications to _pending; drain()
 * delivers them in posting order once the tracks are consistent again. Listeners may therefore
 * call back into the node, and what they trigger joins the same queue.
 */
#include "engine/Skeleton.h"

#include <json/json.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <sstream>

#include "engine/Director.h"
#include "engine/FileService.h"
#include "engine/JsonParse.h"
#include "engine/Log.h"
#include "engine/Scheduler.h"

namespace engine {
namespace skel {

namespace {

// Tolerance for comparing times on the track clock, so rounding in summed frame times neither
// loses nor repeats a callback.
constexpr double kEps = Scheduler::kTimeEpsilon;
// A looping animation far shorter than a frame must not spin: at most this many loops are
// played out per update.
constexpr int kMaxLoopsPerUpdate = 1000;

// Raised and lowered by the SkeletonData constructor and destructor, so data that has been
// disposed but is still held counts as live.
std::atomic<long> g_liveData{0};

// ---- Type-checked reads of the skeleton JSON ----

bool readFloat(const Json::Value& v, float* out) {
    // The readers leave *out untouched when they refuse a value. Callers rely on this: they
    // preload a default and often ignore the result.
    if (!v.isNumeric()) return false;
    double d = v.asDouble();
    if (!std::isfinite(d)) return false;
    *out = static_cast<float>(d);
    return true;
}

bool readInt(const Json::Value& v, int* out) {
    // JsonCpp also accepts a real with an integral value here, so 3.0 reads as 3 while 3.5 is
    // refused.
    if (!v.isInt()) return false;
    *out = v.asInt();
    return true;
}

bool readString(const Json::Value& v, std::string* out) {
    if (!v.isString()) return false;
    *out = v.asString();
    return true;
}

const Json::Value* member(const Json::Value& obj, const char* name) {
    // The type test has to come first, because JsonCpp does not allow isMember on arrays or
    // scalars. The returned pointer refers into obj and is valid only while that document lives.
    if (!obj.isObject() || !obj.isMember(name)) return nullptr;
    return &obj[name];
}

// Largest number named "time" anywhere inside v; false when there is none.
bool largestTime(const Json::Value& v, double* best) {
    bool found = false;
    if (v.isObject()) {
        for (const std::string& name : v.getMemberNames()) {
            const Json::Value& child = v[name];
            if (name == "time" && child.isNumeric() && std::isfinite(child.asDouble())) {
                // The first hit overwrites *best whatever it held, so the caller's initial value
                // never competes with the times found.
                if (!found || child.asDouble() > *best) *best = child.asDouble();
                found = true;
            }
            double inner = 0.0;
            // Children are searched whatever their name, so a "time" that is itself an object or
            // array is still descended into.
            if ((child.isObject() || child.isArray()) && largestTime(child, &inner)) {
                if (!found || inner > *best) *best = inner;
                found = true;
            }
        }
    } else if (v.isArray()) {
        for (const Json::Value& child : v) {
            double inner = 0.0;
            if (largestTime(child, &inner)) {
                if (!found || inner > *best) *best = inner;
                found = true;
            }
        }
    }
    return found;
}

std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return {};
    size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

}  // namespace

// ---- Stats ----

int Stats::parses(const std::string& path) const {
    // A lookup with find reports 0 for an unknown path without adding an entry for it.
    auto it = _parses.find(path);
    return it == _parses.end() ? 0 : it->second;
}

int Stats::totalParses() const {
    int n = 0;
    for (const auto& kv : _parses) n += kv.second;
    return n;
}

Stats& stats() {
    // The initializer runs once, so the reset hook is registered once however often stats() is
    // called. The object is never deleted, which keeps it usable during program exit.
    static Stats* s = [] {
        auto* st = new Stats();
        registerResetHook([] { stats().clear(); });
        return st;
    }();
    return *s;
}

// ---- Atlas and attachment loader ----

Atlas* Atlas::createFromFile(const std::string& path) {
    std::string text = FileService::getInstance()->readText(path);
    if (text.empty()) {
        diag("skeleton", "atlas missing or empty: %s", path.c_str());
        return nullptr;
    }
    auto* a = new Atlas();
    a->_path = path;
    std::istringstream in(text);
    std::string line;
    // Leaves line trimmed at the first non-blank line, or empty when the file holds nothing but
    // blanks.
    while (std::getline(in, line)) {
        line = trim(line);
        if (!line.empty()) break;
    }
    a->_pageFile = FileService::directoryOf(path) + line;
    // Without the emptiness test a blank atlas would ask whether its own directory exists instead
    // of a page image.
    a->_pageFound = !line.empty() && FileService::getInstance()->exists(a->_pageFile);
    if (!a->_pageFound) diag("skeleton", "atlas page image not found: %s", a->_pageFile.c_str());
    return a;
}

void Atlas::dispose(Atlas* atlas) { delete atlas; }

AttachmentLoader* AttachmentLoader::create(Atlas* atlas) {
    if (!atlas) return nullptr;
    auto* l = new AttachmentLoader();
    // The atlas is borrowed: disposing the loader does not dispose it.
    l->_atlas = atlas;
    return l;
}

void AttachmentLoader::dispose(AttachmentLoader* loader) { delete loader; }

// ---- Skeleton data ----

SkeletonData::SkeletonData() { ++g_liveData; }
SkeletonData::~SkeletonData() { --g_liveData; }

long SkeletonData::liveCount() { return g_liveData.load(); }

const Animation* SkeletonData::findAnimation(const std::string& name) const {
    // The result points into _animations, and track entries keep that pointer, so the vector must
    // not change once a node plays from this data.
    for (const Animation& a : _animations)
        if (a.getName() == name) return &a;
    return nullptr;
}

bool SkeletonData::findSkin(const std::string& name) const {
    return std::find(_skins.begin(), _skins.end(), name) != _skins.end();
}

const EventData* SkeletonData::findEvent(const std::string& name) const {
    for (const EventData& e : _events)
        if (e.name == name) return &e;
    return nullptr;
}

// Only marks the data while nodes hold it; the last removeHolder then does the delete. With no
// holder it is freed at once, so the pointer must not be used after this call.
void SkeletonData::dispose(SkeletonData* data) {
    if (!data) return;
    if (data->_disposed) {
        diag("skeleton", "skeleton data disposed twice: %s", data->_path.c_str());
        return;
    }
    data->_disposed = true;
    // This scan only warns, at most once per disposal. It does not change whether or when the data
    // is freed.
    for (SkeletonNode* n : data->_holders) {
        if (n->isInUse()) {
            diag("skeleton", "skeleton data disposed while a node still uses it: %s", data->_path.c_str());
            break;
        }
    }
    if (data->_holders.empty()) delete data;
}

void SkeletonData::removeHolder(SkeletonNode* node) {
    _holders.erase(node);
    // May destroy this object, so nothing can touch a member after this line, and the caller has
    // to drop its pointer.
    if (_disposed && _holders.empty()) delete this;
}

// ---- Skeleton JSON reader ----

SkeletonJson* SkeletonJson::create(AttachmentLoader* loader) {
    if (!loader) return nullptr;
    auto* j = new SkeletonJson();
    j->_loader = loader;
    return j;
}

void SkeletonJson::dispose(SkeletonJson* json) { delete json; }

// Stores the reason for getError() and logs it with the path. Callers return null themselves.
bool SkeletonJson::fail(const std::string& path, const std::string& why) {
    _error = why;
    diag("skeleton", "%s: %s", path.c_str(), why.c_str());
    return false;
}

SkeletonData* SkeletonJson::readFile(const std::string& path) {
    // An error from an earlier read must not survive into a successful one, as the reader can be
    // reused for several files.
    _error.clear();
    std::vector<uint8_t> bytes = FileService::getInstance()->readBytes(path);
    if (bytes.empty()) {
        fail(path, "skeleton file missing or empty");
        return nullptr;
    }
    Json::Value root;
    std::string errs;
    const char* begin = reinterpret_cast<const char*>(bytes.data());
    if (!safejson::parse(begin, begin + bytes.size(), root, safejson::fileText(), &errs)) {
        fail(path, "not JSON: " + errs);
        return nullptr;
    }
    if (!root.isObject()) {
        fail(path, "not a skeleton file (root is not an object)");
        return nullptr;
    }

    // The destructor is private, so the default deleter could not call it; the lambda can, being
    // inside a friend. Each early return below frees the half-built data through it.
    std::unique_ptr<SkeletonData, void (*)(SkeletonData*)> data(new SkeletonData(),
                                                                [](SkeletonData* d) { delete d; });
    data->_path = path;
    data->_scale = scale;
    if (const Json::Value* sk = member(root, "skeleton")) {
        if (const Json::Value* name = member(*sk, "name")) readString(*name, &data->_name);
    }

    // Declared events.
    if (const Json::Value* evs = member(root, "events")) {
        // A null section is treated like an absent one; another wrong type rejects the whole file.
        if (!evs->isObject() && !evs->isNull()) {
            fail(path, "\"events\" is not an object");
            return nullptr;
        }
        if (evs->isObject()) {
            for (const std::string& name : evs->getMemberNames()) {
                EventData e;
                e.name = name;
                const Json::Value& v = (*evs)[name];
                // A value that is missing or of the wrong type keeps the zero or empty default of
                // EventData.
                if (const Json::Value* x = member(v, "int")) readInt(*x, &e.intValue);
                if (const Json::Value* x = member(v, "float")) readFloat(*x, &e.floatValue);
                if (const Json::Value* x = member(v, "string")) readString(*x, &e.stringValue);
                data->_events.push_back(e);
            }
        }
    }

    // Skins: an object of names, an array of {"name"} objects, or an array of names.
    data->_skins.push_back("default");
    // Ignores empty and repeated names, so a file that lists "default" itself does not get it
    // twice.
    auto addSkin = [&](const std::string& n) {
        if (!n.empty() && !data->findSkin(n)) data->_skins.push_back(n);
    };
    if (const Json::Value* skins = member(root, "skins")) {
        if (skins->isObject()) {
            for (const std::string& n : skins->getMemberNames()) addSkin(n);
        } else if (skins->isArray()) {
            // Both array forms may be mixed in one file. An element that yields no name is skipped
            // without failing the read.
            for (const Json::Value& s : *skins) {
                std::string n;
                if (readString(s, &n)) {
                    addSkin(n);
                } else if (const Json::Value* name = member(s, "name")) {
                    if (readString(*name, &n)) addSkin(n);
                }
            }
        } else if (!skins->isNull()) {
            fail(path, "\"skins\" is neither an object nor an array");
            return nullptr;
        }
    }

    // Animations.
    if (const Json::Value* anims = member(root, "animations")) {
        if (!anims->isObject() && !anims->isNull()) {
            fail(path, "\"animations\" is not an object");
            return nullptr;
        }
        if (anims->isObject()) {
            for (const std::string& name : anims->getMemberNames()) {
                const Json::Value& a = (*anims)[name];
                // A malformed animation rejects the file, whereas a bad event key further down
                // only costs that key.
                if (!a.isObject()) {
                    fail(path, "animation \"" + name + "\" is not an object");
                    return nullptr;
                }
                Animation anim;
                anim._name = name;
                float duration = 0.f;
                double latest = 0.0;
                // A readable "duration" wins. Otherwise the latest key time anywhere in the
                // animation is used: keys at 0, 0.4 and 1.2 give 1.2 seconds.
                const Json::Value* d = member(a, "duration");
                if (d && readFloat(*d, &duration)) {
                    anim._duration = duration;
                } else if (largestTime(a, &latest)) {
                    anim._duration = static_cast<float>(latest);
                }
                // Negative lengths become 0, which advanceEntry handles in a branch of its own
                // because it divides by the duration when looping.
                if (!(anim._duration > 0.f)) anim._duration = 0.f;

                if (const Json::Value* evs = member(a, "events")) {
                    if (evs->isArray()) {
                        for (const Json::Value& ev : *evs) {
                            std::string evName;
                            const Json::Value* n = member(ev, "name");
                            if (!n || !readString(*n, &evName)) {
                                diag("skeleton", "%s: event key without a name in \"%s\"", path.c_str(), name.c_str());
                                continue;
                            }
                            // Needs the declared events already loaded, which is why the "events"
                            // section is read before the animations.
                            const EventData* decl = data->findEvent(evName);
                            if (!decl) {
                                diag("skeleton", "%s: undeclared event \"%s\" in \"%s\"", path.c_str(), evName.c_str(),
                                     name.c_str());
                                continue;
                            }
                            SkeletonEvent e;
                            e.name = evName;
                            // Start from the declared defaults, then let the key override them one
                            // by one. With a declared int of 5 and a key that sets only "float",
                            // the fired event still carries 5.
                            e.intValue = decl->intValue;
                            e.floatValue = decl->floatValue;
                            e.stringValue = decl->stringValue;
                            if (const Json::Value* x = member(ev, "time")) readFloat(*x, &e.time);
                            if (!(e.time > 0.f)) e.time = 0.f;
                            if (const Json::Value* x = member(ev, "int")) readInt(*x, &e.intValue);
                            if (const Json::Value* x = member(ev, "float")) readFloat(*x, &e.floatValue);
                            if (const Json::Value* x = member(ev, "string")) readString(*x, &e.stringValue);
                            anim._events.push_back(e);
                        }
                        // advanceEntry posts events in this order. A stable sort keeps keys that
                        // share a time in the order the file lists them.
                        std::stable_sort(anim._events.begin(), anim._events.end(),
                                         [](const SkeletonEvent& x, const SkeletonEvent& y) { return x.time < y.time; });
                    }
                }
                data->_animations.push_back(std::move(anim));
            }
        }
    }

    // Reached only on success, so failed reads are not counted.
    stats().countParse(path);
    // Ownership passes to the caller, who ends it with SkeletonData::dispose or hands it to a node
    // created with ownsData.
    return data.release();
}

// ---- Skeleton node ----

SkeletonNode::SkeletonNode() { _anchorPoint = Vec2(0.5f, 0.5f); }

// Drops the references held by tracks and undelivered notifications without calling a listener:
// destroying a node produces no END callbacks.
SkeletonNode::~SkeletonNode() {
    for (auto& kv : _tracks) {
        if (kv.second.current) kv.second.current->release();
        for (TrackEntry* e : kv.second.queue) e->release();
    }
    _tracks.clear();
    for (Pending& p : _pending) p.entry->release();
    _pending.clear();
    // Comes after the entries are released, since they point at animations inside this data.
    if (_data) {
        SkeletonData* d = _data;
        _data = nullptr;
        if (_ownsData && !d->isDisposed()) {
            // The node leaves the holder set before disposing, so dispose() does not query a node
            // that is being destroyed and can free the data when the set is empty.
            d->_holders.erase(this);
            SkeletonData::dispose(d);  // frees it unless other nodes still hold it
        } else {
            d->removeHolder(this);  // frees disposed data with its last holder
        }
    }
}

SkeletonNode* SkeletonNode::createWithData(SkeletonData* data, bool ownsData) {
    if (!data) {
        diag("skeleton", "skeleton node without data");
        return nullptr;
    }
    auto* n = new SkeletonNode();
    if (!n->initWithData(data, ownsData)) {
        // A node whose init failed has not taken _data yet, so its destructor leaves the caller's
        // data alone, even with ownsData.
        delete n;
        return nullptr;
    }
    n->autorelease();
    return n;
}

bool SkeletonNode::initWithData(SkeletonData* data, bool ownsData) {
    if (!Node::init()) return false;
    _data = data;
    _ownsData = ownsData;
    data->addHolder(this);
    scheduleUpdate();
    return true;
}

bool SkeletonNode::isInUse() const {
    if (isRunning()) return true;
    Director* d = Director::peekInstance();
    return d && d->getScheduler() && d->getScheduler()->isUpdateScheduled(const_cast<SkeletonNode*>(this));
}

void SkeletonNode::cleanup() { Node::cleanup(); }

std::string SkeletonNode::describeForTests() const {
    // Reports track 0 only, and an empty string when nothing plays there.
    TrackEntry* e = getCurrent(0);
    return e && e->getAnimation() ? e->getAnimation()->getName() : std::string();
}

const Animation* SkeletonNode::findAnimation(const std::string& name) const {
    return _data ? _data->findAnimation(name) : nullptr;
}

bool SkeletonNode::setSkin(const std::string& name) {
    if (!_data || !_data->findSkin(name)) {
        diag("skeleton", "unknown skin \"%s\"", name.c_str());
        return false;
    }
    _skin = name;
    return true;
}

void SkeletonNode::setMix(const std::string& from, const std::string& to, float duration) {
    // The pair is directional: a mix from "walk" to "run" says nothing about "run" to "walk".
    // Setting a pair again replaces its value.
    _mixes[{from, to}] = duration;
}

float SkeletonNode::getMix(const std::string& from, const std::string& to) const {
    auto it = _mixes.find({from, to});
    return it == _mixes.end() ? -1.f : it->second;
}

// Creates the track on first use, with its clock at 0. References into a std::map survive later
// insertions, so callers can keep the result while other tracks are added.
SkeletonNode::Track& SkeletonNode::trackAt(int track) { return _tracks[track]; }

TrackEntry* SkeletonNode::getCurrent(int track) const {
    auto it = _tracks.find(track);
    return it == _tracks.end() ? nullptr : it->second.current;
}

// Callers test for null before touching the track, so an unknown name leaves what is playing
// undisturbed. The new entry's initial reference goes to the track's current slot or queue.
TrackEntry* SkeletonNode::makeEntry(int track, const std::string& name, bool loop, float delay) {
    const Animation* anim = findAnimation(name);
    if (!anim) {
        diag("skeleton", "unknown animation \"%s\" in %s", name.c_str(), _data ? _data->getPath().c_str() : "?");
        return nullptr;
    }
    auto* e = new TrackEntry();
    e->_animation = anim;
    e->_track = track;
    e->_loop = loop;
    e->_delay = delay;
    return e;
}

void SkeletonNode::post(Kind kind, TrackEntry* e, const SkeletonEvent* ev) {
    // The track may release the entry before drain() reaches the notification, so each one holds
    // its own reference, which drain() gives back.
    e->retain();
    Pending p{kind, e, ev ? *ev : SkeletonEvent()};
    _pending.push_back(std::move(p));
}

// Rebuilds the whole chain from the current entry through the queue. Call it after either changes,
// because the _next links are weak and would otherwise point at the wrong entry.
void SkeletonNode::relinkQueue(Track& t) {
    TrackEntry* prev = t.current;
    for (TrackEntry* e : t.queue) {
        if (prev) prev->_next = e;
        prev = e;
    }
    if (prev) prev->_next = nullptr;
}

// The previous current entry must already have gone through endCurrent, or its reference would be
// overwritten and lost.
void SkeletonNode::startEntry(Track& t, TrackEntry* e, double /*leftover*/) {
    // Takes over the caller's reference.
    e->_started = true;
    // Later addAnimation calls measure their delay from this value, so it is the real start on the
    // track clock and not the planned one.
    e->_startAt = t.clock;
    t.current = e;
    post(Kind::START, e);
    relinkQueue(t);
}

void SkeletonNode::endCurrent(Track& t) {
    TrackEntry* c = t.current;
    if (!c) return;
    t.current = nullptr;
    c->_ended = true;
    c->_next = nullptr;
    // Posted before the release below, so the notification's own reference keeps the entry alive
    // for its END listeners.
    post(Kind::END, c);
    c->release();
}

// Queued entries have not started, so they leave without START or END.
void SkeletonNode::dropQueue(Track& t) {
    std::deque<TrackEntry*> q;
    q.swap(t.queue);
    for (TrackEntry* e : q) {
        e->_next = nullptr;
        e->release();
    }
    if (t.current) t.current->_next = nullptr;
}

TrackEntry* SkeletonNode::setAnimation(int track, const std::string& name, bool loop) {
    TrackEntry* e = makeEntry(track, name, loop, 0.f);
    if (!e) return nullptr;
    Track& t = trackAt(track);
    // The order gives listeners END of the old entry before START of the new one.
    dropQueue(t);
    endCurrent(t);
    startEntry(t, e, 0.0);
    // Stays valid for the caller even if a listener replaces it right away.
    e->retain();
    e->autorelease();
    // Delivers START before returning, so a start listener set on the returned entry is too late
    // for it unless this call came from a listener. In that case drain() returns at once and the
    // outer drain delivers later.
    if (!_inUpdate) drain();
    return e;
}

TrackEntry* SkeletonNode::addAnimation(int track, const std::string& name, bool loop, float delay) {
    TrackEntry* e = makeEntry(track, name, loop, delay);
    if (!e) return nullptr;
    Track& t = trackAt(track);
    // The new entry is timed against the last queued one, whose _startAt is its planned start, so
    // several calls in a row form a chain.
    TrackEntry* last = t.queue.empty() ? t.current : t.queue.back();
    e->retain();
    e->autorelease();
    if (!last) {
        // Empty track: after the delay, or now.
        if (delay <= 0.f) {
            startEntry(t, e, 0.0);
            if (!_inUpdate) drain();
            return e;
        }
        e->_startAt = t.clock + delay;
    } else {
        // Behind an entry: from its start when the delay is positive, else from its end.
        const double scale = last->_timeScale > 0.f ? last->_timeScale : 1.0;
        // With the last entry starting at 2, lasting 3 and scaled by 1.5, it ends at 2 + 3 / 1.5 =
        // 4. A delay of 0 gives 4, -0.5 gives 3.5, and +1 gives 3, counted from its start. For a
        // looping entry the end is that of its first loop.
        double at = delay > 0.f ? last->_startAt + delay
                                : last->_startAt + last->getEndTime() / scale + delay;
        // A start that already lies in the past becomes the current clock, and the next update
        // performs the switch.
        e->_startAt = std::max(at, t.clock);
    }
    t.queue.push_back(e);
    relinkQueue(t);
    return e;
}

void SkeletonNode::clearTrack(int track) {
    auto it = _tracks.find(track);
    if (it == _tracks.end()) return;
    // The track stays in the map and its clock keeps running, so later delays are measured on the
    // same timeline.
    dropQueue(it->second);
    endCurrent(it->second);
    if (!_inUpdate) drain();
}

void SkeletonNode::clearTracks() {
    // Walking the map directly works because endCurrent only posts: no listener can add a track
    // until the drain after the loop.
    for (auto& kv : _tracks) {
        dropQueue(kv.second);
        endCurrent(kv.second);
    }
    if (!_inUpdate) drain();
}

// Advances one entry by a span of track time; posts its events and completions in time order.
void SkeletonNode::advanceEntry(TrackEntry* e, double trackDelta) {
    double d = trackDelta * e->_timeScale;
    // Written as a negated comparison so that NaN as well as a negative scale or span becomes 0;
    // the entry's time never runs backwards.
    if (!(d > 0.0)) d = 0.0;
    const bool first = !e->_advanced;
    e->_advanced = true;
    const double prev = e->_time;
    const double cur = prev + d;
    e->_time = cur;

    const double dur = e->getEndTime();
    const auto& events = e->_animation->getEvents();
    // Window (lo, hi], shifted by the tolerance on both ends so that nothing fires twice;
    // the first advance includes time 0.
    const double lo = first ? -2 * kEps : prev;
    const double hi = cur;
    // An advance that stops less than kEps short of a key at 0.5 already fires it, and the next
    // window begins above 0.5, so the key is not repeated.
    auto inWindow = [&](double t) { return t > lo + kEps && t <= hi + kEps; };

    // With no length there is no timeline: all events fire on the first advance whatever their
    // time. COMPLETE follows then, and once more for each later advance that moves time if the
    // entry loops.
    if (dur <= 0.0) {
        for (const SkeletonEvent& ev : events)
            if (first) post(Kind::EVENT, e, &ev);
        if (first || (e->_loop && d > 0.0)) post(Kind::COMPLETE, e);
        return;
    }
    if (!e->_loop) {
        for (const SkeletonEvent& ev : events)
            if (inWindow(ev.time)) post(Kind::EVENT, e, &ev);
        // _time keeps growing past the end, so dur falls into one window only and COMPLETE comes
        // once. The entry stays current until it is replaced or cleared.
        if (inWindow(dur)) post(Kind::COMPLETE, e);
        return;
    }
    // Loop numbers stay in double: a tiny duration must not overflow an integer.
    double k0 = std::floor(std::max(0.0, lo + kEps) / dur);
    // Loops k0 to k1 are the ones the window touches. With dur 1, moving from 0.9 to 2.1 visits
    // loops 0, 1 and 2: COMPLETE at 1 and 2, and an event keyed at 0.5 fires once, at 1.5.
    const double k1 = std::floor((hi + kEps) / dur);
    // Keeps the most recent loops; callbacks of the older ones are dropped, while _time still
    // covers the full span.
    if (k1 - k0 > kMaxLoopsPerUpdate) k0 = k1 - kMaxLoopsPerUpdate;
    for (double k = k0; k <= k1; k += 1.0) {
        const double base = k * dur;
        for (const SkeletonEvent& ev : events)
            if (inWindow(base + ev.time)) post(Kind::EVENT, e, &ev);
        // Posted at the end of its loop's pass, so COMPLETE of one loop precedes an event at time
        // 0 of the next, although both fall on the same instant.
        if (inWindow(base + dur)) post(Kind::COMPLETE, e);
    }
}

// Splits the span at each queued start, so no time is lost at a switch. With the clock at 1.0, a
// delta of 0.5 and the next start at 1.2, the current entry gets 0.2 and the new one 0.3.
void SkeletonNode::advanceTrack(Track& t, double delta) {
    const double target = t.clock + delta;
    for (;;) {
        TrackEntry* next = t.queue.empty() ? nullptr : t.queue.front();
        if (next && next->_startAt <= target + kEps) {
            // The front entry may be due before the clock, for example when a negative delay
            // planned it ahead of the entry in front of it; the clock must not move back for it.
            const double at = std::max(next->_startAt, t.clock);
            if (t.current) advanceEntry(t.current, at - t.clock);
            t.clock = at;
            t.queue.pop_front();
            endCurrent(t);
            startEntry(t, next, 0.0);
            continue;
        }
        // A just-started entry gets this call even with no time left, so its events at time 0 fire
        // in the same update. If the tolerance let the clock pass target slightly, advanceEntry
        // treats the negative span as 0.
        if (t.current) advanceEntry(t.current, target - t.clock);
        break;
    }
    // Moves on even with nothing playing, which is what lets a delayed entry on an empty track
    // come due.
    t.clock = target;
}

void SkeletonNode::update(float dt) {
    if (!_data) return;
    double delta = double(dt) * double(_timeScale);
    // A paused or negative time scale still runs the tracks with a span of 0, so entries that are
    // already due are started.
    if (!(delta > 0.0)) delta = 0.0;
    // All tracks advance before a listener runs, so callbacks see every track at the new time and
    // cannot alter _tracks during the loop. Notifications of lower track numbers come first.
    _inUpdate = true;
    for (auto& kv : _tracks) advanceTrack(kv.second, delta);
    _inUpdate = false;
    drain();
}

void SkeletonNode::drain() {
    // A nested call from a listener returns here, and the loop already running picks up whatever
    // was added. This keeps delivery in order and avoids recursion.
    if (_draining || _pending.empty()) return;
    _draining = true;
    // A listener may remove this node; it stays alive until the end of the frame.
    retain();
    while (!_pending.empty()) {
        // Taken off the queue before the calls, because listeners may append to _pending while
        // this notification is being handled.
        Pending p = std::move(_pending.front());
        _pending.pop_front();
        TrackEntry* e = p.entry;
        switch (p.kind) {
            case Kind::START: {
                // Both listeners are copied before either runs. A listener can then replace itself
                // without destroying the function being executed, and a change made by the first
                // applies from the next notification on.
                TrackEntryListener a = _onStart, b = e->_onStart;
                if (a) a(e);
                if (b) b(e);
                break;
            }
            case Kind::END: {
                TrackEntryListener a = _onEnd, b = e->_onEnd;
                if (a) a(e);
                if (b) b(e);
                break;
            }
            case Kind::COMPLETE: {
                TrackEntryListener a = _onComplete, b = e->_onComplete;
                if (a) a(e);
                if (b) b(e);
                break;
            }
            case Kind::EVENT: {
                TrackEventListener a = _onEvent, b = e->_onEvent;
                if (a) a(e, p.event);
                if (b) b(e, p.event);
                break;
            }
        }
        // Gives back the reference taken by post(); the entry may be destroyed here.
        e->release();
    }
    _draining = false;
    // Balances the retain above but defers the release, since update() or setAnimation() on this
    // node may still be on the call stack.
    autorelease();
}

}  // namespace skel
}  // namespace engine
