/*
 * Builds a notice, sizes it to its text, and hands it to ToastManager before it joins a scene, so
 * that the previous toast is gone first. A sequence of actions then fades it in and out and ends
 * in removeSelf, which frees the manager's slot and leaves the scene.
 */
#include "widgets/Toast.h"
#include "widgets/ScreenTheme.h"

#include "widgets/ActiveScene.h"
#include "widgets/MyDrawNode.h"
#include "widgets/ToastManager.h"

#include "engine/action/CallFunc.h"
#include "engine/action/DelayTime.h"
#include "engine/action/FadeIn.h"
#include "engine/action/FadeOut.h"
#include "engine/action/Sequence.h"
#include "engine/scene/Director.h"
#include "engine/scene/Label.h"

#include <cmath>

using namespace ScreenTheme;

using namespace engine;


RefPtr<Toast> Toast::MakeToast(const std::string& text, float duration, Node* scene, float fontSize) {
    Size win = Director::getInstance().getWinSize();
    RefPtr<Toast> toast(new Toast());
    toast->text = text;
    toast->initSprite(nullptr, Vec2(0.5f * win.width, 0.8f * win.height), nullptr, Vec2(0.5f, 0.5f));
    if (fontSize == 0) fontSize = std::floor(0.03f * win.height);
    auto label = Label::createWithSystemFont(text, kBoldFont, fontSize, Size(), TextHAlignment::Center,
                                             TextVAlignment::Center);
    label->setColor({255, 255, 255});
    // The toast, border included, stays within 0.9 of the screen width: a text a little too
    // wide is shrunk onto its line, a longer one wraps.
    float maxTextWidth = 0.9f * win.width / 1.15f;
    // On a window 1000 wide the limit is about 782. A text of 900 needs a factor of 0.87 and is
    // shrunk; one of 1200 would need 0.65, so it keeps its size and wraps.
    if (label->getContentSize().width > maxTextWidth) {
        float shrink = maxTextWidth / label->getContentSize().width;
        if (shrink >= 0.8f) label->setFontSize(std::floor(fontSize * shrink));
        // Measured again, because a shrunk text may still be too wide; it then goes back to full
        // size and wraps.
        if (label->getContentSize().width > maxTextWidth) {
            label->setFontSize(fontSize);
            label->setDimensions(std::floor(maxTextWidth), 0);
        }
    }
    Size labelSize = label->getContentSize();
    Size boxSize(labelSize.width * 1.15f, labelSize.height * 1.3f);
    toast->setContentSize(boxSize);
    toast->size = boxSize;
    auto box = MyDrawNode::create(boxSize, Color4B(50, 50, 50, 255), 3, kWhite, Vec2(0.5f, 0.5f));
    box->setPosition(boxSize.width / 2, boxSize.height / 2);
    toast->addChild(box.get());
    label->setPosition(boxSize.width / 2, boxSize.height / 2);
    label->setAnchorPoint(Vec2(0.5f, 0.5f));
    toast->addChild(label.get());
    toast->setOpacity(0);
    ToastManager::getInstance()->addToast(toast.get());
    // A plain pointer: the toast holds this action, so a counted pointer inside it would form a
    // cycle.
    Toast* raw = toast.get();
    toast->runAction(Sequence::create({FadeIn::create(0.25f), DelayTime::create(duration), FadeOut::create(0.25f),
                                       CallFunc::create([raw] { raw->removeSelf(); })}));
    Node* parent = scene ? scene : overlayScene();
    if (parent) parent->addChild(toast.get());
    return toast;
}

void Toast::removeSelf() {
    // Leaving the parent may drop the last other reference while this method still runs.
    RefPtr<Toast> protector(this);
    // A toast that was already replaced must not clear its successor's slot.
    if (ToastManager::getInstance()->getCurrentToast() == this) ToastManager::getInstance()->removeToast();
    stopAllActions();
    removeFromParent();
}
