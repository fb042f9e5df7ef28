/*
 * Checks the shader effects that tnutils puts on sprites and what they leave behind. A table of
 * six effects is applied to new 120 x 80 sprites, and the resulting program is examined for its
 * source files, ownership, attribute slots and step uniform. The other tests cover null sprites,
 * the return to the cached standard program, and the grey image that a TouchSprite makes for its
 * disabled state.
 */
#include "engine/ShaderProgram.h"
#include "foundation/TouchSprite.h"
#include "foundation/tnutils.h"
#include "node_fixture.h"

namespace {

class ShaderEffects : public NodeTest {};

TEST_F(ShaderEffects, EachEffectGetsAFreshProgramFromItsShaderFiles) {
    struct Case {
        void (*apply)(engine::Sprite*);
        const char* fragment;
        bool stepSize;
    } cases[] = {
        {&tnutils::selectSprite, "raw/select.fsh", false},   {&tnutils::selectSprite2, "raw/outline.fsh", false},
        {&tnutils::graySprite, "raw/gray.fsh", false},       {&tnutils::blurSprite, "raw/blur.fsh", true},
        {&tnutils::alphaSprite, "raw/alpha.fsh", false},     {&tnutils::bluralphaSprite, "raw/bluralpha.fsh", true},
    };
    // Used for comparing addresses and not dereferenced, so it needs no reference of its own. The
    // first case is compared with null.
    engine::ShaderProgram* previous = nullptr;
    for (const Case& c : cases) {
        engine::Sprite* s = solid(120, 80);
        c.apply(s);
        engine::ShaderProgram* p = s->getProgram();
        ASSERT_NE(p, nullptr) << c.fragment;
        EXPECT_NE(p, previous);
        EXPECT_NE(p->getVertexFile().find("raw/vertex.vsh"), std::string::npos);
        EXPECT_NE(p->getFragmentFile().find(c.fragment), std::string::npos);
        EXPECT_EQ(p->getReferenceCount(), 1);  // only the sprite keeps it
        EXPECT_TRUE(p->isLinked()) << c.fragment;
        // A linker may number attributes as it likes unless they are bound first, so the slots are
        // checked for each program: position 0, colour 1, texture coordinate 2.
        EXPECT_EQ(p->getAttribLocation(engine::ShaderProgram::ATTRIBUTE_POSITION), 0);
        EXPECT_EQ(p->getAttribLocation(engine::ShaderProgram::ATTRIBUTE_COLOR), 1);
        EXPECT_EQ(p->getAttribLocation(engine::ShaderProgram::ATTRIBUTE_TEX_COORD), 2);
        EXPECT_EQ(p->getUniformRefreshCount(), 1);
        // The blur effects get the sprite's size as it stands, not its reciprocal: 120 x 80
        // arrives as (120, 80).
        if (c.stepSize) {
            ASSERT_NE(s->getProgramState(), nullptr);
            engine::Vec2 step;
            ASSERT_TRUE(s->getProgramState()->getUniformVec2("u_stepSize", &step));
            EXPECT_EQ(step.x, 120);
            EXPECT_EQ(step.y, 80);
        }
        previous = p;
    }
}

TEST_F(ShaderEffects, NullSpriteAndRemoval) {
    // The counter is static, so the test compares it with an earlier reading instead of expecting
    // zero.
    long before = engine::ShaderProgram::liveCount();
    tnutils::graySprite(nullptr);
    tnutils::blurSprite(nullptr);
    tnutils::removeShader(nullptr);
    EXPECT_EQ(engine::ShaderProgram::liveCount(), before);  // nothing compiled
    engine::Sprite* s = solid(10, 10);
    tnutils::graySprite(s);
    tnutils::removeShader(s);
    EXPECT_EQ(s->getProgram(),
              engine::ProgramCache::getInstance()->getProgram(engine::ProgramCache::STANDARD_TEXTURE_COLOR_NO_MVP));
}

TEST_F(ShaderEffects, AutoCreatedDisabledImageIsGrey) {
    addFrame("test/btn.webp", 60, 30);
    TouchSprite* b = TouchSprite::createWithSpriteFrameName("test/btn.webp", nullptr, nullptr, nullptr, nullptr);
    b->setDisabledImageAutoCreate();
    auto* grey = dynamic_cast<engine::Sprite*>(b->getDisabledImage());
    ASSERT_NE(grey, nullptr);
    ASSERT_NE(grey->getProgram(), nullptr);
    EXPECT_NE(grey->getProgram()->getFragmentFile().find("raw/gray.fsh"), std::string::npos);
    EXPECT_EQ(grey->getTag(), 30);
    // Disabling the button must reveal this same sprite, which shows that it was installed as the
    // disabled image and not just created.
    b->setEnabled(false);
    EXPECT_TRUE(grey->isVisible());
}

}  // namespace
