// The Java side's own thread: asynchronous replies (sign-in results, purchase and video
// callbacks) run here, released at a simulated frame so that runs stay deterministic.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace javabridge {

class JavaThread {
 public:
    JavaThread() = default;
    ~JavaThread();
    JavaThread(const JavaThread&) = delete;
    JavaThread& operator=(const JavaThread&) = delete;

    // Queues a job due `frames` frames after the frame last passed to releaseDue.
    void post(uint64_t frames, std::function<void()> job);
    // Hands every job due by `frame` to the thread, in due order (posting order on ties).
    void releaseDue(uint64_t frame);
    // Blocks until every released job has run.
    void waitIdle();
    // Drops jobs not yet released and waits for the running ones.
    void cancelAll();
    uint64_t currentFrame() const;
    size_t pendingCount() const;  // posted, not yet released
    bool isJavaThread() const;    // true on the thread that runs the jobs

 private:
    struct Job {
        uint64_t due;
        uint64_t seq;
        std::function<void()> fn;
    };
    void runLoop();
    void stop();

    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    std::condition_variable m_idleCv;
    std::vector<Job> m_pending;
    std::deque<std::function<void()>> m_ready;
    uint64_t m_frame = 0;
    uint64_t m_seq = 0;
    bool m_running = false;  // a job is executing
    bool m_stop = false;
    std::thread m_thread;
    std::atomic<std::thread::id> m_threadId{};
};

}  // namespace javabridge
