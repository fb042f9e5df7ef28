/*
 * Brings the game up, carries it through background, foreground and size changes, and takes its
 * singletons down. The launch runs in a fixed order: view and projection, texture settings, asset
 * search paths, the manager and its resources, the play count and first save, then the first
 * scene. Later events reach the running game through the director and the manager's main layer,
 * and they tolerate a manager that does not exist. Global flags carry the paused and launched
 * states to the rest of the program.
 */
#include "core/GameApplication.h"

#include <algorithm>

#include "bridge/TnPlayGameMessage.h"
#include "core/AppManager.h"
#include "core/CoreConfig.h"
#include "core/LanguageChoice.h"
#include "core/VarList.h"
#include "core/VarList_mh.h"
#include "engine/AudioPlayer.h"
#include "engine/Director.h"
#include "engine/FileService.h"
#include "engine/Image.h"
#include "engine/Texture.h"
#include "engine/View.h"
#include "foundation/TnLayer.h"
#include "foundation/tnutils.h"
#include "startup/AgreeManager.h"
#include "startup/AgreeScene.h"
#include "startup/CrossManager.h"
#include "startup/GdprManager.h"
#include "startup/Logo.h"
#include "startup/MoreManager.h"

float g_txtScaleFactor = 1.0f;

const float kDesignResolutionWidth = 720.f;
const float kDesignResolutionHeight = 1280.f;

// The first three rows are picked by position as the resolution tiers below, so they must stay in
// front. Each directory sits in a fixed array of 100 characters, which leaves room for 99 and the
// terminator.
const ResourceFolder kResourceFolders[kResourceFolderCount] = {
    {720.f, 1280.f, "gfx/game/small"}, {720.f, 1280.f, "gfx/game/small"}, {720.f, 1280.f, "gfx/game/small"},
    {720.f, 1280.f, "gfx/game/de"},    {720.f, 1280.f, "gfx/game/en"},    {720.f, 1280.f, "gfx/game/es"},
    {720.f, 1280.f, "gfx/game/fr"},    {720.f, 1280.f, "gfx/game/it"},    {720.f, 1280.f, "gfx/game/ja"},
    {720.f, 1280.f, "gfx/game/kor"},   {720.f, 1280.f, "gfx/game/pt"},    {720.f, 1280.f, "gfx/game/ru"},
    {720.f, 1280.f, "gfx/game/tr"},    {720.f, 1280.f, "gfx/game/zh_tw"}, {720.f, 1280.f, "gfx/game/hi"},
    {720.f, 1280.f, "gfx/game/in"},    {720.f, 1280.f, "gfx/game/th"},    {720.f, 1280.f, "gfx/game/vi"},
    {720.f, 1280.f, "gfx/game/zh_cn"},
};

// The array size is fixed by kTileSetCount, so a row left out would compile and leave a null
// pointer at the end.
const char* const kTileSetSheets_mh[kTileSetCount] = {
    "mh/card/card1/card.plist", "mh/card/card2/card.plist", "mh/card/card3/card.plist", "mh/card/card4/card.plist",
    "mh/card/card5/card.plist", "mh/card/card6/card.plist", "mh/card/card7/card.plist", "mh/card/card8/card.plist",
};
const char* const kTileSetSheets[kTileSetCount] = {
    "card/card1/card.plist", "card/card2/card.plist", "card/card3/card.plist", "card/card4/card.plist",
    "card/card5/card.plist", "card/card6/card.plist", "card/card7/card.plist", "card/card8/card.plist",
};

namespace {

const ResourceFolder& kSmallResource = kResourceFolders[0];
const ResourceFolder& kMediumResource = kResourceFolders[1];
const ResourceFolder& kLargeResource = kResourceFolders[2];

}  // namespace

// These flags are globals that outlive an application object, so a new object has to put them back
// itself.
GameApplication::GameApplication() {
    g_pauseApp = false;
    continueAndroidAgree = false;
}

// The manager goes first, while the variable lists, the audio player and the director still exist;
// the consent and Photon managers go after the director has been asked to end.
GameApplication::~GameApplication() {
    AppManager::purgeSharedAppManager();
    VarList_mh::purgeSharedVarLIst();
    VarList::purgeSharedVarLIst();
    CrossManager::purgeCrossManager();
    MoreManager::closeInstance();
    engine::AudioPlayer::end();
    // Only asks for the end; the director purges itself at the end of its next frame.
    if (engine::Director* d = engine::Director::peekInstance()) d->end();
    GdprManager::purgeGdprManager();
    purgePhotonManager();
}

// The tallest limit is tested first and the comparisons are strict. With all three tiers at 1280,
// a height of 1280 gives the small tier and 1281 goes straight to the large one; the medium tier
// can win only if the heights differ.
const ResourceFolder& GameApplication::resolutionFolder(float frameHeight) {
    if (frameHeight > kMediumResource.height) return kLargeResource;
    if (frameHeight > kSmallResource.height) return kMediumResource;
    return kSmallResource;
}

const char* GameApplication::languageFolder(const std::string& language) {
    return corelang::choose(language).folder;
}

void GameApplication::initContextAttributes() {
    engine::ContextAttributes attrs;
    attrs.red = 8;
    attrs.green = 8;
    attrs.blue = 8;
    attrs.alpha = 8;
    attrs.depth = 24;
    attrs.stencil = 8;
    engine::View::setContextAttributes(attrs);
}

