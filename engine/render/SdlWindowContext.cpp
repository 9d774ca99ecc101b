/*
 * Puts the engine's picture into a desktop window through SDL and OpenGL ES 2. Frames are drawn
 * into an offscreen surface of fixed size, and present() stretches that surface onto the window's
 * own framebuffer, with black bars where the shapes differ. create() loads SDL, opens window and
 * context, then builds the present shader and the surface; everything else relies on that order.
 * pumpEvents() goes the other way, turning window coordinates into surface coordinates and handing
 * input to the director. Both directions share m_scaling, which must be refreshed whenever the
 * window or the surface changes size.
 */
#include "engine/render/SdlWindowContext.h"

#include "engine/app/Application.h"
#include "engine/base/Log.h"
#include "engine/event/Clipboard.h"
#include "engine/render/GL.h"
#include "engine/render/Renderer.h"
#include "engine/render/ShaderProgram.h"
#include "engine/scene/Director.h"

#include <SDL.h>

#include <dlfcn.h>

#include <string>

namespace engine {

namespace {
// SDL is loaded when the first window is made: a headless run never maps it nor the many
// libraries it pulls in (X11, Wayland, audio), which cost start-up time in the dynamic linker.
#define ZEDEZADA_SDL_FUNCTIONS(X) X(CreateWindow) X(DestroyWindow) X(GL_CreateContext) X(GL_DeleteContext) X(GL_GetDrawableSize) X(GL_MakeCurrent) X(GL_SetAttribute) X(GL_SetSwapInterval) X(GL_SwapWindow) X(GetDisplayBounds) X(GetDisplayUsableBounds) X(GetError) X(GetWindowBordersSize) X(GetWindowDisplayIndex) X(GetWindowSize) X(Init) X(PollEvent) X(Quit) X(SetHint) X(SetWindowPosition) X(SetWindowSize) X(StartTextInput) X(free) X(GetClipboardText) X(SetClipboardText) X(CreateSystemCursor) X(SetCursor) X(FreeCursor)
// One pointer for each entry of the function list above. The types come from SDL's header through
// decltype, which never evaluates its operand, so naming a function here creates no link-time need
// for the library. A new SDL call has to be added to the list before it can be used through `sdl`.
struct SdlApi {
#define ZEDEZADA_SDL_POINTER(name) decltype(&::SDL_##name) name = nullptr;
    ZEDEZADA_SDL_FUNCTIONS(ZEDEZADA_SDL_POINTER)
#undef ZEDEZADA_SDL_POINTER
};

SdlApi loadedSdl;
// Stays null until every function has been found, so nothing may go through it before loadSdl()
// has returned an empty string.
const SdlApi* sdl = nullptr;

// The error text, or "" once SDL is loaded.
std::string loadSdl() {
    // A static initialiser runs once, so the library is opened a single time and a failure is
    // remembered: later calls return the same text without trying again.
    static const std::string error = [] {
        void* library = ::dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!library) return std::string("cannot load SDL: ") + ::dlerror();
// The return leaves the lambda at the first missing function, before `sdl` is set, so a partly
// filled table is never reachable through it.
#define ZEDEZADA_SDL_LOAD(name)                                                                        \
    loadedSdl.name = reinterpret_cast<decltype(loadedSdl.name)>(::dlsym(library, "SDL_" #name));      \
    if (!loadedSdl.name) return std::string("SDL lacks SDL_" #name);
        ZEDEZADA_SDL_FUNCTIONS(ZEDEZADA_SDL_LOAD)
#undef ZEDEZADA_SDL_LOAD
        sdl = &loadedSdl;
        return std::string();
    }();
    return error;
}
} // namespace

namespace {
SDL_Window* sdlWindow(void* w) { return static_cast<SDL_Window*>(w); }

// Positions arrive already in clip space, so no projection matrix is needed.
const char* kPresentVertex = R"(attribute vec2 a_position;
attribute vec2 a_texCoord;
varying vec2 v_texCoord;
void main() {
    v_texCoord = a_texCoord;
    gl_Position = vec4(a_position, 0.0, 1.0);
})";
// Alpha is forced to 1, so translucent pixels left in the surface cannot make the window itself
// translucent.
const char* kPresentFragment = R"(precision mediump float;
uniform sampler2D u_texture;
varying vec2 v_texCoord;
void main() { gl_FragColor = vec4(texture2D(u_texture, v_texCoord).rgb, 1.0); })";

// Returns 0 on failure, after logging the compiler's message and deleting the shader; 0 is never a
// valid shader name, so callers can test for it.
GLuint compile(GLenum type, const char* source) {
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[512] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        Log::printf(LogLevel::Error, "Error: @SdlWindowContext - present shader: %s", log);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// The display the window is on (or would open on): its usable area in desktop units.
Size usableArea(SDL_Window* window) {
    // Without a window, or when SDL cannot tell the display (a negative index), the first display
    // is taken.
    int display = window ? sdl->GetWindowDisplayIndex(window) : 0;
    if (display < 0) display = 0;
    SDL_Rect area{};
    // Falls back to the display's full bounds when the usable ones are unavailable or empty. If
    // those fail too, the caller gets a default Size.
    if (sdl->GetDisplayUsableBounds(display, &area) != 0 || area.w <= 0 || area.h <= 0) {
        if (sdl->GetDisplayBounds(display, &area) != 0) return Size();
    }
    int top = 0, left = 0, bottom = 0, right = 0;
    // Room for the title bar and frame, where the window manager tells it.
    if (window && sdl->GetWindowBordersSize(window, &top, &left, &bottom, &right) == 0) {
        // For example, a usable area of 1920x1040 with borders of 1 left, 1 right, 30 top and 1
        // bottom leaves 1918x1009 for the window's content.
        area.w -= left + right;
        area.h -= top + bottom;
    }
    return Size(static_cast<float>(area.w), static_cast<float>(area.h));
}
} // namespace

// A positive `windowScale` is used as given; zero or less means the scale is chosen to fit the
// display. `width` and `height` are the surface's size, not the window's. Failures come back as a
// Result with a text, and are not thrown.
Result<std::unique_ptr<SdlWindowContext>> SdlWindowContext::create(const std::string& title, int width, int height,
                                                                   const ContextAttributes& a, float windowScale) {
    using R = Result<std::unique_ptr<SdlWindowContext>>;
    if (std::string error = loadSdl(); !error.empty()) {
        Log::printf(LogLevel::Error, "Error: @SdlWindowContext::create() - %s", error.c_str());
        return R::failure("no display: " + error);
    }
    if (sdl->Init(SDL_INIT_VIDEO) != 0) {
        Log::printf(LogLevel::Error, "Error: @SdlWindowContext::create() - SDL_Init: %s", sdl->GetError());
        return R::failure(std::string("no display: ") + sdl->GetError());
    }
    // The hint and the attributes below must be set before the window is created, because SDL
    // picks the window's pixel format and the kind of context from them.
    sdl->SetHint(SDL_HINT_OPENGL_ES_DRIVER, "1");
    sdl->GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    sdl->GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    sdl->GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    sdl->GL_SetAttribute(SDL_GL_RED_SIZE, a.red);
    sdl->GL_SetAttribute(SDL_GL_GREEN_SIZE, a.green);
    sdl->GL_SetAttribute(SDL_GL_BLUE_SIZE, a.blue);
    sdl->GL_SetAttribute(SDL_GL_ALPHA_SIZE, a.alpha);
    // The window only shows the surface: depth and stencil live in the surface's framebuffer.
    sdl->GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    sdl->GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    sdl->GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    Size surface(static_cast<float>(width), static_cast<float>(height));
    // No window exists yet, so this first fit cannot allow for a title bar or frame.
    float scale = windowScale > 0 ? windowScale : WindowScaling::fitScale(surface, usableArea(nullptr));
    Size initial = WindowScaling::windowSize(surface, scale);
    SDL_Window* window = sdl->CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          static_cast<int>(initial.width), static_cast<int>(initial.height),
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI |
                                              SDL_WINDOW_SHOWN);
    if (!window) {
        Log::printf(LogLevel::Error, "Error: @SdlWindowContext::create() - SDL_CreateWindow: %s", sdl->GetError());
        return R::failure(sdl->GetError());
    }
    if (windowScale <= 0) {
        // Now that the frame's size is known, shrink once more if the window still does not fit.
        Size usable = usableArea(window);
        float fitted = WindowScaling::fitScale(surface, usable);
        // Only ever shrinks: a second fit that comes out equal or larger leaves the window alone.
        // Resizing keeps the top left corner, hence the new centring.
        if (fitted < scale) {
            Size smaller = WindowScaling::windowSize(surface, fitted);
            sdl->SetWindowSize(window, static_cast<int>(smaller.width), static_cast<int>(smaller.height));
            sdl->SetWindowPosition(window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
        }
    }
    SDL_GLContext context = sdl->GL_CreateContext(window);
    if (!context) {
        Log::printf(LogLevel::Error, "Error: @SdlWindowContext::create() - SDL_GL_CreateContext: %s", sdl->GetError());
        sdl->DestroyWindow(window);
        return R::failure(sdl->GetError());
    }
    // From here the object owns window and context, so the early returns below clean up through
    // its destructor. SDL has also made the new context current, which the GL calls in
    // buildPresenter() and allocateSurface() need.
    std::unique_ptr<SdlWindowContext> result(new SdlWindowContext());
    result->m_window = window;
    result->m_context = context;
    // An interval of 0 means swapping does not wait for the display's refresh, so the pace of
    // frames has to be set elsewhere.
    sdl->GL_SetSwapInterval(0);
    Renderer::setHasContext(true);
    if (!result->buildPresenter()) return R::failure("the window's present shader failed");
    if (!result->allocateSurface(width, height)) return R::failure("the window's surface framebuffer is incomplete");
    // Has to follow allocateSurface(), which sets the width and height read here.
    result->updateScaling();
    sdl->StartTextInput();
    // Copy and paste reach the desktop's clipboard.
    Clipboard::setBackend(
        [] {
            // SDL allocates this text and the caller must release it with SDL's own free, so it is
            // copied into a string first. A null result becomes an empty string.
            char* text = sdl->GetClipboardText();
            std::string copy = text ? text : "";
            if (text) sdl->free(text);
            return copy;
        },
        [](const std::string& text) { sdl->SetClipboardText(text.c_str()); });
    return R(std::move(result));
}

// The order matters: GL objects are deleted while their context is current, the context goes
// before its window, and SDL quits last. The clipboard functions are taken out before that, since
// they call into SDL.
SdlWindowContext::~SdlWindowContext() {
    if (m_context) {
        makeCurrent();
        releaseSurface();
        if (m_program) glDeleteProgram(m_program);
        if (m_quadBuffer) glDeleteBuffers(1, &m_quadBuffer);
    }
    Renderer::setHasContext(false);
    Clipboard::setBackend(nullptr, nullptr);
    if (m_handCursor) sdl->FreeCursor(static_cast<SDL_Cursor*>(m_handCursor));
    if (m_arrowCursor) sdl->FreeCursor(static_cast<SDL_Cursor*>(m_arrowCursor));
    if (m_context) sdl->GL_DeleteContext(static_cast<SDL_GLContext>(m_context));
    if (m_window) sdl->DestroyWindow(sdlWindow(m_window));
    sdl->Quit();
}

bool SdlWindowContext::buildPresenter() {
    GLuint vs = compile(GL_VERTEX_SHADER, kPresentVertex), fs = compile(GL_FRAGMENT_SHADER, kPresentFragment);
    if (!vs || !fs) return false;
    m_program = glCreateProgram();
    glAttachShader(m_program, vs);
    glAttachShader(m_program, fs);
    // Locations only take effect at the next link, so they are bound before it. Using
    // ShaderProgram's indices lets present() address the attributes by the same constants.
    glBindAttribLocation(m_program, ShaderProgram::kPosition, "a_position");
    glBindAttribLocation(m_program, ShaderProgram::kTexCoord, "a_texCoord");
    glLinkProgram(m_program);
    // The program keeps its attached shaders alive; these calls only mark them, and they go away
    // with the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(m_program, GL_LINK_STATUS, &ok);
    // m_program keeps its name here, and the destructor deletes it.
    if (!ok) return false;
    m_samplerLocation = glGetUniformLocation(m_program, "u_texture");
    glGenBuffers(1, &m_quadBuffer);
    return true;
}

// Replaces the surface with a new one, so framebuffer and texture names obtained earlier are no
// longer valid. Needs the context to be current. Returns false only when the main framebuffer is
// incomplete; the plain one is optional.
bool SdlWindowContext::allocateSurface(int width, int height) {
    releaseSurface();
    glGenFramebuffers(1, &m_framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    glGenTextures(1, &m_colorTexture);
    glBindTexture(GL_TEXTURE_2D, m_colorTexture);
    // Null data reserves the storage but leaves its contents undefined until something is drawn.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // OpenGL ES 2 samples textures whose sides are not powers of two only with clamped edges and a
    // filter without mipmaps. The clamping is set here, the filter in present() before each copy.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_colorTexture, 0);
    glGenRenderbuffers(1, &m_depthStencilBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, m_depthStencilBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8_OES, width, height);
    // One packed buffer serves both attachment points: 24 bits of depth and 8 of stencil per
    // pixel.
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_depthStencilBuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_depthStencilBuffer);
    // The texture was bound above without the renderer knowing, so its record of the bound texture
    // would be wrong.
    Renderer::invalidateBoundTexture();
    m_width = width;
    m_height = height;
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return false;
    // A second framebuffer over the same colour texture, without depth and stencil. What is drawn
    // through either one lands in the same pixels.
    glGenFramebuffers(1, &m_plainFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, m_plainFramebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_colorTexture, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        glDeleteFramebuffers(1, &m_plainFramebuffer);
        // Zero marks it as absent, and also keeps releaseSurface() from deleting it a second time.
        m_plainFramebuffer = 0;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    return true;
}

// Can be called on an empty or partly built surface: names that are 0 are skipped, and all are set
// back to 0 at the end, so a second call does nothing.
void SdlWindowContext::releaseSurface() {
    if (m_framebuffer) glDeleteFramebuffers(1, &m_framebuffer);
    if (m_plainFramebuffer) glDeleteFramebuffers(1, &m_plainFramebuffer);
    if (m_colorTexture) {
        // GL may hand a deleted name out again, and a cache still holding it would take the new
        // texture for the old one.
        Renderer::forgetTexture(m_colorTexture);
        glDeleteTextures(1, &m_colorTexture);
    }
    if (m_depthStencilBuffer) glDeleteRenderbuffers(1, &m_depthStencilBuffer);
    m_framebuffer = m_plainFramebuffer = m_colorTexture = m_depthStencilBuffer = 0;
}

bool SdlWindowContext::makeCurrent() {
    return sdl->GL_MakeCurrent(sdlWindow(m_window), static_cast<SDL_GLContext>(m_context)) == 0;
}

// Window size and drawable size differ on high-density displays, for example 800x600 units over
// 1600x1200 pixels. Mouse events come in the former, while present() draws in the latter, so both
// are kept.
void SdlWindowContext::updateScaling() {
    int ww = 0, wh = 0, dw = 0, dh = 0;
    sdl->GetWindowSize(sdlWindow(m_window), &ww, &wh);
    sdl->GL_GetDrawableSize(sdlWindow(m_window), &dw, &dh);
    m_scaling.surface = Size(static_cast<float>(m_width), static_cast<float>(m_height));
    m_scaling.window = Size(static_cast<float>(ww), static_cast<float>(wh));
    m_scaling.drawable = Size(static_cast<float>(dw), static_cast<float>(dh));
}

// Draws the surface as one textured quad onto the window and swaps. The surface's pixels are only
// read, so calling it again shows the same picture without a new frame being drawn.
void SdlWindowContext::present() {
    Rect view = m_scaling.viewport();
    int dh = static_cast<int>(m_scaling.drawable.height);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, static_cast<GLsizei>(m_scaling.drawable.width), dh);
    // A scissor or stencil test left on by the last frame would cut into both the clear and the
    // quad; blending would mix the picture with the black behind it.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_BLEND);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // The picture's corners in clip space (the viewport rectangle is measured from the top).
    float x0 = view.origin.x / m_scaling.drawable.width * 2 - 1;
    // Pixels 0 to width map to -1 to 1. With a drawable 1000 wide and a picture 800 wide starting
    // at 100, x0 is 100 / 1000 * 2 - 1 = -0.8 and x1 is 900 / 1000 * 2 - 1 = 0.8.
    float x1 = (view.origin.x + view.size.width) / m_scaling.drawable.width * 2 - 1;
    // Clip space points upwards, so y is subtracted from 1: a picture starting at the very top
    // gives y1 = 1, and one reaching the bottom gives y0 = -1.
    float y1 = 1 - view.origin.y / m_scaling.drawable.height * 2;
    float y0 = 1 - (view.origin.y + view.size.height) / m_scaling.drawable.height * 2;
    // Four corners of x, y, u, v in triangle strip order: bottom left, bottom right, top left, top
    // right. v is 0 at the bottom, as rows of a GL framebuffer count upwards.
    const float quad[] = {x0, y0, 0, 0, x1, y0, 1, 0, x0, y1, 0, 1, x1, y1, 1, 1};
    glUseProgram(m_program);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, m_colorTexture);
    // At 1:1 every pixel is copied as it is; scaled, neighbours blend.
    bool exact = view.size.width == m_scaling.surface.width && view.size.height == m_scaling.surface.height;
    GLint filter = exact ? GL_NEAREST : GL_LINEAR;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glUniform1i(m_samplerLocation, 0);
    glBindBuffer(GL_ARRAY_BUFFER, m_quadBuffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STREAM_DRAW);
    // The quad carries no colours, so an array left enabled by the renderer would still point at
    // its own data.
    glDisableVertexAttribArray(ShaderProgram::kColor);
    glEnableVertexAttribArray(ShaderProgram::kPosition);
    glEnableVertexAttribArray(ShaderProgram::kTexCoord);
    // Each corner takes 16 bytes, with the texture coordinates 8 bytes in. The pointers are
    // offsets into m_quadBuffer, which therefore has to be bound at this point.
    glVertexAttribPointer(ShaderProgram::kPosition, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), nullptr);
    glVertexAttribPointer(ShaderProgram::kTexCoord, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float),
                          reinterpret_cast<const void*>(2 * sizeof(float)));
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    sdl->GL_SwapWindow(sdlWindow(m_window));
    // Back to what the renderer expects.
    glEnable(GL_BLEND);
    glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    // Program, texture, buffer and attributes were all changed by direct GL calls; without this
    // the renderer could skip a bind it still needs.
    Renderer::resetStateCache();
}

