#include "CommandLine.h"

#include "FilterProperties.h"
#include "StateReport.h"
#include "ValueText.h"

#include <cstdio>

namespace kx::sim {

int CommandFailed(const std::string& message)
{
    std::fprintf(stderr, "kelvanex-sim: %s\n", message.c_str());
    return 1;
}

bool SetHeadsetControls(const CommandLine& line, const std::vector<const char*>& names, bool* set, std::string* error)
{
    *set = false;
    for (const char* control : names) {
        if (!line.Has(control))
            continue;
        std::string stored;
        if (!SetFilterProperty(line.Get("filter"), control, line.Get(control), error, &stored))
            return false;
        std::printf("%s\n", stored.c_str());
        *set = true;
    }
    return true;
}

bool BootForCommand(SimulatedPc& pc, const CommandLine& line, const std::string& wirePath, std::string* error)
{
    HeadsetOverrides overrides;
    double ppm = 0;
    if (line.Has("ppm") && !ParseNumber(line.Get("ppm"), -100000, 100000, &ppm)) {
        *error = "--ppm '" + line.Get("ppm") + "' is not a number of ppm";
        return false;
    }
    if (line.Has("ppm"))
        overrides.ppm = ppm;
    bool highSpeed = false;
    if (line.Has("speed") && !ParseSpeed(line.Get("speed"), &highSpeed)) {
        *error = "--speed '" + line.Get("speed") + "' is neither full nor high";
        return false;
    }
    if (line.Has("speed"))
        overrides.highSpeed = highSpeed;
    if (!pc.Boot(line.Get("state"), error) || !pc.Attach(line.Get("headset"), error, overrides) ||
        (!wirePath.empty() && !pc.RecordWire(wirePath, error)) || !pc.Start(error))
        return false;
    for (const std::string& problem : IniImportProblems())
        std::fprintf(stderr, "kelvanex-sim: %s\n", problem.c_str());
    return true;
}

}  // namespace kx::sim
