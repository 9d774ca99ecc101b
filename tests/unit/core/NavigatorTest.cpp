/*
 * Drives SceneManager through real scene changes and checks the back stack, the session values
 * saved with it, the factories, the hooks and the logged text; the Launch tests then do the same
 * for AppDelegate. A change builds a scene through its registered factory, may push the scene
 * being left, and takes effect as the Director runs frames. Director, SceneManager and Globals are
 * shared by the whole process, so tests must end the Director and reset the manager. Hooks outlive
 * a test, which is why they count through shared pointers.
 */
#include "bridge/PlatformBridge.h"
#include "app/AppDelegate.h"
#include "scenes/SceneRegistry.h"
#include "utils/AssetManager.h"
#include "frame/Globals.h"
#include "frame/RotatableScene.h"
#include "frame/SceneManager.h"
#include "frame/_UIScene.h"

#include "engine/audio/AudioEngine.h"
#include "engine/base/Log.h"
#include "engine/render/EglHeadlessContext.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// Stands in for a screen of whichever type it is given and counts its callbacks, so tests need
// none of the real screen's content.
class PlainScene : public _UIScene {
public:
    explicit PlainScene(SceneType type) : _UIScene(type, 0, 0, 0) {}
    void didEnter() override { ++enters; }
    void didExit() override {}
    void didUpdate(float) override { ++updates; }
    int enters = 0;
    int updates = 0;
};

// Each test starts with the login scene active, an empty back stack and an empty log.
class Navigator : public ::testing::Test {
protected:
    void SetUp() override {
        // The sink holds this fixture's address, so it has to be removed before the fixture goes
        // away.
        m_sink = engine::Log::addSink([this](engine::LogLevel, const std::string& line) { m_log.push_back(line); });
        registerAppScenes(); // as the start-up code does
        // Comes after registerAppScenes() so that these factories take the place of the real ones.
        // The login screen is not replaced.
        for (SceneType t : {Home_Scene, Event_Options_Scene, Find_Scene})
            SceneManager::registerSceneFactory(t, [t](bool) { return engine::RefPtr<_UIScene>(new PlainScene(t)); });
        SceneManager::changeToScene(Login_Scene, TRANSITION_NONE, false);
        // A change reaches the Director's running scene only when a frame runs.
        frames(1);
        // Drops the lines of the set-up, which would otherwise satisfy a later logged() check for
        // the login scene.
        m_log.clear();
    }
    void TearDown() override {
        engine::Log::removeSink(m_sink);
        engine::Director::getInstance().end();
        SceneManager::getInstance()->reset();
        // Puts back the session values that the back stack saves and restores, as the tests here
        // overwrite them.
        Globals* g = Globals::getInstance();
        g->eventID = g->eventName = g->recipientEmail = g->inboxUserName = "";
        g->currentEvent = _Event{};
    }
    // One frame is 0.025 s, so frames(30) covers 0.75 s, enough for a slide to finish.
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine::Director::getInstance().mainLoop(0.025f);
    }
    // Looks for the text inside each line, so whatever the log puts before or after it does not
    // matter.
    bool logged(const std::string& text) const {
        return std::any_of(m_log.begin(), m_log.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
    }
    std::vector<std::string> m_log;
    int m_sink = 0;
};

