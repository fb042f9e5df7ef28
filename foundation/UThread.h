// Thin wrappers over POSIX threads and mutexes.
#pragma once

#include <pthread.h>

#include <atomic>

class ULock {
public:
    virtual int Lock() = 0;
    virtual int Unlock() = 0;
    virtual ~ULock() {}
};

class UMutex : public ULock {
public:
    UMutex();
    int Lock() override;
    int Unlock() override;
    ~UMutex() override;

    UMutex(const UMutex&) = delete;
    UMutex& operator=(const UMutex&) = delete;

private:
    pthread_mutex_t m_mutex;
};

// A subclass whose kept thread runs its _Run must Close() in its own destructor: the
// base destructor also waits, but only after the subclass part is gone.
class UThread {
public:
    UThread();
    virtual void _Run();
    virtual ~UThread();

    // Starts a thread that runs _Run (or m_callback) on this object. An auto-deleting
    // object deletes itself when the body has returned; the caller must not touch it
    // after a successful start.
    bool StartThread();
    // Runs fn(userData) on a new self-deleting thread object.
    static bool StartThread(void (*fn)(void*), void* userData);

    int Close();

    static void ThreadSleep(int milliseconds);
    static void _Thread_Exit_Handler(int);
    static void* _UThreadProc(void* object);

    bool m_bAutoDelete;
    pthread_t m_thread;
    bool m_bStarted;  // m_thread holds a joinable thread
    std::atomic<bool> m_bRunning;
    void (*m_callback)(void*);
    void* m_userData;

    UThread(const UThread&) = delete;
    UThread& operator=(const UThread&) = delete;
};
