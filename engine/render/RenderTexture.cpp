/*
 * Draws nodes into a texture of their own, shows it through a flipped child sprite, and copies its
 * pixels out as images or files. begin() pushes the framebuffer as the renderer's target, draw()
 * visits nodes into it, and end() pops it and reports the changed texels. A save reads the pixels
 * back on the calling thread, encodes them on a worker and posts an answer that runs the callback
 * on the main thread. The pixel buffer travels with the save and comes back as the spare for the
 * next read-back.
 */
#include "engine/render/RenderTexture.h"

#include "engine/base/FaultHook.h"
#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "engine/base/WorkerQueue.h"
#include "engine/io/FileUtils.h"
#include "engine/render/GL.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <chrono>
#include <new>
#include <thread>

namespace engine {

namespace {
// Raised when a save is posted and lowered at the start of its answer, just before the callback.
std::atomic<int> g_pendingSaves{0};
WorkerQueue& saveQueue() {
    // Allocated on first use and never deleted, so no destructor runs at exit while the worker may
    // still be busy.
    static WorkerQueue* queue = new WorkerQueue("image-save");
    return *queue;
}
} // namespace

int RenderTexture::pendingSaves() { return g_pendingSaves.load(); }
void RenderTexture::otherSaveStarted() { ++g_pendingSaves; }
void RenderTexture::otherSaveFinished() { --g_pendingSaves; }

RefPtr<RenderTexture> RenderTexture::create(int width, int height) {
    if (injectedFault(FaultStep::Allocate, "RenderTexture " + std::to_string(width) + "x" + std::to_string(height))) {
        Log::printf(LogLevel::Error, "Error: @RenderTexture::create() - out of memory for %dx%d", width, height);
        return nullptr;
    }
    auto texture = Texture::createEmpty(width, height);
    if (!texture) return nullptr;
    RefPtr<RenderTexture> rt(new RenderTexture());
    rt->m_width = width;
    rt->m_height = height;
    rt->m_texture = texture;
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    rt->m_generation = Renderer::contextGeneration();
    glGenFramebuffers(1, &rt->m_framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, rt->m_framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture->getName(), 0);
    glGenRenderbuffers(1, &rt->m_depthStencil);
    glBindRenderbuffer(GL_RENDERBUFFER, rt->m_depthStencil);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8_OES, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, rt->m_depthStencil);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, rt->m_depthStencil);
    bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    // Leaving here lets rt go, and its destructor deletes the framebuffer and renderbuffer made
    // above.
    if (!complete) {
        Log::printf(LogLevel::Error, "Error: @RenderTexture::create() - framebuffer incomplete for %dx%d", width, height);
        return nullptr;
    }
    // Start transparent.
    rt->clear(Color4F(0, 0, 0, 0));
    rt->m_sprite = Sprite::createWithTexture(texture.get());
    rt->m_sprite->setFlippedY(true);
    rt->m_sprite->setAnchorPoint(Vec2(0, 0));
    rt->addChild(rt->m_sprite.get());
    rt->setContentSize(Size(static_cast<float>(width), static_cast<float>(height)));
    rt->setAnchorPoint(Vec2(0.5f, 0.5f));
    return rt;
}

RenderTexture::~RenderTexture() {
    if (Renderer::hasContext() && m_generation == Renderer::contextGeneration()) {
        if (m_framebuffer) glDeleteFramebuffers(1, &m_framebuffer);
        if (m_depthStencil) glDeleteRenderbuffers(1, &m_depthStencil);
    }
}

// Redirects the renderer until end(); the previous target waits on the renderer's stack, so each
// begin() needs its end().
void RenderTexture::begin() {
    Renderer* renderer = Director::getInstance().getRenderer();
    renderer->pushTarget(m_framebuffer, m_width, m_height);
    m_active = true;
}

void RenderTexture::beginWithClear(Color4F color) {
    // The target must be pushed first, or the clear would hit the outer framebuffer.
    begin();
    Director::getInstance().getRenderer()->clear(color, true);
}

