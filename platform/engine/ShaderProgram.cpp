/*
 * Loads shader text, keeps the attribute bindings and link flag of each program, caches programs
 * by key and stores uniform values per program. A program goes through an init call, then link,
 * which refuses unless that init succeeded; attributes may be bound at any point. The cache
 * retains its programs and builds the standard one in its constructor. A program creates its
 * uniform state on the first forProgram call and owns it, while the state points back weakly, so
 * the program's destructor has to cut that pointer.
 */
#include "engine/ShaderProgram.h"

#include <atomic>

#include "engine/FileService.h"
#include "engine/Log.h"

namespace engine {

namespace {
// Raised in the constructor and lowered in the destructor, so programs whose init failed count too
// until they are released.
std::atomic<long> g_livePrograms{0};
ProgramCache* g_cache = nullptr;

// Reads a shader through the file service, which keeps the text of a file found through the
// search paths (every program compiles its own copy of the same few files); false when missing
// or empty. *path is the file found (null when none).
bool readShader(const std::string& name, std::shared_ptr<const FileService::CachedText>* path,
                std::shared_ptr<const FileService::CachedText>* source) {
    *path = FileService::getInstance()->readCachedText(name);
    if (!*path) {
        diag("shader", "shader file not found: %s", name.c_str());
        return false;
    }
    // *path is already set here, so a program whose file is empty still reports the path found,
    // while a missing file leaves the path null.
    if ((*path)->text.empty()) {
        diag("shader", "shader file is empty: %s", name.c_str());
        return false;
    }
    *source = *path;
    return true;
}
}  // namespace

const char* const ShaderProgram::ATTRIBUTE_POSITION = "a_position";
const char* const ShaderProgram::ATTRIBUTE_COLOR = "a_color";
const char* const ShaderProgram::ATTRIBUTE_TEX_COORD = "a_texCoord";

ShaderProgram::ShaderProgram() { ++g_livePrograms; }

ShaderProgram::~ShaderProgram() {
    // The back pointer is cleared before the release because another holder may keep the state
    // alive; getProgram() then answers null instead of a dangling pointer.
    if (_state) {
        _state->_program = nullptr;
        _state->release();
    }
    --g_livePrograms;
}

long ShaderProgram::liveCount() { return g_livePrograms.load(); }

ShaderProgram* ShaderProgram::createWithFiles(const std::string& vsh, const std::string& fsh) {
    auto* p = new ShaderProgram();
    if (!p->initWithFiles(vsh, fsh)) {
        // Drops the creation reference, which destroys the failed program. On success autorelease
        // takes over that reference, so a caller that keeps the program must retain it.
        p->release();
        return nullptr;
    }
    p->autorelease();
    return p;
}

bool ShaderProgram::initWithFiles(const std::string& vsh, const std::string& fsh) {
    _vertexFile = vsh;
    _fragmentFile = fsh;
    // Both flags fall before reading, so a failed reload leaves the program unusable even though
    // its old sources remain. After a successful reload link() has to run again; bound attributes
    // carry over.
    _loaded = false;
    _linked = false;
    std::shared_ptr<const SourceFile> vsrc, fsrc;
    bool ok = readShader(vsh, &_vertexPath, &vsrc);
    // readShader stands left of && so that it runs even when the vertex shader failed: with both
    // files missing, both are logged and both paths updated.
    ok = readShader(fsh, &_fragmentPath, &fsrc) && ok;
    if (!ok) return false;
    _vertexSource = std::move(vsrc);
    _fragmentSource = std::move(fsrc);
    _loaded = true;
    return true;
}

// The getters return references, so the empty answer needs a string that outlives the call.
const std::string& ShaderProgram::noText() {
    static const std::string empty;
    return empty;
}

bool ShaderProgram::initWithSources(const std::string& vertexSource, const std::string& fragmentSource) {
    // One empty text fails the whole call and leaves the earlier sources in place, though the
    // program no longer counts as loaded.
    _loaded = !vertexSource.empty() && !fragmentSource.empty();
    _linked = false;
    if (!_loaded) return false;
    _vertexSource = std::make_shared<const SourceFile>(SourceFile{std::string(), vertexSource});
    _fragmentSource = std::make_shared<const SourceFile>(SourceFile{std::string(), fragmentSource});
    return true;
}

void ShaderProgram::bindAttribute(const std::string& name, int index) {
    // Negative indexes are refused, which keeps -1 free as getAttribLocation's answer for an
    // unbound name.
    if (name.empty() || index < 0) return;
    _attribs[name] = index;
}

bool ShaderProgram::link() {
    if (!_loaded) {
        diag("shader", "link of a program whose shaders did not load (%s, %s)", _vertexFile.c_str(),
             _fragmentFile.c_str());
        _linked = false;
        return false;
    }
    _linked = true;
    return true;
}

int ShaderProgram::getAttribLocation(const std::string& name) const {
    auto it = _attribs.find(name);
    return it == _attribs.end() ? -1 : it->second;
}

// ---- ProgramCache ----

const char* const ProgramCache::STANDARD_TEXTURE_COLOR_NO_MVP = "std_texture_color_nomvp";

ProgramCache* ProgramCache::getInstance() {
    if (!g_cache) {
        // A static local, so the hook is registered once per process even though each reset makes
        // the next call build a new cache.
        static const int hook = registerResetHook([] { ProgramCache::resetForTests(); });
        (void)hook;
        g_cache = new ProgramCache();
    }
    return g_cache;
}

void ProgramCache::resetForTests() {
    delete g_cache;
    g_cache = nullptr;
}

// g_cache is still null while this runs, so nothing called from here may use getInstance(): it
// would start building another cache without end.
ProgramCache::ProgramCache() { addStandardPrograms(); }

ProgramCache::~ProgramCache() = default;

void ProgramCache::addStandardPrograms() {
    auto* p = new ShaderProgram();
    // Built into the engine: no files to read.
    p->initWithSources("builtin:position_texture_color_nomvp.vsh", "builtin:position_texture_color.fsh");
    p->bindAttribute(ShaderProgram::ATTRIBUTE_POSITION, ShaderProgram::VERTEX_ATTRIB_POSITION);
    p->bindAttribute(ShaderProgram::ATTRIBUTE_COLOR, ShaderProgram::VERTEX_ATTRIB_COLOR);
    p->bindAttribute(ShaderProgram::ATTRIBUTE_TEX_COORD, ShaderProgram::VERTEX_ATTRIB_TEX_COORD);
    p->link();
    p->refreshStandardUniforms();
    _programs.insert(STANDARD_TEXTURE_COLOR_NO_MVP, p);
    // The insert retained the program, so giving up the creation reference leaves the cache as its
    // sole owner.
    p->release();
}

void ProgramCache::addProgram(ShaderProgram* program, const std::string& key) {
    if (!program) return;
    _programs.insert(key, program);
}

ShaderProgram* ProgramCache::getProgram(const std::string& key) const { return _programs.at(key); }

void ProgramCache::removeProgram(const std::string& key) {
    // The standard program stays: sprites fall back on it.
    if (key == STANDARD_TEXTURE_COLOR_NO_MVP) return;
    _programs.erase(key);
}

// ---- ProgramState ----

ProgramState* ProgramState::forProgram(ShaderProgram* program) {
    if (!program) return nullptr;
    if (!program->_state) {
        // The creation reference becomes the program's own, released in its destructor. Callers
        // get a borrowed pointer and must retain it to outlive the program.
        program->_state = new ProgramState();
        program->_state->_program = program;
    }
    return program->_state;
}

ProgramState* ProgramState::forProgramKey(const std::string& key) {
    return forProgram(ProgramCache::getInstance()->getProgram(key));
}

ProgramState::~ProgramState() = default;

ProgramState* ProgramState::clone() const {
    auto* c = new ProgramState();
    // Copies the map by value, so later setUniform calls on either state don't show in the other.
    c->_uniforms = _uniforms;
    c->autorelease();
    return c;
}

void ProgramState::setUniform(const std::string& name, const Vec2& v) {
    Uniform u;
    u.kind = Uniform::Kind::VEC2;
    u.v = v;
    // Replaces the whole entry, kind included: after setting a name to int 3 and then to float
    // 0.5, getUniformInt fails and getUniformFloat gives 0.5.
    _uniforms[name] = u;
}

void ProgramState::setUniform(const std::string& name, int v) {
    Uniform u;
    u.kind = Uniform::Kind::INT;
    u.i = v;
    _uniforms[name] = u;
}

void ProgramState::setUniform(const std::string& name, float v) {
    Uniform u;
    u.kind = Uniform::Kind::FLOAT;
    u.f = v;
    _uniforms[name] = u;
}

Value ProgramState::getUniform(const std::string& name) const {
    auto it = _uniforms.find(name);
    if (it == _uniforms.end()) return Value();
    const Uniform& u = it->second;
    switch (u.kind) {
        case Uniform::Kind::VEC2:
            return Value(ValueVector{Value(u.v.x), Value(u.v.y)});
        case Uniform::Kind::INT:
            return Value(u.i);
        case Uniform::Kind::FLOAT:
            return Value(u.f);
    }
    return Value();
}

bool ProgramState::getUniformVec2(const std::string& name, Vec2* out) const {
    auto it = _uniforms.find(name);
    if (it == _uniforms.end() || it->second.kind != Uniform::Kind::VEC2) return false;
    // A null out is allowed and turns the call into a test for presence and kind.
    if (out) *out = it->second.v;
    return true;
}

bool ProgramState::getUniformInt(const std::string& name, int* out) const {
    auto it = _uniforms.find(name);
    if (it == _uniforms.end() || it->second.kind != Uniform::Kind::INT) return false;
    if (out) *out = it->second.i;
    return true;
}

bool ProgramState::getUniformFloat(const std::string& name, float* out) const {
    auto it = _uniforms.find(name);
    if (it == _uniforms.end() || it->second.kind != Uniform::Kind::FLOAT) return false;
    if (out) *out = it->second.f;
    return true;
}

float ProgramState::getUniformNumber(const std::string& name, float def) const {
    auto it = _uniforms.find(name);
    if (it == _uniforms.end()) return def;
    if (it->second.kind == Uniform::Kind::INT) return float(it->second.i);
    if (it->second.kind == Uniform::Kind::FLOAT) return it->second.f;
    // A Vec2 has no single number, so it yields def just like an unset name.
    return def;
}

}  // namespace engine
