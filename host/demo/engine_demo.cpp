// A headless scene on simulated time: actions, a timer, a tap on a node, a fade to a
// second scene. Prints what fired when and exits 0 when everything fired as planned.
#include <cstdio>
#include <string>
#include <vector>

#include "engine/engine.h"

using namespace engine;

namespace {

// The texts in firing order. main() compares them word for word with its list, so a changed note
// must be changed there too.
std::vector<std::string> g_fired;

void note(const std::string& what) {
    Director* d = Director::getInstance();
    std::printf("t=%6.3fs frame %4llu  %s\n", d->getTotalTime(), static_cast<unsigned long long>(d->getTotalFrames()),
                what.c_str());
    g_fired.push_back(what);
}

class SecondLayer : public Layer {
public:
    // init() is run by hand after construction, and autorelease() takes over the new object, so
    // callers add it to a parent and do not delete it.
    static SecondLayer* make() {
        auto* l = new SecondLayer();
        l->init();
        l->autorelease();
        return l;
    }
    void onEnter() override {
        Layer::onEnter();
        note("second scene: onEnter (fade starts)");
    }
    void onEnterTransitionDone() override {
        Layer::onEnterTransitionDone();
        note("second scene: onEnterTransitionDone (fade over)");
    }
};

class FirstLayer : public Layer {
public:
    static FirstLayer* make() {
        auto* l = new FirstLayer();
        l->init();
        l->autorelease();
        return l;
    }
    // Only builds the nodes and the listener. The actions and the timer start in
    // onEnterTransitionDone(), so their times count from the moment the scene is on stage.
    bool init() override {
        Layer::init();
        box = Node::create();
        box->setContentSize(Size(100, 100));
        box->setAnchorPoint(Vec2(0.5f, 0.5f));
        box->setPosition(100, 300);
        addChild(box);

        button = Node::create();
        button->setContentSize(Size(200, 80));
        button->setAnchorPoint(Vec2(0.5f, 0.5f));
        button->setPosition(360, 640);
        addChild(button, 1);

        auto* listener = TouchListenerOneByOne::create();
        listener->setSwallowTouches(true);
        // The button's bounding box is in its parent's space, which is this layer, so the touch is
        // converted with the layer's own method. The box spans x 260 to 460 and y 600 to 680, and
        // the tap at (360, 640) falls inside.
        listener->onTouchBegan = [this](Touch* t, Event*) {
            return button->getBoundingBox().containsPoint(convertTouchToNodeSpace(t));
        };
        listener->onTouchEnded = [](Touch* t, Event*) {
            char buf[96];
            std::snprintf(buf, sizeof buf, "button tapped at (%.0f, %.0f)", t->getLocation().x, t->getLocation().y);
            note(buf);
        };
        Director::getInstance()->getEventDispatcher()->addListenerForNode(listener, button);
        return true;
    }
    void onEnterTransitionDone() override {
        Layer::onEnterTransitionDone();
        note("first scene: on stage");
        // The two calls come about 0.5 + 1.0 = 1.5 s and 1.75 s after the start, both before
        // main() replaces the scene at 2.5 s.
        box->runAction(Sequence::create(
            DelayTime::create(0.5f), MoveTo::create(1.0f, Vec2(500, 300)), Call::create([this] {
                char buf[96];
                std::snprintf(buf, sizeof buf, "move done, box at (%.0f, %.0f)", box->getPositionX(),
                              box->getPositionY());
                note(buf);
            }),
            ScaleTo::create(0.25f, 2.f), Call::create([this] {
                char buf[64];
                std::snprintf(buf, sizeof buf, "scaled to %.2f", box->getScale());
                note(buf);
            }),
            nullptr));
        // The 2 counts repeats after the first run, hence the three runs main() expects. At 0.4 s
        // apart they are over well before the scene changes.
        schedule([](float dt) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "timer run (dt %.3f)", dt);
            note(buf);
        }, 0.4f, 2, 0.f, "timer");
    }
    void onExit() override {
        Layer::onExit();
        note("first scene: onExit");
    }

    Node* box = nullptr;
    Node* button = nullptr;
};

}  // namespace

int main() {
    Director* d = Director::getInstance();
    View* view = View::createHeadless(Size(1080, 1920));
    // 1080 / 720 and 1920 / 1280 are both 1.5, so the exact fit stretches both axes alike.
    view->setDesignResolution(720, 1280, ResolutionPolicy::EXACT_FIT);
    d->setView(view);
    d->setAnimationInterval(1.0 / 60.0);

    Scene* first = Scene::create();
    first->addChild(FirstLayer::make());
    d->runWithScene(first);

    // The loop advances by this fixed step and does not sleep, so the outcome does not depend on
    // the speed of the machine.
    const float dt = static_cast<float>(d->getAnimationInterval());
    bool tapped = false, switched = false;
    // Four seconds leave room for the fade, which starts at about 2.5 s and lasts 0.5 s.
    while (!d->isEnded() && d->getTotalTime() < 4.0) {
        d->mainLoop(dt);
        if (!tapped && d->getTotalTime() >= 2.0) {
            tapped = true;
            // Design (360, 640) in view pixels of the 1080 x 1920 frame.
            Vec2 px = view->designToView(Vec2(360, 640));
            // At a factor of 1.5 the point becomes (540, 960). Both calls use touch id 1, so the
            // second ends the touch the first began.
            d->getEventDispatcher()->dispatchTouches(TouchPhase::BEGAN, {{1, px.x, px.y}});
            d->getEventDispatcher()->dispatchTouches(TouchPhase::ENDED, {{1, px.x, px.y}});
        }
        if (!switched && d->getTotalTime() >= 2.5) {
            switched = true;
            Scene* second = Scene::create();
            second->addChild(SecondLayer::make());
            note("replaceScene with a 0.5 s fade");
            d->replaceScene(FadeTransition::create(0.5f, second));
        }
    }
    // end() only asks for the end; the loop above is over, so one more pass is run by hand to let
    // the director act on it.
    d->end();
    d->mainLoop(dt);

    const char* expected[] = {"first scene: on stage", "move done, box at (500, 300)", "scaled to 2.00",
                              "button tapped at (360, 640)", "second scene: onEnter (fade starts)",
                              "first scene: onExit", "second scene: onEnterTransitionDone (fade over)"};
    int missing = 0;
    // Checks presence only, not order or number. The timer's texts carry a measured dt and are
    // therefore counted by prefix below.
    for (const char* e : expected) {
        bool found = false;
        for (const auto& f : g_fired) found = found || f == e;
        if (!found) {
            std::printf("missing: %s\n", e);
            ++missing;
        }
    }
    int timerRuns = 0;
    // rfind from position 0 can match only at the start of the text; the comparison adds 1 or 0.
    for (const auto& f : g_fired) timerRuns += f.rfind("timer run", 0) == 0;
    if (timerRuns != 3) {
        std::printf("timer ran %d times, expected 3\n", timerRuns);
        ++missing;
    }
    std::printf("%s: %zu events in %.3f simulated seconds\n", missing ? "FAILED" : "OK", g_fired.size(),
                d->getTotalTime());
    return missing ? 1 : 0;
}
