/*
 * Copies the default framebuffer into an RGBA image, flushing the renderer first so that pending
 * drawing is included.
 */
#include "engine/render/GraphicsContext.h"

#include "engine/render/GL.h"
#include "engine/render/Renderer.h"

#include <cstring>

namespace engine {

Image GraphicsContext::readPixels() const {
    Renderer::flushPending();
    Image image;
    image.width = width();
    image.height = height();
    image.pixels.resize(static_cast<size_t>(image.width) * image.height * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebuffer());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, image.width, image.height, GL_RGBA, GL_UNSIGNED_BYTE, image.pixels.data());
    // GL delivers the bottom row first.
    image.flipVertically();
    return image;
}

} // namespace engine
