// Skeleton-animation runtime: atlas and skeleton files, parsed skeleton data, and the
// skeleton node with its animation tracks and listeners on simulated time. Bones and meshes
// are not modelled: what the game observes is which animation runs, for how long, and when
// its start, event, complete and end callbacks fire.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/Node.h"
#include "engine/Ref.h"

namespace engine {
namespace skel {

class SkeletonNode;

// The parse counter per skeleton file path (as passed to SkeletonJson::readFile).
class Stats {
public:
    int parses(const std::string& path) const;
    int totalParses() const;
    void clear() { _parses.clear(); }
    void countParse(const std::string& path) { ++_parses[path]; }

private:
    std::map<std::string, int> _parses;
};
Stats& stats();

class Atlas {
public:
    // Null when the file is missing or empty; a missing page image is only a diagnostic.
    static Atlas* createFromFile(const std::string& path);
    static void dispose(Atlas* atlas);

    const std::string& getPath() const { return _path; }
    // The page image named by the first non-empty line, relative to the atlas file.
    const std::string& getPageFile() const { return _pageFile; }
    bool isPageFound() const { return _pageFound; }

private:
    Atlas() = default;
    std::string _path;
    std::string _pageFile;
    bool _pageFound = false;
};

class AttachmentLoader {
public:
    // Null without an atlas.
    static AttachmentLoader* create(Atlas* atlas);
    static void dispose(AttachmentLoader* loader);
    Atlas* getAtlas() const { return _atlas; }

private:
    AttachmentLoader() = default;
    Atlas* _atlas = nullptr;
};

// An event as an animation fires it: its time and values (the declared defaults unless the
// animation's key overrides them).
struct SkeletonEvent {
    std::string name;
    float time = 0.f;
    int intValue = 0;
    float floatValue = 0.f;
    std::string stringValue;

    const std::string& getName() const { return name; }
    float getTime() const { return time; }
    int getInt() const { return intValue; }
    float getFloat() const { return floatValue; }
    const std::string& getString() const { return stringValue; }
};

// A declared event with its default values.
struct EventData {
    std::string name;
    int intValue = 0;
    float floatValue = 0.f;
    std::string stringValue;
};

class Animation {
public:
    const std::string& getName() const { return _name; }
    // Seconds.
    float getDuration() const { return _duration; }
    // Sorted by time.
    const std::vector<SkeletonEvent>& getEvents() const { return _events; }

private:
    friend class SkeletonJson;
    std::string _name;
    float _duration = 0.f;
    std::vector<SkeletonEvent> _events;
};

// Parsed skeleton file. Disposal is counted against the nodes that hold it: the data is freed
// when it has been disposed and the last holding node is gone.
class SkeletonData {
public:
    static void dispose(SkeletonData* data);

    const std::string& getName() const { return _name; }
    const std::string& getPath() const { return _path; }
    float getScale() const { return _scale; }
    const Animation* findAnimation(const std::string& name) const;
    const std::vector<Animation>& getAnimations() const { return _animations; }
    // "default" first, then the file's skins in file order.
    const std::vector<std::string>& getSkinNames() const { return _skins; }
    bool findSkin(const std::string& name) const;
    const EventData* findEvent(const std::string& name) const;
    const std::vector<EventData>& getEvents() const { return _events; }

    bool isDisposed() const { return _disposed; }
    size_t holderCount() const { return _holders.size(); }
    // Data objects alive right now (leak checks in tests).
    static long liveCount();

private:
    friend class SkeletonJson;
    friend class SkeletonNode;
    SkeletonData();
    ~SkeletonData();
    void addHolder(SkeletonNode* node) { _holders.insert(node); }
    void removeHolder(SkeletonNode* node);

    std::string _name;
    std::string _path;
    float _scale = 1.f;
    std::vector<Animation> _animations;
    std::vector<std::string> _skins;
    std::vector<EventData> _events;
    std::set<SkeletonNode*> _holders;
    bool _disposed = false;
};

class SkeletonJson {
public:
    // Null without an attachment loader.
    static SkeletonJson* create(AttachmentLoader* loader);
    static void dispose(SkeletonJson* json);

    // Null when the file is missing or not a skeleton file; getError() says why.
    SkeletonData* readFile(const std::string& path);
    const std::string& getError() const { return _error; }

    // Recorded in the data; nothing else depends on it here.
    float scale = 1.f;

private:
    SkeletonJson() = default;
    bool fail(const std::string& path, const std::string& why);
    AttachmentLoader* _loader = nullptr;
    std::string _error;
};

class TrackEntry;
using TrackEntryListener = std::function<void(TrackEntry*)>;
using TrackEventListener = std::function<void(TrackEntry*, const SkeletonEvent&)>;

class TrackEntry : public Ref {
public:
    const Animation* getAnimation() const { return _animation; }
    int getTrackIndex() const { return _track; }
    bool getLoop() const { return _loop; }
    void setLoop(bool loop) { _loop = loop; }
    float getDelay() const { return _delay; }
    // Seconds of the animation played so far (not wrapped for loops).
    float getTime() const { return static_cast<float>(_time); }
    float getTrackTime() const { return getTime(); }
    // The animation's duration.
    float getEndTime() const { return _animation ? _animation->getDuration() : 0.f; }
    float getAnimationEnd() const { return getEndTime(); }
    float getTimeScale() const { return _timeScale; }
    void setTimeScale(float s) { _timeScale = s; }
    // The entry queued behind this one, or null.
    TrackEntry* getNext() const { return _next; }
    bool hasStarted() const { return _started; }
    bool hasEnded() const { return _ended; }

