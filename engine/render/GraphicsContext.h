#pragma once

#include "engine/base/Result.h"
#include "engine/image/Image.h"

namespace engine {

// Surface attributes asked for by the application (bits per channel and buffers).
struct ContextAttributes {
    int red = 8, green = 8, blue = 8, alpha = 8, depth = 24, stencil = 8;
};

// A GL ES 2 context with something to draw into: a window or an offscreen framebuffer.
// Both kinds render the same way; the director only sees this interface.
class GraphicsContext {
public:
    virtual ~GraphicsContext() = default;
    virtual bool makeCurrent() = 0;
    virtual void swapBuffers() = 0;
    // The framebuffer the director draws a frame into (0 for a window).
    virtual unsigned defaultFramebuffer() const = 0;
    // The same colour buffer without depth and stencil, or 0: drawing that needs no clipping
    // goes there (a software rasteriser takes its fast paths only without them).
    virtual unsigned plainFramebuffer() const { return 0; }
    virtual int width() const = 0;
    virtual int height() const = 0;
    // Offscreen contexts reallocate their framebuffer; windows resize themselves.
    virtual bool resize(int width, int height) = 0;
    // Reads the current picture of the default framebuffer, top row first.
    Image readPixels() const;
};

} // namespace engine
