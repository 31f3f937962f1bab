// Fuzz target: a descriptor blob (device, configuration and string
// descriptors, or a configuration descriptor alone) as a virtual headset on
// the USB bus, through the driver's real path: loaded, the headset plugged
// in, its filters listed and one stream opened, then removed and unloaded
// (support/PluggedPc.h). Whatever the descriptors, the driver starts or
// refuses cleanly and leaves no pool block behind. At exit it prints how
// many inputs the driver started on and streamed from. Mutations work on
// whole descriptors (support/DescriptorMutator.h).
#include "support/DescriptorMutator.h"
#include "support/FuzzHooks.h"
#include "support/PluggedPc.h"

#include "headset/DescriptorSet.h"
#include "headset/Headset.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Counts {
    unsigned long blobs = 0;
    unsigned long started = 0;
    unsigned long streamed = 0;
};
Counts g_counts;

void PrintCounts()
{
    std::fprintf(stderr, "fuzz figures: started on %lu of %lu headsets, streamed from %lu\n", g_counts.started,
                 g_counts.blobs, g_counts.streamed);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool printing = std::atexit(PrintCounts) == 0;
    (void)printing;
    headset::DescriptorSet descriptors;
    std::string error;
    if (!headset::ParseBlob(std::vector<UCHAR>(data, data + size), &descriptors, &error))
        return 0;
    g_counts.blobs++;
    headset::Headset device(std::move(descriptors), headset::HeadsetSettings{});
    const kx::fuzz::PlugOutcome outcome = kx::fuzz::PlugAndUnplug(&device, kx::fuzz::IdentityOf(device.Descriptors().device));
    g_counts.started += outcome.started;
    g_counts.streamed += outcome.streamed;
    return 0;
}

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned seed)
{
    return kx::fuzz::MutateDescriptorBlob(data, size, maxSize, seed);
}
