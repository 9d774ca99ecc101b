#pragma once

#include "engine/action/ActionManager.h"
#include "engine/event/EventDispatcher.h"
#include "engine/event/TouchDispatcher.h"
#include "engine/image/Image.h"
#include "engine/render/DamageTracker.h"
#include "engine/math/Geometry.h"
#include "engine/scheduler/Scheduler.h"

#include <functional>
#include <memory>
#include <vector>
#include <string>
#include <vector>

namespace engine {

class GraphicsContext;
class OffscreenSurface;
class Renderer;
class Scene;
class EditBox;
class Label;
class Node;

// Keys the engine forwards to the edit box being edited (letters for the editing shortcuts).
enum class KeyCode { Return, Backspace, Escape, Other, Tab, Left, Right, Home, End, Delete, A, C, X, V };
struct KeyModifiers {
    bool shift = false;
    bool control = false; // Ctrl, or the Command key where that is the shortcut key
};

// Runs the frame loop: main-thread tasks, scheduler, actions, scene changes, drawing.
class Director {
public:
    static Director& getInstance();

    Scheduler& getScheduler() { return m_scheduler; }
    ActionManager& getActionManager() { return m_actionManager; }
    EventDispatcher& getEventDispatcher() { return m_eventDispatcher; }
    TouchDispatcher& getTouchDispatcher() { return m_touchDispatcher; }
    Renderer* getRenderer() { return m_renderer.get(); }

    // The host hands over the context to draw with (null detaches it). The window size
    // follows the context's size.
    void setContext(GraphicsContext* context);
    GraphicsContext* getContext() const { return m_context; }
    bool hasContext() const { return m_context != nullptr; }
    Size getWinSize() const { return m_winSize; }
    Size getVisibleSize() const { return m_winSize; }
    // The window changed size (the host calls this; offscreen contexts are resized).
    void setFrameSize(int width, int height);
    // Called after setFrameSize with the new size (the application's screen-size hook).
    std::function<void(int, int)> onScreenSizeChanged;

    // Scenes
    void runWithScene(Scene* scene);
    void replaceScene(Scene* scene);
    Scene* getRunningScene() const { return m_runningScene.get(); }
    // The scene asked for that takes over at the end of this frame (null when none).
    Scene* getNextScene() const { return m_nextScene.get(); }
    // Drops the running and next scene (end of the program or of a test).
    void end();

    // Frame loop
    void setAnimationInterval(double seconds) { m_animationInterval = seconds; }
    double getAnimationInterval() const { return m_animationInterval; }
    void setDisplayStats(bool on) { m_displayStats = on; }
    bool isDisplayStats() const { return m_displayStats; }
    void stopAnimation() { m_animating = false; }
    void startAnimation();
    bool isAnimating() const { return m_animating; }
    void pause();
    void resume();
    bool isPaused() const { return m_paused; }

    // One frame: drains main-thread tasks, advances the scheduler and actions by the time
    // since the last frame (from Clock), switches scenes and draws if anything changed.
    // Returns true when the frame was drawn.
    bool mainLoop();
    // Same with an explicit delta (tests and the headless driver).
    bool mainLoop(float dt);
    // Draws the running scene now, whether or not anything changed.
    void drawScene();
    int framesDrawn() const { return m_framesDrawn; }
    int drawCallsLastFrame() const { return m_drawCallsLastFrame; }

    // Damage drawing (on unless ZEDEZADA_FULL_REDRAW=1): a frame redraws only the pixels of what
    // changed since the last one, into the retained surface; off, every frame draws everything.
    void setDamageDrawing(bool on);
    bool isDamageDrawing() const { return m_damageDrawing; }
    // The pixels the last frame drew (the whole surface for a full redraw; none when nothing
    // changed): its boxes, each drawn in a pass of its own, and the box around them all.
    const DamageRegion& lastDamageRegion() const { return m_lastDamage; }
    PixelBox lastDamage() const { return m_lastDamage.bounds(); }
    // Self-check (ZEDEZADA_DAMAGE_CHECK=1): after each frame drawn by damage, the frame is drawn
    // whole elsewhere and the two pictures compared byte for byte; frames that differed are
    // counted and logged.
    void setDamageCheck(bool on) { m_damageCheck = on; }
    bool isDamageCheck() const { return m_damageCheck; }
    int damageChecks() const { return m_damageChecks; }
    int damageCheckFailures() const { return m_damageCheckFailures; }

