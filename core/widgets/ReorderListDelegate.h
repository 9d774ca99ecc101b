#pragma once

#include "engine/base/Ref.h"

class IButton;
class ReorderList;
struct ReorderListButton;

// Builds the buttons of a reorderable grid and hears about moves and selections.
class ReorderListDelegate {
public:
    virtual ~ReorderListDelegate() = default;
    // The button showing the entry (it is placed and wired by the list), or null.
    virtual engine::RefPtr<IButton> createButton(ReorderList* list, ReorderListButton* entry) = 0;
    virtual void changedButtonIndex(ReorderList* list, ReorderListButton* entry) {
        (void)list;
        (void)entry;
    }
    virtual void selectedButton(ReorderList* list, ReorderListButton* entry) {
        (void)list;
        (void)entry;
    }
};
