/*
 * Reports the destruction from here, so the header needs no PlatformBridge.h.
 */
#include "bridge/ContactRetrieverDelegate.h"

#include "bridge/PlatformBridge.h"

ContactRetrieverDelegate::~ContactRetrieverDelegate() {
    PlatformBridge::delegateDestroyed(this);
}
