/*
 * Collects textured triangles into batches and sends them to GL in few draw calls. drawQuad() and
 * drawTriangles() append to shared vertex and index arrays, startBatch() opens a new batch when
 * texture, program or blending changes, and flush() uploads and draws the queue in order. Changes
 * of target, clip or scissor flush first, so queued batches share one such state. A cache of bound
 * GL state, common to all renderers, spares repeated calls. Between beginMeasure() and
 * endMeasure() the same draw calls only describe what would be drawn, for damage tracking.
 */
#include "engine/render/Renderer.h"

#include "engine/base/Log.h"
#include "engine/render/GL.h"
#include "engine/render/ShaderCache.h"
#include "engine/render/ShaderProgram.h"
#include "engine/render/Texture.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace engine {

namespace {
bool g_hasContext = false;
// Grows with each new context; code that stores GL names stores this number too and deletes them
// only while it still matches.
unsigned g_generation = 0;
int g_maxTextureSize = 0;
// GL state cache, shared by everything drawing into the current context.
GLuint g_boundTexture = 0;
GLuint g_usedProgram = 0;
// 0xFFFF is no GL blend factor, so the first comparison fails and the real function is set.
BlendFunc g_blend{0xFFFF, 0xFFFF};
int g_blendEnabled = -1; // unknown
// The renderer with queued batches, drawn before anything else touches GL state they use.
Renderer* g_pending = nullptr;
constexpr size_t kMaxVertices = 65535;
} // namespace

bool Renderer::hasContext() { return g_hasContext; }
// A new context must already be current, because its texture limit is queried here. The cached
// state is reset along with the generation, since nothing set in the former context holds in this
// one.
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
        g_blendEnabled = -1;
    }
}
unsigned Renderer::contextGeneration() { return g_generation; }
int Renderer::maxTextureSize() { return g_maxTextureSize; }
void Renderer::finish() {
    if (g_hasContext) glFinish();
}
void Renderer::invalidateBoundTexture() { g_boundTexture = 0xFFFFFFFF; }
// Makes flush() set texture, program and blending afresh, for use after other code has changed GL
// state directly.
void Renderer::resetStateCache() {
    g_boundTexture = 0xFFFFFFFF;
    g_usedProgram = 0;
    g_blend = {0xFFFF, 0xFFFF};
    g_blendEnabled = -1;
}
void Renderer::flushPending() {
    if (g_pending) g_pending->flush();
}
// Draws the queue only when a visible batch samples the texture, so that its contents can then
// change without altering drawing already asked for.
void Renderer::flushPendingUsing(unsigned textureName) {
    if (!g_pending) return;
    for (const Batch& b : g_pending->m_batches) {
        if (!b.hidden && b.textureName == textureName) {
            g_pending->flush();
            return;
        }
    }
}
bool Renderer::hasQueuedDrawing() { return g_pending != nullptr; }
// GL may hand a deleted name to a new texture; a stale cache entry would then make flush() skip
// the bind it needs.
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
    if (g_pending == this) g_pending = nullptr;
    if (g_hasContext && m_generation == g_generation) {
        if (m_vbo) glDeleteBuffers(1, &m_vbo);
        if (m_ibo) glDeleteBuffers(1, &m_ibo);
    }
}

// Call after setHasContext(true): the buffers are tagged with the current generation, which the
// destructor compares before deleting them.
void Renderer::initForCurrentContext() {
    glGenBuffers(1, &m_vbo);
    glGenBuffers(1, &m_ibo);
    m_generation = g_generation;
    ShaderCache::getInstance().loadDefaultPrograms();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    g_blendEnabled = 1;
}

// Fills a column-major matrix that maps pixels, with the origin at the bottom left, to clip space:
// x becomes 2x / width - 1. At width 800, x = 600 becomes 0.5. Both sizes must be above zero.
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

