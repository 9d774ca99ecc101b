/*
 * Reports the destruction from here, keeping PlatformBridge.h out of the header.
 */
#include "bridge/CameraCaptureDelegate.h"

#include "bridge/PlatformBridge.h"

CameraCaptureDelegate::~CameraCaptureDelegate() {
    PlatformBridge::delegateDestroyed(this);
}
