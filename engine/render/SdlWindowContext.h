#pragma once

#include "engine/render/GraphicsContext.h"

#include <memory>
#include <string>

namespace engine {

class Application;

// A desktop window with a GL ES 2 context (SDL2). The mouse acts as one finger; window
// y (top-down) is flipped to the engine's bottom-left origin.
class SdlWindowContext : public GraphicsContext {
public:
    static Result<std::unique_ptr<SdlWindowContext>> create(const std::string& title, int width, int height,
                                                            const ContextAttributes& attributes = {});
    ~SdlWindowContext() override;

    bool makeCurrent() override;
    void swapBuffers() override;
    unsigned defaultFramebuffer() const override { return 0; }
    int width() const override { return m_width; }
    int height() const override { return m_height; }
    bool resize(int width, int height) override;

    // Forwards pending window events to the director (touches, text, keys, size) and to
    // the application (background/foreground). Returns false once the window was closed.
    bool pumpEvents(Application* application);

private:
    SdlWindowContext() = default;
    void* m_window = nullptr;
    void* m_context = nullptr;
    int m_width = 0, m_height = 0;
    bool m_mouseDown = false;
};

} // namespace engine
