// The layer every screen switch goes through: a dimmed modal layer with a turning spinner
// over the current screen while the target's sheets load, then a fade to the target.
#pragma once

#include "foundation/TnLayer.h"
#include "foundation/UThread.h"

namespace engine {
class Scene;
class Sprite;
}  // namespace engine

// Screens a switch can go to; -1 is idle.
enum LoadingTarget { LOADING_IDLE = -1, LOADING_MENU = 0, LOADING_PLAY_MH = 1, LOADING_PLAY = 2 };

class LoadingLayer : public TnLayer {
public:
    static LoadingLayer* create();
    // A new scene holding a new loading layer.
    static engine::Scene* scene();

    LoadingLayer();
    ~LoadingLayer() override;

    bool init() override;
    void onEnter() override;
    void onExit() override;

    void loadScene(TnLayer* parent, int target);
    void startLoadingThread();
    void readLoadingThread(float dt);
    void loadEnd();
    bool checkLoading();
    // Stops a switch under way without changing the screen (manager tear-down).
    void cancelLoading();

    std::string typeNameForTests() const override { return "LoadingLayer"; }

    float m_elapsed;
    int m_target;
    bool m_bLoadEndDone;
    bool m_bPollDone;
    engine::Scene* m_nextScene;
    bool m_bSpinnerBuilt;
    engine::Sprite* m_spinner;
    bool m_bLoaded;

private:
    void leaveParent();
};

// The worker shape the layer could poll from; nothing creates one (the layer polls on the
// engine's scheduler instead).
class LoadingThread : public UThread {
public:
    LoadingThread();
    ~LoadingThread() override;
    void _init(LoadingLayer* layer);
    void _stop();
    void _Run() override;

    unsigned char m_done;
    unsigned char m_result;
    unsigned char m_third;
    UMutex m_lock;
    LoadingLayer* m_layer;
};
