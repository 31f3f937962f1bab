// mornvale-acceptance: the whole-system walk-through.
//
//   mornvale-acceptance [--display] [--step] [--out DIR] [--through STEP] [--keep-going] [--list]
//
// Starts `kelvanex-sim serve` on a fresh state folder and the panel on a
// copy of the built PC folder, walks the steps in order (--through stops
// after that one; --keep-going runs the steps after a failed one too, to
// see what they find) and leaves NN-step.png of the desktop per step in DIR.
// Exit 0 when every step run passed, 1 when one failed, 2 on bad options.
#include "WalkThrough.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <iostream>

int main(int argc, char** argv)
{
    kx::acceptance::WalkOptions options;
    options.programs = {KX_SIM_BINARY, KX_MORNVALE_BINARY, KX_PC_FOLDER};
    options.out = std::filesystem::absolute("acceptance-out").string();
    const std::vector<std::string> names = kx::acceptance::WalkStepNames();
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--display") {
            options.display = true;
        } else if (arg == "--step") {
            options.stepByStep = true;
        } else if (arg == "--out" && i + 1 < argc) {
            options.out = std::filesystem::absolute(argv[++i]).string();
        } else if (arg == "--through" && i + 1 < argc) {
            options.through = argv[++i];
            if (std::find(names.begin(), names.end(), options.through) == names.end()) {
                std::cerr << "mornvale-acceptance: no step " << options.through << "\n";
                return 2;
            }
        } else if (arg == "--keep-going") {
            options.keepGoing = true;
        } else if (arg == "--list") {
            for (const std::string& name : names)
                std::cout << name << "\n";
            return 0;
        } else {
            std::cerr << "usage: " << argv[0] << " [--display] [--step] [--out DIR] [--through STEP] [--keep-going] [--list]\n";
            return 2;
        }
    }
    std::filesystem::create_directories(options.out);
    const auto reports = kx::acceptance::RunWalkThrough(options);
    bool passed = true;
    for (const auto& report : reports) {
        // After a failure the later steps wait for it.
        if (!passed && !report.ran)
            std::cout << "---- " << report.name << " (not run)\n";
        passed = passed && (!report.ran || report.passed);
    }
    return passed ? 0 : 1;
}
