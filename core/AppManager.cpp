#include "core/AppManager.h"

#include <algorithm>
#include <atomic>

#include "bridge/JavaCalls.h"
#include "core/AppFlags.h"
#include "core/BoardServices.h"
#include "core/LoadingLayer.h"
#include "core/PlayerDataInfo.h"
#include "core/SaveData.h"
#include "core/SaveData_mh.h"
#include "core/SaveInfoData_mh.h"
#include "core/SaveJson.h"
#include "core/VarList_mh.h"
#include "engine/AudioPlayer.h"
#include "engine/Clock.h"
#include "engine/Director.h"
#include "engine/FileService.h"
#include "engine/KeyValueStore.h"
#include "engine/Log.h"
#include "engine/Scheduler.h"
#include "engine/ShaderProgram.h"
#include "engine/View.h"
#include "foundation/tnutils.h"
#include "foundation/ByteOrder.h"
#include "startup/ImageDownloader.h"

std::deque<std::string> AppManager::s_tnPlayGameMessageArr;
std::mutex AppManager::msglock;

namespace {

AppManager* s_instance = nullptr;
bool s_created = false;

// Work handed over from other threads, drained by engineTaskTimer.
std::mutex s_taskLock;
std::deque<std::function<void()>> s_tasks;
bool s_tasksOpen = false;

// Record count and the bytes the game does not read, before the offset table.
constexpr size_t kStageFileHeader = 20;

engine::Scheduler* scheduler() { return engine::Director::getInstance()->getScheduler(); }

void addShader(const char* name, const char* fragment) {
    engine::ShaderProgram* program = tnutils::buildEffectProgram(fragment);
    engine::ProgramCache::getInstance()->addProgram(program, name);
    program->release();
}

}  // namespace

// ---------------------------------------------------------------- worker members

TNWorkerThread::TNWorkerThread() : m_done(0), m_result(0), m_third(0) {}

TNWorkerThread::~TNWorkerThread() { Close(); }

void TNWorkerThread::_init() {
    m_lock.Lock();
    m_done = 0;
    m_result = 0;
    m_third = 0;
    m_lock.Unlock();
    m_bAutoDelete = false;
    m_bRunning = true;
}

void TNWorkerThread::_stop() {
    m_bRunning = false;
    m_lock.Lock();
    m_done = 1;
    m_lock.Unlock();
}

// Nothing to do: the run only reports that it has finished.
void TNWorkerThread::_Run() {
    m_lock.Lock();
    m_done = 1;
    m_lock.Unlock();
}

bool TNWorkerThread::isDone() {
    m_lock.Lock();
    bool done = m_done != 0;
    m_lock.Unlock();
    return done;
}

bool TNWorkerThread::hasResult() {
    m_lock.Lock();
    bool result = m_result != 0;
    m_lock.Unlock();
    return result;
}

// ---------------------------------------------------------------- singleton

AppManager* AppManager::sharedAppManager() {
    if (!s_created) {
        if (s_instance == nullptr) {
            s_instance = new AppManager();
            // Stored first: calls made from inside init reach this instance.
            s_instance->init();
        }
        s_created = true;
    }
    return s_instance;
}

void AppManager::purgeSharedAppManager() {
    if (s_instance == nullptr) return;
    AppManager* old = s_instance;
    s_instance = nullptr;
    s_created = true;
    old->release();
}

AppManager* AppManager::peekAppManager() { return s_instance; }

void AppManager::allowRecreateForTests() {
    if (s_instance == nullptr) s_created = false;
}

