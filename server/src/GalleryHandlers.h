#pragma once

namespace server {

class Service;

// An event's web gallery for guests without the app, behind an unguessable link: the app's
// endpoints that make, read and stop the link (for those who may edit the event), and the
// pages below ".../mem/gallery/<token>/": the gallery, the slideshow, thumbnails, pictures
// and the whole gallery as one ZIP.
class GalleryHandlers {
public:
    static void install(Service& service);
};

} // namespace server