void Renderer::beginFrame(unsigned framebuffer, int width, int height, Color4F clearColor,
                          unsigned plainFramebuffer, const PixelBox* damage) {
    flushPending();
    m_drawCalls = 0;
    m_targets.clear();
    m_clipLayers.clear();
    m_scissors.clear();
    m_clipKeys.clear();
    // Set before applyScissor() below, so that the final clear also stays within the damage and
    // leaves the rest of the old picture alone.
    m_hasDamage = damage != nullptr;
    if (damage) m_damage = *damage;
    m_framebuffer = framebuffer;
    m_plainFramebuffer = plainFramebuffer;
    bindFramebuffer();
    glViewport(0, 0, width, height);
    applyScissor();
    glDisable(GL_STENCIL_TEST);
    setProjection(width, height);
    clear(clearColor, true);
}

void Renderer::endFrame() {
    // Must precede the reset below: these batches are still culled and scissored by the damage.
    flush();
    // Drawing between frames (render textures) is not limited to the frame's damage.
    if (m_hasDamage) {
        m_hasDamage = false;
        m_scissors.clear();
        applyScissor();
    }
}

// Starts a dry run: the scene is visited as usual, but draws only add entries to units and no
// triangles are queued. The vector is borrowed and must live until endMeasure(). Target and clip
// state start empty, as in beginFrame().
void Renderer::beginMeasure(int width, int height, std::vector<DrawnUnit>* units) {
    flushPending();
    m_measuring = true;
    m_units = units;
    m_measuredTargets = 0;
    m_targets.clear();
    m_clipLayers.clear();
    m_scissors.clear();
    m_clipKeys.clear();
    m_drawingStencil = false;
    m_stencilProgram = nullptr;
    m_targetWidth = width;
    m_targetHeight = height;
}

void Renderer::endMeasure() {
    m_measuring = false;
    m_units = nullptr;
    m_scissors.clear();
    m_clipKeys.clear();
    m_clipLayers.clear();
    m_drawingStencil = false;
    m_stencilProgram = nullptr;
}

Rect Renderer::targetChanges() const {
    if (m_changedMinX > m_changedMaxX || m_changedMinY > m_changedMaxY) return Rect();
    return Rect(m_changedMinX, m_changedMinY, m_changedMaxX - m_changedMinX, m_changedMaxY - m_changedMinY);
}

