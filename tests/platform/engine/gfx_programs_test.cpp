// GL programs from the shader files, the program cache and per-program uniform states.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "engine/engine.h"
#include "testkit/World.h"

using namespace engine;
using testkit::World;

// The order of calls matters. Both sources are loaded first, attribute locations are bound before
// linking because GL takes them up only at link time, and uniforms are looked up once the program
// is linked.
TEST(GfxPrograms, LoadsBindsAndLinksFromTheShaderFiles) {
    World w;
    auto* p = new ShaderProgram();
    ASSERT_TRUE(p->initWithFiles("raw/vertex.vsh", "raw/gray.fsh"));
    p->bindAttribute(ShaderProgram::ATTRIBUTE_POSITION, ShaderProgram::VERTEX_ATTRIB_POSITION);
    p->bindAttribute(ShaderProgram::ATTRIBUTE_COLOR, ShaderProgram::VERTEX_ATTRIB_COLOR);
    p->bindAttribute(ShaderProgram::ATTRIBUTE_TEX_COORD, ShaderProgram::VERTEX_ATTRIB_TEX_COORD);
    EXPECT_TRUE(p->link());
    p->refreshStandardUniforms();

    EXPECT_EQ(p->getVertexFile(), "raw/vertex.vsh");
    EXPECT_EQ(p->getFragmentFile(), "raw/gray.fsh");
    EXPECT_NE(p->getFragmentPath().find("raw/gray.fsh"), std::string::npos);
    EXPECT_FALSE(p->getVertexSource().empty());
    EXPECT_FALSE(p->getFragmentSource().empty());
    const auto& attribs = p->getAttribLocations();
    ASSERT_EQ(attribs.size(), 3u);
    EXPECT_EQ(attribs.at("a_position"), 0);
    EXPECT_EQ(attribs.at("a_color"), 1);
    EXPECT_EQ(attribs.at("a_texCoord"), 2);
    // Counts just the explicit refresh above; linking does not add one of its own.
    EXPECT_EQ(p->getUniformRefreshCount(), 1);
    p->release();
    EXPECT_TRUE(w.diagnostics().empty()) << w.diagnosticsText();
}

// A failed load must also make the later link fail, so that a half-loaded program can never pass
// as usable. The reports are cleared for each case, otherwise a message from an earlier one could
// satisfy the check.
TEST(GfxPrograms, MissingOrEmptyShaderFailsToLoadAndLink) {
    World w;
    const std::string empty = w.tempDir() + "/empty.fsh";
    // The temporary stream creates the file and closes it at the end of the statement, leaving
    // zero bytes on disk.
    std::ofstream(empty).flush();
    struct Case {
        std::string vsh, fsh, diagFragment;
    } cases[] = {
        {"raw/no_such.vsh", "raw/gray.fsh", "raw/no_such.vsh"},
        {"raw/vertex.vsh", "raw/no_such.fsh", "raw/no_such.fsh"},
        {"raw/vertex.vsh", empty, "empty"},
    };
    for (const Case& c : cases) {
        clearDiagnostics();
        auto* p = new ShaderProgram();
        EXPECT_FALSE(p->initWithFiles(c.vsh, c.fsh)) << c.vsh << " " << c.fsh;
        EXPECT_FALSE(p->link());
        EXPECT_FALSE(p->isLinked());
        EXPECT_TRUE(w.hasDiagnostic("shader", c.diagFragment)) << w.diagnosticsText();
        p->release();
    }
    // The factory hands back null instead of a broken program, so callers have to check the
    // result.
    EXPECT_EQ(ShaderProgram::createWithFiles("raw/vertex.vsh", "raw/no_such.fsh"), nullptr);
    // The failures were expected, so their reports are cleared before the World goes away.
    clearDiagnostics();
}

