// Value records and property ids of the DirectSound 3D, EAX 1.0, EAX 2.0,
// I3DL2, ZoomFX and voice-manager sets a 3D voice answers. The 3D records
// are in Listener3D.h, the EAX 2.0 and I3DL2 records in ReverbListener.h
// and ReverbEnvironment.h.
#pragma once

#include "Listener3D.h"

// DirectSound 3D buffer ids.
enum : ULONG {
    kDs3dBufferAll = 0,
    kDs3dBufferPosition = 1,
    kDs3dBufferVelocity = 2,
    kDs3dBufferConeAngles = 3,
    kDs3dBufferConeOrientation = 4,
    kDs3dBufferConeOutsideVolume = 5,
    kDs3dBufferMinDistance = 6,
    kDs3dBufferMaxDistance = 7,
    kDs3dBufferMode = 8,
};

// DirectSound 3D listener ids.
enum : ULONG {
    kDs3dListenerAll = 0,
    kDs3dListenerPosition = 1,
    kDs3dListenerVelocity = 2,
    kDs3dListenerOrientation = 3,
    kDs3dListenerDistanceFactor = 4,
    kDs3dListenerRolloffFactor = 5,
    kDs3dListenerDopplerFactor = 6,
    kDs3dListenerBatch = 7,
    kDs3dListenerAllocation = 8,
};

struct DS3D_CONE_ANGLES {
    ULONG InsideConeAngle;
    ULONG OutsideConeAngle;
};
static_assert(sizeof(DS3D_CONE_ANGLES) == 8);

struct DS3D_ORIENTATION {
    DS3D_VECTOR Front;
    DS3D_VECTOR Top;
};
static_assert(sizeof(DS3D_ORIENTATION) == 24);

// EAX 1.0 reverb (listener) set.
enum : ULONG {
    kEax1ReverbAll = 0,
    kEax1ReverbEnvironment = 1,
    kEax1ReverbVolume = 2,
    kEax1ReverbDecayTime = 3,
    kEax1ReverbDamping = 4,
};

struct EAX1_REVERB_RECORD {
    ULONG Environment;  // 0..25
    float Volume;       // 0..1
    float DecayTime;    // 0.1..20 s
    float Damping;      // 0..2
};
static_assert(sizeof(EAX1_REVERB_RECORD) == 16);

// EAX 1.0 buffer set: the reverb mix, 0..1 or -1 (taken from the distance).
enum : ULONG {
    kEax1BufferAll = 0,
    kEax1BufferReverbMix = 1,
};
inline constexpr float kEax1ReverbMixFromDistance = -1.0f;

// EAX 2.0 listener ids; kDsPropertyDeferred may be or-ed into each.
enum : ULONG {
    kEax2ListenerNone = 0,  // set: commit the deferred settings
    kEax2ListenerAll = 1,
    kEax2ListenerRoom = 2,
    kEax2ListenerRoomHF = 3,
    kEax2ListenerRoomRolloffFactor = 4,
    kEax2ListenerDecayTime = 5,
    kEax2ListenerDecayHFRatio = 6,
    kEax2ListenerReflections = 7,
    kEax2ListenerReflectionsDelay = 8,
    kEax2ListenerReverb = 9,
    kEax2ListenerReverbDelay = 10,
    kEax2ListenerEnvironment = 11,
    kEax2ListenerEnvironmentSize = 12,
    kEax2ListenerEnvironmentDiffusion = 13,
    kEax2ListenerAirAbsorptionHF = 14,
    kEax2ListenerFlags = 15,
};
inline constexpr ULONG kEax2ListenerReservedFlags = 0xFFFFFFC0u;

