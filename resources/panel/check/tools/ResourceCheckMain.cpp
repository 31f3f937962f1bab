// Checks a laid-out program folder and prints every problem found:
//
//   mornvale-resource-check [PC_ROOT]
//
// PC_ROOT is the simulated PC's folder tree (build/pc); the folder checked
// is its C:\Program Files\Mornvale\. The exit code is 0 when nothing was
// found, 1 otherwise.
#include "resources/ResourceCheck.h"

#include "win32/sim.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc > 2) {
        std::fprintf(stderr, "usage: mornvale-resource-check [PC_ROOT]\n");
        return 2;
    }
    if (argc == 2)
        kx::win32::SetFileSystemRoot(argv[1]);
    const auto report = mornvale::resources::CheckProgramFolder(u"C:\\Program Files\\Mornvale\\");
    std::fputs(report.Text().c_str(), stdout);
    std::printf("%zu problem(s)\n", report.Problems().size());
    return report.Empty() ? 0 : 1;
}
