// Property tables of the wave filter and their handlers, and the dispatch
// of the private effect-control set. Every handler checks the value and
// instance sizes it reads before it reads them.
#pragma once

#include "portcls/portcls.h"

// {54E1B8FD-AEC0-49AB-8923-816C2E7478C5}
KX_DEFINE_GUID(KSPROPSETID_EffectControl, 0x54E1B8FD, 0xAEC0, 0x49AB, 0x89, 0x23, 0x81, 0x6C, 0x2E, 0x74, 0x78, 0xC5);

enum : ULONG {
    KSPROPERTY_EFFECT_ENDPOINT_INFO = 1,
    KSPROPERTY_EFFECT_CURRENT_FORMAT = 2,
    KSPROPERTY_EFFECT_APPLY_FORMAT = 3,
};

extern const PCAUTOMATION_TABLE kWaveVolumeAutomation;
extern const PCAUTOMATION_TABLE kWave3DAutomation;
extern const PCAUTOMATION_TABLE kWaveSamplingRateAutomation;
extern const PCAUTOMATION_TABLE kWaveSpeakerAutomation;
extern const PCAUTOMATION_TABLE kWaveFilterAutomation;

NTSTATUS WavePropertyHandler_CpuResources(PPCPROPERTY_REQUEST request);
NTSTATUS WavePropertyHandler_SpeakerConfig(PPCPROPERTY_REQUEST request);
NTSTATUS WavePropertyHandler_SamplingRate(PPCPROPERTY_REQUEST request);
NTSTATUS WavePropertyHandler_ComponentId(PPCPROPERTY_REQUEST request);
NTSTATUS WavePropertyHandler_EffectControl(PPCPROPERTY_REQUEST request);
