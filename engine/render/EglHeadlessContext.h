#pragma once

#include "engine/render/GraphicsContext.h"

#include <memory>

namespace engine {

// Headless GL ES 2 through EGL's surfaceless platform (Mesa llvmpipe needs no display).
// Frames are drawn into an offscreen framebuffer with colour, depth and stencil.
class EglHeadlessContext : public GraphicsContext {
public:
    static Result<std::unique_ptr<EglHeadlessContext>> create(int width, int height,
                                                              const ContextAttributes& attributes = {});
    ~EglHeadlessContext() override;

    bool makeCurrent() override;
    void swapBuffers() override;
    unsigned defaultFramebuffer() const override { return m_framebuffer; }
    unsigned plainFramebuffer() const override { return m_plainFramebuffer; }
    int width() const override { return m_width; }
    int height() const override { return m_height; }
    bool resize(int width, int height) override;

private:
    EglHeadlessContext() = default;
    bool allocateFramebuffer(int width, int height);
    void releaseFramebuffer();

    void* m_display = nullptr;
    void* m_context = nullptr;
    unsigned m_framebuffer = 0, m_plainFramebuffer = 0, m_colorBuffer = 0, m_depthStencilBuffer = 0;
    int m_width = 0, m_height = 0;
};

} // namespace engine
