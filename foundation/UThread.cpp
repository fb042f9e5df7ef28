/*
 * Runs a body, either a callback or the virtual _Run, on a POSIX thread, and wraps a mutex. An
 * auto-deleting object runs detached and is freed by its own thread, while a kept one stays
 * joinable until Close or the destructor waits for it. m_bStarted records that a join is still
 * owed, and m_bRunning is a stop flag that a body may poll.
 */
#include "foundation/UThread.h"

#include <unistd.h>

UMutex::UMutex() { pthread_mutex_init(&m_mutex, nullptr); }
int UMutex::Lock() { return pthread_mutex_lock(&m_mutex); }
int UMutex::Unlock() { return pthread_mutex_unlock(&m_mutex); }
UMutex::~UMutex() { pthread_mutex_destroy(&m_mutex); }

UThread::UThread()
    : m_bAutoDelete(true), m_thread(), m_bStarted(false), m_bRunning(false), m_callback(nullptr),
      m_userData(nullptr) {}

void UThread::_Run() {}

UThread::~UThread() {
    m_bRunning = false;
    if (m_bStarted) {
        // An auto-deleting object is destroyed on its own thread, which is detached:
        // it must not wait for itself.
        if (!pthread_equal(m_thread, pthread_self())) pthread_join(m_thread, nullptr);
        m_bStarted = false;
        m_thread = pthread_t();
    }
}

bool UThread::StartThread() {
    // Read before the thread exists: an auto-deleting object may be gone right after.
    const bool autoDelete = m_bAutoDelete;
    // A local handle, because a detached thread may have deleted this object before pthread_create
    // returns to the caller.
    pthread_t handle;
    if (autoDelete) {
        pthread_attr_t attr;
        pthread_attr_init(&attr);
        pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
        int rc = pthread_create(&handle, &attr, &UThread::_UThreadProc, this);
        pthread_attr_destroy(&attr);
        return rc == 0;
    }
    int rc = pthread_create(&handle, nullptr, &UThread::_UThreadProc, this);
    if (rc != 0) return false;
    // The body may already be running here, so it cannot count on m_thread or m_bStarted being
    // set.
    m_thread = handle;
    m_bStarted = true;
    return true;
}

bool UThread::StartThread(void (*fn)(void*), void* userData) {
    UThread* t = new UThread();
    t->m_bAutoDelete = true;
    t->m_callback = fn;
    t->m_userData = userData;
    // On failure no thread exists to free the object, so it is deleted here; after success it must
    // not be touched.
    if (!t->StartThread()) {
        delete t;
        return false;
    }
    return true;
}

void* UThread::_UThreadProc(void* object) {
    UThread* self = static_cast<UThread*>(object);
    const bool autoDelete = self->m_bAutoDelete;
    if (self->m_callback != nullptr)
        self->m_callback(self->m_userData);
    else
        self->_Run();
    if (autoDelete) delete self;
    return nullptr;
}

int UThread::Close() {
    if (!m_bStarted) return 0;
    // Cleared before the join, so that a body polling the flag can finish; the other order could
    // wait forever. A second Close returns 0 without joining again.
    m_bRunning = false;
    int rc = pthread_join(m_thread, nullptr);
    m_bStarted = false;
    m_thread = pthread_t();
    return rc;
}

void UThread::ThreadSleep(int milliseconds) {
    if (milliseconds > 0) usleep(static_cast<useconds_t>(milliseconds) * 1000);
}

void UThread::_Thread_Exit_Handler(int) { pthread_exit(nullptr); }
