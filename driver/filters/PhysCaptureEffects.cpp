// The capture endpoint's effect objects: made at set-up from the stream's
// capability record, run over every block of their format. The objects
// take 16-bit pairs: a block of a wider container (24-bit packed, 32-bit)
// or of a mono microphone goes through them in pieces, each sample's top 16
// bits in and out, the bits below kept (a block the effects leave alone
// reaches the sink bit for bit); a mono microphone is on both channels of
// a pair and their mean comes back.
#include "PhysCapture.h"

#include "CapabilityRecord.h"
#include "DriverContext.h"

#include <cstring>

namespace {

constexpr ULONG kEffectsRate = 48000;
constexpr USHORT kEffectsChannels = 2;

// The upper 16 bits of a little-endian sample of `bytes` bytes.
SHORT Upper(const UCHAR* sample, ULONG bytes)
{
    SHORT value;
    std::memcpy(&value, sample + (bytes - 2), sizeof(value));
    return value;
}

VOID SetUpper(UCHAR* sample, ULONG bytes, SHORT value)
{
    std::memcpy(sample + (bytes - 2), &value, sizeof(value));
}

}  // namespace

BOOLEAN IsCaptureEffectsFormat(const WAVEFORMATEXTENSIBLE& format)
{
    const CAPTURE_EFFECT_LAYOUT layout = CaptureEffectLayout(format);
    return format.Format.nSamplesPerSec == kEffectsRate && layout.Channels == kEffectsChannels &&
                   format.Format.wBitsPerSample == 8 * layout.SampleBytes
               ? TRUE
               : FALSE;
}

CAPTURE_EFFECT_LAYOUT CaptureEffectLayout(const WAVEFORMATEXTENSIBLE& format)
{
    const WAVEFORMATEX& f = format.Format;
    const BOOLEAN pcm = f.wFormatTag == WAVE_FORMAT_PCM ||
                        (f.wFormatTag == WAVE_FORMAT_EXTENSIBLE && IsEqualGUID(format.SubFormat, KSDATAFORMAT_SUBTYPE_PCM));
    const ULONG bytes = f.nChannels ? f.nBlockAlign / f.nChannels : 0;
    if (!pcm || (f.nChannels != 1 && f.nChannels != 2) || bytes < 2 || bytes > 4 ||
        f.nBlockAlign != bytes * f.nChannels || f.wBitsPerSample < 16 || f.wBitsPerSample > 8 * bytes)
        return {0, 0};
    return {f.nChannels, bytes};
}

NTSTATUS CPhysCapture::SetupCaptureEffects(IEffectPropertyList* list, IAudioHal* hal, ULONG streamIndex)
{
    PAGED_CODE();
    if (!list || !hal)
        return STATUS_INVALID_PARAMETER;
    CKernelMutexLock lock(m_Mutex);
    if (m_Effects.Count)
        return STATUS_SUCCESS;
    // The capture filter has no software engine of its own: the voice
    // changer comes from a microphone engine, made only for a stream that
    // offers it.
    CapabilityRecord record = {};
    const NTSTATUS query = hal->GetStreamCapabilities(streamIndex, &record);
    if (!NT_SUCCESS(query) && query != STATUS_DEVICE_POWER_FAILURE)
        return query;
    if (!m_EffectEngine && (record.features & (kCapMicEcho | kCapMagicVoice)) &&
        FAILED(CreateMicrophoneContext(&m_EffectEngine)))
        return STATUS_INSUFFICIENT_RESOURCES;
    return CreateCaptureEffectProperties(list, hal, m_Stream, streamIndex, m_EffectEngine, &m_Effects);
}

VOID CPhysCapture::ProcessEffects(UCHAR* data, ULONG bytes)
{
    const CAPTURE_EFFECT_LAYOUT layout = m_EffectLayout;
    if (!layout.Channels || !m_Effects.Count)
        return;
    const ULONG frames = bytes / m_BlockAlign;
    if (layout.Channels == kEffectsChannels && layout.SampleBytes == sizeof(SHORT)) {
        ProcessCaptureEffects(m_Effects, reinterpret_cast<SHORT*>(data), frames, m_EffectsFormat);
        return;
    }
    const ULONG width = layout.SampleBytes;
    for (ULONG done = 0; done < frames;) {
        const ULONG n = frames - done < kCaptureEffectsPieceFrames ? frames - done : kCaptureEffectsPieceFrames;
        UCHAR* piece = data + SIZE_T(done) * m_BlockAlign;
        for (ULONG i = 0; i < n; ++i) {
            const UCHAR* frame = piece + SIZE_T(i) * m_BlockAlign;
            m_EffectsPiece[2 * i] = Upper(frame, width);
            m_EffectsPiece[2 * i + 1] = layout.Channels == 2 ? Upper(frame + width, width) : m_EffectsPiece[2 * i];
        }
        ProcessCaptureEffects(m_Effects, m_EffectsPiece, n, m_EffectsFormat);
        for (ULONG i = 0; i < n; ++i) {
            UCHAR* frame = piece + SIZE_T(i) * m_BlockAlign;
            if (layout.Channels == 2) {
                SetUpper(frame, width, m_EffectsPiece[2 * i]);
                SetUpper(frame + width, width, m_EffectsPiece[2 * i + 1]);
            } else {
                const LONG sum = static_cast<LONG>(m_EffectsPiece[2 * i]) + m_EffectsPiece[2 * i + 1];
                SetUpper(frame, width, static_cast<SHORT>(sum >> 1));
            }
        }
        done += n;
    }
}
