// The class 2.0 function with its AudioStreaming interfaces. After the
// AudioControl graph is built, each AudioStreaming interface with PCM
// (format type I) settings becomes one class 2.0 USB stream: the AS
// interface descriptor gives the terminal link, the channel count and
// layout, the type I format descriptor the subslot size and resolution;
// the rates are those of the clock source that clocks the linked terminal
// (RANGE of its sampling-frequency control), less those the setting's data
// endpoint cannot carry. Streams on one clock share its CClockLease.
#pragma once

#include "StreamingFunction.h"

class CStreamingFunction20 : public CUSBAudioFunction20 {
public:
    explicit CStreamingFunction20(PUNKNOWN outerUnknown) : CUSBAudioFunction20(outerUnknown) {}
    STDMETHODIMP StartHardware() override;
};

// Parses the configuration's AudioStreaming interfaces into class 2.0
// streams of `function`, whose unit graph must already hold the clock
// sources. Interfaces it cannot use are left out with a one-line log.
NTSTATUS CreateClass20Streams(CUSBAudioFunction* function, const UCHAR* configuration, ULONG length);
