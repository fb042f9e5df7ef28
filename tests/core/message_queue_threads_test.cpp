// Producers on several threads append while the engine thread consumes: every message is
// handled once, each producer's messages in its own order.
#include <json/json.h>

#include <atomic>
#include <map>
#include <thread>

#include "core_fixture.h"
#include "message_recorder.h"

namespace {

TEST_F(CoreTest, ConcurrentProducersLoseNothingAndKeepTheirOrder) {
    AppManager* m = start();
    MessageRecorder rec;
    m->addTnPlayGameListener(&rec);
    const int producers = 4, each = 60;
    std::atomic<int> started{0};
    std::vector<std::thread> threads;
    for (int p = 0; p < producers; ++p)
        threads.emplace_back([p, &started] {
            ++started;
            for (int i = 0; i < each; ++i) {
                Json::Value v(Json::objectValue);
                v["cmd"] = "onmessage";
                v["rmsg"] = std::to_string(p) + ":" + std::to_string(i);
                AppManager::setGameMessage(Json::FastWriter().write(v));
                if (i % 8 == 0) std::this_thread::yield();
            }
        });
    // The consumer runs on the engine thread while they append.
    world->stepUntil([&] { return rec.calls.size() == size_t(producers * each); }, 60.f, 20.0);
    for (auto& t : threads) t.join();
    world->stepUntil([&] { return rec.calls.size() == size_t(producers * each); }, 60.f, 20.0);

    ASSERT_EQ(rec.calls.size(), size_t(producers * each));
    std::map<int, int> next;
    for (const std::string& call : rec.calls) {
        // "message(p:i)"
        const size_t colon = call.find(':');
        const int p = std::stoi(call.substr(8, colon - 8));
        const int i = std::stoi(call.substr(colon + 1));
        EXPECT_EQ(i, next[p]) << "producer " << p;
        next[p] = i + 1;
    }
    m->removeTnPlayGameListener(&rec);
}

// The manager goes while producers still append: late texts are turned away, nothing breaks.
TEST_F(CoreTest, ProducersOutliveTheManager) {
    start();
    std::atomic<bool> stop{false};
    std::thread producer([&] {
        while (!stop) AppManager::setGameMessage("{\"cmd\":\"onerror\",\"rmsg\":\"late\"}");
    });
    world->step(3);
    AppManager::purgeSharedAppManager();
    manager = nullptr;
    for (int i = 0; i < 3; ++i) AppManager::setGameMessage("{}");
    stop = true;
    producer.join();
    std::lock_guard<std::mutex> lock(AppManager::msglock);
    EXPECT_TRUE(AppManager::s_tnPlayGameMessageArr.empty());
}

}  // namespace