// Each entry holds the values from the moment its scene was left. The stack ends up as Login with
// 10000000001 and Home with 20000000002, and going back twice must bring them back in reverse
// order.
TEST_F(Navigator, BackStackStoresAndRestoresTheSessionValues) {
    Globals* g = Globals::getInstance();
    g->eventID = "10000000001";
    g->eventName = "Picnic";
    g->recipientEmail = "a@b.co";
    g->inboxUserName = "ann";
    g->currentEvent.name = "Picnic";
    SceneManager::changeToScene(Home_Scene, TRANSITION_SLIDE_RIGHT, true);
    EXPECT_EQ(SceneManager::getPreviousSceneType(), Login_Scene);
    g->eventID = "20000000002";
    g->currentEvent.name = "Wedding";
    SceneManager::changeToScene(Event_Options_Scene, TRANSITION_SLIDE_RIGHT, true);
    frames(30);
    EXPECT_EQ(SceneManager::getInstance()->getBackStack().size(), 2u);
    EXPECT_TRUE(logged("@@@ Event_Options_Scene ==> Slide_Right"));

    // Values changed after leaving Home belong to no entry, so going back has to overwrite them.
    g->eventID = "changed";
    g->eventName = "changed";
    g->currentEvent.name = "changed";
    SceneManager::goBackToPreviousScene();
    EXPECT_EQ(SceneManager::getActiveScene()->sceneType, Home_Scene);
    EXPECT_EQ(g->eventID, "20000000002");
    EXPECT_EQ(g->eventName, "Picnic") << "restored from the entry, which saved the name of the time";
    EXPECT_EQ(g->currentEvent.name, "Wedding");
    EXPECT_TRUE(logged("@@@ Home_Scene ==> Slide_Left"));
    SceneManager::goBackToPreviousScene();
    EXPECT_EQ(SceneManager::getActiveScene()->sceneType, Login_Scene);
    EXPECT_EQ(g->eventID, "10000000001");
    // The second step back took the last entry, and an empty stack reports the invalid type.
    EXPECT_EQ(SceneManager::getPreviousSceneType(), INVALID_SCENE_TYPE);

    m_log.clear();
    // With nothing to go back to, the call only logs and leaves the login scene active.
    SceneManager::goBackToPreviousScene();
    EXPECT_TRUE(logged("Error: @SceneManager::goBackToPreviousScene() - No scenes to go back to!"));
    EXPECT_EQ(SceneManager::getActiveScene()->sceneType, Login_Scene);
}

// A refused type costs nothing but log lines: the active scene and the stack stay as they were.
// The hooks still run, so they cannot be taken as proof that the scene changed.
TEST_F(Navigator, RefusedTypesYieldNoSceneButStillRunTheChangeHooks) {
    // Hooks stay registered for the process: count through shared state, not this frame.
    auto hookCalls = std::make_shared<int>(0);
    SceneManager::addSceneChangeHook([hookCalls] { ++*hookCalls; });
    // Screens built by their callers cannot be made buildable by registering them.
    for (SceneType t : {Signature_Scene, PurchaseScene_Type, PurchaseSummaryScene_Type, Unused_Scene_6})
        SceneManager::registerSceneFactory(t, [t](bool) { return engine::RefPtr<_UIScene>(new PlainScene(t)); });
    EXPECT_TRUE(logged("Error: @SceneManager::registerSceneFactory() - type 28 is not built by the navigator"));
    _UIScene* before = SceneManager::getActiveScene();
    // Some of these numbers do have a name, such as 20 for Uploads_Scene; having a name does not
    // make a type buildable.
    for (int type : {0, 1, 6, 20, 28, 29, 30, 31, 99, -3}) {
        m_log.clear();
        SceneManager::changeToScene(static_cast<SceneType>(type), TRANSITION_SLIDE_RIGHT, true);
        EXPECT_TRUE(logged("no scene found or not allowed for type:" + std::to_string(type))) << type;
        EXPECT_TRUE(logged("Error: @SceneManager::changeToScene() - scene is NULL!")) << type;
    }
    // One call for each of the ten numbers tried.
    EXPECT_EQ(*hookCalls, 10);
    EXPECT_EQ(SceneManager::getActiveScene(), before);
    // Every attempt asked for the old scene to be stored, so the push must wait until a new scene
    // exists.
    EXPECT_TRUE(SceneManager::getInstance()->getBackStack().empty());
}

TEST_F(Navigator, UnknownTransitionShowsAtOnceAndTheSameSceneIsRefused) {
    // 7 is no known transition, so the change goes ahead as if none had been asked for, and the
    // login scene is still stored.
    SceneManager::changeToScene(Find_Scene, static_cast<TransitionType>(7), true);
    EXPECT_TRUE(logged("Error: @SceneManager::changeToScene() - No transition scene for transition type: 7"));
    EXPECT_TRUE(logged("@@@ Find_Scene ==> None"));
    frames(1);
    EXPECT_EQ(engine::Director::getInstance().getRunningScene(), SceneManager::getActiveScene());

    m_log.clear();
    // This overload takes a finished scene and refuses the one already shown before storing
    // anything, so the stack keeps its single entry.
    SceneManager::changeToScene(SceneManager::getActiveScene(), TRANSITION_NONE, true);
    EXPECT_TRUE(logged("Error: @SceneManager::changeToScene() - scene is already being displayed!"));
    EXPECT_EQ(SceneManager::getInstance()->getBackStack().size(), 1u);
}

