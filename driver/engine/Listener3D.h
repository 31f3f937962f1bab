// 3D positioning: the listener with deferred commit and, per 3D voice,
// Compute3DBuffer, which turns the DirectSound 3D buffer and listener
// records into the numbers the engine's 3D voices use (direction, angles,
// cone, Doppler, focus, distance law, gains, front/back weights).
//
// Every quantity is recomputed only when its dirty bit is set:
//   0x1 listener orientation, 0x2 direction and distance, 0x4 angles,
//   0x8 distance law, 0x20 cone angle, 0x40 cone attenuation, 0x100 Doppler,
//   0x200 focus, 0x400 final gain.
#pragma once

#include "base/wintypes.h"

#include <cstddef>

class CReverbSource;

struct DS3D_VECTOR {
    float x;
    float y;
    float z;
};

inline constexpr ULONG kDs3dModeNormal = 0;
inline constexpr ULONG kDs3dModeHeadRelative = 1;
inline constexpr ULONG kDs3dModeDisable = 2;

// The published 64-byte listener record.
struct DS3D_LISTENER_RECORD {
    ULONG dwSize;
    DS3D_VECTOR vPosition;
    DS3D_VECTOR vVelocity;
    DS3D_VECTOR vOrientFront;
    DS3D_VECTOR vOrientTop;
    float flDistanceFactor;
    float flRolloffFactor;
    float flDopplerFactor;
};
static_assert(sizeof(DS3D_LISTENER_RECORD) == 64);

// The published 64-byte buffer record.
struct DS3D_BUFFER_RECORD {
    ULONG dwSize;
    DS3D_VECTOR vPosition;
    DS3D_VECTOR vVelocity;
    ULONG dwInsideConeAngle;
    ULONG dwOutsideConeAngle;
    DS3D_VECTOR vConeOrientation;
    LONG lConeOutsideVolume;
    float flMinDistance;
    float flMaxDistance;
    ULONG dwMode;
};
static_assert(sizeof(DS3D_BUFFER_RECORD) == 64);

extern const DS3D_LISTENER_RECORD kDs3dListenerDefault;
extern const DS3D_BUFFER_RECORD kDs3dBufferDefault;

// Validity of client records (the published ranges): finite vectors,
// factors in range, cone angles 0..360 with inside <= outside, volumes
// -10000..0, 0 < min <= max, a known mode.
bool Ds3dListenerRecordValid(const DS3D_LISTENER_RECORD& record);
bool Ds3dBufferRecordValid(const DS3D_BUFFER_RECORD& record);

struct FOCUS_SETTINGS {
    float RolloffScale;
    LONG Enable;
    LONG Mirror;
    LONG ZoneWidth;  // degrees
    LONG ZoneLevel;  // mB
    LONG Rotation;   // degrees
};

// Told when a committed listener change reaches the voices.
using LISTENER_CHANGED_FN = VOID (*)(PVOID context, ULONG listenerId);

class C3DListener {
public:
    C3DListener();

    VOID Init(PVOID context, ULONG id, const FOCUS_SETTINGS& focus, LISTENER_CHANGED_FN notify);
    VOID Reset();
    // Copies what differs from pending to committed; the listener dirty mask.
    VOID Commit(LONG all);
    VOID Update();
    VOID SetDeferred(LONG value);

    // Entry points of the property layer: each checks its input before it
    // is stored in the pending record (E_INVALIDARG / E_POINTER).
    HRESULT SetAll(const DS3D_LISTENER_RECORD* record);
    HRESULT GetAll(DS3D_LISTENER_RECORD* record) const;
    HRESULT SetPosition(const DS3D_VECTOR& v);
    HRESULT SetVelocity(const DS3D_VECTOR& v);
    HRESULT SetOrientation(const DS3D_VECTOR& front, const DS3D_VECTOR& top);
    HRESULT SetDistanceFactor(float v);
    HRESULT SetRolloffFactor(float v);
    HRESULT SetDopplerFactor(float v);
    HRESULT SetFocus(const FOCUS_SETTINGS& focus);

    const DS3D_LISTENER_RECORD& Committed() const { return m_Committed; }
    const DS3D_LISTENER_RECORD& Pending() const { return m_Pending; }
    const FOCUS_SETTINGS& Focus() const { return m_FocusCommitted; }
    const DS3D_VECTOR& Right() const { return m_Right; }
    const DS3D_VECTOR& RotatedFront() const { return m_RotatedFront; }
    ULONG Dirty() const { return m_Dirty; }
    LONG Deferred() const { return m_Deferred; }

private:
    DS3D_LISTENER_RECORD m_Pending;
    DS3D_LISTENER_RECORD m_Committed;
    LONG m_Deferred = 0;
    LONG m_PreviousDeferred = 0;
    DS3D_VECTOR m_Right;
    DS3D_VECTOR m_RotatedFront;
    FOCUS_SETTINGS m_FocusPending;
    FOCUS_SETTINGS m_FocusCommitted;
    ULONG m_Dirty = 0;
    PVOID m_Context = nullptr;
    ULONG m_Id = 0;
    LISTENER_CHANGED_FN m_Notify = nullptr;
};

