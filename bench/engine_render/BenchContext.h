/*
 * Creates the offscreen context on the first call, aborting if that fails, and lends the director
 * a plain pointer to it. Later calls reuse it and change only the director's frame size when the
 * requested size differs.
 */
#pragma once

#include "engine/render/EglHeadlessContext.h"
#include "engine/scene/Director.h"

#include <cstdlib>
#include <memory>

// One offscreen context for the whole benchmark process, sized for the largest case.
inline engine::EglHeadlessContext& benchContext(int width, int height) {
    static std::unique_ptr<engine::EglHeadlessContext> context;
    if (!context) {
        auto created = engine::EglHeadlessContext::create(width, height);
        if (!created) std::abort();
        context = std::move(created.value());
        engine::Director::getInstance().setContext(context.get());
    } else if (context->width() != width || context->height() != height) {
        engine::Director::getInstance().setFrameSize(width, height);
    }
    return *context;
}
