#pragma once

#include "engine/base/Ref.h"
#include "engine/math/Geometry.h"
#include "engine/render/BlendFunc.h"
#include "engine/render/DamageTracker.h"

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

// Batches textured triangles. A batch ends when the texture, program or blend function
// changes; the batches of a pass (everything between target, clip and scissor changes) are
// queued and drawn together, so that a batch hidden under a later opaque rectangle of the
// same pass is never drawn, and opaque rectangles are drawn without blending (same pixels,
// less work for a software rasteriser). The only class that touches GL for drawing.
class Renderer {
public:
    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // A context was made current: create GL objects (called by the director).
    void initForCurrentContext();

    // Starts drawing into a framebuffer of the given size; clears colour and stencil.
    // `plainFramebuffer` (optional) shares the colour buffer without depth and stencil:
    // drawing outside clipping goes there, which rasterises faster.
    // With `damage`, only those pixels are cleared and drawn (everything is scissored to them).
    void beginFrame(unsigned framebuffer, int width, int height, Color4F clearColor, unsigned plainFramebuffer = 0,
                    const PixelBox* damage = nullptr);
    void endFrame();

    // Damage drawing. Between beginMeasure and endMeasure a visit draws nothing: each piece of
    // drawing aimed at the frame is only described into `units`. With setRecording, a frame
    // that draws describes its pieces as well.
    void beginMeasure(int width, int height, std::vector<DrawnUnit>* units);
    void endMeasure();
    bool isMeasuring() const { return m_measuring; }
    void setRecording(std::vector<DrawnUnit>* units) { m_units = units; }
    // The node whose drawing follows (its serial; nodes call this before drawing).
    void setDrawingNode(std::uint64_t serial) {
        m_drawingNode = serial;
        m_drawingIndex = 0;
    }
    // What was drawn into the current render target since it was pushed, in its pixels.
    Rect targetChanges() const;

    // Render targets (render textures) nest.
    void pushTarget(unsigned framebuffer, int width, int height);
    void popTarget();
    void clear(Color4F color, bool clearStencil = true);

    void drawQuad(Texture* texture, const Vertex quad[4], ShaderProgram* program, BlendFunc blend);
    // Indexed triangles (indices relative to `vertices`).
    void drawTriangles(Texture* texture, const Vertex* vertices, int vertexCount, const std::uint16_t* indices,
                       int indexCount, ShaderProgram* program, BlendFunc blend);
    // Draws everything queued.
    void flush();
    // Draws what any renderer has queued (before GL changes a texture or reads pixels).
    static void flushPending();
    // The same, only when some queued batch uses that texture.
    static void flushPendingUsing(unsigned textureName);
    static bool hasQueuedDrawing();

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
    struct Batch;
    Batch* currentBatch();
    void startBatch(Texture* texture, ShaderProgram* program, BlendFunc blend);
    bool coversOpaquely(const Texture* texture, const Vertex quad[4], ShaderProgram* program, BlendFunc blend) const;
    void dropBatchesInside(const Vertex quad[4]);
    void bindFramebuffer();
    void applyStencilState();
    void applyScissor();
    void queueTriangles(Texture* texture, const Vertex* vertices, int vertexCount, const std::uint16_t* indices,
                        int indexCount, ShaderProgram* program, BlendFunc blend);
    void describe(Texture* texture, const Vertex* vertices, int vertexCount, const std::uint16_t* indices,
                  int indexCount, ShaderProgram* program, BlendFunc blend, bool quad);
    bool outsideDamage(const Batch& batch) const;

    struct Batch {
        // Held until the batch is drawn: a texture released meanwhile must not lose its pixels.
        RefPtr<Texture> texture;
        unsigned textureName = 0;
        ShaderProgram* program = nullptr;
        BlendFunc blend = kBlendPremultiplied;
        std::uint32_t firstVertex = 0, firstIndex = 0, indexCount = 0;
        float minX = 0, minY = 0, maxX = 0, maxY = 0; // what it covers, in target pixels
        bool hidden = false;                          // under a later opaque rectangle
    };
    // The pass being queued: its vertices, indices (into those vertices) and batches.
    std::vector<Vertex> m_vertices;
    std::vector<std::uint16_t> m_indices;
    std::vector<Batch> m_batches;
    std::vector<Vertex> m_remapped;

    unsigned m_vbo = 0, m_ibo = 0;
    float m_projection[16] = {};
    int m_targetWidth = 0, m_targetHeight = 0;
    unsigned m_framebuffer = 0;
    unsigned m_plainFramebuffer = 0;
    struct Target {
        unsigned framebuffer, plainFramebuffer;
        int width, height;
        float changedMinX, changedMinY, changedMaxX, changedMaxY;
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
    // Drawing into a pushed target: the box it covers so far.
    float m_changedMinX = 1e30f, m_changedMinY = 1e30f, m_changedMaxX = -1e30f, m_changedMaxY = -1e30f;

    bool m_measuring = false;
    int m_measuredTargets = 0;
    std::vector<DrawnUnit>* m_units = nullptr;
    std::uint64_t m_drawingNode = 0;
    std::uint32_t m_drawingIndex = 0;
    // Clipping and scissoring in force, as part of each piece's key.
    std::vector<std::uint64_t> m_clipKeys;
    bool m_hasDamage = false;
    PixelBox m_damage;
    int m_drawCalls = 0;
    unsigned m_generation = 0;
};

} // namespace engine
