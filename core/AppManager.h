// The process-wide manager: settings, sounds, string tables, sheet loading and the loading
// layer, the game clock and the manager's timers, the player records, animations and the
// game-message listeners. One instance, created by the first sharedAppManager() call.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/TnPlayGameListener.h"
#include "engine/Ref.h"
#include "engine/Types.h"
#include "foundation/AppLink.h"
#include "foundation/UThread.h"
#include "foundation/tnutils.h"

namespace engine {
class AudioPlayer;
class SpriteFrame;
class Texture;
namespace skel {
class Atlas;
class AttachmentLoader;
class SkeletonData;
class SkeletonNode;
}  // namespace skel
}  // namespace engine

namespace Json {
class Value;
}

namespace http {
class Client;
class Response;
}  // namespace http

class TnLayer;
class LoadingLayer;
class CoreGameServices_mh;
class CoreGameServices;
class PlayerDataInfo;
class SaveData_mh;
class SaveData;
class SaveInfoData_mh;

// Worker members of the manager (nothing in the game depends on their effect): a done and a
// result byte under a mutex, and a third byte that is only ever cleared.
class TNWorkerThread : public UThread {
public:
    TNWorkerThread();
    ~TNWorkerThread() override;
    void _init();
    void _stop();
    void _Run() override;
    bool isDone();
    bool hasResult();

    unsigned char m_done;
    unsigned char m_result;
    unsigned char m_third;
    UMutex m_lock;
};
class TNPauseThread : public TNWorkerThread {};
class TNStartThread : public TNWorkerThread {};

// A member callback: target object and member function.
struct TNMemberCallback {
    engine::Ref* target = nullptr;
    void (engine::Ref::*func)() = nullptr;
};

class AppManager : public engine::Ref, public TnPlayGameListener, public TnAppLink {
public:
    static AppManager* sharedAppManager();
    static void purgeSharedAppManager();
    // The instance if there is one, never creating it (late completions, other threads' checks).
    static AppManager* peekAppManager();
    // Tests only: after a purge, lets the next sharedAppManager() build a new manager.
    static void allowRecreateForTests();

    ~AppManager() override;

    // ---- clock and timers ----
    void tick(float dt);
    void setSvrTimeMs(long long seconds);
    void refreshTime();
    _timeData* getTime();  // m_time refreshed from the clock
    void gameMessageTimer(float dt);
    // Appends a game message from any thread; dropped once the manager is gone.
    static void setGameMessage(std::string text);
    // Parses one game message and calls the listeners (engine thread, from the timer).
    void TnPlayGameMessageEnd(std::string text);
    // Hands work to the engine thread from any thread; run in order by a manager timer.
    // Dropped once the manager is gone.
    static void postToEngine(std::function<void()> task);
    void engineTaskTimer(float dt);

    // ---- screens and listeners ----
    TnLayer* getMainLayer();
    void setMainLayer(TnLayer* layer);
    void setPurchasedListener(PurchasedListener* listener);
    void onChangeState(bool available);
    void onReward(int amount);
    void addTnPlayGameListener(TnPlayGameListener* listener);
    void removeTnPlayGameListener(TnPlayGameListener* listener);
    void setTnPlayGameListener(std::list<TnPlayGameListener*>* list);
    std::list<TnPlayGameListener*>* getTnPlayGameListener();

    // The manager hears every game message first; its handlers come with the message work.
    void onLoginSuccess() override;
    void onLoginFail() override;
    void onLogoutSuccess() override;
    void onLogoutFail() override;
    void onLoginInvited() override;
    void onInvited() override;
    void onError(std::string rmsg) override;
    void onMessage(std::string rmsg) override;
    void onSetData(std::string rmsg) override;

    // The lobby's peer exchange and the store's price texts.
    void sendMyWinLose();
    void sendGetOppDataAck();
    void setItemPriceData(std::string json);
    void setItemPriceDataIos(std::string text);
    void sendAnalytics_Play(std::string event, int n);
    void sendAnalytics_Stage(std::string event, int n);

    void vibrate(long long milliseconds);
    void startPauseThread();
    void stopPauseThread();
    void startNotice();
    void readNotice(float dt);

