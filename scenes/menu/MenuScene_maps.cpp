// The two stage maps: a vertical scroll view per game with the buttons of a window of stages
// around the player's progress, built and dropped as the map scrolls. Both maps share one
// implementation; the Mahjong map alone shows the treasure boxes.
#include <cstdio>

#include "core/AppManager.h"
#include "core/SaveData.h"
#include "core/SaveData_mh.h"
#include "engine/Action.h"
#include "engine/FrameAnimate.h"
#include "engine/Label.h"
#include "engine/Layer.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrame.h"
#include "foundation/TNZoomScrollView.h"
#include "scenes/menu/MenuScene.h"
#include "scenes/menu/StageBtnData.h"
#include "scenes/menu/StageMapLayout.h"

namespace {

// Builds and maintains the scrolling stage maps of games 0 and 1 with one set of functions working
// on a MapSide, the bundle that side() fills with a game's layers, button list, save data and
// click handler. buildMap places the buttons near the quest stage and computes the content height;
// addMapView needs that height to size the view, and listenToMap needs the view. After that,
// scroll events reach onMapScrolled, which adds missing buttons while the map moves and drops
// distant ones once it rests. A stage's line, button and list entry are removed together, found by
// the stage index as tag.
AppManager* app() { return AppManager::peekAppManager(); }

// Falls back to an empty sprite when the frame is not found, so callers can set tag, position and
// parent without a null check.
engine::Sprite* frameSprite(const char* frame) {
    if (engine::Sprite* s = engine::Sprite::createFromFrameName(frame)) return s;
    return engine::Sprite::create();
}

// Gives null when the label cannot be created, so callers wrap the result in an if and go on
// without the text.
engine::Label* textLabel(const char* font, const char* text, float scale, float x, float y) {
    engine::Label* label = engine::Label::createWithBitmapFont(font, text);
    if (label == nullptr) return nullptr;
    label->setScale(scale);
    label->setPosition(engine::Vec2(x, y));
    return label;
}

// The treasure event's stage k (0, 1, 2) when stage i is one of the event's uncleared stages.
bool treasureBoxOn(int i) {
    // No manager, no save data or an event that is off all mean no box.
    AppManager* manager = app();
    SaveData_mh* save = manager ? manager->m_saveData_mh : nullptr;
    if (save == nullptr || !save->getEventOn()) return false;
    // The event's stages lie three apart: a start stage of 10 gives 10, 13 and 16 for k = 0, 1, 2.
    // Stage 13 then asks for the cleared state of k = 1, and stage 11 matches nothing.
    const int start = save->getEventStartStage();
    for (int k = 0; k < 3; ++k)
        if (i == start + 3 * k) return save->getEventStageCleared(k) == 0;
    return false;
}

}  // namespace

// Collected afresh on each call, so the quest stage and stage count are current whenever a map
// function runs. Game 0 takes the _mh members and save data, any other value the second set. The
// functions below assign to height, built, area and scroll through their by-value MapSide and rely
// on those writes reaching the scene's members.
MenuScene::MapSide MenuScene::side(int game) {
    AppManager* manager = app();
    SaveDataBase* save = nullptr;
    int count = 0;
    if (manager) {
        save = game == 0 ? static_cast<SaveDataBase*>(manager->m_saveData_mh) : manager->m_saveData;
        count = game == 0 ? manager->m_stageCount_mh : manager->m_stageCount;
    }
    // Without save data the map centres on stage index 0; without a manager the stage count is 0
    // as well.
    const int quest = save ? save->getQuestIndex(0, 0) : 0;
    if (game == 0)
        return MapSide{0,           m_stageScroll_mh, m_stageLineLayer_mh, m_stageBtnLayer_mh,
                       m_stageBtnList_mh, m_worldMapArea_mh, m_mapHeight_mh, m_bMapBuilt_mh,
                       save,        count,            quest,               click_selector(MenuScene::OnClick_stageBack)};
    return MapSide{1,    m_stageScroll, m_stageLineLayer, m_stageBtnLayer, m_stageBtnList,
                   m_worldMapArea, m_mapHeight, m_bMapBuilt, save, count, quest,
                   click_selector(MenuScene::OnClick_stageBack_secondApp)};
}

