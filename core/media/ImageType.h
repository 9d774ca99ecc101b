#pragma once

// Which file of a gallery photo: the picture as downloaded, or its square thumbnail.
enum class ImageType { Full = 0, Thumbnail = 1 };

// The part of the cache file name that tells the two apart.
inline const char* imageTypeSuffix(ImageType type) { return type == ImageType::Thumbnail ? "_tbn" : "_full"; }
