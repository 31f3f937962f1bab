/*
 * Turns a channel count into a speaker mask, and a speaker bit into its channel index by counting
 * the layout's lower bits.
 */
#include "simlink/ChannelLayout.h"

#include "ks/wave_format.h"

namespace kx::simlink {

uint32_t ChannelLayoutMask(uint32_t channels)
{
    // Mono counts as front left here, where a stream's mask says centre.
    if (channels == 1)
        return 0x1;
    if (channels <= 8 && ks::DefaultChannelMask(static_cast<WORD>(channels)))
        return ks::DefaultChannelMask(static_cast<WORD>(channels));
    // Reached when no default mask applies: 3 channels take bits 1, 2 and 4, giving 0x7; counts
    // above 8 end at 0x63F.
    uint32_t mask = 0;
    uint32_t left = channels;
    for (uint32_t bit = 1; bit && left; bit <<= 1)
        if (0x63Fu & bit) {
            mask |= bit;
            --left;
        }
    return mask;
}

int ChannelIndexOfSpeaker(uint32_t layout, uint32_t speaker)
{
    if (speaker == 0 || (speaker & (speaker - 1)) != 0 || !(layout & speaker))
        return -1;
    // In layout 0x63F, speaker 0x200 has six set bits below it, so its index is 6.
    int index = 0;
    for (uint32_t bit = 1; bit < speaker; bit <<= 1)
        if (layout & bit)
            ++index;
    return index;
}

}  // namespace kx::simlink