// Records one draw as a DrawnUnit: a hash key over its inputs, its pixel box, its texture range
// and, for quads, the map from texture to screen. Drawing into render targets is left out, since
// it reaches the frame only through their textures.
void Renderer::describe(Texture* texture, const Vertex* vertices, int vertexCount, const std::uint16_t* indices,
                        int indexCount, ShaderProgram* program, BlendFunc blend, bool quad) {
    if (m_measuring ? m_measuredTargets > 0 : !m_targets.empty()) return; // not the frame's drawing
    if (m_drawingStencil && m_stencilProgram) program = m_stencilProgram;
    texture->getName(); // a pending texture is finished first: its revision is the one drawn
    DrawnUnit unit;
    unit.node = m_drawingNode;
    unit.index = m_drawingIndex++;
    std::uint64_t key = DamageTracker::hashBytes(0, vertices, static_cast<std::size_t>(vertexCount) * sizeof(Vertex));
    key = DamageTracker::hashBytes(key, indices, static_cast<std::size_t>(indexCount) * sizeof(std::uint16_t));
    key = DamageTracker::mix(key, texture->serial());
    key = DamageTracker::mix(key, reinterpret_cast<std::uintptr_t>(program));
    key = DamageTracker::mix(key, (static_cast<std::uint64_t>(blend.src) << 32) | blend.dst);
    key = DamageTracker::mix(key, m_drawingStencil ? 1 : 0);
    key = DamageTracker::mix(key, m_clipKeys.empty() ? 0 : m_clipKeys.back());
    unit.key = key;
    float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
    float minU = 1e30f, minV = 1e30f, maxU = -1e30f, maxV = -1e30f;
    for (int i = 0; i < vertexCount; ++i) {
        const Vertex& v = vertices[i];
        minX = std::min(minX, v.x), maxX = std::max(maxX, v.x);
        minY = std::min(minY, v.y), maxY = std::max(maxY, v.y);
        minU = std::min(minU, v.u), maxU = std::max(maxU, v.u);
        minV = std::min(minV, v.v), maxV = std::max(maxV, v.v);
    }
    // A margin of a pixel: rasterising and filtering stay within it.
    unit.box = {static_cast<int>(std::floor(minX)) - 1, static_cast<int>(std::floor(minY)) - 1,
                static_cast<int>(std::ceil(maxX)) + 1, static_cast<int>(std::ceil(maxY)) + 1};
    unit.u0 = minU, unit.v0 = minV, unit.u1 = maxU, unit.v1 = maxV;
    if (quad) {
        const Vertex &a = vertices[0], &b = vertices[1], &c = vertices[2], &d = vertices[3];
        float du1 = b.u - a.u, dv1 = b.v - a.v, du2 = c.u - a.u, dv2 = c.v - a.v;
        // Solves x = m[0]*u + m[1]*v + m[2], and likewise y, from three corners. With a at (10,
        // 20) for uv (0, 0), b at (110, 20) for (1, 0) and c at (10, 70) for (0, 1), det is 1 and
        // the map is x = 100u + 10, y = 50v + 20.
        float det = du1 * dv2 - du2 * dv1;
        // A determinant near zero means the three corners share a line or a point in the texture,
        // as when one colour is sampled throughout; no map can be solved then.
        if (std::fabs(det) > 1e-12f) {
            float dx1 = b.x - a.x, dx2 = c.x - a.x, dy1 = b.y - a.y, dy2 = c.y - a.y;
            float* m = unit.map;
            m[0] = (dx1 * dv2 - dx2 * dv1) / det;
            m[1] = (dx2 * du1 - dx1 * du2) / det;
            m[2] = a.x - m[0] * a.u - m[1] * a.v;
            m[3] = (dy1 * dv2 - dy2 * dv1) / det;
            m[4] = (dy2 * du1 - dy1 * du2) / det;
            m[5] = a.y - m[3] * a.u - m[4] * a.v;
            // Both triangles sample along the same map only when the fourth corner agrees.
            float x = m[0] * d.u + m[1] * d.v + m[2], y = m[3] * d.u + m[4] * d.v + m[5];
            unit.mapped = std::fabs(x - d.x) < 0.01f && std::fabs(y - d.y) < 0.01f;
        }
    }
    // Pixels whose centres lie inside an opaque, unclipped rectangle take its colour alone.
    if (quad && m_clipKeys.empty() && !m_drawingStencil && coversOpaquely(texture, vertices, program, blend))
        unit.cover = {static_cast<int>(std::ceil(minX)), static_cast<int>(std::ceil(minY)),
                      static_cast<int>(std::floor(maxX)), static_cast<int>(std::floor(maxY))};
    unit.texture = texture;
    m_units->push_back(std::move(unit));
}

void Renderer::clear(Color4F color, bool clearStencil) {
    if (m_measuring) return;
    flush();
    if (!m_targets.empty()) {
        m_changedMinX = m_changedMinY = 0;
        m_changedMaxX = static_cast<float>(m_targetWidth);
        m_changedMaxY = static_cast<float>(m_targetHeight);
    }
    glClearColor(color.r, color.g, color.b, color.a);
    // glClear() obeys the stencil mask, which applyStencilState() sets to 0 while clipping.
    glStencilMask(0xFF);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | (clearStencil ? GL_STENCIL_BUFFER_BIT : 0));
}

void Renderer::bindFramebuffer() {
    // Depth and stencil are only needed while clipping.
    glBindFramebuffer(GL_FRAMEBUFFER, m_clipLayers.empty() && m_plainFramebuffer ? m_plainFramebuffer : m_framebuffer);
}

// Flushes what belongs to the current target, then saves that target with its change bounds and
// starts the new one with inverted, empty bounds. Pair it with popTarget(), which brings all of it
// back.
void Renderer::pushTarget(unsigned framebuffer, int width, int height) {
    // A dry run only counts the depth, which describe() uses to skip drawing that is not the
    // frame's.
    if (m_measuring) {
        ++m_measuredTargets;
        return;
    }
    flush();
    m_targets.push_back({m_framebuffer, m_plainFramebuffer, m_targetWidth, m_targetHeight, m_changedMinX,
                         m_changedMinY, m_changedMaxX, m_changedMaxY});
    m_changedMinX = m_changedMinY = 1e30f;
    m_changedMaxX = m_changedMaxY = -1e30f;
    m_framebuffer = framebuffer;
    m_plainFramebuffer = 0;
    bindFramebuffer();
    glViewport(0, 0, width, height);
    setProjection(width, height);
}

