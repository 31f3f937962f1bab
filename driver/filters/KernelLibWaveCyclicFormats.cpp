// Formats of the wave miniport: validation of the data formats the port
// hands over, the data-range intersection of the streaming pin, and the
// engine's speaker configuration and sample class of a format.
#include "KernelLibWaveCyclic.h"

namespace {

constexpr ULONG kWaveAfterHeader = sizeof(KSDATAFORMAT);
constexpr ULONG kWaveAfterDSoundHeader = sizeof(KSDATAFORMAT) + 8;

// The tag that tells what the samples are: an extensible format's is the
// first 16 bits of its sub-format.
WORD EffectiveTag(const WAVEFORMATEX& format, ULONG available)
{
    if (format.wFormatTag != WAVE_FORMAT_EXTENSIBLE)
        return format.wFormatTag;
    if (available < sizeof(WAVEFORMATEXTENSIBLE) || format.cbSize < kWaveFormatExtensibleExtra)
        return 0;
    return static_cast<WORD>(reinterpret_cast<const WAVEFORMATEXTENSIBLE&>(format).SubFormat.Data1 & 0xFFFF);
}

BOOLEAN IsPcmBits(ULONG bits) { return bits == 8 || bits == 16 || bits == 24 || bits == 32; }

ULONG ChannelMaskFor(ULONG channels)
{
    switch (channels) {
    case 1:
        return 0x4;
    case 4:
        return 0x33;
    case 6:
        return 0x3F;
    case 8:
        return 0x63F;
    default:
        return 0x3;
    }
}

ULONG Smaller(ULONG a, ULONG b) { return a < b ? a : b; }

}  // namespace

ULONG WaveFormatBytes(const WAVEFORMATEX& format)
{
    const ULONG bytes = sizeof(WAVEFORMATEX) + format.cbSize;
    return bytes > sizeof(WAVEFORMATEXTENSIBLE) ? sizeof(WAVEFORMATEXTENSIBLE) : bytes;
}

NTSTATUS ValidateAudioDataFormat(IStreamEngine* stream, const KSDATAFORMAT* format, ULONG formatBytes,
                                 const WAVEFORMATEX** wave)
{
    if (wave)
        *wave = nullptr;
    if (!format || formatBytes < kDataFormatWaveFormatExSize || format->FormatSize > formatBytes ||
        !IsEqualGUID(format->MajorFormat, KSDATAFORMAT_TYPE_AUDIO))
        return STATUS_INVALID_PARAMETER;
    ULONG offset = 0;
    switch (format->FormatSize) {
    case kDataFormatWaveFormatExSize:
    case sizeof(KSDATAFORMAT_WAVEFORMATEX):
        offset = kWaveAfterHeader;
        break;
    case kDataFormatDSoundSize:
        offset = kWaveAfterDSoundHeader;
        break;
    default:
        return STATUS_INVALID_PARAMETER;
    }
    const auto* found = reinterpret_cast<const WAVEFORMATEX*>(reinterpret_cast<const UCHAR*>(format) + offset);
    if (wave)
        *wave = found;
    const ULONG available = format->FormatSize - offset;
    WAVEFORMATEXTENSIBLE copy = {};
    RtlCopyMemory(&copy, found, Smaller(available, Smaller(WaveFormatBytes(*found), sizeof(copy))));
    if (stream && stream->GetDirection() != StreamRender)
        return NT_SUCCESS(stream->FindFormat(&copy)) ? STATUS_SUCCESS : STATUS_INVALID_PARAMETER;
    const WORD tag = EffectiveTag(*found, available);
    if (tag == WAVE_FORMAT_PCM) {
        // Whole bytes per frame: the position arithmetic divides by them.
        if (found->nChannels >= 1 && found->nChannels <= 8 && found->nSamplesPerSec >= 100 &&
            found->nSamplesPerSec <= 192000 && IsPcmBits(found->wBitsPerSample) &&
            found->nBlockAlign == found->nChannels * found->wBitsPerSample / 8)
            return STATUS_SUCCESS;
        return STATUS_INVALID_PARAMETER;
    }
    return stream ? stream->FindFormat(&copy) : STATUS_INVALID_PARAMETER;
}

ULONG SpeakerConfigFromChannels(ULONG channels)
{
    switch (channels) {
    case 4:
        return 3;
    case 6:
        return 6;
    case 8:
        return 7;
    default:
        return 4;
    }
}

ULONG SampleClassOf(const WAVEFORMATEXTENSIBLE& format)
{
    if (EffectiveTag(format.Format, sizeof(format)) != WAVE_FORMAT_PCM)
        return 2;
    const ULONG bits = format.Format.wBitsPerSample;
    return bits < 24 ? 0 : bits < 32 ? 1 : 2;
}

BOOLEAN CKernelLibWaveCyclic::StreamHasSubFormat(const GUID& subFormat)
{
    const ULONG count = m_Stream->GetFormatCount();
    for (ULONG i = 0; i < count; ++i) {
        WAVEFORMATEXTENSIBLE format = {};
        if (!NT_SUCCESS(m_Stream->GetFormat(i, &format)))
            continue;
        const GUID own = format.Format.wFormatTag == WAVE_FORMAT_EXTENSIBLE ? format.SubFormat
                                                                            : KSDATAFORMAT_SUBTYPE_PCM;
        if (IsEqualGUID(own, subFormat))
            return TRUE;
    }
    return FALSE;
}