// EAX 2.0 buffer ids; kDsPropertyDeferred may be or-ed into each.
enum : ULONG {
    kEax2BufferNone = 0,  // set: commit the deferred settings
    kEax2BufferAll = 1,
    kEax2BufferDirect = 2,
    kEax2BufferDirectHF = 3,
    kEax2BufferRoom = 4,
    kEax2BufferRoomHF = 5,
    kEax2BufferRoomRolloffFactor = 6,
    kEax2BufferObstruction = 7,
    kEax2BufferObstructionLFRatio = 8,
    kEax2BufferOcclusion = 9,
    kEax2BufferOcclusionLFRatio = 10,
    kEax2BufferOcclusionRoomRatio = 11,
    kEax2BufferOutsideVolumeHF = 12,
    kEax2BufferAirAbsorptionFactor = 13,
    kEax2BufferFlags = 14,
};
inline constexpr ULONG kEax2BufferReservedFlags = 0xFFFFFFF8u;

// I3DL2 listener ids.
enum : ULONG {
    kI3DL2ListenerAll = 0,
    kI3DL2ListenerRoom = 1,
    kI3DL2ListenerRoomHF = 2,
    kI3DL2ListenerRoomRolloffFactor = 3,
    kI3DL2ListenerDecayTime = 4,
    kI3DL2ListenerDecayHFRatio = 5,
    kI3DL2ListenerReflections = 6,
    kI3DL2ListenerReflectionsDelay = 7,
    kI3DL2ListenerReverb = 8,
    kI3DL2ListenerReverbDelay = 9,
    kI3DL2ListenerDiffusion = 10,
    kI3DL2ListenerDensity = 11,
    kI3DL2ListenerHFReference = 12,
};

// I3DL2 buffer ids.
enum : ULONG {
    kI3DL2BufferAll = 0,
    kI3DL2BufferObstructionAll = 1,
    kI3DL2BufferOcclusionAll = 2,
    kI3DL2BufferDirect = 3,
    kI3DL2BufferDirectHF = 4,
    kI3DL2BufferRoom = 5,
    kI3DL2BufferRoomHF = 6,
    kI3DL2BufferRoomRolloffFactor = 7,
    kI3DL2BufferObstruction = 8,
    kI3DL2BufferObstructionLFRatio = 9,
    kI3DL2BufferOcclusion = 10,
    kI3DL2BufferOcclusionLFRatio = 11,
};

// Obstruction or occlusion: HF level (mB) and LF ratio.
struct I3DL2_OCCLUSION_RECORD {
    LONG lHFLevel;
    float flLFRatio;
};
static_assert(sizeof(I3DL2_OCCLUSION_RECORD) == 8);

// ZoomFX buffer set: the extent and orientation of a source and its
// macro effect. Stored and reported; the engine renders point sources.
enum : ULONG {
    kZoomFxAll = 0,
    kZoomFxBox = 1,
    kZoomFxOrientation = 2,
    kZoomFxMacroFx = 3,
};
inline constexpr ULONG kZoomFxMaxMacroFx = 7;

struct ZOOMFX_BOX {
    DS3D_VECTOR vMin;
    DS3D_VECTOR vMax;
};
static_assert(sizeof(ZOOMFX_BOX) == 24);

struct ZOOMFX_BUFFER_RECORD {
    ZOOMFX_BOX Box;
    DS3D_ORIENTATION Orientation;
    ULONG MacroFx;
};
static_assert(sizeof(ZOOMFX_BUFFER_RECORD) == 52);

extern const ZOOMFX_BUFFER_RECORD kZoomFxDefault;

// Voice-manager set: the manager's mode (0 default, 1 auto, 2 report,
// 3 user), the voice's priority, and its state.
enum : ULONG {
    kVoiceManagerMode = 0,
    kVoiceManagerPriority = 1,
    kVoiceManagerState = 2,
};
inline constexpr ULONG kVoiceManagerModeCount = 4;
enum : ULONG {
    kVoiceStatePlaying = 0,
    kVoiceStateSilent = 1,
    kVoiceStateBumped = 2,
    kVoiceStatePlayFailed = 3,
};

// Engine-info id a voice answers (the wave filter answers the rest).
inline constexpr ULONG kVoiceEngineInfoRecord = 0;