TEST_F(Navigator, OnlyTheActiveSceneReceivesEnterAndUpdate) {
    SceneManager::changeToScene(Home_Scene, TRANSITION_SLIDE_RIGHT, true);
    // The cast holds because the fixture registered PlainScene for this type.
    auto* home = static_cast<PlainScene*>(SceneManager::getActiveScene());
    frames(1);
    EXPECT_EQ(home->enters, 0) << "enters on the first frame after it became active";
    frames(1);
    EXPECT_EQ(home->enters, 1);
    SceneManager::changeToScene(Find_Scene, TRANSITION_SLIDE_RIGHT, false);
    // Taken right after the change, so an update that reached the outgoing scene would show up as
    // a difference.
    int updatesBefore = home->updates;
    frames(5); // home is sliding out and no longer active
    EXPECT_EQ(home->updates, updatesBefore);
}

// The position in the table is the scene number. Unused numbers inside the range and numbers
// outside it both give INVALID_SCENE_TYPE, so callers can pass whatever number they hold.
TEST(SceneTypes, DiagnosticNamesOfEveryNumber) {
    const char* const names[32] = {
        "INVALID_SCENE_TYPE", "Signature_Scene", "Camera__Scene", "Create_Scene", "Edit_Event_Scene",
        "Event_Options_Scene", "INVALID_SCENE_TYPE", "Find_Scene", "Home_Scene", "Inbox_Scene", "Inbox_Pic_Scene",
        "Invite_Scene", "Manager_Invite_Scene", "Login_Scene", "My_Events_Scene", "My_Account_Scene",
        "Register_Scene", "Send_Email_Scene", "Sent_Photos_Scene", "Sent_Photos_Pic_Scene", "Uploads_Scene",
        "INVALID_SCENE_TYPE", "INVALID_SCENE_TYPE", "INVALID_SCENE_TYPE", "INVALID_SCENE_TYPE",
        "INVALID_SCENE_TYPE", "INVALID_SCENE_TYPE", "PhotobookScene", "PurchaseScene", "BillingInfoScene",
        "PurchaseSummaryScene", "INVALID_SCENE_TYPE",
    };
    // Compares the characters; two equal names may well sit at different addresses.
    for (int type = 0; type < 32; ++type) EXPECT_STREQ(sceneTypeName(type), names[type]) << type;
    for (int type : {-1, 32, 1000}) EXPECT_STREQ(sceneTypeName(type), "INVALID_SCENE_TYPE") << type;
}

// The range runs past both ends of the table to show that such numbers are refused. Types 1, 20,
// 28, 29 and 30 have names but are missing here, as the navigator does not build them.
TEST_F(Navigator, CreatableTypesFollowTheNavigatorsTable) {
    std::vector<int> creatable;
    for (int type = -2; type <= 33; ++type)
        if (SceneManager::isCreatableType(type)) creatable.push_back(type);
    EXPECT_EQ(creatable, (std::vector<int>{2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 27}));
}

// Screens are rebuilt "from history" exactly when the change stores nothing: going back, or a
// forward change that leaves the stack alone.
TEST_F(Navigator, FactoriesHearWhetherTheSceneComesFromHistory) {
    auto calls = std::make_shared<std::vector<std::pair<int, bool>>>();
    for (SceneType t : {Inbox_Scene, My_Account_Scene})
        SceneManager::registerSceneFactory(t, [t, calls](bool fromHistory) {
            calls->emplace_back(t, fromHistory);
            return engine::RefPtr<_UIScene>(new PlainScene(t));
        });
    SceneManager::changeToScene(Inbox_Scene, TRANSITION_SLIDE_RIGHT, true);
    SceneManager::changeToScene(My_Account_Scene, TRANSITION_SLIDE_RIGHT, false);
    // The type is the same as the active one, yet the change goes through, because the factory
    // makes a new scene and the refusal applies to the same object.
    SceneManager::changeToScene(My_Account_Scene, TRANSITION_SLIDE_RIGHT, true);
    // The inbox was left by a change that stored nothing: it is not on the stack.
    const auto& stack = SceneManager::getInstance()->getBackStack();
    // ASSERT, since the next lines index the stack and must not run if it is shorter.
    ASSERT_EQ(stack.size(), 2u);
    EXPECT_EQ(stack[0].type, Login_Scene);
    EXPECT_EQ(stack[1].type, My_Account_Scene);
    // Takes the My_Account entry, which leaves Login on top, and rebuilds that screen with the
    // flag set.
    SceneManager::goBackToPreviousScene();
    EXPECT_EQ(*calls, (std::vector<std::pair<int, bool>>{
                          {Inbox_Scene, false}, {My_Account_Scene, true}, {My_Account_Scene, false},
                          {My_Account_Scene, true}}));
    EXPECT_EQ(SceneManager::getPreviousSceneType(), Login_Scene);
}