NTSTATUS CKernelLibWaveCyclic::DataRangeIntersection(ULONG pinId, PKSDATARANGE dataRange,
                                                     PKSDATARANGE matchingDataRange, ULONG outputBufferLength,
                                                     PVOID resultantFormat, PULONG resultantFormatLength)
{
    PAGED_CODE();
    if (!dataRange || !matchingDataRange || !resultantFormatLength || !m_Stream)
        return STATUS_INVALID_PARAMETER;
    // The client's header is all this step reads; its audio fields only
    // once its size says they are there.
    if (dataRange->FormatSize < sizeof(KSDATARANGE))
        return STATUS_INVALID_PARAMETER;
    if (!IsEqualGUID(dataRange->MajorFormat, KSDATAFORMAT_TYPE_AUDIO) || !StreamHasSubFormat(dataRange->SubFormat))
        return STATUS_NO_MATCH;
    if (pinId != kWaveStreamingPin)
        return STATUS_NO_MATCH;
    if (IsEqualGUID(dataRange->Specifier, KSDATAFORMAT_SPECIFIER_DSOUND))
        return STATUS_NOT_SUPPORTED;
    if (outputBufferLength == 0) {
        *resultantFormatLength = kWaveIntersectionBytes;
        return STATUS_BUFFER_OVERFLOW;
    }
    if (outputBufferLength < kWaveIntersectionBytes)
        return STATUS_BUFFER_TOO_SMALL;
    if (matchingDataRange->FormatSize < sizeof(KSDATARANGE_AUDIO))
        return STATUS_NO_MATCH;
    return IntersectStreamingPin(reinterpret_cast<const KSDATARANGE_AUDIO*>(dataRange), dataRange->FormatSize,
                                 reinterpret_cast<const KSDATARANGE_AUDIO*>(matchingDataRange), outputBufferLength,
                                 resultantFormat, resultantFormatLength);
}

NTSTATUS CKernelLibWaveCyclic::IntersectStreamingPin(const KSDATARANGE_AUDIO* client, ULONG clientBytes,
                                                     const KSDATARANGE_AUDIO* own, ULONG, PVOID result,
                                                     PULONG resultLength)
{
    auto* out = static_cast<KSDATAFORMAT_WAVEFORMATEX*>(result);
    if (!IsEqualGUID(client->DataRange.Specifier, GUID_NULL)) {
        if (clientBytes < sizeof(KSDATARANGE_AUDIO))
            return STATUS_INVALID_PARAMETER;
        if (client->MaximumSampleFrequency < own->MinimumSampleFrequency ||
            client->MinimumSampleFrequency > own->MaximumSampleFrequency ||
            client->MaximumBitsPerSample < own->MinimumBitsPerSample ||
            client->MinimumBitsPerSample > own->MaximumBitsPerSample)
            return STATUS_NO_MATCH;
        if (!out)
            return STATUS_INVALID_PARAMETER;
        if (IsCapture() && m_CaptureStreamOpen)
            return STATUS_NO_MATCH;
        ULONG channels = Smaller(client->MaximumChannels, own->MaximumChannels);
        if (channels < 2 && !IsCapture())
            channels = 2;
        if (channels == 0)
            return STATUS_NO_MATCH;
        const ULONG bits = client->MaximumBitsPerSample > 16 ? 32 : 16;
        out->DataFormat = own->DataRange;
        WAVEFORMATEXTENSIBLE& wave = out->WaveFormatExt;
        wave = {};
        wave.Format.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
        wave.Format.nChannels = static_cast<WORD>(channels);
        wave.Format.nSamplesPerSec = Smaller(client->MaximumSampleFrequency, own->MaximumSampleFrequency);
        wave.Format.wBitsPerSample = static_cast<WORD>(bits);
        wave.Format.nBlockAlign = static_cast<WORD>(bits * channels / 8);
        wave.Format.nAvgBytesPerSec = wave.Format.nSamplesPerSec * wave.Format.nBlockAlign;
        wave.Format.cbSize = kWaveFormatExtensibleExtra;
        wave.Samples.wValidBitsPerSample = 16;
        wave.dwChannelMask = ChannelMaskFor(channels);
        wave.SubFormat = KSDATAFORMAT_SUBTYPE_PCM;
        out->DataFormat.SampleSize = wave.Format.nBlockAlign;
    } else {
        if (!out)
            return STATUS_INVALID_PARAMETER;
        // From the own range alone; it must be one of the stream's formats.
        const ULONG count = m_Stream->GetFormatCount();
        BOOLEAN matched = FALSE;
        for (ULONG i = 0; i < count && !matched; ++i) {
            WAVEFORMATEXTENSIBLE format = {};
            if (!NT_SUCCESS(m_Stream->GetFormat(i, &format)))
                continue;
            const GUID sub = format.Format.wFormatTag == WAVE_FORMAT_EXTENSIBLE ? format.SubFormat
                                                                                : KSDATAFORMAT_SUBTYPE_PCM;
            if (format.Format.nChannels == own->MaximumChannels &&
                format.Format.nSamplesPerSec == own->MaximumSampleFrequency &&
                format.Format.wBitsPerSample == own->MaximumBitsPerSample && IsEqualGUID(sub, KSDATAFORMAT_SUBTYPE_PCM)) {
                out->DataFormat = own->DataRange;
                out->WaveFormatExt = format;
                matched = TRUE;
            }
        }
        if (!matched)
            return STATUS_NO_MATCH;
        out->DataFormat.SampleSize = 0;
    }
    out->DataFormat.FormatSize = kWaveIntersectionBytes;
    *resultLength = kWaveIntersectionBytes;
    return STATUS_SUCCESS;
}