    void setStartListener(TrackEntryListener fn) { _onStart = std::move(fn); }
    void setEndListener(TrackEntryListener fn) { _onEnd = std::move(fn); }
    void setCompleteListener(TrackEntryListener fn) { _onComplete = std::move(fn); }
    void setEventListener(TrackEventListener fn) { _onEvent = std::move(fn); }

private:
    friend class SkeletonNode;
    TrackEntry() = default;
    const Animation* _animation = nullptr;
    int _track = 0;
    bool _loop = false;
    float _delay = 0.f;
    float _timeScale = 1.f;
    double _time = 0.0;
    double _startAt = 0.0;  // on the track clock
    bool _started = false;
    bool _ended = false;
    bool _advanced = false;
    TrackEntry* _next = nullptr;  // weak; the track holds the queue
    TrackEntryListener _onStart, _onEnd, _onComplete;
    TrackEventListener _onEvent;
};

class SkeletonNode : public Node {
public:
    // Null without data. The node schedules its own update at once, so it advances on and off
    // stage until it is paused or cleaned up. With ownsData the node disposes the data when
    // it goes.
    static SkeletonNode* createWithData(SkeletonData* data, bool ownsData = false);

    // Replaces the track's current entry and clears its queue; starts now. Null for an
    // unknown animation.
    TrackEntry* setAnimation(int track, const std::string& name, bool loop);
    // Queues behind the track's last entry (see the .cpp for the start rule). Null for an
    // unknown animation.
    TrackEntry* addAnimation(int track, const std::string& name, bool loop, float delay = 0.f);
    TrackEntry* getCurrent(int track = 0) const;
    void clearTracks();
    void clearTrack(int track);

    void setSetupPose() { ++_setupPoses; }
    void setToSetupPose() { setSetupPose(); }
    int getSetupPoseCount() const { return _setupPoses; }
    // False, and nothing changes, for an unknown skin.
    bool setSkin(const std::string& name);
    const std::string& getSkinName() const { return _skin; }
    void setTimeScale(float s) { _timeScale = s; }
    float getTimeScale() const { return _timeScale; }
    // Recorded only: animations are not blended.
    void setMix(const std::string& from, const std::string& to, float duration);
    // -1 when no mix was set for the pair.
    float getMix(const std::string& from, const std::string& to) const;
    const Animation* findAnimation(const std::string& name) const;
    SkeletonData* getSkeletonData() const { return _data; }

    // Node listeners run before the entry's own.
    void setStartListener(TrackEntryListener fn) { _onStart = std::move(fn); }
    void setEndListener(TrackEntryListener fn) { _onEnd = std::move(fn); }
    void setCompleteListener(TrackEntryListener fn) { _onComplete = std::move(fn); }
    void setEventListener(TrackEventListener fn) { _onEvent = std::move(fn); }

    void update(float dt) override;
    void cleanup() override;

    std::string typeNameForTests() const override { return "SkeletonNode"; }
    std::string describeForTests() const override;

    // Running, or with its update still scheduled.
    bool isInUse() const;

    SkeletonNode();
    ~SkeletonNode() override;

private:
    enum class Kind { START, EVENT, COMPLETE, END };
    struct Pending {
        Kind kind;
        TrackEntry* entry;  // retained
        SkeletonEvent event;
    };
    struct Track {
        double clock = 0.0;
        TrackEntry* current = nullptr;    // retained
        std::deque<TrackEntry*> queue;    // retained
    };

    bool initWithData(SkeletonData* data, bool ownsData);
    TrackEntry* makeEntry(int track, const std::string& name, bool loop, float delay);
    Track& trackAt(int track);
    void startEntry(Track& t, TrackEntry* e, double leftover);
    void endCurrent(Track& t);
    void dropQueue(Track& t);
    void advanceEntry(TrackEntry* e, double trackDelta);
    void advanceTrack(Track& t, double delta);
    void relinkQueue(Track& t);
    void post(Kind kind, TrackEntry* e, const SkeletonEvent* ev = nullptr);
    void drain();

    SkeletonData* _data = nullptr;
    bool _ownsData = false;
    std::map<int, Track> _tracks;
    std::deque<Pending> _pending;
    bool _draining = false;
    bool _inUpdate = false;
    int _setupPoses = 0;
    std::string _skin = "default";
    float _timeScale = 1.f;
    std::map<std::pair<std::string, std::string>, float> _mixes;
    TrackEntryListener _onStart, _onEnd, _onComplete;
    TrackEventListener _onEvent;
};

}  // namespace skel
}  // namespace engine
