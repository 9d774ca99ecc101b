#include "engine/render/Renderer.h"

#include "engine/base/Log.h"
#include "engine/render/GL.h"
#include "engine/render/ShaderCache.h"
#include "engine/render/ShaderProgram.h"
#include "engine/render/Texture.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace engine {

namespace {
bool g_hasContext = false;
unsigned g_generation = 0;
int g_maxTextureSize = 0;
// GL state cache, shared by everything drawing into the current context.
GLuint g_boundTexture = 0;
GLuint g_usedProgram = 0;
BlendFunc g_blend{0xFFFF, 0xFFFF};
constexpr size_t kMaxVertices = 65535;
} // namespace

bool Renderer::hasContext() { return g_hasContext; }
void Renderer::setHasContext(bool has) {
    g_hasContext = has;
    if (has) {
        ++g_generation;
        GLint size = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
        g_maxTextureSize = size > 0 ? size : 2048;
        g_boundTexture = 0;
        g_usedProgram = 0;
        g_blend = {0xFFFF, 0xFFFF};
    }
}
unsigned Renderer::contextGeneration() { return g_generation; }
int Renderer::maxTextureSize() { return g_maxTextureSize; }
void Renderer::finish() {
    if (g_hasContext) glFinish();
}
void Renderer::invalidateBoundTexture() { g_boundTexture = 0xFFFFFFFF; }
void Renderer::resetStateCache() {
    g_boundTexture = 0xFFFFFFFF;
    g_usedProgram = 0;
    g_blend = {0xFFFF, 0xFFFF};
}
void Renderer::forgetTexture(unsigned name) {
    if (g_boundTexture == name) g_boundTexture = 0xFFFFFFFF;
}
void Renderer::forgetProgram(unsigned name) {
    if (g_usedProgram == name) g_usedProgram = 0;
}

Renderer::Renderer() {
    m_vertices.reserve(4096);
    m_indices.reserve(6144);
}

Renderer::~Renderer() {
    if (g_hasContext && m_generation == g_generation) {
        if (m_vbo) glDeleteBuffers(1, &m_vbo);
        if (m_ibo) glDeleteBuffers(1, &m_ibo);
    }
}

void Renderer::initForCurrentContext() {
    glGenBuffers(1, &m_vbo);
    glGenBuffers(1, &m_ibo);
    m_generation = g_generation;
    ShaderCache::getInstance().loadDefaultPrograms();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
}

void Renderer::setProjection(int width, int height) {
    std::fill(std::begin(m_projection), std::end(m_projection), 0.0f);
    m_projection[0] = 2.0f / static_cast<float>(width);
    m_projection[5] = 2.0f / static_cast<float>(height);
    m_projection[10] = -1.0f;
    m_projection[12] = -1.0f;
    m_projection[13] = -1.0f;
    m_projection[15] = 1.0f;
    m_targetWidth = width;
    m_targetHeight = height;
}

void Renderer::beginFrame(unsigned framebuffer, int width, int height, Color4F clearColor) {
    m_drawCalls = 0;
    m_targets.clear();
    m_clipLayers.clear();
    m_scissors.clear();
    m_framebuffer = framebuffer;
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, width, height);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    setProjection(width, height);
    clear(clearColor, true);
}

void Renderer::endFrame() { flush(); }

void Renderer::clear(Color4F color, bool clearStencil) {
    flush();
    glClearColor(color.r, color.g, color.b, color.a);
    glStencilMask(0xFF);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | (clearStencil ? GL_STENCIL_BUFFER_BIT : 0));
}

void Renderer::pushTarget(unsigned framebuffer, int width, int height) {
    flush();
    m_targets.push_back({m_framebuffer, m_targetWidth, m_targetHeight});
    m_framebuffer = framebuffer;
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, width, height);
    setProjection(width, height);
}

void Renderer::popTarget() {
    flush();
    if (m_targets.empty()) return;
    Target t = m_targets.back();
    m_targets.pop_back();
    m_framebuffer = t.framebuffer;
    glBindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
    glViewport(0, 0, t.width, t.height);
    setProjection(t.width, t.height);
}

