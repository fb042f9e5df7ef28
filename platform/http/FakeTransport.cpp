/*
 * Answers exchanges from memory instead of the network. perform() records each one in a slot; the
 * first rule that fits schedules an answer after its delay in frames, and without one the slot
 * stays pending until reply() or fail() is called with its index. Both ways meet in
 * Core::finish(), which marks the slot answered and calls its done once. The core is shared, and
 * delayed tasks hold it weakly, so they lapse when the transport is destroyed.
 */
#include "http/FakeTransport.h"

#include <deque>
#include <mutex>

#include "engine/Director.h"
#include "http/Client.h"

namespace http {

struct FakeTransport::Core {
    // Slots are appended and not removed, even after a cancel, so an index stays valid and equals
    // the record's own index.
    struct Slot {
        Record record;
        Done done;
    };

    std::mutex mutex;
    // on() hands out references to rules, and a deque keeps those valid when more are added at the
    // end; a vector could move them. clearRules() does end them.
    std::deque<Rule> rules;
    std::deque<Slot> slots;
    uint64_t generation = 0;

    // Delivers the outcome of a scheduled or pending exchange unless it was cancelled since.
    // A hand-made answer: only an exchange still pending takes one.
    static bool finishPending(const std::shared_ptr<Core>& core, size_t index, Outcome outcome) {
        uint64_t generation;
        {
            std::lock_guard<std::mutex> lock(core->mutex);
            // A slot that a rule has scheduled is refused here, so a hand-made answer cannot
            // overtake it.
            if (index >= core->slots.size() || core->slots[index].record.state != State::Pending) return false;
            generation = core->generation;
        }
        // The lock is free between the check and this call, so finish() tests generation and state
        // again.
        finish(core, index, std::move(outcome), generation);
        return true;
    }

    static void finish(const std::shared_ptr<Core>& core, size_t index, Outcome outcome, uint64_t generation) {
        Done done;
        {
            std::lock_guard<std::mutex> lock(core->mutex);
            if (core->generation != generation || index >= core->slots.size()) {
                return;
            }
            Slot& slot = core->slots[index];
            if (slot.record.state != State::Pending && slot.record.state != State::Scheduled) {
                return;
            }
            // State and done change under one lock, so a second attempt finds the slot answered
            // and cannot call done twice.
            slot.record.state = State::Answered;
            done = std::move(slot.done);
            slot.done = nullptr;
        }
        if (done) {
            // Called without the lock, so done may use this transport again without blocking
            // itself.
            done(std::move(outcome));
        }
    }

