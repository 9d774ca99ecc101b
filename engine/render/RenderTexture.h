#pragma once

#include "engine/image/Image.h"
#include "engine/render/Texture.h"
#include "engine/scene/Node.h"
#include "engine/scene/Sprite.h"

#include <functional>
#include <string>
#include <vector>

namespace engine {

// An offscreen drawing surface. Between begin() and end(), visit nodes into it with
// draw(node); its sprite shows the result. The texture is upside down (GL's bottom row
// first), so the sprite is flipped vertically.
class RenderTexture : public Node {
public:
    static RefPtr<RenderTexture> create(int width, int height);

    void begin();
    void beginWithClear(Color4F color);
    // Visits `node` (with its own position etc.) into the texture; call between begin and end.
    void draw(Node* node);
    void end();
    void clear(Color4F color);

    Sprite* getSprite() const { return m_sprite.get(); }
    Texture* getTexture() const { return m_texture.get(); }

    // The pixels, top row first (read back now).
    Image newImage(bool withAlpha = true);

    using SaveCallback = std::function<void(RenderTexture*, const std::string& fullPath)>;
    // Encodes on a worker thread into the writable folder; the callback runs on the main
    // thread with the full path (empty when saving failed). Returns false if nothing started.
    bool saveToFile(const std::string& fileName, ImageFormat format, bool withAlpha, SaveCallback callback);
    // Saves in flight (the headless driver waits for them).
    static int pendingSaves();
    // Other file saves done off the main thread, counted here so that waits for saves cover
    // them: started on the main thread, finished there when their answer runs.
    static void otherSaveStarted();
    static void otherSaveFinished();

    const char* kindName() const override { return "RenderTexture"; }
    ~RenderTexture() override;

protected:
    RenderTexture() = default;
    using Node::draw;

private:
    Image readPixelsRaw();
    unsigned m_framebuffer = 0, m_depthStencil = 0;
    unsigned m_generation = 0;
    int m_width = 0, m_height = 0;
    RefPtr<Texture> m_texture;
    RefPtr<Sprite> m_sprite;
    bool m_active = false;
    std::vector<std::uint8_t> m_spareBuffer; // pixels of the last save, reused by the next
};

} // namespace engine
