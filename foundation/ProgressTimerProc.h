// Counts 64-bit values from a start to an end value over a duration on its own
// 1/60 s timer, reporting each new intermediate value and the final one.
#pragma once

#include <vector>

#include "engine/Node.h"
#include "engine/Ref.h"

// Callback form: (node passed to addProgressTimer, pointer to the current long long value).
typedef void (engine::Ref::*SEL_ProgressCallback)(engine::Node* node, void* value);
#define progress_selector(method) static_cast<SEL_ProgressCallback>(&method)

struct _ProgressTimerProcData {
    float elapsed;
    float duration;
    long long from;
    long long to;
    long long current;
    bool ascending;
    engine::Ref* endTarget;
    SEL_ProgressCallback endCallback;
    engine::Ref* stepTarget;
    SEL_ProgressCallback stepCallback;
    engine::Node* node;
};

class ProgressTimerProc : public engine::Ref {
public:
    static ProgressTimerProc* create();
    virtual bool init();
    // Stops, unschedules and releases the animator (deferred to the end of a running step).
    void destroy();

    void addProgressTimer(float duration, long long from, long long to, engine::Node* node,
                          engine::Ref* endTarget, SEL_ProgressCallback endCallback, engine::Ref* stepTarget,
                          SEL_ProgressCallback stepCallback);

    virtual void step(float dt);

    ~ProgressTimerProc() override;

    // Running counts, in the order added; owned.
    std::vector<_ProgressTimerProcData*>* m_list;
    // While set, no count advances; destroy sets it for good.
    bool m_bPaused;

protected:
    ProgressTimerProc();

private:
    bool m_bInStep;
    bool m_bReleasePending;
};
