// Channels by speaker position, as the panel numbers them (volume extras
// and test-sound channel codes alike):
//
//   position  0    1    2    3    4       5     6     7
//   speaker   FL   FR   BL   BR   centre  LFE   SL    SR
//   mask bit  1    2    16   32   4       8     512   1024
//
// A stream of n channels carries the speakers of ChannelLayoutMask(n) in
// ascending bit order (the kernel-streaming order).
#pragma once

#include <cstdint>

namespace kx::simlink {

inline constexpr uint32_t kSpeakerPositionCount = 8;
inline constexpr uint32_t kSpeakerMaskOfPosition[kSpeakerPositionCount] = {0x1, 0x2, 0x10, 0x20, 0x4, 0x8, 0x200, 0x400};

// 1: front left; 2: the front pair; 4: front and back pairs; 6: 5.1; 8: 7.1;
// other counts: the first n speakers of 7.1 in ascending bit order.
uint32_t ChannelLayoutMask(uint32_t channels);

// The index of a speaker (one mask bit) within a layout; -1 when the
// layout lacks it or `speaker` is not one bit.
int ChannelIndexOfSpeaker(uint32_t layout, uint32_t speaker);

}  // namespace kx::simlink
