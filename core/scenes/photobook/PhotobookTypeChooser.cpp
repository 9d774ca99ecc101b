/*
 * Builds the whole chooser in its constructor: a full-screen dimmer, a panel on it, and a table
 * with one row per price tier. The panel's contents hang below the dimmer, so adding or removing
 * that one node shows or hides everything. The cover buttons of all rows share two callbacks,
 * which tell the tiers apart by the page count stored on the pressed button.
 */
#include "scenes/photobook/PhotobookTypeChooser.h"

#include "scenes/photobook/PhotobookKeys.h"
#include "scenes/photobook/PhotobookNodes.h"
#include "widgets/Button.h"
#include "widgets/ScreenTheme.h"
#include "widgets/TextLabel.h"

#include <algorithm>

using namespace ScreenTheme;

using engine::Color4B;
using engine::Size;
using engine::Vec2;

PhotobookTypeChooser::PhotobookTypeChooser(engine::Node* scene, Size screen,
                                           const std::vector<PBPriceDetails>& tiers, Actions actions) {
    const float W = screen.width, H = screen.height;
    dimmer = Button::create(nullptr, Vec2(0, 0), Size(W, H), kDim, Vec2(0, 0));
    // The dimmer and the panel are Buttons used as backgrounds, so their press effect is turned
    // off.
    dimmer->setDimOnPress(false);
    scene->addChild(dimmer.get(), 500);

    const int rows = static_cast<int>(tiers.size());
    // Rows are 0.06 H high up to seven tiers and shrink beyond that. Ten tiers give 0.6 H / 13,
    // about 0.046 H, and a panel of 12.7 rows, about 0.586 H, so the panel stays under 0.6 H
    // however many tiers there are.
    const float rowHeight = std::min(0.06f * H, 0.6f * H / static_cast<float>(std::max(rows, 1) + 3));
    const Size panelSize(0.92f * W, rowHeight * (static_cast<float>(rows) + 2.7f));
    auto panel = Button::create(dimmer.get(), Vec2(W / 2, H / 2), panelSize, kPanel, 2, kWhite);
    panel->setDimOnPress(false);
    const float fontSize = 0.45f * rowHeight;
    // y is the centre of the current line and moves downwards. The title sits 0.7 rows below the
    // top, the headings at 1.8 and the first tier at 2.8, which leaves 0.9 rows under the last
    // tier's centre. A change to these steps needs the 2.7 in panelSize changed too.
    float y = panelSize.height - 0.7f * rowHeight;
    TextLabel::create(panel.get(), Vec2(panelSize.width / 2, y), "Choose A Photobook",
                      Size(0.8f * panelSize.width, rowHeight), kWhite, 0.55f * rowHeight, Vec2(0.5f, 0.5f),
                      kBoldFont, false);
    // Column centres as fractions of the panel width. With cells 0.3 wide they cover 0.02 to 0.32,
    // 0.35 to 0.65 and 0.67 to 0.97, so neighbours do not overlap.
    const float columns[3] = {0.17f, 0.5f, 0.82f};
    const float cellWidth = 0.3f * panelSize.width;
    y -= 1.1f * rowHeight;
    TextLabel::create(panel.get(), Vec2(columns[0] * panelSize.width, y), "Pages", Size(cellWidth, rowHeight),
                      kWhite, fontSize, Vec2(0.5f, 0.5f), kBoldFont, false);
    // The cover headings split one row in two: the name takes the upper 0.6 and the size the lower
    // 0.4. Their offsets of 0.2 and -0.3 make the two parts meet at y - 0.1 rows.
    TextLabel::create(panel.get(), Vec2(columns[1] * panelSize.width, y + 0.2f * rowHeight), "Soft Cover",
                      Size(cellWidth, 0.6f * rowHeight), kWhite, fontSize, Vec2(0.5f, 0.5f), kBoldFont,
                      false);
    TextLabel::create(panel.get(), Vec2(columns[1] * panelSize.width, y - 0.3f * rowHeight), "(8\" x 6.43\")",
                      Size(cellWidth, 0.4f * rowHeight), kWhite, 0.7f * fontSize, Vec2(0.5f, 0.5f), kFont,
                      false);
    TextLabel::create(panel.get(), Vec2(columns[2] * panelSize.width, y + 0.2f * rowHeight), "Hard Cover",
                      Size(cellWidth, 0.6f * rowHeight), kWhite, fontSize, Vec2(0.5f, 0.5f), kBoldFont,
                      false);
    TextLabel::create(panel.get(), Vec2(columns[2] * panelSize.width, y - 0.3f * rowHeight),
                      "(11.5\" x 8.5\")", Size(cellWidth, 0.4f * rowHeight), kWhite, 0.7f * fontSize,
                      Vec2(0.5f, 0.5f), kFont, false);
    for (const PBPriceDetails& tier : tiers) {
        y -= rowHeight;
        TextLabel::create(panel.get(), Vec2(columns[0] * panelSize.width, y), tier.pagesText,
                          Size(cellWidth, 0.9f * rowHeight), kWhite, fontSize, Vec2(0.5f, 0.5f), kFont,
                          false);
        Size buttonSize(0.9f * cellWidth, 0.8f * rowHeight);
        auto soft = Button::create(panel.get(), Vec2(columns[1] * panelSize.width, y), buttonSize,
                                   Color4B(80, 80, 80, 255), Color4B(120, 120, 120, 255), 1, kWhite);
        soft->setLabel(tier.softPriceText, fontSize, kWhite, kFont);
        // The page count travels as text under this key; it is the only thing on the button that
        // says which tier was pressed.
        soft->setValueForKey(std::to_string(tier.pages), PhotobookKeys::kNumPagesKey);
        soft->setReleasedCallback(actions.softCover);
        auto hard = Button::create(panel.get(), Vec2(columns[2] * panelSize.width, y), buttonSize,
                                   Color4B(80, 80, 80, 255), Color4B(120, 120, 120, 255), 1, kWhite);
        hard->setLabel(tier.hardPriceText, fontSize, kWhite, kFont);
        hard->setValueForKey(std::to_string(tier.pages), PhotobookKeys::kNumPagesKey);
        hard->setReleasedCallback(actions.hardCover);
    }
    if (actions.close)
        PhotobookNodes::addCloseButton(panel.get(), panelSize, 0.8f * rowHeight, actions.close);
}

PhotobookTypeChooser::~PhotobookTypeChooser() {
    // The scene holds the dimmer as a child, so dropping the RefPtr alone would not take the
    // chooser off the screen.
    dimmer->removeFromParent();
}

engine::Node* PhotobookTypeChooser::node() const {
    return dimmer.get();
}
