#pragma once

#include "engine/render/LabelPages.h"
#include "engine/render/Texture.h"
#include "engine/scene/Node.h"
#include "engine/text/TextRasterizer.h"

#include <string>

namespace engine {

// Text drawn with FreeType. Its content size is the box when one is set, otherwise the
// rendered text's size; getTextSize() always tells the laid-out text's real size.
class Label : public Node {
public:
    static RefPtr<Label> createWithTTF(const std::string& text, const std::string& fontFile, float fontSize,
                                       Size dimensions = {}, TextHAlignment hAlign = TextHAlignment::Left,
                                       TextVAlignment vAlign = TextVAlignment::Top);
    static RefPtr<Label> createWithSystemFont(const std::string& text, const std::string& fontName, float fontSize,
                                              Size dimensions = {}, TextHAlignment hAlign = TextHAlignment::Left,
                                              TextVAlignment vAlign = TextVAlignment::Top);

    void setString(const std::string& text);
    const std::string& getString() const { return m_text; }
    void setFont(const std::string& font);
    const std::string& getFont() const { return m_style.font; }
    void setFontSize(float size);
    float getFontSize() const { return m_style.fontSize; }
    void setDimensions(float width, float height);
    Size getDimensions() const { return Size(static_cast<float>(m_style.boxWidth), static_cast<float>(m_style.boxHeight)); }
    void setAlignment(TextHAlignment h, TextVAlignment v);
    void setHorizontalAlignment(TextHAlignment h) { setAlignment(h, m_style.vAlign); }
    void setVerticalAlignment(TextVAlignment v) { setAlignment(m_style.hAlign, v); }
    TextHAlignment getHorizontalAlignment() const { return m_style.hAlign; }
    TextVAlignment getVerticalAlignment() const { return m_style.vAlign; }
    void setTextColor(Color4B color);
    Color4B getTextColor() const { return m_textColor; }
    Size getTextSize() const { return m_textSize; }

    void draw(Renderer& renderer, const AffineTransform& transform) override;
    void onEnter() override;

    // Draws the pictures of changed labels that are on stage and shown, before a frame
    // starts drawing (the director calls it), so that text pages are not written while
    // draws that read them are still queued.
    static void renderPendingText();
    const char* kindName() const override { return "Label"; }

protected:
    Label() { m_anchorPoint = Vec2(0.5f, 0.5f); }

private:
    void relayout();
    std::string m_text;
    TextStyle m_style;
    Color4B m_textColor{255, 255, 255, 255};
    Size m_textSize;
    void renderText();
    void markTextDirty();
    bool m_queued = false;
    // The text's picture: a place in the shared label pages, or a texture of its own when
    // it is too large for them (or the pages are switched off).
    LabelPages::Slot m_slot;
    RefPtr<Texture> m_texture;
    bool m_textureDirty = true;
    bool m_renderedIntoPages = false;
};

} // namespace engine
