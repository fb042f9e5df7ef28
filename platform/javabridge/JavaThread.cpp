/*
 * Runs posted jobs on one worker thread, but only once the simulated frame reaches them. A job
 * waits in m_pending until releaseDue() moves it to m_ready, from where runLoop() takes it in
 * order. The mutex guards both queues, the frame and the flags, and is let go while a job runs.
 * Destruction finishes the released jobs, drops the pending ones and joins the thread.
 */
#include "javabridge/JavaThread.h"

#include <algorithm>

namespace javabridge {

JavaThread::~JavaThread() { stop(); }

void JavaThread::post(uint64_t frames, std::function<void()> job) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // At frame 10 a job posted with 3 is due at 13: releaseDue(12) leaves it, releaseDue(13) hands
    // it over.
    m_pending.push_back(Job{m_frame + frames, m_seq++, std::move(job)});
}

void JavaThread::releaseDue(uint64_t frame) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The frame never moves back here; an older number still releases what is due by the current
    // one.
    if (frame > m_frame) m_frame = frame;
    std::vector<Job> due;
    // Jobs not yet due move to the front and stay, so the tail can be moved out and erased in one
    // piece.
    auto it = std::stable_partition(m_pending.begin(), m_pending.end(),
                                    [&](const Job& j) { return j.due > m_frame; });
    due.assign(std::make_move_iterator(it), std::make_move_iterator(m_pending.end()));
    m_pending.erase(it, m_pending.end());
    if (due.empty()) return;
    std::sort(due.begin(), due.end(),
              [](const Job& a, const Job& b) { return a.due != b.due ? a.due < b.due : a.seq < b.seq; });
    for (auto& j : due) m_ready.push_back(std::move(j.fn));
    // The thread starts with the first due job, so a run without asynchronous replies has none.
    if (!m_thread.joinable() && !m_stop) {
        m_thread = std::thread([this] { runLoop(); });
        // Set before the lock is released, and runLoop() needs that lock, so isJavaThread() is
        // already right in the first job.
        m_threadId = m_thread.get_id();
    }
    m_cv.notify_all();
}

void JavaThread::runLoop() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_cv.wait(lock, [&] { return m_stop || !m_ready.empty(); });
        if (m_ready.empty()) break;  // stopping and drained
        auto fn = std::move(m_ready.front());
        m_ready.pop_front();
        m_running = true;
        // Unlocked so that the job itself can post() or call waitIdle() without deadlock.
        lock.unlock();
        fn();
        lock.lock();
        // Cleared only after the job returns; an empty queue alone does not mean idle.
        m_running = false;
        if (m_ready.empty()) m_idleCv.notify_all();
    }
    m_idleCv.notify_all();
}

void JavaThread::waitIdle() {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (isJavaThread()) return;  // a job waiting for itself would never return
    m_idleCv.wait(lock, [&] { return m_ready.empty() && !m_running; });
}

void JavaThread::cancelAll() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pending.clear();
        m_ready.clear();
        // Frame counting restarts, so a new run may begin again at low frame numbers.
        m_frame = 0;
    }
    waitIdle();
}

uint64_t JavaThread::currentFrame() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_frame;
}

size_t JavaThread::pendingCount() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pending.size();
}

bool JavaThread::isJavaThread() const { return std::this_thread::get_id() == m_threadId.load(); }

void JavaThread::stop() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Set under the lock, so the worker cannot miss it between testing its condition and going
        // to sleep.
        m_stop = true;
        m_cv.notify_all();
    }
    if (m_thread.joinable()) m_thread.join();
}

}  // namespace javabridge
