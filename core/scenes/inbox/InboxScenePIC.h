#pragma once

#include "frame/RotatableScene.h"
#include "frame/_UIScene.h"
#include "service/ResponsePackage.h"
#include "widgets/SwipeGestureRecognizerDelegate.h"
#include "widgets/UIMessageBoxDelegate.h"

#include <string>

class Button;
class IButton;
class SwipeGestureRecognizer;
class TextLabel;

// The cards exchanged with one person, one at a time and full screen: received from them
// (type 10) or sent to them (type 19). Swipes page through the pictures, the bin deletes the
// one shown. Pictures are asked for by server index; the service corrects a stale index list
// with an "ALT" answer that carries the current mask.
class InboxScenePIC : public _UIScene,
                      public RotatableScene,
                      public SwipeGestureRecognizerDelegate,
                      public UIMessageBoxDelegate {
public:
    static constexpr const char* kImageCountPath = "events/getImageCount.php?";
    static constexpr const char* kMemoImagePath = "images/getMemoImage.php?";
    static constexpr const char* kRemovePath = "events/removeEventImage.php?";

    explicit InboxScenePIC(SceneType type);

    void didEnter() override;
    void didExit() override {}
    void didUpdate(float) override {}
    void screenDidRotate(int, int) override {}
    bool messageBoxOptionClicked(UIMessageBox* box, const std::string& option) override;
    // "Yes" to the delete question: asks the service to delete the picture shown.
    void deleteConfirmed();
    void onSwipeLeft() override;
    void onSwipeRight() override;

    void DeletePressed(IButton* button);
    void getEventImage();
    void GetImageCount(const ResponsePackage& reply);
    void gotEventImage(const ResponsePackage& reply);
    void DeleteImage(const ResponsePackage& reply);

    bool isSentList() const { return sceneType == Sent_Photos_Pic_Scene; }
    // "ibx" or "snt", and the other party's name as the service receives it.
    std::string rtypeParam() const;
    std::string unameParam() const;

    bool busy = false;
    int imageCount = 0;
    int currentIndex = 0;
    Button* deleteButton = nullptr;
    SwipeGestureRecognizer* swipeArea = nullptr;
    engine::Node* pictureSprite = nullptr;
    int altRetries = 0; // "ALT" answers since the last picture
    TextLabel* emptyLabel = nullptr; // shown once there is nothing to show
    static constexpr const char* kEmptyText = "There are currently no stored memos, check back soon!";

private:
    void showEmptyState(bool withNotice);
};