TEST(GfxPrograms, CacheKeepsTheStandardProgramAndProgramsByKey) {
    World w;
    ProgramCache* cache = ProgramCache::getInstance();
    ShaderProgram* standard = cache->getProgram(ProgramCache::STANDARD_TEXTURE_COLOR_NO_MVP);
    ASSERT_NE(standard, nullptr);
    EXPECT_TRUE(standard->isLinked());
    EXPECT_EQ(cache->getProgram("nothing"), nullptr);

    ShaderProgram* gray = ShaderProgram::createWithFiles("raw/vertex.vsh", "raw/gray.fsh");
    ShaderProgram* blur = ShaderProgram::createWithFiles("raw/vertex.vsh", "raw/blur.fsh");
    ASSERT_TRUE(gray && blur);
    cache->addProgram(gray, "fx");
    EXPECT_EQ(cache->getProgram("fx"), gray);
    // Adding under a key in use replaces the entry; the first program is no longer found by it.
    cache->addProgram(blur, "fx");
    EXPECT_EQ(cache->getProgram("fx"), blur);
    AutoreleasePool::drainAll();
    EXPECT_EQ(cache->getProgram("fx"), blur);  // retained by the cache
    // Draining the pool gave up the reference from creation, so the one left is the cache's own.
    EXPECT_EQ(blur->getReferenceCount(), 1u);

    // The standard program cannot be removed, and is back after a reset.
    cache->removeProgram(ProgramCache::STANDARD_TEXTURE_COLOR_NO_MVP);
    EXPECT_NE(cache->getProgram(ProgramCache::STANDARD_TEXTURE_COLOR_NO_MVP), nullptr);
    ProgramCache::resetForTests();
    // The instance is fetched again here because `cache` was obtained before the reset. Programs
    // added by key are gone; the standard one is there without being added.
    EXPECT_EQ(ProgramCache::getInstance()->getProgram("fx"), nullptr);
    EXPECT_NE(ProgramCache::getInstance()->getProgram(ProgramCache::STANDARD_TEXTURE_COLOR_NO_MVP), nullptr);
}

// The state is looked up by program, so repeated calls for one program return the same object and
// share its uniforms. A null program or an unknown key gives null.
TEST(GfxPrograms, OneStatePerProgramHoldsTypedUniforms) {
    World w;
    ShaderProgram* blur = ShaderProgram::createWithFiles("raw/vertex.vsh", "raw/blur.fsh");
    ASSERT_NE(blur, nullptr);
    // Keeps the program alive until the test lets it go on purpose further down.
    blur->retain();
    ProgramState* st = ProgramState::forProgram(blur);
    ASSERT_NE(st, nullptr);
    EXPECT_EQ(ProgramState::forProgram(blur), st);
    EXPECT_EQ(st->getProgram(), blur);
    EXPECT_EQ(ProgramState::forProgram(nullptr), nullptr);
    EXPECT_EQ(ProgramState::forProgramKey("nothing"), nullptr);
    EXPECT_EQ(ProgramState::forProgramKey(ProgramCache::STANDARD_TEXTURE_COLOR_NO_MVP)->getProgram(),
              ProgramCache::getInstance()->getProgram(ProgramCache::STANDARD_TEXTURE_COLOR_NO_MVP));

    st->setUniform("u_stepSize", Vec2(120.f, 80.f));
    st->setUniform("u_color_red", 255);
    st->setUniform("u_time", 0.5f);
    // A Vec2 comes back as a list of two numbers, x first, and not as a kind of its own.
    Value step = st->getUniform("u_stepSize");
    ASSERT_EQ(step.getType(), Value::Type::VECTOR);
    ASSERT_EQ(step.asValueVector().size(), 2u);
    EXPECT_FLOAT_EQ(step.asValueVector()[0].asFloat(), 120.f);
    EXPECT_FLOAT_EQ(step.asValueVector()[1].asFloat(), 80.f);
    EXPECT_EQ(st->getUniform("u_color_red").asInt(), 255);
    EXPECT_TRUE(st->getUniform("u_missing").isNull());
    // A marker value: a typed read that fails must return false and leave the output as it was.
    int i = -1;
    EXPECT_FALSE(st->getUniformInt("u_stepSize", &i));  // wrong kind
    EXPECT_EQ(i, -1);
    float f = 0.f;
    EXPECT_TRUE(st->getUniformFloat("u_time", &f));
    EXPECT_FLOAT_EQ(f, 0.5f);

    // A sprite may keep the state after the program is gone.
    Sprite* s = Sprite::create();
    s->retain();
    s->setProgramState(st);
    // This gives up the test's reference and the drain gives up the one from creation, so the
    // program dies. The sprite keeps the state, whose program then reads as null while the
    // uniforms stay readable.
    blur->release();
    AutoreleasePool::drainAll();
    EXPECT_EQ(s->getProgramState(), st);
    EXPECT_EQ(st->getProgram(), nullptr);
    EXPECT_TRUE(st->hasUniform("u_stepSize"));
    s->release();
}