bool GameApplication::onLaunchFinished() {
    engine::Director* director = engine::Director::getInstance();
    engine::View* view = director->getView();
    if (!view) {
        // Platforms that make no view of their own.
        view = engine::View::createWithRect("Lorentavium 2", engine::Rect(0, 0, 480, 960), 1.0f);
        director->setView(view);
    }
    director->setProjection(engine::Projection::TWO_D);
    director->setAnimationInterval(1.0 / 60.0);

    const engine::Size frame = view->getFrameSize();
    // The smaller ratio wins, so scaled text fits both axes: a 1080x2400 frame gives min(1.875,
    // 1.5) = 1.5.
    g_txtScaleFactor = std::min(frame.height / kDesignResolutionHeight, frame.width / kDesignResolutionWidth);

    // The key is read from the configuration once, here, so an override has to be applied before
    // the launch. It is set ahead of loadResource below.
    const uint32_t* key = coreConfig().packedTextureKey;
    engine::PackedTextures::setKey(key[0], key[1], key[2], key[3]);
    // Both limits must hold: an 800x480 frame qualifies, a 480x800 one does not because of its
    // height. RGBA4444 takes 16 bits a pixel, half of what RGBA8888 needs.
    if (frame.width <= 800.f && frame.height <= 480.f)
        engine::Texture::setDefaultPixelFormat(engine::PixelFormat::RGBA4444);
    engine::Image::setPackedPremultipliedAlpha(true);
    view->setDesignResolution(kDesignResolutionWidth, kDesignResolutionHeight, engine::ResolutionPolicy::EXACT_FIT);

    tnutils::srand();

    engine::FileService* files = engine::FileService::getInstance();
    const ResourceFolder& tier = resolutionFolder(frame.height);
    files->addSearchPath(tier.directory);
    // The present tiers give 1280 / 1280 = 1. A tier drawn for a height of 2560 would give 2, so
    // its larger art would cover the same design area.
    director->setContentScaleFactor(tier.height / kDesignResolutionHeight);

    AppManager* app = AppManager::sharedAppManager();
    if (!app) {
        // The manager of this process was already torn down (a second entry call replaced
        // the first object): there is nothing to launch with.
        return false;
    }

    // The language folder is added after the resolution tier and before the English fallback, and
    // all of them are in place before loadResource runs.
    files->addSearchPath(languageFolder(VarList_mh::getInstance()->getSVR_VAR_Language()));
    // English assets back up every language.
    files->addSearchPath("gfx/game/en");

    app->loadResource(0);

    // The launch counts itself before firstSave runs: a stored count of 4 is already 5 by then.
    app->setPlayCnt(app->getPlayCnt() + 1);
    app->firstSave();

    GdprManager::getInstance()->checkGdprOn();

    engine::Scene* first = nullptr;
    // While the agreement screen is due, the consent request and the notification name are not
    // issued here; they belong to the branch that goes straight to the logo.
    if (AgreeManager::getInstance()->is_AgreeSceneView()) {
        first = AgreeScene::scene();
    } else {
        CrossManager::getInstance()->setNotiOnKoreanAppname(app->getstringDataStr("mh_appname"));
        GdprManager::consentRequest();
        first = Logo::scene();
    }
    director->runWithScene(first);

    // Set only once a scene has been handed to the director, so the early return above leaves it
    // untouched.
    g_bAppInitEnd = true;
    return true;
}

void GameApplication::onEnterBackground() {
    g_pauseApp = true;
    engine::Director* director = engine::Director::getInstance();
    director->stopAnimation();
    director->pause();
    engine::AudioPlayer* audio = engine::AudioPlayer::getInstance();
    audio->pauseMusic();
    audio->pauseAllSounds();
    // The manager may be absent, before the launch has made it or after the tear-down, so it is
    // peeked at and tested; the layer is told only when a scene is running too.
    AppManager* app = AppManager::peekAppManager();
    if (director->getRunningScene() && app && app->getMainLayer()) app->getMainLayer()->onPause();
}

void GameApplication::onEnterForeground() {
    engine::Director* director = engine::Director::getInstance();
    AppManager* app = AppManager::peekAppManager();
    director->stopAnimation();
    // When the manager asks for the director to stay paused, only the animation loop restarts and
    // the director is not resumed.
    if (!app || !app->m_bKeepDirectorPaused) director->resume();
    director->startAnimation();
    // The music comes back through the Java side's sound-resume request, not here.
    if (director->getRunningScene() && app && app->getMainLayer()) app->getMainLayer()->onResume();
}

// Only the frame size and the design mapping follow a size change. The search paths, content scale
// factor and text scale factor keep their launch values.
void GameApplication::onScreenSizeChanged(int width, int height) {
    if (width <= 0 || height <= 0) return;
    engine::View* view = engine::Director::getInstance()->getView();
    if (!view) return;
    const engine::Size frame = view->getFrameSize();
    // A repeated report of the current size ends here, so the view is not set up again for
    // nothing.
    if (frame.width == static_cast<float>(width) && frame.height == static_cast<float>(height)) return;
    view->setFrameSize(static_cast<float>(width), static_cast<float>(height));
    engine::ResolutionPolicy policy = view->getResolutionPolicy();
    // A view with no policy yet gets the one the launch uses; any other policy is kept.
    if (policy == engine::ResolutionPolicy::UNDEFINED) policy = engine::ResolutionPolicy::EXACT_FIT;
    view->setDesignResolution(kDesignResolutionWidth, kDesignResolutionHeight, policy);
}
