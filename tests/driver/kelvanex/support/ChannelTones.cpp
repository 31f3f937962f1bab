#include "support/ChannelTones.h"

#include "support/BootedPc.h"
#include "support/WireAnalysis.h"

#include "ks/wave_format.h"

#include <cmath>

namespace kx::test {

std::vector<SHORT> ChannelTones(ULONG rate, WORD channels, ULONG frames, double amplitude)
{
    std::vector<SHORT> samples(size_t(frames) * channels);
    for (ULONG i = 0; i < frames; ++i)
        for (WORD c = 0; c < channels; ++c)
            samples[size_t(i) * channels + c] =
                static_cast<SHORT>(std::lround(amplitude * std::sin(2 * M_PI * kChannelTones[c] * i / rate)));
    return samples;
}

PlayOutcome PlayPcm(const char16_t* filterName, ULONG rate, WORD channels, const std::vector<SHORT>& samples)
{
    PlayOutcome outcome;
    kx::ksclient::KsFilter filter;
    outcome.open = filter.Open(filterName);
    if (!NT_SUCCESS(outcome.open))
        return outcome;
    KSDATAFORMAT_WAVEFORMATEX format = {};
    format.DataFormat.FormatSize = sizeof(format);
    format.DataFormat.MajorFormat = KSDATAFORMAT_TYPE_AUDIO;
    format.DataFormat.SubFormat = KSDATAFORMAT_SUBTYPE_PCM;
    format.DataFormat.Specifier = KSDATAFORMAT_SPECIFIER_WAVEFORMATEX;
    format.DataFormat.SampleSize = channels * 2;
    format.WaveFormatExt = ks::MakeWaveFormat(rate, channels, 16, 16).WaveFormatExt;
    kx::ksclient::KsPin pin;
    outcome.open = filter.CreatePin(0, &format.DataFormat, &pin);
    if (!NT_SUCCESS(outcome.open))
        return outcome;
    outcome.rendered = pin.Render(reinterpret_cast<const BYTE*>(samples.data()), samples.size() * 2);
    Sleep(200);  // the engine's latency reaches the wire
    pin.Close();
    return outcome;
}

std::vector<double> WireChannel(const kx::ksclient::WavData& wav, WORD channel)
{
    const WORD channels = wav.format.Format.nChannels;
    const ULONG bytes = wav.format.Format.wBitsPerSample / 8;
    const size_t frames = wav.samples.size() / (size_t(channels) * bytes);
    std::vector<double> out(frames);
    for (size_t f = 0; f < frames; ++f) {
        const BYTE* p = wav.samples.data() + (f * channels + channel) * bytes;
        LONG v = 0;
        for (ULONG b = 0; b < bytes; ++b)
            v |= LONG(p[b]) << (8 * (4 - bytes + b));
        out[f] = double(v) / 65536.0;
    }
    return out;
}

std::vector<std::vector<double>> ToneMatrix(const kx::ksclient::WavData& wav, WORD clientChannels, size_t from)
{
    std::vector<std::vector<double>> tones(wav.format.Format.nChannels);
    for (WORD w = 0; w < wav.format.Format.nChannels; ++w) {
        const std::vector<double> s = WireChannel(wav, w);
        const size_t start = from < s.size() ? from : s.size();
        for (WORD k = 0; k < clientChannels; ++k)
            tones[w].push_back(
                ToneLevel(s.data() + start, 1, s.size() - start, wav.format.Format.nSamplesPerSec, kChannelTones[k]));
    }
    return tones;
}

}  // namespace kx::test
