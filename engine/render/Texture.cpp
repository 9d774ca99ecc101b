/*
 * Turns decoded images into GL textures and tracks which of their texels changed. Creation from an
 * image goes through checkUploadable() and upload(), where makeTexture() does the GL work;
 * non-opaque pixels are premultiplied on the way. A pending texture has only a size at first, and
 * finish() later blocks on PendingPixels for the picture that another thread delivers. Each
 * texture remembers the context generation it was made in, which decides whether its GL name may
 * still be used or deleted. Code here that binds a texture directly tells the Renderer afterwards,
 * so that its record of the bound texture doesn't go stale.
 */
#include "engine/render/Texture.h"

#include "engine/base/FaultHook.h"
#include "engine/base/Log.h"
#include "engine/render/GL.h"
#include "engine/render/Renderer.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <vector>

namespace engine {

namespace {
std::atomic<int> g_liveTextures{0};
std::atomic<std::uint64_t> g_serials{0};
} // namespace

// Pre-increment makes the first serial 1, so no texture carries the member's default of 0.
Texture::Texture() : m_serial(++g_serials) {}

// Records the change in a ring of kChangesKept slots indexed by revision, overwriting the oldest.
// With 8 slots, revision 10 lands in slot 2 and replaces revision 2.
void Texture::noteChanged(int x, int y, int width, int height) {
    ++m_revision;
    m_changes[m_revision % kChangesKept] = {m_revision, Rect(static_cast<float>(x), static_cast<float>(y),
                                                             static_cast<float>(width), static_cast<float>(height))};
}

bool Texture::changedSince(std::uint32_t revision, Rect& texels) const {
    if (revision == m_revision) {
        texels = Rect();
        return true;
    }
    // Unsigned subtraction keeps this right when the revision counter wraps, and turns a revision
    // newer than the current one into a huge distance, which is refused too. At revision 10 a
    // caller who last saw 2 still gets an answer from entries 3 to 10; one who saw 1 does not.
    if (m_revision - revision > static_cast<std::uint32_t>(kChangesKept)) return false;
    bool any = false;
    for (std::uint32_t r = revision + 1; r != m_revision + 1; ++r) {
        const Change& change = m_changes[r % kChangesKept];
        if (change.revision != r) return false;
        // The first entry is taken as it is, because joining it with whatever the caller left in
        // `texels` would widen the result.
        texels = any ? texels.unionWith(change.texels) : change.texels;
        any = true;
    }
    return true;
}

int Texture::liveTextureCount() { return g_liveTextures.load(); }

static GLenum glFormat(TextureFormat format) {
    return format == TextureFormat::LuminanceAlpha ? GL_LUMINANCE_ALPHA : GL_RGBA;
}

static unsigned makeTexture(int width, int height, const void* pixels, TextureFormat format) {
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    // Rows are tightly packed. Under GL's default alignment of 4, a LuminanceAlpha row of 3 pixels
    // (6 bytes) would be read as 8 and the picture would skew.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // GL's default minifying filter needs mipmaps, which are never made here, and ES 2 samples
    // sizes that are not powers of two only with clamped edges.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    GLenum f = glFormat(format);
    // ES 2 wants the internal format to equal the pixel format, hence `f` twice. Null pixels
    // reserve storage with undefined contents.
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(f), width, height, 0, f, GL_UNSIGNED_BYTE, pixels);
    Renderer::invalidateBoundTexture();
    return name;
}

bool Texture::checkUploadable(const Image& image) {
    if (!Renderer::hasContext()) {
        Log::printf(LogLevel::Error, "Error: @Texture::createWithImage() - no GL context");
        return false;
    }
    // The cast comes first so the product is computed in size_t rather than int. A buffer longer
    // than needed passes, and its tail is ignored.
    if (image.empty() || image.pixels.size() < static_cast<size_t>(image.width) * image.height * 4) {
        Log::printf(LogLevel::Error, "Error: @Texture::createWithImage() - empty image");
        return false;
    }
    int maxSize = Renderer::maxTextureSize();
    if (image.width > maxSize || image.height > maxSize) {
        Log::printf(LogLevel::Error, "Error: @Texture::createWithImage() - %dx%d exceeds the GL limit %d", image.width,
                    image.height, maxSize);
        return false;
    }
    if (injectedFault(FaultStep::Allocate, "Texture " + std::to_string(image.width) + "x" + std::to_string(image.height))) return false;
    return true;
}

