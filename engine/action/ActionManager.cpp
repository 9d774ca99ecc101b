#include "engine/action/ActionManager.h"

#include "engine/base/Log.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace engine {

namespace {

struct Element {
    Node* target = nullptr;
    std::vector<RefPtr<Action>> actions; // null slots are removed actions
    bool removed = false;
};

} // namespace

// Nothing is erased while a frame runs: removed actions leave a null slot and removed
// targets a flagged element, swept at the end of the frame. Removing never calls the
// action's stop() and never touches the target, which may be in its destructor. Releasing
// an action can destroy closures that call back in here, so released actions are dropped
// only after the containers are consistent again.
struct ActionManager::Impl {
    std::vector<std::unique_ptr<Element>> elements; // targets in order of their first action
    std::unordered_map<Node*, Element*> index;
    std::unordered_set<Node*> pausedTargets;
    int updating = 0;
    bool sweepNeeded = false;

    Element* find(Node* target) const {
        auto found = index.find(target);
        return found == index.end() ? nullptr : found->second;
    }

    void clearSlot(RefPtr<Action>& slot, std::vector<RefPtr<Action>>& doomed) {
        if (!slot) return;
        slot->detachTarget();
        doomed.push_back(std::move(slot));
        slot = nullptr;
        sweepNeeded = true;
    }

    void removeElement(Element* element, std::vector<RefPtr<Action>>& doomed) {
        for (auto& slot : element->actions) clearSlot(slot, doomed);
        element->removed = true;
        index.erase(element->target);
        sweepNeeded = true;
    }

    void sweep(std::vector<std::unique_ptr<Element>>& doomedElements) {
        if (updating > 0 || !sweepNeeded) return;
        sweepNeeded = false;
        for (auto& element : elements) {
            auto& actions = element->actions;
            actions.erase(std::remove(actions.begin(), actions.end(), nullptr), actions.end());
            if (actions.empty() && !element->removed) {
                element->removed = true;
                index.erase(element->target);
            }
        }
        auto keep = std::stable_partition(elements.begin(), elements.end(), [](const auto& e) { return !e->removed; });
        std::move(keep, elements.end(), std::back_inserter(doomedElements));
        elements.erase(keep, elements.end());
    }

    // Ends a public operation: sweeps when no frame runs, then lets released actions go.
    void finish(std::vector<RefPtr<Action>>& doomed) {
        std::vector<std::unique_ptr<Element>> doomedElements;
        sweep(doomedElements);
        doomedElements.clear();
        doomed.clear();
    }
};

ActionManager::ActionManager() : m_impl(std::make_unique<Impl>()) {}

ActionManager::~ActionManager() {
    auto elements = std::move(m_impl->elements);
    m_impl->elements.clear();
    m_impl->index.clear();
    elements.clear();
}

void ActionManager::addAction(RefPtr<Action> action, Node* target, bool paused) {
    if (!action || !target) {
        Log::printf(LogLevel::Error, "Error: @ActionManager::addAction() - null %s", action ? "target" : "action");
        return;
    }
    // A running action knows its target; running it twice would step it twice a frame.
    if (Element* current = m_impl->find(action->getTarget())) {
        if (std::find(current->actions.begin(), current->actions.end(), action) != current->actions.end()) {
            Log::printf(LogLevel::Error, "Error: @ActionManager::addAction() - action is already running");
            return;
        }
    }
    Element* element = m_impl->find(target);
    if (!element) {
        auto created = std::make_unique<Element>();
        created->target = target;
        element = created.get();
        m_impl->index[target] = element;
        m_impl->elements.push_back(std::move(created));
    }
    if (paused) m_impl->pausedTargets.insert(target);
    Action* raw = action.get();
    element->actions.push_back(std::move(action));
    raw->startWithTarget(target);
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    std::vector<RefPtr<Action>> doomed;
    if (Element* element = m_impl->find(target)) m_impl->removeElement(element, doomed);
    // The target is forgotten altogether: its address may be reused by a new node.
    m_impl->pausedTargets.erase(target);
    m_impl->finish(doomed);
}

