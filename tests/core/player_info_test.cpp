/*
 * Checks player records in memory: shortening a name to a byte length, copying one record into
 * another and resetting it. A record made with new starts with two references, the creator's and
 * the autorelease pool's. The tests therefore release their own reference and leave the other to a
 * pool drain, which the fixture runs after each test.
 */
#include <gtest/gtest.h>

#include "core/PlayerDataInfo.h"
#include "engine/Ref.h"

namespace {

class PlayerDataInfoTest : public ::testing::Test {
protected:
    void TearDown() override { engine::AutoreleasePool::drainAll(); }
};

TEST_F(PlayerDataInfoTest, ShortNameCountsBytes) {
    struct Case {
        const char* name;
        int n;
        const char* expected;
    };
    // Dots appear only when the name is longer than n. The empty name at 0 is not longer, so it
    // stays empty, while "abcdef" at 0 keeps no bytes and becomes the dots alone.
    const Case cases[] = {
        {"abcdefghijkl", 12, "abcdefghijkl"},    // exactly n bytes: unchanged
        {"abcdefghijklm", 12, "abcdefghi..."},   // one more: n - 3 bytes and "..."
        {"abcdef", 3, "abc..."},                 // n <= 3 keeps n bytes
        {"abcdef", 0, "..."},
        {"", 0, ""},
        {"abcdef", -1, "abcdef"},                // a negative length never shortens
        {"abc", 12, "abc"},
    };
    PlayerDataInfo* p = new PlayerDataInfo();
    for (const Case& c : cases) {
        p->m_name = c.name;
        EXPECT_EQ(p->getShortName(c.n), c.expected) << c.name << " / " << c.n;
    }
    // Gives up the creator's reference; the pool's one goes in TearDown.
    p->release();
}

TEST_F(PlayerDataInfoTest, CopiesRecordsAndOwnership) {
    PlayerDataInfo* a = new PlayerDataInfo();
    PlayerDataInfo* b = new PlayerDataInfo();
    // The creator's reference plus the pool's.
    EXPECT_EQ(a->getReferenceCount(), 2u);
    a->m_realName = "Real";
    a->m_name = "Shown";
    a->m_id = "id7";
    a->m_parId = "F2E-2F6F03048758";
    a->m_country = "KR";
    a->m_win = 4;
    a->m_draw = 1;
    a->m_lose = 2;

    b->setUserInfo(a);
    EXPECT_EQ(b->m_realName, "Real");
    EXPECT_EQ(b->m_name, "Shown");
    EXPECT_EQ(b->m_id, "id7");
    EXPECT_EQ(b->m_parId, "F2E-2F6F03048758");
    EXPECT_EQ(b->m_country, "KR");
    EXPECT_EQ(b->m_win, 4);
    EXPECT_EQ(b->m_draw, 1);
    EXPECT_EQ(b->m_lose, 2);

    b->setUserInfo(b);  // itself: unchanged
    EXPECT_EQ(b->m_name, "Shown");
    EXPECT_EQ(b->m_win, 4);
    b->setUserInfo(nullptr);
    EXPECT_EQ(b->m_name, "Shown");

    b->init();
    EXPECT_EQ(b->m_name, "");
    EXPECT_EQ(b->m_parId, "");
    EXPECT_EQ(b->m_win + b->m_draw + b->m_lose, 0);

    // Takes the pool's reference, so the count falls from 2 to 1 and both records stay valid until
    // the releases below.
    engine::AutoreleasePool::drainAll();
    EXPECT_EQ(a->getReferenceCount(), 1u);
    EXPECT_EQ(b->getReferenceCount(), 1u);
    a->release();
    b->release();
}

}  // namespace
