#include "simlink/ChannelLayout.h"

namespace kx::simlink {

uint32_t ChannelLayoutMask(uint32_t channels)
{
    switch (channels) {
    case 1:
        return 0x1;
    case 2:
        return 0x3;
    case 4:
        return 0x33;
    case 6:
        return 0x3F;
    case 8:
        return 0x63F;
    default:
        break;
    }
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
    int index = 0;
    for (uint32_t bit = 1; bit < speaker; bit <<= 1)
        if (layout & bit)
            ++index;
    return index;
}

}  // namespace kx::simlink
