#include "frame/SceneRegistry.h"

#include "frame/SceneManager.h"
#include "scenes/accounts/LoginScene.h"
#include "scenes/accounts/MyAccountScene.h"
#include "scenes/accounts/RegisterScene.h"
#include "scenes/events/HomeScreen.h"
#include "scenes/photobook/PhotobookScene.h"

namespace {
template <typename Screen> SceneManager::SceneFactory factoryOf() {
    return [](bool) { return engine::RefPtr<_UIScene>(new Screen()); };
}
} // namespace

void registerAppScenes() {
    SceneManager::registerSceneFactory(Home_Scene, factoryOf<HomeScreen>());
    SceneManager::registerSceneFactory(Login_Scene, factoryOf<LoginScene>());
    SceneManager::registerSceneFactory(My_Account_Scene, factoryOf<MyAccountScene>());
    SceneManager::registerSceneFactory(Register_Scene, factoryOf<RegisterScene>());
    SceneManager::registerSceneFactory(PhotobookScene_Type, factoryOf<PhotobookScene>());
}
