#pragma once

#include <string>

// "Take Photo" on a desktop with a camera: a live preview in a dialog over the screen that
// asked. "Capture" hands over the frame shown, as the device camera hands over its picture
// ("Profile_Image.jpg" in the writable folder, upright); "Cancel", the close button or Escape
// hand over nothing. Without a camera, or when it does not start, the platform's file chooser
// comes up as before.
namespace WebcamPreview {

// Makes the bridge ask here first whenever a screen brings up the camera.
void install(bool headless);

// Shows the preview of `source` (a GStreamer source). False (logged) when the camera cannot be
// started; then nothing is shown.
bool open(const std::string& source);
bool isOpen();

// The automation driver chose the next picture: that request skips the camera.
void noteChosenPicture();

// Waits up to `timeoutMillis` until an open preview has a frame to show (the driver, so that a
// script sees the same however fast the camera starts). False when there is still none.
bool awaitFrame(int timeoutMillis);

} // namespace WebcamPreview
