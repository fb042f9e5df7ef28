// The menu on a fresh world with its sheets loaded, as a player sees it: stage buttons found by
// tag in each map's button layer, labels read, touches at design positions, the Java calls the
// menu made.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "../scene_fixture.h"
#include "core/SaveData.h"
#include "core/SaveData_mh.h"
#include "engine/Label.h"
#include "foundation/TNZoomScrollView.h"
#include "foundation/TouchSprite.h"
#include "scenes/menu/MenuScene.h"
#include "scenes/shop/ShopScene.h"
#include "scenes/shop/ShopScene_mh.h"

namespace menutest {

class MenuTest : public scenetest::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        manager->loadResource(1);
        ASSERT_TRUE(world->stepUntil([this] { return manager->checkLoadResourceEnd(); }, 10));
        manager->m_stageCount_mh = 12;
        manager->m_stageCount = 12;
        // The run's day is already counted, so no gift opens over the screen; the popup tests
        // make their days themselves.
        manager->m_bMenuChecked = true;
    }

    MenuScene* buildMenu() {
        world->run(MenuScene::scene());
        menu = world->runningLayer<MenuScene>();
        return menu;
    }

    SaveData_mh* mh() { return manager->m_saveData_mh; }
    SaveData* ss() { return manager->m_saveData; }
    SaveDataBase* save(int game) { return game == 0 ? static_cast<SaveDataBase*>(mh()) : ss(); }

    // Stage i of mode 0: open, cleared with stars.
    void setStage(int game, int i, int open, int cleared = 0, int stars = 0) {
        save(game)->setSingleStageLocked(0, 0, i, open);
        save(game)->setSingleStageCleared(0, 0, i, cleared);
        save(game)->setSingleStageStarPoint(0, 0, i, stars);
    }

    engine::Node* btnLayer(int game) const { return game == 0 ? menu->m_stageBtnLayer_mh : menu->m_stageBtnLayer; }
    engine::Node* lineLayer(int game) const {
        return game == 0 ? menu->m_stageLineLayer_mh : menu->m_stageLineLayer;
    }
    TNZoomScrollView* scroll(int game) const { return game == 0 ? menu->m_stageScroll_mh : menu->m_stageScroll; }

    TouchSprite* stageButton(int game, int i) const {
        engine::Node* b = btnLayer(game)->getChildByTag(i);
        return b == menu->m_worldMapArea_mh || b == menu->m_worldMapArea ? nullptr : dynamic_cast<TouchSprite*>(b);
    }
    std::vector<int> builtStages(int game) const {
        std::vector<int> out;
        for (TouchSprite* b : game == 0 ? menu->m_stageBtnList_mh : menu->m_stageBtnList) out.push_back(b->getTag());
        std::sort(out.begin(), out.end());
        return out;
    }
    static std::string pictureOf(TouchSprite* button) {
        return button ? testkit::World::frameName(button->getNormalImage()) : std::string();
    }
    static std::string labelIn(engine::Node* node, const char* name) {
        engine::Node* l = node ? node->getChildByName(name) : nullptr;
        return l ? testkit::World::labelText(l) : std::string("<none>");
    }
    engine::Vec2 centreOf(engine::Node* node) const {
        return node->convertToWorldSpace(engine::Vec2(node->getContentSize().width / 2, node->getContentSize().height / 2));
    }

    // The first string argument of every call of a Java method.
    static std::vector<std::string> firstArgs(const char* method) {
        std::vector<std::string> out;
        for (const javabridge::CallRecord& c : javabridge::JavaSide::instance().callsTo(method))
            if (!c.args.empty())
                if (auto* s = std::get_if<std::optional<std::string>>(&c.args[0])) out.push_back(s->value_or(""));
        return out;
    }
    static bool called(const char* method, const std::string& first) {
        for (const std::string& a : firstArgs(method))
            if (a == first) return true;
        return false;
    }

    bool touchOn() const { return menu->m_touchListener->isEnabled(); }

    MenuScene* menu = nullptr;
};

}  // namespace menutest
