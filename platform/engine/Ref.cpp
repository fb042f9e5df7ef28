/*
 * Counts references, deletes an object when its last one is released, and runs the autorelease
 * pool. The pool is a vector behind a mutex, and each non-null entry stands for one release owed
 * at the next drain. The live count follows constructors and destructors.
 */
#include "engine/Ref.h"

#include <atomic>
#include <mutex>

#include "engine/Log.h"

namespace engine {

namespace detail {
// Set by the scheduler: drops entries whose target is being destroyed.
void (*refDestroyedHook)(Ref*) = nullptr;
}  // namespace detail

namespace {
std::atomic<long> g_live{0};
std::mutex g_poolMutex;
std::vector<Ref*> g_pool;
}  // namespace

Ref::Ref() { g_live.fetch_add(1, std::memory_order_relaxed); }

Ref::~Ref() {
    g_live.fetch_sub(1, std::memory_order_relaxed);
    if (detail::refDestroyedHook) detail::refDestroyedHook(this);
    std::lock_guard<std::mutex> lock(g_poolMutex);
    bool inPool = false;
    for (auto& p : g_pool) {
        if (p == this) {
            // The slot is nulled, not erased; drainAll and pendingCount skip nulls, so the dead
            // object is not released again.
            p = nullptr;
            inPool = true;
        }
    }
    if (inPool) diag("ref", "object destroyed while still in the autorelease pool");
}

void Ref::retain() { ++_refCount; }

void Ref::release() {
    if (_refCount == 0) {
        diag("ref", "release of an object with no reference left");
        return;
    }
    if (--_refCount == 0) delete this;
}

Ref* Ref::autorelease() {
    // No retain here: the caller's reference passes to the pool.
    AutoreleasePool::add(this);
    return this;
}

long Ref::liveCount() { return g_live.load(std::memory_order_relaxed); }

void AutoreleasePool::add(Ref* object) {
    if (!object) return;
    std::lock_guard<std::mutex> lock(g_poolMutex);
    g_pool.push_back(object);
}

void AutoreleasePool::drainAll() {
    // Repeats until the pool is empty, since a release can run destructors that add more objects.
    for (;;) {
        std::vector<Ref*> batch;
        {
            // The lock covers only the swap. Releasing under it would deadlock, because the Ref
            // destructor takes the same non-recursive mutex.
            std::lock_guard<std::mutex> lock(g_poolMutex);
            if (g_pool.empty()) return;
            batch.swap(g_pool);
        }
        for (size_t i = 0; i < batch.size(); ++i) {
            Ref* o = batch[i];
            if (!o) continue;
            // Later slots may point at an object this release destroys; the destructor
            // only clears the shared pool, so clear duplicates here as well.
            unsigned count = o->getReferenceCount();
            if (count == 1) {
                for (size_t j = i + 1; j < batch.size(); ++j)
                    if (batch[j] == o) batch[j] = nullptr;
            }
            o->release();
        }
    }
}

size_t AutoreleasePool::pendingCount() {
    std::lock_guard<std::mutex> lock(g_poolMutex);
    size_t n = 0;
    for (Ref* p : g_pool)
        if (p) ++n;
    return n;
}

bool AutoreleasePool::contains(const Ref* object) {
    std::lock_guard<std::mutex> lock(g_poolMutex);
    for (Ref* p : g_pool)
        if (p == object) return true;
    return false;
}

}  // namespace engine
