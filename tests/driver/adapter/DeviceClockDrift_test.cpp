// The backlog a device without feedback builds, as the render stream
// measures it from the capture stream's clock.
#include "DeviceClockDrift.h"

#include <gtest/gtest.h>

namespace {

// A minute of 1 ms packets of 48 frames against a device clock measured as
// delivered / nominal; a drop empties one packet when asked.
struct DriftRun {
    ULONG drops = 0;
    LONG64 highest = 0;
};
DriftRun Minute(double ratio, ULONG64 measureFrames)
{
    CDeviceClockDrift drift;
    DriftRun run;
    ULONG64 nominal = 0;
    for (ULONG packet = 0; packet < 60000; ++packet) {
        nominal += 48;
        const ULONG64 measured = nominal < measureFrames ? nominal : measureFrames;
        const ULONG64 delivered = static_cast<ULONG64>(static_cast<double>(measured) * ratio);
        if (drift.Sent(48, delivered, measured, 48)) {
            ++run.drops;
            drift.Dropped(48);
        }
        run.highest = drift.Backlog() > run.highest ? drift.Backlog() : run.highest;
    }
    return run;
}

TEST(DeviceClockDrift, ASlowDeviceIsHeldWithinAPacketAndAFastOneIsLeftAlone)
{
    const struct {
        const char* name;
        double ratio;
        ULONG64 measure;  // frames the capture has measured (capped)
        ULONG drops;
    } cases[] = {
        {"500 ppm slow", 1 - 500e-6, ~0ull, 30},
        {"100 ppm slow", 1 - 100e-6, ~0ull, 6},
        {"on time", 1.0, ~0ull, 0},
        {"500 ppm fast", 1 + 500e-6, ~0ull, 0},
        {"a measure under a second", 1 - 500e-6, CDeviceClockDrift::kShortestMeasure - 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DriftRun run = Minute(c.ratio, c.measure);
        EXPECT_NEAR(double(run.drops), double(c.drops), 1.0);
        EXPECT_LE(run.highest, 48);
    }
}

}  // namespace
