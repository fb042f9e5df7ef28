// libcurl transport: one worker thread performs the exchanges in the order they were given.
// Redirects are not followed and no proxy or cookie store is used, so an exchange reaches
// exactly the host the client checked.

#include <curl/curl.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "http/Transport.h"

namespace http {
namespace {

void initCurlOnce() {
    static std::once_flag once;
    // libcurl's global setup has to come before its other calls; call_once also makes a second
    // thread wait until it is finished.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// What the libcurl callbacks get as their user pointer: the outcome being filled and the means to
// notice a cancel.
struct Transfer {
    Outcome outcome;
    const std::atomic<uint64_t>* generation = nullptr;
    uint64_t myGeneration = 0;
};

size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const size_t n = size * count;
    transfer->outcome.body.insert(transfer->outcome.body.end(), data, data + n);
    // Any other count than the one received would make libcurl abort the transfer. The body may
    // come in many pieces, each appended to the last.
    return n;
}

size_t onHeader(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const size_t n = size * count;
    // The data is not null-terminated, so its length has to come from n.
    std::string line(data, n);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) {
        line.pop_back();
    }
    if (line.compare(0, 5, "HTTP/") == 0) {
        // A new status line (after an interim reply): only the final reply's headers count.
        transfer->outcome.headers.clear();
    } else if (!line.empty()) {
        transfer->outcome.headers.push_back(std::move(line));
    }
    return n;
}

// Called by libcurl about once a second and on progress; a non-zero answer aborts.
int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* transfer = static_cast<Transfer*>(user);
    // A job started at generation 4 is aborted once cancelAll() or stop() has raised the counter
    // to 5.
    return transfer->generation->load() != transfer->myGeneration ? 1 : 0;
}

// The queue and both flags are guarded by m_mutex, and the worker starts with the first job.
// Raising m_generation cancels: a running transfer sees it through onProgress(), and run() then
// drops the outcome without calling done.
class CurlTransport : public Transport {
public:
    CurlTransport() { initCurlOnce(); }

    // A std::thread that is still joinable when destroyed ends the program, and the worker uses
    // this object's members.
    ~CurlTransport() override { stop(); }

    void stop() override {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_stopping = true;
            m_queue.clear();
            m_generation.fetch_add(1);
        }
        m_wake.notify_all();
        if (m_worker.joinable()) {
            // Joined without the lock, which the worker needs to finish its job and see
            // m_stopping.
            m_worker.join();
        }
        std::unique_lock<std::mutex> lock(m_mutex);
        // Lets a later perform() start a new worker, which would otherwise return at once.
        m_stopping = false;
    }

    void perform(Exchange exchange, Done done) override {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_queue.push_back(Job{std::move(exchange), std::move(done)});
        // True for the first job and for the first one after stop(). The new thread waits for the
        // mutex until this method lets go of it.
        if (!m_worker.joinable()) {
            m_worker = std::thread([this] { run(); });
        }
        m_wake.notify_all();
    }

    void cancelAll() override {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_queue.clear();
        m_generation.fetch_add(1);
        // Blocks until the running transfer has noticed the new generation, which can take about a
        // second.
        m_idle.wait(lock, [this] { return !m_busy; });
    }

