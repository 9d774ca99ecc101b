#pragma once

#include <jni.h>

#include <cstddef>
#include <string>
#include <vector>

// Coverage of Java code for libFuzzer, which sees none of it: a JVMTI breakpoint on the first
// bytecode of every basic block of the classes under test. The first time a block runs, its
// libFuzzer extra counter is set for that input and its breakpoint is cleared before the next
// input, so the input that reaches a new block is kept like one that reaches new native code,
// and once the reachable blocks are found the Java code runs at full speed again (breakpoints
// keep methods out of the compiler). No hit counts, and a corpus merge sees each block once.
//
// The agent has to be linked into the executable and named on the VM's command line
// (agentOption()), because breakpoints can only be asked for while the VM starts.
class JavaBlockCoverage {
public:
    static std::string agentOption();
    // Watches the class (JNI name) and its nested classes as they load; the number of blocks
    // watched, 0 when the agent is not loaded.
    static int watch(JNIEnv* env, const char* className);
    // Clears the breakpoints of the blocks that ran; call between inputs, outside Java.
    static void clearReachedBlocks();
    // Blocks that ran so far, of all watched.
    static int blocksReached();
    static int blocksWatched();
    // "method line N @bytecode" of each watched block that never ran.
    static std::vector<std::string> blocksNotReached();
    // A few counters for what the code reported (e.g. how many results), beside the blocks.
    static void countOutcome(std::size_t slot);
};
