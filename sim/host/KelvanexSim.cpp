// kelvanex-sim: the simulated PC on the command line.
//
//   kelvanex-sim devices --headset NAME|FILE [--state DIR]
//   kelvanex-sim get --headset NAME --filter NAME PROPERTY [--state DIR]
//   kelvanex-sim set --headset NAME --filter NAME PROPERTY VALUE [--state DIR]
#include "SimulatedPc.h"

#include <cstring>
#include <iostream>
#include <map>
#include <string>
#include <vector>

namespace {

int Usage()
{
    std::cerr << "usage: kelvanex-sim devices --headset NAME|FILE [--state DIR]\n"
                 "       kelvanex-sim get --headset NAME --filter NAME PROPERTY [--state DIR]\n"
                 "       kelvanex-sim set --headset NAME --filter NAME PROPERTY VALUE [--state DIR]\n"
                 "properties: volume (dB), current-format (RATE/CHANNELS/BITS), endpoint-info (get)\n";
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
    std::vector<std::string> words;
    for (int i = 2; i < argc; ++i) {
        if (std::strncmp(argv[i], "--", 2) != 0) {
            words.push_back(argv[i]);
            continue;
        }
        if (i + 1 >= argc)
            return Fail(std::string("option '") + argv[i] + "' needs a value");
        options[argv[i] + 2] = argv[i + 1];
        ++i;
    }
    const size_t wantedWords = command == "get" ? 1 : command == "set" ? 2 : 0;
    if (command != "devices" && command != "get" && command != "set")
        return Fail("unknown command '" + command + "' (devices, get, set)");
    if (!options.count("headset"))
        return Fail("--headset is required");
    if (command != "devices" && !options.count("filter"))
        return Fail("--filter is required");
    if (words.size() != wantedWords)
        return Usage();

    std::string error;
    kx::sim::SimulatedPc pc;
    if (!pc.Boot(options.count("state") ? options["state"] : "", &error) || !pc.Attach(options["headset"], &error) ||
        !pc.Start(&error))
        return Fail(error);
    if (command == "devices" && !kx::sim::ListDevices(std::cout, &error))
        return Fail(error);
    if (command == "get") {
        std::string value;
        if (!kx::sim::GetFilterProperty(options["filter"], words[0], &value, &error))
            return Fail(error);
        std::cout << words[0] << " = " << value << "\n";
    }
    if (command == "set" && !kx::sim::SetFilterProperty(options["filter"], words[0], words[1], &error))
        return Fail(error);
    if (!pc.Shutdown(&error))
        return Fail(error);
    return 0;
}