AppManager::AppManager()
    : m_screenScaleX(1.f), m_screenScaleY(1.f), m_multiStageCount_mh(0), m_stageCount_mh(0),
      m_stageFileCount_mh(0), m_stageLoop_mh(0), m_multiStageCount(0), m_stageCount(0), m_stageFileCount(0),
      m_stageLoop(0), m_time(), m_clockMs(0), m_bKeepDirectorPaused(false), m_audio(nullptr), m_myInfo(nullptr),
      m_oppInfo(nullptr), m_bNoticeStarted(false), m_bNoticeDone(false), m_bMenuChecked(false),
      m_stringTable(nullptr), m_soundTable(nullptr), m_soundLoaded(nullptr), m_soundCooldown(nullptr),
      m_soundRemain(nullptr), m_mainLayer(nullptr), m_rewardListener(nullptr), m_pendingReward(0),
      m_purchasedListener(nullptr), m_bGamePaused(false), m_loadingLayer(nullptr), m_loadKind(-1), m_loadCount(0),
      m_loadGeneration(0), m_doorReward(0), m_couponKind(0), m_couponResult(0), m_gameListenerList(nullptr),
      m_bLoginInvited(false), m_bInvited(false), m_bMenuActive(false), m_bPlayActive(false), m_bLoggedIn(false),
      m_bResearchMatch(false), m_bHost(new bool(false)), m_userIndex(0), m_saveData_mh(nullptr),
      m_saveInfoData(nullptr), m_saveData(nullptr), m_gameSpeed(0), m_bPricesReceived(false) {
    m_saveData_mh = new SaveData_mh();
    m_saveInfoData = new SaveInfoData_mh();
    m_saveData = new SaveData();
    ImageDownloader::init();
    m_audio = engine::AudioPlayer::getInstance();
    m_audio->setMusicVolume(0.5f);
}

bool AppManager::init() {
    // Device local time, read as if it were universal time.
    std::tm local = engine::Clock::localTime();
    _timeData now;
    now.ms = 0;
    now.sec = local.tm_sec;
    now.min = local.tm_min;
    now.hour = local.tm_hour;
    now.mday = local.tm_mday;
    now.mon = local.tm_mon;
    now.year = local.tm_year + 1900;
    long long startMs = tnutils::_gettimems(&now);

    if (engine::View* view = engine::Director::getInstance()->getOpenGLView()) {
        const engine::Size& frame = view->getFrameSize();
        float fit = std::min(frame.height / 1280.f, frame.width / 720.f);
        float sx = view->getScaleX();
        float sy = view->getScaleY();
        m_screenScaleX = sx > 0.f ? fit / sx : 1.f;
        m_screenScaleY = sy > 0.f ? fit / sy : 1.f;
    }
    tnapp::setLink(this);
    m_boardServices_mh = new CoreGameServices_mh(this);
    m_boardServices = new CoreGameServices(this);
    setGameServices_mh(m_boardServices_mh);
    setGameServices(m_boardServices);

    setVerIng(false);

    m_stageCount_mh = m_stageFileCount_mh = stageRecordCount("raw/mh_stage_all.dat");
    m_stageCount = m_stageFileCount = stageRecordCount("raw/stage_all.dat");
    m_multiStageCount_mh = stageRecordCount("raw/mh_stage_m_all.dat");
    m_stageLoop_mh = 0;
    m_stageLoop = 0;
    m_multiStageCount = 0;

    m_bGamePaused = false;
    // Whole seconds, in 64 bits so that dates past 2038 stay positive.
    m_clockMs = (static_cast<int64_t>(startMs) / 1000) * 1000;
    refreshTime();
    m_bMenuChecked = false;

    VarList_mh::getInstance()->setInitVar();

    m_loadingLayer = LoadingLayer::create();
    if (m_loadingLayer) m_loadingLayer->retain();

    m_myInfo = new PlayerDataInfo();
    m_oppInfo = new PlayerDataInfo();

    m_gameListenerList = new std::list<TnPlayGameListener*>();
    m_gameListenerList->push_back(this);

    soundLoad();
    stringLoad();
    tnutils::srand();

    m_bLoginInvited = false;
    m_bInvited = false;
    m_bMenuActive = false;
    m_bPlayActive = false;
    m_bLoggedIn = false;
    m_bResearchMatch = false;

    loadSaveFilesAtStart();
    m_myInfo->m_win = m_saveData_mh->getWin();
    m_myInfo->m_draw = m_saveData_mh->getDraw();
    m_myInfo->m_lose = m_saveData_mh->getLose();
    m_myInfo->m_country = VarList_mh::getInstance()->getSVR_VAR_Country();
    requestItemPriceData();

    m_gameSpeed = engine::KeyValueStore::getInstance()->getInt("GMSPDIDX", 0);
    setYoutubeShowOn(true);
    m_rewardListener = nullptr;
    m_pendingReward = 0;
    m_bKeepDirectorPaused = false;

    addShader("flicker_shader", "raw/flickering.fsh");
    addShader("color_shader", "raw/coloradjustHSL.fsh");

    {
        std::lock_guard<std::mutex> lock(s_taskLock);
        s_tasksOpen = true;
    }
    {
        std::lock_guard<std::mutex> lock(msglock);
        s_tnPlayGameMessageClosed = false;
    }
    g_cloudResetMirror = getCloudRest();
    scheduler()->schedule(ENGINE_TIMER(AppManager::tick), this, 1.f / 60.f, false);
    scheduler()->schedule(ENGINE_TIMER(AppManager::gameMessageTimer), this, 0.02f, false);
    scheduler()->schedule(ENGINE_TIMER(AppManager::engineTaskTimer), this, 1.f / 60.f, false);
    return true;
}

