#pragma once

#include "widgets/Button.h"

// A colour button that is a row of a scrolling list: it answers only touches inside the
// list's visible area, so rows scrolled out of view never take a touch meant for what lies
// there (the buttons below the list, the navigation bar).
class ListRowButton : public Button {
public:
    static engine::RefPtr<ListRowButton> create(engine::Node* parent, engine::Vec2 position, engine::Size size,
                                                engine::Color4B fill, engine::Color4B pressedFill,
                                                engine::Node* visibleArea, engine::Vec2 anchor);

    bool checkTouchBegan(engine::Vec2 location) override;
    const char* kindName() const override { return "ListRowButton"; }

protected:
    ListRowButton() = default;

private:
    engine::WeakPtr<engine::Node> visibleArea;
};
