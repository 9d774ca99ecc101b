/*
 * Advances and draws the scene on stage one frame at a time, and routes keys, text and wheel input
 * into it. Timers and actions run first, then a pending scene change, then drawing, which is
 * skipped while the scene revision equals the one last drawn. Drawing either covers the whole
 * surface and records what was drawn, or measures the scene against that record and redraws only
 * the boxes that differ. Two fields steer this: m_drawnRevision set to ~0 makes the next frame
 * draw, and resetting m_damage makes that drawing a whole one.
 */
#include "engine/scene/Director.h"

#include "engine/base/Clock.h"
#include "engine/base/FrameProfile.h"
#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "engine/render/GraphicsContext.h"
#include "engine/render/OffscreenSurface.h"
#include "engine/render/Renderer.h"
#include "engine/scene/EditBox.h"
#include "engine/scene/Label.h"
#include "engine/scene/Scene.h"
#include "engine/scene/TransitionSlideIn.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace engine {

Director& Director::getInstance() {
    // Never destroyed: nodes alive at exit still unregister themselves through it.
    static Director* director = new Director;
    return *director;
}

// Unset, empty and exactly "0" count as off; other values turn the flag on, even "false" or "00".
static bool environmentFlag(const char* name) {
    const char* value = std::getenv(name);
    return value && *value && std::strcmp(value, "0") != 0;
}

Director::Director()
    : m_renderer(std::make_unique<Renderer>()), m_damageDrawing(!environmentFlag("ZEDEZADA_FULL_REDRAW")),
      m_damageCheck(environmentFlag("ZEDEZADA_DAMAGE_CHECK")) {}

// Dropping the record makes the next drawn frame a whole one. It does not ask for a frame:
// m_drawnRevision stays, so an unchanged scene is still not redrawn.
void Director::setDamageDrawing(bool on) {
    m_damageDrawing = on;
    m_damage.reset();
}

// Null only detaches: the renderer and window size keep their last values, and runFrame stops
// before drawing. The context must be current before the new renderer is initialised on it, and
// the record of drawn units and the check surface go because they belong to the earlier context.
void Director::setContext(GraphicsContext* context) {
    m_context = context;
    if (!context) return;
    context->makeCurrent();
    m_renderer = std::make_unique<Renderer>();
    m_renderer->initForCurrentContext();
    m_winSize = Size(static_cast<float>(context->width()), static_cast<float>(context->height()));
    m_drawnRevision = ~0ull;
    m_damage.reset();
    m_checkSurface.reset();
}

// A zero or negative size is ignored. The context is resized only when its size differs, but the
// callback runs even for an unchanged size, after m_winSize is updated, so it can read the new
// size from the director.
void Director::setFrameSize(int width, int height) {
    if (width <= 0 || height <= 0) return;
    if (m_context && (m_context->width() != width || m_context->height() != height)) m_context->resize(width, height);
    m_winSize = Size(static_cast<float>(width), static_cast<float>(height));
    m_drawnRevision = ~0ull;
    m_damage.reset();
    if (onScreenSizeChanged) onScreenSizeChanged(width, height);
}

// Without a running scene the new one is entered at once, inside this call; otherwise the change
// waits for the next runFrame like any replaceScene.
void Director::runWithScene(Scene* scene) {
    if (m_runningScene) {
        replaceScene(scene);
        return;
    }
    // The first scene is start-up (timed as the launch to the first frame), not a change.
    m_nextScene = scene;
    setNextScene();
}

void Director::replaceScene(Scene* scene) {
    if (!scene) {
        Log::printf(LogLevel::Error, "Error: @Director::replaceScene() - scene is null");
        return;
    }
    if (!m_runningScene) {
        runWithScene(scene);
        return;
    }
    // Only one request is kept: a second call before the frame's scene change replaces the first,
    // whose scene is then never entered.
    m_nextScene = scene;
    FrameProfile::noteSceneChange();
}

