// The voice changer's teardown against processing, under ThreadSanitizer:
// the rundown, the settings lock and the enable order every access of the
// processors, with no data race reported.
#include "support/MagicSoundRace.h"

TEST(MagicSoundRace, TeardownWhileAMillionBlocksAreProcessed)
{
    kx::test::RunMagicSoundTeardownRace(1000000);
}
