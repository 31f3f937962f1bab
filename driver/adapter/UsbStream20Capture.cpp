#include "UsbStream20Capture.h"

CUSBStream20Capture::~CUSBStream20Capture()
{
    CKernelMutexLock lock(m_Lock);
    StopLocked();
    CloseLocked();
}

NTSTATUS CUSBStream20Capture::SetClockRate(ULONG rate) { return m_Clock.Program(m_DeviceIo, m_ClockSourceId, rate); }

VOID CUSBStream20Capture::CloseVariant()
{
    CUSBStream10Capture::CloseVariant();
    m_Clock.Drop();
}
