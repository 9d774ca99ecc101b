/*
 * Tracks the current toast through a weak pointer, and empties that slot before calling
 * removeSelf, which looks at it too.
 */
#include "widgets/ToastManager.h"

#include "widgets/Toast.h"

ToastManager* ToastManager::getInstance() {
    static ToastManager* instance = new ToastManager;
    return instance;
}

ToastManager::ToastManager() = default;

void ToastManager::addToast(Toast* toast) {
    if (Toast* old = currentToast.get(); old && old != toast) {
        currentToast = nullptr;
        old->removeSelf();
    }
    currentToast = toast;
}

void ToastManager::removeToast() { currentToast = nullptr; }

void ToastManager::changeScenes() {
    // The strong reference keeps the toast alive through its removal.
    engine::RefPtr<Toast> toast = currentToast.lock();
    currentToast = nullptr;
    if (toast) toast->removeSelf();
}
