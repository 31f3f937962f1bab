// The capture endpoint's effect objects: made at set-up from the stream's
// capability record, run over every block of their format. The objects
// take 16-bit pairs: a block of a wider container (24-bit packed, 32-bit)
// goes through them in pieces, each sample's top 16 bits in and out (the
// processed signal is 16-bit; the bits below are cleared).
#include "PhysCapture.h"

#include <cstring>

namespace {

constexpr ULONG kEffectsRate = 48000;
constexpr USHORT kEffectsChannels = 2;

}  // namespace

BOOLEAN IsCaptureEffectsFormat(const WAVEFORMATEXTENSIBLE& format)
{
    const USHORT bits = format.Format.wBitsPerSample;
    return format.Format.nSamplesPerSec == kEffectsRate && format.Format.nChannels == kEffectsChannels &&
                   (bits == 16 || bits == 24 || bits == 32) &&
                   format.Format.nBlockAlign == kEffectsChannels * bits / 8
               ? TRUE
               : FALSE;
}

NTSTATUS CPhysCapture::SetupCaptureEffects(IEffectPropertyList* list, IAudioHal* hal, ULONG streamIndex)
{
    PAGED_CODE();
    CKernelMutexLock lock(m_Mutex);
    if (m_Effects.Count)
        return STATUS_SUCCESS;
    // The capture filter has no software engine of its own.
    return CreateCaptureEffectProperties(list, hal, m_Stream, streamIndex, nullptr, &m_Effects);
}

VOID CPhysCapture::ProcessEffects(UCHAR* data, ULONG bytes)
{
    if (!m_EffectsFormat || !m_Effects.Count)
        return;
    const ULONG width = m_BlockAlign / kEffectsChannels;  // bytes per sample
    const ULONG frames = bytes / m_BlockAlign;
    if (width == sizeof(SHORT)) {
        ProcessCaptureEffects(m_Effects, reinterpret_cast<SHORT*>(data), frames);
        return;
    }
    for (ULONG done = 0; done < frames;) {
        const ULONG n = frames - done < kCaptureEffectsPieceFrames ? frames - done : kCaptureEffectsPieceFrames;
        UCHAR* piece = data + SIZE_T(done) * m_BlockAlign;
        for (ULONG i = 0; i < 2 * n; ++i)
            std::memcpy(&m_EffectsPiece[i], piece + SIZE_T(i) * width + (width - 2), sizeof(SHORT));
        ProcessCaptureEffects(m_Effects, m_EffectsPiece, n);
        for (ULONG i = 0; i < 2 * n; ++i) {
            UCHAR* sample = piece + SIZE_T(i) * width;
            std::memset(sample, 0, width - 2);
            std::memcpy(sample + (width - 2), &m_EffectsPiece[i], sizeof(SHORT));
        }
        done += n;
    }
}
