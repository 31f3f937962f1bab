/*
 * Converts between the command line's reverb text and the two words of the effect-control
 * property. Reading and writing share one request helper: word 0 holds the environment in its low
 * byte with an on or off bit above it, word 1 the room size. Writing "off" reads the present words
 * first, so that environment and size survive the switch.
 */
#include "GlobalReverbProperty.h"

#include "WaveProperty.h"

#include <cstdio>
#include <cstring>

namespace kx::sim {

namespace {

constexpr ULONG kNewFormOn = 0x100;
constexpr ULONG kNewFormOff = 0x200;
constexpr ULONG kEnvironments = 28;  // 0 is silence
const char* const kRoomSizes[] = {"small", "medium", "large"};

NTSTATUS Request(const kx::ksclient::KsFilter& filter, ULONG verb, ULONG words[2])
{
    return filter.Property(KSPROPSETID_EffectControl, KSPROPERTY_EFFECT_GLOBAL_REVERB, verb, nullptr, 0, words,
                           2 * sizeof(ULONG));
}

std::string Hex(NTSTATUS status)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%08x", static_cast<unsigned>(status));
    return text;
}

}  // namespace

bool GetGlobalReverb(const kx::ksclient::KsFilter& filter, std::string* value, std::string* error)
{
    // Answered in the form the driver reports in: the plain form says 28
    // for off, the new form keeps the index with an on or off bit.
    ULONG words[2] = {};
    const NTSTATUS status = Request(filter, KSPROPERTY_TYPE_GET, words);
    if (!NT_SUCCESS(status)) {
        *error = "reading the global reverb failed (" + Hex(status) + "; not a render filter?)";
        return false;
    }
    const ULONG index = words[0] & 0xFF;
    // Either form of off ends here: 0x205 by its off bit, a plain 28 by its index. 0x105 counts as
    // environment 5, on.
    const bool on = (words[0] & kNewFormOff) == 0 && index < kEnvironments;
    // A size beyond the three names is printed as its number, which keeps the table index in
    // range.
    const std::string size = words[1] < 3 ? kRoomSizes[words[1]] : std::to_string(words[1]);
    *value = on ? std::to_string(index) + "/" + size : "off";
    return true;
}

bool SetGlobalReverb(const kx::ksclient::KsFilter& filter, const std::string& value, std::string* error)
{
    // Size 1, medium, holds when the text gives just N.
    ULONG words[2] = {0, 1};
    if (value == "off") {
        // Off keeps the environment: read it back first.
        ULONG current[2] = {};
        if (NT_SUCCESS(Request(filter, KSPROPERTY_TYPE_GET, current)) && (current[0] & 0xFF) < kEnvironments)
            words[1] = current[1];
        // With 0x105 read back, this sends 0x205. An index of 28 or more has no environment to
        // keep, so 1 stands in.
        words[0] = kNewFormOff | ((current[0] & 0xFF) < kEnvironments ? current[0] & 0xFF : 1);
    } else {
        unsigned index = 0;
        char size[16] = {};
        char tail = 0;
        // "5/large" fills two fields. A character left over after the size fills the third, and a
        // count of 3 leaves sizeKnown false, so the text is refused.
        const int fields = std::sscanf(value.c_str(), "%u/%15[a-z]%c", &index, size, &tail);
        bool sizeKnown = fields == 1;
        for (ULONG s = 0; fields == 2 && s < 3; ++s)
            if (std::strcmp(size, kRoomSizes[s]) == 0) {
                words[1] = s;
                sizeKnown = true;
            }
        if (fields < 1 || !sizeKnown || index == 0 || index >= kEnvironments) {
            *error = "global-reverb '" + value + "' is not off, N or N/small|medium|large (N 1..27)";
            return false;
        }
        words[0] = kNewFormOn | index;
    }
    const NTSTATUS status = Request(filter, KSPROPERTY_TYPE_SET, words);
    if (!NT_SUCCESS(status)) {
        *error = "setting the global reverb failed (" + Hex(status) + "; not a render filter?)";
        return false;
    }
    return true;
}

}  // namespace kx::sim
