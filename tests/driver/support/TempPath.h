// Temporary file paths that belong to one test process: CTest runs the
// tests in parallel, each in its own process.
#pragma once

#include <filesystem>
#include <string>

#include <unistd.h>

namespace kx::test {

inline std::filesystem::path ProcessTempPath(const std::string& name)
{
    return std::filesystem::temp_directory_path() / ("kx-" + std::to_string(::getpid()) + "-" + name);
}

}  // namespace kx::test