AppManager::~AppManager() {
    {
        std::lock_guard<std::mutex> lock(s_taskLock);
        s_tasksOpen = false;
        s_tasks.clear();
    }
    if (tnapp::getLink() == this) tnapp::setLink(nullptr);
    if (gameServices_mh() == m_boardServices_mh) setGameServices_mh(nullptr);
    if (gameServices() == m_boardServices) setGameServices(nullptr);
    delete m_boardServices_mh;
    delete m_boardServices;
    m_boardServices_mh = nullptr;
    m_boardServices = nullptr;

    soundUnLoad();
    if (m_gameListenerList) m_gameListenerList->remove(this);
    if (m_oppInfo) m_oppInfo->release();
    if (m_myInfo) m_myInfo->release();
    m_oppInfo = m_myInfo = nullptr;
    delete m_soundTable;
    delete m_soundLoaded;
    delete m_soundRemain;
    delete m_soundCooldown;
    delete m_stringTable;
    m_soundTable = nullptr;
    m_soundLoaded = nullptr;
    m_soundRemain = nullptr;
    m_soundCooldown = nullptr;
    m_stringTable = nullptr;
    m_bGamePaused = true;

    if (engine::Director* director = engine::Director::peekInstance()) {
        engine::Scheduler* s = director->getScheduler();
        s->unschedule(ENGINE_TIMER(AppManager::tick), this);
        s->unschedule(ENGINE_TIMER(AppManager::gameMessageTimer), this);
        s->unschedule(ENGINE_TIMER(AppManager::soundTimeElapse), this);
        s->unschedule(ENGINE_TIMER(AppManager::engineTaskTimer), this);
        s->unschedule(ENGINE_TIMER(AppManager::readNotice), this);
    }
    {
        // The queue itself stays (producers on other threads may still append).
        std::lock_guard<std::mutex> lock(msglock);
        s_tnPlayGameMessageArr.clear();
        s_tnPlayGameMessageClosed = true;
    }
    delete m_gameListenerList;
    m_gameListenerList = nullptr;
    ImageDownloader::destroy();

    delete m_saveData_mh;
    m_saveData_mh = nullptr;
    delete m_bHost;
    m_bHost = nullptr;
    delete m_saveInfoData;
    m_saveInfoData = nullptr;
    if (m_loadingLayer) {
        m_loadingLayer->cancelLoading();
        m_loadingLayer->release();
        m_loadingLayer = nullptr;
    }
    delete m_saveData;
    m_saveData = nullptr;
    // The application object ends the manager before the director: nodes of the running scene
    // may still show cached skeletons, so their data go once the director has dropped it.
    engine::Director* director = engine::Director::peekInstance();
    if (director != nullptr && !director->isEnded() && director->getRunningScene() != nullptr)
        handOverCacheToDirectorEnd();
    else
        cleanupCache();
    m_pauseThread._stop();
    m_startThread._stop();
}