void Director::setNextScene() {
    if (!m_nextScene) return;
    // The request is taken out before any scene callback runs, so a replaceScene made from onExit
    // or onEnter is kept for the following frame instead of being overwritten here.
    RefPtr<Scene> next = std::move(m_nextScene);
    m_nextScene = nullptr;
    // Already on stage: leaving and entering again would drop its actions and timers.
    if (next == m_runningScene) return;
    auto* runningTransition = dynamic_cast<TransitionSlideIn*>(m_runningScene.get());
    auto* nextTransition = dynamic_cast<TransitionSlideIn*>(next.get());
    // True when the scene asked for is the one the running slide brings in. It is then on its way
    // to the stage already, so onEnter is skipped below and only the end of the transition is
    // reported to it.
    bool nextIsTransitionTarget = runningTransition && runningTransition->getInScene() == next.get();

    m_touchDispatcher.cancelAllTouches();
    // Asked for the slide's destination before the slide ended: stop the slide where it ends.
    if (nextIsTransitionTarget) runningTransition->finishNow();
    if (m_runningScene) {
        if (runningTransition && !nextIsTransitionTarget) {
            // A new change while sliding: end the slide; its destination is what leaves now
            // (unless the new slide brings it along as its outgoing scene).
            runningTransition->finishNow();
            RefPtr<Scene> destination = runningTransition->getInScene();
            // Going back to the scene the slide started from: it stays on stage, timers and all.
            Scene* incoming = nextTransition ? nextTransition->getInScene() : next.get();
            // Must come before the slide's onExit, so that the slide has let go of the scene that
            // is to stay when it leaves.
            if (runningTransition->getOutScene() == incoming) runningTransition->releaseOutScene();
            runningTransition->onExit();
            runningTransition->cleanup();
            // If B is sliding in and the new change is a slide from B to C, B stays running as the
            // outgoing scene. For a plain change to C, B exits and is cleaned up here.
            bool destinationStays = nextTransition && nextTransition->getOutScene() == destination.get();
            if (!destinationStays && destination->isRunning()) {
                destination->onExit();
                destination->cleanup();
            }
        } else if (!nextTransition || nextTransition->getOutScene() != m_runningScene.get()) {
            // Reached for a plain change, or when a slide hands over to its own destination. A
            // running scene that the next slide names as its outgoing scene skips this and goes on
            // running under the slide.
            m_runningScene->onExit();
            m_runningScene->cleanup();
        } else if (runningTransition) {
            m_runningScene->onExit();
        }
    }
    // The focused box is a raw pointer, so it is dropped before the old scene is released unless
    // it belongs to the incoming scene.
    if (m_focusedEditBox && m_focusedEditBox->getScene() != next.get()) m_focusedEditBox = nullptr;
    m_runningScene = next;
    if (!nextIsTransitionTarget && !m_runningScene->isRunning()) m_runningScene->onEnter();
    // A slide that has just been entered is not told that its transition is over; a plain scene or
    // a slide's destination is.
    if (nextIsTransitionTarget || !nextTransition) m_runningScene->onEnterTransitionDidFinish();
    m_drawnRevision = ~0ull;
}

// The scene is moved to a local first, so code run by its onExit already sees no running scene.
// For a slide, the slide leaves first and then its destination, since both may be running.
void Director::end() {
    m_nextScene = nullptr;
    m_touchDispatcher.cancelAllTouches();
    if (m_runningScene) {
        RefPtr<Scene> scene = std::move(m_runningScene);
        m_runningScene = nullptr;
        if (auto* t = dynamic_cast<TransitionSlideIn*>(scene.get())) {
            t->finishNow();
            RefPtr<Scene> in = t->getInScene();
            t->onExit();
            t->cleanup();
            if (in->isRunning()) in->onExit();
            in->cleanup();
        } else {
            if (scene->isRunning()) scene->onExit();
            scene->cleanup();
        }
    }
    m_focusedEditBox = nullptr;
    m_lastFrameTime = -1;
}

void Director::startAnimation() {
    m_animating = true;
    m_lastFrameTime = -1;
}

void Director::pause() {
    if (m_paused) return;
    m_paused = true;
}

void Director::resume() {
    if (!m_paused) return;
    m_paused = false;
    m_lastFrameTime = -1;
}

// A negative m_lastFrameTime means there is no earlier frame to measure from, giving a dt of 0.
// startAnimation, resume and end set it, so time spent stopped or paused does not arrive as one
// large jump.
bool Director::mainLoop() {
    double now = Clock::now();
    float dt = m_lastFrameTime < 0 ? 0.0f : static_cast<float>(now - m_lastFrameTime);
    m_lastFrameTime = now;
    return mainLoop(dt);
}

