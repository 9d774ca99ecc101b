#pragma once

#include "engine/render/GraphicsContext.h"
#include "engine/render/WindowScaling.h"

#include <memory>
#include <string>

namespace engine {

class Application;

// A desktop window with a GL ES 2 context (SDL2). The application draws into a surface of
// its own fixed size (an offscreen framebuffer, exactly like the headless context), which the
// window shows scaled to fit, keeping its aspect: at first so that the window fits the usable
// area of the display it opens on (or at a given scale), then at whatever size the user gives
// the window. High-density displays get the picture at their full pixel count. The mouse acts
// as one finger, its position mapped back to surface coordinates (bottom-left origin); the
// wheel and a touchpad's two-finger scroll scroll what is under the pointer, and the pointer
// is a hand over what takes taps. Copy and paste use the desktop's clipboard.
class SdlWindowContext : public GraphicsContext {
public:
    // `windowScale` 0 = fit the display; otherwise desktop units per surface pixel.
    static Result<std::unique_ptr<SdlWindowContext>> create(const std::string& title, int width, int height,
                                                            const ContextAttributes& attributes = {},
                                                            float windowScale = 0);
    ~SdlWindowContext() override;

    bool makeCurrent() override;
    // Shows the surface's current picture in the window.
    void swapBuffers() override;
    unsigned defaultFramebuffer() const override { return m_framebuffer; }
    unsigned plainFramebuffer() const override { return m_plainFramebuffer; }
    // The surface's size (the window's own size is separate).
    int width() const override { return m_width; }
    int height() const override { return m_height; }
    // A new surface size; the window keeps its size and shows it scaled.
    bool resize(int width, int height) override;

    // Forwards pending window events to the director (touches, text, keys) and to the
    // application (background/foreground). Returns false once the window was closed.
    bool pumpEvents(Application* application);

    // How the surface is shown right now.
    const WindowScaling& scaling() const { return m_scaling; }
    // True once after the user pressed F12 (the host saves a screenshot of the surface).
    bool takeScreenshotRequest();

private:
    SdlWindowContext() = default;
    bool allocateSurface(int width, int height);
    void releaseSurface();
    bool buildPresenter();
    void updateScaling();
    void present();
    bool touchPoint(int x, int y, Vec2& out) const;
    // The hand over things that take taps, the arrow elsewhere.
    void updatePointer(bool hand);

    void* m_window = nullptr;
    void* m_context = nullptr;
    int m_width = 0, m_height = 0;
    unsigned m_framebuffer = 0, m_plainFramebuffer = 0, m_colorTexture = 0, m_depthStencilBuffer = 0;
    unsigned m_program = 0, m_quadBuffer = 0;
    int m_samplerLocation = -1;
    WindowScaling m_scaling;
    bool m_mouseDown = false;
    bool m_screenshotRequested = false;
    void* m_handCursor = nullptr;
    void* m_arrowCursor = nullptr;
    bool m_handShown = false;
};

} // namespace engine
