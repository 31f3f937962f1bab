// Property tables of the wave filter and the ids of the private
// effect-control set. The handlers are CKernelLibWaveCyclic's
// (WaveProperty.cpp); every handler checks the value and instance sizes it
// reads before it reads them.
#pragma once

#include "EffectProperty.h"
#include "portcls/portcls.h"

// A set the 3D node accepts and ignores (id 1, GET and SET).
// {45FFAAA1-6E1B-11D0-BCF2-444553540000}
KX_DEFINE_GUID(KSPROPSETID_3DNodeAccepted, 0x45FFAAA1, 0x6E1B, 0x11D0, 0xBC, 0xF2, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00);

// The effect objects that serve several ids, by list id.
inline constexpr ULONG kMicArrayPropertyId = 32780;
inline constexpr ULONG kSfxParamPropertyId = 35769;
inline constexpr ULONG kGlobalReverbValueBytes = 8;

// Levels of the volume nodes: 1/65536 dB, -100 dB (silence) to 0 dB, in
// steps of 1/256 dB.
inline constexpr LONG kWaveVolumeMinimum = -100 * 0x10000;
inline constexpr LONG kWaveVolumeMaximum = 0;
inline constexpr ULONG kWaveVolumeStep = 0x100;

extern const PCAUTOMATION_TABLE kWaveVolumeAutomation;
extern const PCAUTOMATION_TABLE kWave3DAutomation;
extern const PCAUTOMATION_TABLE kWaveSamplingRateAutomation;
extern const PCAUTOMATION_TABLE kWaveSpeakerAutomation;
extern const PCAUTOMATION_TABLE kWaveFilterAutomation;
