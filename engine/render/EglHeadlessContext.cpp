/*
 * Sets up OpenGL ES 2 without a window and draws into framebuffer objects of its own. create()
 * goes through display, config, context and makeCurrent() before allocateFramebuffer(), because GL
 * calls need a current context. The main and the plain framebuffer share one colour renderbuffer,
 * so drawing through either lands in the same picture. resize() replaces these objects, so
 * framebuffer names fetched earlier must be read again afterwards.
 */
#include "engine/render/EglHeadlessContext.h"

#include "engine/base/Log.h"
#include "engine/render/GL.h"
#include "engine/render/Renderer.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

namespace engine {

Result<std::unique_ptr<EglHeadlessContext>> EglHeadlessContext::create(int width, int height,
                                                                       const ContextAttributes& attributes) {
    using R = Result<std::unique_ptr<EglHeadlessContext>>;
    auto fail = [](const char* why) {
        Log::printf(LogLevel::Error, "Error: @EglHeadlessContext::create() - %s (EGL error 0x%x)", why, eglGetError());
        return R::failure(why);
    };
    // An extension function has to be looked up at run time. If the lookup gives null, display
    // stays EGL_NO_DISPLAY and creation stops at the check below.
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    EGLDisplay display = EGL_NO_DISPLAY;
    if (getPlatformDisplay) display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY) return fail("no surfaceless EGL display");
    if (!eglInitialize(display, nullptr, nullptr)) return fail("eglInitialize failed");
    if (!eglBindAPI(EGL_OPENGL_ES_API)) return fail("eglBindAPI failed");
    // EGL treats the colour sizes as minimums. Depth and stencil are not requested here, since
    // allocateFramebuffer() creates them in a fixed format.
    const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_SURFACE_TYPE, EGL_PBUFFER_BIT,
                                       EGL_RED_SIZE,        attributes.red,      EGL_GREEN_SIZE,   attributes.green,
                                       EGL_BLUE_SIZE,       attributes.blue,     EGL_ALPHA_SIZE,   attributes.alpha,
                                       EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // eglChooseConfig() can succeed with zero matches, hence the test of count. The second try may
    // drop the colour sizes because frames go to an RGBA8 renderbuffer, not to an EGL surface.
    if (!eglChooseConfig(display, configAttributes, &config, 1, &count) || count == 0) {
        const EGLint anyConfig[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_NONE};
        if (!eglChooseConfig(display, anyConfig, &config, 1, &count) || count == 0) return fail("no ES2 config");
    }
    const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    if (context == EGL_NO_CONTEXT) return fail("eglCreateContext failed");

    // From here on the object holds the context, so a failing return below cleans up through the
    // destructor.
    std::unique_ptr<EglHeadlessContext> result(new EglHeadlessContext());
    result->m_display = display;
    result->m_context = context;
    if (!result->makeCurrent()) return fail("eglMakeCurrent failed");
    Renderer::setHasContext(true);
    if (!result->allocateFramebuffer(width, height)) return fail("offscreen framebuffer incomplete");
    return R(std::move(result));
}

EglHeadlessContext::~EglHeadlessContext() {
    if (m_display) {
        // GL deletes names in whichever context is current, so this one is made current first. It
        // is unbound again before eglDestroyContext(), which would otherwise put off the
        // destruction.
        makeCurrent();
        releaseFramebuffer();
        Renderer::setHasContext(false);
        eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(m_display, m_context);
    }
}

bool EglHeadlessContext::makeCurrent() {
    // With no surface bound there is no usable framebuffer 0; drawing needs one of the framebuffer
    // objects.
    return eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_context) == EGL_TRUE;
}

// There is no back buffer to present. glFlush() submits the commands but does not wait for them to
// finish.
void EglHeadlessContext::swapBuffers() { glFlush(); }

// Needs the context to be current. The old buffers go first, so after a false return the previous
// picture is lost and width() and height() already report the new size.
bool EglHeadlessContext::allocateFramebuffer(int width, int height) {
    releaseFramebuffer();
    glGenFramebuffers(1, &m_framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    glGenRenderbuffers(1, &m_colorBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, m_colorBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8_OES, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_colorBuffer);
    glGenRenderbuffers(1, &m_depthStencilBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, m_depthStencilBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8_OES, width, height);
    // One packed renderbuffer serves both attachment points, as core ES 2 has no combined
    // depth-stencil attachment.
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_depthStencilBuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_depthStencilBuffer);
    m_width = width;
    m_height = height;
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return false;
    glGenFramebuffers(1, &m_plainFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, m_plainFramebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_colorBuffer);
    // The plain framebuffer is optional: if the driver rejects it, the name goes back to 0 and the
    // call still succeeds.
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        glDeleteFramebuffers(1, &m_plainFramebuffer);
        m_plainFramebuffer = 0;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    return true;
}

void EglHeadlessContext::releaseFramebuffer() {
    if (m_framebuffer) glDeleteFramebuffers(1, &m_framebuffer);
    if (m_plainFramebuffer) glDeleteFramebuffers(1, &m_plainFramebuffer);
    if (m_colorBuffer) glDeleteRenderbuffers(1, &m_colorBuffer);
    if (m_depthStencilBuffer) glDeleteRenderbuffers(1, &m_depthStencilBuffer);
    // Zeroed names make a repeated call do nothing.
    m_framebuffer = m_plainFramebuffer = m_colorBuffer = m_depthStencilBuffer = 0;
}

bool EglHeadlessContext::resize(int width, int height) {
    // Checked before anything is released, so a refused size leaves the present framebuffer
    // intact.
    if (width <= 0 || height <= 0) return false;
    return allocateFramebuffer(width, height);
}

} // namespace engine
