/*
 * Creates textures and shares them through a cache keyed by resolved file path, loading either at
 * once or asynchronously. Asynchronous requests wait for a manual call, run as an engine-thread
 * task, or go to a worker that reads and decodes while the engine thread builds the textures. Jobs
 * travel through _work and results return through _inbox, both guarded by _workMutex together with
 * _stop; the rest of the cache is used on the engine thread only. Queued tasks carry the cache's
 * serial number, so a task that outlives its cache does nothing.
 */
#include "engine/Texture.h"

#include <atomic>
#include <cstdio>
#include <memory>

#include "engine/Director.h"
#include "engine/FileService.h"
#include "engine/Image.h"
#include "engine/Log.h"

namespace engine {

namespace {

std::atomic<PixelFormat> g_defaultFormat{PixelFormat::RGBA8888};
// Each cache takes the next number, so a task can tell its own cache from a later one, even if the
// new one were to sit at the same address.
std::atomic<uint64_t> g_nextSerial{1};

// Engine-thread only (the cache belongs to the engine thread).
TextureCache* g_cache = nullptr;


}  // namespace

// ---- Texture ----

Texture* Texture::createWithImage(Image* image, const std::string& path) {
    if (!image || image->getWidth() <= 0 || image->getHeight() <= 0) return nullptr;
    auto* t = new Texture();
    t->_width = image->getWidth();
    t->_height = image->getHeight();
    t->_format = g_defaultFormat.load();
    t->_pixels = image->getPixels();
    t->_path = path.empty() ? image->getFilePath() : path;
    t->autorelease();
    return t;
}

Texture* Texture::createWithPixels(int width, int height, std::vector<uint8_t> pixels, const std::string& path) {
    if (width <= 0 || height <= 0) return nullptr;
    // Pixel data may be left out, but when present it must be four bytes per pixel: 2x3 needs 24.
    // The factors are widened before multiplying, so large sizes do not overflow int.
    if (!pixels.empty() && pixels.size() != size_t(width) * size_t(height) * 4) return nullptr;
    auto* t = new Texture();
    t->_width = width;
    t->_height = height;
    t->_format = g_defaultFormat.load();
    t->_pixels = std::move(pixels);
    t->_path = path;
    t->autorelease();
    return t;
}

Texture* Texture::createEmpty(int width, int height) {
    if (width <= 0 || height <= 0) return nullptr;
    auto* t = new Texture();
    t->_width = width;
    t->_height = height;
    t->_format = g_defaultFormat.load();
    t->autorelease();
    return t;
}

void Texture::setDefaultPixelFormat(PixelFormat format) {
    // A fresh engine starts from the default format again, like a new process.
    static bool hooked = false;
    if (!hooked) {
        hooked = true;
        registerResetHook([] { g_defaultFormat = PixelFormat::RGBA8888; });
    }
    g_defaultFormat = format;
}
PixelFormat Texture::getDefaultPixelFormat() { return g_defaultFormat.load(); }

// ---- TextureCache ----

TextureCache* Director::getTextureCache() const { return TextureCache::getInstance(); }

TextureCache* TextureCache::getInstance() {
    static bool hooked = false;
    if (!hooked) {
        hooked = true;
        registerResetHook([] { TextureCache::resetForTests(); });
        registerPurgeHook([] {
            if (g_cache) g_cache->removeAllTextures();
        });
    }
    if (!g_cache) g_cache = new TextureCache();
    return g_cache;
}

void TextureCache::resetForTests() {
    // Deleting the cache stops and joins the worker. Tasks still queued on the engine thread then
    // find a null pointer or another serial and return.
    delete g_cache;
    g_cache = nullptr;
}

TextureCache::TextureCache() : _serial(g_nextSerial.fetch_add(1)) {}

// The worker uses the mutex and queues of this object, so it has to be joined before they are
// destroyed.
TextureCache::~TextureCache() { stopWorker(); }

std::string TextureCache::keyFor(const std::string& path) const {
    std::string full = FileService::getInstance()->fullPath(path);
    // A path that cannot be resolved is used as it stands, so lookups and removals still have a
    // key to try.
    return full.empty() ? path : full;
}

Texture* TextureCache::addImage(const std::string& path) {
    std::string full = FileService::getInstance()->fullPath(path);
    if (full.empty()) {
        diag("file", "image not found: %s", path.c_str());
        return nullptr;
    }
    // The key is the resolved path, so different spellings of one file share a single texture.
    if (Texture* t = _textures.at(full)) return t;
    Image image;
    if (!image.initWithFile(full)) {
        diag("image", "image not decodable: %s", full.c_str());
        return nullptr;
    }
    Texture* t = Texture::createWithImage(&image, full);
    if (!t) return nullptr;
    _textures.insert(full, t);
    return t;
}

// Loads synchronously, or takes the cached texture, and calls back with null on failure. The
// callback may alter the queues, so the request passed in must not be an element of one.
void TextureCache::finish(const Request& r) {
    Texture* t = addImage(r.path);
    if (r.done) r.done(t);
}

void TextureCache::addImageAsync(const std::string& path, std::function<void(Texture*)> done) {
    Request r{path, std::move(done)};
    switch (_mode) {
        case AsyncMode::Manual: _manual.push_back(std::move(r)); break;
        case AsyncMode::NextFrame: {
            uint64_t serial = _serial;
            Director::getInstance()->runOnEngineThread([serial, r]() {
                // The cache may be gone when the task runs, so the task captures the serial
                // instead of this and checks it before touching the cache.
                if (g_cache && g_cache->_serial == serial) g_cache->finish(r);
            });
            break;
        }
        case AsyncMode::Threaded: {
            startWorker();
            uint64_t id = _nextId++;
            // Resolved here because the worker must not call the file service.
            std::string full = FileService::getInstance()->fullPath(path);
            // _inFlight holds the callbacks on the engine thread, while the worker gets just the
            // id and the path. Both queues are filled in the same order, which pump relies on to
            // match results to requests.
            _inFlight.push_back(InFlight{id, std::move(r), full});
            {
                std::lock_guard<std::mutex> lock(_workMutex);
                _work.emplace_back(id, full);  // "" when missing: fails in order with the rest
            }
            _workCv.notify_one();
            ensurePump();
            break;
        }
    }
}

Texture* TextureCache::getTextureForKey(const std::string& path) const {
    // A key that is already a full path is found without asking the file service; other spellings
    // are resolved and tried again.
    Texture* t = _textures.at(path);
    return t ? t : _textures.at(keyFor(path));
}

void TextureCache::removeTexture(Texture* texture) {
    if (!texture) return;
    for (auto it = _textures.begin(); it != _textures.end(); ++it) {
        if (it->second == texture) {
            _textures.erase(it);
            return;
        }
    }
}

void TextureCache::removeTextureForKey(const std::string& path) {
    if (_textures.erase(path) == 0) _textures.erase(keyFor(path));
}

void TextureCache::removeUnusedTextures() {
    for (auto it = _textures.begin(); it != _textures.end();) {
        // One reference means that only the cache holds the texture. Sprites and frames that use
        // it retain it and so keep it here.
        if (it->second->getReferenceCount() == 1)
            it = _textures.erase(it);
        else
            ++it;
    }
}

void TextureCache::removeAllTextures() { _textures.clear(); }

void TextureCache::setAsyncMode(AsyncMode mode) {
    if (mode == _mode) return;
    // Set before the waiting requests are sent again, since addImageAsync picks the route by
    // _mode.
    _mode = mode;
    // Requests waiting for a manual completion now go the new way, in their order.
    if (mode != AsyncMode::Manual && !_manual.empty()) {
        std::deque<Request> waiting;
        waiting.swap(_manual);
        for (auto& r : waiting) addImageAsync(r.path, std::move(r.done));
    }
}

int TextureCache::completeAsync(int n) {
    int count = 0;
    // A negative n empties the queue, including requests that callbacks add on the way, because
    // the queue is looked at afresh each round. With three waiting and n = 2, two finish and one
    // stays.
    while (!_manual.empty() && (n < 0 || count < n)) {
        Request r = std::move(_manual.front());
        // Taken off before finish runs, so a callback that queues or completes requests sees a
        // consistent queue.
        _manual.pop_front();
        finish(r);
        ++count;
    }
    return count;
}

bool TextureCache::completeAsyncAt(size_t index) {
    if (index >= _manual.size()) return false;
    Request r = std::move(_manual[index]);
    _manual.erase(_manual.begin() + static_cast<long>(index));
    finish(r);
    return true;
}

std::vector<std::string> TextureCache::pendingAsyncPaths() const {
    std::vector<std::string> out;
    for (const auto& r : _manual) out.push_back(r.path);
    return out;
}

void TextureCache::startWorker() {
    if (_worker.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(_workMutex);
        // Cleared before the thread starts; a leftover true would make the worker return at once.
        _stop = false;
    }
    _worker = std::thread([this] { workerLoop(); });
}

void TextureCache::stopWorker() {
    {
        std::lock_guard<std::mutex> lock(_workMutex);
        // Set under the lock so that the worker cannot miss it between testing its condition and
        // going to sleep. Jobs not yet started are dropped, but one being decoded finishes before
        // the join returns.
        _stop = true;
        _work.clear();
    }
    _workCv.notify_all();
    if (_worker.joinable()) _worker.join();
}

void TextureCache::workerLoop() {
    for (;;) {
        std::pair<uint64_t, std::string> job;
        {
            std::unique_lock<std::mutex> lock(_workMutex);
            _workCv.wait(lock, [this] { return _stop || !_work.empty(); });
            if (_stop) return;
            job = std::move(_work.front());
            _work.pop_front();
        }
        // Plain file reading and decoding only: no engine state on this thread.
        std::shared_ptr<DecodedImage> image;
        // A missing file still posts a result, an empty one, so that its request fails in its turn
        // and the order holds.
        if (!job.second.empty()) {
            std::vector<uint8_t> bytes;
            if (std::FILE* f = std::fopen(job.second.c_str(), "rb")) {
                uint8_t buf[16384];
                size_t n;
                while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
                std::fclose(f);
            }
            image = std::make_shared<DecodedImage>();
            if (!Image::decode(bytes.data(), bytes.size(), *image)) image.reset();
        }
        // Reading and decoding are done without the lock, so the engine thread is not held up by a
        // slow image.
        std::lock_guard<std::mutex> lock(_workMutex);
        _inbox.emplace_back(job.first, std::move(image));
    }
}

// Engine thread: one pump task per frame while threaded loads are out.
void TextureCache::ensurePump() {
    if (_pumpQueued) return;
    _pumpQueued = true;
    uint64_t serial = _serial;
    Director::getInstance()->runOnEngineThread([serial] {
        if (g_cache && g_cache->_serial == serial) g_cache->pump();
    });
}

void TextureCache::pump() {
    // Cleared first, so that the ensurePump call at the end, or a callback starting a new load,
    // can queue the next pump.
    _pumpQueued = false;
    std::deque<std::pair<uint64_t, std::shared_ptr<DecodedImage>>> batch;
    {
        std::lock_guard<std::mutex> lock(_workMutex);
        // Swapping keeps the lock short, and the callbacks below run without it.
        batch.swap(_inbox);
    }
    // Kept in a local because a callback may delete this object, after which members cannot be
    // read.
    uint64_t serial = _serial;
    for (auto& item : batch) {
        // The worker is first in, first out: results come in request order.
        if (_inFlight.empty() || _inFlight.front().id != item.first) continue;
        // Request and path are taken out before the pop, which destroys the entry; the callback
        // may also add new entries.
        Request r = std::move(_inFlight.front().request);
        const std::string full = _inFlight.front().fullPath;
        _inFlight.pop_front();
        Texture* t = nullptr;
        if (item.second) {
            // The file may have been loaded since the request was made. If it was asked for twice,
            // the first result inserts the texture and the second finds it here and discards its
            // own pixels.
            t = _textures.at(full);
            if (!t) {
                DecodedImage& d = *item.second;
                t = Texture::createWithPixels(d.width, d.height, std::move(d.pixels), full);
                if (t) _textures.insert(full, t);
            }
        }
        if (!t) diag("image", "async image load failed: %s", r.path.c_str());
        if (r.done) r.done(t);
        if (!g_cache || g_cache->_serial != serial) return;  // a callback reset the cache
    }
    // Pumping goes on as long as loads are out and stops by itself when the last one is delivered.
    if (!_inFlight.empty()) ensurePump();
}

}  // namespace engine