void Renderer::applyState(Texture* texture, ShaderProgram* program, BlendFunc blend) {
    if (m_drawingStencil && m_stencilProgram) program = m_stencilProgram;
    unsigned name = texture ? texture->getName() : 0;
    bool sameBatch = !m_vertices.empty() && name == m_batchTextureName && program == m_batchProgram &&
                     blend == m_batchBlend;
    if (sameBatch) return;
    flush();
    m_batchTexture = texture;
    m_batchTextureName = name;
    m_batchProgram = program;
    m_batchBlend = blend;
}

void Renderer::drawQuad(Texture* texture, const Vertex quad[4], ShaderProgram* program, BlendFunc blend) {
    static const std::uint16_t kQuadIndices[6] = {0, 1, 2, 2, 1, 3};
    drawTriangles(texture, quad, 4, kQuadIndices, 6, program, blend);
}

void Renderer::drawTriangles(Texture* texture, const Vertex* vertices, int vertexCount, const std::uint16_t* indices,
                             int indexCount, ShaderProgram* program, BlendFunc blend) {
    if (vertexCount <= 0 || indexCount <= 0) return;
    if (static_cast<size_t>(vertexCount) > kMaxVertices) {
        Log::printf(LogLevel::Error, "Error: @Renderer::drawTriangles() - %d vertices exceed one batch", vertexCount);
        return;
    }
    if (!program) program = ShaderCache::getInstance().getProgram(ShaderCache::kPositionTextureColor);
    if (!texture) texture = Texture::white();
    const Vertex* source = vertices;
    // Untextured drawing and a texture with a white spot (text pages) share one batch: the
    // untextured vertices sample the spot, which reads exactly as the white texture does.
    Texture* white = Texture::white();
    bool mergeable = !m_drawingStencil && !m_vertices.empty() && program == m_batchProgram && blend == m_batchBlend;
    if (mergeable && texture == white && m_batchTexture && m_batchTexture->hasWhiteSpot() &&
        program == ShaderCache::getInstance().getProgram(ShaderCache::kPositionTextureColor)) {
        Vec2 spot = m_batchTexture->getWhiteSpot();
        m_remapped.assign(vertices, vertices + vertexCount);
        for (Vertex& v : m_remapped) v.u = spot.x, v.v = spot.y;
        source = m_remapped.data();
        texture = m_batchTexture.get();
    } else if (mergeable && texture->hasWhiteSpot() && m_batchTexture == white &&
               program == ShaderCache::getInstance().getProgram(ShaderCache::kPositionTextureColor)) {
        Vec2 spot = texture->getWhiteSpot();
        for (Vertex& v : m_vertices) v.u = spot.x, v.v = spot.y;
        m_batchTexture = texture;
        m_batchTextureName = texture->getName();
    }
    applyState(texture, program, blend);
    if (m_vertices.size() + static_cast<size_t>(vertexCount) > kMaxVertices) {
        flush();
        applyState(texture, program, blend);
    }
    auto base = static_cast<std::uint16_t>(m_vertices.size());
    m_vertices.insert(m_vertices.end(), source, source + vertexCount);
    for (int i = 0; i < indexCount; ++i) m_indices.push_back(static_cast<std::uint16_t>(base + indices[i]));
}

void Renderer::flush() {
    if (m_vertices.empty()) return;
    ShaderProgram* program = m_batchProgram;
    if (!program) {
        m_vertices.clear();
        m_indices.clear();
        m_batchTexture = nullptr;
        return;
    }
    if (g_usedProgram != program->getProgram()) {
        glUseProgram(program->getProgram());
        g_usedProgram = program->getProgram();
    }
    glUniformMatrix4fv(program->mvpLocation(), 1, GL_FALSE, m_projection);
    if (program->textureLocation() >= 0) glUniform1i(program->textureLocation(), 0);
    if (program == m_stencilProgram) {
        GLint loc = glGetUniformLocation(program->getProgram(), "u_alphaThreshold");
        glUniform1f(loc, m_alphaThreshold);
    }
    if (g_boundTexture != m_batchTextureName) {
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, m_batchTextureName);
        g_boundTexture = m_batchTextureName;
    }
    if (!(g_blend == m_batchBlend)) {
        glBlendFunc(m_batchBlend.src, m_batchBlend.dst);
        g_blend = m_batchBlend;
    }
    glBindBuffer(GL_ARRAY_BUFFER, m_vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_vertices.size() * sizeof(Vertex)), m_vertices.data(),
                 GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_indices.size() * sizeof(std::uint16_t)),
                 m_indices.data(), GL_STREAM_DRAW);
    glEnableVertexAttribArray(ShaderProgram::kPosition);
    glEnableVertexAttribArray(ShaderProgram::kColor);
    glEnableVertexAttribArray(ShaderProgram::kTexCoord);
    glVertexAttribPointer(ShaderProgram::kPosition, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<void*>(offsetof(Vertex, x)));
    glVertexAttribPointer(ShaderProgram::kColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                          reinterpret_cast<void*>(offsetof(Vertex, color)));
    glVertexAttribPointer(ShaderProgram::kTexCoord, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<void*>(offsetof(Vertex, u)));
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(m_indices.size()), GL_UNSIGNED_SHORT, nullptr);
    ++m_drawCalls;
    m_vertices.clear();
    m_indices.clear();
    m_batchTexture = nullptr;
}

