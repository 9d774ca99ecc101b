#pragma once

#include "engine/base/Ref.h"
#include "engine/base/Result.h"
#include "engine/image/Image.h"
#include "engine/math/Geometry.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace engine {

// How a texture stores its pixels. LuminanceAlpha keeps two bytes a pixel and samples as
// (L, L, L, A): premultiplied white ink when L equals A (text).
enum class TextureFormat { RGBA, LuminanceAlpha };

// Pixels being decoded elsewhere for a texture of known size (see Texture::createPending).
class PendingPixels {
public:
    // From the decoding thread: premultiplied pixels, or an empty image with the error.
    void deliver(Image image, std::string error);
    // Blocks until delivered.
    Image take(std::string& error);

private:
    std::mutex m_mutex;
    std::condition_variable m_delivered;
    bool m_done = false;
    Image m_image;
    std::string m_error;
};

// A GL texture. Pixels are uploaded with premultiplied alpha.
class Texture : public Ref {
public:
    // Null (with a log line) when there is no GL context or the image is empty/too large.
    // Opaque images are uploaded as they are; others are premultiplied first (in place
    // when the image is handed over).
    static RefPtr<Texture> createWithImage(const Image& image);
    static RefPtr<Texture> createWithImage(Image&& image);
    // Pixels already premultiplied (or opaque), uploaded as they are.
    static RefPtr<Texture> createWithPremultiplied(const Image& image);
    // Premultiplies a straight-alpha image in place (opaque images need nothing).
    static void premultiply(Image& image);
    // A texture whose pixels arrive later: its size is known now, its GL texture is made
    // when it is first used (or finish() is called), waiting for the pixels if need be.
    // `uploaded` receives the pixels after the upload. Null without a context or for a
    // size the GL cannot take.
    static RefPtr<Texture> createPending(int width, int height, std::shared_ptr<PendingPixels> pixels,
                                         std::function<void(Image&&)> uploaded = nullptr);
    // Makes a pending texture's GL texture now (nothing for others). A picture that failed
    // to decode leaves an empty texture that draws nothing.
    void finish() const;
    bool isPending() const { return m_pending != nullptr; }
    // Uninitialised texture (RGBA for render targets).
    static RefPtr<Texture> createEmpty(int width, int height, TextureFormat format = TextureFormat::RGBA);
    // Replaces a rectangle (rows top to bottom as in the texture) with tightly packed
    // pixels of the texture's format.
    // Drawing already queued that uses this texture is done first, unless the caller knows
    // none of it samples the rectangle.
    void updateRegion(int x, int y, int width, int height, const std::uint8_t* pixels, bool queuedDrawingMaySampleIt = true);
    TextureFormat getFormat() const { return m_format; }

    // A spot of opaque white inside the texture (texture coordinates), so untextured
    // drawing can join a batch of this texture; negative when there is none.
    void setWhiteSpot(Vec2 uv) { m_whiteSpot = uv; }
    Vec2 getWhiteSpot() const { return m_whiteSpot; }
    bool hasWhiteSpot() const { return m_whiteSpot.x >= 0; }
    // A 1x1 opaque white texture shared by untextured drawing.
    static Texture* white();

    unsigned getName() const {
        if (m_pending) finish();
        return m_name;
    }
    // Every texel has alpha one (made from an image without transparency).
    bool isOpaque() const {
        if (m_pending) finish();
        return m_opaque;
    }
    // Made in the current GL context (a texture of a context that is gone draws nothing).
    bool isUsable() const;
    int getPixelsWide() const { return m_width; }
    int getPixelsHigh() const { return m_height; }
    Size getContentSize() const { return Size(static_cast<float>(m_width), static_cast<float>(m_height)); }
    void setAntiAliasTexParameters();
    void setAliasTexParameters();

    // Live texture count (memory checks).
    static int liveTextureCount();

    // What changed in the pixels, for drawing only what changed on screen. The serial is
    // unique per texture (GL names are reused); the revision grows with every change.
    std::uint64_t serial() const { return m_serial; }
    std::uint32_t revision() const { return m_revision; }
    // Marks texels (x, y from the first row uploaded, as in updateRegion) as changed.
    void noteChanged(int x, int y, int width, int height);
    void noteChangedAll() { noteChanged(0, 0, m_width, m_height); }
    // The texels changed since `revision` (in texels, first row 0); false when they are no
    // longer known (then take all of it).
    bool changedSince(std::uint32_t revision, Rect& texels) const;

    ~Texture() override;

private:
    Texture();
    static bool checkUploadable(const Image& image);
    static RefPtr<Texture> upload(int width, int height, const void* pixels,
                                  TextureFormat format = TextureFormat::RGBA);
    mutable unsigned m_name = 0;
    unsigned m_generation = 0; // the context the name belongs to
    mutable std::shared_ptr<PendingPixels> m_pending;
    mutable std::function<void(Image&&)> m_uploaded;
    int m_width = 0;
    int m_height = 0;
    TextureFormat m_format = TextureFormat::RGBA;
    mutable bool m_opaque = false;
    Vec2 m_whiteSpot{-1, -1};
    std::uint64_t m_serial = 0;
    mutable std::uint32_t m_revision = 0;
    struct Change {
        std::uint32_t revision;
        Rect texels;
    };
    static constexpr int kChangesKept = 8;
    mutable Change m_changes[kChangesKept] = {};
};

} // namespace engine
