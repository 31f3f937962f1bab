// CUACOutputLevelStream: the output level of a render stream (node kind 18,
// a device range control): mode 0 passes the stream, mode 1 lowers it to a
// quarter (-12 dB), mode 2 silences it. It works on PCM streams only; a
// float stream passes.
#pragma once

#include "StreamControlNode.h"
#include "TopologyPendingInterfaces.h"

enum OutputLevelMode : ULONG {
    OutputLevelFull = 0,
    OutputLevelQuarter = 1,
    OutputLevelSilent = 2,
};

class CUACOutputLevelStream : public CUACStreamControlNode, public IUACRangeControl {
public:
    DECLARE_STD_UNKNOWN();
    CUACOutputLevelStream(PUNKNOWN outerUnknown, ULONG id);
    ~CUACOutputLevelStream() override;

    // A mode above 2: STATUS_INVALID_PARAMETER, nothing changes.
    STDMETHODIMP GetValue(ULONG* value) override;
    STDMETHODIMP SetValue(ULONG value) override;
    STDMETHODIMP GetRange(ULONG* minimum, ULONG* maximum) override;

    STDMETHODIMP Process(const WAVEFORMATEXTENSIBLE* format, FLOAT* const* channels, ULONG channelCount,
                         ULONG frames) override;
    STDMETHODIMP_(BOOLEAN) IsActive() override { return m_Mode != OutputLevelFull ? TRUE : FALSE; }

private:
    VOID LoadValues() override;

    volatile ULONG m_Mode = OutputLevelFull;
};
