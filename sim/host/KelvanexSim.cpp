// kelvanex-sim: the simulated PC on the command line.
//
//   kelvanex-sim devices --headset NAME|FILE [--state DIR]
#include "SimulatedPc.h"

#include <cstring>
#include <iostream>
#include <map>
#include <string>

namespace {

int Usage()
{
    std::cerr << "usage: kelvanex-sim devices --headset NAME|FILE [--state DIR]\n";
    return 2;
}

int Fail(const std::string& message)
{
    std::cerr << "kelvanex-sim: " << message << "\n";
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage();
    const std::string command = argv[1];
    std::map<std::string, std::string> options;
    for (int i = 2; i < argc; ++i) {
        if (std::strncmp(argv[i], "--", 2) != 0 || i + 1 >= argc)
            return Fail(std::string("unexpected argument '") + argv[i] + "'");
        options[argv[i] + 2] = argv[i + 1];
        ++i;
    }
    if (command != "devices")
        return Fail("unknown command '" + command + "'");
    if (!options.count("headset"))
        return Fail("--headset is required");

    std::string error;
    kx::sim::SimulatedPc pc;
    if (!pc.Boot(options.count("state") ? options["state"] : "", &error) || !pc.Attach(options["headset"], &error) ||
        !pc.Start(&error))
        return Fail(error);
    if (!kx::sim::ListDevices(std::cout, &error))
        return Fail(error);
    if (!pc.Shutdown(&error))
        return Fail(error);
    return 0;
}
