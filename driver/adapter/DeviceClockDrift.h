// CDeviceClockDrift: the backlog a render stream without a feedback
// endpoint builds in a device whose clock runs slower than the USB frames
// that carry its data (a synchronous or adaptive endpoint on a device that
// does not lock to them). The stream sends nominal packets; the device
// plays them at its own rate, which a capture stream of the same device
// measures (implicit feedback: the frames its packets carry against the
// nominal count). The difference piles up in the device: once it reaches a
// packet, the stream leaves one packet of a transfer empty (the drop-packet
// word), so latency stays within a packet instead of growing without end.
//
// A device that runs fast is not helped (nothing can be added): it
// underruns as it would. Without a running capture stream nothing is
// measured and nothing is dropped.
#pragma once

#include "base/wintypes.h"

class CDeviceClockDrift {
public:
    // Back to nothing sent (a stream's open and restart).
    VOID Reset();
    // One transfer of `nominalFrames` sent, with the capture's measure so
    // far (`delivered` frames of `nominal`); `bound` frames of backlog call
    // for a drop. TRUE: drop a packet of this transfer.
    BOOLEAN Sent(ULONG nominalFrames, ULONG64 delivered, ULONG64 nominal, ULONG bound);
    // The frames a dropped packet would have carried.
    VOID Dropped(ULONG frames) { m_DroppedFrames += frames; }

    ULONG64 NominalSent() const { return m_NominalSent; }
    // Frames sent that the device has not played, by the last measure.
    LONG64 Backlog() const { return m_Backlog; }

    // A measure shorter than this many nominal frames is not trusted.
    static constexpr ULONG64 kShortestMeasure = 48000;

private:
    ULONG64 m_NominalSent = 0;
    ULONG64 m_DroppedFrames = 0;
    LONG64 m_Backlog = 0;
};
