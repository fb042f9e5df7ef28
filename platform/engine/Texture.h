// Textures (size, format and pixels of a decoded image) and the director's texture cache.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/Ref.h"
#include "engine/Types.h"

namespace engine {

class Image;
struct DecodedImage;

class Texture : public Ref {
public:
    // Takes the size and pixels of a decoded image.
    static Texture* createWithImage(Image* image, const std::string& path = "");
    // From decoded pixels (RGBA8, width x height x 4 bytes, or empty for a size-only texture).
    static Texture* createWithPixels(int width, int height, std::vector<uint8_t> pixels,
                                     const std::string& path = "");
    // A texture without pixels (size only), e.g. for render targets.
    static Texture* createEmpty(int width, int height);

    int getPixelsWide() const { return _width; }
    int getPixelsHigh() const { return _height; }
    // Points equal pixels here (content scale 1).
    Size getContentSize() const { return Size(float(_width), float(_height)); }
    PixelFormat getPixelFormat() const { return _format; }
    bool hasPixels() const { return !_pixels.empty(); }
    const std::vector<uint8_t>& getPixels() const { return _pixels; }
    // Full path of the file it came from ("" when none).
    const std::string& getPath() const { return _path; }

    static void setDefaultPixelFormat(PixelFormat format);
    static PixelFormat getDefaultPixelFormat();

private:
    Texture() = default;
    int _width = 0;
    int _height = 0;
    PixelFormat _format = PixelFormat::RGBA8888;
    std::vector<uint8_t> _pixels;
    std::string _path;
};

class TextureCache {
public:
    enum class AsyncMode {
        NextFrame,  // each request completes at the start of the next frame, in order
        Manual,     // requests wait for completeAsync / completeAsyncAt
        Threaded    // a loader thread decodes; completions come back on the engine thread
    };

    // The one cache; Director::getTextureCache() answers the same.
    static TextureCache* getInstance();
    static void resetForTests();

    // Resolves through the file service and caches by full path. Null when missing or not
    // decodable; failures are not cached.
    Texture* addImage(const std::string& path);
    // Loads later and calls done on the engine thread (done(nullptr) on failure). Completions
    // arrive in request order, except when a test reorders them in Manual mode.
    void addImageAsync(const std::string& path, std::function<void(Texture*)> done);

    Texture* getTextureForKey(const std::string& path) const;
    void removeTexture(Texture* texture);
    void removeTextureForKey(const std::string& path);
    // Drops textures that only the cache holds.
    void removeUnusedTextures();
    void removeAllTextures();
    size_t getTextureCount() const { return _textures.size(); }

    void setAsyncMode(AsyncMode mode);
    AsyncMode getAsyncMode() const { return _mode; }
    // Manual mode: complete the first n waiting requests (all when n < 0), or one by position.
    // Returns how many completed.
    int completeAsync(int n = -1);
    bool completeAsyncAt(size_t index);
    size_t pendingAsyncCount() const { return _manual.size(); }
    std::vector<std::string> pendingAsyncPaths() const;

    ~TextureCache();

private:
    TextureCache();
    struct Request {
        std::string path;
        std::function<void(Texture*)> done;
    };

    std::string keyFor(const std::string& path) const;
    void finish(const Request& r);
    void startWorker();
    void stopWorker();
    void workerLoop();
    void ensurePump();
    void pump();

    uint64_t _serial;
    AsyncMode _mode = AsyncMode::NextFrame;
    Map<std::string, Texture*> _textures;
    std::deque<Request> _manual;

    // Threaded mode.
    std::thread _worker;
    std::mutex _workMutex;
    std::condition_variable _workCv;
    std::deque<std::pair<uint64_t, std::string>> _work;
    struct InFlight {
        uint64_t id;
        Request request;
        std::string fullPath;
    };
    std::deque<InFlight> _inFlight;  // engine thread only
    // Full paths are resolved on the engine thread; the worker only reads and decodes.
    // Decoded results wait here for the engine thread's pump task; the worker never touches
    // the director.
    std::deque<std::pair<uint64_t, std::shared_ptr<DecodedImage>>> _inbox;
    uint64_t _nextId = 1;
    bool _stop = false;
    bool _pumpQueued = false;
};

}  // namespace engine
