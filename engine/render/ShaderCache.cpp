/*
 * Holds linked shader programs in one shared map from name to counted reference. The two built-in
 * programs come from the sources embedded here and need a GL context; others are built from files
 * on first request. Callers get bare pointers, valid as long as the map or some other reference
 * keeps the program.
 */
#include "engine/render/ShaderCache.h"

#include "engine/base/Log.h"

namespace engine {

const char* const ShaderCache::kPositionTextureColor = "PositionTextureColor";
const char* const ShaderCache::kPositionTextureColorAlphaTest = "PositionTextureColorAlphaTest";

namespace {
const char* kVertex = R"(
attribute vec4 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;
uniform mat4 u_MVPMatrix;
varying lowp vec4 v_color;
varying mediump vec2 v_texCoord;
void main() {
    gl_Position = u_MVPMatrix * a_position;
    v_color = a_color;
    v_texCoord = a_texCoord;
}
)";
const char* kFragment = R"(
precision mediump float;
varying lowp vec4 v_color;
varying mediump vec2 v_texCoord;
uniform sampler2D u_texture;
void main() {
    gl_FragColor = v_color * texture2D(u_texture, v_texCoord);
}
)";
// Used to draw clipping stencils: transparent texels leave no mark.
const char* kFragmentAlphaTest = R"(
precision mediump float;
varying lowp vec4 v_color;
varying mediump vec2 v_texCoord;
uniform sampler2D u_texture;
uniform float u_alphaThreshold;
void main() {
    vec4 c = v_color * texture2D(u_texture, v_texCoord);
    if (c.a <= u_alphaThreshold) discard;
    gl_FragColor = c;
}
)";
} // namespace

ShaderCache& ShaderCache::getInstance() {
    // Allocated once and never deleted, so no program is released during static destruction at
    // exit.
    static ShaderCache* cache = new ShaderCache;
    return *cache;
}

ShaderProgram* ShaderCache::getProgram(const std::string& name) const {
    auto it = m_programs.find(name);
    return it == m_programs.end() ? nullptr : it->second.get();
}

// An existing entry of the same name is replaced, which drops the cache's reference to the old
// program.
void ShaderCache::addProgram(ShaderProgram* program, const std::string& name) { m_programs[name] = program; }

ShaderProgram* ShaderCache::getOrCreateFromFiles(const std::string& name, const std::string& vertexFile,
                                                 const std::string& fragmentFile) {
    if (auto* existing = getProgram(name)) return existing;
    auto program = ShaderProgram::createWithFiles(vertexFile, fragmentFile);
    if (!program) {
        Log::printf(LogLevel::Error, "Error: @ShaderCache::getOrCreateFromFiles() - %s: %s", name.c_str(),
                    program.error().c_str());
        return nullptr;
    }
    // Reached on success alone: a failed build leaves no entry, so the next request for the name
    // reads and compiles the files again.
    m_programs[name] = program.value();
    return program.value().get();
}

// Programs nobody else references are destroyed here, and pointers handed out earlier for them
// dangle.
void ShaderCache::removeAll() { m_programs.clear(); }

void ShaderCache::loadDefaultPrograms() {
    auto normal = ShaderProgram::createWithSources(kVertex, kFragment);
    auto alphaTest = ShaderProgram::createWithSources(kVertex, kFragmentAlphaTest);
    if (normal) m_programs[kPositionTextureColor] = normal.value();
    if (alphaTest) m_programs[kPositionTextureColorAlphaTest] = alphaTest.value();
}

} // namespace engine
