// The voice changer's teardown against processing, under AddressSanitizer:
// no block may run on processors being freed.
#include "support/MagicSoundRace.h"

TEST(MagicSoundRace, TeardownWhileAMillionBlocksAreProcessed)
{
    kx::test::RunMagicSoundTeardownRace(1000000);
}
