/*
 * Reports the destruction here, which spares the header from including PlatformBridge.h.
 */
#include "bridge/EmailSenderDelegate.h"

#include "bridge/PlatformBridge.h"

EmailSenderDelegate::~EmailSenderDelegate() {
    PlatformBridge::delegateDestroyed(this);
}
