#include "engine/scene/TransitionSlideIn.h"

#include "engine/action/CallFunc.h"
#include "engine/action/MoveTo.h"
#include "engine/action/Sequence.h"
#include "engine/scene/Director.h"

namespace engine {

RefPtr<TransitionSlideIn> TransitionSlideIn::create(float duration, Scene* inScene, From from) {
    if (!inScene) return nullptr;
    RefPtr<TransitionSlideIn> t(new TransitionSlideIn());
    t->m_duration = duration;
    t->m_inScene = inScene;
    Scene* out = Director::getInstance().getRunningScene();
    // Sliding over a slide that has not finished: the other one's destination is what shows.
    if (auto* running = dynamic_cast<TransitionSlideIn*>(out)) out = running->getInScene();
    t->m_outScene = out;
    t->m_from = from;
    return t;
}

void TransitionSlideIn::onEnter() {
    Node::onEnter();
    float w = Director::getInstance().getWinSize().width;
    m_inScene->setPosition(m_from == From::Left ? -w : w, 0);
    if (!m_inScene->isRunning()) m_inScene->onEnter();
    RefPtr<TransitionSlideIn> self(this);
    m_inScene->runAction(Sequence::create({MoveTo::create(m_duration, Vec2(0, 0)), CallFunc::create([self] {
                                               self->finish();
                                           })}));
}

void TransitionSlideIn::finish() {
    if (m_finished) return;
    m_finished = true;
    m_inScene->setPosition(0, 0);
    // A scene change asked for during the slide wins; the director ends the slide for it.
    if (Director::getInstance().getNextScene()) return;
    Director::getInstance().replaceScene(m_inScene.get());
}

void TransitionSlideIn::finishNow() {
    if (m_finished) return;
    m_inScene->stopAllActions();
    m_finished = true;
    m_inScene->setPosition(0, 0);
}

void TransitionSlideIn::onExit() {
    Node::onExit();
    // The outgoing scene leaves the stage only now that the slide is over.
    if (m_outScene && m_outScene->isRunning()) {
        m_outScene->onExit();
        m_outScene->cleanup();
    }
    m_outScene = nullptr;
}

void TransitionSlideIn::visit(Renderer& renderer, const AffineTransform& parentTransform, bool parentDirty) {
    if (m_outScene) m_outScene->visit(renderer, parentTransform, parentDirty);
    m_inScene->visit(renderer, parentTransform, parentDirty);
}

} // namespace engine
