#pragma once

#include "engine/render/GraphicsContext.h"

namespace engine {

// The application's hooks, called by the host at these moments.
class Application {
public:
    virtual ~Application() = default;
    // Before the context is created: the surface the application wants.
    virtual ContextAttributes contextAttributes() const { return {}; }
    // The context exists and the director has it; answer false to quit.
    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;
    virtual void applicationScreenSizeChanged(int width, int height) {
        (void)width;
        (void)height;
    }
};

} // namespace engine
