// Writes the fixture headsets' descriptor blobs and settings files.
//   kx_headset_fixtures <directory>
#include "headset/Fixtures.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <directory>\n", argv[0]);
        return 2;
    }
    if (!headset::WriteFixtureFiles(argv[1])) {
        std::fprintf(stderr, "cannot write fixtures to %s\n", argv[1]);
        return 1;
    }
    return 0;
}
