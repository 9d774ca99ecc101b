#pragma once

#include "frame/RotatableScene.h"
#include "frame/_UIScene.h"
#include "service/UploadQueue.h"

#include "engine/event/EventDispatcher.h"
#include "engine/render/Texture.h"

#include <map>
#include <string>
#include <vector>

class Button;
class IButton;
class ScrollBox;
class TextLabel;

// The cards the upload queue holds, one row each in the look of the inbox's invitation rows:
// the card's picture, where it goes and its state, with "Retry now" and "Remove" under it.
// Cards that could not be sent come first, then the others oldest first. The list follows
// the queue as it works.
class UploadsScene : public _UIScene, public RotatableScene {
public:
    // More rows than this make the screen slow to open; the rest are counted in a last line.
    static constexpr int kMostRows = 100;

    UploadsScene();
    ~UploadsScene() override;

    void didEnter() override;
    void didExit() override;
    void didUpdate(float) override;
    void screenDidRotate(int, int) override {}

    // Builds the rows again from the queue's present state.
    void refresh();
    void retryPressed(IButton* button);
    void removePressed(IButton* button);

    ScrollBox* list = nullptr;
    TextLabel* emptyLabel = nullptr;
    std::vector<UploadQueue::Card> shown;

private:
    // True when the row has its two buttons under it.
    bool addRow(const UploadQueue::Card& card, float top, engine::Size rowSize);
    engine::Texture* thumbnailOf(const std::string& name);

    engine::EventDispatcher::ListenerId changedListener = 0;
    bool stale = false; // the queue changed: rebuilt on the next frame, never inside a button's callback
    // Decoded once per card while the screen lives: the list is rebuilt at every change.
    std::map<std::string, engine::RefPtr<engine::Texture>> thumbnails;
};
