/*
 * Lets a test check the order in which nodes enter and leave by giving several of them one common
 * log.
 */
#pragma once

#include "engine/scene/Node.h"

#include <string>
#include <vector>

// A node that records its life-cycle moments ("name.enter", "name.exit") into a log.
class LifecycleProbe : public engine::Node {
public:
    // The log is kept as a plain pointer, so it must outlive the node.
    static engine::RefPtr<LifecycleProbe> create(std::vector<std::string>* log, std::string name) {
        engine::RefPtr<LifecycleProbe> p(new LifecycleProbe());
        p->m_log = log;
        p->setName(std::move(name));
        return p;
    }
    void onEnter() override {
        Node::onEnter();
        m_log->push_back(getName() + ".enter");
    }
    void onExit() override {
        // Leaving is logged before the base class acts, entering after it.
        m_log->push_back(getName() + ".exit");
        Node::onExit();
    }

private:
    std::vector<std::string>* m_log = nullptr;
};