bool Director::mainLoop(float dt) {
    FrameProfile::beginFrame();
    bool drawn = runFrame(dt);
    // A profiled frame ends when its pixels are done, not when its drawing was queued.
    if (drawn && FrameProfile::isEnabled()) Renderer::finish();
    // Looked at again after the frame, because runFrame looks before its scene change: a slide
    // that began in this very frame is counted too.
    if (FrameProfile::isEnabled() && dynamic_cast<TransitionSlideIn*>(m_runningScene.get()))
        FrameProfile::noteSceneChange();
    FrameProfile::endFrame(drawn);
    return drawn;
}

bool Director::runFrame(float dt) {
    if (FrameProfile::isEnabled() && dynamic_cast<TransitionSlideIn*>(m_runningScene.get()))
        FrameProfile::noteSceneChange();
    // Queued tasks run even when animation is stopped or the director is paused.
    MainThread::drain();
    if (!m_animating) return false;
    if (!m_paused) {
        // The scheduler gets the raw dt and the actions the scaled one: at a time scale of 0.5, a
        // dt of 0.02 moves the actions by 0.01.
        m_scheduler.update(dt);
        m_actionManager.update(dt * m_scheduler.getTimeScale());
    }
    // Placed after the updates so that a scene asked for by a timer or action is entered and drawn
    // in the same frame. Being paused does not hold it back.
    setNextScene();
    if (!m_context || !m_runningScene) return false;
    // Nothing changed: keep the last picture (the statistics overlay changes every frame).
    if (m_drawnRevision == Node::sceneRevision() && !m_displayStats) {
        m_lastDamage.clear();
        return false;
    }
    if (!render()) return false;
    m_context->swapBuffers();
    return true;
}

// Returns false when no pixel was drawn, and runFrame then skips the buffer swap. The damage path
// needs a recorded previous frame, an unchanged clear colour and no statistics overlay; anything
// else takes the whole-surface path.
bool Director::render() {
    if (!m_context || !m_runningScene) return false;
    m_context->makeCurrent();
    Label::renderPendingText();
    int width = m_context->width(), height = m_context->height();
    PixelBox surface{0, 0, width, height};
    // A new clear colour alters pixels that no node covers, which comparing drawn units would not
    // show, so it forces a whole redraw. The initial -1 components differ from the default colour.
    bool sameClear = std::memcmp(&m_drawnClearColor, &m_clearColor, sizeof m_clearColor) == 0;
    // The statistics overlay is not part of the scene: such frames are drawn whole.
    bool tracking = m_damageDrawing && !m_displayStats;
    if (tracking && sameClear && m_damage.hasPrevious()) {
        m_units.clear();
        m_renderer->beginMeasure(width, height, &m_units);
        m_runningScene->visit(*m_renderer, AffineTransform::identity(), false);
        m_renderer->endMeasure();
        // The comparison must precede the commit, which makes the new units the record for the
        // next frame. The commit happens even when the damage is empty, and the stored revision
        // then lets later frames skip the measuring.
        DamageRegion damage = m_damage.compare(m_units, width, height);
        m_damage.commit(std::move(m_units));
        m_drawnRevision = Node::sceneRevision();
        m_lastDamage = damage;
        if (damage.empty()) {
            if (m_damageCheck) checkDamage();
            return false; // nothing on screen changed
        }
        // A pass for each box: every pixel of a box is cleared and drawn as a whole frame would.
        int drawCalls = 0;
        // The scene is visited once per box on top of the measuring visit: two boxes mean three
        // visits. A box equal to the surface is passed as null, meaning no restriction.
        for (const PixelBox& box : damage.boxes()) {
            m_renderer->beginFrame(m_context->defaultFramebuffer(), width, height, m_clearColor,
                                   m_context->plainFramebuffer(), box == surface ? nullptr : &box);
            m_runningScene->visit(*m_renderer, AffineTransform::identity(), false);
            m_renderer->endFrame();
            drawCalls += m_renderer->drawCallsThisFrame();
        }
        m_drawCallsLastFrame = drawCalls;
        if (m_damageCheck) checkDamage();
        ++m_framesDrawn;
        return true;
    } else {
        m_units.clear();
        // Recording during the real drawing gives the next frame its units to compare with,
        // without a separate measuring visit.
        if (tracking) m_renderer->setRecording(&m_units);
        m_renderer->beginFrame(m_context->defaultFramebuffer(), width, height, m_clearColor,
                               m_context->plainFramebuffer());
        m_runningScene->visit(*m_renderer, AffineTransform::identity(), false);
        m_renderer->setRecording(nullptr);
        if (m_displayStats) drawStats();
        m_renderer->endFrame();
        // After an untracked frame the old record no longer describes the surface, so it is
        // dropped and the next tracked frame is drawn whole.
        if (tracking) m_damage.commit(std::move(m_units));
        else m_damage.reset();
        m_drawnClearColor = m_clearColor;
        m_lastDamage.clear();
        m_lastDamage.add(surface);
        m_drawnRevision = Node::sceneRevision();
    }
    m_drawCallsLastFrame = m_renderer->drawCallsThisFrame();
    ++m_framesDrawn;
    return true;
}

