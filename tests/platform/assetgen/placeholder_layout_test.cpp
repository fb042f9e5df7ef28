// The placeholder sizes of the manifest against the positions of the screen tables: a
// placeholder that a screen draws beside a label (the label's sibling, or its parent's, drawn
// after it) must not cover that label, or the picture of the screen hides the number.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/AppManager.h"
#include "core/LoadingLayer.h"
#include "engine/engine.h"
#include "javabridge/Jni.h"
#include "scenes/mahjong/PlayScene_mh.h"
#include "scenes/shisen/PlayScene.h"
#include "testkit/World.h"

extern "C" void native_entry(JNIEnv* env);
extern "C" void native_exit();

namespace {

using engine::Node;
using engine::Rect;

Rect worldRect(Node* n) {
    const engine::Size cs = n->getContentSize();
    return n->getNodeToWorldTransform().apply(Rect(0, 0, cs.width, cs.height));
}

bool overlap(const Rect& a, const Rect& b) {
    return a.getMinX() < b.getMaxX() && b.getMinX() < a.getMaxX() && a.getMinY() < b.getMaxY() &&
           b.getMinY() < a.getMaxY();
}

// Draw order among siblings: z, then the order of arrival.
bool drawnAfter(Node* a, Node* b) {
    if (a->getLocalZOrder() != b->getLocalZOrder()) return a->getLocalZOrder() > b->getLocalZOrder();
    return a->getOrderOfArrival() > b->getOrderOfArrival();
}

std::string nameOf(Node* n) {
    std::string s = n->getName().empty() ? testkit::World::typeName(n) : n->getName();
    const std::string frame = testkit::World::frameName(n);
    if (!frame.empty()) s += " (" + frame + ")";
    return s;
}

// Where the screen itself puts a picture over a label, whatever its size: (label, frame).
struct Known {
    const char* label;
    const char* frame;
};
const Known kOverByTheScreen[] = {
    // The reward box of a gift stage stands over the stage's number on the map.
    {"stageNumber", "common/mh/main_img_box_"},
    // The item's picture of the purchase popup lies over the count it carries.
    {"itemBuyCount", "game/mh/popup_img_"},
    // The versus no-gold overlay leaves its text and its button at the panel's corner.
    {"noGoldText", "common/bt_ok.webp"},
};

bool knownOver(Node* label, Node* picture) {
    const std::string frame = testkit::World::frameName(picture);
    for (const Known& k : kOverByTheScreen)
        if (label->getName() == k.label && frame.rfind(k.frame, 0) == 0) return true;
    return false;
}

bool sameRect(const Rect& a, const Rect& b) {
    return std::fabs(a.getMinX() - b.getMinX()) < 0.5f && std::fabs(a.getMinY() - b.getMinY()) < 0.5f &&
           std::fabs(a.size.width - b.size.width) < 0.5f && std::fabs(a.size.height - b.size.height) < 0.5f;
}

// The shown pictures of `other`'s tree that cover the label's box.
void coveringPictures(Node* n, engine::Label* label, const Rect& box, Node* other, std::vector<std::string>& out) {
    if (!other->isVisible()) return;
    if (!testkit::World::frameName(other).empty() && overlap(worldRect(other), box) && !knownOver(n, other)) {
        const Rect pb = worldRect(other);
        char geo[160];
        std::snprintf(geo, sizeof(geo), " (label %.0f..%.0f x %.0f..%.0f, picture %.0f..%.0f x %.0f..%.0f)",
                      box.getMinX(), box.getMaxX(), box.getMinY(), box.getMaxY(), pb.getMinX(), pb.getMaxX(),
                      pb.getMinY(), pb.getMaxY());
        out.push_back(nameOf(n) + " \"" + label->getString() + "\" under " + nameOf(other) + geo);
        return;
    }
    for (Node* c : other->getChildren()) coveringPictures(n, label, box, c, out);
}

// Every label of the tree with text to show, against the pictures drawn after it beside it.
void coveredLabels(Node* n, std::vector<std::string>& out) {
    for (Node* c : n->getChildren()) coveredLabels(c, out);
    auto* label = dynamic_cast<engine::Label*>(n);
    if (!label || label->getString().empty() || !n->getParent()) return;
    const Rect box = worldRect(n);
    if (!(box.size.width > 0.f) || !(box.size.height > 0.f)) return;
    // Beside it: what is drawn after it under its parent, grandparent or great-grandparent, and
    // shown together with it wherever that container is shown (a panel of another mode or state
    // hidden beside it does not count).
    if (!n->isVisible()) return;
    Node* level = n;
    for (int up = 0; up < 3; ++up, level = level->getParent()) {
        Node* parent = level->getParent();
        if (!parent || !level->isVisible()) break;
        for (Node* other : parent->getChildren()) {
            if (other == level || !drawnAfter(other, level)) continue;
            // Copies stacked in one place until the screen spreads them (the gift boxes).
            if (level != n && sameRect(worldRect(other), worldRect(level))) continue;
            coveringPictures(n, label, box, other, out);
        }
    }
}

template <class T>
T* runningLayer() {
    engine::Scene* s = engine::Director::getInstance()->getRunningScene();
    if (!s) return nullptr;
    for (Node* c : s->getChildren())
        if (T* t = dynamic_cast<T*>(c)) return t;
    return nullptr;
}

// The launch to the menu, then each play screen from the screen before it, as the menu's stage
// button brings it.
TEST(PlaceholderLayout, NoPlaceholderCoversALabelItSitsBeside) {
    testkit::World world;
    native_entry(javabridge::Jni::env());
    engine::Application* app = engine::Application::getInstance();
    ASSERT_NE(app, nullptr);
    ASSERT_EQ(app->run(), 0);
    world.step(600);
    ASSERT_NE(runningLayer<TnLayer>(), nullptr);
    std::vector<std::string> covered;
    coveredLabels(engine::Director::getInstance()->getRunningScene(), covered);

    AppManager* manager = AppManager::peekAppManager();
    ASSERT_NE(manager, nullptr);
    PlayScene::m_gamemode = PlayScene::m_stageIdx = PlayScene::m_levelIdx = 0;
    manager->m_loadingLayer->loadScene(runningLayer<TnLayer>(), LOADING_PLAY);
    ASSERT_TRUE(world.stepUntil([] { return runningLayer<PlayScene>() != nullptr; }, 10.f));
    world.step(60);
    coveredLabels(engine::Director::getInstance()->getRunningScene(), covered);

    PlayScene_mh::m_gamemode = PlayScene_mh::m_stageIdx = PlayScene_mh::m_levelIdx = 0;
    manager->m_loadingLayer->loadScene(runningLayer<TnLayer>(), LOADING_PLAY_MH);
    ASSERT_TRUE(world.stepUntil([] { return runningLayer<PlayScene_mh>() != nullptr; }, 10.f));
    world.step(60);
    coveredLabels(engine::Director::getInstance()->getRunningScene(), covered);

    std::string list;
    for (const std::string& c : covered) list += "\n  " + c;
    EXPECT_TRUE(covered.empty()) << covered.size() << " labels under a placeholder:" << list;
    native_exit();
}

}  // namespace
