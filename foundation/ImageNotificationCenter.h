// Process-wide hub that places downloaded images: a requester registers an observer
// under a fresh name, the downloader posts an imgstruct under that name once the file
// is in the writable directory, and the hub loads, sizes and places the image.
#pragma once

#include <string>

#include "engine/Node.h"
#include "engine/NotificationCenter.h"
#include "engine/Sprite.h"

// Placement record of one image request, posted to the hub.
class imgstruct : public engine::Ref {
public:
    std::string fileName;      // relative to the writable directory
    std::string observerName;  // the name addObserver returned
    engine::Node* node = nullptr;
    bool usePosition = false;
    float x = 0, y = 0;
    float anchorX = 0, anchorY = 0;
    float width = -1, height = -1;  // negative: keep the image's own size on that axis
};

class ImageNotificationCenter : public engine::NotificationCenter {
public:
    static ImageNotificationCenter* getInstance();
    static void purgeInstance();

    // Only the name counts; the placement comes from the posted record.
    std::string addObserver(const char* name, engine::Node* node, float x, float y, bool usePosition, float anchorX,
                            float anchorY, float width, float height);
    void removeObserver(const char* name);
    void postNotification(const char* name, engine::Ref* object);
    void postNotification(const char* name);

    engine::Sprite* getSpriteFromWriteablePath(const char* file);
    void imageLoaded(engine::Ref* record);

    ImageNotificationCenter();
    ~ImageNotificationCenter() override;

    engine::NotificationCenter* m_notificationCenter;
    int m_observerCount;
};
