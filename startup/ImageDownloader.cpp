/*
 * Downloads images into the writable directory and, if a node was given, has the finished picture
 * placed on it. Each running download is an object in a static list that owns it; the request
 * knows it only by serial number. When the answer arrives, the object is taken off the list, saves
 * the file, notifies or removes its observer and releases itself. Nodes can be detached while a
 * download runs, and the file is still saved. A file that already exists is not fetched again.
 */
#include "startup/ImageDownloader.h"

#include <algorithm>

#include "engine/FileService.h"
#include "engine/Sprite.h"
#include "http/Client.h"
#include "http/Request.h"
#include "http/Response.h"
#include "startup/CacheName.h"
#include "startup/StartupHooks.h"

// Null until the first download or init, and again after destroy.
std::vector<ImageDownloader*>* ImageDownloader::s_imageDownLoaderArray = nullptr;

namespace {

// Serials are not reused, unlike addresses of freed objects, so a late answer cannot be matched to
// a newer downloader.
uint64_t g_nextSerial = 1;

bool writeBody(const std::string& fileName, http::Response* response) {
    const std::string path = cachename::writablePathFor(fileName);
    if (path.empty()) return false;
    const std::vector<char>& body = response->body();
    return engine::FileService::getInstance()->writeBytes(path, std::vector<uint8_t>(body.begin(), body.end()));
}

bool fileExists(const std::string& fileName) {
    const std::string path = cachename::writablePathFor(fileName);
    // A size of 0 counts as existing, so an empty file also prevents a new download.
    return !path.empty() && engine::FileService::getInstance()->fileSize(path) >= 0;
}

}  // namespace

ImageDownloader::ImageDownloader() : m_serial(g_nextSerial++) {}

ImageDownloader::~ImageDownloader() {
    clearTarget();
    if (m_placement) m_placement->release();
}

// The placement may be held elsewhere too, so its node is cleared before the reference to the node
// is given up. Calling this twice does no harm.
void ImageDownloader::clearTarget() {
    if (m_placement) m_placement->node = nullptr;
    if (m_targetNode) m_targetNode->release();
    m_targetNode = nullptr;
}

void ImageDownloader::init() {
    if (!s_imageDownLoaderArray) s_imageDownLoaderArray = new std::vector<ImageDownloader*>();
}

void ImageDownloader::destroy() {
    if (!s_imageDownLoaderArray) return;
    // Answers still in flight find no downloader and do nothing.
    std::vector<ImageDownloader*>* list = s_imageDownLoaderArray;
    // Cleared before the releases, so anything that looks up a downloader meanwhile finds no list
    // instead of one being torn down.
    s_imageDownLoaderArray = nullptr;
    for (ImageDownloader* d : *list) d->release();
    delete list;
}

ImageDownloader* ImageDownloader::takeFromList(uint64_t serial) {
    if (!s_imageDownLoaderArray) return nullptr;
    auto& list = *s_imageDownLoaderArray;
    auto it = std::find_if(list.begin(), list.end(), [serial](ImageDownloader* d) { return d->m_serial == serial; });
    if (it == list.end()) return nullptr;
    ImageDownloader* d = *it;
    list.erase(it);
    return d;  // the list's reference passes to the caller
}

// The callback captures the serial and not the pointer, because the downloader may be destroyed
// before the answer comes. The file name travels as the request's tag and is read back on
// completion.
void ImageDownloader::send(ImageDownloader* d, const char* url, const char* fileName, bool place) {
    http::Request* request = http::Request::create();
    request->setUrl(url);
    request->setMethod(http::Method::GET);
    request->setTag(fileName);
    const uint64_t serial = d->m_serial;
    request->setCallback([serial, place](http::Client* client, http::Response* response) {
        ImageDownloader* self = takeFromList(serial);
        if (!self) return;
        if (place)
            self->HttpRequestComplete(client, response);
        else
            self->HttpRequestComplete_file(client, response);
    });
    init();
    // Added before the send, so even an immediate answer finds its downloader.
    s_imageDownLoaderArray->push_back(d);  // the list holds the creation reference
    http::Client::getInstance()->send(request);
}

// Null means either unusable arguments or a file that is already there. A returned pointer belongs
// to the list: do not release it, and expect it to be gone once the answer has been handled.
ImageDownloader* ImageDownloader::SendHttpRequestdown(const char* url, const char* fileName) {
    if (!url || !*url || !fileName || !cachename::isSafe(fileName)) return nullptr;
    if (fileExists(fileName)) return nullptr;
    ImageDownloader* d = new ImageDownloader();
    send(d, url, fileName, false);
    return d;
}

