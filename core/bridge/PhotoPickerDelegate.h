#pragma once

#include "engine/render/Texture.h"

#include <cstddef>

// Receives the picked photo: a texture and the file's bytes, or (none, none, 0).
// Destroying a registered delegate unregisters it, so no answer reaches a dead screen.
class PhotoPickerDelegate {
public:
    virtual ~PhotoPickerDelegate();
    // bytes stay valid only during the call; keep a copy if needed.
    virtual void didSelectPhoto(engine::Texture* texture, const unsigned char* bytes, std::size_t length) = 0;
};
