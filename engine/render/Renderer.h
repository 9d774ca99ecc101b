#pragma once

#include "engine/base/Ref.h"
#include "engine/math/Geometry.h"
#include "engine/render/BlendFunc.h"

#include <cstdint>
#include <vector>

namespace engine {

class Texture;
class ShaderProgram;

// One vertex of the batch, in world (target) pixels, with premultiplied colour.
struct Vertex {
    float x, y;
    Color4B color;
    float u, v;
};

// Batches textured triangles; a batch is flushed when the texture, program or blend
// function changes, or before stencil and target changes. The only class that touches GL
// for drawing.
class Renderer {
public:
    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // A context was made current: create GL objects (called by the director).
    void initForCurrentContext();

    // Starts drawing into a framebuffer of the given size; clears colour and stencil.
    void beginFrame(unsigned framebuffer, int width, int height, Color4F clearColor);
    void endFrame();

    // Render targets (render textures) nest.
    void pushTarget(unsigned framebuffer, int width, int height);
    void popTarget();
    void clear(Color4F color, bool clearStencil = true);

    void drawQuad(Texture* texture, const Vertex quad[4], ShaderProgram* program, BlendFunc blend);
    // Indexed triangles (indices relative to `vertices`).
    void drawTriangles(Texture* texture, const Vertex* vertices, int vertexCount, const std::uint16_t* indices,
                       int indexCount, ShaderProgram* program, BlendFunc blend);
    void flush();

    // Stencil clipping. Between beginClipStencil and beginClipContent the stencil shape is
    // drawn (colour writes off); content drawn until endClip is limited to it.
    void beginClipStencil(bool inverted, float alphaThreshold);
    void beginClipContent();
    void endClip();
    ShaderProgram* stencilProgramOverride() const { return m_stencilProgram; }

    // Axis-aligned scissor in target pixels (nests by intersection).
    void pushScissor(const Rect& rect);
    void popScissor();

    int drawCallsThisFrame() const { return m_drawCalls; }
    int targetWidth() const { return m_targetWidth; }
    int targetHeight() const { return m_targetHeight; }

    // Context-wide state.
    static bool hasContext();
    static void setHasContext(bool has);
    static unsigned contextGeneration();
    static int maxTextureSize();
    static void invalidateBoundTexture();
    // Waits until the GL has done everything asked of it.
    static void finish();
    // Forget cached GL state (after GL calls made outside the renderer).
    static void resetStateCache();
    static void forgetTexture(unsigned name);
    static void forgetProgram(unsigned name);

private:
    void setProjection(int width, int height);
    void applyState(Texture* texture, ShaderProgram* program, BlendFunc blend);
    void applyStencilState();

    std::vector<Vertex> m_vertices;
    std::vector<std::uint16_t> m_indices;
    std::vector<Vertex> m_remapped;
    // Held until the batch is drawn: a texture released meanwhile must not lose its pixels.
    RefPtr<Texture> m_batchTexture;
    unsigned m_batchTextureName = 0;
    ShaderProgram* m_batchProgram = nullptr;
    BlendFunc m_batchBlend = kBlendPremultiplied;

    unsigned m_vbo = 0, m_ibo = 0;
    float m_projection[16] = {};
    int m_targetWidth = 0, m_targetHeight = 0;
    unsigned m_framebuffer = 0;
    struct Target {
        unsigned framebuffer;
        int width, height;
    };
    std::vector<Target> m_targets;

    struct ClipLayer {
        bool inverted;
    };
    std::vector<ClipLayer> m_clipLayers;
    bool m_drawingStencil = false;
    ShaderProgram* m_stencilProgram = nullptr;
    float m_alphaThreshold = 1.0f;

    std::vector<Rect> m_scissors;
    int m_drawCalls = 0;
    unsigned m_generation = 0;
};

} // namespace engine
