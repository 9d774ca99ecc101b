#pragma once

#include "engine/base/Ref.h"
#include "engine/base/Result.h"

#include <string>

namespace engine {

// A linked GLSL ES 1.00 program. Attributes are bound before linking at fixed places:
// a_position 0, a_color 1, a_texCoord 2. Standard uniforms: u_MVPMatrix (mat4) and
// u_texture (sampler2D, unit 0), set by the renderer for every program.
class ShaderProgram : public Ref {
public:
    enum Attribute { kPosition = 0, kColor = 1, kTexCoord = 2 };

    static Result<RefPtr<ShaderProgram>> createWithSources(const std::string& vertexSource,
                                                           const std::string& fragmentSource);
    // Vertex and fragment shader files looked up through FileUtils.
    static Result<RefPtr<ShaderProgram>> createWithFiles(const std::string& vertexFile, const std::string& fragmentFile);

    unsigned getProgram() const { return m_program; }
    int mvpLocation() const { return m_mvpLocation; }
    int textureLocation() const { return m_textureLocation; }
    int getUniformLocation(const std::string& name) const;
    // Re-reads the standard uniform locations (after a relink).
    void updateUniforms();

    ~ShaderProgram() override;

private:
    ShaderProgram() = default;
    unsigned m_program = 0;
    unsigned m_generation = 0;
    int m_mvpLocation = -1;
    int m_textureLocation = -1;
};

} // namespace engine
