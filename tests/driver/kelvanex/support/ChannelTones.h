// Multichannel tone clients and their measure on the wire: each client
// channel plays a tone of its own (kChannelTones), and the level of every
// tone on every wire channel tells where each channel arrived.
#pragma once

#include "ksclient/audio_client.h"

#include <vector>

namespace kx::test {

inline constexpr double kChannelTones[8] = {300, 500, 700, 900, 1100, 1300, 1500, 1700};

// Interleaved 16-bit frames: channel c carries a sine of kChannelTones[c].
std::vector<SHORT> ChannelTones(ULONG rate, WORD channels, ULONG frames, double amplitude);

struct PlayOutcome {
    NTSTATUS open = STATUS_UNSUCCESSFUL;
    NTSTATUS rendered = STATUS_UNSUCCESSFUL;
};

// Opens a pin of `filter` in PCM `rate`/`channels`/16-bit (the default mask
// of the count) and renders `samples`, as the audio stack does; waits for
// the engine's latency to reach the wire.
PlayOutcome PlayPcm(const char16_t* filterName, ULONG rate, WORD channels, const std::vector<SHORT>& samples);

// The wire's samples of channel c as doubles in 16-bit scale.
std::vector<double> WireChannel(const kx::ksclient::WavData& wav, WORD channel);

// tones[w][k]: the level of client channel k's tone on wire channel w,
// over the frames from `from` on.
std::vector<std::vector<double>> ToneMatrix(const kx::ksclient::WavData& wav, WORD clientChannels, size_t from = 0);

}  // namespace kx::test
