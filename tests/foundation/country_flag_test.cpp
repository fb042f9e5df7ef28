// The flag picture of a country text: only short letter codes form a path, and a country
// without a picture of its own shows the "none" flag.
#include <gtest/gtest.h>

#include <string>

#include "engine/FileService.h"
#include "foundation/CountryFlag.h"
#include "testkit/World.h"

namespace {

TEST(CountryFlag, KeyIsOneToEightLettersLowerCased) {
    struct Case {
        const char* country;
        const char* key;
    } cases[] = {
        {"KR", "kr"}, {"us", "us"}, {"Com", "com"}, {"abcdefgh", "abcdefgh"}, {"abcdefghi", "none"},
        {"", "none"}, {"../../x", "none"}, {"k r", "none"}, {"kr1", "none"}, {"\xc3\xa9t", "none"},
        {"kr/", "none"},
    };
    for (const Case& c : cases) EXPECT_EQ(countryflag::countryKey(c.country), c.key) << c.country;
    EXPECT_EQ(countryflag::countryKey(std::string("k\0r", 3)), "none");
    EXPECT_EQ(countryflag::countryKey(std::string(100, 'a')), "none");
}

TEST(CountryFlag, PathFallsBackToNoneWhenThePictureIsMissing) {
    testkit::World world;
    engine::FileService::getInstance()->addSearchPath("gfx/game/small");
    EXPECT_EQ(countryflag::flagPath("KR"), "country/kr.webp");
    EXPECT_EQ(countryflag::flagPath("de"), "country/de.webp");
    EXPECT_EQ(countryflag::flagPath("com"), "country/none.webp");
    EXPECT_EQ(countryflag::flagPath("../../x"), "country/none.webp");
    EXPECT_EQ(countryflag::flagPath(std::string(100, 'k')), "country/none.webp");
    EXPECT_TRUE(engine::FileService::getInstance()->exists(countryflag::flagPath("zz")));
}

}  // namespace