    // ---- settings (each setter writes and flushes) ----
    bool getMusicOn();
    void setMusicOn(bool on);
    bool getSoundOn();
    void setSoundOn(bool on);
    bool getAgree();
    void setAgree(bool on);
    bool getReviewOk();
    void setReviewOk(bool on);
    int getReviewPlayCnt();
    void setReviewPlayCnt(int n);
    bool getCloudRest();
    void setCloudRest(bool on);
    bool getYoutubeShowOn();
    void setYoutubeShowOn(bool on);
    bool getVerIng();
    void setVerIng(bool on);
    int getPlayCnt();
    void setPlayCnt(int n);
    int getFullAdPoint();
    void setFullAdPoint(int n);
    int getMenuShowKInd();
    void setMenuShowKInd(int n);
    std::string getUUID();
    void setUUID(const std::string& id);
    bool getStageOpenOn();
    void setStageOpenOn(bool on);
    bool getSavedPopEnd();
    void setSavedPopEnd(bool on);
    int getGameSpeed();
    void setGameSpeed(int n);
    int getEventPlayCnt();
    void setEventPlayCnt(int n);
    int getEventRegistered(int n);
    void setEventRegistered(int n, int value);
    bool getTutorLocalEnd_mh(int n);
    void setTutorLocalEnd_mh(int n, bool done);
    bool getTutorLocalEnd(int n);
    void setTutorLocalEnd(int n, bool done);
    int getTutorPlayCnt(int n);
    void setTutorPlayCnt(int n, int value);
    int getTutorTotalPlayCnt();
    bool getAchivRegistered(int n);
    void setAchivRegistered(int n, bool done);

    // ---- sounds ----
    bool soundLoad();
    bool soundUnLoad();
    unsigned int playSoundEffect(const char* key) override;
    void stopSoundEffect(int id);
    void soundTimeElapse(float dt);
    void playBackgroundTrack(const char* file);
    void stopBackgroundTrack();
    void soundResume();

    // ---- strings ----
    bool stringLoad();
    bool stringUnLoad();
    std::string getstringDataStr(const char* key);
    const char* getstringData(const char* key);
    std::string getstringData(const char* file, const char* key);
    // The suffix of the string files for a language code ("k", "zh_tw", "e", ...).
    static std::string stringFileSuffix(const std::string& language);

    // ---- sprite sheets ----
    void loadResource(int kind);
    void pvrPlistImageAsyncCallback(engine::Texture* texture);
    bool checkLoadResourceEnd();
    void unLoadResource(int kind);

    // ---- animations, skeletons, downloaded images ----
    engine::Vector<engine::SpriteFrame*> getAnimation(const char* format, int count, int first);
    engine::skel::SkeletonNode* createWithFile(const std::string& json, const std::string& atlas, float scale);
    void cleanupCache();
    // Leaves the cached skeleton data to be disposed when the director ends, after its scenes.
    void handOverCacheToDirectorEnd();
    void addDownImgFiles(const char* name);
    void checkDownImgFiles();
    void removeDownImgFiles();

    // ---- save files: load, atomic save (false when the old file was kept), cloud sync ----
    bool loadSaveDataInfo();
    bool loadSaveData();
    bool loadSaveData_sc();
    std::string loadSaveDataIndex(int n);
    bool saveSaveData();  // both progress files
    bool saveSaveData_sc();
    bool saveSaveDataInfo();
    void syncSavedGameData();  // both uploads
    void syncSavedGameData_sc();
    void checkSaveFileIdName(std::string loginName, std::string text);
    void syncLoadGameData_sc(std::string fileName, std::string text);
    static void encBytes(char* buffer, int length);
    static void decBytes(char* buffer, int length);
    static std::string hexStr2(const unsigned char* bytes, int count);
    static unsigned char* decodeHexString(const char* text);  // delete[] the result
    // The ciphered variant of a save text (no save goes through it): the styled text of the
    // value under SEED-CBC with the configured key and a zero vector, as base64; "" when the
    // text is longer than the cipher takes.
    std::string makeJsonData(const Json::Value& value);
    // Its inverse: "" for a text that is not base64 of such a cipher of a JSON text.
    std::string decriptJsonData(const std::string& text);
    // The start-up load of the manager's initialisation (user list, progress, owner check).
    void loadSaveFilesAtStart();
    // Owner check: at most this many users' files are searched.
    static constexpr int kMaxOwnerSearch = 1000;

    // ---- app data, rewards, tutorials, fresh progress ----
    int getKIndofClearItemStage(int game, int stage);
    void getStageClearItemRewardKindCount(int game, int stage, std::vector<std::pair<int, int>>& pairs);
    void setTutorEnd_mh(int n, bool done, bool save);
    bool getTutorEnd_mh(int n);
    void setTutorEnd(int n, bool done, bool save);
    bool getTutorEnd(int n);
    void initSaveData();  // both models
    void initSaveData_mh();
    void initSaveData_sc();
    // The launch's save step after the launch counter was raised: fresh files on the first
    // run, a fresh Mahjong progress on a later run without a readable one.
    void firstSave();

    // ---- days, daily gift, hot time ----
    bool checkLogIn();
    void changeDay(_timeData* now);
    bool isHotTime();
    void treasureEventCheck();
    void getDayGift();
    bool checkItemZeroTime();
    void setLoginTime(long long ms);
    long long getLoginTime();
    static bool checkLogOnTimeOldDay(_timeData* a, _timeData* b);
    static bool checkLogOnTimeDiffDay(_timeData* a, _timeData* b);

    // ---- purchases ----
    void onPurchasedEnd(std::string text);
    void requestItemPriceData();
    void checkAndroidAgree(float dt);

