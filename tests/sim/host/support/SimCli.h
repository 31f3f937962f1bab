// Runs the kelvanex-sim binary (KX_SIM_BINARY, defined by the test's
// target) with arguments and collects its exit code and both outputs.
#pragma once

#include "TempPath.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace kx::test {

struct SimRun {
    int exitCode = -1;
    std::string out, err;
};

inline std::string ReadText(const std::string& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

inline SimRun Sim(const std::string& arguments)
{
    const std::string out = ProcessTempPath("kx-cli-stdout.txt").string();
    const std::string err = ProcessTempPath("kx-cli-stderr.txt").string();
    const std::string command = std::string(KX_SIM_BINARY) + " " + arguments + " >" + out + " 2>" + err;
    SimRun run;
    const int status = std::system(command.c_str());
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = ReadText(out);
    run.err = ReadText(err);
    std::filesystem::remove(out);
    std::filesystem::remove(err);
    return run;
}

}  // namespace kx::test
