#pragma once

class IButton;

// One entry of a reorderable grid. The list owns it; its node exists only while in view.
struct ReorderListButton {
    IButton* node = nullptr; // a child of the list while in view
    int id = 0;              // the owner's value (e.g. a theme number)
    int index = 0;           // position in the grid
    bool moving = false;     // gliding to its cell
    bool selected = false;
    bool needsNewNode = false;
};
