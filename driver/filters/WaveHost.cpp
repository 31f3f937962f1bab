#include "WaveHost.h"

#include "KernelLibWaveCyclic.h"

namespace {

constexpr ULONG kHardwareRates[] = {8000, 44100, 48000, 88200, 96000, 176400, 192000};

}  // namespace

BOOLEAN IsHardwareRenderRate(ULONG rate)
{
    for (ULONG r : kHardwareRates)
        if (r == rate)
            return TRUE;
    return FALSE;
}

CWaveHost::CWaveHost(CKernelLibWaveCyclic* miniport) : CUnknown(nullptr), m_Miniport(miniport)
{
    KeInitializeSpinLock(&m_Lock);
}

CWaveHost::~CWaveHost() = default;

NTSTATUS CWaveHost::NonDelegatingQueryInterface(REFIID iid, PVOID* object)
{
    if (!object)
        return STATUS_INVALID_PARAMETER;
    if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IWaveHost)) {
        *object = static_cast<IWaveHost*>(this);
        AddRef();
        return STATUS_SUCCESS;
    }
    *object = nullptr;
    return STATUS_INVALID_PARAMETER;
}

NTSTATUS CWaveHost::CreateHardwareRenderStream(ULONG kind, PVOID* stream, IUnknown* engineNode,
                                               const WAVE_HOST_FORMAT* format)
{
    if (stream)
        *stream = nullptr;
    if (kind != kHardwareRenderStreamKind)
        return STATUS_NOT_IMPLEMENTED;
    if (!stream || !format || m_Miniport->IsCapture())
        return STATUS_UNSUCCESSFUL;
    const WAVEFORMATEX& wave = format->Format;
    const ULONG channels = wave.nChannels;
    if (!IsHardwareRenderRate(wave.nSamplesPerSec) ||
        (channels != 2 && channels != 4 && channels != 6 && channels != 8))
        return STATUS_UNSUCCESSFUL;
    // The device side of the stream is the physical render endpoint, which
    // this driver does not have yet.
    return STATUS_DEVICE_NOT_READY;
}

NTSTATUS CWaveHost::ServicePeriod()
{
    KeAcquireSpinLockAtDpcLevel(&m_Lock);
    IStreamManager* manager = m_Miniport->StreamManager();
    if (manager && m_Miniport->IsStreamManagerOpen()) {
        manager->Render();
        ++m_Periods;
    }
    KeReleaseSpinLockFromDpcLevel(&m_Lock);
    return STATUS_SUCCESS;
}
