#pragma once

#include "service/ResponsePackage.h"

#include "engine/base/Ref.h"
#include "engine/math/Geometry.h"
#include "engine/render/Texture.h"

#include <functional>
#include <vector>

class Button;
class EventOptions;
class IButton;
class SwipeGestureRecognizer;
namespace engine {
class Layer;
class Sprite;
}

// The hub's full-screen viewer of the event's images: paging, deleting, and the
// demonstration event's extra pages. The hub owns it, stays the delegate of its swipe
// recognizer and wires what happens around it through the hooks below.
class EventOptionsViewer {
public:
    explicit EventOptionsViewer(EventOptions& hub) : hub(hub) {}

    void open(int position);
    void close();
    bool isOpen() const { return !viewerLayers.empty(); }
    void showImageAtPosition();
    void GotEventImage(const ResponsePackage& package);
    void displayImage(engine::Texture* texture);
    engine::Texture* shownTexture() const { return viewerTexture.get(); }
    void deletePressed(IButton* button);
    void DeletedImage(const ResponsePackage& package);

    // The swipe recognizer's calls, as the hub receives them.
    void onSwipeLeft();
    void onSwipeRight();
    void onSwipe(engine::Vec2 delta, engine::Vec2 from);

    // The next page when paging by `step` from `position` among `count` images.
    static int wrappedPosition(int position, int step, int count);

    std::function<void()> onOpened;               // after its layers are up
    std::function<void()> onClosed;
    std::function<void(int position)> onRemoved;  // an image was deleted on the service
    std::function<void()> onEmptied;              // the last image went

    int viewerPosition = 0;
    int demoScreen = 0;

private:
    void askToDelete();
    void loadDemoPictures();
    void moveDemoPages(float distance);

    EventOptions& hub;
    // Three full-screen layers over the screen, the image on the first.
    std::vector<engine::Layer*> viewerLayers;
    engine::Sprite* viewerImage = nullptr;
    engine::RefPtr<engine::Texture> viewerTexture;
    SwipeGestureRecognizer* viewerSwipe = nullptr;
    Button* viewerBack = nullptr;
    Button* deleteButton = nullptr;
    int staleRetries = 0; // image replies in a row that said the list had changed
};
