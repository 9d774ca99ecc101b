#include "frame/AppDelegate.h"
#include "frame/AssetManager.h"
#include "frame/Globals.h"
#include "frame/SceneManager.h"
#include "frame/_UIScene.h"

#include "engine/base/Log.h"
#include "engine/scene/Director.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

class PlainScene : public _UIScene {
public:
    explicit PlainScene(SceneType type) : _UIScene(type, 0, 0, 0) {}
    void didEnter() override { ++enters; }
    void didExit() override {}
    void didUpdate(float) override { ++updates; }
    int enters = 0;
    int updates = 0;
};

class Navigator : public ::testing::Test {
protected:
    void SetUp() override {
        m_sink = engine::Log::addSink([this](engine::LogLevel, const std::string& line) { m_log.push_back(line); });
        for (SceneType t : {Home_Scene, Event_Options_Scene, Find_Scene})
            SceneManager::registerSceneFactory(t, [t](bool) { return engine::RefPtr<_UIScene>(new PlainScene(t)); });
        SceneManager::changeToScene(Login_Scene, TRANSITION_NONE, false);
        frames(1);
        m_log.clear();
    }
    void TearDown() override {
        engine::Log::removeSink(m_sink);
        engine::Director::getInstance().end();
        SceneManager::getInstance()->reset();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine::Director::getInstance().mainLoop(0.025f);
    }
    bool logged(const std::string& text) const {
        return std::any_of(m_log.begin(), m_log.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
    }
    std::vector<std::string> m_log;
    int m_sink = 0;
};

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
    EXPECT_EQ(SceneManager::getPreviousSceneType(), INVALID_SCENE_TYPE);

    m_log.clear();
    SceneManager::goBackToPreviousScene();
    EXPECT_TRUE(logged("Error: @SceneManager::goBackToPreviousScene() - No scenes to go back to!"));
    EXPECT_EQ(SceneManager::getActiveScene()->sceneType, Login_Scene);
}

TEST_F(Navigator, RefusedTypesYieldNoSceneButStillRunTheChangeHooks) {
    // Hooks stay registered for the process: count through shared state, not this frame.
    auto hookCalls = std::make_shared<int>(0);
    SceneManager::addSceneChangeHook([hookCalls] { ++*hookCalls; });
    _UIScene* before = SceneManager::getActiveScene();
    for (int type : {0, 1, 6, 20, 28, 29, 30, 31, 99, -3}) {
        m_log.clear();
        SceneManager::changeToScene(static_cast<SceneType>(type), TRANSITION_SLIDE_RIGHT, true);
        EXPECT_TRUE(logged("no scene found or not allowed for type:" + std::to_string(type))) << type;
        EXPECT_TRUE(logged("Error: @SceneManager::changeToScene() - scene is NULL!")) << type;
    }
    EXPECT_EQ(*hookCalls, 10);
    EXPECT_EQ(SceneManager::getActiveScene(), before);
    EXPECT_TRUE(SceneManager::getInstance()->getBackStack().empty());
}

TEST_F(Navigator, UnknownTransitionShowsAtOnceAndTheSameSceneIsRefused) {
    SceneManager::changeToScene(Find_Scene, static_cast<TransitionType>(7), true);
    EXPECT_TRUE(logged("Error: @SceneManager::changeToScene() - No transition scene for transition type: 7"));
    EXPECT_TRUE(logged("@@@ Find_Scene ==> None"));
    frames(1);
    EXPECT_EQ(engine::Director::getInstance().getRunningScene(), SceneManager::getActiveScene());

    m_log.clear();
    SceneManager::changeToScene(SceneManager::getActiveScene(), TRANSITION_NONE, true);
    EXPECT_TRUE(logged("Error: @SceneManager::changeToScene() - scene is already being displayed!"));
    EXPECT_EQ(SceneManager::getInstance()->getBackStack().size(), 1u);
}

TEST_F(Navigator, OnlyTheActiveSceneReceivesEnterAndUpdate) {
    SceneManager::changeToScene(Home_Scene, TRANSITION_SLIDE_RIGHT, true);
    auto* home = static_cast<PlainScene*>(SceneManager::getActiveScene());
    frames(1);
    EXPECT_EQ(home->enters, 0) << "enters on the first frame after it became active";
    frames(1);
    EXPECT_EQ(home->enters, 1);
    SceneManager::changeToScene(Find_Scene, TRANSITION_SLIDE_RIGHT, false);
    int updatesBefore = home->updates;
    frames(5); // home is sliding out and no longer active
    EXPECT_EQ(home->updates, updatesBefore);
}

TEST(Launch, ShowsTheLoginSceneLogsTheWritablePathAndSchedulesTheTick) {
    std::vector<std::string> log;
    int sink = engine::Log::addSink([&](engine::LogLevel, const std::string& line) { log.push_back(line); });
    AppDelegate app;
    ASSERT_TRUE(app.applicationDidFinishLaunching());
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
    EXPECT_TRUE(engine::Director::getInstance().getScheduler().isScheduled(AppDelegate::kGlobalsTickKey, Globals::getInstance()));
    EXPECT_EQ(AssetManager::textureNames.size(), 132u);
    EXPECT_EQ(AssetManager::textureNames[21], AssetManager::textureNames[25]);
    EXPECT_EQ(AssetManager::textureNames[131], "pbEdit_venue_Zedezada.jpg");
    engine::Director::getInstance().end();
    SceneManager::getInstance()->reset();
}

} // namespace
