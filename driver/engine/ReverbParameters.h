// The reverb's parameter block (17 words, the layout of the preset tables)
// and the processor dirty bits that travel with it.
#pragma once

#include "base/wintypes.h"

struct REVERB_PARAMETER_BLOCK {
    LONG Room;                 // w0, mB
    LONG RoomHF;               // w1, mB
    float RoomRolloff;         // w2
    float DecayTime;           // w3, s
    float DecayHFRatio;        // w4
    float DecayHFLimit;        // w5
    LONG Reflections;          // w6, mB
    float ReflectionsDelay;    // w7, s
    LONG Reverb;               // w8, mB
    float ReverbDelay;         // w9, s
    float Size;                // w10
    float Diffusion;           // w11, 0..1
    float AirAbsorptionHF;     // w12, mB per metre
    float HFReference;         // w13, Hz
    float ModulationTime;      // w14
    float ModulationDepth;     // w15
    ULONG Flags;               // w16
};
static_assert(sizeof(REVERB_PARAMETER_BLOCK) == 68);

inline constexpr ULONG kReverbDirtyRoom = 0x1;
inline constexpr ULONG kReverbDirtyRoomHF = 0x2;
inline constexpr ULONG kReverbDirtyRolloff = 0x4;
inline constexpr ULONG kReverbDirtyDecayTime = 0x8;
inline constexpr ULONG kReverbDirtyDecayHFRatio = 0x10;
inline constexpr ULONG kReverbDirtyDecayHFLimit = 0x20;
inline constexpr ULONG kReverbDirtyReflections = 0x40;
inline constexpr ULONG kReverbDirtyReflectionsDelay = 0x80;
inline constexpr ULONG kReverbDirtyReverb = 0x100;
inline constexpr ULONG kReverbDirtyReverbDelay = 0x200;
inline constexpr ULONG kReverbDirtySize = 0x400;
inline constexpr ULONG kReverbDirtyDiffusion = 0x800;
inline constexpr ULONG kReverbDirtyAirAbsorption = 0x1000;
inline constexpr ULONG kReverbDirtyHFReference = 0x2000;
inline constexpr ULONG kReverbDirtyFlags = 0x10000;
inline constexpr ULONG kReverbDirtyRoomAgain = 0x100000;
inline constexpr ULONG kReverbDirtyMatrix = 0x200000;
inline constexpr ULONG kReverbDirtyAll = 0x31FFFF;

// nearest(): v + 0.5 truncated toward zero, minus 1 when that is negative.
inline LONG ReverbNearest(double v)
{
    LONG t = static_cast<LONG>(v + 0.5);
    return t < 0 ? t - 1 : t;
}