void Renderer::popTarget() {
    if (m_measuring) {
        if (m_measuredTargets > 0) --m_measuredTargets;
        return;
    }
    flush();
    if (m_targets.empty()) return;
    Target t = m_targets.back();
    m_targets.pop_back();
    m_changedMinX = t.changedMinX, m_changedMinY = t.changedMinY;
    m_changedMaxX = t.changedMaxX, m_changedMaxY = t.changedMaxY;
    m_framebuffer = t.framebuffer;
    m_plainFramebuffer = t.plainFramebuffer;
    bindFramebuffer();
    glViewport(0, 0, t.width, t.height);
    setProjection(t.width, t.height);
}

// A hidden last batch cannot be extended: flush() skips it, and anything added would vanish with
// it.
Renderer::Batch* Renderer::currentBatch() {
    if (m_batches.empty() || m_batches.back().hidden) return nullptr;
    return &m_batches.back();
}

void Renderer::startBatch(Texture* texture, ShaderProgram* program, BlendFunc blend) {
    if (m_drawingStencil && m_stencilProgram) program = m_stencilProgram;
    unsigned name = texture ? texture->getName() : 0;
    Batch* batch = currentBatch();
    // Consecutive draws with equal state share a batch; only the last one is considered, because
    // joining an earlier one would change the painting order.
    if (batch && name == batch->textureName && program == batch->program && blend == batch->blend) return;
    Batch next;
    // The batch holds a reference, so the texture survives until the flush even if its owner lets
    // go.
    next.texture = texture;
    next.textureName = name;
    next.program = program;
    next.blend = blend;
    next.firstVertex = static_cast<std::uint32_t>(m_vertices.size());
    next.firstIndex = static_cast<std::uint32_t>(m_indices.size());
    next.minX = next.minY = 1e30f;
    next.maxX = next.maxY = -1e30f;
    m_batches.push_back(std::move(next));
    g_pending = this;
}

// True when the quad replaces each pixel beneath it: opaque texture, default program, vertex alpha
// of 255, a listed blend function and an upright rectangle. A rotated quad fails, since its
// bounding box is larger than what it paints.
bool Renderer::coversOpaquely(const Texture* texture, const Vertex quad[4], ShaderProgram* program,
                              BlendFunc blend) const {
    if (m_drawingStencil || !texture->isOpaque()) return false;
    if (program != ShaderCache::getInstance().getProgram(ShaderCache::kPositionTextureColor)) return false;
    // With source alpha one, these blend functions write the source unchanged.
    if (!(blend == kBlendPremultiplied || blend == kBlendStraightAlpha || blend == kBlendDisabled)) return false;
    for (int i = 0; i < 4; ++i)
        if (quad[i].color.a != 255) return false;
    // An axis-aligned rectangle (corners in the order the nodes give them).
    return quad[0].y == quad[1].y && quad[2].y == quad[3].y && quad[0].x == quad[2].x && quad[1].x == quad[3].x;
}

// Hides queued batches whose bounds lie wholly under the quad. Under a quad spanning 0 to 100 both
// ways, a batch from 10 to 50 goes and one from 10 to 120 stays. This holds because queued batches
// share target, clip and scissor with the quad.
void Renderer::dropBatchesInside(const Vertex quad[4]) {
    float x0 = std::min(quad[0].x, quad[1].x), x1 = std::max(quad[0].x, quad[1].x);
    float y0 = std::min(quad[0].y, quad[2].y), y1 = std::max(quad[0].y, quad[2].y);
    for (Batch& b : m_batches) {
        if (b.hidden || b.minX < x0 || b.maxX > x1 || b.minY < y0 || b.maxY > y1) continue;
        b.hidden = true;
        b.texture = nullptr;
    }
}

