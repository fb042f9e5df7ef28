/*
 * Checks the mutex wrapper and both lifetimes of the thread wrapper. A kept thread has
 * m_bAutoDelete cleared and is waited for through Close, called by the test or by the destructor;
 * an auto-deleting one frees itself, so its test polls shared atomics instead. Counters live
 * outside the thread objects so they can be read once those are gone.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "foundation/UThread.h"

namespace {

TEST(UMutex, LockAndUnlockReportSuccess) {
    UMutex m;
    EXPECT_EQ(m.Lock(), 0);
    EXPECT_EQ(m.Unlock(), 0);
}

TEST(UMutex, GuardsACounterAcrossThreads) {
    UMutex m;
    long counter = 0;
    auto work = [&] {
        // Two threads add 20000 each, giving 40000. The counter is a plain long, so without the
        // lock concurrent increments could be lost.
        for (int i = 0; i < 20000; ++i) {
            m.Lock();
            ++counter;
            m.Unlock();
        }
    };
    std::thread a(work), b(work);
    a.join();
    b.join();
    EXPECT_EQ(counter, 40000);
}

struct CountingThread : UThread {
    std::atomic<int>* runs;
    // Lets a test wait until the body has been entered before it destroys the object.
    std::atomic<bool> inBody{false};
    explicit CountingThread(std::atomic<int>* r) : runs(r) {}
    // A kept thread runs this object's body: stop it before this part is destroyed.
    ~CountingThread() override { Close(); }
    void _Run() override {
        inBody = true;
        while (m_bRunning) UThread::ThreadSleep(1);
        // Counted after the loop, so a value of 1 shows that the body ran to its end.
        ++*runs;
    }
};

TEST(UThread, KeptThreadRunsUntilClosed) {
    std::atomic<int> runs{0};
    CountingThread t(&runs);
    t.m_bAutoDelete = false;
    t.m_bRunning = true;
    ASSERT_TRUE(t.StartThread());
    EXPECT_EQ(t.Close(), 0);  // clears the run flag and waits
    EXPECT_EQ(runs.load(), 1);
    EXPECT_FALSE(t.m_bStarted);
    EXPECT_EQ(t.Close(), 0);  // nothing left to wait for
}

TEST(UThread, NeverStartedObjectsCloseAndDieAtOnce) {
    UThread t;
    EXPECT_TRUE(t.m_bAutoDelete);
    EXPECT_FALSE(t.m_bRunning);
    EXPECT_EQ(t.Close(), 0);
    UThread* u = new UThread();
    delete u;  // does not wait for anything
}

TEST(UThread, DestructionWaitsForAKeptThread) {
    std::atomic<int> runs{0};
    {
        CountingThread t(&runs);
        t.m_bAutoDelete = false;
        t.m_bRunning = true;
        ASSERT_TRUE(t.StartThread());
        while (!t.inBody) UThread::ThreadSleep(1);
    }
    EXPECT_EQ(runs.load(), 1);
}

std::atomic<int> g_callbackRuns{0};

struct DeletionProbe : UThread {
    std::atomic<bool>* deleted;
    explicit DeletionProbe(std::atomic<bool>* d) : deleted(d) {}
    ~DeletionProbe() override { *deleted = true; }
    void _Run() override {}
};

TEST(UThread, AutoDeletingThreadsFreeThemselvesWithoutHanging) {
    g_callbackRuns = 0;
    int data = 5;
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(UThread::StartThread([](void* p) { g_callbackRuns += *static_cast<int*>(p); }, &data));

    // Set by the probe's destructor through a pointer, so it has to outlive the probe.
    std::atomic<bool> deleted{false};
    DeletionProbe* probe = new DeletionProbe(&deleted);
    ASSERT_TRUE(probe->StartThread());  // the object is not touched after this

    // There is no thread left to join, so the test polls: eight callbacks adding 5 make 40. The
    // deadline turns a hang into failed expectations.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ((g_callbackRuns.load() < 40 || !deleted.load()) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(g_callbackRuns.load(), 40);
    EXPECT_TRUE(deleted.load());
}

}  // namespace