    // Current picture of the window, top row first (draws first if the scene changed).
    Image captureScreen();

    // Text input: the edit box being edited receives typed text and keys.
    void setFocusedEditBox(EditBox* box) { m_focusedEditBox = box; }
    EditBox* getFocusedEditBox() const { return m_focusedEditBox; }
    void handleTextInput(const std::string& utf8);
    // The box being edited takes editing keys (arrows, Home, End, Delete, Ctrl+A/C/X/V);
    // Tab and Shift+Tab move the keyboard to the next or previous field in reading order.
    // Escape closes the keyboard. A key no box takes goes to onKey; Return in the last field
    // goes to onSubmit after the field has heard it.
    void handleKey(KeyCode key, KeyModifiers modifiers = {});
    std::function<void(KeyCode, KeyModifiers)> onKey;
    std::function<void()> onSubmit;
    // The fields that take the keyboard, in reading order (top to bottom, then left to right):
    // those inside focusScope's node when it names one (a dialog on top), else the running
    // scene's.
    std::vector<EditBox*> focusableEditBoxes() const;
    std::function<Node*()> focusScope;
    // Tab: the next (or previous) field after the one being edited, round the ends.
    void focusNextEditBox(bool forward);

    // A file dropped onto the window; the host decides what it means.
    std::function<void(const std::string& path)> onFileDropped;
    void handleFileDrop(const std::string& path) {
        if (onFileDropped) onFileDropped(path);
    }

    // The mouse wheel or a touchpad's two-finger scroll over `at`: `delta` in points, the way
    // a drag would move the content (positive y moves it up). The topmost node under the
    // point with a wheel handler that takes it gets it.
    void handleWheel(Vec2 at, Vec2 delta);
    // Wheel notches (or a touchpad's fractions of them) as that delta: one notch is a tenth of
    // the window's height; `down` positive shows what lies further down, `right` further right.
    Vec2 wheelDelta(float right, float down) const { return Vec2(-right, down) * (m_winSize.height * 0.1f); }
    using WheelHandler = std::function<bool(Vec2 delta)>;
    // A null handler removes the node's. Nodes remove theirs before they die.
    void setWheelHandler(Node* node, WheelHandler handler);
    // Whether something at `at` takes taps (the window shows a hand there): the app's probe.
    std::function<bool(Vec2 at)> tapProbe;
    bool takesTapsAt(Vec2 at) const { return tapProbe && tapProbe(at); }

    Color4F getClearColor() const { return m_clearColor; }
    void setClearColor(Color4F c) { m_clearColor = c; }

private:
    Director();
    bool runFrame(float dt);
    void setNextScene();
    bool render();
    void drawStats();
    void checkDamage();

    Scheduler m_scheduler;
    ActionManager m_actionManager;
    EventDispatcher m_eventDispatcher;
    TouchDispatcher m_touchDispatcher;
    std::unique_ptr<Renderer> m_renderer;
    GraphicsContext* m_context = nullptr;
    Size m_winSize{1080, 1920};
    RefPtr<Scene> m_runningScene;
    RefPtr<Scene> m_nextScene;
    double m_animationInterval = 1.0 / 60.0;
    double m_lastFrameTime = -1;
    bool m_displayStats = false;
    RefPtr<Label> m_statsLabel;
    double m_statsSince = 0;
    int m_statsFrames = 0;
    bool m_animating = true;
    bool m_paused = false;
    std::uint64_t m_drawnRevision = ~0ull;
    int m_framesDrawn = 0;
    int m_drawCallsLastFrame = 0;
    EditBox* m_focusedEditBox = nullptr;
    std::vector<std::pair<Node*, WheelHandler>> m_wheelHandlers;
    Color4F m_clearColor{0, 0, 0, 1};

    bool m_damageDrawing = true;
    bool m_damageCheck = false;
    DamageTracker m_damage;
    std::vector<DrawnUnit> m_units;
    Color4F m_drawnClearColor{-1, -1, -1, -1};
    DamageRegion m_lastDamage;
    std::unique_ptr<OffscreenSurface> m_checkSurface;
    std::vector<std::uint8_t> m_checkPixels, m_framePixels;
    int m_damageChecks = 0;
    int m_damageCheckFailures = 0;
};

} // namespace engine
