// The driver's notices (DriverNotice.h) among the log's lines: why a device
// did not start, why a stream got no filter, what was left out.
#pragma once

#include <string>
#include <vector>

namespace kx::sim {

// Every notice the log keeps, oldest first, without the prefix.
std::vector<std::string> DriverNotices();
// "(0xC0000001)" followed by ": " and the last notice when there is one.
std::string StatusWithReason(const std::string& status);

}  // namespace kx::sim
