/*
 * Builds screens through registered factories, puts them on stage and remembers the way back. A
 * change runs the hooks, checks the scene, wraps it in a slide if asked, pushes the session values
 * held by Globals, and then hands the result to the director. Going back pops an entry, puts its
 * values into Globals and runs the same change without storing history. The active scene is held
 * weakly, so the navigator alone does not keep a screen alive.
 */
#include "frame/SceneManager.h"

#include "bridge/PlatformBridge.h"
#include "frame/Globals.h"
#include "frame/FrameHooks.h"
#include "frame/_UIScene.h"
#include "widgets/Toast.h"
#include "widgets/ToastManager.h"

#include "engine/base/Log.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/TransitionSlideIn.h"

#include <utility>

using engine::Log;
using engine::LogLevel;

// The navigator clears the toast at every scene change.
SceneManager::SceneManager() : sceneChangeHooks{[] { ToastManager::getInstance()->changeScenes(); }} {}

SceneManager* SceneManager::getInstance() {
    static SceneManager* instance = nullptr;
    if (!instance) {
        instance = new SceneManager;
        // Runs after the instance is assigned, so a call to getInstance() from inside the hooks'
        // setup finds the object instead of creating another.
        FrameHooks::install();
    }
    return instance;
}

_UIScene* SceneManager::getActiveScene() { return getInstance()->activeScene.get(); }

bool SceneManager::isCreatableType(std::int32_t type) {
    switch (type) {
    case Camera__Scene:
    case Create_Scene:
    case Edit_Event_Scene:
    case Event_Options_Scene:
    case Find_Scene:
    case Home_Scene:
    case Inbox_Scene:
    case Inbox_Pic_Scene:
    case Invite_Scene:
    case Manager_Invite_Scene:
    case Login_Scene:
    case My_Events_Scene:
    case My_Account_Scene:
    case Register_Scene:
    case Send_Email_Scene:
    case Sent_Photos_Scene:
    case Sent_Photos_Pic_Scene:
    case PhotobookScene_Type: return true;
    default: return false;
    }
}

void SceneManager::registerSceneFactory(SceneType type, SceneFactory factory) {
    if (!isCreatableType(type)) {
        Log::printf(LogLevel::Error, "Error: @SceneManager::registerSceneFactory() - type %d is not built by the navigator",
                    static_cast<int>(type));
        return;
    }
    // Registering a type again replaces its earlier factory.
    getInstance()->factories[type] = std::move(factory);
}

bool SceneManager::inviteIsForEvent(bool fromHistory) {
    // The invitation's own entry is already popped when its factory runs. With types 5 and 11 on
    // the stack, going back takes off 11 and leaves 5 on top, so the answer is true.
    if (fromHistory) return getPreviousSceneType() == Event_Options_Scene;
    // On a forward change the factory runs before activeScene is reassigned, so this is still the
    // screen being left.
    _UIScene* active = getActiveScene();
    return active && active->sceneType == Event_Options_Scene;
}

void SceneManager::addSceneChangeHook(std::function<void()> hook) {
    getInstance()->sceneChangeHooks.push_back(std::move(hook));
}

// The registered factories and hooks stay in place.
void SceneManager::reset() {
    activeScene = nullptr;
    backStack.clear();
}

engine::RefPtr<_UIScene> SceneManager::createSceneWithType(SceneType type, bool fromHistory) {
    auto& factories = getInstance()->factories;
    auto it = factories.find(type);
    engine::RefPtr<_UIScene> scene;
    {
        // The screen's pictures decode side by side while it is built.
        engine::TextureCache::ParallelDecodes parallel;
        scene = it != factories.end() ? it->second(fromHistory) : nullptr;
    }
    if (!scene)
        Log::printf(LogLevel::Error,
                    "Error: @SceneManager::createSceneWithType() - no scene found or not allowed for type:%d",
                    static_cast<int>(type));
    return scene;
}

void SceneManager::changeToScene(SceneType type, TransitionType transition, bool storeHistory) {
    // A change that stores no history counts as a return, so the factory is told fromHistory =
    // true. The screen is built before the hooks run; a null result still goes on, to be logged by
    // the other overload.
    engine::RefPtr<_UIScene> scene = createSceneWithType(type, !storeHistory);
    changeToScene(scene.get(), transition, storeHistory);
}

