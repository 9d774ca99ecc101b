#pragma once

#include <jni.h>

#include <cstddef>
#include <cstdint>
#include <string>

// Coverage of Java code for libFuzzer, which sees none of it: a JVMTI breakpoint on the first
// bytecode of every source line of the classes under test counts how often each line ran into
// libFuzzer's extra counters (one counter per line, saturating at 255), so an input that runs a
// new line, or a line a new number of times, is kept like new native coverage.
//
// The agent has to be linked into the executable and named on the VM's command line
// (agentOption()), because breakpoints can only be asked for while the VM starts.
class JavaLineCoverage {
public:
    static std::string agentOption();
    // Sets a breakpoint on every line of the class (JNI name) and of its nested classes as they
    // load; the number of lines watched, 0 when the agent is not loaded.
    static int watch(JNIEnv* env, const char* className);
    // Lines run while off are not counted (checks that run the code again on variants).
    static void setCounting(bool on);
    // A few counters for what the code reported (e.g. how many results), beside the lines.
    static void countOutcome(std::size_t slot);
};
