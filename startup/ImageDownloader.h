// Downloads an image into the writable directory and, optionally, places it as a sprite on a
// node once it has arrived. The static list is the one owner of the downloaders waiting for
// an answer; a downloader keeps its target node alive until it is answered or detached.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/Node.h"
#include "engine/Ref.h"
#include "foundation/ImageNotificationCenter.h"

namespace http {
class Client;
class Response;
}  // namespace http

class ImageDownloader : public engine::Ref {
 public:
    static void init();
    static void destroy();

    // A file name that is empty, holds NUL, "/" or "\", or is "." or "..", is refused (null).
    static ImageDownloader* SendHttpRequestdown(const char* url, const char* fileName);
    static ImageDownloader* SendHttpRequest(const char* url, engine::Node* node, const char* fileName);
    static ImageDownloader* SendHttpRequest(const char* url, engine::Node* node, const char* fileName, float width,
                                            float height, bool usePosition, float x, float y, float anchorX,
                                            float anchorY);

    void HttpRequestComplete_file(http::Client* client, http::Response* response);
    void HttpRequestComplete(http::Client* client, http::Response* response);

    static void setNowArrayNoAvailable();
    static void setNowArrayNoAvailableObject(ImageDownloader* downloader);

    ImageDownloader();
    ~ImageDownloader() override;

    std::string m_observerName;
    engine::Node* m_targetNode = nullptr;  // retained while set
    imgstruct* m_placement = nullptr;      // retained

    static std::vector<ImageDownloader*>* s_imageDownLoaderArray;

 private:
    void clearTarget();
    static void send(ImageDownloader* d, const char* url, const char* fileName, bool place);
    // Takes the downloader with that serial out of the list; null when it was detached.
    static ImageDownloader* takeFromList(uint64_t serial);

    uint64_t m_serial;
};