// Redraws the scene whole into an offscreen surface and compares it with what the window's
// framebuffer holds. A surface that cannot be made counts as a failure but not as a check.
// render() stores its draw call count before calling this, so the extra pass does not disturb it.
void Director::checkDamage() {
    int width = m_context->width(), height = m_context->height();
    if (!m_checkSurface) m_checkSurface = std::make_unique<OffscreenSurface>();
    if (!m_checkSurface->ensure(width, height)) {
        Log::printf(LogLevel::Error, "Error: @Director::checkDamage() - no surface to compare with");
        ++m_damageCheckFailures;
        return;
    }
    m_renderer->beginFrame(m_checkSurface->framebuffer(), width, height, m_clearColor,
                           m_checkSurface->plainFramebuffer());
    m_runningScene->visit(*m_renderer, AffineTransform::identity(), false);
    m_renderer->endFrame();
    OffscreenSurface::read(m_checkSurface->framebuffer(), width, height, m_checkPixels);
    OffscreenSurface::read(m_context->defaultFramebuffer(), width, height, m_framePixels);
    ++m_damageChecks;
    if (m_checkPixels == m_framePixels) return;
    ++m_damageCheckFailures;
    PixelBox differ;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Four bytes per pixel, row by row: with a width of 100, pixel (3, 2) starts at (2 *
            // 100 + 3) * 4 = 812. It adds the box 3-4, 2-3, as upper bounds are exclusive.
            std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4;
            if (std::memcmp(&m_checkPixels[i], &m_framePixels[i], 4) != 0) differ.unite({x, y, x + 1, y + 1});
        }
    }
    // The frame number is the count before this frame, since render() raises m_framesDrawn only
    // after the check.
    Log::printf(LogLevel::Error,
                "Error: @Director::checkDamage() - frame %d differs from a full redraw in x %d-%d, y %d-%d "
                "(bottom row 0; damage drawn x %d-%d, y %d-%d)",
                m_framesDrawn, differ.x0, differ.x1, differ.y0, differ.y1, lastDamage().x0, lastDamage().x1,
                lastDamage().y0, lastDamage().y1);
}

