#pragma once

#include "frame/EventTheme.h"
#include "scenes/photobook/PhotobookTypes.h"

#include <string>

class PhotobookModel;

// The one-line JSON document that describes a whole book to the service, which renders the
// print pages from it. Its form is fixed byte for byte: the service's renderer and any stored
// document depend on it.
class PhotobookDocument {
public:
    static std::string build(const PhotobookModel& book, PhotobookType bookType, const std::string& eventID,
                             EventTheme theme, float previewPageHeight);

    // Print pixels per preview point: 2550 / page height for a hard cover, 1932 / height otherwise.
    static float printScale(PhotobookType bookType, float previewPageHeight);
    // Label text as written: line feeds become "&#010", then JSON escapes.
    static std::string labelText(const std::string& text);
    // Spine text as written: line feeds become "#&010", then JSON escapes.
    static std::string spineText(const std::string& text);
};