void SceneManager::changeToScene(_UIScene* scene, TransitionType transition, bool storeHistory) {
    SceneManager* self = getInstance();
    // A scene handed over with no other owner lives at least through this call.
    engine::RefPtr<_UIScene> keep(scene);
    // By index: a hook may register another one (a manager created on first use).
    for (size_t i = 0; i < self->sceneChangeHooks.size(); ++i) {
        // Copied because a hook that registers another may make the vector reallocate, which would
        // destroy the function while it runs. The size is read anew each round, so the added hook
        // runs in this same pass.
        std::function<void()> hook = self->sceneChangeHooks[i];
        hook();
    }

    if (!scene) {
        Log::printf(LogLevel::Error, "Error: @SceneManager::changeToScene() - scene is NULL!");
        return;
    }
    // Compares objects, not types: a second instance of the same screen type is accepted.
    if (scene == self->activeScene.get()) {
        Log::printf(LogLevel::Error, "Error: @SceneManager::changeToScene() - scene is already being displayed!");
        return;
    }

    engine::RefPtr<engine::Scene> presentation;
    const char* transitionName = "None";
    switch (transition) {
    case TRANSITION_NONE: presentation = scene; break;
    case TRANSITION_SLIDE_LEFT:
    case TRANSITION_SLIDE_RIGHT: {
        auto from = transition == TRANSITION_SLIDE_LEFT ? engine::TransitionSlideIn::From::Left
                                                        : engine::TransitionSlideIn::From::Right;
        presentation = engine::TransitionSlideIn::create(0.5f, scene, from);
        transitionName = transition == TRANSITION_SLIDE_LEFT ? "Slide_Left" : "Slide_Right";
        if (!presentation) {
            Log::printf(LogLevel::Error, "Error: @SceneManager::changeToScene() - failed to create the scene transition!");
            // Returns before the back stack or the active scene is touched, so only the hooks have
            // had an effect.
            return;
        }
        break;
    }
    default:
        Log::printf(LogLevel::Error, "Error: @SceneManager::changeToScene() - No transition scene for transition type: %d",
                    static_cast<int>(transition));
        // An unknown transition number is logged, but the screen is still shown, without a slide.
        presentation = scene;
        break;
    }

    // The first screen of a run has nothing to return to, so no entry is made for it.
    const bool pushed = storeHistory && self->activeScene;
    if (pushed) {
        Globals* globals = Globals::getInstance();
        SceneState state;
        state.type = self->activeScene->sceneType;
        // Read at this moment: whatever Globals holds after the hooks have run is what a later
        // return brings back, including values the caller set before asking for the change.
        state.eventID = globals->eventID;
        state.eventName = globals->eventName;
        state.recipientEmail = globals->recipientEmail;
        state.inboxUserName = globals->inboxUserName;
        state.event = globals->currentEvent;
        self->backStack.push_back(state);
    }

    // Out of memory from here on leaves the screen that is shown, and the back stack, as they were.
    engine::WeakPtr<_UIScene> previous = self->activeScene;
    try {
        std::string breadcrumb = std::string("@@@ ") + sceneTypeName(scene->sceneType) + " ==> " + transitionName;
        Log::printf(LogLevel::Info, "%s", breadcrumb.c_str());
        PlatformBridge::addLogToCrashlytics(breadcrumb);

        // Set before the director is called, so that code run inside that call already finds the
        // new screen active.
        self->activeScene = scene;
        auto& director = engine::Director::getInstance();
        if (!director.getRunningScene()) director.runWithScene(presentation.get());
        else director.replaceScene(presentation.get());
    } catch (...) {
        self->activeScene = previous;
        // Takes off just the entry pushed by this call; without the flag an older one would be
        // lost.
        if (pushed) self->backStack.pop_back();
        throw;
    }
}

void SceneManager::goBackToPreviousScene() {
    SceneManager* self = getInstance();
    if (self->backStack.empty()) {
        Log::printf(LogLevel::Error, "Error: @SceneManager::goBackToPreviousScene() - No scenes to go back to!");
        return;
    }
    SceneState entry = std::move(self->backStack.back());
    // Popped before the change, so that during the rebuild getPreviousSceneType() names the screen
    // beneath the one being rebuilt.
    self->backStack.pop_back();
    Globals* globals = Globals::getInstance();
    // Swapped, not copied: when the earlier screen cannot be built (out of memory) the session and
    // the back stack are put back as they were, without allocating.
    auto swapSession = [globals](SceneState& state) noexcept {
        std::swap(globals->eventID, state.eventID);
        std::swap(globals->eventName, state.eventName);
        std::swap(globals->recipientEmail, state.recipientEmail);
        std::swap(globals->inboxUserName, state.inboxUserName);
        std::swap(globals->currentEvent, state.event);
    };
    // Done before the change, so the factory already sees the restored session. The entry now
    // holds the values of the screen being left, which is why a second swap undoes the first.
    swapSession(entry);
    try {
        changeToScene(static_cast<SceneType>(entry.type), TRANSITION_SLIDE_LEFT, false);
    } catch (...) {
        swapSession(entry);
        self->backStack.push_back(std::move(entry)); // room left by the pop: no allocation
        throw;
    }
}

SceneType SceneManager::getPreviousSceneType() {
    SceneManager* self = getInstance();
    // An empty stack gives INVALID_SCENE_TYPE, which matches no screen the navigator can build.
    return self->backStack.empty() ? INVALID_SCENE_TYPE : static_cast<SceneType>(self->backStack.back().type);
}
