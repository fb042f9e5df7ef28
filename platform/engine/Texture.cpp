#include "engine/Texture.h"

#include <atomic>
#include <memory>

#include "engine/Director.h"
#include "engine/FileService.h"
#include "engine/Image.h"
#include "engine/Log.h"

namespace engine {

namespace {

std::atomic<PixelFormat> g_defaultFormat{PixelFormat::RGBA8888};
std::atomic<uint64_t> g_nextSerial{1};

// Engine-thread only (the cache belongs to the engine thread).
TextureCache* g_cache = nullptr;

TextureCache* cacheWithSerial(uint64_t serial, uint64_t actual) { return serial == actual ? g_cache : nullptr; }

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

Texture* Texture::createEmpty(int width, int height) {
    if (width <= 0 || height <= 0) return nullptr;
    auto* t = new Texture();
    t->_width = width;
    t->_height = height;
    t->_format = g_defaultFormat.load();
    t->autorelease();
    return t;
}

void Texture::setDefaultPixelFormat(PixelFormat format) { g_defaultFormat = format; }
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
    delete g_cache;
    g_cache = nullptr;
}

TextureCache::TextureCache() : _serial(g_nextSerial.fetch_add(1)) {}

TextureCache::~TextureCache() { stopWorker(); }

std::string TextureCache::keyFor(const std::string& path) const {
    std::string full = FileService::getInstance()->fullPath(path);
    return full.empty() ? path : full;
}

Texture* TextureCache::addImage(const std::string& path) {
    std::string full = FileService::getInstance()->fullPath(path);
    if (full.empty()) {
        diag("file", "image not found: %s", path.c_str());
        return nullptr;
    }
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
                if (TextureCache* c = cacheWithSerial(serial, g_cache ? g_cache->_serial : 0)) c->finish(r);
            });
            break;
        }
        case AsyncMode::Threaded: {
            Director::getInstance();  // the worker hands results to this director
            startWorker();
            std::lock_guard<std::mutex> lock(_workMutex);
            uint64_t id = _nextId++;
            _work.emplace_back(id, path);
            _inFlight.emplace_back(id, std::move(r));
            _workCv.notify_one();
            break;
        }
    }
}

Texture* TextureCache::getTextureForKey(const std::string& path) const {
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
        if (it->second->getReferenceCount() == 1)
            it = _textures.erase(it);
        else
            ++it;
    }
}

void TextureCache::removeAllTextures() { _textures.clear(); }

void TextureCache::setAsyncMode(AsyncMode mode) {
    if (mode == _mode) return;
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
    while (!_manual.empty() && (n < 0 || count < n)) {
        Request r = std::move(_manual.front());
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
        _stop = false;
    }
    _worker = std::thread([this] { workerLoop(); });
}

void TextureCache::stopWorker() {
    {
        std::lock_guard<std::mutex> lock(_workMutex);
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
        std::string full = FileService::getInstance()->fullPath(job.second);
        std::shared_ptr<Image> image;
        if (!full.empty()) {
            image.reset(new Image(), [](Image* i) { delete i; });
            if (!image->initWithFile(full)) image.reset();
        }
        uint64_t serial = _serial;
        uint64_t id = job.first;
        Director* director = Director::peekInstance();
        if (!director) continue;
        director->runOnEngineThread([serial, id, image, full]() {
            TextureCache* c = cacheWithSerial(serial, g_cache ? g_cache->_serial : 0);
            if (!c) return;
            Request r;
            {
                std::lock_guard<std::mutex> lock(c->_workMutex);
                if (c->_inFlight.empty() || c->_inFlight.front().first != id) return;
                r = std::move(c->_inFlight.front().second);
                c->_inFlight.pop_front();
            }
            Texture* t = nullptr;
            if (!full.empty()) t = c->_textures.at(full);
            if (!t && image) {
                t = Texture::createWithImage(image.get(), full);
                if (t) c->_textures.insert(full, t);
            }
            if (!t) diag("image", "async image load failed: %s", r.path.c_str());
            if (r.done) r.done(t);
        });
    }
}

}  // namespace engine
