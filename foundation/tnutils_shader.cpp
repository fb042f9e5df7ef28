/*
 * Gives a sprite a visual effect by swapping its shader program, and takes the effect off again.
 * Each effect function names a fragment shader and goes through one of two helpers, which build a
 * program from it with a shared vertex shader and attach it; the blur helper also attaches a state
 * holding the sprite's size. A null sprite is left alone before any program is built.
 */
#include "foundation/tnutils.h"

#include "engine/Sprite.h"

#include "engine/ShaderProgram.h"

namespace tnutils {

// Every call builds a fresh program: effects are applied once when a sprite is made.
engine::ShaderProgram* buildEffectProgram(const char* fragment) {
    using engine::ShaderProgram;
    ShaderProgram* program = new ShaderProgram();
    program->initWithFiles("raw/vertex.vsh", fragment);
    // Attribute locations take effect only when a program is linked, so the bindings have to stay
    // ahead of link().
    program->bindAttribute(ShaderProgram::ATTRIBUTE_POSITION, ShaderProgram::VERTEX_ATTRIB_POSITION);
    program->bindAttribute(ShaderProgram::ATTRIBUTE_COLOR, ShaderProgram::VERTEX_ATTRIB_COLOR);
    program->bindAttribute(ShaderProgram::ATTRIBUTE_TEX_COORD, ShaderProgram::VERTEX_ATTRIB_TEX_COORD);
    program->link();
    program->refreshStandardUniforms();
    return program;
}

namespace {

using engine::ProgramState;
using engine::ShaderProgram;


void applyPlain(engine::Sprite* sprite, const char* fragment) {
    if (sprite == nullptr) return;
    ShaderProgram* program = buildEffectProgram(fragment);
    sprite->setProgram(program);
    program->release();  // the sprite's reference keeps it
}

void applyBlur(engine::Sprite* sprite, const char* fragment) {
    if (sprite == nullptr) return;
    ShaderProgram* program = buildEffectProgram(fragment);
    ProgramState* state = ProgramState::forProgram(program);
    sprite->setProgram(program);
    sprite->setProgramState(state);
    const engine::Size& size = sprite->getContentSize();
    // The uniform takes the content size as it is at this call, so size the sprite before applying
    // the effect.
    state->setUniform("u_stepSize", engine::Vec2(size.width, size.height));
    program->release();
}

}  // namespace

void selectSprite(engine::Sprite* sprite) { applyPlain(sprite, "raw/select.fsh"); }
void selectSprite2(engine::Sprite* sprite) { applyPlain(sprite, "raw/outline.fsh"); }
void graySprite(engine::Sprite* sprite) { applyPlain(sprite, "raw/gray.fsh"); }
void blurSprite(engine::Sprite* sprite) { applyBlur(sprite, "raw/blur.fsh"); }
void alphaSprite(engine::Sprite* sprite) { applyPlain(sprite, "raw/alpha.fsh"); }
void bluralphaSprite(engine::Sprite* sprite) { applyBlur(sprite, "raw/bluralpha.fsh"); }

void removeShader(engine::Sprite* sprite) {
    if (sprite == nullptr) return;
    ShaderProgram* standard =
        engine::ProgramCache::getInstance()->getProgram(engine::ProgramCache::STANDARD_TEXTURE_COLOR_NO_MVP);
    sprite->setProgram(standard);
    // The state is replaced too, since a blur effect leaves one made for its own program.
    sprite->setProgramState(ProgramState::forProgram(standard));
}

}  // namespace tnutils