void MenuScene::addScrollLayer() { buildMap(side(0)); }
void MenuScene::addScrollLayer_secondApp() { buildMap(side(1)); }
TouchSprite* MenuScene::addStageBackSprite(int i, int x, int y) { return addStageButton(side(0), i, x, y); }
TouchSprite* MenuScene::addStageBackSprite_secondApp(int i, int x, int y) { return addStageButton(side(1), i, x, y); }
void MenuScene::scrollEvent(engine::Ref*, int type) { onMapScrolled(side(0), type); }
void MenuScene::scrollEvent_secondApp(engine::Ref*, int type) { onMapScrolled(side(1), type); }
void MenuScene::refresh_stageinfo() { centreMap(side(0)); }
void MenuScene::refresh_stageinfo_secondApp() { centreMap(side(1)); }
bool MenuScene::removeStageBackSprite(int i) { return removeStageButton(side(0), i); }
bool MenuScene::removeStageBackSprite_secondApp(int i) { return removeStageButton(side(1), i); }

// Needs the line and button layers to exist already, because addStageButton adds to both. The
// window's bounds are both included, so a window from 5 to 9 gives five buttons.
void MenuScene::buildMap(MapSide s) {
    s.height = 0.f;
    const stagemap::Window w = stagemap::windowAround(s.quest, s.stageCount);
    for (int i = w.lo; i <= w.hi; ++i) addStageButton(s, i, stagemap::buttonX(i), stagemap::buttonY(i));
    s.built = true;
    // Covers the whole stage count, not just the window built above, so the view can scroll to
    // stages that have no button yet.
    s.height = stagemap::contentHeight(s.stageCount);
}

// The invisible area over the content, the transparent dimmer under the view, and the view
// holding the line and button layers.
void MenuScene::addMapView(MapSide s, engine::LayerColor* mapLayer) {
    // Lies in the button layer and spans the full content height, so it scrolls with the buttons.
    // As a TouchSprite in that layer it could be mistaken for a stage button, which is why
    // removeStageButton compares against s.area.
    TouchSprite* area = TouchSprite::create(nullptr, nullptr, nullptr, this, click_selector(MenuScene::OnClick_worldMap));
    area->setName("worldMapArea");
    area->setContentSize(engine::Size(stagemap::kViewWidth, s.height));
    area->setOpacity(0);
    area->setAnchorPoint(engine::Vec2(0, 0));
    area->setPosition(engine::Vec2(0, 0));
    s.btnLayer->addChild(area);
    s.area = area;

    TouchSprite* dim = TouchSprite::create(nullptr, nullptr, nullptr, this, click_selector(MenuScene::onClick_PopBlackBack));
    dim->setName("mapDim");
    dim->setTextureRect(engine::Rect(0, 0, 720, 1280));
    dim->setColor(engine::Color3B(0, 0, 0));
    dim->setOpacity(0);
    dim->setPosition(engine::Vec2(360, 640));
    AppManager* manager = app();
    // Undoes the screen scale so that the dimmer keeps its 720 by 1280 extent: a scale of 0.8
    // gives 1.25 here. The zero test keeps the division valid.
    if (manager && manager->m_screenScaleX != 0.f && manager->m_screenScaleY != 0.f)
        dim->setScale(1.f / manager->m_screenScaleX, 1.f / manager->m_screenScaleY);
    mapLayer->addChild(dim);

    TNZoomScrollView* view = TNZoomScrollView::create();
    view->setName(s.game == 0 ? "stageScroll_mh" : "stageScroll");
    view->setContentSize(engine::Size(stagemap::kViewWidth, stagemap::kViewHeight));
    // Uses the height from buildMap; run before it, this would give the view nothing to scroll
    // through.
    view->setInnerContainerSize(engine::Size(stagemap::kViewWidth, s.height));
    view->setAnchorPoint(engine::Vec2(0, 0));
    view->setPosition(engine::Vec2(0, stagemap::kViewY));
    view->setDirection(engine::ui::ScrollView::Direction::VERTICAL);
    view->setBounceEnabled(true);
    view->setScrollBarWidth(10);
    view->setScrollBarPositionFromCorner(engine::Vec2(5, 5));
    view->setScrollBarColor(engine::Color3B::WHITE);
    view->setScrollBarAutoHide(false);
    view->setSwallowTouches(false);
    // Zooming is switched off, and equal minimum and maximum zoom hold the scale at 1, so
    // positions from stagemap stay valid unscaled.
    view->setZoomOn(false);
    view->setZoomSensitivity(0.005f);
    view->setMinZoom(1.f);
    view->setMaxZoom(1.f);
    view->addChild(s.lineLayer);
    view->addChild(s.btnLayer);
    view->setInnerContainerPosition(engine::Vec2(0, 0));
    mapLayer->addChild(view);
    // Until this is set, listenToMap, onMapScrolled and centreMap return without doing anything.
    s.scroll = view;
}

