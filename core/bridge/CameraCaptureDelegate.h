#pragma once

#include "engine/render/Texture.h"

#include <cstddef>

// Receives the camera's picture: a texture and the file's bytes, or (none, none, 0).
// Destroying a registered delegate unregisters it, so no answer reaches a dead screen.
class CameraCaptureDelegate {
public:
    virtual ~CameraCaptureDelegate();
    // bytes stay valid only during the call; keep a copy if needed.
    virtual void didTakeCameraShot(engine::Texture* texture, const unsigned char* bytes,
                                   std::size_t length) = 0;
};