void SdlWindowContext::swapBuffers() { present(); }

// Changes the surface, not the window: the picture is then scaled into the window as it stands.
// Sizes of zero or less are refused before the old surface is touched.
bool SdlWindowContext::resize(int width, int height) {
    if (width <= 0 || height <= 0) return false;
    makeCurrent();
    bool ok = allocateSurface(width, height);
    updateScaling();
    return ok;
}

// Reading the request clears it, so several presses between two calls count as one.
bool SdlWindowContext::takeScreenshotRequest() {
    bool requested = m_screenshotRequested;
    m_screenshotRequested = false;
    return requested;
}

// Takes window coordinates as SDL reports them. The result tells whether the point lies on the
// picture, which callers use to ignore the bars.
bool SdlWindowContext::touchPoint(int x, int y, Vec2& out) const {
    return m_scaling.toSurface(Vec2(static_cast<float>(x), static_cast<float>(y)), out);
}

// Cursors are created at first need and kept until the destructor. If creating one fails,
// m_handShown stays as it was, so the next differing request tries again.
void SdlWindowContext::updatePointer(bool hand) {
    if (hand == m_handShown) return;
    if (!m_handCursor) m_handCursor = sdl->CreateSystemCursor(SDL_SYSTEM_CURSOR_HAND);
    if (!m_arrowCursor) m_arrowCursor = sdl->CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
    void* cursor = hand ? m_handCursor : m_arrowCursor;
    if (!cursor) return;
    sdl->SetCursor(static_cast<SDL_Cursor*>(cursor));
    m_handShown = hand;
}

