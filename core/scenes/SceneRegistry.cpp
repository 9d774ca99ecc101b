#include "frame/SceneRegistry.h"

#include "frame/SceneManager.h"
#include "scenes/accounts/LoginScene.h"

void registerAppScenes() {
    SceneManager::registerSceneFactory(Login_Scene, [](bool) { return engine::RefPtr<_UIScene>(new LoginScene()); });
}
