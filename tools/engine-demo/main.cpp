// A small scene that shows what the engine draws: sprites, labels in two fonts, shapes,
// clipping, a running action and a touch target. Windowed, or headless into a PNG.
#include "engine/action/RepeatForever.h"
#include "engine/action/RotateBy.h"
#include "engine/app/Application.h"
#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "engine/image/Image.h"
#include "engine/render/EglHeadlessContext.h"
#include "engine/render/SdlWindowContext.h"
#include "engine/render/Texture.h"
#include "engine/scene/ClippingNode.h"
#include "engine/scene/Director.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/Label.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

using namespace engine;

namespace {

// Builds a 64x64 RGBA image of 16-pixel squares, four by four, and turns it into a texture. The
// callers scale by a wanted width divided by 64, so a new image size means changing those
// divisions too.
RefPtr<Texture> checkerTexture(Color4B a, Color4B b) {
    Image image;
    image.width = image.height = 64;
    image.pixels.resize(64 * 64 * 4);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            // Integer division gives the square's column and row, and an odd sum picks a. Pixel
            // (20, 5) gives 1 + 0 = 1, so a; pixel (20, 40) gives 1 + 2 = 3, also a; pixel (0, 0)
            // gives b.
            Color4B c = ((x / 16 + y / 16) % 2) ? a : b;
            std::uint8_t* p = image.pixel(x, y);
            p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
        }
    return Texture::createWithImage(image);
}

// Places everything by fractions of the window size, so the layout follows --size. Both paths in
// main set the director's context before calling this, as the size is read from the director and
// textures are created here.
RefPtr<Scene> buildDemoScene() {
    Size win = Director::getInstance().getWinSize();
    float W = win.width, H = win.height;
    auto scene = Scene::create();
    scene->addChild(LayerColor::create(Color4B(244, 241, 236, 255)).get());

    auto title = Label::createWithSystemFont("Zedezada engine", "DejaVu Sans", H * 0.045f);
    title->setTextColor(Color4B(40, 52, 80, 255));
    title->setPosition(W / 2, H * 0.92f);
    scene->addChild(title.get());
    auto script = Label::createWithSystemFont("Handwritten greetings", "Dancing Script", H * 0.05f);
    script->setTextColor(Color4B(170, 60, 90, 255));
    script->setPosition(W / 2, H * 0.85f);
    scene->addChild(script.get());
    auto wrapped = Label::createWithSystemFont(
        "Labels wrap inside a box and align left, centre or right, and report their true size.", "DejaVu Sans",
        H * 0.022f, Size(W * 0.8f, 0), TextHAlignment::Center);
    wrapped->setTextColor(Color4B(60, 60, 60, 255));
    wrapped->setPosition(W / 2, H * 0.77f);
    scene->addChild(wrapped.get());

    auto checker = checkerTexture(Color4B(66, 133, 244, 255), Color4B(255, 255, 255, 255));
    // The three copies share one texture and differ by index: x at 25, 50 and 75 percent of the
    // width, rotation -15, 0 and 15 degrees, opacity 255, 185 and 115.
    for (int i = 0; i < 3; ++i) {
        auto sprite = Sprite::createWithTexture(checker.get());
        // Dividing by the texture's 64 pixels turns a wanted width into a scale: at W = 720 the
        // sprite is 129.6 wide, a scale of 2.025.
        sprite->setScale(W * 0.18f / 64);
        sprite->setPosition(W * (0.25f + 0.25f * i), H * 0.62f);
        sprite->setRotation(15.0f * (i - 1));
        sprite->setOpacity(static_cast<std::uint8_t>(255 - 70 * i));
        scene->addChild(sprite.get());
    }
    auto spinner = Sprite::createWithTexture(checkerTexture(Color4B(250, 180, 40, 255), Color4B(40, 40, 40, 255)).get());
    spinner->setScale(W * 0.12f / 64);
    spinner->setPosition(W * 0.8f, H * 0.42f);
    spinner->runAction(RepeatForever::create(RotateBy::create(2.0f, 360)));
    scene->addChild(spinner.get());

    auto shapes = DrawNode::create();
    shapes->drawSolidRect(Vec2(W * 0.08f, H * 0.30f), Vec2(W * 0.42f, H * 0.48f), Color4F(0.2f, 0.7f, 0.5f, 1));
    // The outline lies 2 percent of the width and height outside the filled rectangle on each
    // side, which leaves a gap between them.
    shapes->drawRect(Vec2(W * 0.06f, H * 0.28f), Vec2(W * 0.44f, H * 0.50f), Color4F(0.1f, 0.1f, 0.1f, 1), 3);
    shapes->drawSegment(Vec2(W * 0.5f, H * 0.30f), Vec2(W * 0.65f, H * 0.48f), W * 0.01f, Color4F(0.8f, 0.2f, 0.2f, 1));
    shapes->drawDot(Vec2(W * 0.58f, H * 0.34f), W * 0.03f, Color4F(0.3f, 0.3f, 0.9f, 0.8f));
    scene->addChild(shapes.get());

    // A photo-like checker seen through a round window.
    auto stencil = DrawNode::create();
    stencil->drawSolidCircle(Vec2(W * 0.5f, H * 0.16f), W * 0.14f, Color4F(1, 1, 1, 1));
    auto clip = ClippingNode::create(stencil.get());
    auto inside = Sprite::createWithTexture(checkerTexture(Color4B(200, 80, 160, 255), Color4B(255, 230, 120, 255)).get());
    // The square is 0.4 W wide and shares the circle's centre. Its half side of 0.2 W exceeds the
    // radius of 0.14 W, so it fills the round window completely.
    inside->setScale(W * 0.4f / 64);
    inside->setPosition(W * 0.5f, H * 0.16f);
    clip->addChild(inside.get());
    scene->addChild(clip.get());

    // A button: the colour changes while it is pressed.
    auto button = LayerColor::create(Color4B(40, 52, 80, 255), W * 0.3f, H * 0.06f);
    button->setPosition(W * 0.08f, H * 0.08f);
    auto buttonLabel = Label::createWithSystemFont("Press me", "DejaVu Sans", H * 0.025f);
    // Relative to the button, not the scene: half of its 0.3 W by 0.06 H size, which is its
    // middle.
    buttonLabel->setPosition(W * 0.15f, H * 0.03f);
    button->addChild(buttonLabel.get());
    scene->addChild(button.get());
    auto listener = std::make_shared<TouchListener>();
    listener->swallowTouches = true;
    // The callbacks hold a plain pointer that does not keep the button alive, so they must not run
    // once the button is gone.
    Node* raw = button.get();
    listener->onTouchBegan = [raw](const Touch& t) {
        // The touch is converted to the button's own space, so the test rectangle starts at the
        // origin wherever the button stands. Outside it the callback returns false and leaves the
        // colour alone.
        if (!Rect(Vec2(), raw->getContentSize()).containsPoint(raw->convertToNodeSpace(t.location))) return false;
        raw->setColor({90, 130, 220});
        return true;
    };
    // Repeats the colour the button was created with; change both together.
    listener->onTouchEnded = [raw](const Touch&) { raw->setColor({40, 52, 80}); };
    Director::getInstance().getTouchDispatcher().addListener(listener, button.get());
    return scene;
}

