#pragma once

#include "engine/scene/Scene.h"

namespace engine {

// Shows `inScene` sliding in over the outgoing scene, then hands the stage to it.
class TransitionSlideIn : public Scene {
public:
    enum class From { Left, Right };
    static RefPtr<TransitionSlideIn> create(float duration, Scene* inScene, From from);

    Scene* getInScene() const { return m_inScene.get(); }
    Scene* getOutScene() const { return m_outScene.get(); }
    float getDuration() const { return m_duration; }

    void onEnter() override;
    void onExit() override;
    void visit(Renderer& renderer, const AffineTransform& parentTransform, bool parentDirty) override;
    // Ends the slide at once (a new scene change arrived first).
    void finishNow();
    bool isFinished() const { return m_finished; }
    // Lets go of the outgoing scene without making it leave (it is coming straight back).
    void releaseOutScene() { m_outScene = nullptr; }
    const char* kindName() const override { return "Transition"; }

protected:
    TransitionSlideIn() = default;

private:
    void finish();
    RefPtr<Scene> m_inScene;
    RefPtr<Scene> m_outScene;
    float m_duration = 0.5f;
    From m_from = From::Right;
    bool m_finished = false;
};

} // namespace engine
