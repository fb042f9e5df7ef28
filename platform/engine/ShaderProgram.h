// GL programs, their uniform states and the program cache. Headless: nothing is compiled on a
// GPU, but the shader files are read as a device would read them, and what was bound and set
// stays readable.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/FileService.h"
#include "engine/Ref.h"
#include "engine/Types.h"

namespace engine {

class ProgramState;

class ShaderProgram : public Ref {
public:
    static const char* const ATTRIBUTE_POSITION;   // "a_position", location 0
    static const char* const ATTRIBUTE_COLOR;      // "a_color", location 1
    static const char* const ATTRIBUTE_TEX_COORD;  // "a_texCoord", location 2
    static constexpr int VERTEX_ATTRIB_POSITION = 0;
    static constexpr int VERTEX_ATTRIB_COLOR = 1;
    static constexpr int VERTEX_ATTRIB_TEX_COORD = 2;

    // Used as `new ShaderProgram()` followed by initWithFiles (count 1, owned by the caller).
    ShaderProgram();
    ~ShaderProgram() override;

    // Autoreleased program from two files; null when either is missing or empty.
    static ShaderProgram* createWithFiles(const std::string& vsh, const std::string& fsh);

    // Resolves both files through the file service and keeps their sources. False when either
    // is missing or empty (as a failed compile on a device).
    bool initWithFiles(const std::string& vsh, const std::string& fsh);
    bool initWithSources(const std::string& vertexSource, const std::string& fragmentSource);
    void bindAttribute(const std::string& name, int index);
    void bindAttribLocation(const std::string& name, int index) { bindAttribute(name, index); }
    // False unless both shaders were loaded.
    bool link();
    void refreshStandardUniforms() { ++_uniformRefreshes; }
    void updateUniforms() { refreshStandardUniforms(); }

    bool isLoaded() const { return _loaded; }
    bool isLinked() const { return _linked; }
    int getUniformRefreshCount() const { return _uniformRefreshes; }
    // Bound attributes, name -> location.
    const std::map<std::string, int>& getAttribLocations() const { return _attribs; }
    int getAttribLocation(const std::string& name) const;
    // The names as given to initWithFiles, and the paths they resolved to.
    const std::string& getVertexFile() const { return _vertexFile; }
    const std::string& getFragmentFile() const { return _fragmentFile; }
    const std::string& getVertexPath() const { return _vertexPath ? _vertexPath->path : noText(); }
    const std::string& getFragmentPath() const { return _fragmentPath ? _fragmentPath->path : noText(); }
    const std::string& getVertexSource() const { return _vertexSource ? _vertexSource->text : noText(); }
    const std::string& getFragmentSource() const { return _fragmentSource ? _fragmentSource->text : noText(); }

    // Instances alive right now (tests: "nothing was compiled").
    static long liveCount();

private:
    friend class ProgramState;
    using SourceFile = FileService::CachedText;
    static const std::string& noText();
    std::string _vertexFile, _fragmentFile;
    // Shared with the file service's copy of the file: the path last resolved and the source
    // last loaded (a failed load keeps the previous source).
    std::shared_ptr<const SourceFile> _vertexPath, _fragmentPath;
    std::shared_ptr<const SourceFile> _vertexSource, _fragmentSource;
    std::map<std::string, int> _attribs;
    bool _loaded = false;
    bool _linked = false;
    int _uniformRefreshes = 0;
    ProgramState* _state = nullptr;  // owned (retained); made on first use
};

// Programs by name. The standard textured-colour program without model-view matrix is always
// present (also right after a reset).
class ProgramCache {
public:
    static const char* const STANDARD_TEXTURE_COLOR_NO_MVP;  // "std_texture_color_nomvp"

    static ProgramCache* getInstance();
    static void resetForTests();

    // Retains; a program under an existing key replaces it. Null programs are ignored.
    void addProgram(ShaderProgram* program, const std::string& key);
    ShaderProgram* getProgram(const std::string& key) const;
    void removeProgram(const std::string& key);
    size_t size() const { return _programs.size(); }

    ~ProgramCache();

private:
    ProgramCache();
    void addStandardPrograms();
    Map<std::string, ShaderProgram*> _programs;
};

// Uniform values of one program, one state per program (made on first use). The program owns
// its state; a state that outlives its program (a sprite may hold it) answers a null program.
class ProgramState : public Ref {
public:
    // Null for a null program.
    static ProgramState* forProgram(ShaderProgram* program);
    // Null when no program is cached under the key.
    static ProgramState* forProgramKey(const std::string& key);
    static ProgramState* getOrCreateWithGLProgram(ShaderProgram* p) { return forProgram(p); }

    ShaderProgram* getProgram() const { return _program; }

    void setUniform(const std::string& name, const Vec2& v);
    void setUniform(const std::string& name, int v);
    void setUniform(const std::string& name, float v);
    void setUniformVec2(const std::string& name, const Vec2& v) { setUniform(name, v); }
    void setUniformInt(const std::string& name, int v) { setUniform(name, v); }
    void setUniformFloat(const std::string& name, float v) { setUniform(name, v); }

    bool hasUniform(const std::string& name) const { return _uniforms.count(name) != 0; }
    // A Vec2 reads as a vector of two floats, an int as an integer, a float as a float;
    // an unset name gives a null value.
    Value getUniform(const std::string& name) const;
    // Typed reads: false (and *out untouched) when unset or of another kind.
    bool getUniformVec2(const std::string& name, Vec2* out) const;
    bool getUniformInt(const std::string& name, int* out) const;
    bool getUniformFloat(const std::string& name, float* out) const;
    // An int or a float uniform as a number (the shaders' int colour uniforms); def when unset.
    float getUniformNumber(const std::string& name, float def = 0.f) const;

    struct Uniform {
        enum class Kind { VEC2, INT, FLOAT } kind = Kind::FLOAT;
        Vec2 v;
        int i = 0;
        float f = 0.f;
    };
    const std::map<std::string, Uniform>& uniforms() const { return _uniforms; }

    // Autoreleased copy of the values, tied to no program: what a queued draw saw when it was
    // queued.
    ProgramState* clone() const;

    ~ProgramState() override;

private:
    friend class ShaderProgram;
    ProgramState() = default;
    ShaderProgram* _program = nullptr;  // weak: the program owns this state
    std::map<std::string, Uniform> _uniforms;
};

}  // namespace engine