private:
    struct Job {
        Exchange exchange;
        Done done;
    };

    void run() {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            if (m_stopping) {
                return;
            }
            Job job = std::move(m_queue.front());
            m_queue.pop_front();
            m_busy = true;
            // Read under the same lock as the removal from the queue, so a cancel after this point
            // is sure to show as a difference.
            const uint64_t generation = m_generation.load();
            // Released during the transfer so that perform() can add jobs and cancelAll() can
            // raise the generation meanwhile.
            lock.unlock();

            Outcome outcome = exchange(job.exchange, generation);

            lock.lock();
            m_busy = false;
            // Under the lock, so that cancelAll() never returns while a done is still due.
            if (m_generation.load() == generation && job.done) {
                // Runs with m_mutex held, so done must not call perform(), cancelAll() or stop()
                // on this thread; the client's done merely puts the outcome in its inbox.
                job.done(std::move(outcome));
            }
            m_idle.notify_all();
        }
    }

    Outcome exchange(const Exchange& ex, uint64_t generation) {
        Transfer transfer;
        transfer.generation = &m_generation;
        transfer.myGeneration = generation;

        CURL* curl = curl_easy_init();
        CURLU* url = curl_url();
        if (curl == nullptr || url == nullptr) {
            if (url != nullptr) curl_url_cleanup(url);
            if (curl != nullptr) curl_easy_cleanup(curl);
            transfer.outcome.error = "transport unavailable";
            return transfer.outcome;
        }
        if (curl_url_set(url, CURLUPART_URL, ex.url.c_str(), 0) != CURLUE_OK) {
            curl_url_cleanup(url);
            curl_easy_cleanup(curl);
            transfer.outcome.error = "bad url";
            return transfer.outcome;
        }

        char errorBuffer[CURL_ERROR_SIZE];
        // Emptied so that the end of this method can tell whether libcurl wrote a message or its
        // general text for the code is needed.
        errorBuffer[0] = '\0';
        // libcurl keeps using this handle and the error buffer, so both must outlive the transfer.
        curl_easy_setopt(curl, CURLOPT_CURLU, url);
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
        // Without this libcurl may use signals for time-outs, which does not suit a worker thread.
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(curl, CURLOPT_PROXY, "");
        // The star matches every host, so proxy variables in the environment have no effect.
        curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
        // Zero selects libcurl's own default connect time-out, not an unlimited wait.
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(ex.connectTimeout > 0 ? ex.connectTimeout : 0));
        if (ex.readTimeout > 0) {
            // Read time-out: the exchange fails when less than one byte a second arrives for
            // that many seconds.
            curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
            curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(ex.readTimeout));
        }
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBody);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
        curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, onHeader);
        curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
        // libcurl skips the progress callback unless this is 0, and cancelling depends on that
        // callback.
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);

        curl_slist* headers = nullptr;
        for (const std::string& line : ex.headers) {
            headers = curl_slist_append(headers, line.c_str());
        }
        // No "Expect: 100-continue" round: the body goes out with the request.
        headers = curl_slist_append(headers, "Expect:");
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);

        const bool hasBody = ex.method != Method::GET;
        if (hasBody) {
            // The explicit size lets a body contain zero bytes. The data is not copied, so ex.body
            // has to stay unchanged until the transfer ends.
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(ex.body.size()));
            curl_easy_setopt(curl, CURLOPT_POSTFIELDS, ex.body.empty() ? "" : ex.body.data());
        }
        switch (ex.method) {
        case Method::GET: curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L); break;
        // Setting the post fields already made this a POST. For PUT and DELETE the custom request
        // replaces just the method word, and the body is sent the same way.
        case Method::POST: break;
        case Method::PUT: curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "PUT"); break;
        case Method::DELETE: curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "DELETE"); break;
        }

        const CURLcode code = curl_easy_perform(curl);
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        transfer.outcome.status = static_cast<int>(status);
        // Means the exchange ran to its end, not that the server agreed: a 404 is completed, while
        // a 200 cut off midway keeps its status with completed false.
        transfer.outcome.completed = code == CURLE_OK;
        if (code != CURLE_OK) {
            transfer.outcome.error = errorBuffer[0] != '\0' ? errorBuffer : curl_easy_strerror(code);
        }

        // The easy handle goes first because it still refers to the header list and the URL
        // handle.
        curl_easy_cleanup(curl);
        curl_slist_free_all(headers);
        curl_url_cleanup(url);
        return transfer.outcome;
    }

    std::mutex m_mutex;
    // m_wake tells the worker about jobs or a stop; m_idle tells cancelAll() that a job has ended.
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<Job> m_queue;
    std::thread m_worker;
    // Atomic because onProgress() reads it during a transfer without the mutex.
    std::atomic<uint64_t> m_generation{0};
    bool m_busy = false;
    bool m_stopping = false;
};

}  // namespace

std::unique_ptr<Transport> makeCurlTransport() {
    return std::make_unique<CurlTransport>();
}

}  // namespace http
