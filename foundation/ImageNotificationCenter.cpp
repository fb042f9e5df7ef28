/*
 * Hands out numbered observer names and, when a record is posted under one, loads the file, scales
 * it and attaches it to the record's node. Registration and posting both go through the inner
 * centre, m_notificationCenter, with this hub as the target. An observer is served once:
 * imageLoaded removes it after handling its record.
 */
#include "foundation/ImageNotificationCenter.h"

#include <cstdio>

#include "engine/Log.h"

#include "foundation/FileIO.h"

using namespace engine;

namespace {
ImageNotificationCenter* s_instance = nullptr;
}

ImageNotificationCenter::ImageNotificationCenter() : m_notificationCenter(new NotificationCenter()), m_observerCount(0) {}

ImageNotificationCenter::~ImageNotificationCenter() {
    // The registered callbacks capture this hub, so they are removed before it goes away.
    m_notificationCenter->removeAllObservers(this);
    m_notificationCenter->release();
}

ImageNotificationCenter* ImageNotificationCenter::getInstance() {
    // A fresh engine (tests) starts without the old instance.
    static const int resetHook = engine::registerResetHook([] { ImageNotificationCenter::purgeInstance(); });
    (void)resetHook;
    if (s_instance == nullptr) s_instance = new ImageNotificationCenter();
    return s_instance;
}

void ImageNotificationCenter::purgeInstance() {
    // Gives up the hub's own reference instead of deleting, as the object is reference-counted;
    // the next getInstance makes a new hub whose names start at "0" again.
    if (s_instance != nullptr) s_instance->release();
    s_instance = nullptr;
}

std::string ImageNotificationCenter::addObserver(const char*, Node*, float, float, bool, float, float, float, float) {
    char name[16];
    // The counter only rises, so removed names are not reused within one hub: "0", "1", "2".
    std::snprintf(name, sizeof name, "%d", m_observerCount);
    m_notificationCenter->addObserver(this, [this](Ref* record) { imageLoaded(record); }, name);
    ++m_observerCount;
    return name;
}

void ImageNotificationCenter::removeObserver(const char* name) {
    if (name != nullptr) m_notificationCenter->removeObserver(this, name);
}

void ImageNotificationCenter::postNotification(const char* name, Ref* object) {
    if (name != nullptr) m_notificationCenter->postNotification(name, object);
}

void ImageNotificationCenter::postNotification(const char* name) {
    if (name != nullptr) m_notificationCenter->postNotification(name);
}

Sprite* ImageNotificationCenter::getSpriteFromWriteablePath(const char* file) {
    if (file == nullptr) return nullptr;
    const std::string path = foundation::writablePath() + file;
    // Opening the file first is an existence check: a file that is absent or unreadable gives
    // nullptr without a load attempt.
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return nullptr;
    std::fclose(f);
    return Sprite::createFromFile(path);
}

void ImageNotificationCenter::imageLoaded(Ref* object) {
    imgstruct* record = dynamic_cast<imgstruct*>(object);
    if (record == nullptr) return;  // not a placement record: nothing to place or forget
    record->retain();  // removing the observer below must not end the record early
    Sprite* sprite = getSpriteFromWriteablePath(record->fileName.c_str());
    if (sprite != nullptr) {
        const Size& size = sprite->getContentSize();
        // A width of 50 on an image 100 wide gives a scale of 0.5. A negative request keeps 1, and
        // the size check avoids dividing by zero.
        float sx = (record->width >= 0 && size.width > 0) ? record->width / size.width : 1.0f;
        float sy = (record->height >= 0 && size.height > 0) ? record->height / size.height : 1.0f;
        if (record->usePosition) {
            sprite->setPosition(record->x, record->y);
            sprite->setAnchorPoint(Vec2(record->anchorX, record->anchorY));
        } else {
            sprite->setAnchorPoint(Vec2(0, 0));
        }
        sprite->setScaleX(sx);
        sprite->setScaleY(sy);
        if (record->node != nullptr) record->node->addChild(sprite);
    }
    // Reached even when the image could not be loaded, so a failed request does not leave its
    // observer behind.
    m_notificationCenter->removeObserver(this, record->observerName);
    record->release();
}
