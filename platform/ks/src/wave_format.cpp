#include "ks/wave_format.h"

#include <cstring>

namespace ks {

DWORD DefaultChannelMask(WORD channels)
{
    switch (channels) {
    case 1: return KSAUDIO_SPEAKER_MONO;
    case 2: return KSAUDIO_SPEAKER_STEREO;
    case 4: return KSAUDIO_SPEAKER_QUAD;
    case 6: return KSAUDIO_SPEAKER_5POINT1;
    case 8: return KSAUDIO_SPEAKER_7POINT1_SURROUND;
    default: return 0;
    }
}

KSDATAFORMAT_WAVEFORMATEX MakeWaveFormat(DWORD samplesPerSec, WORD channels, WORD containerBits, WORD validBits,
                                         const GUID& subFormat)
{
    KSDATAFORMAT_WAVEFORMATEX f{};
    f.DataFormat.FormatSize = sizeof(KSDATAFORMAT_WAVEFORMATEX);
    f.DataFormat.Flags = 0;
    f.DataFormat.MajorFormat = KSDATAFORMAT_TYPE_AUDIO;
    f.DataFormat.SubFormat = subFormat;
    f.DataFormat.Specifier = KSDATAFORMAT_SPECIFIER_WAVEFORMATEX;
    WAVEFORMATEXTENSIBLE& w = f.WaveFormatExt;
    w.Format.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
    w.Format.nChannels = channels;
    w.Format.nSamplesPerSec = samplesPerSec;
    w.Format.nBlockAlign = static_cast<WORD>(containerBits / 8 * channels);
    w.Format.nAvgBytesPerSec = samplesPerSec * w.Format.nBlockAlign;
    w.Format.wBitsPerSample = containerBits;
    w.Format.cbSize = kWaveFormatExtensibleExtra;
    w.Samples.wValidBitsPerSample = validBits;
    w.dwChannelMask = DefaultChannelMask(channels);
    w.SubFormat = subFormat;
    f.DataFormat.SampleSize = w.Format.nBlockAlign;
    return f;
}

const WAVEFORMATEX* FindWaveFormat(const KSDATAFORMAT* format, ULONG available)
{
    if (format == nullptr || available < sizeof(KSDATAFORMAT) || format->FormatSize > available)
        return nullptr;
    ULONG offset = 0;
    if (format->Specifier == KSDATAFORMAT_SPECIFIER_WAVEFORMATEX)
        offset = sizeof(KSDATAFORMAT);
    else if (format->Specifier == KSDATAFORMAT_SPECIFIER_DSOUND)
        offset = sizeof(KSDATAFORMAT) + 8;
    else
        return nullptr;
    if (format->FormatSize < offset + sizeof(WAVEFORMATEX))
        return nullptr;
    const auto* wave = reinterpret_cast<const WAVEFORMATEX*>(reinterpret_cast<const BYTE*>(format) + offset);
    WORD extra = 0;
    std::memcpy(&extra, reinterpret_cast<const BYTE*>(wave) + offsetof(WAVEFORMATEX, cbSize), sizeof(extra));
    if (format->FormatSize < offset + sizeof(WAVEFORMATEX) + extra)
        return nullptr;
    return wave;
}

WORD EffectiveFormatTag(const WAVEFORMATEX& format)
{
    if (format.wFormatTag != WAVE_FORMAT_EXTENSIBLE)
        return format.wFormatTag;
    if (format.cbSize < kWaveFormatExtensibleExtra)
        return WAVE_FORMAT_UNKNOWN;
    const auto& ext = reinterpret_cast<const WAVEFORMATEXTENSIBLE&>(format);
    GUID sub;
    std::memcpy(&sub, &ext.SubFormat, sizeof(sub));
    return static_cast<WORD>(sub.Data1 & 0xFFFF);
}

bool GuidMatches(const GUID& a, const GUID& b)
{
    return a == b || a == GUID_NULL || b == GUID_NULL;
}

}  // namespace ks
