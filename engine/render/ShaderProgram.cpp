/*
 * Turns GLSL source text into a linked GL program wrapped in a counted object. Files are read to
 * strings first and then take the same path as embedded sources: compile both shaders, fix the
 * attribute places, link, read the uniform locations. Each failing step frees the GL objects made
 * so far and returns the reason as a failed Result. The object remembers which GL context it was
 * made in, and its destructor relies on that.
 */
#include "engine/render/ShaderProgram.h"

#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"
#include "engine/render/GL.h"
#include "engine/render/Renderer.h"

namespace engine {

static Result<GLuint> compile(GLenum kind, const std::string& source) {
    GLuint shader = glCreateShader(kind);
    const char* text = source.c_str();
    // A null length array tells GL the text ends at its terminating zero, which c_str() supplies.
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        // Zeroed and filled to at most one byte less than its size, so the text is terminated even
        // when the log is cut or empty.
        char info[1024] = {0};
        glGetShaderInfoLog(shader, sizeof info - 1, nullptr, info);
        glDeleteShader(shader);
        return Result<GLuint>::failure(std::string(kind == GL_VERTEX_SHADER ? "vertex" : "fragment") +
                                       " shader does not compile: " + info);
    }
    return shader;
}

Result<RefPtr<ShaderProgram>> ShaderProgram::createWithSources(const std::string& vertexSource,
                                                               const std::string& fragmentSource) {
    using R = Result<RefPtr<ShaderProgram>>;
    if (!Renderer::hasContext()) return R::failure("no GL context");
    auto vs = compile(GL_VERTEX_SHADER, vertexSource);
    if (!vs) {
        Log::printf(LogLevel::Error, "Error: @ShaderProgram::createWithSources() - %s", vs.error().c_str());
        return R::failure(vs.error());
    }
    auto fs = compile(GL_FRAGMENT_SHADER, fragmentSource);
    if (!fs) {
        // The vertex shader has already compiled and nothing else owns it, so it is released
        // before leaving.
        glDeleteShader(vs.value());
        Log::printf(LogLevel::Error, "Error: @ShaderProgram::createWithSources() - %s", fs.error().c_str());
        return R::failure(fs.error());
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs.value());
    glAttachShader(program, fs.value());
    // Attribute places take effect at link time, so these calls must stay ahead of glLinkProgram.
    glBindAttribLocation(program, kPosition, "a_position");
    glBindAttribLocation(program, kColor, "a_color");
    glBindAttribLocation(program, kTexCoord, "a_texCoord");
    glLinkProgram(program);
    // Attached shaders are merely marked for deletion; GL frees them together with the program, on
    // the failure path below as well.
    glDeleteShader(vs.value());
    glDeleteShader(fs.value());
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char info[1024] = {0};
        glGetProgramInfoLog(program, sizeof info - 1, nullptr, info);
        glDeleteProgram(program);
        Log::printf(LogLevel::Error, "Error: @ShaderProgram::createWithSources() - link failed: %s", info);
        return R::failure(std::string("program does not link: ") + info);
    }
    RefPtr<ShaderProgram> result(new ShaderProgram());
    result->m_program = program;
    result->m_generation = Renderer::contextGeneration();
    // Locations exist only once the link has succeeded, hence last.
    result->updateUniforms();
    return result;
}

Result<RefPtr<ShaderProgram>> ShaderProgram::createWithFiles(const std::string& vertexFile,
                                                             const std::string& fragmentFile) {
    using R = Result<RefPtr<ShaderProgram>>;
    auto& files = FileUtils::getInstance();
    auto vs = files.getStringFromFile(files.fullPathForFilename(vertexFile));
    auto fs = files.getStringFromFile(files.fullPathForFilename(fragmentFile));
    // Both reads are tried before the test, so the message names the pair and not the one that
    // failed.
    if (!vs || !fs) {
        Log::printf(LogLevel::Error, "Error: @ShaderProgram::createWithFiles() - cannot read %s / %s", vertexFile.c_str(),
                    fragmentFile.c_str());
        return R::failure("cannot read shader files " + vertexFile + ", " + fragmentFile);
    }
    return createWithSources(vs.value(), fs.value());
}

// Asks GL on every call and gives -1 for a name that is not an active uniform, including one the
// shader declares but never uses.
int ShaderProgram::getUniformLocation(const std::string& name) const {
    return glGetUniformLocation(m_program, name.c_str());
}

void ShaderProgram::updateUniforms() {
    m_mvpLocation = glGetUniformLocation(m_program, "u_MVPMatrix");
    m_textureLocation = glGetUniformLocation(m_program, "u_texture");
}

ShaderProgram::~ShaderProgram() {
    // Program names are reused between contexts: deleting name 3 of a lost context could destroy
    // an unrelated program 3 in the new one.
    if (m_program && Renderer::hasContext() && m_generation == Renderer::contextGeneration()) {
        Renderer::forgetProgram(m_program);
        glDeleteProgram(m_program);
    }
}

} // namespace engine
