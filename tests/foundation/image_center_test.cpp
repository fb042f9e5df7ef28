/*
 * Follows an image from a file in the writable directory to a sprite under a node. addObserver
 * hands out a name, a record with the file, target node and placement is posted under that name,
 * and the hub then adds the sprite and drops the observer. Set-up copies a 50 by 20 picture into
 * the directory as down_img.png, and tear-down purges the hub so that neither names nor observers
 * carry over to the next test.
 */
#include <cstdlib>
#include <fstream>
#include <string>

#include "engine/FileService.h"
#include "foundation/ImageNotificationCenter.h"
#include "node_fixture.h"

namespace {

class ImageCenterTest : public NodeTest {
protected:
    void SetUp() override {
        NodeTest::SetUp();
        const char* src = std::getenv("GAME_SOURCE_DIR");
        // The environment variable wins; without it the path is built from this source file's own
        // folder, found by cutting at the last slash.
        std::string fixture = src != nullptr ? std::string(src) + "/tests/foundation/fixtures/img50x20.png"
                                             : std::string(__FILE__).substr(0, std::string(__FILE__).rfind('/')) +
                                                   "/fixtures/img50x20.png";
        std::ifstream in(fixture, std::ios::binary);
        ASSERT_TRUE(in.is_open()) << fixture;
        std::ofstream out(engine::FileService::getInstance()->writablePath() + "down_img.png", std::ios::binary);
        out << in.rdbuf();
        hub = ImageNotificationCenter::getInstance();
    }
    void TearDown() override { ImageNotificationCenter::purgeInstance(); }

    // The record is autoreleased, so a test may use it within its own body but would have to
    // retain it to keep it past a pool drain.
    imgstruct* record(const std::string& file, const std::string& observer) {
        imgstruct* r = new imgstruct();
        r->autorelease();
        r->fileName = file;
        r->observerName = observer;
        return r;
    }
    ImageNotificationCenter* hub = nullptr;
};

TEST_F(ImageCenterTest, ObserverNamesCountUp) {
    // Names are a running number as text, starting at "0" because every test begins with a new
    // hub. A null target is accepted at registration.
    EXPECT_EQ(hub->addObserver("a.png", nullptr, 0, 0, false, 0, 0, -1, -1), "0");
    EXPECT_EQ(hub->addObserver("b.png", nullptr, 0, 0, false, 0, 0, -1, -1), "1");
    EXPECT_EQ(hub->m_observerCount, 2);
    EXPECT_EQ(ImageNotificationCenter::getInstance(), hub);
}

TEST_F(ImageCenterTest, PostedRecordPlacesAndSizesTheImage) {
    engine::Node* target = engine::Node::create();
    screen->addChild(target);
    std::string name = hub->addObserver("down_img.png", target, 0, 0, true, 0, 0, 100, -1);
    imgstruct* r = record("down_img.png", name);
    r->node = target;
    r->usePosition = true;
    r->x = 30;
    r->y = 40;
    r->anchorX = 0.5f;
    r->anchorY = 1.0f;
    r->width = 100;  // the image is 50 wide
    r->height = -1;
    // Width 100 over the picture's 50 gives a horizontal scale of 2. The -1 height asks for no
    // scaling, so the vertical scale stays 1.
    hub->postNotification(name.c_str(), r);
    ASSERT_EQ(target->getChildrenCount(), 1u);
    engine::Node* sprite = target->getChildren().at(0);
    EXPECT_FLOAT_EQ(sprite->getScaleX(), 2.0f);
    EXPECT_FLOAT_EQ(sprite->getScaleY(), 1.0f);
    EXPECT_EQ(sprite->getPosition().x, 30);
    EXPECT_EQ(sprite->getAnchorPoint().y, 1.0f);

    // The observer is gone: a second post places nothing.
    hub->postNotification(name.c_str(), r);
    EXPECT_EQ(target->getChildrenCount(), 1u);
}

TEST_F(ImageCenterTest, WithoutPositionOnlyTheAnchorIsSet) {
    engine::Node* target = engine::Node::create();
    std::string name = hub->addObserver("down_img.png", target, 0, 0, false, 0, 0, -1, 40);
    imgstruct* r = record("down_img.png", name);
    r->node = target;
    // usePosition is left off, so this 99 must not reach the sprite. The height still counts: 40
    // over the picture's 20 gives a scale of 2.
    r->x = 99;
    r->height = 40;
    hub->postNotification(name.c_str(), r);
    ASSERT_EQ(target->getChildrenCount(), 1u);
    engine::Node* sprite = target->getChildren().at(0);
    EXPECT_EQ(sprite->getPosition().x, 0);
    EXPECT_EQ(sprite->getAnchorPoint().x, 0);
    EXPECT_FLOAT_EQ(sprite->getScaleY(), 2.0f);
}

TEST_F(ImageCenterTest, MissingFileAddsNothingAndForgetsTheObserver) {
    engine::Node* target = engine::Node::create();
    std::string name = hub->addObserver("gone.png", target, 0, 0, false, 0, 0, -1, -1);
    // Taken after the registration, so a result of one less proves that a post whose file is
    // missing still uses up its observer.
    size_t before = hub->m_notificationCenter->observerCount();
    imgstruct* r = record("gone.png", name);
    r->node = target;
    hub->postNotification(name.c_str(), r);
    EXPECT_EQ(target->getChildrenCount(), 0u);
    EXPECT_EQ(hub->m_notificationCenter->observerCount(), before - 1);
    EXPECT_EQ(hub->getSpriteFromWriteablePath("gone.png"), nullptr);
    EXPECT_NE(hub->getSpriteFromWriteablePath("down_img.png"), nullptr);

    // Something that is not a placement record is ignored.
    std::string other = hub->addObserver("x", nullptr, 0, 0, false, 0, 0, -1, -1);
    // A plain node is posted where a record is expected. The count is compared after the explicit
    // removal, which must bring it back to its value before this observer was added.
    hub->postNotification(other.c_str(), target);
    hub->removeObserver(other.c_str());
    EXPECT_EQ(hub->m_notificationCenter->observerCount(), before - 1);
}

}  // namespace