// The invitation screen invites to the event when it comes from the hub (type 5); type 12
// builds a scene that reports 11, so going back to it rebuilds type 11.
TEST_F(Navigator, InviteScreensTakeTheirFlagFromTheHubAndComeBackAsType11) {
    // One record for each invitation scene built: the type asked for, the history flag and the
    // resulting choice.
    struct Built {
        int requested;
        bool fromHistory;
        bool forEvent;
    };
    auto built = std::make_shared<std::vector<Built>>();
    for (SceneType t : {Invite_Scene, Manager_Invite_Scene})
        SceneManager::registerSceneFactory(t, [t, built](bool fromHistory) {
            // Type 12 is for the event whatever the stack holds. For type 11 the answer depends on
            // the stack at this moment, so it has to be asked for while the scene is being built.
            built->push_back({t, fromHistory, t == Manager_Invite_Scene || SceneManager::inviteIsForEvent(fromHistory)});
            return engine::RefPtr<_UIScene>(new PlainScene(Invite_Scene));
        });

    SceneManager::changeToScene(Event_Options_Scene, TRANSITION_SLIDE_RIGHT, true); // [13]
    SceneManager::changeToScene(Invite_Scene, TRANSITION_SLIDE_RIGHT, true);        // [13 5]: from the hub
    SceneManager::changeToScene(Home_Scene, TRANSITION_SLIDE_RIGHT, true);          // [13 5 11]
    SceneManager::goBackToPreviousScene();                                           // [13 5]: hub on top
    SceneManager::changeToScene(Home_Scene, TRANSITION_SLIDE_RIGHT, false);         // [13 5]
    SceneManager::changeToScene(Invite_Scene, TRANSITION_SLIDE_RIGHT, true);        // [13 5 8]: from home
    SceneManager::changeToScene(Manager_Invite_Scene, TRANSITION_SLIDE_RIGHT, true); // [13 5 8 11]
    EXPECT_EQ(SceneManager::getActiveScene()->sceneType, Invite_Scene);
    EXPECT_TRUE(logged("@@@ Invite_Scene ==> Slide_Right"));
    SceneManager::changeToScene(Find_Scene, TRANSITION_SLIDE_RIGHT, true); // [13 5 8 11 11]
    EXPECT_EQ(SceneManager::getPreviousSceneType(), Invite_Scene);
    SceneManager::goBackToPreviousScene(); // rebuilds 11 with 11 below it: not for the event

    // One row for each invitation scene in the order built, two of them by going back. The Home,
    // Find and Event_Options factories record nothing, so those changes leave no row.
    struct Expected {
        int requested;
        bool fromHistory;
        bool forEvent;
    } expected[] = {
        {Invite_Scene, false, true}, {Invite_Scene, true, true}, {Invite_Scene, false, false},
        {Manager_Invite_Scene, false, true}, {Invite_Scene, true, false},
    };
    // The sizes must agree first, or the loop would read past the shorter list.
    ASSERT_EQ(built->size(), std::size(expected));
    for (size_t i = 0; i < built->size(); ++i) {
        EXPECT_EQ((*built)[i].requested, expected[i].requested) << "scene " << i;
        EXPECT_EQ((*built)[i].fromHistory, expected[i].fromHistory) << "scene " << i;
        EXPECT_EQ((*built)[i].forEvent, expected[i].forEvent) << "scene " << i;
    }
}

// A screen its caller built (the order form reports 28) cannot be rebuilt: going back to it
// still restores the session values, logs the failure and drops the entry.
TEST_F(Navigator, GoingBackToAScreenTheNavigatorCannotBuild) {
    Globals* g = Globals::getInstance();
    // Passing a finished scene goes round the factories, which is the only way a type 28 screen
    // can become active.
    SceneManager::changeToScene(new PlainScene(PurchaseScene_Type), TRANSITION_SLIDE_RIGHT, true);
    EXPECT_TRUE(logged("@@@ PurchaseScene ==> Slide_Right"));
    g->eventID = "E5";
    g->inboxUserName = "bo";
    g->currentEvent.theme = "memorial";
    SceneManager::changeToScene(Home_Scene, TRANSITION_SLIDE_RIGHT, true);
    _UIScene* home = SceneManager::getActiveScene();
    // Stands for values set after the order form was left; the step back must replace them with
    // the saved ones.
    g->eventID = "later";
    g->inboxUserName = "later";
    g->currentEvent = _Event{};
    m_log.clear();

    SceneManager::goBackToPreviousScene();
    EXPECT_TRUE(logged("no scene found or not allowed for type:28"));
    EXPECT_TRUE(logged("Error: @SceneManager::changeToScene() - scene is NULL!"));
    // The failed build leaves Home on screen although the session values are already those of the
    // order form.
    EXPECT_EQ(SceneManager::getActiveScene(), home);
    EXPECT_EQ(g->eventID, "E5");
    EXPECT_EQ(g->inboxUserName, "bo");
    EXPECT_EQ(g->currentEvent.theme, "memorial");
    // The entry for 28 is gone, so another step back would reach the login scene instead of
    // failing on 28 again.
    EXPECT_EQ(SceneManager::getPreviousSceneType(), Login_Scene);
}