// Premultiplied so that blending with (ONE, ONE_MINUS_SRC_ALPHA) is exact.
static void premultiplyPixels(std::uint8_t* pixels, size_t size) {
    for (size_t i = 0; i < size; i += 4) {
        unsigned a = pixels[i + 3];
        if (a == 255) continue;
        // Adding 127 rounds to nearest instead of down: colour 3 at alpha 128 gives (384 + 127) /
        // 255 = 2, where plain division would give 1.
        pixels[i] = static_cast<std::uint8_t>((pixels[i] * a + 127) / 255);
        pixels[i + 1] = static_cast<std::uint8_t>((pixels[i + 1] * a + 127) / 255);
        pixels[i + 2] = static_cast<std::uint8_t>((pixels[i + 2] * a + 127) / 255);
    }
}

RefPtr<Texture> Texture::upload(int width, int height, const void* pixels, TextureFormat format) {
    RefPtr<Texture> texture(new Texture());
    texture->m_width = width;
    texture->m_height = height;
    texture->m_format = format;
    texture->m_name = makeTexture(width, height, pixels, format);
    texture->m_generation = Renderer::contextGeneration();
    ++g_liveTextures;
    return texture;
}

RefPtr<Texture> Texture::createWithImage(const Image& image) {
    if (image.opaque) return createWithPremultiplied(image);
    // Must precede the copy, which relies on the buffer holding at least `size` bytes.
    if (!checkUploadable(image)) return nullptr;
    size_t size = static_cast<size_t>(image.width) * image.height * 4;
    std::vector<std::uint8_t> pixels(image.pixels.begin(), image.pixels.begin() + static_cast<std::ptrdiff_t>(size));
    premultiplyPixels(pixels.data(), size);
    return upload(image.width, image.height, pixels.data());
}

RefPtr<Texture> Texture::createWithImage(Image&& image) {
    // Runs before the upload checks, so the image's pixels are already changed even when null is
    // returned. Nothing marks them as premultiplied; passing the same image again would darken it
    // twice.
    premultiply(image); // in place: the image is handed over
    return createWithPremultiplied(image);
}

void Texture::premultiply(Image& image) {
    if (image.opaque || image.empty()) return;
    premultiplyPixels(image.pixels.data(),
                      std::min(image.pixels.size(), static_cast<size_t>(image.width) * image.height * 4));
}

RefPtr<Texture> Texture::createWithPremultiplied(const Image& image) {
    if (!checkUploadable(image)) return nullptr;
    auto texture = upload(image.width, image.height, image.pixels.data());
    texture->m_opaque = image.opaque;
    return texture;
}

bool Texture::isUsable() const {
    // A pending texture counts as usable without waiting for its pixels. After a failed finish()
    // it has neither pending pixels nor a name, so it stops being usable.
    return (m_pending || m_name != 0) && m_generation == Renderer::contextGeneration();
}

void PendingPixels::deliver(Image image, std::string error) {
    {
        std::lock_guard lock(m_mutex);
        m_image = std::move(image);
        m_error = std::move(error);
        m_done = true;
    }
    // Notified after the lock is released, so the woken thread doesn't run straight into a held
    // mutex.
    m_delivered.notify_all();
}

Image PendingPixels::take(std::string& error) {
    std::unique_lock lock(m_mutex);
    // The predicate covers both a delivery that came before this call and spurious wakeups.
    m_delivered.wait(lock, [this] { return m_done; });
    error = m_error;
    // The image is moved out, so it can be taken only once; finish() ensures this by dropping its
    // pending pointer first.
    return std::move(m_image);
}

RefPtr<Texture> Texture::createPending(int width, int height, std::shared_ptr<PendingPixels> pixels,
                                       std::function<void(Image&&)> uploaded) {
    if (!Renderer::hasContext() || !pixels || width <= 0 || height <= 0 || width > Renderer::maxTextureSize() ||
        height > Renderer::maxTextureSize()) {
        Log::printf(LogLevel::Error, "Error: @Texture::createPending() - cannot create %dx%d", width, height);
        return nullptr;
    }
    RefPtr<Texture> texture(new Texture());
    texture->m_width = width;
    texture->m_height = height;
    // No GL name exists yet, but the generation is fixed now: if the context is replaced before
    // finish(), the pixels are discarded.
    texture->m_generation = Renderer::contextGeneration();
    texture->m_pending = std::move(pixels);
    texture->m_uploaded = std::move(uploaded);
    ++g_liveTextures;
    return texture;
}

