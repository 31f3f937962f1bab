// The capture side of the wave miniport: the physical capture endpoint
// (made at Init, after the engine step) and the one capture wave stream of
// pin 0, which attaches to it.
//
//   USB stream --code 4--> CPhysCapture --> CMiniportWaveStreamCapture (pin 0) --> port
#include "KernelLibWaveCyclic.h"

#include "MiniportWaveStreamCapture.h"
#include "PhysCapture.h"

namespace {

constexpr ULONG kPhysCaptureTag = KX_POOL_TAG("PCAP");
constexpr ULONG kCaptureStreamTag = KX_POOL_TAG("WAVC");

}  // namespace

NTSTATUS CKernelLibWaveCyclic::InitCapture()
{
    PAGED_CODE();
    const WAVEFORMATEXTENSIBLE format = CurrentFormat();
    auto* endpoint = new (NonPagedPool, kPhysCaptureTag) CPhysCapture(m_Stream, format);
    if (!endpoint)
        return STATUS_INSUFFICIENT_RESOURCES;
    endpoint->AddRef();
    IPhysCapture* capture = nullptr;
    NTSTATUS status = endpoint->QueryInterface(IID_IPhysCapture, reinterpret_cast<PVOID*>(&capture));
    endpoint->Release();
    if (!NT_SUCCESS(status))
        return status;
    m_PhysCapture = capture;
    status = capture->Init();
    if (!NT_SUCCESS(status) && status != STATUS_DEVICE_POWER_FAILURE)
        return status;
    const NTSTATUS effects =
        static_cast<CPhysCapture*>(capture)->SetupCaptureEffects(this, m_AudioHal, m_StreamIndex);
    return NT_SUCCESS(effects) && status == STATUS_DEVICE_POWER_FAILURE ? status : effects;
}

NTSTATUS CKernelLibWaveCyclic::NewCaptureStream(PMINIPORTWAVECYCLICSTREAM* stream, PUNKNOWN outerUnknown,
                                                POOL_TYPE poolType, ULONG pin, PKSDATAFORMAT dataFormat,
                                                PDMACHANNEL* dmaChannel, PSERVICEGROUP* serviceGroup)
{
    PAGED_CODE();
    // Only a capture filter's streaming pin streams out of the device.
    if (!dataFormat)
        return STATUS_INVALID_PARAMETER;
    if (!IsCapture() || !m_PhysCapture || pin != kWaveStreamingPin || !m_ServiceGroup)
        return STATUS_NOT_SUPPORTED;
    if (ReadULongAcquire(&m_CaptureStreamOpen))
        return STATUS_INSUFFICIENT_RESOURCES;
    auto* capture = new (poolType, kCaptureStreamTag) CMiniportWaveStreamCapture(
        outerUnknown, this, static_cast<IPhysCapture*>(m_PhysCapture), m_ServiceGroup, &m_CaptureStreamOpen);
    if (!capture)
        return STATUS_INSUFFICIENT_RESOURCES;
    capture->AddRef();
    NTSTATUS status = capture->Init(dataFormat, dataFormat->FormatSize);
    if (NT_SUCCESS(status)) {
        WriteULongRelease(&m_CaptureStreamOpen, 1);
        *stream = static_cast<IMiniportWaveCyclicStream*>(capture);
        (*stream)->AddRef();
        *dmaChannel = static_cast<IDmaChannel*>(capture);
        (*dmaChannel)->AddRef();
        *serviceGroup = m_ServiceGroup;
        m_ServiceGroup->AddRef();
    }
    capture->Release();
    return status;
}

VOID CKernelLibWaveCyclic::CapturePowerChange(ULONG deviceState)
{
    if (!m_PhysCapture)
        return;
    IPhysCapturePower* power = nullptr;
    if (NT_SUCCESS(m_PhysCapture->QueryInterface(IID_IPhysCapturePower, reinterpret_cast<PVOID*>(&power)))) {
        power->PowerChange(deviceState);
        power->Release();
    }
}

VOID CKernelLibWaveCyclic::ReleaseCapture()
{
    if (m_PhysCapture) {
        m_PhysCapture->Release();
        m_PhysCapture = nullptr;
    }
}