// The push stores the scene being left. With none active there is nothing to store, even though
// the call asks for it.
TEST_F(Navigator, NothingIsPushedWhenNoSceneIsActive) {
    engine::Director::getInstance().end();
    SceneManager::getInstance()->reset();
    SceneManager::changeToScene(Home_Scene, TRANSITION_SLIDE_RIGHT, true);
    EXPECT_TRUE(SceneManager::getInstance()->getBackStack().empty());
    EXPECT_TRUE(logged("@@@ Home_Scene ==> Slide_Right"));
    // Runs the slide to its end; until then the Director may be running the transition and not the
    // scene itself.
    frames(30);
    EXPECT_EQ(engine::Director::getInstance().getRunningScene(), SceneManager::getActiveScene());
}

// A manager made on first use inside a hook registers its own hook while the hooks run.
TEST_F(Navigator, AHookMayRegisterMoreHooks) {
    auto added = std::make_shared<int>(0);
    auto calls = std::make_shared<int>(0);
    SceneManager::addSceneChangeHook([added, calls] {
        // This hook stays registered and runs at each later change, so it must add its hooks only
        // once.
        if (*added) return;
        // The shared counter doubles as the guard. It starts at 1, so it is already set while
        // hooks are being added, and ends at 65. That many additions would make a plain vector
        // move its contents while it is being walked, so the list has to be run in a way that
        // allows it to grow.
        for (*added = 1; *added <= 64; ++*added) SceneManager::addSceneChangeHook([calls] { ++*calls; });
    });
    SceneManager::changeToScene(Home_Scene, TRANSITION_NONE, true);
    EXPECT_EQ(*calls, 64) << "hooks added during a change run in that change";
    SceneManager::changeToScene(Find_Scene, TRANSITION_NONE, true);
    // The 64 hooks run once more and none are added: 64 + 64 = 128.
    EXPECT_EQ(*calls, 128);
    EXPECT_EQ(SceneManager::getActiveScene()->sceneType, Find_Scene);
}

// Runs the real start-up without the fixture, so the test keeps its own log and does its own
// clearing up.
TEST(Launch, ShowsTheLoginSceneLogsTheWritablePathAndSchedulesTheTick) {
    std::vector<std::string> log;
    int sink = engine::Log::addSink([&](engine::LogLevel, const std::string& line) { log.push_back(line); });
    AppDelegate app;
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    // The sink writes to a local list, so it is taken out as soon as the start-up has logged its
    // lines.
    engine::Log::removeSink(sink);
    auto has = [&](const std::string& t) {
        return std::any_of(log.begin(), log.end(), [&](const std::string& l) { return l.find(t) != std::string::npos; });
    };
    EXPECT_TRUE(has("Writable Path: "));
    EXPECT_TRUE(has("changing to loginScene"));
    EXPECT_TRUE(has("@@@ Login_Scene ==> None"));
    ASSERT_NE(SceneManager::getActiveScene(), nullptr);
    EXPECT_EQ(SceneManager::getActiveScene()->sceneType, Login_Scene);
    EXPECT_TRUE(SceneManager::getInstance()->getBackStack().empty());
    EXPECT_DOUBLE_EQ(engine::Director::getInstance().getAnimationInterval(), 0.025);
    // A scheduled tick is found by its key together with its target, so both must match what the
    // start-up used.
    EXPECT_TRUE(engine::Director::getInstance().getScheduler().isScheduled(AppDelegate::kGlobalsTickKey, Globals::getInstance()));
    EXPECT_EQ(AssetManager::textureNames.size(), 132u);
    // The list holds the same name twice, so it must stay a plain ordered list; removing
    // duplicates would change the count and shift the later positions.
    EXPECT_EQ(AssetManager::textureNames[21], AssetManager::textureNames[25]);
    EXPECT_EQ(AssetManager::textureNames[131], "pbEdit_venue_Zedezada.jpg");
    engine::Director::getInstance().end();
    SceneManager::getInstance()->reset();
}

