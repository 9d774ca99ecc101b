/*
 * Measures text at once but renders its picture later. Changes to text, font or box go through
 * relayout(), which updates the size and queues the label; renderPendingText() renders the queued
 * labels that are shown, and draw() catches up on a picture that is still dirty or no longer
 * usable. The picture sits in a slot of the shared pages or in a texture of its own. Colour and
 * opacity are applied while drawing, so changing them needs no new picture.
 */
#include "engine/scene/Label.h"

#include "engine/render/Renderer.h"

#include <cmath>
#include <vector>

namespace engine {

namespace {
// Weak pointers, so that waiting in the queue does not keep a dropped label alive.
std::vector<WeakPtr<Label>>& pendingLabels() {
    static std::vector<WeakPtr<Label>> labels;
    return labels;
}
} // namespace

void Label::markTextDirty() {
    m_textureDirty = true;
    // However often a label changes between two frames, it has one entry in the queue.
    if (m_queued) return;
    m_queued = true;
    // The size test below holds only for powers of two from 1024 up: 1024 & 1023 is 0, but 1025 &
    // 1024 is 1024. The full scan therefore does not run on every push.
    auto& pending = pendingLabels();
    // Labels made and dropped without a frame in between (shrink-to-fit tries) must not pile up.
    if (pending.size() >= 1024 && (pending.size() & (pending.size() - 1)) == 0)
        std::erase_if(pending, [](const WeakPtr<Label>& weak) { return !weak; });
    pending.push_back(this);
}

void Label::onEnter() {
    Node::onEnter();
    // renderPendingText() takes labels that are off stage from the queue and leaves them dirty, so
    // such a label has to queue itself again when it enters.
    if (m_textureDirty && !m_queued) {
        m_queued = true;
        pendingLabels().push_back(this);
    }
}

void Label::renderPendingText() {
    // Taking the whole list first means that a label queued during the loop goes into a fresh list
    // and not into the one being walked.
    auto labels = std::move(pendingLabels());
    pendingLabels().clear();
    for (auto& weak : labels) {
        Label* label = weak.get();
        if (!label) continue;
        // Cleared even for labels skipped below; otherwise markTextDirty() and onEnter() could
        // never queue them again.
        label->m_queued = false;
        // Only what this frame shows; the rest waits for its own draw.
        if (!label->m_textureDirty || label->m_text.empty() || !label->isRunning() || label->m_displayedOpacity == 0 ||
            !label->isVisibleInHierarchy())
            continue;
        // The weak pointer does not own the label, so a strong reference holds it while it
        // renders.
        RefPtr<Label> keep(label);
        label->renderText();
    }
}

RefPtr<Label> Label::createWithTTF(const std::string& text, const std::string& fontFile, float fontSize,
                                   Size dimensions, TextHAlignment hAlign, TextVAlignment vAlign) {
    RefPtr<Label> label(new Label());
    label->m_text = text;
    label->m_style.font = fontFile;
    label->m_style.fontSize = fontSize;
    label->m_style.boxWidth = static_cast<int>(std::lround(dimensions.width));
    label->m_style.boxHeight = static_cast<int>(std::lround(dimensions.height));
    label->m_style.hAlign = hAlign;
    label->m_style.vAlign = vAlign;
    // The fields are set directly and measured once here, where the setters would lay the text out
    // after each change.
    label->relayout();
    return label;
}

RefPtr<Label> Label::createWithSystemFont(const std::string& text, const std::string& fontName, float fontSize,
                                          Size dimensions, TextHAlignment hAlign, TextVAlignment vAlign) {
    return createWithTTF(text, fontName, fontSize, dimensions, hAlign, vAlign);
}

void Label::relayout() {
    auto measured = TextRasterizer::getInstance().measure(m_text, m_style);
    if (measured) {
        m_textSize = Size(static_cast<float>(measured->textWidth), static_cast<float>(measured->textHeight));
    } else {
        // Text that cannot be measured counts as having no size.
        m_textSize = Size();
    }
    Size content = m_textSize;
    // Each box side above 0 replaces the measured one independently: text 130 by 24 in a 200 by 0
    // box gives content 200 by 24.
    if (m_style.boxWidth > 0) content.width = static_cast<float>(m_style.boxWidth);
    if (m_style.boxHeight > 0) content.height = static_cast<float>(m_style.boxHeight);
    setContentSize(content);
    markTextDirty();
    markSceneChanged();
}

void Label::setString(const std::string& text) {
    if (text == m_text) return;
    m_text = text;
    relayout();
}

void Label::setFont(const std::string& font) {
    if (font == m_style.font) return;
    m_style.font = font;
    relayout();
}

void Label::setFontSize(float size) {
    if (size == m_style.fontSize) return;
    m_style.fontSize = size;
    relayout();
}

void Label::setDimensions(float width, float height) {
    m_style.boxWidth = static_cast<int>(std::lround(width));
    m_style.boxHeight = static_cast<int>(std::lround(height));
    relayout();
}

void Label::setAlignment(TextHAlignment h, TextVAlignment v) {
    m_style.hAlign = h;
    m_style.vAlign = v;
    // Queues a new picture without measuring again; the text size is kept.
    markTextDirty();
    markSceneChanged();
}

void Label::setTextColor(Color4B color) {
    m_textColor = color;
    markSceneChanged();
}

void Label::renderText() {
    // Cleared before rendering, so text that yields no image is not tried again each frame, only
    // after another change.
    m_textureDirty = false;
    // Remembered so that draw() can tell when the pages have been switched on or off since.
    m_renderedIntoPages = LabelPages::isEnabled();
    m_slot.release();
    m_texture = nullptr;
    auto rendered = TextRasterizer::getInstance().render(m_text, m_style);
    if (!rendered || rendered->image.empty()) return;
    const Image& image = rendered->image;
    if (LabelPages::isEnabled() && LabelPages::fits(image.width, image.height)) {
        m_slot = LabelPages::getInstance().place(image);
        // If the pages give no slot, the image falls through to a texture of its own.
        if (m_slot) return;
    }
    m_texture = Texture::createWithImage(std::move(rendered->image));
}

void Label::draw(Renderer& renderer, const AffineTransform& t) {
    if (m_text.empty() || m_displayedOpacity == 0) return;
    // Redrawn when changed, when its page's context is gone, or when the pages were switched.
    bool stale = m_renderedIntoPages != LabelPages::isEnabled() || (m_slot && !m_slot.isUsable()) ||
                 (m_texture && !m_texture->isUsable());
    if (m_textureDirty || stale) renderText();
    Texture* texture = m_slot ? m_slot.texture() : m_texture.get();
    if (!texture) return;
    float w = static_cast<float>(m_slot ? m_slot.width() : texture->getPixelsWide());
    float h = static_cast<float>(m_slot ? m_slot.height() : texture->getPixelsHigh());
    Vec2 uv0 = m_slot ? m_slot.topLeftUV() : Vec2(0, 0);
    Vec2 uv1 = m_slot ? m_slot.bottomRightUV() : Vec2(1, 1);
    // The text image is drawn at its pixel size, centred on the content when no box is set.
    float x0 = (m_contentSize.width - w) / 2, y0 = (m_contentSize.height - h) / 2;
    // With a box set, the picture starts at the node's edge on that axis. Without one, an image 64
    // wide on content 60 wide would start at -2.
    if (m_style.boxWidth > 0) x0 = 0;
    if (m_style.boxHeight > 0) y0 = 0;
    // Colours are multiplied by this alpha for premultiplied blending: white text at opacity 128
    // has a = 0.502 and 128 in each channel.
    float a = m_displayedOpacity / 255.0f * m_textColor.a / 255.0f;
    Color4B c(static_cast<std::uint8_t>(m_textColor.r * m_displayedColor.r / 255.0f * a + 0.5f),
              static_cast<std::uint8_t>(m_textColor.g * m_displayedColor.g / 255.0f * a + 0.5f),
              static_cast<std::uint8_t>(m_textColor.b * m_displayedColor.b / 255.0f * a + 0.5f),
              static_cast<std::uint8_t>(a * 255.0f + 0.5f));
    Vec2 p0 = t.apply({x0, y0}), p1 = t.apply({x0 + w, y0}), p2 = t.apply({x0, y0 + h}), p3 = t.apply({x0 + w, y0 + h});
    // Node y runs up and texture v runs down, so the two lower corners take uv1.y.
    Vertex quad[4] = {{p0.x, p0.y, c, uv0.x, uv1.y},
                      {p1.x, p1.y, c, uv1.x, uv1.y},
                      {p2.x, p2.y, c, uv0.x, uv0.y},
                      {p3.x, p3.y, c, uv1.x, uv0.y}};
    renderer.drawQuad(texture, quad, nullptr, kBlendPremultiplied);
}

} // namespace engine