// A 3D voice's state (kept by the voice; computed here).
struct VOICE_3D_STATE {
    DS3D_BUFFER_RECORD Committed;
    DS3D_BUFFER_RECORD Pending;
    ULONG Dirty;          // bits of the last compute
    ULONG ListenerDirty;  // listener changes not yet folded in
    DS3D_VECTOR Direction;
    double Distance;
    float DotRight;
    float DotFront;
    float Azimuth;
    float Elevation;
    float ConeAttenuation;      // mB
    float FocusLevel;           // mB
    float FinalGain;            // 0..1
    float ConeAngle;            // degrees; kept only while the cone has an outside (inside angle below 360)
    LONG GridAzimuth;
    LONG GridElevation;
    ULONG Gain16;               // 0..0xFFFF
    ULONG DopplerRatio;         // 16.16
    ULONG FrontWeight;          // 16.16
    ULONG BackWeight;           // 16.16
    LONG Computed;              // the committed record has been computed once
    CReverbSource* Reverb;      // may be null
    float SourceGain;           // linear, the engine's source gain; scales the final gain
    LONG DirectLevel;           // mB: the reverb source's direct level DirectGain was computed for
    double DirectGain;          // 10^(DirectLevel / 2000), 0 at or below -10000 mB
    double DistanceLaw;         // 1 + R (d / min - 1), 1 inside the minimum or without a range
    double DistanceGain;        // 1 / DistanceLaw: the distance law's gain
    float ConeLevel;            // mB: the cone attenuation ConeGain was computed for
    double ConeGain;            // 10^(ConeLevel / 2000)
};

// A fresh state: default records, everything dirty on the first compute.
VOID Init3DState(VOICE_3D_STATE* state);
// Entry points of the property layer for a buffer (pending record).
HRESULT Set3DBufferAll(VOICE_3D_STATE* state, const DS3D_BUFFER_RECORD* record);
HRESULT Get3DBufferAll(const VOICE_3D_STATE* state, DS3D_BUFFER_RECORD* record);
HRESULT Set3DBufferPosition(VOICE_3D_STATE* state, const DS3D_VECTOR& v);
HRESULT Set3DBufferVelocity(VOICE_3D_STATE* state, const DS3D_VECTOR& v);
HRESULT Set3DBufferConeAngles(VOICE_3D_STATE* state, ULONG inside, ULONG outside);
HRESULT Set3DBufferConeOrientation(VOICE_3D_STATE* state, const DS3D_VECTOR& v);
HRESULT Set3DBufferConeOutsideVolume(VOICE_3D_STATE* state, LONG volume);
HRESULT Set3DBufferMinDistance(VOICE_3D_STATE* state, float v);
HRESULT Set3DBufferMaxDistance(VOICE_3D_STATE* state, float v);
HRESULT Set3DBufferMode(VOICE_3D_STATE* state, ULONG mode);

// 1 when the voice's gain or position values changed, else 0.
LONG Compute3DBuffer(VOICE_3D_STATE* voice, const C3DListener* listener);
// The distance law's level in mB, -2000 log10(DistanceLaw): made where it
// is read (the focus paths) rather than on every frame's compute.
float DistanceAttenuation(const VOICE_3D_STATE& state);
// Compute3DBuffer, then the distance, direction, cone and levels of the
// voice's reverb source and the 16-bit gain with its direct level.
LONG Update3D(VOICE_3D_STATE* voice, const C3DListener* listener);
// Length, and the unit vector in `out` ((0,0,0) and 0 for a zero vector).
double NormaliseVector(DS3D_VECTOR* out, double x, double y, double z);

// The interaural values of a computed state for the voice node: delays in
// samples at `rate` (at most 64), ear levels and front/rear levels (16.16).
struct VOICE_3D_EARS {
    ULONG DelayLeft;
    ULONG DelayRight;
    ULONG LevelLeft;
    ULONG LevelRight;
    ULONG LevelFront;
    ULONG LevelRear;
};
VOID Ears3D(const VOICE_3D_STATE* state, ULONG rate, VOICE_3D_EARS* ears);

// The far-ear delay of Ears3D at one rate as thresholds of the lateral
// sine a = |DotRight|: the delay is k exactly when Threshold[k - 1] <= a <
// Threshold[k] (a float, as DotRight is; unreached delays hold 2). Made
// once per voice at set-up, it spares the frame's arcsine.
inline constexpr ULONG kEarsMostDelay = 64;
struct EARS_DELAY_TABLE {
    ULONG Rate;  // 0 until made
    float Threshold[kEarsMostDelay];
};
VOID InitEarsDelayTable(EARS_DELAY_TABLE* table, ULONG rate);
// Ears3D with the delay from the table (made for the voice's rate).
VOID Ears3D(const VOICE_3D_STATE* state, const EARS_DELAY_TABLE& delays, VOICE_3D_EARS* ears);