void Renderer::beginClipStencil(bool inverted, float alphaThreshold) {
    flush();
    if (m_clipLayers.size() >= 8) {
        Log::printf(LogLevel::Error, "Error: @Renderer::beginClipStencil() - more than 8 nested clipping nodes");
    }
    m_clipLayers.push_back({inverted});
    GLuint layer = static_cast<GLuint>(std::min<size_t>(m_clipLayers.size() - 1, 7));
    GLuint mask = 1u << layer;
    glEnable(GL_STENCIL_TEST);
    glStencilMask(mask);
    glClearStencil(inverted ? 0xFF : 0);
    glClear(GL_STENCIL_BUFFER_BIT);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glStencilFunc(GL_NEVER, static_cast<GLint>(mask), mask);
    glStencilOp(inverted ? GL_ZERO : GL_REPLACE, GL_KEEP, GL_KEEP);
    m_drawingStencil = true;
    m_alphaThreshold = alphaThreshold;
    m_stencilProgram = alphaThreshold < 1.0f
                           ? ShaderCache::getInstance().getProgram(ShaderCache::kPositionTextureColorAlphaTest)
                           : nullptr;
}

void Renderer::applyStencilState() {
    if (m_clipLayers.empty()) {
        glDisable(GL_STENCIL_TEST);
        return;
    }
    GLuint layer = static_cast<GLuint>(std::min<size_t>(m_clipLayers.size() - 1, 7));
    GLuint maskLessEqual = (1u << (layer + 1)) - 1;
    glEnable(GL_STENCIL_TEST);
    glStencilMask(0);
    glStencilFunc(GL_EQUAL, static_cast<GLint>(maskLessEqual), maskLessEqual);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
}

void Renderer::beginClipContent() {
    flush();
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    m_drawingStencil = false;
    m_stencilProgram = nullptr;
    applyStencilState();
}

void Renderer::endClip() {
    flush();
    if (!m_clipLayers.empty()) m_clipLayers.pop_back();
    applyStencilState();
}

void Renderer::pushScissor(const Rect& rect) {
    flush();
    Rect r = rect;
    if (!m_scissors.empty()) {
        const Rect& top = m_scissors.back();
        float x0 = std::max(r.getMinX(), top.getMinX()), y0 = std::max(r.getMinY(), top.getMinY());
        float x1 = std::min(r.getMaxX(), top.getMaxX()), y1 = std::min(r.getMaxY(), top.getMaxY());
        r = Rect(x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0));
    }
    m_scissors.push_back(r);
    glEnable(GL_SCISSOR_TEST);
    glScissor(static_cast<GLint>(std::floor(r.getMinX())), static_cast<GLint>(std::floor(r.getMinY())),
              static_cast<GLsizei>(std::ceil(r.size.width)), static_cast<GLsizei>(std::ceil(r.size.height)));
}

void Renderer::popScissor() {
    flush();
    if (!m_scissors.empty()) m_scissors.pop_back();
    if (m_scissors.empty()) {
        glDisable(GL_SCISSOR_TEST);
    } else {
        const Rect& r = m_scissors.back();
        glScissor(static_cast<GLint>(std::floor(r.getMinX())), static_cast<GLint>(std::floor(r.getMinY())),
                  static_cast<GLsizei>(std::ceil(r.size.width)), static_cast<GLsizei>(std::ceil(r.size.height)));
    }
}

} // namespace engine
