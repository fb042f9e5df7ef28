/*
 * Advances a list of running counts from a scheduler timer and reports their progress through
 * member-function callbacks. init() schedules step() and takes an extra reference, so an animator
 * lives until destroy() gives that reference back. step() computes each value from the elapsed
 * time, calls back, and removes finished counts only after its loop. Callbacks may add counts or
 * call destroy() while the loop runs; m_bInStep and m_bReleasePending put off the release until
 * the step is done.
 */
#include "foundation/ProgressTimerProc.h"

#include <cfloat>
#include <cmath>

#include "engine/Director.h"

using namespace engine;

ProgressTimerProc::ProgressTimerProc() : m_list(nullptr), m_bPaused(false), m_bInStep(false), m_bReleasePending(false) {}

// Counts still in the list are dropped without their end callback.
ProgressTimerProc::~ProgressTimerProc() {
    if (Director* d = Director::peekInstance()) d->getScheduler()->unschedule(ENGINE_TIMER(ProgressTimerProc::step), this);
    if (m_list != nullptr) {
        for (_ProgressTimerProcData* r : *m_list) delete r;
        delete m_list;
    }
}

ProgressTimerProc* ProgressTimerProc::create() {
    ProgressTimerProc* p = new ProgressTimerProc();
    if (!p->init()) {
        delete p;
        return nullptr;
    }
    p->autorelease();
    return p;
}

bool ProgressTimerProc::init() {
    m_list = new std::vector<_ProgressTimerProcData*>();
    Director::getInstance()->getScheduler()->schedule(ENGINE_TIMER(ProgressTimerProc::step), this, 1.0f / 60.0f,
                                                      REPEAT_FOREVER, 0.0f, false);
    retain();  // lives until destroy()
    return true;
}

// m_bReleasePending also marks the call as done, so a second destroy() cannot release twice. The
// object may be freed by release(), so nothing may touch it afterwards.
void ProgressTimerProc::destroy() {
    if (m_bReleasePending) return;
    m_bPaused = true;
    if (Director* d = Director::peekInstance()) d->getScheduler()->unschedule(ENGINE_TIMER(ProgressTimerProc::step), this);
    if (m_bInStep) {
        m_bReleasePending = true;  // a callback of the running step asked; free after it
        return;
    }
    m_bReleasePending = true;
    release();
}

void ProgressTimerProc::addProgressTimer(float duration, long long from, long long to, Node* node, Ref* endTarget,
                                         SEL_ProgressCallback endCallback, Ref* stepTarget,
                                         SEL_ProgressCallback stepCallback) {
    if (m_list == nullptr) return;
    _ProgressTimerProcData* r = new _ProgressTimerProcData();
    r->elapsed = 0.0f;
    // A zero or negative duration becomes a tiny positive one: it avoids a division by zero, and
    // the count ends on the first step with a normal time delta.
    r->duration = duration > 0.0f ? duration : FLT_EPSILON;
    r->from = from;
    r->to = to;
    r->current = from;
    r->ascending = from < to;
    r->endTarget = endTarget;
    r->endCallback = endCallback;
    r->stepTarget = stepTarget;
    r->stepCallback = stepCallback;
    r->node = node;
    m_list->push_back(r);
}

void ProgressTimerProc::step(float dt) {
    if (m_list == nullptr || m_list->empty() || m_bPaused) return;
    m_bInStep = true;
    // Only the counts present now take part; counts added by a callback start next step.
    const size_t n = m_list->size();
    std::vector<bool> finished(n, false);
    for (size_t i = 0; i < n && !m_bPaused; ++i) {
        // The entry is looked up by index each time because a callback may grow the vector and
        // move its storage; the entry itself stays put on the heap.
        _ProgressTimerProcData* r = (*m_list)[i];
        r->elapsed += dt;
        bool end = false;
        if (r->elapsed >= r->duration) {
            r->current = r->to;
            end = true;
        } else {
            // The value comes from the total elapsed time, so rounding does not add up. From 10 to
            // 0 in 1 s, at 0.25 s q is -2.5, cut to -2, and the value is 8.
            double q = static_cast<double>(r->to - r->from) / static_cast<double>(r->duration) *
                       static_cast<double>(r->elapsed);
            long long v = r->from + static_cast<long long>(std::trunc(q));
            // No callback while the whole number is unchanged. A count with equal ends waits here
            // until its duration is over, then reports its end.
            if (v == r->current) continue;
            r->current = v;
            if ((r->ascending && v >= r->to) || (!r->ascending && v <= r->to)) {
                r->current = r->to;
                end = true;
            } else if (r->stepTarget != nullptr && r->stepCallback != nullptr) {
                (r->stepTarget->*(r->stepCallback))(r->node, &r->current);
            }
        }
        if (end) {
            finished[i] = true;
            if (r->endTarget != nullptr && r->endCallback != nullptr)
                (r->endTarget->*(r->endCallback))(r->node, &r->current);
        }
    }
    std::vector<_ProgressTimerProcData*> kept;
    kept.reserve(m_list->size());
    for (size_t i = 0; i < m_list->size(); ++i) {
        // Indexes from n on were added during this step and have no entry in finished, so they are
        // kept.
        if (i < n && finished[i])
            delete (*m_list)[i];
        else
            kept.push_back((*m_list)[i]);
    }
    m_list->swap(kept);
    m_bInStep = false;
    if (m_bReleasePending) release();  // destroy() came from a callback; nothing may follow
}
