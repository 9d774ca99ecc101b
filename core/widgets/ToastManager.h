#pragma once

#include "engine/base/Ref.h"

class Toast;

// Keeps at most one toast on screen; a new one replaces the visible one at once, and a
// scene change removes it.
class ToastManager {
public:
    static ToastManager* getInstance();

    // Removes the toast on screen, if any, and keeps the new one.
    void addToast(Toast* toast);
    // Forgets the current toast (it removes itself).
    void removeToast();
    // Removes the current toast from the screen and forgets it.
    void changeScenes();
    Toast* getCurrentToast() const { return currentToast.get(); }

private:
    ToastManager();
    engine::WeakPtr<Toast> currentToast;
};
