// The two tutorial stages' panel, tapped through before the deal, and the three help pages
// opened from the pause popup, browsed in a ring.
#include <string>

#include "board/StageSolver.h"
#include "core/AppManager.h"
#include "core/VarList.h"
#include "engine/engine.h"
#include "foundation/tnutils.h"
#include "scenes/shisen/PlayScene.h"
#include "scenes/shisen/PlaySceneButtons.h"
#include "scenes/shisen/PlayScreenParts.h"

namespace {

// Fills and drives two overlays: the tutorial panel shown before play on the tutorial stages, and
// the help pages. buildTutorialPanels creates the contents of both and needs the panels that
// buildOverlays has already hung in their layers. In the tutorial, taps raise m_tutorPage until it
// reaches the stage's end page, which moves the solver on to the count-down. In the help, the
// handlers change m_helpPageIdx and refreshHelpLayer turns that index into the visible page, text
// and page number.
AppManager* app() { return AppManager::peekAppManager(); }

// A string-table text with every "|" as a line break.
std::string text(const char* key) {
    // Without the app the text is empty. Otherwise a table entry such as "a|b" comes back as two
    // lines.
    std::string s = app() ? app()->getstringDataStr(key) : std::string();
    tnutils::findAndReplace(s, "|", "\n");
    return s;
}

engine::Label* textLabel(const std::string& name, float width, float x, float y) {
    engine::Label* l = engine::Label::createWithSystemFont("", "", 24, engine::Size(width, 0), engine::TextHAlign::CENTER);
    l->setName(name);
    l->setColor(engine::Color3B(0, 0, 0));
    l->setPosition(x, y);
    return l;
}

// m_stageIdx counts from 0 while the table is asked by stage number from 1, so index 4 asks for
// stage 5. The result is the value of m_tutorPage at which the tutorial ends.
int lastTutorialPage() { return VarList::getInstance()->getTutor_EndPage(PlayScene::m_stageIdx + 1); }

// Just the first two help pages have a text here; the third carries its own four descriptions.
// refreshHelpLayer must therefore check the index before it reads this array.
const char* const kHelpTexts[2] = {"tutor_paly_1", "tutor_play_2"};

}  // namespace

void PlayScene::buildTutorialPanels() {
    engine::Node* panel = m_tutorialLayer->getChildByName("tutorialPanel");
    m_tutorialContent = engine::Node::create();
    m_tutorialContent->setName("tutorialContent");
    panel->addChild(m_tutorialContent);
    m_tutorialText = textLabel("tutorialText", 500, 343, 210);
    m_tutorialText->setString(text("tutor_paly_1"));
    panel->addChild(m_tutorialText);
    const char* names[2] = {"tutorialNextBtn", "tutorialNextBtn2"};
    TouchSprite** buttons[2] = {&m_tutorialNextBtn, &m_tutorialNextBtn2};
    // Both buttons share one place, picture and handler, and one of them is visible at a time.
    // makeTutorialContents swaps them, with the first standing for the last page.
    for (int i = 0; i < 2; ++i) {
        TouchSprite* b = ssparts::button("common/bt_next.webp", names[i], this, click_selector(PlayScene::OnClick_tutor_end));
        b->setPosition(343, 90);
        b->runAction(ssparts::pulse());
        b->setVisible(i == 0);
        panel->addChild(b);
        *buttons[i] = b;
    }

    engine::Node* help = m_helpLayer->getChildByName("helpPanel");
    const engine::Size size = help->getContentSize();
    struct HelpButton {
        const char* name;
        const char* asset;
        float x, y;
        SEL_ClickEvent callback;
    };
    const HelpButton kButtons[] = {
        {"helpClose", "common/bt_exit.webp", 666, 754, click_selector(PlayScene::OnClick_help_end)},
        {"helpPrev", "gameui/bt_formertimes.webp", 227, 80, click_selector(PlayScene::OnClick_help_pre)},
        {"helpNext", "gameui/bt_next.webp", 465, 80, click_selector(PlayScene::OnClick_help_next)},
    };
    for (const HelpButton& row : kButtons) {
        TouchSprite* b = ssparts::button(row.asset, row.name, this, row.callback);
        b->setPosition(row.x, row.y);
        help->addChild(b);
    }
    const char* pages[3] = {"gameui/help1.webp", "gameui/help2.webp", "gameui/help3.webp"};
    for (int i = 0; i < 3; ++i) {
        m_helpPage[i] = ssparts::image(pages[i], "helpPage" + std::to_string(i + 1));
        m_helpPage[i]->setPosition(size.width / 2, 460);
        m_helpPage[i]->setVisible(i == 0);
        help->addChild(m_helpPage[i]);
    }
    struct Desc {
        const char* key;
        float y;
    };
    // The key serves as both node name and string key. The labels are children of the third page,
    // so they appear and vanish with it and need no handling of their own.
    const Desc kDescs[4] = {{"item_desc1", 466}, {"item_desc2", 52}, {"item_desc3", 326}, {"item_desc4", 182}};
    for (const Desc& d : kDescs) {
        engine::Label* l = textLabel(d.key, 450, 350, d.y);
        l->setString(text(d.key));
        m_helpPage[2]->addChild(l);
    }
    m_helpText = textLabel("helpText", 500, size.width / 2, 180);
    help->addChild(m_helpText);
    m_helpPageLabel = ssparts::label("fonts/num1.fnt", "helpPageLabel", 1, 0.5f, 0.5f);
    m_helpPageLabel->setPosition(size.width / 2, 80);
    help->addChild(m_helpPageLabel);
    // Comes last because it uses the pages, the text and the page label made above.
    refreshHelpLayer();
}

