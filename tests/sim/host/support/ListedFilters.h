// The wave filters a `devices` listing shows with a streaming pin 0.
#pragma once

#include <sstream>
#include <string>
#include <vector>

namespace kx::test {

// Render filters: "in" (pin 0 takes the client's stream); capture: "out".
inline std::vector<std::string> ListedStreamingFilters(const std::string& listing, const char* direction)
{
    const std::string pin = std::string("  pin 0 ") + direction + " streaming";
    std::vector<std::string> names;
    std::istringstream in(listing);
    std::string line, current;
    while (std::getline(in, line)) {
        if (line.rfind("filter ", 0) == 0)
            current = line.substr(7, line.find(':') - 7);
        else if (line.rfind(pin, 0) == 0 && !current.empty())
            names.push_back(current);
    }
    return names;
}

}  // namespace kx::test
