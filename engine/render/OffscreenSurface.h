#pragma once

#include <cstdint>
#include <vector>

namespace engine {

// A framebuffer of colour, depth and stencil in the current context, with a second one on the
// same colour without depth and stencil, as the offscreen contexts draw into. Used to draw a
// frame a second way and compare.
class OffscreenSurface {
public:
    OffscreenSurface() = default;
    ~OffscreenSurface();
    OffscreenSurface(const OffscreenSurface&) = delete;
    OffscreenSurface& operator=(const OffscreenSurface&) = delete;

    // (Re)allocates for that size when needed; false when the GL refused.
    bool ensure(int width, int height);
    unsigned framebuffer() const { return m_framebuffer; }
    unsigned plainFramebuffer() const { return m_plainFramebuffer; }

    // The RGBA pixels of any framebuffer, bottom row first.
    static void read(unsigned framebuffer, int width, int height, std::vector<std::uint8_t>& pixels);

private:
    void release();
    unsigned m_framebuffer = 0, m_plainFramebuffer = 0, m_color = 0, m_depthStencil = 0;
    unsigned m_generation = 0;
    int m_width = 0, m_height = 0;
};

} // namespace engine
