/*
 * Sends HTTP requests for the engine thread and brings their outcomes back to it. send() retains
 * the request under a fresh id, checks its host and gives a copy of its data to the transport. An
 * outcome that arrives on the engine thread is posted to the director, one from another thread
 * waits in the inbox until pump() collects it, and both ways end in deliver(), which skips ids
 * that are no longer pending. Queued tasks hold the client's serial instead of a pointer and look
 * the client up again, so they do nothing once it is gone.
 */
#include "http/Client.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <deque>
#include <thread>

#include "engine/Director.h"
#include "engine/Log.h"

namespace http {
namespace {

std::mutex g_instanceMutex;
std::atomic<Client*> g_instance{nullptr};
std::atomic<uint64_t> g_nextId{1};
// Tells clients apart where a pointer could not: a new client may be allocated at the address of a
// deleted one.
std::atomic<uint64_t> g_nextSerial{1};

std::string lower(std::string text) {
    // Going through unsigned char matters because tolower is undefined for negative char values.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Four decimal parts of 0 to 255, the first 127.
bool isLoopbackIPv4(const std::string& host) {
    int parts[4];
    size_t pos = 0;
    for (int i = 0; i < 4; ++i) {
        if (pos >= host.size() || !std::isdigit(static_cast<unsigned char>(host[pos]))) {
            return false;
        }
        int value = 0;
        size_t digits = 0;
        while (pos < host.size() && std::isdigit(static_cast<unsigned char>(host[pos]))) {
            value = value * 10 + (host[pos] - '0');
            ++pos;
            // Stopping at the fourth digit keeps value at 999 or less, so it cannot overflow.
            if (++digits > 3) return false;
        }
        if (value > 255) return false;
        parts[i] = value;
        if (i < 3) {
            if (pos >= host.size() || host[pos] != '.') return false;
            ++pos;
        }
    }
    return pos == host.size() && parts[0] == 127;
}

bool isLoopbackHost(const std::string& host) {
    // libcurl returns an IPv6 host with its brackets, hence the bracketed form.
    if (host == "localhost" || host == "::1" || host == "[::1]") {
        return true;
    }
    return isLoopbackIPv4(host);
}

// Splits with libcurl's own parser, the one the transfer uses, so that the checked host is the
// host connected to.
bool urlHostAndScheme(const std::string& url, std::string& scheme, std::string& host) {
    CURLU* handle = curl_url();
    if (handle == nullptr) return false;
    bool ok = false;
    if (curl_url_set(handle, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
        char* s = nullptr;
        char* h = nullptr;
        if (curl_url_get(handle, CURLUPART_SCHEME, &s, 0) == CURLUE_OK &&
            curl_url_get(handle, CURLUPART_HOST, &h, 0) == CURLUE_OK && s != nullptr && h != nullptr) {
            scheme = lower(s);
            host = lower(h);
            ok = !host.empty();
        }
        // Freed on both outcomes, since the scheme may have been allocated even when reading the
        // host failed.
        curl_free(s);
        curl_free(h);
    }
    curl_url_cleanup(handle);
    return ok;
}

}  // namespace

// Shared with the transport's completion callbacks, which hold it weakly: a completion that
// arrives after the client's end finds no inbox and is dropped. The thread id is that of the
// latest send().
struct Client::Inbox {
    std::mutex mutex;
    std::deque<std::pair<uint64_t, Outcome>> items;
    std::atomic<std::thread::id> engineThread;
};

Client* Client::getInstance() {
    std::lock_guard<std::mutex> lock(g_instanceMutex);
    Client* client = g_instance.load();
    if (client == nullptr) {
        // The static makes the hooks register once per process, however many clients come and go;
        // they look up the current instance when they run.
        static const bool hooksRegistered = [] {
            engine::registerResetHook([] { Client::destroyInstance(); });
            // Director end: pending requests are never called back.
            engine::registerPurgeHook([] {
                if (Client* c = g_instance.load()) c->cancelPending();
            });
            return true;
        }();
        (void)hooksRegistered;
        client = new Client();
        g_instance.store(client);
    }
    return client;
}

void Client::destroyInstance() {
    Client* client;
    {
        std::lock_guard<std::mutex> lock(g_instanceMutex);
        // The pointer is cleared before the shutdown, so tasks still queued find no client. The
        // lock is released first because shutdown() may wait for a worker.
        client = g_instance.exchange(nullptr);
    }
    if (client != nullptr) {
        client->shutdown();
        delete client;
    }
}

Client::Client()
    : m_serial(g_nextSerial.fetch_add(1)), m_transport(makeCurlTransport()), m_inbox(std::make_shared<Inbox>()) {}

Client::~Client() {
    cancelPending();
    m_transport.reset();
}

void Client::setConnectTimeout(int seconds) {
    m_connectTimeout = std::max(0, seconds);
}

void Client::setReadTimeout(int seconds) {
    m_readTimeout = std::max(0, seconds);
}

void Client::setAllowedHosts(std::vector<std::string> hosts) {
    m_allowedHosts.clear();
    for (std::string& host : hosts) {
        if (!host.empty()) m_allowedHosts.push_back(lower(std::move(host)));
    }
}

std::vector<std::string> Client::getAllowedHosts() const {
    return m_allowedHosts;
}

bool Client::isUrlAllowed(const std::string& url) const {
    std::string scheme;
    std::string host;
    if (!urlHostAndScheme(url, scheme, host)) return false;
    if (scheme != "http" && scheme != "https") return false;
    if (isLoopbackHost(host)) return true;
    return std::find(m_allowedHosts.begin(), m_allowedHosts.end(), host) != m_allowedHosts.end();
}

void Client::useTransport(std::unique_ptr<Transport> transport) {
    // The old transport must be silenced while it still exists; afterwards a null argument brings
    // back the libcurl one.
    cancelPending();
    m_transport = transport ? std::move(transport) : makeCurlTransport();
}

void Client::send(Request* request) {
    if (request == nullptr) return;
    request->retain();
    const uint64_t id = g_nextId.fetch_add(1);
    // Registered before perform(), which may complete from another thread before it even returns.
    m_pending[id] = request;

    m_inbox->engineThread.store(std::this_thread::get_id());

    if (!isUrlAllowed(request->getUrl())) {
        Outcome refused;
        refused.error = "host not allowed";
        // A refusal takes the same delayed path as a reply, so the callback does not run inside
        // send() and the transport does not see the request.
        postDelivery(id, std::move(refused));
        return;
    }

    Exchange exchange;
    exchange.method = request->getMethod();
    exchange.url = request->getUrl();
    exchange.body = request->getBody();
    exchange.headers = request->getHeaders();
    exchange.tag = request->getTag();
    exchange.connectTimeout = m_connectTimeout;
    exchange.readTimeout = m_readTimeout;
    const uint64_t serial = m_serial;
    std::weak_ptr<Inbox> weakInbox = m_inbox;
    // Captures no pointer to the client, since this may run on a worker thread after the client
    // was deleted. Other threads touch just the inbox.
    m_transport->perform(std::move(exchange), [serial, weakInbox, id](Outcome outcome) {
        auto inbox = weakInbox.lock();
        if (!inbox) return;
        if (std::this_thread::get_id() == inbox->engineThread.load()) {
            Client* client = g_instance.load();
            if (client != nullptr && client->m_serial == serial) client->postDelivery(id, std::move(outcome));
            return;
        }
        std::lock_guard<std::mutex> lock(inbox->mutex);
        inbox->items.emplace_back(id, std::move(outcome));
    });
    ensurePump();
}

// Engine thread: the callback runs at the start of the next frame.
void Client::postDelivery(uint64_t id, Outcome outcome) {
    const uint64_t serial = m_serial;
    engine::Director::getInstance()->runOnEngineThread([serial, id, outcome = std::move(outcome)]() mutable {
        Client* client = g_instance.load();
        if (client != nullptr && client->m_serial == serial) client->deliver(id, std::move(outcome));
    });
}

// Engine thread: one pump task per frame while requests are out.
void Client::ensurePump() {
    engine::Director* director = engine::Director::getInstance();
    // A flag set for another director says nothing about this one's queue, so a new task is queued
    // then.
    if (m_pumpQueued && m_pumpDirector == director) return;
    m_pumpQueued = true;
    m_pumpDirector = director;
    const uint64_t serial = m_serial;
    director->runOnEngineThread([serial] {
        Client* client = g_instance.load();
        if (client != nullptr && client->m_serial == serial) client->pump();
    });
}

void Client::pump() {
    // Cleared first, or the ensurePump() at the end would see a task as still queued and the
    // pumping would stop.
    m_pumpQueued = false;
    std::deque<std::pair<uint64_t, Outcome>> batch;
    {
        std::lock_guard<std::mutex> lock(m_inbox->mutex);
        // Taking the whole batch frees the lock before callbacks run; one that leads to
        // cancelPending() would otherwise lock the same mutex again.
        batch.swap(m_inbox->items);
    }
    const uint64_t serial = m_serial;
    while (!batch.empty()) {
        auto item = std::move(batch.front());
        batch.pop_front();
        deliver(item.first, std::move(item.second));
        Client* client = g_instance.load();
        // Compares with the local copy of the serial, because the members may no longer exist.
        // What is left of the batch needs no release: cancelling already released those requests.
        if (client == nullptr || client->m_serial != serial) return;  // a callback destroyed the client
    }
    if (!m_pending.empty()) ensurePump();
}

void Client::deliver(uint64_t id, Outcome outcome) {
    auto it = m_pending.find(id);
    if (it == m_pending.end()) {
        return;  // cancelled
    }
    Request* request = it->second;
    // Removed before the callback, so a cancel from within it cannot release this request a second
    // time.
    m_pending.erase(it);

    auto* response = new Response(request, std::move(outcome));
    request->release();  // the response holds it now
    const Request::Callback callback = request->getCallback();
    if (callback) {
        callback(this, response);
    }
    // A callback that wants to keep the response has to retain it. Only locals are used after the
    // callback, which may have destroyed the client.
    response->release();
}

void Client::cancelPending() {
    // The transport goes first: after cancelAll() no completion can enter the inbox behind the
    // clearing below.
    if (m_transport) {
        m_transport->cancelAll();
    }
    {
        std::lock_guard<std::mutex> lock(m_inbox->mutex);
        m_inbox->items.clear();
    }
    std::map<uint64_t, Request*> pending;
    // The map is emptied before the releases, so code they set off finds nothing pending.
    pending.swap(m_pending);
    for (auto& entry : pending) {
        entry.second->release();
    }
}

void Client::shutdown() {
    cancelPending();
    if (m_transport) {
        m_transport->stop();
    }
}

size_t Client::pendingCount() const {
    return m_pending.size();
}

}  // namespace http