int AppManager::stageRecordCount(const char* file) {
    std::vector<uint8_t> bytes = engine::FileService::getInstance()->readBytes(file);
    if (bytes.size() < 4) return 0;
    const uint32_t n = bytesTouInt(bytes.data(), 4);
    // As the record loaders read the file: its offset table must fit in it, or none of its
    // records loads. A count beyond that would open stages no file holds and size every
    // progress blob by it.
    const size_t room = bytes.size() < kStageFileHeader ? 0 : (bytes.size() - kStageFileHeader) / 4;
    if (n > room) {
        engine::log(engine::LogPriority::WARN, "stage",
                    "stage file %s names %u records but has room for %zu: no stages taken from it", file,
                    static_cast<unsigned>(n), room);
        return 0;
    }
    return static_cast<int>(n);
}

// ---------------------------------------------------------------- clock and timers

void AppManager::tick(float dt) {
    // A single-precision product, truncated: 0.017 s adds 17 ms, where a double product would
    // give 16.
    const float ms = dt * 1000.0f;
    m_clockMs += static_cast<int64_t>(ms);
}

void AppManager::setSvrTimeMs(long long seconds) {
    m_clockMs = static_cast<int64_t>(seconds) * 1000;
    refreshTime();
}

void AppManager::refreshTime() { tnutils::gettime(&m_time, m_clockMs); }

_timeData* AppManager::getTime() {
    refreshTime();
    return &m_time;
}


void AppManager::postToEngine(std::function<void()> task) {
    if (!task) return;
    std::lock_guard<std::mutex> lock(s_taskLock);
    if (!s_tasksOpen) return;
    s_tasks.push_back(std::move(task));
}

void AppManager::engineTaskTimer(float) {
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard<std::mutex> lock(s_taskLock);
        batch.swap(s_tasks);
    }
    retain();  // a task may purge the manager
    for (auto& task : batch) task();
    release();
}

// ---------------------------------------------------------------- screens and listeners

TnLayer* AppManager::getMainLayer() { return m_mainLayer; }
void AppManager::setMainLayer(TnLayer* layer) { m_mainLayer = layer; }
void AppManager::setPurchasedListener(PurchasedListener* listener) { m_purchasedListener = listener; }

void AppManager::onChangeState(bool available) {
    if (m_rewardListener) m_rewardListener->onChangeState(available);
}

void AppManager::onReward(int amount) {
    if (m_rewardListener)
        m_rewardListener->onReward(amount);
    else
        // The amounts come from the Java side: the sum stops at the int range.
        m_pendingReward = saturateInt32(static_cast<long long>(m_pendingReward) + amount);
}

void AppManager::addTnPlayGameListener(TnPlayGameListener* listener) {
    if (m_gameListenerList) m_gameListenerList->push_back(listener);
}

void AppManager::removeTnPlayGameListener(TnPlayGameListener* listener) {
    if (m_gameListenerList) m_gameListenerList->remove(listener);
}

void AppManager::setTnPlayGameListener(std::list<TnPlayGameListener*>* list) { m_gameListenerList = list; }
std::list<TnPlayGameListener*>* AppManager::getTnPlayGameListener() { return m_gameListenerList; }


void AppManager::vibrate(long long milliseconds) { vibrateJNI(static_cast<int64_t>(milliseconds)); }

void AppManager::startPauseThread() {
    m_pauseThread.Close();
    m_pauseThread._init();
    m_pauseThread.StartThread();
}

void AppManager::stopPauseThread() {
    if (!m_pauseThread.isDone()) m_pauseThread._stop();
}

void AppManager::startNotice() {
    m_bNoticeStarted = true;
    m_bNoticeDone = false;
    scheduler()->unschedule(ENGINE_TIMER(AppManager::readNotice), this);
    m_startThread.Close();
    m_startThread._init();
    m_startThread.StartThread();
    // Scheduled paused, as the notice poll always was: it waits until the target is resumed.
    scheduler()->schedule(ENGINE_TIMER(AppManager::readNotice), this, 0.5f, true);
}

void AppManager::readNotice(float) {
    m_startThread.m_lock.Lock();
    bool done = m_startThread.m_done != 0;
    bool result = m_startThread.m_result != 0;
    m_startThread.m_lock.Unlock();
    if (!done) return;
    scheduler()->unschedule(ENGINE_TIMER(AppManager::readNotice), this);
    if (result) m_bNoticeDone = true;
}
