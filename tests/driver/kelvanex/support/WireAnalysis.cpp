#include "support/WireAnalysis.h"

#include <cstring>

namespace kx::test {

std::vector<SHORT> SamplesOf(const kx::ksclient::WavData& wav)
{
    std::vector<SHORT> samples(wav.samples.size() / 2);
    std::memcpy(samples.data(), wav.samples.data(), samples.size() * sizeof(SHORT));
    return samples;
}

size_t FirstSound(const std::vector<SHORT>& stereo, size_t from)
{
    size_t i = from;
    while (2 * i + 1 < stereo.size() && stereo[2 * i] == 0 && stereo[2 * i + 1] == 0)
        ++i;
    return i;
}

double LeftToneLevel(const kx::ksclient::WavData& wav, double frequency)
{
    return ToneLevel(reinterpret_cast<const SHORT*>(wav.samples.data()), 2, wav.samples.size() / 4,
                     wav.format.Format.nSamplesPerSec, frequency);
}

}  // namespace kx::test