// Accepts "720x1280" but refuses "720" or "0x5". The outputs may already be overwritten when it
// fails, which does no harm here because main then prints the usage and exits.
bool parseSize(const char* text, int& w, int& h) { return std::sscanf(text, "%dx%d", &w, &h) == 2 && w > 0 && h > 0; }

} // namespace

int main(int argc, char** argv) {
    bool headless = false;
    bool outputGiven = false;
    std::string output = "engine-demo.png";
    int width = 720, height = 1280;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--headless")) headless = true;
        else if (!std::strcmp(argv[i], "--output") && i + 1 < argc) {
            output = argv[++i];
            outputGiven = true;
        }
        else if (!std::strcmp(argv[i], "--size") && i + 1 < argc && parseSize(argv[i + 1], width, height)) ++i;
        else {
            std::printf("usage: engine-demo [--headless] [--output FILE.png] [--size WxH]\n  windowed by default; with --output the frame is saved as a PNG and the demo exits\n");
            return !std::strcmp(argv[i], "--help") ? 0 : 2;
        }
    }
    auto& director = Director::getInstance();
    director.setAnimationInterval(0.025);
    if (headless) {
        // Switched on before the scene is built, so animation follows the steps below and not the
        // speed of the machine.
        Clock::useVirtualTime(true);
        auto context = EglHeadlessContext::create(width, height);
        if (!context) return 1;
        director.setContext(context.value().get());
        auto scene = buildDemoScene();
        director.runWithScene(scene.get());
        // Ten steps of 0.025 s, the same as the animation interval, bring the scene to 0.25 s of
        // virtual time before the capture.
        for (int i = 0; i < 10; ++i) {
            Clock::advance(0.025);
            director.mainLoop();
        }
        // The result is kept so that the director is shut down in the same way whether or not the
        // save worked.
        Status saved = director.captureScreen().saveFile(output, ImageFormat::PNG);
        director.end();
        director.setContext(nullptr);
        if (!saved) {
            std::fprintf(stderr, "cannot write %s: %s\n", output.c_str(), saved.error().c_str());
            return 1;
        }
        std::printf("wrote %s\n", output.c_str());
        return 0;
    }
    auto window = SdlWindowContext::create("Zedezada engine demo", width, height);
    if (!window) {
        std::fprintf(stderr, "no window (%s); try --headless\n", window.error().c_str());
        return 1;
    }
    director.setContext(window.value().get());
    auto scene = buildDemoScene();
    director.runWithScene(scene.get());
    // With --output the window takes a screenshot after a few frames and closes.
    int framesLeft = outputGiven ? 10 : -1;
    while (window.value()->pumpEvents(nullptr)) {
        auto start = std::chrono::steady_clock::now();
        director.mainLoop();
        if (framesLeft > 0 && --framesLeft == 0) {
            Status saved = director.captureScreen().saveFile(output, ImageFormat::PNG);
            std::printf(saved ? "wrote %s\n" : "cannot write %s\n", output.c_str());
            break;
        }
        // Waits until a point counted from the start of the frame, so drawing time is included: 10
        // ms of work leaves 15 ms of sleep, and a frame over 25 ms does not wait.
        std::this_thread::sleep_until(start + std::chrono::duration<double>(director.getAnimationInterval()));
    }
    director.end();
    director.setContext(nullptr);
    return 0;
}