// Drains SDL's queue and returns false as soon as a quit event turns up, leaving later events
// unread. The left mouse button plays the part of a single touch with id 0.
bool SdlWindowContext::pumpEvents(Application* application) {
    auto& director = Director::getInstance();
    SDL_Event e;
    Vec2 p;
    while (sdl->PollEvent(&e)) {
        switch (e.type) {
        case SDL_QUIT: return false;
        case SDL_MOUSEBUTTONDOWN:
            // A press on the bars beside the picture touches nothing.
            if (e.button.button == SDL_BUTTON_LEFT && touchPoint(e.button.x, e.button.y, p)) {
                m_mouseDown = true;
                director.getTouchDispatcher().touchBegan(0, p);
            }
            break;
        case SDL_MOUSEMOTION:
            // While the button is held, moves are passed on even when the pointer has left the
            // picture, and the cursor's shape stays as it was.
            if (m_mouseDown) {
                touchPoint(e.motion.x, e.motion.y, p);
                director.getTouchDispatcher().touchMoved(0, p);
            } else {
                updatePointer(touchPoint(e.motion.x, e.motion.y, p) && director.takesTapsAt(p));
            }
            break;
        case SDL_MOUSEBUTTONUP:
            // A release counts only after a press that hit the picture, so each touchEnded has its
            // touchBegan. It is passed on wherever the pointer is by then, or the touch would
            // never end.
            if (e.button.button == SDL_BUTTON_LEFT && m_mouseDown) {
                m_mouseDown = false;
                touchPoint(e.button.x, e.button.y, p);
                director.getTouchDispatcher().touchEnded(0, p);
            }
            break;
        case SDL_DROPFILE:
            if (e.drop.file) {
                // SDL leaves the string to the receiver, so the path is copied and the original
                // freed before the director gets it.
                std::string path = e.drop.file;
                sdl->free(e.drop.file);
                director.handleFileDrop(path);
            }
            break;
        case SDL_TEXTINPUT: director.handleTextInput(e.text.text); break;
        case SDL_KEYDOWN: {
            if (e.key.keysym.sym == SDLK_F12) {
                // Only notes the wish, to be collected through takeScreenshotRequest(); the key
                // itself does not reach the director.
                m_screenshotRequested = true;
                break;
            }
            KeyModifiers modifiers;
            modifiers.shift = (e.key.keysym.mod & KMOD_SHIFT) != 0;
            // The GUI key (Command on a Mac keyboard) counts as Ctrl, so shortcuts work with
            // either.
            modifiers.control = (e.key.keysym.mod & (KMOD_CTRL | KMOD_GUI)) != 0;
            KeyCode key = KeyCode::Other;
            switch (e.key.keysym.sym) {
            case SDLK_RETURN: case SDLK_KP_ENTER: key = KeyCode::Return; break;
            case SDLK_BACKSPACE: key = KeyCode::Backspace; break;
            case SDLK_ESCAPE: key = KeyCode::Escape; break;
            case SDLK_TAB: key = KeyCode::Tab; break;
            case SDLK_LEFT: key = KeyCode::Left; break;
            case SDLK_RIGHT: key = KeyCode::Right; break;
            case SDLK_HOME: key = KeyCode::Home; break;
            case SDLK_END: key = KeyCode::End; break;
            case SDLK_DELETE: key = KeyCode::Delete; break;
            case SDLK_a: key = KeyCode::A; break;
            case SDLK_c: key = KeyCode::C; break;
            case SDLK_x: key = KeyCode::X; break;
            case SDLK_v: key = KeyCode::V; break;
            default: break;
            }
            // Letters only count with Ctrl: typed, they arrive as text.
            bool letter = key == KeyCode::A || key == KeyCode::C || key == KeyCode::X || key == KeyCode::V;
            // Ctrl+C goes through and a plain C does not, while Left or Return pass with or
            // without Ctrl. Keys missing from the table above stay Other and are dropped.
            if (key != KeyCode::Other && (!letter || modifiers.control)) director.handleKey(key, modifiers);
            break;
        }
        case SDL_MOUSEWHEEL: {
            // Towards the user (negative y) shows what lies further down. Touchpads give
            // fractions of notches.
            float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
            // One notch towards the user gives preciseY = -1 and so passes +1; where the system
            // reports flipped directions, flip turns the sign of both axes back.
            Vec2 delta = director.wheelDelta(e.wheel.preciseX * flip, -e.wheel.preciseY * flip);
            if (touchPoint(e.wheel.mouseX, e.wheel.mouseY, p)) director.handleWheel(p, delta);
            break;
        }
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                // The surface keeps its size: only the picture's scale changes.
                updateScaling();
                // present() makes GL calls, and these act on whichever context is current.
                makeCurrent();
                present();
            } else if (e.window.event == SDL_WINDOWEVENT_MINIMIZED) {
                if (application) application->applicationDidEnterBackground();
            } else if (e.window.event == SDL_WINDOWEVENT_RESTORED) {
                if (application) application->applicationWillEnterForeground();
            } else if (e.window.event == SDL_WINDOWEVENT_EXPOSED) {
                // The window's contents may have been lost; the surface still holds the last
                // picture, so it is copied again.
                makeCurrent();
                present();
            }
            break;
        default: break;
        }
    }
    return true;
}

} // namespace engine