    // ---- reward server: reward door and coupon ----
    using HttpCallback = std::function<void(http::Client*, http::Response*)>;
    void conSvrData(const char* url, const char* body, unsigned length, HttpCallback callback, void* userData);
    void conSvr(const char* url, const char* body, unsigned length, HttpCallback callback);
    void connectDoor(engine::Ref* target, void (engine::Ref::*func)());
    void setTNDoorEndCallback(engine::Ref* target, void (engine::Ref::*func)());
    void connectDoorEnd(http::Client* client, http::Response* response);
    void connectCoupon(engine::Ref* target, void (engine::Ref::*func)());
    void setTNCouponEndCallback(engine::Ref* target, void (engine::Ref::*func)());
    void connectCouponEnd(http::Client* client, http::Response* response);
    // A form body: each "%s" of the format replaced by the form-encoded a, then b; at most
    // 255 characters.
    static std::string formBody(const std::string& format, const std::string& a, const std::string& b);

    // The kit's view of the manager.
    float screenScaleX() override { return m_screenScaleX; }
    float screenScaleY() override { return m_screenScaleY; }

    // ---- members ----
    std::unordered_map<std::string, engine::skel::SkeletonData*> m_skeletonCache;
    std::vector<engine::skel::Atlas*> m_skeletonAtlases;
    std::vector<engine::skel::AttachmentLoader*> m_attachmentLoaders;
    float m_screenScaleX;
    float m_screenScaleY;
    int m_multiStageCount_mh;
    int m_stageCount_mh;
    int m_stageFileCount_mh;
    int m_stageLoop_mh;
    int m_multiStageCount;
    int m_stageCount;
    int m_stageFileCount;
    int m_stageLoop;
    _timeData m_time;
    int64_t m_clockMs;
    bool m_bKeepDirectorPaused;
    engine::AudioPlayer* m_audio;
    PlayerDataInfo* m_myInfo;
    PlayerDataInfo* m_oppInfo;
    bool m_bNoticeStarted;
    bool m_bNoticeDone;
    bool m_bMenuChecked;
    engine::ValueMap* m_stringTable;
    engine::ValueMap* m_soundTable;
    std::map<std::string, bool>* m_soundLoaded;
    std::map<std::string, float>* m_soundCooldown;
    std::map<std::string, float>* m_soundRemain;
    TnLayer* m_mainLayer;
    RewardListener* m_rewardListener;
    int m_pendingReward;
    PurchasedListener* m_purchasedListener;
    bool m_bGamePaused;
    LoadingLayer* m_loadingLayer;
    int m_loadKind;
    int m_loadCount;
    // Raised by every loadResource: completions of an older load are ignored.
    unsigned m_loadGeneration;
    TNPauseThread m_pauseThread;
    TNStartThread m_startThread;
    TNMemberCallback m_doorEndCallback;
    int m_doorReward;
    TNMemberCallback m_couponEndCallback;
    std::string m_couponCode;
    int m_couponKind;
    int m_couponResult;
    std::list<TnPlayGameListener*>* m_gameListenerList;
    bool m_bLoginInvited;
    bool m_bInvited;
    bool m_bMenuActive;
    bool m_bPlayActive;
    bool m_bLoggedIn;
    bool m_bResearchMatch;
    bool* m_bHost;
    std::string m_userName;
    int m_userIndex;
    // The save models are created and kept by the save work.
    SaveData_mh* m_saveData_mh;
    SaveInfoData_mh* m_saveInfoData;
    SaveData* m_saveData;
    int m_gameSpeed;
    bool m_bPricesReceived;

    // The game-message queue and its lock (filled from other threads).
    static std::deque<std::string> s_tnPlayGameMessageArr;
    static std::mutex msglock;
    // Set under msglock when the manager is destroyed: the queue itself is never freed, so a
    // late producer finds it closed instead of gone. Opened again by the next manager.
    static bool s_tnPlayGameMessageClosed;

    // Sheet lists by load kind.
    static const char* const s_startupSheets[6];
    static const char* const s_menuSheets[6][2];
    static const char* const s_playSheets[4][2];

    // The record count of a stage file as the start-up takes it (0 for a file its record
    // loaders would not read).
    static int stageRecordCount(const char* file);

private:
    AppManager();
    bool init();
    std::unordered_map<std::string, std::string> m_stringTexts;  // texts handed out by getstringData
    // The board engines reach the manager through these while it lives.
    CoreGameServices_mh* m_boardServices_mh = nullptr;
    CoreGameServices* m_boardServices = nullptr;
    // Which files the start-up load could read and apply: a first-run path taken for a lost
    // launch counter leaves those alone.
    bool m_bSaveInfoLoaded = false;
    bool m_bSaveDataLoaded_mh = false;
    bool m_bSaveDataLoaded = false;
    void loadStringFile(const std::string& file);
};
