// A running scene with one screen layer, for the kit's node tests.
#pragma once

#include <gtest/gtest.h>

#include "engine/Director.h"
#include "engine/Layer.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrame.h"
#include "engine/Texture.h"
#include "foundation/TnLayer.h"
#include "testkit/World.h"

class NodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        scene = engine::Scene::create();
        screen = TnLayer::create();
        scene->addChild(screen);
        world.run(scene);
    }

    // A solid sprite of the given size (no image file needed).
    static engine::Sprite* solid(float w, float h) {
        engine::Sprite* s = engine::Sprite::create();
        s->setTextureRect(engine::Rect(0, 0, w, h));
        return s;
    }

    // Registers an atlas frame of the given size under name.
    static void addFrame(const std::string& name, int w, int h) {
        engine::Texture* tex = engine::Texture::createEmpty(w, h);
        engine::SpriteFrameCache::getInstance()->addFrame(
            engine::SpriteFrame::createFromTexture(tex, engine::Rect(0, 0, float(w), float(h))), name);
    }

    static bool inputOn(TnLayer* l) {
        EXPECT_EQ(l->m_touchListener->isEnabled(), l->m_keyListener->isEnabled());
        return l->m_touchListener->isEnabled();
    }

    testkit::World world;
    engine::Scene* scene = nullptr;
    TnLayer* screen = nullptr;
};