// Adds the rotation interface to a plain scene and keeps each size it is told, in order.
class TurningScene : public PlainScene, public RotatableScene {
public:
    TurningScene() : PlainScene(Home_Scene) {}
    void screenDidRotate(int width, int height) override { sizes.emplace_back(width, height); }
    std::vector<std::pair<int, int>> sizes;
};

TEST(Launch, AsksForTheSurfaceAndPassesSizeChangesToRotatableScenes) {
    AppDelegate app;
    engine::ContextAttributes surface = app.contextAttributes();
    // Comparing all six values as one list shows the whole surface in a single failure message.
    EXPECT_EQ((std::vector<int>{surface.red, surface.green, surface.blue, surface.alpha, surface.depth,
                                surface.stencil}),
              (std::vector<int>{8, 8, 8, 8, 24, 8}));

    auto& director = engine::Director::getInstance();
    // These scenes go straight to the Director and never through SceneManager, so a size change
    // has to reach the scene the Director is running.
    director.runWithScene(new PlainScene(Login_Scene));
    app.applicationScreenSizeChanged(800, 600); // not rotatable: nothing to tell
    // The reference keeps the scene alive so that its list can still be read after the Director
    // has worked with it.
    auto turning = engine::RefPtr<TurningScene>(new TurningScene());
    director.replaceScene(turning.get());
    // The replacement takes effect in the next frame; without it the size would go to the plain
    // scene.
    director.mainLoop(0.025f);
    app.applicationScreenSizeChanged(2048, 1536);
    EXPECT_EQ(turning->sizes, (std::vector<std::pair<int, int>>{{2048, 1536}}));
    director.end();
}

// The inner braces end the application's life before the check. existingInstance() is asked
// afterwards because it can answer null.
TEST(Launch, DestroyingTheApplicationDestroysTheBridge) {
    {
        AppDelegate app;
        ASSERT_NE(PlatformBridge::getInstance(), nullptr);
    }
    EXPECT_EQ(PlatformBridge::existingInstance(), nullptr);
}

TEST(Launch, BackgroundDropsTexturesAndSoundForegroundReloadsTheNames) {
    // Creating a texture needs a live graphics context. It is declared first so that it is
    // destroyed last, after the application and the texture.
    auto context = engine::EglHeadlessContext::create(16, 16);
    ASSERT_TRUE(context.ok()) << context.error();
    auto& director = engine::Director::getInstance();
    // The Director gets a bare pointer, while the local result keeps ownership.
    director.setContext(context.value().get());
    AppDelegate app;
    AssetManager::loadAssets();
    auto& cache = engine::TextureCache::getInstance();
    auto texture = engine::Texture::createEmpty(2, 2);
    cache.addTexture(texture.get(), "dm_bg.jpg");
    ASSERT_GT(cache.size(), 0u);
    auto& audio = engine::AudioEngine::getInstance();
    audio.preloadEffect("noSoundEffect.mp3");
    audio.playBackgroundMusic("theme.mp3", true);

    // The cache has to be empty even though this test still holds a reference to the texture, as
    // the size counts entries.
    app.applicationDidEnterBackground();
    EXPECT_FALSE(director.isAnimating());
    EXPECT_EQ(cache.size(), 0u);
    EXPECT_FALSE(audio.isBackgroundMusicPlaying());
    EXPECT_EQ(audio.backgroundMusic(), "") << "the music's data is released";
    EXPECT_FALSE(audio.isEffectLoaded("noSoundEffect.mp3"));

    // Emptied by hand so that the counts below can only come from the reload on return to the
    // foreground.
    AssetManager::textureNames.clear();
    AssetManager::soundEffectNames.clear();
    app.applicationWillEnterForeground();
    EXPECT_TRUE(director.isAnimating());
    EXPECT_EQ(AssetManager::textureNames.size(), 132u);
    EXPECT_EQ(AssetManager::soundEffectNames, std::vector<std::string>{"noSoundEffect.mp3"});
    EXPECT_EQ(cache.size(), 0u) << "textures come back lazily";

    // The texture is let go while its context still exists, and the Director then forgets the
    // context before the local owner destroys it.
    texture.reset();
    director.setContext(nullptr);
}

} // namespace
