/*
 * Covers skeleton loading through the manager: nodes made from one pair of files share one parsed
 * data object, a cleanup empties the cache so that the next request parses again, and a failed
 * load leaves nothing behind. Each test steps the world at its end so that the nodes are gone
 * before the manager is.
 */
#include "core_fixture.h"
#include "engine/Skeleton.h"

namespace {

using engine::skel::SkeletonNode;

TEST_F(CoreTest, SkeletonFilesParseOncePerRun) {
    AppManager* m = start();
    // The counts below are exact, so parses counted by earlier tests must not add to them.
    engine::skel::stats().clear();
    const std::string json = "spine/mahjong.json";
    SkeletonNode* a = m->createWithFile(json, "spine/mahjong.atlas", 0.5f);
    SkeletonNode* b = m->createWithFile(json, "spine/mahjong.atlas", 2.0f);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->getSkeletonData(), b->getSkeletonData());
    EXPECT_FLOAT_EQ(a->getSkeletonData()->getScale(), 0.5f);  // the first call's scale holds
    EXPECT_EQ(engine::skel::stats().parses(json), 1);
    EXPECT_EQ(m->m_skeletonCache.size(), 1u);
    EXPECT_EQ(m->m_skeletonAtlases.size(), 1u);
    EXPECT_EQ(m->m_attachmentLoaders.size(), 1u);

    world->step(1);  // the nodes go with the pool; their data may then be dropped
    m->cleanupCache();
    EXPECT_TRUE(m->m_skeletonCache.empty());
    EXPECT_TRUE(m->m_skeletonAtlases.empty());
    EXPECT_NE(m->createWithFile(json, "spine/mahjong.atlas", 1.f), nullptr);
    EXPECT_EQ(engine::skel::stats().parses(json), 2);
    world->step(1);  // no node left when the manager drops the cache
    EXPECT_TRUE(world->diagnostics("skeleton").empty()) << world->diagnosticsText();
}

TEST_F(CoreTest, BrokenSkeletonFilesAreNotCached) {
    AppManager* m = start();
    EXPECT_EQ(m->createWithFile("spine/missing.json", "spine/mahjong.atlas", 1.f), nullptr);
    EXPECT_EQ(m->createWithFile("spine/mahjong.json", "spine/missing.atlas", 1.f), nullptr);
    EXPECT_TRUE(m->m_skeletonCache.empty());
    EXPECT_TRUE(m->m_skeletonAtlases.empty());
    EXPECT_TRUE(m->m_attachmentLoaders.empty());
    // Both files have been named in a failed call by now; loading them together shows that a
    // failure is not remembered.
    EXPECT_NE(m->createWithFile("spine/mahjong.json", "spine/mahjong.atlas", 1.f), nullptr);
    EXPECT_EQ(m->m_skeletonCache.size(), 1u);
    world->step(1);
}

}  // namespace
