// The capture side of the wave miniport: the physical capture endpoint and
// the capture wave stream. Until the endpoint is part of the driver a
// capture filter offers its pins but opens no stream.
#include "KernelLibWaveCyclic.h"

NTSTATUS CKernelLibWaveCyclic::InitCapture() { return STATUS_SUCCESS; }

NTSTATUS CKernelLibWaveCyclic::NewCaptureStream(PMINIPORTWAVECYCLICSTREAM*, PUNKNOWN, POOL_TYPE, ULONG, PKSDATAFORMAT,
                                                PDMACHANNEL*, PSERVICEGROUP*)
{
    return STATUS_NOT_SUPPORTED;
}

VOID CKernelLibWaveCyclic::CapturePowerChange(ULONG) {}

VOID CKernelLibWaveCyclic::ReleaseCapture()
{
    if (m_PhysCapture) {
        m_PhysCapture->Release();
        m_PhysCapture = nullptr;
    }
}