void Director::drawStats() {
    // Frames per second over the last half second, the previous frame's draw calls.
    double now = Clock::now();
    ++m_statsFrames;
    if (now - m_statsSince >= 0.5 || !m_statsLabel) {
        // The figure covers the frames since the last refresh: 31 frames in 0.5 s read as 62.0.
        // The first time there is no start to measure from, so it shows 0.
        double fps = m_statsSince > 0 && now > m_statsSince ? m_statsFrames / (now - m_statsSince) : 0;
        char text[96];
        std::snprintf(text, sizeof text, "%.1f fps  %d draws", fps, m_drawCallsLastFrame);
        if (!m_statsLabel) {
            // The font size is fixed when the label is made: a height of 1920 gives about 27, and
            // heights under 840 get the minimum of 12. A later resize does not change it.
            m_statsLabel = Label::createWithSystemFont(text, "DejaVu Sans Mono", std::max(12.0f, m_winSize.height / 70));
            m_statsLabel->setAnchorPoint(Vec2(0, 0));
            m_statsLabel->setTextColor(Color4B(255, 255, 255, 255));
        }
        m_statsLabel->setString(text);
        m_statsSince = now;
        m_statsFrames = 0;
    }
    m_statsLabel->setPosition(4, 4);
    Size s = m_statsLabel->getContentSize();
    // A translucent black backing, drawn before the label so the text lies on top. The 8 extra
    // units leave a margin of 4 on each side of text placed at (4, 4).
    Vertex quad[4] = {{0, 0, {0, 0, 0, 160}, 0.5f, 0.5f}, {s.width + 8, 0, {0, 0, 0, 160}, 0.5f, 0.5f},
                      {0, s.height + 8, {0, 0, 0, 160}, 0.5f, 0.5f}, {s.width + 8, s.height + 8, {0, 0, 0, 160}, 0.5f, 0.5f}};
    m_renderer->drawQuad(nullptr, quad, nullptr, kBlendPremultiplied);
    m_statsLabel->visit(*m_renderer, AffineTransform::identity(), false);
}

void Director::drawScene() {
    m_damage.reset(); // asked for whole
    render();
    if (m_context) m_context->swapBuffers();
}

// Gives an empty image without a context. A stale picture is redrawn first, but the buffers are
// not swapped here.
Image Director::captureScreen() {
    if (!m_context) return {};
    if (m_drawnRevision != Node::sceneRevision()) render();
    return m_context->readPixels();
}

void Director::handleTextInput(const std::string& utf8) {
    FrameProfile::InputScope timed;
    if (m_focusedEditBox) m_focusedEditBox->insertText(utf8);
}

void Director::handleKey(KeyCode key, KeyModifiers modifiers) {
    FrameProfile::InputScope timed;
    // Handled before the focus test, so Tab can also bring the keyboard to a field when none is
    // being edited.
    if (key == KeyCode::Tab) {
        focusNextEditBox(!modifiers.shift);
        return;
    }
    if (!m_focusedEditBox) {
        if (onKey) onKey(key, modifiers);
        return;
    }
    // Holds the box for the whole call, as its handlers may remove it from the scene.
    RefPtr<EditBox> box(m_focusedEditBox);
    using Move = EditBox::CaretMove;
    switch (key) {
    case KeyCode::Return: {
        auto fields = focusableEditBoxes();
        // Decided before returnPressed, whose handler may move the focus, hide fields or change
        // the scene, and so alter which field is last.
        bool last = !fields.empty() && fields.back() == box.get();
        box->returnPressed();
        if (last && onSubmit) onSubmit();
        break;
    }
    case KeyCode::Backspace: box->deleteBackward(); break;
    case KeyCode::Delete: box->deleteForward(); break;
    case KeyCode::Escape: box->closeKeyboard(); break;
    case KeyCode::Left: box->moveCaret(Move::Left, modifiers.shift); break;
    case KeyCode::Right: box->moveCaret(Move::Right, modifiers.shift); break;
    case KeyCode::Home: box->moveCaret(Move::Home, modifiers.shift); break;
    case KeyCode::End: box->moveCaret(Move::End, modifiers.shift); break;
    // Letters act only with the control modifier; plain typing arrives through handleTextInput
    // instead.
    case KeyCode::A:
        if (modifiers.control) box->selectAll();
        break;
    case KeyCode::C:
        if (modifiers.control) box->copySelection();
        break;
    case KeyCode::X:
        if (modifiers.control) box->cutSelection();
        break;
    case KeyCode::V:
        if (modifiers.control) box->paste();
        break;
    case KeyCode::Tab:
    case KeyCode::Other: break;
    }
}

// A node has at most one handler: the old entry is erased before the new one is appended, and an
// empty handler therefore just removes it.
void Director::setWheelHandler(Node* node, WheelHandler handler) {
    auto it = std::find_if(m_wheelHandlers.begin(), m_wheelHandlers.end(), [&](const auto& e) { return e.first == node; });
    if (it != m_wheelHandlers.end()) m_wheelHandlers.erase(it);
    if (node && handler) m_wheelHandlers.emplace_back(node, std::move(handler));
}