void Renderer::drawQuad(Texture* texture, const Vertex quad[4], ShaderProgram* program, BlendFunc blend) {
    static const std::uint16_t kQuadIndices[6] = {0, 1, 2, 2, 1, 3};
    if (!program) program = ShaderCache::getInstance().getProgram(ShaderCache::kPositionTextureColor);
    if (!texture) texture = Texture::white();
    if (m_units) describe(texture, quad, 4, kQuadIndices, 6, program, blend, true);
    if (m_measuring) return;
    if (coversOpaquely(texture, quad, program, blend)) {
        // Everything of this pass under it would be painted over.
        dropBatchesInside(quad);
        blend = kBlendDisabled;
    }
    queueTriangles(texture, quad, 4, kQuadIndices, 6, program, blend);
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
    if (m_units) describe(texture, vertices, vertexCount, indices, indexCount, program, blend, false);
    if (m_measuring) return;
    queueTriangles(texture, vertices, vertexCount, indices, indexCount, program, blend);
}

void Renderer::queueTriangles(Texture* texture, const Vertex* vertices, int vertexCount, const std::uint16_t* indices,
                              int indexCount, ShaderProgram* program, BlendFunc blend) {
    // Keeps indices within 16 bits: with 65000 vertices queued, 600 more would make 65600, so the
    // queue is drawn first.
    if (m_vertices.size() + static_cast<size_t>(vertexCount) > kMaxVertices) flush();
    const Vertex* source = vertices;
    // Untextured drawing and a texture with a white spot (text pages) share one batch: the
    // untextured vertices sample the spot, which reads exactly as the white texture does.
    Texture* white = Texture::white();
    ShaderProgram* plain = ShaderCache::getInstance().getProgram(ShaderCache::kPositionTextureColor);
    Batch* batch = currentBatch();
    // Moving texture coordinates to the spot is only valid for the plain program and equal
    // blending; stencil drawing is left out because startBatch() may swap its program.
    bool mergeable = !m_drawingStencil && batch && program == batch->program && blend == batch->blend && program == plain;
    if (mergeable && texture == white && batch->texture && batch->texture->hasWhiteSpot()) {
        Vec2 spot = batch->texture->getWhiteSpot();
        m_remapped.assign(vertices, vertices + vertexCount);
        for (Vertex& v : m_remapped) v.u = spot.x, v.v = spot.y;
        source = m_remapped.data();
        texture = batch->texture.get();
    } else if (mergeable && texture->hasWhiteSpot() && batch->texture == white) {
        // The reverse case: white drawing is already queued, so its vertices are moved to the spot
        // and the batch takes over the new texture. It is the last batch, so its vertices run to
        // the end of the array.
        Vec2 spot = texture->getWhiteSpot();
        for (size_t i = batch->firstVertex; i < m_vertices.size(); ++i) m_vertices[i].u = spot.x, m_vertices[i].v = spot.y;
        batch->texture = texture;
        batch->textureName = texture->getName();
    }
    startBatch(texture, program, blend);
    Batch& current = m_batches.back();
    auto base = static_cast<std::uint16_t>(m_vertices.size());
    m_vertices.insert(m_vertices.end(), source, source + vertexCount);
    for (int i = 0; i < vertexCount; ++i) {
        current.minX = std::min(current.minX, source[i].x);
        current.maxX = std::max(current.maxX, source[i].x);
        current.minY = std::min(current.minY, source[i].y);
        current.maxY = std::max(current.maxY, source[i].y);
    }
    // Indices count from the caller's first vertex; with 8 vertices queued, quad indices 0, 1, 2,
    // 2, 1, 3 become 8, 9, 10, 10, 9, 11.
    for (int i = 0; i < indexCount; ++i) m_indices.push_back(static_cast<std::uint16_t>(base + indices[i]));
    current.indexCount += static_cast<std::uint32_t>(indexCount);
    if (!m_targets.empty()) {
        m_changedMinX = std::min(m_changedMinX, current.minX);
        m_changedMinY = std::min(m_changedMinY, current.minY);
        m_changedMaxX = std::max(m_changedMaxX, current.maxX);
        m_changedMaxY = std::max(m_changedMaxY, current.maxY);
    }
}

// Leaves a one-pixel margin: with damage from x0 = 100, a batch ending at 98.5 is skipped and one
// ending at 99.5 is drawn.
bool Renderer::outsideDamage(const Batch& b) const {
    return b.maxX < static_cast<float>(m_damage.x0 - 1) || b.minX > static_cast<float>(m_damage.x1 + 1) ||
           b.maxY < static_cast<float>(m_damage.y0 - 1) || b.minY > static_cast<float>(m_damage.y1 + 1);
}

