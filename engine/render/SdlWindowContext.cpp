#include "engine/render/SdlWindowContext.h"

#include "engine/app/Application.h"
#include "engine/base/Log.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"

#include <SDL.h>

namespace engine {

Result<std::unique_ptr<SdlWindowContext>> SdlWindowContext::create(const std::string& title, int width, int height,
                                                                   const ContextAttributes& a) {
    using R = Result<std::unique_ptr<SdlWindowContext>>;
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        Log::printf(LogLevel::Error, "Error: @SdlWindowContext::create() - SDL_Init: %s", SDL_GetError());
        return R::failure(std::string("no display: ") + SDL_GetError());
    }
    SDL_SetHint(SDL_HINT_OPENGL_ES_DRIVER, "1");
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, a.red);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, a.green);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, a.blue);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, a.alpha);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, a.depth);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, a.stencil);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Window* window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN);
    if (!window) {
        Log::printf(LogLevel::Error, "Error: @SdlWindowContext::create() - SDL_CreateWindow: %s", SDL_GetError());
        return R::failure(SDL_GetError());
    }
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) {
        Log::printf(LogLevel::Error, "Error: @SdlWindowContext::create() - SDL_GL_CreateContext: %s", SDL_GetError());
        SDL_DestroyWindow(window);
        return R::failure(SDL_GetError());
    }
    std::unique_ptr<SdlWindowContext> result(new SdlWindowContext());
    result->m_window = window;
    result->m_context = context;
    SDL_GL_GetDrawableSize(window, &result->m_width, &result->m_height);
    SDL_GL_SetSwapInterval(0);
    Renderer::setHasContext(true);
    SDL_StartTextInput();
    return R(std::move(result));
}

SdlWindowContext::~SdlWindowContext() {
    Renderer::setHasContext(false);
    if (m_context) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(m_context));
    if (m_window) SDL_DestroyWindow(static_cast<SDL_Window*>(m_window));
    SDL_Quit();
}

bool SdlWindowContext::makeCurrent() {
    return SDL_GL_MakeCurrent(static_cast<SDL_Window*>(m_window), static_cast<SDL_GLContext>(m_context)) == 0;
}

void SdlWindowContext::swapBuffers() { SDL_GL_SwapWindow(static_cast<SDL_Window*>(m_window)); }

bool SdlWindowContext::resize(int width, int height) {
    SDL_SetWindowSize(static_cast<SDL_Window*>(m_window), width, height);
    SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(m_window), &m_width, &m_height);
    return true;
}

bool SdlWindowContext::pumpEvents(Application* application) {
    auto& director = Director::getInstance();
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_QUIT: return false;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.button == SDL_BUTTON_LEFT) {
                m_mouseDown = true;
                director.getTouchDispatcher().touchBegan(0, Vec2(static_cast<float>(e.button.x),
                                                                 static_cast<float>(m_height - e.button.y)));
            }
            break;
        case SDL_MOUSEMOTION:
            if (m_mouseDown)
                director.getTouchDispatcher().touchMoved(0, Vec2(static_cast<float>(e.motion.x),
                                                                 static_cast<float>(m_height - e.motion.y)));
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.button == SDL_BUTTON_LEFT && m_mouseDown) {
                m_mouseDown = false;
                director.getTouchDispatcher().touchEnded(0, Vec2(static_cast<float>(e.button.x),
                                                                 static_cast<float>(m_height - e.button.y)));
            }
            break;
        case SDL_TEXTINPUT: director.handleTextInput(e.text.text); break;
        case SDL_KEYDOWN:
            if (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER) director.handleKey(KeyCode::Return);
            else if (e.key.keysym.sym == SDLK_BACKSPACE) director.handleKey(KeyCode::Backspace);
            else if (e.key.keysym.sym == SDLK_ESCAPE) director.handleKey(KeyCode::Escape);
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(m_window), &m_width, &m_height);
                director.setFrameSize(m_width, m_height);
                if (application) application->applicationScreenSizeChanged(m_width, m_height);
            } else if (e.window.event == SDL_WINDOWEVENT_MINIMIZED) {
                if (application) application->applicationDidEnterBackground();
            } else if (e.window.event == SDL_WINDOWEVENT_RESTORED) {
                if (application) application->applicationWillEnterForeground();
            } else if (e.window.event == SDL_WINDOWEVENT_EXPOSED) {
                director.drawScene();
            }
            break;
        default: break;
        }
    }
    return true;
}

} // namespace engine
