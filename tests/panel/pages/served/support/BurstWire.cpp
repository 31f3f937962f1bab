/*
 * Plays a short two-tone burst through a caller's play command and reads back what reached the
 * wire. PlayBurst writes the input, runs the command, loads the recording and finds the frame
 * where the burst begins. LevelDb then measures time windows relative to that frame, so a delay
 * before the burst does not shift them. Check error before measuring, because LevelDb does not
 * look at it.
 */
#include "BurstWire.h"

#include "ksclient/wav_file.h"
#include "support/WireAnalysis.h"

#include <cmath>
#include <cstdlib>

namespace kx::pagestest {

static_assert(sizeof(SHORT) == sizeof(int16_t) && static_cast<SHORT>(-1) < 0, "the wire's samples are int16_t");

namespace {

constexpr double kInputRate = 48000;
constexpr double kInputSeconds = 2.0;
constexpr double kBurstHz[2] = {1000, 1600};
// 0.01 of full scale: 32767 / 100 is about 327.
constexpr int kStartThreshold = 327;  // -40 dBFS

bool WriteBurst(const std::string& path)
{
    // The vector starts as zeros, so filling the first 24000 of its 96000 frames leaves the
    // remaining 1.5 seconds silent.
    std::vector<SHORT> input(static_cast<size_t>(2 * kInputSeconds * kInputRate));
    for (size_t i = 0; i < static_cast<size_t>(kBurstSeconds * kInputRate); ++i)
        for (size_t side = 0; side < 2; ++side)
            input[2 * i + side] =
                static_cast<SHORT>(std::lround(0.25 * 32767 * std::sin(2 * M_PI * kBurstHz[side] * i / kInputRate)));
    return kx::test::WriteStereoWav(path, input, static_cast<ULONG>(kInputRate));
}

}  // namespace

double BurstWire::LevelDb(size_t channel, double from, double to) const
{
    // At 48 kHz, from 0.5 to 1.0 covers 24000 frames beginning 24000 after start. The caller keeps
    // to at or above from, since the length is an unsigned difference.
    const size_t first = start + static_cast<size_t>(from * rate), last = start + static_cast<size_t>(to * rate);
    // The tiny term keeps the logarithm finite: a fully silent window reads -300 dB instead of
    // minus infinity.
    return 10 * std::log10(kx::test::ChannelEnergy(frames, channels, channel, first, last - first) + 1e-30);
}

BurstWire PlayBurst(const std::function<int(const std::string& arguments)>& play, long endpoint,
                    const std::string& folder, const std::string& label)
{
    BurstWire wire;
    const std::string in = folder + "/burst.wav", out = folder + "/wire-" + label + ".wav";
    if (!WriteBurst(in)) {
        wire.error = "cannot write " + in;
        return wire;
    }
    const int code = play("play --server --endpoint " + std::to_string(endpoint) + " --in " + in + " --wire " + out);
    kx::ksclient::WavData data;
    // The exit code is tested first, so a wire file left by an earlier run is not read after a
    // failed play.
    if (code != 0 || !NT_SUCCESS(kx::ksclient::ReadWavFile(out, &data)) || data.format.Format.wBitsPerSample != 16) {
        wire.error = "play exited " + std::to_string(code) + ", no 16-bit wire in " + out;
        return wire;
    }
    wire.frames = kx::test::SamplesOf(data);
    wire.channels = data.format.Format.nChannels;
    wire.rate = data.format.Format.nSamplesPerSec;
    const size_t count = wire.channels ? wire.frames.size() / wire.channels : 0;
    // count stands for "not found" and keeps the search going; the first loud sample on any
    // channel replaces it and ends the loop.
    wire.start = count;
    for (size_t f = 0; f < count && wire.start == count; ++f)
        for (size_t c = 0; c < wire.channels; ++c)
            if (std::abs(wire.frames[f * wire.channels + c]) > kStartThreshold)
                wire.start = f;
    // Asks for more than 1.2 seconds of recording from the start, 57600 frames at 48 kHz. A silent
    // or empty wire fails here too, as start is then count.
    if (wire.start + static_cast<size_t>(1.2 * wire.rate) >= count)
        wire.error = "no burst with its second after it in " + out;
    return wire;
}

}  // namespace kx::pagestest