void ActionManager::removeAction(Action* action) {
    if (!action) return;
    std::vector<RefPtr<Action>> doomed;
    auto removeFrom = [&](Element* element) {
        for (auto& slot : element->actions) {
            if (slot.get() != action) continue;
            m_impl->clearSlot(slot, doomed);
            return true;
        }
        return false;
    };
    Element* owner = m_impl->find(action->getTarget());
    if (!owner || !removeFrom(owner)) {
        for (auto& element : m_impl->elements)
            if (!element->removed && removeFrom(element.get())) break;
    }
    m_impl->finish(doomed);
}

void ActionManager::removeActionByTag(int tag, Node* target) {
    std::vector<RefPtr<Action>> doomed;
    if (Element* element = m_impl->find(target)) {
        for (auto& slot : element->actions) {
            if (slot && slot->getTag() == tag) {
                m_impl->clearSlot(slot, doomed);
                break;
            }
        }
    }
    m_impl->finish(doomed);
}

void ActionManager::removeAllActions() {
    std::vector<RefPtr<Action>> doomed;
    for (auto& element : m_impl->elements)
        if (!element->removed) m_impl->removeElement(element.get(), doomed);
    m_impl->pausedTargets.clear();
    m_impl->finish(doomed);
}

Action* ActionManager::getActionByTag(int tag, Node* target) const {
    if (Element* element = m_impl->find(target))
        for (const auto& slot : element->actions)
            if (slot && slot->getTag() == tag) return slot.get();
    return nullptr;
}

int ActionManager::getNumberOfRunningActionsInTarget(Node* target) const {
    Element* element = m_impl->find(target);
    if (!element) return 0;
    return static_cast<int>(std::count_if(element->actions.begin(), element->actions.end(),
                                          [](const RefPtr<Action>& a) { return static_cast<bool>(a); }));
}

int ActionManager::getNumberOfRunningActions() const {
    int count = 0;
    for (const auto& element : m_impl->elements)
        if (!element->removed) count += getNumberOfRunningActionsInTarget(element->target);
    return count;
}

void ActionManager::pauseTarget(Node* target) { m_impl->pausedTargets.insert(target); }

void ActionManager::resumeTarget(Node* target) { m_impl->pausedTargets.erase(target); }

bool ActionManager::isTargetPaused(Node* target) const { return m_impl->pausedTargets.count(target) != 0; }

bool ActionManager::hasActiveWork() const {
    for (const auto& element : m_impl->elements) {
        if (element->removed || isTargetPaused(element->target)) continue;
        for (const auto& slot : element->actions)
            if (slot) return true;
    }
    return false;
}

void ActionManager::update(float dt) {
    Impl& impl = *m_impl;
    ++impl.updating;
    // Indexes, re-reading sizes: actions added during the frame get their first step too.
    for (std::size_t e = 0; e < impl.elements.size(); ++e) {
        Element* element = impl.elements[e].get();
        for (std::size_t i = 0; i < element->actions.size(); ++i) {
            if (element->removed || impl.pausedTargets.count(element->target)) break;
            // Held while it steps: the step may remove it, its target's actions or the target.
            RefPtr<Action> action = element->actions[i];
            if (!action) continue;
            action->step(dt);
            if (element->removed) break; // the target may be gone: touch nothing of it
            if (element->actions[i] != action) continue;
            if (!action->isDone()) continue;
            action->stop();
            // stop() may have removed things too; the slot is only ours if it still holds it.
            if (!element->removed && element->actions[i] == action) {
                element->actions[i] = nullptr;
                impl.sweepNeeded = true;
            }
        }
    }
    --impl.updating;
    std::vector<RefPtr<Action>> doomed;
    impl.finish(doomed);
}

} // namespace engine
