#include "ReverbSendDownmix.h"

namespace {

struct SEND_DOWNMIX_ROW {
    ULONG Channels;
    ULONG Slots;  // bit k: channel k is summed
    float Scale;
};

constexpr SEND_DOWNMIX_ROW kSendDownmix[] = {
    {4, 0x0F, 0.5f},
    {6, 0x1F, 0.25f},
    {7, 0x5F, 0.25f},
    {8, 0xDF, 0.25f},
};

}  // namespace

BOOLEAN DownmixForReverbSend(const float* const* channels, ULONG count, float* mono, ULONG frames)
{
    const SEND_DOWNMIX_ROW* row = nullptr;
    for (const SEND_DOWNMIX_ROW& r : kSendDownmix)
        if (r.Channels == count)
            row = &r;
    if (!row || !mono)
        return FALSE;
    for (ULONG i = 0; i < frames; ++i)
        mono[i] = 0.0f;
    for (ULONG c = 0; c < 8; ++c) {
        if (!(row->Slots & (1u << c)) || !channels[c])
            continue;
        const float* in = channels[c];
        for (ULONG i = 0; i < frames; ++i)
            mono[i] += in[i];
    }
    for (ULONG i = 0; i < frames; ++i)
        mono[i] *= row->Scale;
    return TRUE;
}
