/*
 * Hands the request layer, the overlays and the bridge small callbacks that lead back to the
 * frame, so those layers need not know it. No callback captures a scene: those that need one ask
 * SceneManager each time they run, so a scene change needs no new installation.
 */
#include "frame/FrameHooks.h"

#include "bridge/AndroidBridge.h"
#include "frame/SceneKeys.h"
#include "frame/SceneManager.h"
#include "frame/_UIScene.h"
#include "service/URLConnection.h"
#include "widgets/ActiveScene.h"
#include "widgets/Button.h" // UIMessageBox.h reads its dimmer through a WeakPtr<Button>
#include "widgets/LoadingMessage.h"
#include "widgets/UIMessageBox.h"

void FrameHooks::install() {
    static bool installed = false;
    if (installed) return;
    // Set before the work starts, so an install call made from within it returns at once instead
    // of recursing.
    installed = true;

    URLConnection::Presenter presenter;
    presenter.showLoadingNotice = [](const std::string& text) -> engine::RefPtr<engine::Node> {
        return LoadingMessage::showWithMessage(nullptr, text);
    };
    presenter.hideLoadingNotice = [](engine::Node* notice) {
        // The cast gives null for a null notice or a node of another kind, and both are ignored.
        if (auto* message = dynamic_cast<LoadingMessage*>(notice)) message->remove();
    };
    presenter.showMessage = [](const std::string& title, const std::string& message, const std::string& button) {
        UIMessageBox::createMessageBox(nullptr, title, message, std::vector<std::string>{button});
    };
    presenter.activeScene = []() -> engine::Ref* { return SceneManager::getActiveScene(); };
    URLConnection::setPresenter(std::move(presenter));

    SceneKeys::install();
    setOverlaySceneSource([]() -> engine::Node* { return SceneManager::getActiveScene(); });
    // Decided when the call runs: the scene may change before the bridge's next tick.
    AndroidBridge::setCameraForEventQuery([] {
        _UIScene* scene = SceneManager::getActiveScene();
        // Without an active scene the answer is false.
        return scene && scene->sceneType == Event_Options_Scene;
    });
}