    // Counts frames down on the engine-thread queue: a task queued by a running task runs in
    // the next frame.
    static void countDown(std::weak_ptr<Core> weak, size_t index, Outcome outcome, int frames, uint64_t generation) {
        // A delay of 2 queues a task with 2, which queues one with 1, which finishes at 0 two
        // frames on. A delay of 0 finishes inside perform(), and the client still puts its
        // callback off to the next frame.
        if (frames <= 0) {
            if (auto core = weak.lock()) {
                finish(core, index, std::move(outcome), generation);
            }
            return;
        }
        engine::Director::getInstance()->runOnEngineThread(
            [weak, index, outcome = std::move(outcome), frames, generation]() mutable {
                countDown(weak, index, std::move(outcome), frames - 1, generation);
            });
    }
};

// Returns the rule so that calls can be chained, as in on(...).reply(200, "ok").delayFrames(2).
// The later of reply() and fail() decides the kind of answer; the delay is kept.
FakeTransport::Rule& FakeTransport::Rule::reply(int status_, std::string body_, std::vector<std::string> headers_) {
    failing = false;
    status = status_;
    body = std::move(body_);
    headers = std::move(headers_);
    return *this;
}

FakeTransport::Rule& FakeTransport::Rule::fail(std::string error_) {
    failing = true;
    error = std::move(error_);
    return *this;
}

FakeTransport::Rule& FakeTransport::Rule::delayFrames(int frames) {
    delay = frames > 0 ? frames : 0;
    return *this;
}

FakeTransport::FakeTransport() : m_core(std::make_shared<Core>()) {}

FakeTransport::~FakeTransport() = default;

FakeTransport* FakeTransport::install() {
    auto fake = std::make_unique<FakeTransport>();
    // The client owns the fake; the returned pointer is good until another transport is set or the
    // client is destroyed.
    FakeTransport* raw = fake.get();
    Client::getInstance()->useTransport(std::move(fake));
    return raw;
}

FakeTransport::Rule& FakeTransport::on(Method method, const std::string& urlPrefix) {
    std::lock_guard<std::mutex> lock(m_core->mutex);
    m_core->rules.emplace_back();
    Rule& rule = m_core->rules.back();
    rule.method = method;
    rule.urlPrefix = urlPrefix;
    return rule;
}

void FakeTransport::clearRules() {
    std::lock_guard<std::mutex> lock(m_core->mutex);
    // Exchanges already scheduled are still answered, as each carries its own copy of the outcome.
    m_core->rules.clear();
}

std::vector<FakeTransport::Record> FakeTransport::requests() const {
    std::lock_guard<std::mutex> lock(m_core->mutex);
    std::vector<Record> out;
    out.reserve(m_core->slots.size());
    for (const auto& slot : m_core->slots) {
        out.push_back(slot.record);
    }
    return out;
}

size_t FakeTransport::requestCount() const {
    std::lock_guard<std::mutex> lock(m_core->mutex);
    return m_core->slots.size();
}

FakeTransport::Record FakeTransport::request(size_t index) const {
    std::lock_guard<std::mutex> lock(m_core->mutex);
    if (index >= m_core->slots.size()) {
        // An index out of range gives a default record, not an error.
        return Record{};
    }
    return m_core->slots[index].record;
}

std::vector<size_t> FakeTransport::pending() const {
    std::lock_guard<std::mutex> lock(m_core->mutex);
    std::vector<size_t> out;
    for (const auto& slot : m_core->slots) {
        if (slot.record.state == State::Pending) {
            out.push_back(slot.record.index);
        }
    }
    return out;
}

bool FakeTransport::reply(size_t index, int status, std::string body, std::vector<std::string> headers) {
    Outcome outcome;
    // Set for any status, 404 included; fail() leaves it unset and gives an error text instead.
    outcome.completed = true;
    outcome.status = status;
    outcome.body.assign(body.begin(), body.end());
    outcome.headers = std::move(headers);
    return Core::finishPending(m_core, index, std::move(outcome));
}

bool FakeTransport::fail(size_t index, std::string error) {
    Outcome outcome;
    outcome.error = std::move(error);
    return Core::finishPending(m_core, index, std::move(outcome));
}

void FakeTransport::perform(Exchange exchange, Done done) {
    Record record;
    record.method = exchange.method;
    record.url = exchange.url;
    record.body = std::move(exchange.body);
    record.headers = std::move(exchange.headers);
    record.tag = exchange.tag;
    record.connectTimeout = exchange.connectTimeout;
    record.readTimeout = exchange.readTimeout;
    record.frame = static_cast<uint64_t>(engine::Director::getInstance()->getTotalFrames());

    bool answer = false;
    Outcome outcome;
    int delay = 0;
    size_t index;
    uint64_t generation;
    {
        std::lock_guard<std::mutex> lock(m_core->mutex);
        index = m_core->slots.size();
        record.index = index;
        for (const Rule& rule : m_core->rules) {
            // The method must be equal and the URL must begin with the prefix; a URL shorter than
            // the prefix does not match.
            if (rule.method != record.method || record.url.compare(0, rule.urlPrefix.size(), rule.urlPrefix) != 0) {
                continue;
            }
            answer = true;
            delay = rule.delay;
            if (rule.failing) {
                outcome.error = rule.error;
            } else {
                outcome.completed = true;
                outcome.status = rule.status;
                // Copied and not moved, because one rule can answer many exchanges.
                outcome.body.assign(rule.body.begin(), rule.body.end());
                outcome.headers = rule.headers;
            }
            break;
        }
        record.state = answer ? State::Scheduled : State::Pending;
        m_core->slots.push_back(Core::Slot{std::move(record), std::move(done)});
        // Taken under the same lock as the new slot, so any later cancelAll() makes the scheduled
        // answer out of date.
        generation = m_core->generation;
    }
    // Outside the lock, because with a delay of 0 this reaches finish(), which locks the same
    // mutex.
    if (answer) {
        Core::countDown(m_core, index, std::move(outcome), delay, generation);
    }
}

void FakeTransport::cancelAll() {
    std::lock_guard<std::mutex> lock(m_core->mutex);
    // Disarms the countdowns already queued: they carry the old number, and finish() turns them
    // away. The records stay readable as cancelled.
    ++m_core->generation;
    for (auto& slot : m_core->slots) {
        if (slot.record.state == State::Pending || slot.record.state == State::Scheduled) {
            slot.record.state = State::Cancelled;
            slot.done = nullptr;
        }
    }
}

}  // namespace http