void RenderTexture::draw(Node* node) {
    if (!m_active || !node) return;
    // Drawn relative to this texture, not the screen: the node keeps only its own transform.
    node->visit(*Director::getInstance().getRenderer(), AffineTransform::identity(), true);
}

void RenderTexture::end() {
    if (!m_active) return;
    Renderer* renderer = Director::getInstance().getRenderer();
    // Must be read before popTarget(), which replaces these bounds with those of the outer target.
    Rect changed = renderer->targetChanges();
    renderer->popTarget();
    m_active = false;
    // Only the texels drawn over need drawing again on screen.
    if (changed.size.width > 0 && changed.size.height > 0) {
        // Rounds outwards with one texel to spare and clamps to the texture: a change from x =
        // 10.4 to 20.2 gives x0 = 9 and x1 = 22, so 13 columns are noted.
        int x0 = std::max(0, static_cast<int>(std::floor(changed.getMinX())) - 1);
        int y0 = std::max(0, static_cast<int>(std::floor(changed.getMinY())) - 1);
        int x1 = std::min(m_width, static_cast<int>(std::ceil(changed.getMaxX())) + 1);
        int y1 = std::min(m_height, static_cast<int>(std::ceil(changed.getMaxY())) + 1);
        if (x1 > x0 && y1 > y0) m_texture->noteChanged(x0, y0, x1 - x0, y1 - y0);
    }
    markSceneChanged();
}

// Works inside or outside begin() and end(), since it pushes and pops its own target. The whole
// texture counts as changed, whatever it held before.
void RenderTexture::clear(Color4F color) {
    Renderer* renderer = Director::getInstance().getRenderer();
    renderer->pushTarget(m_framebuffer, m_width, m_height);
    renderer->clear(color, true);
    renderer->popTarget();
    if (m_texture) m_texture->noteChangedAll();
    markSceneChanged();
}

// Returns premultiplied pixels, bottom row first, or an image of size 0 by 0 without pixels when
// memory runs out. The queue is flushed first so that drawing still waiting for this texture is
// included.
Image RenderTexture::readPixelsRaw() {
    Director::getInstance().getRenderer()->flush();
    Image image;
    image.width = m_width;
    image.height = m_height;
    size_t bytes = static_cast<size_t>(m_width) * m_height * 4;
    // A buffer handed back by an earlier save needs neither allocating nor clearing.
    if (m_spareBuffer.size() == bytes) {
        image.pixels.swap(m_spareBuffer);
    } else {
        // A spare of another size is given back before the new allocation, so the two never exist
        // together.
        m_spareBuffer.clear();
        m_spareBuffer.shrink_to_fit();
        try {
            if (injectedFault(FaultStep::Allocate, "RenderTexture pixels")) throw std::bad_alloc();
            image.pixels.resize(bytes);
        } catch (const std::bad_alloc&) {
            // An empty image: the caller reports the failure.
            Log::printf(LogLevel::Error, "Error: @RenderTexture::readPixelsRaw() - out of memory for %dx%d", m_width, m_height);
            image.width = image.height = 0;
            return image;
        }
    }
    m_spareBuffer.clear();
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, m_width, m_height, GL_RGBA, GL_UNSIGNED_BYTE, image.pixels.data());
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    return image;
}

// Read-backs hold premultiplied colour; images carry straight alpha (or are opaque).
static void straightenAlpha(Image& image, bool withAlpha) {
    // Straight colour is c * 255 / a, rounded: with a = 128 a stored 64 becomes (64 * 255 + 64) /
    // 128 = 128. The cap at 255 covers a colour larger than its alpha.
    for (size_t i = 0; i < image.pixels.size(); i += 4) {
        unsigned a = image.pixels[i + 3];
        if (!withAlpha) {
            image.pixels[i + 3] = 255;
            continue;
        }
        // Alpha 0 would divide by zero, and alpha 255 would leave the colour unchanged.
        if (a == 0 || a == 255) continue;
        for (int c = 0; c < 3; ++c)
            image.pixels[i + c] = static_cast<std::uint8_t>(std::min(255u, (image.pixels[i + c] * 255u + a / 2) / a));
    }
}

