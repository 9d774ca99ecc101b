/*
 * Tells the bridge when a delegate dies, clearing its registration.
 */
#include "bridge/PhotoPickerDelegate.h"

#include "bridge/PlatformBridge.h"

PhotoPickerDelegate::~PhotoPickerDelegate() {
    PlatformBridge::delegateDestroyed(this);
}
