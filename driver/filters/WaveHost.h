// CWaveHost: the engine's owner object of a render wave filter. The engine
// asks it for the device render stream and tells it the speaker
// configuration; the render endpoint's 2 ms timer drives ServicePeriod.
#pragma once

#include "WaveHostInterface.h"
#include "stdunk.h"

class CKernelLibWaveCyclic;
class CPhysRender;

class CWaveHost : public IWaveHost, public CUnknown {
public:
    DECLARE_STD_UNKNOWN();
    // endpoint: the filter's physical render endpoint (referenced), null on capture.
    CWaveHost(CKernelLibWaveCyclic* miniport, CPhysRender* endpoint);
    ~CWaveHost() override;

    STDMETHODIMP CreateHardwareRenderStream(ULONG kind, PVOID* stream, IUnknown* engineNode,
                                            const WAVE_HOST_FORMAT* format) override;
    STDMETHODIMP SpeakerConfigChanged(ULONG speakerConfig) override { return STATUS_SUCCESS; }
    // One render period of the engine when it is open; DISPATCH_LEVEL.
    STDMETHODIMP ServicePeriod() override;

    ULONG ServicedPeriods() const { return m_Periods; }

private:
    CKernelLibWaveCyclic* m_Miniport;  // not referenced: it owns the host
    CPhysRender* m_Endpoint;
    KSPIN_LOCK m_Lock;
    ULONG m_Periods = 0;
};

// Device rates the engine may ask a hardware render stream for (the rates
// its output stage renders at), 48 and 44.1 kHz first.
inline constexpr ULONG kHardwareRenderRates[] = {48000, 44100, 8000, 88200, 96000, 176400, 192000};
BOOLEAN IsHardwareRenderRate(ULONG rate);
// Device channel counts the engine's output routing writes.
BOOLEAN IsHardwareRenderChannelCount(ULONG channels);