// The scroll events reach the map once it stands where the build put it, so that opening the
// menu builds one window of buttons only.
void MenuScene::listenToMap(MapSide s, void (MenuScene::*handler)(engine::Ref*, int)) {
    if (s.scroll == nullptr) return;
    // The listener keeps a plain pointer to the scene, so the scene has to outlive the view. The
    // event type travels as an int and onMapScrolled compares it with the same enum values cast to
    // int.
    s.scroll->addEventListener([this, handler](engine::Ref* sender, engine::ui::ScrollView::EventType type) {
        (this->*handler)(sender, static_cast<int>(type));
    });
}

// Makes everything belonging to stage i (zero-based) and registers it in both layers and the list.
// It does not look for an existing button, so a caller that may meet a built stage has to check
// first, as onMapScrolled does.
TouchSprite* MenuScene::addStageButton(MapSide s, int i, int x, int y) {
    // 1. The line to the next stage.
    if (i < s.stageCount - 1) {
        // The last stage has no successor and so no line: with 100 stages, indices 0 to 98 get
        // one.
        const stagemap::LinePlace place = stagemap::lineFor(i);
        engine::Sprite* line = frameSprite("menu/mh/stage_line.webp");
        // The same tag as the button's, but in the line layer, so that removeStageButton finds
        // both by index.
        line->setTag(i);
        line->setAnchorPoint(engine::Vec2(place.anchorX, place.anchorY));
        line->setPosition(engine::Vec2(place.x, place.y));
        if (place.rotation != 0.f) line->setRotation(place.rotation);
        s.lineLayer->addChild(line);
    }

    // 2. Picture by the stage's state.
    const int open = s.save ? s.save->getSingleStageLocked(0, 0, i) : 0;
    const int cleared = s.save ? s.save->getSingleStageCleared(0, 0, i) : 0;
    const int stars = s.save ? s.save->getSingleStageStarPoint(0, 0, i) : 0;
    const stagemap::Look look = stagemap::lookOf(i, open, cleared, stars);
    TouchSprite* button = TouchSprite::createWithSpriteFrameName(stagemap::frameOf(look), nullptr, nullptr, this, s.handler);
    // Just the open stage at the player's progress pulses, growing to 1.05 and back in a cycle of
    // 0.71 seconds.
    if (look == stagemap::Look::Open && i == s.quest) {
        button->runAction(engine::RepeatForever::create(engine::Sequence::create(
            engine::ScaleTo::create(0.35f, 1.05f), engine::DelayTime::create(0.01f), engine::ScaleTo::create(0.35f, 1.0f))));
    }

    // 3.
    button->setPosition(engine::Vec2(static_cast<float>(x), static_cast<float>(y)));
    button->setSelectedImageAutoCreate();
    button->setTag(i);

    // 4. Treasure box with its remaining time (Mahjong only).
    if (s.game == 0 && treasureBoxOn(i)) {
        engine::Sprite* box = frameSprite("menu/mh/stage_treasurebox.webp");
        box->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
        box->setPosition(engine::Vec2(58, 72));
        // The box is tagged 999 in the button and its time label 66 in the box, so the label can
        // be reached from the button by tags. Its text starts as "0".
        box->setTag(999);
        if (engine::Label* time = textLabel("fonts/m_num2.fnt", "0", 0.35f, 58, 130)) {
            time->setTag(66);
            box->addChild(time);
        }
        button->addChild(box);
    }

    // 5. Stage number.
    char number[16];
    // Players see stages counted from 1, so index 0 reads "1". Sixteen characters hold any 32-bit
    // int with its sign and terminator.
    std::snprintf(number, sizeof number, "%d", i + 1);
    if (engine::Label* label = textLabel("fonts/m_num2.fnt", number, 0.8f, 60, 56)) {
        label->setName("stageNumber");
        button->addChild(label);
    }

    // 6. Reward box of a gift stage not cleared yet.
    AppManager* manager = app();
    // This lookup takes the stage number counted from 1, unlike the save data calls above, which
    // take the index.
    const int tier = manager ? manager->getKIndofClearItemStage(0, i + 1) : 0;
    if (stagemap::showsRewardBox(look, cleared, tier)) {
        engine::Sprite* box = frameSprite(stagemap::boxFrameOf(tier));
        box->setName("rewardBox");
        box->setPosition(engine::Vec2(60, 76));
        stagemap::BoxShine shine;
        if (stagemap::boxShineOf(tier, &shine)) {
            engine::Sprite* glow = frameSprite(shine.first);
            const engine::Size size = box->getContentSize();
            // Centred on the box in the box's own coordinates, then shifted by the tier's dy.
            glow->setPosition(engine::Vec2(size.width / 2, size.height / 2 + shine.dy));
            engine::Vector<engine::SpriteFrame*> frames = manager->getAnimation(shine.pattern, shine.count, 0);
            // With no frames the glow stays a still picture. Otherwise each frame shows for 0.05
            // seconds, 20 per second.
            if (!frames.empty())
                glow->runAction(engine::RepeatForever::create(
                    engine::FrameAnimate::create(engine::FrameAnimation::create(frames, 0.05f))));
            box->addChild(glow, 20);
        }
        button->addChild(box);
    }

    // 7.
    button->setUserData(new StageBtnData(i));
    s.list.push_back(button);
    s.btnLayer->addChild(button);
    return button;
}