// ---------------------------------------------------------------- tutorial

void PlayScene::makeTutorialContents(int stageNumber) {
    // The page being shown is the last when one more tap reaches the end value. With an end page
    // of 2, page 0 gives 1 and shows the second button, and page 1 gives 2 and shows the first.
    const bool last = m_tutorPage + 1 == lastTutorialPage();
    if (m_tutorialNextBtn) m_tutorialNextBtn->setVisible(last);
    if (m_tutorialNextBtn2) m_tutorialNextBtn2->setVisible(!last);
    // Picture and text depend on the stage number, not on the page. For numbers other than 1 and 5
    // nothing but the buttons changes.
    if (stageNumber == 5) {
        makeTutorialStage2();
        if (m_tutorialText) m_tutorialText->setString(text("tutor_play_2"));
    } else if (stageNumber == 1) {
        makeTutorialStage1();
        if (m_tutorialText) m_tutorialText->setString(text("tutor_paly_1"));
    }
}

namespace {

void fillTutorial(PlayScene& scene, const char* picture) {
    // The old picture is removed before the visibility test, so a call while the overlay is hidden
    // leaves it empty. The tutorial layer has to be shown before its contents are made.
    scene.initTutorialStage();
    if (!scene.m_tutorialContent || !scene.m_tutorialLayer || !scene.m_tutorialLayer->isVisible()) return;
    engine::Sprite* s = ssparts::image(picture, "tutorialPicture");
    s->setPosition(343, 490);
    scene.m_tutorialContent->addChild(s);
}

}  // namespace

void PlayScene::makeTutorialStage1() { fillTutorial(*this, "gameui/help1.webp"); }
void PlayScene::makeTutorialStage2() { fillTutorial(*this, "gameui/help2.webp"); }

void PlayScene::initTutorialStage() {
    if (!m_tutorialContent) return;
    m_tutorialContent->stopAllActions();
    m_tutorialContent->removeAllChildrenWithCleanup(true);
}

bool PlayScene::OnClick_tutor_end(engine::Ref*, engine::Touch* touch, tagCLICK_EVENT_ID event, int, bool inside) {
    // Once the game is ending, a tap must not send the solver back to the count-down.
    if (m_solver && m_solver->isGameEndPorcess()) return false;
    return guardedClick(touch, event, inside, [this] {
        if (app()) app()->playSoundEffect("BTN_CLICK");
        // The page is raised before the comparison. With an end page of 1, the first tap takes 0
        // to 1 and starts the count-down without drawing another page.
        m_tutorPage += 1;
        if (m_tutorPage == lastTutorialPage()) {
            if (m_solver) m_solver->changeState(StageSolver::kReady);
        } else {
            makeTutorialContents(m_stageIdx + 1);
        }
    });
}

// ---------------------------------------------------------------- help pages

void PlayScene::showHelpLayer(float) {
    // Runs as a timer callback and removes itself, so one scheduling opens the help once.
    unschedule(ENGINE_TIMER(PlayScene::showHelpLayer));
    // While this layer is visible, tick does not call the solver's onTimer, so the game clock
    // stands still until the help is hidden.
    showObject(m_helpLayer);
    m_helpPageIdx = 0;
    refreshHelpLayer();
}

void PlayScene::hideHelpLayer(float) {
    unschedule(ENGINE_TIMER(PlayScene::hideHelpLayer));
    hideObject(m_helpLayer);
    m_helpPageIdx = 0;
}

void PlayScene::refreshHelpLayer() {
    // An index outside 0 to 2 falls back to the first page, which keeps the array reads below in
    // range.
    if (m_helpPageIdx < 0 || m_helpPageIdx > 2) m_helpPageIdx = 0;
    for (engine::Node* page : m_helpPage)
        if (page) page->setVisible(false);
    showObject(m_helpPage[m_helpPageIdx]);
    if (m_helpText) {
        m_helpText->setVisible(m_helpPageIdx < 2);
        if (m_helpPageIdx < 2) m_helpText->setString(text(kHelpTexts[m_helpPageIdx]));
    }
    if (m_helpPageLabel) m_helpPageLabel->setString(std::to_string(m_helpPageIdx + 1) + "/3");
}

bool PlayScene::OnClick_help_end(engine::Ref*, engine::Touch* touch, tagCLICK_EVENT_ID event, int, bool inside) {
    return guardedClick(touch, event, inside, [this] {
        if (app()) app()->playSoundEffect("BTN_CLICK");
        hideObject(m_helpLayer);
        m_helpPageIdx = 0;
    });
}

bool PlayScene::OnClick_help_pre(engine::Ref*, engine::Touch* touch, tagCLICK_EVENT_ID event, int, bool inside) {
    return guardedClick(touch, event, inside, [this] {
        if (app()) app()->playSoundEffect("BTN_CLICK");
        // Wraps backwards: 2 goes to 1, 1 to 0, and 0 to 2.
        m_helpPageIdx = m_helpPageIdx <= 0 ? 2 : m_helpPageIdx - 1;
        refreshHelpLayer();
    });
}

bool PlayScene::OnClick_help_next(engine::Ref*, engine::Touch* touch, tagCLICK_EVENT_ID event, int, bool inside) {
    return guardedClick(touch, event, inside, [this] {
        if (app()) app()->playSoundEffect("BTN_CLICK");
        // Wraps forwards: 0 goes to 1, 1 to 2, and 2 to 0.
        m_helpPageIdx = m_helpPageIdx < 2 ? m_helpPageIdx + 1 : 0;
        refreshHelpLayer();
    });
}