void Renderer::flush() {
    if (g_pending == this) g_pending = nullptr;
    if (m_batches.empty()) {
        m_vertices.clear();
        m_indices.clear();
        return;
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
    ShaderProgram* lastProgram = nullptr;
    bool culling = m_hasDamage && m_targets.empty();
    for (Batch& b : m_batches) {
        if (b.hidden || !b.program || b.indexCount == 0) continue;
        if (culling && outsideDamage(b)) continue; // the scissor would discard all of it
        if (g_usedProgram != b.program->getProgram()) {
            glUseProgram(b.program->getProgram());
            g_usedProgram = b.program->getProgram();
        }
        // lastProgram starts null, so uniforms are set at least once per flush for the programs
        // drawn with; the projection or alpha threshold may have changed since the last one.
        if (b.program != lastProgram) {
            glUniformMatrix4fv(b.program->mvpLocation(), 1, GL_FALSE, m_projection);
            if (b.program->textureLocation() >= 0) glUniform1i(b.program->textureLocation(), 0);
            if (b.program == m_stencilProgram) {
                GLint loc = glGetUniformLocation(b.program->getProgram(), "u_alphaThreshold");
                glUniform1f(loc, m_alphaThreshold);
            }
            lastProgram = b.program;
        }
        if (g_boundTexture != b.textureName) {
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, b.textureName);
            g_boundTexture = b.textureName;
        }
        bool blending = !(b.blend == kBlendDisabled);
        if (g_blendEnabled != static_cast<int>(blending)) {
            if (blending) glEnable(GL_BLEND);
            else glDisable(GL_BLEND);
            g_blendEnabled = blending;
        }
        if (blending && !(g_blend == b.blend)) {
            glBlendFunc(b.blend.src, b.blend.dst);
            g_blend = b.blend;
        }
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(b.indexCount), GL_UNSIGNED_SHORT,
                       reinterpret_cast<void*>(static_cast<std::uintptr_t>(b.firstIndex) * sizeof(std::uint16_t)));
        ++m_drawCalls;
    }
    m_vertices.clear();
    m_indices.clear();
    m_batches.clear();
}

// Opens a clip layer: what is drawn until beginClipContent() goes to the stencil only, and what
// follows until endClip() shows only where the layer allows. The layer's key is mixed from the
// enclosing one, also in a dry run, so that describe() takes clipping into account.
void Renderer::beginClipStencil(bool inverted, float alphaThreshold) {
    std::uint32_t thresholdBits = 0;
    std::memcpy(&thresholdBits, &alphaThreshold, sizeof thresholdBits);
    std::uint64_t clipKey = DamageTracker::mix(m_clipKeys.empty() ? 0 : m_clipKeys.back(), m_drawingNode);
    m_clipKeys.push_back(DamageTracker::mix(clipKey, (static_cast<std::uint64_t>(inverted) << 32) | thresholdBits));
    if (m_measuring) {
        m_drawingStencil = true;
        m_alphaThreshold = alphaThreshold;
        m_stencilProgram = alphaThreshold < 1.0f
                               ? ShaderCache::getInstance().getProgram(ShaderCache::kPositionTextureColorAlphaTest)
                               : nullptr;
        return;
    }
    flush();
    if (m_clipLayers.size() >= 8) {
        Log::printf(LogLevel::Error, "Error: @Renderer::beginClipStencil() - more than 8 nested clipping nodes");
    }
    // The plain framebuffer has no stencil, so the first layer moves to the full one; both share
    // the colour buffer.
    if (m_clipLayers.empty() && m_plainFramebuffer) glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    m_clipLayers.push_back({inverted});
    // Each nesting level has its own bit of the eight in the stencil: the outermost uses mask 1,
    // the next 2, then 4.
    GLuint layer = static_cast<GLuint>(std::min<size_t>(m_clipLayers.size() - 1, 7));
    GLuint mask = 1u << layer;
    glEnable(GL_STENCIL_TEST);
    // Limits clearing and writing to this layer's bit, so the bits of outer layers survive.
    glStencilMask(mask);
    glClearStencil(inverted ? 0xFF : 0);
    glClear(GL_STENCIL_BUFFER_BIT);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    // The test always fails, so the fail operation runs for each fragment: a normal clip sets the
    // cleared bit under the shape, an inverted one starts with the bit set and zeroes it there.
    glStencilFunc(GL_NEVER, static_cast<GLint>(mask), mask);
    glStencilOp(inverted ? GL_ZERO : GL_REPLACE, GL_KEEP, GL_KEEP);
    m_drawingStencil = true;
    m_alphaThreshold = alphaThreshold;
    // Below 1 the alpha-test program replaces the one given with each stencil draw, so that alpha
    // shapes the clip; otherwise the whole geometry counts.
    m_stencilProgram = alphaThreshold < 1.0f
                           ? ShaderCache::getInstance().getProgram(ShaderCache::kPositionTextureColorAlphaTest)
                           : nullptr;
}