ImageDownloader* ImageDownloader::SendHttpRequest(const char* url, engine::Node* node, const char* fileName) {
    // Without a node the size is -1, which stands for the image's own size.
    const float w = node ? node->getContentSize().width : -1.f;
    const float h = node ? node->getContentSize().height : -1.f;
    return SendHttpRequest(url, node, fileName, w, h, false, 0, 0, 0, 0);
}

ImageDownloader* ImageDownloader::SendHttpRequest(const char* url, engine::Node* node, const char* fileName,
                                                  float width, float height, bool usePosition, float x, float y,
                                                  float anchorX, float anchorY) {
    if (!url || !*url || !fileName || !cachename::isSafe(fileName)) return nullptr;
    // A cached file is placed on the node right away and null is returned, so null does not mean
    // that nothing was shown.
    if (fileExists(fileName)) {
        if (!node) return nullptr;
        engine::Sprite* sprite = ImageNotificationCenter::getInstance()->getSpriteFromWriteablePath(fileName);
        if (!sprite) return nullptr;
        const engine::Size& size = sprite->getContentSize();
        // A wanted width of 300 for an image 150 wide gives scale 2. A negative width, or an image
        // without width, gives 1; height works the same way.
        sprite->setScaleX(width >= 0 && size.width > 0 ? width / size.width : 1.f);
        sprite->setScaleY(height >= 0 && size.height > 0 ? height / size.height : 1.f);
        if (usePosition) {
            sprite->setPosition(x, y);
            sprite->setAnchorPoint(engine::Vec2(anchorX, anchorY));
        } else {
            sprite->setAnchorPoint(engine::Vec2(0, 0));
        }
        node->addChild(sprite);
        return nullptr;
    }
    ImageDownloader* d = new ImageDownloader();
    // Without a node there is no observer and no placement, and the answer only saves the file.
    if (node) {
        d->m_observerName = ImageNotificationCenter::getInstance()->addObserver(fileName, node, x, y, usePosition,
                                                                               anchorX, anchorY, width, height);
        // Keeps the node alive until the answer arrives or the target is cleared; clearTarget
        // gives this reference back.
        node->retain();
        d->m_targetNode = node;
        imgstruct* p = new imgstruct();
        p->fileName = fileName;
        p->observerName = d->m_observerName;
        p->node = node;
        p->usePosition = usePosition;
        p->x = x;
        p->y = y;
        p->anchorX = anchorX;
        p->anchorY = anchorY;
        p->width = width;
        p->height = height;
        // The downloader keeps the creation reference and releases it in its destructor.
        d->m_placement = p;
    }
    send(d, url, fileName, true);
    return d;
}

// The file is written before the notification goes out, so the receiver can load it by name. If
// the write or the request failed, or the node was detached meanwhile, the observer is removed
// instead, so it does not stay registered for a picture that will not come.
void ImageDownloader::HttpRequestComplete(http::Client*, http::Response* response) {
    const std::string fileName = response ? response->getRequest()->getTag() : std::string();
    if (response && response->succeeded() && writeBody(fileName, response)) {
        starthook::addDownImgFile(fileName);
        if (m_targetNode && m_placement) {
            ImageNotificationCenter::getInstance()->postNotification(m_observerName.c_str(), m_placement);
        } else if (!m_observerName.empty()) {
            ImageNotificationCenter::getInstance()->removeObserver(m_observerName.c_str());
        }
    } else if (!m_observerName.empty()) {
        ImageNotificationCenter::getInstance()->removeObserver(m_observerName.c_str());
    }
    // Gives up the reference taken over from the list. This may delete the object, so it has to be
    // the last statement.
    release();
}

void ImageDownloader::HttpRequestComplete_file(http::Client*, http::Response* response) {
    if (response && response->succeeded()) writeBody(response->getRequest()->getTag(), response);
    release();
}

// Detaches the nodes of all running downloads without cancelling them. The objects stay in the
// list, and their answers still save the files.
void ImageDownloader::setNowArrayNoAvailable() {
    if (!s_imageDownLoaderArray) return;
    for (ImageDownloader* d : *s_imageDownLoaderArray) d->clearTarget();
}

// The pointer must still be valid, and a downloader normally frees itself once its answer has been
// handled.
void ImageDownloader::setNowArrayNoAvailableObject(ImageDownloader* downloader) {
    if (downloader) downloader->clearTarget();
}