void Director::handleWheel(Vec2 at, Vec2 delta) {
    if (!m_runningScene || m_wheelHandlers.empty() || (delta.x == 0 && delta.y == 0)) return;
    FrameProfile::InputScope timed;
    // Drawing order of the running tree (children with negative z, the node, the rest); the
    // topmost shown handler whose node covers the point is asked first.
    std::vector<Node*> drawn;
    std::function<void(Node*)> walk = [&](Node* n) {
        // A hidden node takes its whole subtree out of the search.
        if (!n->isVisible()) return;
        n->sortAllChildren();
        const auto& children = n->getChildren();
        size_t i = 0;
        for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i) walk(children[i].get());
        drawn.push_back(n);
        for (; i < children.size(); ++i) walk(children[i].get());
    };
    walk(m_runningScene.get());
    for (auto it = drawn.rbegin(); it != drawn.rend(); ++it) {
        Node* node = *it;
        auto handler = std::find_if(m_wheelHandlers.begin(), m_wheelHandlers.end(),
                                    [&](const auto& e) { return e.first == node; });
        if (handler == m_wheelHandlers.end()) continue;
        Size size = node->getContentSize();
        // The hit area is the upright rectangle around the transformed node, so a rotated node
        // also answers at the corners outside its own outline.
        Rect box = node->getNodeToWorldTransform().applyToRect(Rect(0, 0, size.width, size.height));
        if (!box.containsPoint(at)) continue;
        RefPtr<Node> protector(node);
        WheelHandler take = handler->second; // the handler may replace itself
        // A handler that returns false passes the scroll on to the next covering node beneath, for
        // example from an inner list to the one around it.
        if (take(delta)) return;
    }
}

std::vector<EditBox*> Director::focusableEditBoxes() const {
    struct Found {
        EditBox* box;
        Rect rect;
    };
    std::vector<Found> found;
    std::vector<Node*> stack;
    Node* scope = focusScope ? focusScope() : nullptr;
    if (!scope) scope = m_runningScene.get();
    if (scope) stack.push_back(scope);
    while (!stack.empty()) {
        Node* node = stack.back();
        stack.pop_back();
        if (!node->isVisible()) continue;
        if (auto* box = dynamic_cast<EditBox*>(node); box && box->acceptsFocus()) {
            Size size = box->getContentSize();
            found.push_back({box, box->getNodeToWorldTransform().applyToRect(Rect(0, 0, size.width, size.height))});
        }
        const auto& children = node->getChildren();
        // Pushed in reverse so that the first child is popped first. Fields are thus found in tree
        // order, which the stable sort keeps for those at the same position.
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(it->get());
    }
    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        // Tops are rounded so that tiny differences do not split a row: 500.3 and 499.8 both
        // become 500 and are ordered by left edge. The larger top comes first because y grows
        // upwards.
        float ta = std::round(a.rect.getMaxY()), tb = std::round(b.rect.getMaxY());
        if (ta != tb) return ta > tb;
        return a.rect.getMinX() < b.rect.getMinX();
    });
    std::vector<EditBox*> boxes;
    for (const auto& f : found) boxes.push_back(f.box);
    return boxes;
}

void Director::focusNextEditBox(bool forward) {
    auto boxes = focusableEditBoxes();
    if (boxes.empty()) return;
    auto at = std::find(boxes.begin(), boxes.end(), m_focusedEditBox);
    size_t next;
    // With no field focused, or one outside the current scope, Tab starts at the first field and
    // Shift+Tab at the last.
    if (at == boxes.end()) next = forward ? 0 : boxes.size() - 1;
    else {
        size_t i = static_cast<size_t>(at - boxes.begin());
        // Adding the size before subtracting keeps the unsigned index from wrapping below zero:
        // with 3 fields, going back from 0 gives (0 + 3 - 1) % 3 = 2.
        next = forward ? (i + 1) % boxes.size() : (i + boxes.size() - 1) % boxes.size();
    }
    RefPtr<EditBox> box(boxes[next]);
    if (box.get() == m_focusedEditBox) return;
    // The field left hears the end of its editing first, as when the user taps elsewhere.
    box->openKeyboard();
}

} // namespace engine
