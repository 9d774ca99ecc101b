/*
 * Ties each scene type listed here to a function that builds its screen, so the navigator can
 * create screens without knowing their classes. A class that serves two scene types is registered
 * once for each and learns its role from a constructor argument. The bool handed to a factory is
 * used here only by the invite scene; the camera's own function receives it directly.
 */
#include "scenes/SceneRegistry.h"

#include "frame/SceneManager.h"
#include "scenes/accounts/LoginScene.h"
#include "scenes/accounts/MyAccountScene.h"
#include "scenes/accounts/RegisterScene.h"
#include "scenes/capture/CameraSceneEvent.h"
#include "scenes/events/CreateScene.h"
#include "scenes/events/EventOptions.h"
#include "scenes/events/FindScene.h"
#include "scenes/events/HomeScreen.h"
#include "scenes/photobook/PhotobookScene.h"
#include "scenes/events/My_EventScene.h"
#include "scenes/inbox/InboxScene.h"
#include "scenes/inbox/InboxScenePIC.h"
#include "scenes/inbox/InviteScene.h"
#include "scenes/inbox/SendScene_Email.h"

namespace {
// The returned function makes a new screen on each call and ignores the bool. Screen needs a
// constructor without arguments.
template <typename Screen> SceneManager::SceneFactory factoryOf() {
    return [](bool) { return engine::RefPtr<_UIScene>(new Screen()); };
}
// The type is captured by value because the factory outlives this call. It lets CreateScene stand
// for both Create_Scene and Edit_Event_Scene.
template <typename Screen> SceneManager::SceneFactory factoryOf(SceneType type) {
    return [type](bool) { return engine::RefPtr<_UIScene>(new Screen(type)); };
}
} // namespace

void registerAppScenes() {
    SceneManager::registerSceneFactory(Camera__Scene, CameraSceneEvent::createForNavigator);
    SceneManager::registerSceneFactory(Home_Scene, factoryOf<HomeScreen>());
    SceneManager::registerSceneFactory(Create_Scene, factoryOf<CreateScene>(Create_Scene));
    SceneManager::registerSceneFactory(Edit_Event_Scene, factoryOf<CreateScene>(Edit_Event_Scene));
    SceneManager::registerSceneFactory(Event_Options_Scene, factoryOf<EventOptions>());
    SceneManager::registerSceneFactory(Find_Scene, factoryOf<FindScene>());
    SceneManager::registerSceneFactory(My_Events_Scene, factoryOf<My_EventScene>());
    SceneManager::registerSceneFactory(Send_Email_Scene, factoryOf<SendScene_Email>());
    SceneManager::registerSceneFactory(Login_Scene, factoryOf<LoginScene>());
    SceneManager::registerSceneFactory(My_Account_Scene, factoryOf<MyAccountScene>());
    SceneManager::registerSceneFactory(Register_Scene, factoryOf<RegisterScene>());
    SceneManager::registerSceneFactory(PhotobookScene_Type, factoryOf<PhotobookScene>());
    SceneManager::registerSceneFactory(Inbox_Scene, factoryOf<InboxScene>(Inbox_Scene));
    SceneManager::registerSceneFactory(Sent_Photos_Scene, factoryOf<InboxScene>(Sent_Photos_Scene));
    SceneManager::registerSceneFactory(Inbox_Pic_Scene, factoryOf<InboxScenePIC>(Inbox_Pic_Scene));
    SceneManager::registerSceneFactory(Sent_Photos_Pic_Scene, factoryOf<InboxScenePIC>(Sent_Photos_Pic_Scene));
    // Whether the invite is for an event is asked when the screen is built, not at registration,
    // since the answer depends on fromHistory.
    SceneManager::registerSceneFactory(Invite_Scene, [](bool fromHistory) {
        return engine::RefPtr<_UIScene>(new InviteScene(SceneManager::inviteIsForEvent(fromHistory), false));
    });
    // Here both constructor arguments are fixed, so the navigator is not asked.
    SceneManager::registerSceneFactory(Manager_Invite_Scene,
                                       [](bool) { return engine::RefPtr<_UIScene>(new InviteScene(true, true)); });
}