void Texture::finish() const {
    if (!m_pending) return;
    // Both members are cleared before anything else, so getName() or isOpaque() called from the
    // `uploaded` callback doesn't enter finish() again. A moved-from std::function has an
    // unspecified state, so it is reset explicitly.
    auto pending = std::move(m_pending);
    m_pending = nullptr;
    auto uploaded = std::move(m_uploaded);
    m_uploaded = nullptr;
    std::string error;
    Image image = pending->take(error);
    if (m_generation != Renderer::contextGeneration()) return; // its context is gone
    // The size promised at creation must match, since callers may already have laid things out by
    // it. On failure the name stays 0 and `uploaded` is not called.
    if (image.width != m_width || image.height != m_height || !checkUploadable(image)) {
        Log::printf(LogLevel::Error, "Error: @Texture::finish() - %s", error.empty() ? "the picture did not decode" : error.c_str());
        return;
    }
    m_name = makeTexture(m_width, m_height, image.pixels.data(), TextureFormat::RGBA);
    m_opaque = image.opaque;
    // Moves the revision on, so whoever compared it while the pixels were pending sees the whole
    // texture as changed. The cast is needed because the const getters reach this through
    // finish().
    const_cast<Texture*>(this)->noteChangedAll();
    // Last, so the callback finds the texture complete and may keep the pixels.
    if (uploaded) uploaded(std::move(image));
}

RefPtr<Texture> Texture::createEmpty(int width, int height, TextureFormat format) {
    if (!Renderer::hasContext() || width <= 0 || height <= 0 || width > Renderer::maxTextureSize() ||
        height > Renderer::maxTextureSize()) {
        Log::printf(LogLevel::Error, "Error: @Texture::createEmpty() - cannot create %dx%d", width, height);
        return nullptr;
    }
    return upload(width, height, nullptr, format);
}

void Texture::updateRegion(int x, int y, int width, int height, const std::uint8_t* pixels,
                           bool queuedDrawingMaySampleIt) {
    // A rectangle that sticks out is refused whole, not clipped: in a texture 64 wide, x 60 takes
    // a width of 4 but not 5.
    if (!isUsable() || width <= 0 || height <= 0 || x < 0 || y < 0 || x + width > m_width || y + height > m_height) {
        Log::printf(LogLevel::Error, "Error: @Texture::updateRegion() - %dx%d at %d,%d does not fit %dx%d", width, height,
                    x, y, m_width, m_height);
        return;
    }
    if (queuedDrawingMaySampleIt) Renderer::flushPendingUsing(m_name); // what was queued with the old pixels
    // Bound after the flush, so that no binding made while drawing the queue can replace this one.
    glBindTexture(GL_TEXTURE_2D, m_name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, height, glFormat(m_format), GL_UNSIGNED_BYTE, pixels);
    Renderer::invalidateBoundTexture();
    noteChanged(x, y, width, height);
}

Texture* Texture::white() {
    static RefPtr<Texture> s_white;
    static unsigned s_generation = 0;
    // A new context needs a new texture. Replacing the old one drops the reference held here, so
    // callers should ask again rather than keep the pointer. If creation fails, null is returned
    // and the next call tries again.
    if (!s_white || s_generation != Renderer::contextGeneration()) {
        Image image;
        image.width = image.height = 1;
        image.pixels = {255, 255, 255, 255};
        image.opaque = true;
        s_white = createWithImage(image);
        s_generation = Renderer::contextGeneration();
    }
    return s_white.get();
}

void Texture::setAntiAliasTexParameters() {
    // Filtering belongs to the texture, not to a draw call, so what is already queued must be
    // drawn before it changes.
    Renderer::flushPendingUsing(m_name);
    glBindTexture(GL_TEXTURE_2D, m_name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    Renderer::invalidateBoundTexture();
    // The texels are the same but sample differently, so areas showing them need redrawing.
    noteChangedAll();
}

void Texture::setAliasTexParameters() {
    Renderer::flushPendingUsing(m_name);
    glBindTexture(GL_TEXTURE_2D, m_name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    Renderer::invalidateBoundTexture();
    noteChangedAll();
}

Texture::~Texture() {
    // Names of a context that is gone must not delete what reuses them in a new one.
    if (m_name && Renderer::hasContext() && m_generation == Renderer::contextGeneration()) {
        Renderer::forgetTexture(m_name);
        GLuint name = m_name;
        glDeleteTextures(1, &name);
    }
    // Balances the increments in upload() and createPending(); the constructor doesn't count, so
    // any new path that constructs a texture must do so itself.
    --g_liveTextures;
}

} // namespace engine
