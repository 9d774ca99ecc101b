#pragma once

#include "frame/SceneState.h"
#include "frame/SceneType.h"

#include "engine/base/Ref.h"

#include <deque>
#include <functional>
#include <map>
#include <vector>

class _UIScene;

// The navigator: builds screens by type, shows them with an optional slide, and keeps a
// back stack of the screens left behind together with the session values of each.
class SceneManager {
public:
    using SceneFactory = std::function<engine::RefPtr<_UIScene>(bool fromHistory)>;

    static SceneManager* getInstance();
    static _UIScene* getActiveScene();

    static engine::RefPtr<_UIScene> createSceneWithType(SceneType type, bool fromHistory);
    static void changeToScene(SceneType type, TransitionType transition, bool storeHistory);
    static void changeToScene(_UIScene* scene, TransitionType transition, bool storeHistory);
    static void goBackToPreviousScene();
    static SceneType getPreviousSceneType();

    // Screens register how they are built; types with no factory yield no scene. Only the
    // types the navigator may build take a factory (isCreatableType); others are refused.
    static void registerSceneFactory(SceneType type, SceneFactory factory);
    // False for 0, 1, 6, 20..26, 28..31 and everything outside 0..31: those screens are
    // built by their callers (signature pad, checkout) or do not exist.
    static bool isCreatableType(std::int32_t type);
    // The first flag of the invitation screen (type 11): it invites to the event when it is
    // opened from the event hub, i.e. when the hub is the active scene, or, when it is
    // rebuilt from history, when the hub is the entry now on top of the back stack.
    static bool inviteIsForEvent(bool fromHistory);
    // Called at every scene change before anything else (toasts, slideshow delegate).
    static void addSceneChangeHook(std::function<void()> hook);

    const std::deque<SceneState>& getBackStack() const { return backStack; }
    // Forgets the active scene and the history (end of a test or of the program).
    void reset();

private:
    SceneManager();
    engine::WeakPtr<_UIScene> activeScene;
    std::deque<SceneState> backStack;
    std::map<std::int32_t, SceneFactory> factories;
    std::vector<std::function<void()>> sceneChangeHooks;
};
