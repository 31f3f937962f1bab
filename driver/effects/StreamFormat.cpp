#include "StreamFormat.h"

#include "EndpointType.h"

#include <cstring>

namespace {

constexpr ULONG kWaveFormatAfterHeader = sizeof(KSDATAFORMAT);
constexpr ULONG kWaveFormatAfterBufferDesc = sizeof(KSDATAFORMAT) + 8;
constexpr ULONG kDataFormatExtensibleSize = sizeof(KSDATAFORMAT) + sizeof(WAVEFORMATEXTENSIBLE);

BOOLEAN IsRender(IStreamEngine* stream)
{
    return !stream || stream->GetDirection() == StreamRender;
}

NTSTATUS AskStream(IStreamEngine* stream, const WAVEFORMATEX* wave, ULONG bytes)
{
    if (!stream)
        return STATUS_INVALID_PARAMETER;
    WAVEFORMATEXTENSIBLE copy;
    memset(&copy, 0, sizeof(copy));
    memcpy(&copy, wave, bytes < sizeof(copy) ? bytes : sizeof(copy));
    return stream->FindFormat(&copy);
}

}  // namespace

NTSTATUS CheckWaveFormat(const WAVEFORMATEX* f, ULONG bytes)
{
    if (!f || bytes < sizeof(WAVEFORMATEX))
        return STATUS_INVALID_PARAMETER;
    const ULONG bits = f->wBitsPerSample;
    if (f->nChannels < 1 || f->nChannels > kMaximumStreamChannels || bits < 8 || bits > 32 || bits % 8 != 0)
        return STATUS_INVALID_PARAMETER;
    const ULONG blockAlign = f->nChannels * (bits / 8);
    if (f->nBlockAlign != blockAlign ||
        static_cast<ULONG64>(f->nAvgBytesPerSec) != static_cast<ULONG64>(f->nSamplesPerSec) * blockAlign)
        return STATUS_INVALID_PARAMETER;
    if (f->wFormatTag == WAVE_FORMAT_EXTENSIBLE) {
        if (bytes < sizeof(WAVEFORMATEXTENSIBLE) || f->cbSize < kWaveFormatExtensibleExtra)
            return STATUS_INVALID_PARAMETER;
        const auto* x = reinterpret_cast<const WAVEFORMATEXTENSIBLE*>(f);
        if (x->Samples.wValidBitsPerSample == 0 || x->Samples.wValidBitsPerSample > bits)
            return STATUS_INVALID_PARAMETER;
    }
    return STATUS_SUCCESS;
}

WORD EffectiveFormatTag(const WAVEFORMATEX* f, ULONG bytes)
{
    if (f->wFormatTag != WAVE_FORMAT_EXTENSIBLE)
        return f->wFormatTag;
    if (bytes < sizeof(WAVEFORMATEXTENSIBLE))
        return WAVE_FORMAT_UNKNOWN;
    return static_cast<WORD>(reinterpret_cast<const WAVEFORMATEXTENSIBLE*>(f)->SubFormat.Data1);
}

BOOLEAN IsSampleFormat(const WAVEFORMATEX* f, ULONG bytes)
{
    if (!f || bytes < sizeof(WAVEFORMATEX))
        return FALSE;
    const WORD tag = EffectiveFormatTag(f, bytes);
    return tag == WAVE_FORMAT_PCM || tag == WAVE_FORMAT_IEEE_FLOAT ? TRUE : FALSE;
}

NTSTATUS ValidateAudioDataFormat(IStreamEngine* stream, const KSDATAFORMAT* format, const WAVEFORMATEX** waveFormat)
{
    if (waveFormat)
        *waveFormat = nullptr;
    if (!format || format->FormatSize < kDataFormatWaveFormatExSize ||
        !IsEqualGUID(format->MajorFormat, KSDATAFORMAT_TYPE_AUDIO))
        return STATUS_INVALID_PARAMETER;
    ULONG offset;
    if (format->FormatSize == kDataFormatWaveFormatExSize || format->FormatSize == kDataFormatExtensibleSize)
        offset = kWaveFormatAfterHeader;
    else if (format->FormatSize == kDataFormatDSoundSize)
        offset = kWaveFormatAfterBufferDesc;
    else
        return STATUS_INVALID_PARAMETER;
    const auto* wave = reinterpret_cast<const WAVEFORMATEX*>(reinterpret_cast<const UCHAR*>(format) + offset);
    const ULONG waveBytes = format->FormatSize - offset;
    if (waveFormat)
        *waveFormat = wave;
    NTSTATUS status = CheckWaveFormat(wave, waveBytes);
    if (!NT_SUCCESS(status))
        return status;
    if (!IsRender(stream)) {
        status = AskStream(stream, wave, waveBytes);
        return NT_SUCCESS(status) ? status : STATUS_INVALID_PARAMETER;
    }
    if (EffectiveFormatTag(wave, waveBytes) == WAVE_FORMAT_PCM) {
        if (wave->nSamplesPerSec < kMinimumStreamRate || wave->nSamplesPerSec > kMaximumStreamRate)
            return STATUS_INVALID_PARAMETER;
        return STATUS_SUCCESS;
    }
    return AskStream(stream, wave, waveBytes);
}

NTSTATUS SpeakerConfigFromChannels(const WAVEFORMATEX* format, ULONG* config)
{
    const ULONG channels = format ? format->nChannels : 2;
    *config = channels == 1 ? kMonoSpeakerConfig : channels == 4 ? 3 : channels == 6 ? 6 : channels == 8 ? 7 : 4;
    return STATUS_SUCCESS;
}

NTSTATUS SpeakerConfigForEndpoint(const WAVEFORMATEX* format, ULONG endpointType, ULONG* config)
{
    SpeakerConfigFromChannels(format, config);
    const BOOLEAN headphones = endpointType == EndpointHeadphones || endpointType == EndpointFrontHeadphones ||
                               endpointType == EndpointHeadset;
    if (*config == 4 && headphones)
        *config = 1;
    return STATUS_SUCCESS;
}

ULONG SampleClassOf(const WAVEFORMATEXTENSIBLE* format)
{
    if (EffectiveFormatTag(&format->Format, sizeof(*format)) != WAVE_FORMAT_PCM)
        return 2;
    const ULONG bits = format->Format.wBitsPerSample;
    return bits < 24 ? 0 : bits < 32 ? 1 : 2;
}
