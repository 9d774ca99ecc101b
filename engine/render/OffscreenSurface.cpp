/*
 * Allocates and frees a pair of framebuffers that share one colour renderbuffer, and reads
 * framebuffer pixels back into memory. ensure() either keeps the present objects or drops them
 * through release() and builds new ones, noting the context generation they belong to. release()
 * compares that generation before it deletes, since GL names mean nothing in another context.
 * read() touches no member and only needs a current context.
 */
#include "engine/render/OffscreenSurface.h"

#include "engine/render/GL.h"
#include "engine/render/Renderer.h"

namespace engine {

OffscreenSurface::~OffscreenSurface() { release(); }

void OffscreenSurface::release() {
    // Names from an earlier context went with it, and the same numbers may now belong to other
    // objects, so they are only forgotten.
    if (Renderer::hasContext() && m_generation == Renderer::contextGeneration()) {
        if (m_framebuffer) glDeleteFramebuffers(1, &m_framebuffer);
        if (m_plainFramebuffer) glDeleteFramebuffers(1, &m_plainFramebuffer);
        if (m_color) glDeleteRenderbuffers(1, &m_color);
        if (m_depthStencil) glDeleteRenderbuffers(1, &m_depthStencil);
    }
    m_framebuffer = m_plainFramebuffer = m_color = m_depthStencil = 0;
    m_width = m_height = 0;
}

bool OffscreenSurface::ensure(int width, int height) {
    if (m_framebuffer && m_width == width && m_height == height && m_generation == Renderer::contextGeneration())
        return true;
    release();
    GLint previous = 0;
    // The caller's binding is put back before returning, whether the allocation worked or not.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    m_generation = Renderer::contextGeneration();
    glGenFramebuffers(1, &m_framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    glGenRenderbuffers(1, &m_color);
    glBindRenderbuffer(GL_RENDERBUFFER, m_color);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8_OES, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_color);
    glGenRenderbuffers(1, &m_depthStencil);
    glBindRenderbuffer(GL_RENDERBUFFER, m_depthStencil);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8_OES, width, height);
    // One packed buffer serves both attachments, 24 bits of depth and 8 of stencil per pixel.
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_depthStencil);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_depthStencil);
    bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glGenFramebuffers(1, &m_plainFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, m_plainFramebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_color);
    // The plain framebuffer is optional: 0 tells callers there is none, and ensure() can still
    // succeed.
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        glDeleteFramebuffers(1, &m_plainFramebuffer);
        m_plainFramebuffer = 0;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    if (!complete) {
        release();
        return false;
    }
    m_width = width;
    m_height = height;
    return true;
}

void OffscreenSurface::read(unsigned framebuffer, int width, int height, std::vector<std::uint8_t>& pixels) {
    // Queued batches may be meant for this framebuffer and must reach it before the read.
    Renderer::flushPending();
    pixels.resize(static_cast<std::size_t>(width) * height * 4);
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
}

} // namespace engine
