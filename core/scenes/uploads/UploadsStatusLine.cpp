/*
 * Draws the upload queue's summary as one tappable line and hides the line while that summary is
 * empty. While the line is on stage, the queue's change event only sets a flag, and the next
 * update reads the summary again and remakes the label if the text differs. Entering and leaving
 * the stage add and remove the listener and the update schedule together.
 */
#include "scenes/uploads/UploadsStatusLine.h"

#include "frame/Globals.h"
#include "frame/SceneManager.h"
#include "scenes/uploads/UploadCardText.h"
#include "scenes/uploads/UploadsScene.h"
#include "widgets/ScreenTheme.h"
#include "widgets/TextLabel.h"

#include "engine/scene/Director.h"

using namespace ScreenTheme;

using engine::Color4B;
using engine::Size;
using engine::Vec2;

engine::RefPtr<UploadsStatusLine> UploadsStatusLine::create(engine::Node* parent, Vec2 position, Size size) {
    engine::RefPtr<UploadsStatusLine> line(new UploadsStatusLine());
    line->initColorButton(parent, position, size, Color4B(0, 0, 0, 90), Color4B(0, 0, 0, 150), 0, kClear, Vec2(0.5f, 0.5f));
    line->setReleasedCallback([](IButton*) {
        engine::RefPtr<UploadsScene> uploads(new UploadsScene());
        SceneManager::changeToScene(uploads.get(), TRANSITION_SLIDE_RIGHT, true);
    });
    line->refresh();
    return line;
}

UploadsStatusLine::~UploadsStatusLine() {
    if (changedListener) engine::Director::getInstance().getEventDispatcher().removeListener(changedListener);
}

void UploadsStatusLine::refresh() {
    std::string now = UploadCardText::summary(Globals::getInstance()->uploadQueue->summary());
    setVisible(!now.empty());
    if (label && now == text) return;
    text = std::move(now);
    // One line, no box: a long count gets a smaller font, never a second line.
    const Size size = getContentSize();
    const float room = 0.94f * size.width;
    float fontSize = 0.5f * size.height;
    // The first pass measures at half the line's height, the second uses the corrected size. In a
    // 400 by 40 line the room is 376 and the font 20; text 470 wide is made again at 20 * 376 /
    // 470 = 16.
    for (int pass = 0; pass < 2; ++pass) {
        if (label) label->removeFromParent();
        label = TextLabel::create(this, Vec2(size.width / 2, size.height / 2), text, fontSize, kWhite, Vec2(0.5f, 0.5f), kFont)
                    .get();
        // Made again at the size that fits, so that it stays centred.
        const float width = label->getInnerLabel() ? label->getInnerLabel()->getTextSize().width : 0;
        if (width <= room || width <= 0) break;
        fontSize *= room / width;
    }
}

void UploadsStatusLine::onEnter() {
    Button::onEnter();
    if (!changedListener)
        changedListener = engine::Director::getInstance().getEventDispatcher().addCustomEventListener(
            UploadQueue::kChangedEvent, [this](void*) { stale = true; }, this);
    scheduleUpdate();
    // Changes made while the line was off stage were not heard, so the counts are read afresh.
    refresh();
}

void UploadsStatusLine::onExit() {
    if (changedListener) engine::Director::getInstance().getEventDispatcher().removeListener(changedListener);
    // Zero lets onEnter add a listener again and keeps the destructor from removing this one
    // twice.
    changedListener = 0;
    unscheduleUpdate();
    Button::onExit();
}

void UploadsStatusLine::update(float) {
    if (!stale) return;
    stale = false;
    refresh();
}