void Renderer::applyStencilState() {
    if (m_clipLayers.empty()) {
        glDisable(GL_STENCIL_TEST);
        return;
    }
    // Content must pass all open layers: with three open, layer is 2 and maskLessEqual is 7, so
    // bits 0 to 2 must all be set.
    GLuint layer = static_cast<GLuint>(std::min<size_t>(m_clipLayers.size() - 1, 7));
    GLuint maskLessEqual = (1u << (layer + 1)) - 1;
    glEnable(GL_STENCIL_TEST);
    glStencilMask(0);
    glStencilFunc(GL_EQUAL, static_cast<GLint>(maskLessEqual), maskLessEqual);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
}

void Renderer::beginClipContent() {
    if (m_measuring) {
        m_drawingStencil = false;
        m_stencilProgram = nullptr;
        return;
    }
    // Stencil shapes must be drawn while colour writes are still off and m_stencilProgram is still
    // set, since flush() uses it to pass the threshold.
    flush();
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    m_drawingStencil = false;
    m_stencilProgram = nullptr;
    applyStencilState();
}

void Renderer::endClip() {
    if (!m_clipKeys.empty()) m_clipKeys.pop_back();
    if (m_measuring) return;
    flush();
    if (!m_clipLayers.empty()) m_clipLayers.pop_back();
    if (m_clipLayers.empty() && m_plainFramebuffer) bindFramebuffer();
    applyStencilState();
}

// Nested rectangles narrow one another: 80 to 150 inside 0 to 100 leaves 80 to 100, and disjoint
// ones leave an empty area. The intersection is what is stored and hashed into the clip key, so
// popScissor() only has to drop the last entry and apply the one before.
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
    std::uint64_t key = DamageTracker::mix(m_clipKeys.empty() ? 0 : m_clipKeys.back(), 0x5c1550);
    key = DamageTracker::hashBytes(key, &r, sizeof r);
    m_clipKeys.push_back(key);
    if (!m_measuring) applyScissor();
}

void Renderer::popScissor() {
    flush();
    if (!m_scissors.empty()) m_scissors.pop_back();
    if (!m_clipKeys.empty()) m_clipKeys.pop_back();
    if (!m_measuring) applyScissor();
}

// Sets GL's scissor to the innermost rectangle cut by the frame's damage, or to whichever of the
// two exists; with neither, the test is off.
void Renderer::applyScissor() {
    if (m_scissors.empty() && !m_hasDamage) {
        glDisable(GL_SCISSOR_TEST);
        return;
    }
    int x0 = m_damage.x0, y0 = m_damage.y0, x1 = m_damage.x1, y1 = m_damage.y1;
    if (!m_scissors.empty()) {
        const Rect& r = m_scissors.back();
        int sx = static_cast<int>(std::floor(r.getMinX())), sy = static_cast<int>(std::floor(r.getMinY()));
        int sx1 = sx + static_cast<int>(std::ceil(r.size.width)), sy1 = sy + static_cast<int>(std::ceil(r.size.height));
        if (m_hasDamage) {
            x0 = std::max(x0, sx), y0 = std::max(y0, sy), x1 = std::min(x1, sx1), y1 = std::min(y1, sy1);
        } else {
            x0 = sx, y0 = sy, x1 = sx1, y1 = sy1;
        }
    }
    glEnable(GL_SCISSOR_TEST);
    // glScissor() rejects negative sizes, which arise when rectangle and damage do not meet; a
    // zero size then draws nothing.
    glScissor(x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0));
}

} // namespace engine
