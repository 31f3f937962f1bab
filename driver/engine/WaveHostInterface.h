// IWaveHost: the wave miniport's host object, the engine's owner. The
// engine asks it for the device render stream that its effect chain feeds
// and tells it the speaker configuration before each graph build.
#pragma once

#include "AudioNode.h"
#include "ks/ksmedia.h"

// {F0D71141-33B5-11D3-8120-0050046069C0}
KX_DEFINE_GUID(IID_IWaveHost, 0xF0D71141, 0x33B5, 0x11D3, 0x81, 0x20, 0x00, 0x50, 0x04, 0x60, 0x69, 0xC0);

// The 24-byte format record of a device render stream request.
#pragma pack(push, 1)
struct WAVE_HOST_FORMAT {
    WAVEFORMATEX Format;
    WORD Reserved[3];
};
#pragma pack(pop)
static_assert(sizeof(WAVE_HOST_FORMAT) == 24);

inline constexpr ULONG kHardwareRenderStreamKind = 1;

struct IWaveHost : IUnknown {
    // Creates the device render stream of `kind` fed by `engineNode`; *stream
    // receives its IAudioNode (one reference). NT status.
    STDMETHOD(CreateHardwareRenderStream)
    (ULONG kind, PVOID* stream, IUnknown* engineNode, const WAVE_HOST_FORMAT* format) PURE;
    // Speaker configuration notice before a graph build.
    STDMETHOD(SpeakerConfigChanged)(ULONG speakerConfig) PURE;
    // Called by the physical render endpoint's 2 ms timer DPC.
    STDMETHOD(ServicePeriod)() PURE;
};
