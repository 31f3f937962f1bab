// The whole-system walk-through: the panel and the served PC together, a
// scripted user clicking by control names, each step checked on the
// headset's wire, in the hive and in the panel's files, a picture of the
// desktop after each. The steps are a table; they run in order and each
// builds on the one before, so the run stops at the first that fails.
#pragma once

#include "SimulatedPc.h"

#include <string>
#include <vector>

namespace kx::acceptance {

struct WalkOptions {
    Programs programs;
    std::string out;      // pictures, wires and both programs' folders
    bool display = false;  // the panel on $DISPLAY; pictures compared with the X window
    bool stepByStep = false;  // waits for Enter between steps
    std::string through;  // the last step to run (empty: all)
    bool keepGoing = false;  // runs the steps after a failed one too (to see what they find)
};

struct StepReport {
    std::string name;
    bool ran = false;
    bool passed = false;
    std::vector<std::string> failures;  // each with what was measured and what was expected
    std::vector<std::string> measured;  // the step's measures, passed or not
    double seconds = 0;
    std::string picture;
};

// The steps' names, in order.
std::vector<std::string> WalkStepNames();

// Runs the walk-through; a report per step (those after a failed one did not run).
std::vector<StepReport> RunWalkThrough(const WalkOptions& options);

}  // namespace kx::acceptance
