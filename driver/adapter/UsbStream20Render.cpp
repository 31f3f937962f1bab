#include "UsbStream20Render.h"

ULONGLONG Feedback20ToMilliHz(const UCHAR* data, ULONG length, BOOLEAN highSpeed, ULONG nominalRate)
{
    if (!data || length < (highSpeed ? 4u : 3u))
        return 0;
    ULONG value = ULONG(data[0]) | ULONG(data[1]) << 8 | ULONG(data[2]) << 16;
    if (length >= 4)
        value |= ULONG(data[3]) << 24;
    if (highSpeed)
        return FeedbackToMilliHz(value, TRUE, nominalRate);
    ULONGLONG rate = FeedbackToMilliHz(value & 0x00FFFFFF, FALSE, nominalRate);
    // A four-byte 16.16 value per frame is four times its 10.14 reading.
    if (!rate && length >= 4)
        rate = FeedbackToMilliHz(value >> 2, FALSE, nominalRate);
    return rate;
}

CUSBStream20Render::~CUSBStream20Render()
{
    // Closed here, while this variant's close step can still run.
    CKernelMutexLock lock(m_Lock);
    StopLocked();
    CloseLocked();
}

NTSTATUS CUSBStream20Render::SetClockRate(ULONG rate) { return m_Clock.Program(m_DeviceIo, m_ClockSourceId, rate); }

VOID CUSBStream20Render::CloseVariant()
{
    CUSBStream10Render::CloseVariant();
    m_Clock.Drop();
}

BOOLEAN CUSBStream20Render::DecodeFeedback(const UCHAR* data, ULONG length, BOOLEAN highSpeed,
                                           ULONGLONG* rateMilliHz)
{
    if (length < (highSpeed ? 4u : 3u))
        return FALSE;
    *rateMilliHz = Feedback20ToMilliHz(data, length, highSpeed, m_Rate);
    return TRUE;
}
