// The one-shot commands of kelvanex-sim (play, record, get, set, devices):
// their parsed words, the one-line failure, and the boot they share.
#pragma once

#include "SimulatedPc.h"

#include <map>
#include <string>
#include <vector>

namespace kx::sim {

struct CommandLine {
    std::string command;
    std::map<std::string, std::string> options;  // --name value
    std::vector<std::string> words;              // the rest, in order
    bool progress = false;

    bool Has(const std::string& name) const { return options.count(name) != 0; }
    std::string Get(const std::string& name) const
    {
        auto it = options.find(name);
        return it == options.end() ? std::string() : it->second;
    }
};

// "kelvanex-sim: message" on stderr; exit code 1.
int CommandFailed(const std::string& message);

// Boots the PC on --state, attaches --headset (with --ppm and --speed), records the
// playback wire into `wirePath` when it is not empty, starts the driver
// and prints on stderr the lines of KELVANEX.INI it skipped.
bool BootForCommand(SimulatedPc& pc, const CommandLine& line, const std::string& wirePath, std::string* error);

// The headset's own controls a person named (--volume, --mute, --boost:
// those of `names` given), set on --filter before the stream as a user
// would, in that order; prints the stored line of each. *set: any was set.
bool SetHeadsetControls(const CommandLine& line, const std::vector<const char*>& names, bool* set, std::string* error);

// kelvanex-sim play (PlayCommand.cpp).
int RunPlay(const CommandLine& line);

}  // namespace kx::sim
