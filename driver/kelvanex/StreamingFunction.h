// The class 1.0 function with its AudioStreaming interfaces: after the
// AudioControl graph is built, every AudioStreaming interface with a
// PCM (format type I) alternate setting becomes one USB stream object
// (render for an OUT endpoint, capture for an IN endpoint) with one format
// per alternate setting and sample rate, joined by the units on the path
// between its streaming terminal and a device-side terminal.
#pragma once

#include "UsbAudioFunction.h"

class CStreamingFunction10 : public CUSBAudioFunction10 {
public:
    CStreamingFunction10(PUNKNOWN outerUnknown, UsbAudioModel model) : CUSBAudioFunction10(outerUnknown, model) {}
    STDMETHODIMP StartHardware() override;
};

// Parses the configuration's AudioStreaming interfaces into streams of
// `function` (class 1.0 descriptors). Interfaces it cannot read are left
// out with a one-line log.
NTSTATUS CreateClass10Streams(CUSBAudioFunction* function, const UCHAR* configuration, ULONG length);
