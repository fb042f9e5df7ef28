// The Mahjong play screen with its economy: games ended by the engine, the game clock set to
// or away from hot time, the progress read back from the file on disk, taps on the screen's
// buttons, and the scripted Java side's store and rewarded videos (bound by symbol name, so
// the program exports the callbacks).
#pragma once

#include <jni.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/AppFlags.h"
#include "core/SaveData.h"
#include "core/VarList_mh.h"
#include "foundation/PopLayer.h"
#include "javabridge/JavaSide.h"
#include "javabridge/Natives.h"
#include "mh_scene_fixture.h"

extern "C" JNIEXPORT void JNICALL Java_com_tovelan_payment_PaymentManager_NativeonPurchasedEnd(JNIEnv*, jclass,
                                                                                              jstring);
extern "C" JNIEXPORT void JNICALL Java_com_tovelan_util_AdmobReward_NativeVideoSet(JNIEnv*, jclass, jboolean);
extern "C" JNIEXPORT void JNICALL Java_com_tovelan_util_AdmobReward_NativeVideoReward(JNIEnv*, jclass, jint);
inline void* const kKeepMhCallbacks[] = {
    reinterpret_cast<void*>(&Java_com_tovelan_payment_PaymentManager_NativeonPurchasedEnd),
    reinterpret_cast<void*>(&Java_com_tovelan_util_AdmobReward_NativeVideoSet),
    reinterpret_cast<void*>(&Java_com_tovelan_util_AdmobReward_NativeVideoReward)};

namespace mhtest {

class MhEconomyTest : public MhSceneTest {
public:
    void SetUp() override {
        MhSceneTest::SetUp();
        g_bAppInitEnd = true;  // the Java side's callbacks are taken only after start-up
        hotTime(false);
    }

    // A scene of the mode in play (stage index `stage`); the computer opponent stands still.
    PlayScene_mh* playing(int mode, int stage = 2) {
        if (open(mode, stage, mode == 1) == nullptr) return nullptr;
        if (!untilState(StageSolver_mh::kPlay)) return nullptr;
        if (mode == 1) solver()->aiActive = false;
        javabridge::JavaSide::instance().clearCalls();
        return play;
    }

    // Moves the game clock by whole hours until hot time is (not) on.
    void hotTime(bool on) {
        for (int i = 0; i < 24 && manager->isHotTime() != on; ++i) manager->m_clockMs += 3600000LL;
        ASSERT_EQ(manager->isHotTime(), on);
    }

    SaveData_mh* mh() const { return manager->m_saveData_mh; }
    int gold() const { return static_cast<int>(mh()->getAppData(0, 1)); }
    void setGold(int g) { mh()->setAppData(0, 1, static_cast<float>(g)); }
    int stock(int sub) const { return static_cast<int>(mh()->getAppData(0, sub)); }
    void setStock(int sub, int n) { mh()->setAppData(0, sub, static_cast<float>(n)); }

    // The Mahjong progress as the file on disk holds it.
    SaveData_mh* onDisk() {
        std::ifstream in(world->writableDir() + "tnsave0.sav", std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        std::string text = ss.str();
        AppManager::encBytes(&text[0], static_cast<int>(text.size()));
        disk.reset(new SaveData_mh());
        disk->setfromJsonString(text);
        return disk.get();
    }
    int goldOnDisk() { return static_cast<int>(onDisk()->getAppData(0, 1)); }

    bool tap(engine::Node* n) {
        const bool hit = n != nullptr && world->isShown(n) && world->tapNode(n);
        world->step(2);
        return hit;
    }
    bool tap(const std::string& name) { return tap(node(name)); }

    bool enabled(const std::string& name) const {
        auto* b = dynamic_cast<TouchSprite*>(node(name));
        return b != nullptr && b->isEnabled();
    }

    PopLayer* popOn(TnLayer* layer) const {
        for (const _LayerData* d : layer->m_upperLayers)
            if (auto* pop = dynamic_cast<PopLayer*>(d->layer)) return pop;
        return nullptr;
    }

    static size_t calls(const char* method) { return javabridge::JavaSide::instance().callsTo(method).size(); }
    // The string arguments of the calls to a Java method, oldest first, joined by "|".
    static std::vector<std::string> callTexts(const char* method) {
        std::vector<std::string> out;
        for (const auto& call : javabridge::JavaSide::instance().callsTo(method)) {
            std::string t;
            for (const auto& a : call.args) {
                if (const auto* s = std::get_if<std::optional<std::string>>(&a)) t += (s->has_value() ? **s : "") + "|";
                else if (const auto* i = std::get_if<int32_t>(&a)) t += std::to_string(*i) + "|";
                else if (const auto* l = std::get_if<int64_t>(&a)) t += std::to_string(*l) + "|";
            }
            out.push_back(t);
        }
        return out;
    }

    std::unique_ptr<SaveData_mh> disk;
};

}  // namespace mhtest