Image RenderTexture::newImage(bool withAlpha) {
    Image image = readPixelsRaw();
    if (image.pixels.empty()) return image;
    image.flipVertically();
    straightenAlpha(image, withAlpha);
    return image;
}

bool RenderTexture::saveToFile(const std::string& fileName, ImageFormat format, bool withAlpha, SaveCallback callback) {
    // Only a bare name is accepted, so the file lands directly in the writable folder; even a name
    // such as a..b.png is refused.
    if (fileName.empty() || fileName.find('/') != std::string::npos || fileName.find("..") != std::string::npos) {
        Log::printf(LogLevel::Error, "Error: @RenderTexture::saveToFile() - refused file name '%s'", fileName.c_str());
        return false;
    }
    // Out of memory before the save is under way is a save that cannot be started.
    try {
        std::string fullPath = FileUtils::getInstance().getWritablePath() + fileName;
        // Only the read-back runs here; the rest of the work is done by the save thread.
        auto image = std::make_shared<Image>(readPixelsRaw());
        if (image->pixels.empty()) return false;
        // Alpha survives only in PNG; a PNG saved without it is made opaque by straightenAlpha().
        bool keepAlpha = withAlpha && format == ImageFormat::PNG;
        RenderTexture* self = this;
        // Written by the worker and read by the answer, which is posted only after the encoding is
        // over, so the two never touch it together.
        auto saved = std::make_shared<bool>(false);
        // The answer is made before the work: once the save is under way, it must reach the caller.
        std::function<void()> answer = [self, image, saved, fullPath, callback = std::move(callback)] {
            --g_pendingSaves;
            // hold outlives the release() below, which gives back the reference taken by retain()
            // when the save began; without it the callback could see a deleted texture.
            RefPtr<RenderTexture> hold(self); // let go even when the callback throws
            self->release();
            self->m_spareBuffer = std::move(image->pixels);
            static const std::string failed;
            if (callback) callback(self, *saved ? fullPath : failed); // no copy to fail
        };
        std::function<void()> work = [image, fullPath, format, keepAlpha, saved, answer]() mutable {
            // JPEG has no alpha channel; rows stay as GL gave them and the encoder flips.
            if (format == ImageFormat::PNG) straightenAlpha(*image, keepAlpha);
            try {
                // The encoder's buffers: failing here must still answer the caller and let this go.
                if (injectedFault(FaultStep::Allocate, "encoding " + fullPath)) throw std::bad_alloc();
                Status status = image->saveFile(fullPath, format, 90, RowOrder::BottomUp);
                *saved = static_cast<bool>(status);
                if (!status)
                    Log::printf(LogLevel::Error, "Error: @RenderTexture::saveToFile() - %s: %s", fullPath.c_str(),
                                status.error().c_str());
            } catch (const std::bad_alloc&) {
                Log::printf(LogLevel::Error, "Error: @RenderTexture::saveToFile() - out of memory");
            }
            // A shortage is waited out: the caller is waiting for this answer.
            for (;;) {
                try {
                    // The answer is passed without being moved from, so a failed try can be
                    // repeated.
                    MainThread::post(answer);
                    return;
                } catch (const std::bad_alloc&) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
            }
        };
        // Reference counts are main-thread only: keep this alive by hand until the answer ran.
        retain();
        // Counted before posting, because the worker may be done before post() returns.
        ++g_pendingSaves;
        try {
            saveQueue().post(std::move(work));
        } catch (const std::bad_alloc&) {
            // The work was not queued and no answer will run, so the count and the reference are
            // undone here.
            --g_pendingSaves;
            release();
            return false;
        }
        return true;
    } catch (const std::bad_alloc&) {
        Log::printf(LogLevel::Error, "Error: @RenderTexture::saveToFile() - out of memory for '%s'", fileName.c_str());
        return false;
    }
}

} // namespace engine
