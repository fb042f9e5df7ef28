// The hub with clients on different threads, the way the game's transport uses it: one client
// created on the test thread, serviced on a thread of its own and fed events from a third
// thread under one lock, against a scripted peer serviced on the test thread.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "Support.h"

using namespace rttest;

namespace {

TEST(HubThreads, AClientServicedOnItsOwnThreadExchangesEventsWithAPeer) {
    rtstandin::resetForTests();
    rtstandin::setNameServer("inproc://hub-threads");
    constexpr int kEvents = 300;

    std::recursive_mutex clientLock;  // serialises every use of the client, as callers must
    std::mutex seenLock;
    Side game("game");
    std::vector<std::string> received;
    game.rec.react["customEventAction"] = [&] {
        std::lock_guard<std::mutex> lock(seenLock);
        received.push_back(game.rec.events.back().second);
    };
    {
        std::lock_guard<std::recursive_mutex> lock(clientLock);
        ASSERT_TRUE(game.connect());
    }
    std::atomic<bool> running{true};
    std::thread service([&] {
        while (running) {
            {
                std::lock_guard<std::recursive_mutex> lock(clientLock);
                game.client.service();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });

    rtstandin::ScriptedPeer peer("inproc://hub-threads", "app", "1.0", "peer");
    auto inRoom = [&] {
        std::lock_guard<std::recursive_mutex> lock(clientLock);
        return game.client.getIsInRoom();
    };
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!inRoom() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(peer.connectAndJoin());
    ASSERT_TRUE(peer.serviceUntil([&] { return peer.inRoom(); }, 10));

    std::thread sender([&] {
        for (int i = 0; i < kEvents; ++i) {
            std::lock_guard<std::recursive_mutex> lock(clientLock);
            EXPECT_TRUE(game.raise("g" + std::to_string(i)));
        }
    });
    for (int i = 0; i < kEvents; ++i) ASSERT_TRUE(peer.sendText("p" + std::to_string(i)));
    bool done = peer.serviceUntil([&] {
        std::lock_guard<std::mutex> lock(seenLock);
        return peer.received().size() >= kEvents && received.size() >= kEvents;
    }, 20);
    sender.join();
    running = false;
    service.join();
    ASSERT_TRUE(done);
    for (int i = 0; i < kEvents; ++i) {
        EXPECT_EQ(peer.received()[i].text(), "g" + std::to_string(i));
        EXPECT_EQ(received[i], "p" + std::to_string(i));
    }
    rtstandin::resetForTests();
}

}  // namespace
