#include "DeviceClockDrift.h"

VOID CDeviceClockDrift::Reset()
{
    m_NominalSent = 0;
    m_DroppedFrames = 0;
    m_Backlog = 0;
}

BOOLEAN CDeviceClockDrift::Sent(ULONG nominalFrames, ULONG64 delivered, ULONG64 nominal, ULONG bound)
{
    m_NominalSent += nominalFrames;
    if (nominal < kShortestMeasure || delivered >= nominal) {
        m_Backlog = 0;
        return FALSE;
    }
    // What the device has played of what was sent: the nominal count at its
    // measured rate. 128-bit product: minutes of frames times a measure.
    const ULONG64 played =
        static_cast<ULONG64>(static_cast<unsigned __int128>(m_NominalSent) * delivered / nominal);
    m_Backlog = static_cast<LONG64>(m_NominalSent - m_DroppedFrames) - static_cast<LONG64>(played);
    return m_Backlog >= static_cast<LONG64>(bound) ? TRUE : FALSE;
}
