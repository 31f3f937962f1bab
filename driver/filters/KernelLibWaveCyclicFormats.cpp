// Formats of the wave miniport: the data-range intersections of the
// streaming and pass-through pins. Validation of data formats and what the
// engine derives from a format are the effect side's (StreamFormat.h).
#include "KernelLibWaveCyclic.h"

namespace {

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

GUID SubFormatOf(const WAVEFORMATEXTENSIBLE& format)
{
    return format.Format.wFormatTag == WAVE_FORMAT_EXTENSIBLE ? format.SubFormat : KSDATAFORMAT_SUBTYPE_PCM;
}

}  // namespace

ULONG WaveFormatBytes(const WAVEFORMATEX& format)
{
    const ULONG bytes = sizeof(WAVEFORMATEX) + format.cbSize;
    return bytes > sizeof(WAVEFORMATEXTENSIBLE) ? sizeof(WAVEFORMATEXTENSIBLE) : bytes;
}

BOOLEAN CKernelLibWaveCyclic::StreamHasSubFormat(const GUID& subFormat)
{
    const ULONG count = m_Stream->GetFormatCount();
    for (ULONG i = 0; i < count; ++i) {
        WAVEFORMATEXTENSIBLE format = {};
        if (!NT_SUCCESS(m_Stream->GetFormat(i, &format)))
            continue;
        if (IsEqualGUID(SubFormatOf(format), subFormat))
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
    if (matchingDataRange->FormatSize < sizeof(KSDATARANGE_AUDIO))
        return STATUS_NO_MATCH;
    const auto* client = reinterpret_cast<const KSDATARANGE_AUDIO*>(dataRange);
    const auto* own = reinterpret_cast<const KSDATARANGE_AUDIO*>(matchingDataRange);
    if (pinId == kWavePassThroughPin && HasPassThroughPin())
        return IntersectPassThroughPin(client, dataRange->FormatSize, own, matchingDataRange->FormatSize,
                                       outputBufferLength, resultantFormat, resultantFormatLength);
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
    return IntersectStreamingPin(client, dataRange->FormatSize, own, resultantFormat, resultantFormatLength);
}

// Non-PCM stereo formats only; the client's maxima are read once its size
// says they are there.
NTSTATUS CKernelLibWaveCyclic::IntersectPassThroughPin(const KSDATARANGE_AUDIO* client, ULONG clientBytes,
                                                       const KSDATARANGE_AUDIO* own, ULONG, ULONG outputLength,
                                                       PVOID result, PULONG resultLength)
{
    if (IsEqualGUID(client->DataRange.SubFormat, KSDATAFORMAT_SUBTYPE_PCM))
        return STATUS_NO_MATCH;
    const GUID& specifier = client->DataRange.Specifier;
    const BOOLEAN dsound = IsEqualGUID(specifier, KSDATAFORMAT_SPECIFIER_DSOUND);
    if (!dsound && !IsEqualGUID(specifier, KSDATAFORMAT_SPECIFIER_WAVEFORMATEX) && !IsEqualGUID(specifier, GUID_NULL))
        return STATUS_NO_MATCH;
    const ULONG size = dsound ? kWaveDSoundIntersectionBytes : kWaveIntersectionBytes;
    if (outputLength == 0) {
        *resultLength = size;
        return STATUS_BUFFER_OVERFLOW;
    }
    if (outputLength < size)
        return STATUS_BUFFER_TOO_SMALL;
    if (clientBytes < sizeof(KSDATARANGE_AUDIO))
        return STATUS_INVALID_PARAMETER;
    if (!result)
        return STATUS_INVALID_PARAMETER;
    const ULONG channels = Smaller(client->MaximumChannels, own->MaximumChannels);
    if (channels != 2)
        return STATUS_NO_MATCH;
    WAVEFORMATEXTENSIBLE wave = {};
    wave.Format.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
    wave.Format.nChannels = static_cast<WORD>(channels);
    wave.Format.nSamplesPerSec = Smaller(client->MaximumSampleFrequency, own->MaximumSampleFrequency);
    const ULONG bits = Smaller(client->MaximumBitsPerSample, own->MaximumBitsPerSample);
    wave.Format.wBitsPerSample = static_cast<WORD>(bits);
    wave.Format.nBlockAlign = static_cast<WORD>(bits * 2 / 8);
    wave.Format.nAvgBytesPerSec = wave.Format.nSamplesPerSec * wave.Format.nBlockAlign;
    wave.Format.cbSize = kWaveFormatExtensibleExtra;
    wave.Samples.wValidBitsPerSample = static_cast<WORD>(bits > 24 ? 24 : bits);
    wave.dwChannelMask = ChannelMaskFor(channels);
    wave.SubFormat = client->DataRange.SubFormat;

    KSDATAFORMAT header = {};
    header.FormatSize = size;
    header.MajorFormat = KSDATAFORMAT_TYPE_AUDIO;
    header.SubFormat = client->DataRange.SubFormat;
    header.SampleSize = wave.Format.nBlockAlign;
    if (dsound) {
        auto* out = static_cast<KSDATAFORMAT_DSOUND*>(result);
        RtlZeroMemory(out, size);
        header.Specifier = KSDATAFORMAT_SPECIFIER_DSOUND;
        out->DataFormat = header;
        RtlCopyMemory(&out->BufferDesc.WaveFormatEx, &wave, sizeof(wave));
    } else {
        auto* out = static_cast<KSDATAFORMAT_WAVEFORMATEX*>(result);
        header.Specifier = KSDATAFORMAT_SPECIFIER_WAVEFORMATEX;
        out->DataFormat = header;
        out->WaveFormatExt = wave;
    }
    *resultLength = size;
    return STATUS_SUCCESS;
}

NTSTATUS CKernelLibWaveCyclic::IntersectStreamingPin(const KSDATARANGE_AUDIO* client, ULONG clientBytes,
                                                     const KSDATARANGE_AUDIO* own, PVOID result, PULONG resultLength)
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
            const GUID sub = SubFormatOf(format);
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
