/*
 * Reports the destruction here, so includers of the header don't pull in PlatformBridge.h.
 */
#include "bridge/FTPFileDelegate.h"

#include "bridge/PlatformBridge.h"

FTPFileDelegate::~FTPFileDelegate() {
    PlatformBridge::delegateDestroyed(this);
}
