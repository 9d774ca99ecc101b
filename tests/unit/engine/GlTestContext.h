/*
 * Gives tests a headless context to draw in and a way to check the result. SetUp creates the
 * context and hands it to the director, frame draws the running scene and reads its pixels back,
 * and expectPixel compares one of them. The picture is as large as width and height say, which a
 * subclass may override.
 */
#pragma once

#include "engine/base/MainThread.h"
#include "engine/render/EglHeadlessContext.h"
#include "engine/scene/Director.h"

#include <gtest/gtest.h>

#include <memory>

// A headless context for tests that draw; one per test, handed to the director.
class GlTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::MainThread::setMainThreadToCurrent();
        auto context = engine::EglHeadlessContext::create(width(), height());
        ASSERT_TRUE(context.ok()) << context.error();
        m_context = std::move(context.value());
        engine::Director::getInstance().setContext(m_context.get());
    }
    void TearDown() override {
        // The director was given a plain pointer to the context, so it must end and drop that
        // pointer before reset destroys the context.
        engine::Director::getInstance().end();
        engine::Director::getInstance().setContext(nullptr);
        m_context.reset();
    }
    virtual int width() const { return 64; }
    virtual int height() const { return 64; }

    engine::Image frame() {
        engine::Director::getInstance().drawScene();
        return m_context->readPixels();
    }
    static void expectPixel(const engine::Image& image, int x, int yFromBottom, engine::Color4B expected, int tolerance = 3) {
        // Image rows count from the top, the argument from the bottom: in a picture 64 high, 10
        // from the bottom is row 53.
        int y = image.height - 1 - yFromBottom;
        const std::uint8_t* p = image.pixel(x, y);
        bool close = std::abs(p[0] - expected.r) <= tolerance && std::abs(p[1] - expected.g) <= tolerance &&
                     std::abs(p[2] - expected.b) <= tolerance && std::abs(p[3] - expected.a) <= tolerance;
        EXPECT_TRUE(close) << "pixel (" << x << "," << yFromBottom << ") expected " << int(expected.r) << ","
                           << int(expected.g) << "," << int(expected.b) << "," << int(expected.a) << " found "
                           << int(p[0]) << "," << int(p[1]) << "," << int(p[2]) << "," << int(p[3]);
    }

    std::unique_ptr<engine::EglHeadlessContext> m_context;
};