// Works out the stage at the centre of the view and the window around it, then builds or drops
// depending on the event. Buttons left behind during a movement stay until the scroll comes to
// rest.
void MenuScene::onMapScrolled(MapSide s, int type) {
    if (s.scroll == nullptr) return;
    const int centre = stagemap::centreForInnerY(s.scroll->getInnerContainerPosition().y);
    const stagemap::Window w = stagemap::windowAround(centre, s.stageCount);
    if (type == static_cast<int>(engine::ui::ScrollView::EventType::INNER_MOVED)) {
        // The tag lookup prevents a second button for a stage, as this event repeats throughout a
        // movement.
        for (int i = w.lo; i <= w.hi; ++i)
            if (s.btnLayer->getChildByTag(i) == nullptr)
                addStageButton(s, i, stagemap::buttonX(i), stagemap::buttonY(i));
    } else if (type == static_cast<int>(engine::ui::ScrollView::EventType::AUTO_SCROLL_DONE)) {
        // Only built buttons can be dropped: walk those instead of every stage of the map.
        const std::vector<TouchSprite*> built = s.list;
        // Walks a copy because removeStageButton erases from s.list, which would invalidate the
        // iterators of a loop over the list itself.
        for (TouchSprite* button : built) {
            const int i = static_cast<StageBtnData*>(button->getUserData())->m_stageIdx;
            if (i < w.lo || i > w.hi) removeStageButton(s, i);
        }
    }
}

// Does nothing until the map has been built and its view exists, so an early refresh is harmless.
void MenuScene::centreMap(MapSide s) {
    if (!s.built || s.scroll == nullptr) return;
    s.scroll->checkBoardPosition(engine::Vec2(stagemap::centreX(s.quest), stagemap::centreY(s.quest)));
}

// Returns true when a button was removed. The line goes first, even if no button is found for the
// index.
bool MenuScene::removeStageButton(MapSide s, int i) {
    if (engine::Node* line = s.lineLayer->getChildByTag(i)) line->removeFromParentAndCleanup(true);
    auto* button = dynamic_cast<TouchSprite*>(s.btnLayer->getChildByTag(i));
    if (button == nullptr || button == s.area) return false;
    // The record is freed and the list entry erased while the button still exists; removal from
    // the parent comes last because it may destroy the button.
    delete static_cast<StageBtnData*>(button->getUserData());
    button->setUserData(nullptr);
    for (auto it = s.list.begin(); it != s.list.end(); ++it)
        if (*it == button) {
            s.list.erase(it);
            break;
        }
    button->removeFromParentAndCleanup(true);
    return true;
}

// Returns false on each path, whether or not the guard passes.
bool MenuScene::OnClick_worldMap(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID, int, bool inside) {
    if (guardPasses(inside, kAllFive)) {
        if (auto* area = dynamic_cast<engine::Node*>(sender)) (void)area->convertTouchToNodeSpace(touch);
    }
    return false;
}
