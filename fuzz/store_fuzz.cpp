// What the store, the video ads, the reward server and the image server answer, on a running
// screen: the pending-payment text the purchase poll reads once a second, the store's purchase
// result, video availability and reward amounts through the Java side's exported callbacks,
// the reward door's reply, and image downloads answered with the input's status and bytes.
//
// Input: one byte for the screen (modulo 4: the menu, the Mahjong play scene, the Shisen-sho
// play scene, each in stage mode on a stage read from the next byte, or a screen that listens
// to nothing, as the logo before the menu), then steps: one byte (modulo 12) and its operands.
#include <jni.h>

#include "SceneFuzz.h"
#include "http/Response.h"
#include "javabridge/Natives.h"
#include "startup/ImageDownloader.h"

// Bound by symbol name as the virtual machine binds them (the program exports them).
extern "C" JNIEXPORT void JNICALL Java_com_tovelan_payment_PaymentManager_NativeonPurchasedEnd(JNIEnv*, jclass,
                                                                                              jstring);
extern "C" JNIEXPORT void JNICALL Java_com_tovelan_util_AdmobReward_NativeVideoSet(JNIEnv*, jclass, jboolean);
extern "C" JNIEXPORT void JNICALL Java_com_tovelan_util_AdmobReward_NativeVideoReward(JNIEnv*, jclass, jint);
extern void* const kKeepStoreCallbacks[];
void* const kKeepStoreCallbacks[] = {
    reinterpret_cast<void*>(&Java_com_tovelan_payment_PaymentManager_NativeonPurchasedEnd),
    reinterpret_cast<void*>(&Java_com_tovelan_util_AdmobReward_NativeVideoSet),
    reinterpret_cast<void*>(&Java_com_tovelan_util_AdmobReward_NativeVideoReward)};

namespace {

std::string g_payment;  // what the store's getPayment answers

void answerPayments() {
    javabridge::JavaSide::instance().define(
        "com/tovelan/util/JniMethods", "getPayment", "()Ljava/lang/String;",
        [](const javabridge::Args&) -> javabridge::JValue { return std::optional<std::string>(g_payment); });
}

// The shop of the running screen, with its purchase poll.
void openShop(testkit::World& world) {
    if (MenuScene* menu = world.runningLayer<MenuScene>())
        menu->onClick_rubyback(nullptr, nullptr, CLICK_EVENT_ENDED, 0, true);
    else if (PlayScene_mh* mh = world.runningLayer<PlayScene_mh>())
        mh->noGoldEnd();
    else if (PlayScene* ss = world.runningLayer<PlayScene>())
        ss->openShop(true);
}

void door(testkit::World& world, AppManager* m) {
    m->m_doorReward = 0;
    if (MenuScene* menu = world.runningLayer<MenuScene>())
        m->connectDoor(menu, static_cast<void (engine::Ref::*)()>(&MenuScene::receivedGift));
    else
        m->connectDoor(nullptr, nullptr);
}

// The oldest request still waiting gets the input's answer.
void answer(scenefuzz::Reader& in) {
    http::FakeTransport& fake = scenefuzz::sharedWorld().http();
    const std::vector<size_t> waiting = fake.pending();
    const uint8_t how = in.u8();
    const std::string body = in.text();
    if (waiting.empty()) return;
    const size_t index = waiting[how % waiting.size()];
    if (how & 0x80)
        fake.fail(index, body);
    else
        fake.reply(index, (how & 0x40) ? 500 : 200, body);
}

void image(testkit::World& world, scenefuzz::Reader& in) {
    const uint8_t how = in.u8();
    const std::string name = (how & 1) ? in.text() : std::string("fuzz_image.png");
    const std::string url = "http://127.0.0.1:1/img/" + std::to_string(how);
    if (how & 2)
        ImageDownloader::SendHttpRequestdown(url.c_str(), name.c_str());
    else
        ImageDownloader::SendHttpRequest(url.c_str(), world.runningScene(), name.c_str());
}

bool storeStep(scenefuzz::Session& s, scenefuzz::Reader& in) {
    if (in.empty() || s.outOfTime()) return false;
    testkit::World& world = *s.world;
    switch (in.u8() % 12) {
        case 0: g_payment = in.text(); break;
        case 1: openShop(world); break;
        case 2: javabridge::natives::purchasedEnd(in.text()); break;
        case 3: javabridge::natives::videoSet(in.u8() & 1); break;
        case 4: javabridge::natives::videoReward(in.number()); break;
        case 5: door(world, s.manager); break;
        case 6: answer(in); break;
        case 7: image(world, in); break;
        case 8: s.step(1 + in.u8() * 2); return true;
        case 9: scenefuzz::tapShown(world, in.u8()); break;
        case 10: world.run(MenuScene::scene()); break;
        default:
            if (in.u8() & 1)
                world.back();
            else
                s.step(61);  // one more poll
            break;
    }
    s.step(2);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    scenefuzz::Reader in(data, size);
    const int screen = in.u8() % 4;
    const int stage = in.u8();
    g_payment.clear();
    scenefuzz::Session s;
    answerPayments();
    // The Java side's callbacks are taken once start-up has finished.
    g_bAppInitEnd = true;
    if (screen == 0) {
        s.world->run(MenuScene::scene());
        s.step(2);
    } else if (screen == 3) {
        s.world->run(engine::Scene::create());
    } else {
        scenefuzz::Selection sel;
        sel.shisen = screen == 2;
        sel.stage = stage;
        scenefuzz::openPlay(s, sel);
    }
    while (storeStep(s, in)) {
    }
    s.step(30);
    return 0;
}
