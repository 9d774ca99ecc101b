/*
 * Answers the engine's question at each fallible step, whether it should fail, from one plan
 * shared by the whole process. arm() replaces the filter, target and list before it installs the
 * hook; the run then records its steps through the hook. The results outlive disarm() and last
 * until the next arm(), so callers can disarm first and read afterwards. One mutex guards the
 * plan.
 */
#pragma once

#include "engine/base/FaultHook.h"

#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

// Counts the fallible steps a run takes (those `wanted` picks) and makes the one numbered
// `failAt` fail: a first run with failAt = -1 lists the steps, then each is failed in turn.
class FaultPlan {
public:
    using Step = std::pair<engine::FaultStep, std::string>;

    static void arm(std::function<bool(engine::FaultStep, const std::string&)> wanted, int failAt) {
        std::lock_guard lock(mutex());
        state().wanted = std::move(wanted);
        state().failAt = failAt;
        state().steps.clear();
        state().fired = false;
        engine::setFaultHook(&hook);
    }
    static void disarm() { engine::setFaultHook(nullptr); }
    static std::vector<Step> steps() {
        std::lock_guard lock(mutex());
        return state().steps;
    }
    static bool fired() {
        std::lock_guard lock(mutex());
        return state().fired;
    }
    static std::string describe(const Step& step) { return std::string(engine::faultStepName(step.first)) + " " + step.second; }

private:
    struct State {
        std::function<bool(engine::FaultStep, const std::string&)> wanted;
        int failAt = -1;
        std::vector<Step> steps;
        bool fired = false;
    };
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    static State& state() {
        static State s;
        return s;
    }
    static bool hook(engine::FaultStep step, const std::string& subject) {
        // Held while `wanted` runs, so a filter must not call back into this class: the mutex is
        // not recursive.
        std::lock_guard lock(mutex());
        State& s = state();
        if (!s.wanted || !s.wanted(step, subject)) return false;
        // Compared before the step is added, so numbering starts at zero: failAt = 2 fails the
        // third wanted step, and -1 matches none.
        const bool fail = static_cast<int>(s.steps.size()) == s.failAt;
        s.steps.emplace_back(step, subject);
        if (fail) s.fired = true;
        return fail;
    }
};
