// Property-set layer of a 3D voice: request table, checks and handlers.
#include "VoicePropertySet.h"

#include "EngineInfoProperty.h"
#include "ReverbListener.h"
#include "StreamManager.h"

#include <cmath>
#include <cstring>

// Answers the property requests sent to one 3D voice. Each request is looked up in a static table
// by set and id, checked for verb and buffer size, and dispatched by set to a handler that moves
// the value between the caller's raw buffer and the live objects the host supplies in
// VOICE_PROPERTY_TARGETS. Reads fall back on default reverb objects where the voice has no reverb
// branch or send. Writes to a reverb set are first tried on scratch objects, because fetching the
// targets with a model number can switch the reverb model. Changed listener reverb values end by
// raising a flag in the manager.
const ZOOMFX_BUFFER_RECORD kZoomFxDefault = {{{0, 0, 0}, {0, 0, 0}}, {{0, 0, 1}, {0, 1, 0}}, 0};

namespace {

constexpr ULONG kGet = KSPROPERTY_SUPPORT_GET;
constexpr ULONG kSet = KSPROPERTY_SUPPORT_SET;
// Support masks are anded with the verb of the request in CheckRequest, so a row marked kGet
// alone, such as the voice state, answers a set with E_NOTIMPL before a handler runs.
constexpr ULONG kBoth = kGet | kSet;

// Describes one property for the checks that come before the handlers. The same row serves the
// support query, the get path and the set path, so a property's limits are stated once.
struct PROPERTY_ROW {
    const GUID* Set;
    ULONG Id;
    // A minimum, not an exact size: larger buffers pass. 0 marks an id without a value, for which
    // data may be null. A successful get reports this number as the bytes returned, so it must
    // equal what the handler writes.
    ULONG Bytes;  // value size the property needs
    ULONG Support;
    // In a get it chooses which defaults are reported when the voice has no reverb objects. In a
    // set a nonzero value also turns on the trial run on scratch objects.
    ULONG Model;  // reverb model a set of it switches to (0: none)
};

// Three floats, 12 bytes: DS3D_ORIENTATION holds two of these vectors and is asserted to be 24
// bytes.
constexpr ULONG kVec = sizeof(DS3D_VECTOR);

// A new property needs both a row here and a case in its set's handler. With a row alone the
// request passes the checks and ends in the handler's default branch as E_NOTIMPL; with a case
// alone FindRow finds nothing and the handler is not reached.
const PROPERTY_ROW kRows[] = {
    // DirectSound 3D buffer.
    {&DSPROPSETID_DirectSound3DBuffer, kDs3dBufferAll, sizeof(DS3D_BUFFER_RECORD), kBoth, 0},
    {&DSPROPSETID_DirectSound3DBuffer, kDs3dBufferPosition, kVec, kBoth, 0},
    {&DSPROPSETID_DirectSound3DBuffer, kDs3dBufferVelocity, kVec, kBoth, 0},
    {&DSPROPSETID_DirectSound3DBuffer, kDs3dBufferConeAngles, sizeof(DS3D_CONE_ANGLES), kBoth, 0},
    {&DSPROPSETID_DirectSound3DBuffer, kDs3dBufferConeOrientation, kVec, kBoth, 0},
    {&DSPROPSETID_DirectSound3DBuffer, kDs3dBufferConeOutsideVolume, sizeof(LONG), kBoth, 0},
    {&DSPROPSETID_DirectSound3DBuffer, kDs3dBufferMinDistance, sizeof(float), kBoth, 0},
    {&DSPROPSETID_DirectSound3DBuffer, kDs3dBufferMaxDistance, sizeof(float), kBoth, 0},
    {&DSPROPSETID_DirectSound3DBuffer, kDs3dBufferMode, sizeof(ULONG), kBoth, 0},
    // DirectSound 3D listener.
    {&DSPROPSETID_DirectSound3DListener, kDs3dListenerAll, sizeof(DS3D_LISTENER_RECORD), kBoth, 0},
    {&DSPROPSETID_DirectSound3DListener, kDs3dListenerPosition, kVec, kBoth, 0},
    {&DSPROPSETID_DirectSound3DListener, kDs3dListenerVelocity, kVec, kBoth, 0},
    {&DSPROPSETID_DirectSound3DListener, kDs3dListenerOrientation, sizeof(DS3D_ORIENTATION), kBoth, 0},
    {&DSPROPSETID_DirectSound3DListener, kDs3dListenerDistanceFactor, sizeof(float), kBoth, 0},
    {&DSPROPSETID_DirectSound3DListener, kDs3dListenerRolloffFactor, sizeof(float), kBoth, 0},
    {&DSPROPSETID_DirectSound3DListener, kDs3dListenerDopplerFactor, sizeof(float), kBoth, 0},
    {&DSPROPSETID_DirectSound3DListener, kDs3dListenerBatch, sizeof(ULONG), kBoth, 0},
    {&DSPROPSETID_DirectSound3DListener, kDs3dListenerAllocation, sizeof(ULONG), kGet, 0},
    // EAX 1.0.
    {&DSPROPSETID_EAX1_ReverbProperties, kEax1ReverbAll, sizeof(EAX1_REVERB_RECORD), kBoth, kReverbModeEax1},
    {&DSPROPSETID_EAX1_ReverbProperties, kEax1ReverbEnvironment, sizeof(ULONG), kBoth, kReverbModeEax1},
    {&DSPROPSETID_EAX1_ReverbProperties, kEax1ReverbVolume, sizeof(float), kBoth, kReverbModeEax1},
    {&DSPROPSETID_EAX1_ReverbProperties, kEax1ReverbDecayTime, sizeof(float), kBoth, kReverbModeEax1},
    {&DSPROPSETID_EAX1_ReverbProperties, kEax1ReverbDamping, sizeof(float), kBoth, kReverbModeEax1},
    {&DSPROPSETID_EAX1_BufferReverbProperties, kEax1BufferAll, sizeof(float), kBoth, kReverbModeEax1},
    {&DSPROPSETID_EAX1_BufferReverbProperties, kEax1BufferReverbMix, sizeof(float), kBoth, kReverbModeEax1},
    // EAX 2.0 listener.
    {&DSPROPSETID_EAX2_ListenerProperties, kEax2ListenerNone, 0, kBoth, kReverbModeEax2},
    {&DSPROPSETID_EAX2_ListenerProperties, kEax2ListenerAll, sizeof(EAX2_LISTENER_RECORD), kBoth, kReverbModeEax2},
    {&DSPROPSETID_EAX2_ListenerProperties, kEax2ListenerRoom, sizeof(LONG), kBoth, kReverbModeEax2},
    {&DSPROPSETID_EAX2_ListenerProperties, kEax2ListenerRoomHF, sizeof(LONG), kBoth, kReverbModeEax2},
    {&DSPROPSETID_EAX2_ListenerProperties, kEax2ListenerRoomRolloffFactor, sizeof(float), kBoth, kReverbModeEax2},
    {&DSPROPSETID_EAX2_ListenerProperties, kEax2ListenerDecayTime, sizeof(float), kBoth, kReverbModeEax2},
    {&DSPROPSETID_EAX2_ListenerProperties, kEax2ListenerDecayHFRatio, sizeof(float), kBoth, kReverbModeEax2},
    {&DSPROPSETID_EAX2_ListenerProperties, kEax2ListenerReflections, sizeof(LONG), kBoth, kReverbModeEax2},
    {&DSPROPSETID_EAX2_ListenerProperties, kEax2ListenerReflectionsDelay, sizeof(float), kBoth, kReverbModeEax2},
    {&DSPROPSETID_EAX2_ListenerProperties, kEax2ListenerReverb, sizeof(LONG), kBoth, kReverbModeEax2},
    {&DSPROPSETID_EAX2_ListenerProperties, kEax2ListenerReverbDelay, sizeof(float), kBoth, kReverbModeEax2},
    {&DSPROPSETID_EAX2_ListenerProperties, kEax2ListenerEnvironment, sizeof(ULONG), kBoth, kReverbModeEax2},
    {&DSPROPSETID_EAX2_ListenerProperties, kEax2ListenerEnvironmentSize, sizeof(float), kBoth, kReverbModeEax2},
    {&DSPROPSETID_EAX2_ListenerProperties, kEax2ListenerEnvironmentDiffusion, sizeof(float), kBoth, kReverbModeEax2},
    {&DSPROPSETID_EAX2_ListenerProperties, kEax2ListenerAirAbsorptionHF, sizeof(float), kBoth, kReverbModeEax2},
    {&DSPROPSETID_EAX2_ListenerProperties, kEax2ListenerFlags, sizeof(ULONG), kBoth, kReverbModeEax2},
    // EAX 2.0 buffer.
    {&DSPROPSETID_EAX2_BufferProperties, kEax2BufferNone, 0, kBoth, kReverbModeEax2},
    {&DSPROPSETID_EAX2_BufferProperties, kEax2BufferAll, sizeof(EAX2_BUFFER_RECORD), kBoth, kReverbModeEax2},
    {&DSPROPSETID_EAX2_BufferProperties, kEax2BufferDirect, sizeof(LONG), kBoth, kReverbModeEax2},
    {&DSPROPSETID_EAX2_BufferProperties, kEax2BufferDirectHF, sizeof(LONG), kBoth, kReverbModeEax2},
    {&DSPROPSETID_EAX2_BufferProperties, kEax2BufferRoom, sizeof(LONG), kBoth, kReverbModeEax2},
    {&DSPROPSETID_EAX2_BufferProperties, kEax2BufferRoomHF, sizeof(LONG), kBoth, kReverbModeEax2},
    {&DSPROPSETID_EAX2_BufferProperties, kEax2BufferRoomRolloffFactor, sizeof(float), kBoth, kReverbModeEax2},
    {&DSPROPSETID_EAX2_BufferProperties, kEax2BufferObstruction, sizeof(LONG), kBoth, kReverbModeEax2},
    {&DSPROPSETID_EAX2_BufferProperties, kEax2BufferObstructionLFRatio, sizeof(float), kBoth, kReverbModeEax2},
    {&DSPROPSETID_EAX2_BufferProperties, kEax2BufferOcclusion, sizeof(LONG), kBoth, kReverbModeEax2},
    {&DSPROPSETID_EAX2_BufferProperties, kEax2BufferOcclusionLFRatio, sizeof(float), kBoth, kReverbModeEax2},
    {&DSPROPSETID_EAX2_BufferProperties, kEax2BufferOcclusionRoomRatio, sizeof(float), kBoth, kReverbModeEax2},
    {&DSPROPSETID_EAX2_BufferProperties, kEax2BufferOutsideVolumeHF, sizeof(LONG), kBoth, kReverbModeEax2},
    {&DSPROPSETID_EAX2_BufferProperties, kEax2BufferAirAbsorptionFactor, sizeof(float), kBoth, kReverbModeEax2},
    {&DSPROPSETID_EAX2_BufferProperties, kEax2BufferFlags, sizeof(ULONG), kBoth, kReverbModeEax2},
    // I3DL2 listener.
    {&DSPROPSETID_I3DL2_ListenerProperties, kI3DL2ListenerAll, sizeof(I3DL2_LISTENER_RECORD), kBoth, kReverbModeI3DL2},
    {&DSPROPSETID_I3DL2_ListenerProperties, kI3DL2ListenerRoom, sizeof(LONG), kBoth, kReverbModeI3DL2},
    {&DSPROPSETID_I3DL2_ListenerProperties, kI3DL2ListenerRoomHF, sizeof(LONG), kBoth, kReverbModeI3DL2},
    {&DSPROPSETID_I3DL2_ListenerProperties, kI3DL2ListenerRoomRolloffFactor, sizeof(float), kBoth, kReverbModeI3DL2},
    {&DSPROPSETID_I3DL2_ListenerProperties, kI3DL2ListenerDecayTime, sizeof(float), kBoth, kReverbModeI3DL2},
    {&DSPROPSETID_I3DL2_ListenerProperties, kI3DL2ListenerDecayHFRatio, sizeof(float), kBoth, kReverbModeI3DL2},
    {&DSPROPSETID_I3DL2_ListenerProperties, kI3DL2ListenerReflections, sizeof(LONG), kBoth, kReverbModeI3DL2},
    {&DSPROPSETID_I3DL2_ListenerProperties, kI3DL2ListenerReflectionsDelay, sizeof(float), kBoth, kReverbModeI3DL2},
    {&DSPROPSETID_I3DL2_ListenerProperties, kI3DL2ListenerReverb, sizeof(LONG), kBoth, kReverbModeI3DL2},
    {&DSPROPSETID_I3DL2_ListenerProperties, kI3DL2ListenerReverbDelay, sizeof(float), kBoth, kReverbModeI3DL2},
    {&DSPROPSETID_I3DL2_ListenerProperties, kI3DL2ListenerDiffusion, sizeof(float), kBoth, kReverbModeI3DL2},
    {&DSPROPSETID_I3DL2_ListenerProperties, kI3DL2ListenerDensity, sizeof(float), kBoth, kReverbModeI3DL2},
    {&DSPROPSETID_I3DL2_ListenerProperties, kI3DL2ListenerHFReference, sizeof(float), kBoth, kReverbModeI3DL2},
    // I3DL2 buffer.
    {&DSPROPSETID_I3DL2_BufferProperties, kI3DL2BufferAll, sizeof(I3DL2_BUFFER_RECORD), kBoth, kReverbModeI3DL2},
    {&DSPROPSETID_I3DL2_BufferProperties, kI3DL2BufferObstructionAll, sizeof(I3DL2_OCCLUSION_RECORD), kBoth,
     kReverbModeI3DL2},
    {&DSPROPSETID_I3DL2_BufferProperties, kI3DL2BufferOcclusionAll, sizeof(I3DL2_OCCLUSION_RECORD), kBoth,
     kReverbModeI3DL2},
    {&DSPROPSETID_I3DL2_BufferProperties, kI3DL2BufferDirect, sizeof(LONG), kBoth, kReverbModeI3DL2},
    {&DSPROPSETID_I3DL2_BufferProperties, kI3DL2BufferDirectHF, sizeof(LONG), kBoth, kReverbModeI3DL2},
    {&DSPROPSETID_I3DL2_BufferProperties, kI3DL2BufferRoom, sizeof(LONG), kBoth, kReverbModeI3DL2},
    {&DSPROPSETID_I3DL2_BufferProperties, kI3DL2BufferRoomHF, sizeof(LONG), kBoth, kReverbModeI3DL2},
    {&DSPROPSETID_I3DL2_BufferProperties, kI3DL2BufferRoomRolloffFactor, sizeof(float), kBoth, kReverbModeI3DL2},
    {&DSPROPSETID_I3DL2_BufferProperties, kI3DL2BufferObstruction, sizeof(LONG), kBoth, kReverbModeI3DL2},
    {&DSPROPSETID_I3DL2_BufferProperties, kI3DL2BufferObstructionLFRatio, sizeof(float), kBoth, kReverbModeI3DL2},
    {&DSPROPSETID_I3DL2_BufferProperties, kI3DL2BufferOcclusion, sizeof(LONG), kBoth, kReverbModeI3DL2},
    {&DSPROPSETID_I3DL2_BufferProperties, kI3DL2BufferOcclusionLFRatio, sizeof(float), kBoth, kReverbModeI3DL2},
    // ZoomFX buffer.
    {&DSPROPSETID_ZoomFX_BufferProperties, kZoomFxAll, sizeof(ZOOMFX_BUFFER_RECORD), kBoth, 0},
    {&DSPROPSETID_ZoomFX_BufferProperties, kZoomFxBox, sizeof(ZOOMFX_BOX), kBoth, 0},
    {&DSPROPSETID_ZoomFX_BufferProperties, kZoomFxOrientation, sizeof(DS3D_ORIENTATION), kBoth, 0},
    {&DSPROPSETID_ZoomFX_BufferProperties, kZoomFxMacroFx, sizeof(ULONG), kBoth, 0},
    // Voice manager.
    {&DSPROPSETID_VoiceManager, kVoiceManagerMode, sizeof(ULONG), kBoth, 0},
    {&DSPROPSETID_VoiceManager, kVoiceManagerPriority, sizeof(ULONG), kBoth, 0},
    {&DSPROPSETID_VoiceManager, kVoiceManagerState, sizeof(ULONG), kGet, 0},
    // Engine info: the voice answers the record; the wave filter the rest.
    {&DSPROPSETID_EngineInfo, kVoiceEngineInfoRecord, sizeof(ENGINE_INFO_RECORD), kGet, 0},
};

// Tells the two sets whose ids may carry the deferred bit. FindRow, the get path and the set path
// all use it to decide whether to strip that bit, so they agree on what an id means.
bool IsEax2Set(REFGUID set)
{
    return IsEqualGUID(set, DSPROPSETID_EAX2_ListenerProperties) || IsEqualGUID(set, DSPROPSETID_EAX2_BufferProperties);
}

// The row of a set and id (the deferred bit of the EAX 2.0 sets stripped).
const PROPERTY_ROW* FindRow(REFGUID set, ULONG id)
{
    // For the other sets the id is compared as it came, so a deferred bit there matches no row and
    // the request ends as E_NOTIMPL.
    if (IsEax2Set(set))
        id &= ~kDsPropertyDeferred;
    // The id is compared first because it is the cheaper test, but it does not identify a property
    // alone: id 1 occurs in nearly all the sets, so the GUID must match too.
    for (const PROPERTY_ROW& row : kRows)
        if (row.Id == id && IsEqualGUID(*row.Set, set))
            return &row;
    return nullptr;
}

// Both ends are included. The overload is chosen by the type of the first argument, so a LONG
// level is compared as an integer and a float without rounding through LONG.
bool InRange(LONG v, LONG lo, LONG hi) { return v >= lo && v <= hi; }
bool InRange(float v, float lo, float hi) { return v >= lo && v <= hi; }  // NaN is out
// Rejects a vector when one component is NaN or infinite. Comparisons alone would let an infinity
// through, since it is ordered against other numbers.
bool Finite(const DS3D_VECTOR& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Copies the bytes out instead of casting the pointer, because the caller's buffer is untyped and
// may not be aligned for T. It reads sizeof(T) bytes without a check of its own and relies on
// CheckRequest having compared the buffer with the row's size.
template <class T>
T Read(const VOID* data)
{
    T value;
    std::memcpy(&value, data, sizeof(T));
    return value;
}

// The number of bytes written follows from the deduced type of value, not from the property. A
// caller must therefore pass exactly the type the row was sized for, which is why constants and
// conditions are cast to ULONG before they come here.
template <class T>
VOID Write(PVOID data, const T& value)
{
    std::memcpy(data, &value, sizeof(T));
}

// ---- range checks of the public EAX 2.0 / I3DL2 / EAX 1.0 ranges ----------

bool Eax2ListenerValid(const EAX2_LISTENER_RECORD& r)
{
    // The whole record is refused when a single field is out of range, so no partial record is
    // stored. The same limits stand once more, field by field, in StoreEax2Listener; a change to
    // one must be made in the other. Flags may use bits 0 to 5: 0x3F passes and 0x40 is refused.
    return InRange(r.lRoom, -10000, 0) && InRange(r.lRoomHF, -10000, 0) &&
           InRange(r.flRoomRolloffFactor, 0.0f, 10.0f) && InRange(r.flDecayTime, 0.1f, 20.0f) &&
           InRange(r.flDecayHFRatio, 0.1f, 2.0f) && InRange(r.lReflections, -10000, 1000) &&
           InRange(r.flReflectionsDelay, 0.0f, 0.3f) && InRange(r.lReverb, -10000, 2000) &&
           InRange(r.flReverbDelay, 0.0f, 0.1f) && r.dwEnvironment < kReverbEnvironmentCount &&
           InRange(r.flEnvironmentSize, 1.0f, 100.0f) && InRange(r.flEnvironmentDiffusion, 0.0f, 1.0f) &&
           InRange(r.flAirAbsorptionHF, -100.0f, 0.0f) && !(r.dwFlags & kEax2ListenerReservedFlags);
}

bool I3DL2ListenerValid(const I3DL2_LISTENER_RECORD& r)
{
    return InRange(r.lRoom, -10000, 0) && InRange(r.lRoomHF, -10000, 0) &&
           InRange(r.flRoomRolloffFactor, 0.0f, 10.0f) && InRange(r.flDecayTime, 0.1f, 20.0f) &&
           InRange(r.flDecayHFRatio, 0.1f, 2.0f) && InRange(r.lReflections, -10000, 1000) &&
           InRange(r.flReflectionsDelay, 0.0f, 0.3f) && InRange(r.lReverb, -10000, 2000) &&
           InRange(r.flReverbDelay, 0.0f, 0.1f) && InRange(r.flDiffusion, 0.0f, 100.0f) &&
           InRange(r.flDensity, 0.0f, 100.0f) && InRange(r.flHFReference, 20.0f, 20000.0f);
}

// Guards the whole-record case; the single-value cases of SetEax1Listener repeat these limits. The
// environment is unsigned, so one upper bound is enough for it.
bool Eax1ListenerValid(const EAX1_REVERB_RECORD& r)
{
    return r.Environment < kReverbEnvironmentCount && InRange(r.Volume, 0.0f, 1.0f) &&
           InRange(r.DecayTime, 0.1f, 20.0f) && InRange(r.Damping, 0.0f, 2.0f);
}

// The marker -1 is compared exactly and lies outside the normal range, so -1 passes, 0.5 passes,
// and -0.5 is refused.
bool Eax1MixValid(float mix) { return mix == kEax1ReverbMixFromDistance || InRange(mix, 0.0f, 1.0f); }

// A source's own setters check the buffer ranges; a scratch source tries a
// whole record first, so that a bad field leaves the voice's unchanged.
bool Eax2BufferValid(const EAX2_BUFFER_RECORD& r)
{
    // Flags are tested here, before the scratch source is tried, with the same mask as the
    // single-value case in StoreEax2Buffer. Bits 0 to 2 are open: 7 passes and 8 is refused.
    if (r.dwFlags & kEax2BufferReservedFlags)
        return false;
    // The scratch object lives for this call alone, so whatever the setter stored before it met a
    // bad field is dropped with it.
    CReverbSource scratch(nullptr);
    return SUCCEEDED(scratch.SetAllEax2(&r));
}

// Delegates the ranges to the source's own setter, so they are not written out again here.
// SetI3DL2Buffer calls it with the merged record before touching the voice's source.
bool I3DL2BufferValid(const I3DL2_BUFFER_RECORD& r)
{
    CReverbSource scratch(nullptr);
    return SUCCEEDED(scratch.SetParameters(&r));
}

// A box may be flat or a single point, since equal corners pass; the all-zero default box depends
// on that. The finite test comes first because an infinite corner could still satisfy the
// ordering.
bool ZoomFxBoxValid(const ZOOMFX_BOX& b)
{
    return Finite(b.vMin) && Finite(b.vMax) && b.vMin.x <= b.vMax.x && b.vMin.y <= b.vMax.y && b.vMin.z <= b.vMax.z;
}

// One nonzero component is enough. Negative zero compares equal to zero and does not count as a
// direction.
bool NonZero(const DS3D_VECTOR& v) { return v.x != 0.0f || v.y != 0.0f || v.z != 0.0f; }

// Both vectors need a direction but no particular length: a front of {0, 0, 2} passes just as {0,
// 0, 1} does.
bool OrientationValid(const DS3D_ORIENTATION& o)
{
    return Finite(o.Front) && Finite(o.Top) && NonZero(o.Front) && NonZero(o.Top);
}

// ---- DirectSound 3D ---------------------------------------------------------

HRESULT GetBuffer3D(const VOICE_PROPERTY_TARGETS& t, ULONG id, PVOID data)
{
    // Single values are read from the pending record, so a caller gets back what was last stored
    // there even if it has not yet been taken over for rendering. The whole record goes through
    // Get3DBufferAll instead.
    const DS3D_BUFFER_RECORD& p = t.Buffer->Pending;
    switch (id) {
    case kDs3dBufferAll: {
        DS3D_BUFFER_RECORD r;
        Get3DBufferAll(t.Buffer, &r);
        Write(data, r);
        return S_OK;
    }
    case kDs3dBufferPosition: Write(data, p.vPosition); return S_OK;
    case kDs3dBufferVelocity: Write(data, p.vVelocity); return S_OK;
    // The two angles sit among other fields in the buffer record, so they are gathered into the
    // 8-byte pair that this property transfers.
    case kDs3dBufferConeAngles: Write(data, DS3D_CONE_ANGLES{p.dwInsideConeAngle, p.dwOutsideConeAngle}); return S_OK;
    case kDs3dBufferConeOrientation: Write(data, p.vConeOrientation); return S_OK;
    case kDs3dBufferConeOutsideVolume: Write(data, p.lConeOutsideVolume); return S_OK;
    case kDs3dBufferMinDistance: Write(data, p.flMinDistance); return S_OK;
    case kDs3dBufferMaxDistance: Write(data, p.flMaxDistance); return S_OK;
    case kDs3dBufferMode: Write(data, p.dwMode); return S_OK;
    default: return E_NOTIMPL;
    }
}

// Copies the value out of the request and hands it to the state's setter, whose result becomes the
// result of the request. Apart from the order of the two distances, this layer adds no range check
// of its own.
HRESULT SetBuffer3D(const VOICE_PROPERTY_TARGETS& t, ULONG id, const VOID* data)
{
    VOICE_3D_STATE* s = t.Buffer;
    switch (id) {
    case kDs3dBufferAll: {
        const DS3D_BUFFER_RECORD r = Read<DS3D_BUFFER_RECORD>(data);
        return Set3DBufferAll(s, &r);
    }
    case kDs3dBufferPosition: return Set3DBufferPosition(s, Read<DS3D_VECTOR>(data));
    case kDs3dBufferVelocity: return Set3DBufferVelocity(s, Read<DS3D_VECTOR>(data));
    case kDs3dBufferConeAngles: {
        const DS3D_CONE_ANGLES a = Read<DS3D_CONE_ANGLES>(data);
        return Set3DBufferConeAngles(s, a.InsideConeAngle, a.OutsideConeAngle);
    }
    case kDs3dBufferConeOrientation: return Set3DBufferConeOrientation(s, Read<DS3D_VECTOR>(data));
    case kDs3dBufferConeOutsideVolume: return Set3DBufferConeOutsideVolume(s, Read<LONG>(data));
    // The order of setting matters when both distances move up. From a range of 1 to 10, a minimum
    // of 20 is refused until the maximum has been raised, so the maximum goes first. Equal
    // distances are allowed. A value that is NaN or infinite skips the comparison and goes to the
    // setter.
    case kDs3dBufferMinDistance: {
        const float v = Read<float>(data);
        // The pair stays ordered: a minimum above the maximum is refused.
        if (std::isfinite(v) && v > s->Pending.flMaxDistance)
            return E_INVALIDARG;
        return Set3DBufferMinDistance(s, v);
    }
    // The mirror of the minimum: when both distances move down, the minimum has to be lowered
    // first. From 20 to 40, a maximum of 10 is refused while the pending minimum is still 20.
    case kDs3dBufferMaxDistance: {
        const float v = Read<float>(data);
        if (std::isfinite(v) && v < s->Pending.flMinDistance)
            return E_INVALIDARG;
        return Set3DBufferMaxDistance(s, v);
    }
    case kDs3dBufferMode: return Set3DBufferMode(s, Read<ULONG>(data));
    default: return E_NOTIMPL;
    }
}

// Reads the listener's pending record, so while changes are batched a get already shows the values
// that wait for the commit.
HRESULT GetListener3D(const VOICE_PROPERTY_TARGETS& t, ULONG id, PVOID data)
{
    const C3DListener* l = t.Listener;
    const DS3D_LISTENER_RECORD& p = l->Pending();
    switch (id) {
    case kDs3dListenerAll: {
        DS3D_LISTENER_RECORD r;
        l->GetAll(&r);
        Write(data, r);
        return S_OK;
    }
    case kDs3dListenerPosition: Write(data, p.vPosition); return S_OK;
    case kDs3dListenerVelocity: Write(data, p.vVelocity); return S_OK;
    case kDs3dListenerOrientation: Write(data, DS3D_ORIENTATION{p.vOrientFront, p.vOrientTop}); return S_OK;
    case kDs3dListenerDistanceFactor: Write(data, p.flDistanceFactor); return S_OK;
    case kDs3dListenerRolloffFactor: Write(data, p.flRolloffFactor); return S_OK;
    case kDs3dListenerDopplerFactor: Write(data, p.flDopplerFactor); return S_OK;
    // Normalised to 0 or 1 and cast to ULONG, because Write copies as many bytes as its argument
    // has and the row promises four.
    case kDs3dListenerBatch: Write(data, static_cast<ULONG>(l->Deferred() ? 1 : 0)); return S_OK;
    case kDs3dListenerAllocation: Write(data, static_cast<ULONG>(1)); return S_OK;  // always there
    default: return E_NOTIMPL;
    }
}

// Stores one value in the listener and then asks it to update. All the value cases leave by break
// so that they share the step after the switch, while the batch switch and unknown ids return
// directly.
HRESULT SetListener3D(const VOICE_PROPERTY_TARGETS& t, ULONG id, const VOID* data)
{
    C3DListener* l = t.Listener;
    HRESULT result;
    switch (id) {
    case kDs3dListenerAll: {
        const DS3D_LISTENER_RECORD r = Read<DS3D_LISTENER_RECORD>(data);
        result = l->SetAll(&r);
        break;
    }
    case kDs3dListenerPosition: result = l->SetPosition(Read<DS3D_VECTOR>(data)); break;
    case kDs3dListenerVelocity: result = l->SetVelocity(Read<DS3D_VECTOR>(data)); break;
    case kDs3dListenerOrientation: {
        const DS3D_ORIENTATION o = Read<DS3D_ORIENTATION>(data);
        result = l->SetOrientation(o.Front, o.Top);
        break;
    }
    case kDs3dListenerDistanceFactor: result = l->SetDistanceFactor(Read<float>(data)); break;
    case kDs3dListenerRolloffFactor: result = l->SetRolloffFactor(Read<float>(data)); break;
    case kDs3dListenerDopplerFactor: result = l->SetDopplerFactor(Read<float>(data)); break;
    // Any nonzero value turns batching on. This case changes how later updates behave rather than
    // a listener value, so it returns without the Update below.
    case kDs3dListenerBatch: l->SetDeferred(Read<ULONG>(data) ? 1 : 0); return S_OK;
    default: return E_NOTIMPL;
    }
    // A refused value triggers no update, and the setter's error is returned to the caller
    // unchanged.
    if (SUCCEEDED(result))
        l->Update();  // commits unless batched
    return result;
}

// ---- reverb listener --------------------------------------------------------

HRESULT GetEax1Listener(const CReverbListener& r, ULONG id, PVOID data)
{
    switch (id) {
    case kEax1ReverbAll:
        // The EAX 1.0 values come from separate accessors, so the record is put together here in
        // the field order of the 16-byte structure.
        Write(data, EAX1_REVERB_RECORD{r.Eax1Environment(), r.Eax1Volume(), r.Eax1DecayTime(), r.Eax1Damping()});
        return S_OK;
    case kEax1ReverbEnvironment: Write(data, r.Eax1Environment()); return S_OK;
    case kEax1ReverbVolume: Write(data, r.Eax1Volume()); return S_OK;
    case kEax1ReverbDecayTime: Write(data, r.Eax1DecayTime()); return S_OK;
    case kEax1ReverbDamping: Write(data, r.Eax1Damping()); return S_OK;
    default: return E_NOTIMPL;
    }
}

// Checks each value here before the call, since the EAX 1.0 setters return no result that this
// code could pass on. Values take effect without a commit step, unlike those of EAX 2.0.
HRESULT SetEax1Listener(CReverbListener* r, ULONG id, const VOID* data)
{
    switch (id) {
    case kEax1ReverbAll: {
        const EAX1_REVERB_RECORD v = Read<EAX1_REVERB_RECORD>(data);
        // Checked as a whole before the first store, so a bad damping value cannot leave a new
        // environment behind.
        if (!Eax1ListenerValid(v))
            return E_INVALIDARG;
        r->SetEax1All(v.Environment, v.Volume, v.DecayTime, v.Damping);
        return S_OK;
    }
    case kEax1ReverbEnvironment: {
        // Checked before the preset table is read.
        const ULONG env = Read<ULONG>(data);
        if (env >= kReverbEnvironmentCount)
            return E_INVALIDARG;
        r->SetEax1Environment(env);
        return S_OK;
    }
    case kEax1ReverbVolume: {
        const float v = Read<float>(data);
        if (!InRange(v, 0.0f, 1.0f))
            return E_INVALIDARG;
        r->SetEax1Volume(v);
        return S_OK;
    }
    case kEax1ReverbDecayTime: {
        const float v = Read<float>(data);
        if (!InRange(v, 0.1f, 20.0f))
            return E_INVALIDARG;
        r->SetEax1DecayTime(v);
        return S_OK;
    }
    case kEax1ReverbDamping: {
        const float v = Read<float>(data);
        if (!InRange(v, 0.0f, 2.0f))
            return E_INVALIDARG;
        r->SetEax1Damping(v);
        return S_OK;
    }
    default: return E_NOTIMPL;
    }
}

HRESULT GetEax2Listener(const CReverbListener& r, ULONG id, PVOID data)
{
    const EAX2_LISTENER_RECORD& e = r.Eax2Parameters();
    switch (id) {
    // This id has no value: its row has size 0, data may be null, and nothing is written. The get
    // still succeeds.
    case kEax2ListenerNone: return S_OK;
    case kEax2ListenerAll: Write(data, e); return S_OK;
    case kEax2ListenerRoom: Write(data, e.lRoom); return S_OK;
    case kEax2ListenerRoomHF: Write(data, e.lRoomHF); return S_OK;
    case kEax2ListenerRoomRolloffFactor: Write(data, e.flRoomRolloffFactor); return S_OK;
    case kEax2ListenerDecayTime: Write(data, e.flDecayTime); return S_OK;
    case kEax2ListenerDecayHFRatio: Write(data, e.flDecayHFRatio); return S_OK;
    case kEax2ListenerReflections: Write(data, e.lReflections); return S_OK;
    case kEax2ListenerReflectionsDelay: Write(data, e.flReflectionsDelay); return S_OK;
    case kEax2ListenerReverb: Write(data, e.lReverb); return S_OK;
    case kEax2ListenerReverbDelay: Write(data, e.flReverbDelay); return S_OK;
    case kEax2ListenerEnvironment: Write(data, e.dwEnvironment); return S_OK;
    case kEax2ListenerEnvironmentSize: Write(data, e.flEnvironmentSize); return S_OK;
    case kEax2ListenerEnvironmentDiffusion: Write(data, e.flEnvironmentDiffusion); return S_OK;
    case kEax2ListenerAirAbsorptionHF: Write(data, e.flAirAbsorptionHF); return S_OK;
    case kEax2ListenerFlags: Write(data, e.dwFlags); return S_OK;
    default: return E_NOTIMPL;
    }
}

// Stores one EAX 2.0 listener value as pending (range-checked first).
HRESULT StoreEax2Listener(CReverbListener* r, ULONG id, const VOID* data)
{
    // Must come before the read below, because for this id data may be null. Success without
    // storing is what lets SetReverbValue go on to commit the settings stored earlier.
    if (id == kEax2ListenerNone)
        return S_OK;
    // All single values of this set are four bytes wide, so one read serves them all, and the
    // cases pick the view that fits. The whole record is read separately in its own case.
    const LONG l = id == kEax2ListenerAll ? 0 : Read<LONG>(data);
    float f;
    // Takes the same four bytes as a float by copying them. A numeric conversion would be wrong:
    // the bits 0x3F800000 must become 1.0, not 1065353216.0.
    std::memcpy(&f, &l, sizeof(f));
    const ULONG u = static_cast<ULONG>(l);
    switch (id) {
    case kEax2ListenerAll: {
        const EAX2_LISTENER_RECORD v = Read<EAX2_LISTENER_RECORD>(data);
        if (!Eax2ListenerValid(v))
            return E_INVALIDARG;
        r->SetAllParameters(&v);
        return S_OK;
    }
    // The comma expression calls the setter and then yields S_OK, so the setter runs only when the
    // range test passes. The other single-value cases have the same shape.
    case kEax2ListenerRoom: return InRange(l, -10000, 0) ? (r->SetRoom(&l), S_OK) : E_INVALIDARG;
    case kEax2ListenerRoomHF: return InRange(l, -10000, 0) ? (r->SetRoomHF(&l), S_OK) : E_INVALIDARG;
    case kEax2ListenerRoomRolloffFactor:
        return InRange(f, 0.0f, 10.0f) ? (r->SetRoomRolloffFactor(&f), S_OK) : E_INVALIDARG;
    case kEax2ListenerDecayTime: return InRange(f, 0.1f, 20.0f) ? (r->SetDecayTime(&f), S_OK) : E_INVALIDARG;
    case kEax2ListenerDecayHFRatio: return InRange(f, 0.1f, 2.0f) ? (r->SetDecayHFRatio(&f), S_OK) : E_INVALIDARG;
    case kEax2ListenerReflections:
        return InRange(l, -10000, 1000) ? (r->SetReflections(&l), S_OK) : E_INVALIDARG;
    case kEax2ListenerReflectionsDelay:
        return InRange(f, 0.0f, 0.3f) ? (r->SetReflectionsDelay(&f), S_OK) : E_INVALIDARG;
    case kEax2ListenerReverb: return InRange(l, -10000, 2000) ? (r->SetReverb(&l), S_OK) : E_INVALIDARG;
    case kEax2ListenerReverbDelay: return InRange(f, 0.0f, 0.1f) ? (r->SetReverbDelay(&f), S_OK) : E_INVALIDARG;
    case kEax2ListenerEnvironment:
        // Checked before the preset table is read.
        return u < kReverbEnvironmentCount ? (r->SetEnvironment(&u), S_OK) : E_INVALIDARG;
    case kEax2ListenerEnvironmentSize:
        return InRange(f, 1.0f, 100.0f) ? (r->SetEnvironmentSize(&f), S_OK) : E_INVALIDARG;
    case kEax2ListenerEnvironmentDiffusion:
        return InRange(f, 0.0f, 1.0f) ? (r->SetEnvironmentDiffusion(&f), S_OK) : E_INVALIDARG;
    case kEax2ListenerAirAbsorptionHF:
        return InRange(f, -100.0f, 0.0f) ? (r->SetAirAbsorptionHF(&f), S_OK) : E_INVALIDARG;
    // Uses the unsigned view, so that a set top bit is tested as a reserved flag and not taken as
    // a sign.
    case kEax2ListenerFlags: return !(u & kEax2ListenerReservedFlags) ? (r->SetFlags(&u), S_OK) : E_INVALIDARG;
    default: return E_NOTIMPL;
    }
}

HRESULT GetI3DL2Listener(const CReverbListener& r, ULONG id, PVOID data)
{
    // Single values come out of the listener's stored I3DL2 record, the same one that
    // SetI3DL2Listener starts from when it changes a field.
    const I3DL2_LISTENER_RECORD& e = r.I3DL2Parameters();
    switch (id) {
    case kI3DL2ListenerAll: Write(data, e); return S_OK;
    case kI3DL2ListenerRoom: Write(data, e.lRoom); return S_OK;
    case kI3DL2ListenerRoomHF: Write(data, e.lRoomHF); return S_OK;
    case kI3DL2ListenerRoomRolloffFactor: Write(data, e.flRoomRolloffFactor); return S_OK;
    case kI3DL2ListenerDecayTime: Write(data, e.flDecayTime); return S_OK;
    case kI3DL2ListenerDecayHFRatio: Write(data, e.flDecayHFRatio); return S_OK;
    case kI3DL2ListenerReflections: Write(data, e.lReflections); return S_OK;
    case kI3DL2ListenerReflectionsDelay: Write(data, e.flReflectionsDelay); return S_OK;
    case kI3DL2ListenerReverb: Write(data, e.lReverb); return S_OK;
    case kI3DL2ListenerReverbDelay: Write(data, e.flReverbDelay); return S_OK;
    case kI3DL2ListenerDiffusion: Write(data, e.flDiffusion); return S_OK;
    case kI3DL2ListenerDensity: Write(data, e.flDensity); return S_OK;
    case kI3DL2ListenerHFReference: Write(data, e.flHFReference); return S_OK;
    default: return E_NOTIMPL;
    }
}

// Works by read, change, check and write back: the stored record is copied, one field or all of it
// is replaced, and the result is stored as a whole. The listener stays unchanged until the last
// step, so an unknown id or a bad value leaves no trace.
HRESULT SetI3DL2Listener(CReverbListener* r, ULONG id, const VOID* data)
{
    I3DL2_LISTENER_RECORD e = r->I3DL2Parameters();
    switch (id) {
    case kI3DL2ListenerAll: e = Read<I3DL2_LISTENER_RECORD>(data); break;
    case kI3DL2ListenerRoom: e.lRoom = Read<LONG>(data); break;
    case kI3DL2ListenerRoomHF: e.lRoomHF = Read<LONG>(data); break;
    case kI3DL2ListenerRoomRolloffFactor: e.flRoomRolloffFactor = Read<float>(data); break;
    case kI3DL2ListenerDecayTime: e.flDecayTime = Read<float>(data); break;
    case kI3DL2ListenerDecayHFRatio: e.flDecayHFRatio = Read<float>(data); break;
    case kI3DL2ListenerReflections: e.lReflections = Read<LONG>(data); break;
    case kI3DL2ListenerReflectionsDelay: e.flReflectionsDelay = Read<float>(data); break;
    case kI3DL2ListenerReverb: e.lReverb = Read<LONG>(data); break;
    case kI3DL2ListenerReverbDelay: e.flReverbDelay = Read<float>(data); break;
    case kI3DL2ListenerDiffusion: e.flDiffusion = Read<float>(data); break;
    case kI3DL2ListenerDensity: e.flDensity = Read<float>(data); break;
    case kI3DL2ListenerHFReference: e.flHFReference = Read<float>(data); break;
    default: return E_NOTIMPL;
    }
    // The merged record is checked, not the new field alone. A change of one value thus succeeds
    // when the fields already stored are in range as well.
    if (!I3DL2ListenerValid(e))
        return E_INVALIDARG;
    r->SetI3DL2Parameters(&e);
    return S_OK;
}

// ---- reverb source ------------------------------------------------------------

HRESULT GetEax1Buffer(const CReverbSource& s, PVOID data)
{
    // The source can refuse to report a mix. The caller's buffer is then left as it was, and the
    // error goes back in place of a value.
    float mix = 0.0f;
    const HRESULT result = s.GetEax1ReverbMix(&mix);
    if (SUCCEEDED(result))
        Write(data, mix);
    return result;
}

// Takes no id, because both ids of this set stand for the same single float.
HRESULT SetEax1Buffer(CReverbSource* s, const VOID* data)
{
    const float mix = Read<float>(data);
    if (!Eax1MixValid(mix))
        return E_INVALIDARG;
    return s->SetEax1ReverbMix(mix);
}

HRESULT GetEax2Buffer(const CReverbSource& s, ULONG id, PVOID data)
{
    EAX2_BUFFER_RECORD e;
    // The full record is fetched even for one value, which keeps the cases below down to picking a
    // field.
    s.GetAllEax2(&e);
    switch (id) {
    case kEax2BufferNone: return S_OK;
    case kEax2BufferAll: Write(data, e); return S_OK;
    case kEax2BufferDirect: Write(data, e.lDirect); return S_OK;
    case kEax2BufferDirectHF: Write(data, e.lDirectHF); return S_OK;
    case kEax2BufferRoom: Write(data, e.lRoom); return S_OK;
    case kEax2BufferRoomHF: Write(data, e.lRoomHF); return S_OK;
    case kEax2BufferRoomRolloffFactor: Write(data, e.flRoomRolloffFactor); return S_OK;
    case kEax2BufferObstruction: Write(data, e.lObstruction); return S_OK;
    case kEax2BufferObstructionLFRatio: Write(data, e.flObstructionLFRatio); return S_OK;
    case kEax2BufferOcclusion: Write(data, e.lOcclusion); return S_OK;
    case kEax2BufferOcclusionLFRatio: Write(data, e.flOcclusionLFRatio); return S_OK;
    case kEax2BufferOcclusionRoomRatio: Write(data, e.flOcclusionRoomRatio); return S_OK;
    case kEax2BufferOutsideVolumeHF: Write(data, e.lOutsideVolumeHF); return S_OK;
    case kEax2BufferAirAbsorptionFactor: Write(data, e.flAirAbsorptionFactor); return S_OK;
    case kEax2BufferFlags: Write(data, e.dwFlags); return S_OK;
    default: return E_NOTIMPL;
    }
}

// Stores one EAX 2.0 buffer value as pending; the source checks its range.
HRESULT StoreEax2Buffer(CReverbSource* s, ULONG id, const VOID* data)
{
    // Returns before data is read, since this id carries no value and data may be null. The caller
    // still commits what was stored earlier.
    if (id == kEax2BufferNone)
        return S_OK;
    if (id == kEax2BufferAll) {
        const EAX2_BUFFER_RECORD e = Read<EAX2_BUFFER_RECORD>(data);
        // The record is tried on a scratch source first. Handing it straight to the voice's source
        // could store the leading fields and then fail on a later one.
        if (!Eax2BufferValid(e))
            return E_INVALIDARG;
        return s->SetAllEax2(&e);
    }
    // Reads the four bytes once and offers them both as an integer and as a float. Each case must
    // use the view that matches its row: levels take the integer, ratios and factors the float.
    const LONG l = Read<LONG>(data);
    float f;
    std::memcpy(&f, &l, sizeof(f));
    switch (id) {
    case kEax2BufferDirect: return s->SetDirect(l);
    case kEax2BufferDirectHF: return s->SetDirectHF(l);
    case kEax2BufferRoom: return s->SetRoom(l);
    case kEax2BufferRoomHF: return s->SetRoomHF(l);
    case kEax2BufferRoomRolloffFactor: return s->SetRoomRolloffFactor(f);
    case kEax2BufferObstruction: return s->SetObstruction(l);
    case kEax2BufferObstructionLFRatio: return s->SetObstructionLFRatio(f);
    case kEax2BufferOcclusion: return s->SetOcclusion(l);
    case kEax2BufferOcclusionLFRatio: return s->SetOcclusionLFRatio(f);
    case kEax2BufferOcclusionRoomRatio: return s->SetOcclusionRoomRatio(f);
    case kEax2BufferOutsideVolumeHF: return s->SetOutsideVolumeHF(l);
    case kEax2BufferAirAbsorptionFactor: return s->SetAirAbsorptionFactor(f);
    // The mask is checked here and not left to the setter. The cast to ULONG keeps the top bit an
    // ordinary flag bit.
    case kEax2BufferFlags:
        return (static_cast<ULONG>(l) & kEax2BufferReservedFlags) ? E_INVALIDARG : s->SetFlags(static_cast<ULONG>(l));
    default: return E_NOTIMPL;
    }
}

HRESULT GetI3DL2Buffer(const CReverbSource& s, ULONG id, PVOID data)
{
    I3DL2_BUFFER_RECORD e;
    s.GetParameters(&e);
    switch (id) {
    case kI3DL2BufferAll: Write(data, e); return S_OK;
    // Level and ratio are separate fields of the buffer record and are paired here into the 8-byte
    // record shared by obstruction and occlusion.
    case kI3DL2BufferObstructionAll: Write(data, I3DL2_OCCLUSION_RECORD{e.lObstruction, e.flObstructionLFRatio}); return S_OK;
    case kI3DL2BufferOcclusionAll: Write(data, I3DL2_OCCLUSION_RECORD{e.lOcclusion, e.flOcclusionLFRatio}); return S_OK;
    case kI3DL2BufferDirect: Write(data, e.lDirect); return S_OK;
    case kI3DL2BufferDirectHF: Write(data, e.lDirectHF); return S_OK;
    case kI3DL2BufferRoom: Write(data, e.lRoom); return S_OK;
    case kI3DL2BufferRoomHF: Write(data, e.lRoomHF); return S_OK;
    case kI3DL2BufferRoomRolloffFactor: Write(data, e.flRoomRolloffFactor); return S_OK;
    case kI3DL2BufferObstruction: Write(data, e.lObstruction); return S_OK;
    case kI3DL2BufferObstructionLFRatio: Write(data, e.flObstructionLFRatio); return S_OK;
    case kI3DL2BufferOcclusion: Write(data, e.lOcclusion); return S_OK;
    case kI3DL2BufferOcclusionLFRatio: Write(data, e.flOcclusionLFRatio); return S_OK;
    default: return E_NOTIMPL;
    }
}

HRESULT SetI3DL2Buffer(CReverbSource* s, ULONG id, const VOID* data)
{
    // Starts from the source's current values, so a single-value request keeps the other fields.
    // For example, a set of lRoom hands back the stored lDirect unchanged along with the new room
    // level.
    I3DL2_BUFFER_RECORD e;
    s->GetParameters(&e);
    switch (id) {
    case kI3DL2BufferAll: e = Read<I3DL2_BUFFER_RECORD>(data); break;
    // Replaces two fields in one request. Both go through the check below together, so a bad ratio
    // also keeps the new level from being stored.
    case kI3DL2BufferObstructionAll: {
        const I3DL2_OCCLUSION_RECORD o = Read<I3DL2_OCCLUSION_RECORD>(data);
        e.lObstruction = o.lHFLevel;
        e.flObstructionLFRatio = o.flLFRatio;
        break;
    }
    case kI3DL2BufferOcclusionAll: {
        const I3DL2_OCCLUSION_RECORD o = Read<I3DL2_OCCLUSION_RECORD>(data);
        e.lOcclusion = o.lHFLevel;
        e.flOcclusionLFRatio = o.flLFRatio;
        break;
    }
    case kI3DL2BufferDirect: e.lDirect = Read<LONG>(data); break;
    case kI3DL2BufferDirectHF: e.lDirectHF = Read<LONG>(data); break;
    case kI3DL2BufferRoom: e.lRoom = Read<LONG>(data); break;
    case kI3DL2BufferRoomHF: e.lRoomHF = Read<LONG>(data); break;
    case kI3DL2BufferRoomRolloffFactor: e.flRoomRolloffFactor = Read<float>(data); break;
    case kI3DL2BufferObstruction: e.lObstruction = Read<LONG>(data); break;
    case kI3DL2BufferObstructionLFRatio: e.flObstructionLFRatio = Read<float>(data); break;
    case kI3DL2BufferOcclusion: e.lOcclusion = Read<LONG>(data); break;
    case kI3DL2BufferOcclusionLFRatio: e.flOcclusionLFRatio = Read<float>(data); break;
    default: return E_NOTIMPL;
    }
    // Tests the merged record on a scratch source, so the voice's source sees the SetParameters
    // call only after the same record has been accepted once.
    if (!I3DL2BufferValid(e))
        return E_INVALIDARG;
    return s->SetParameters(&e);
}

// ---- ZoomFX and voice manager --------------------------------------------------

HRESULT GetZoomFx(const ZOOMFX_BUFFER_RECORD& z, ULONG id, PVOID data)
{
    switch (id) {
    case kZoomFxAll: Write(data, z); return S_OK;
    case kZoomFxBox: Write(data, z.Box); return S_OK;
    case kZoomFxOrientation: Write(data, z.Orientation); return S_OK;
    case kZoomFxMacroFx: Write(data, z.MacroFx); return S_OK;
    default: return E_NOTIMPL;
    }
}

HRESULT SetZoomFx(ZOOMFX_BUFFER_RECORD* z, ULONG id, const VOID* data)
{
    // Changes are made on a copy, and the stored record is overwritten only after the complete
    // copy has passed. A refused box, orientation or effect number leaves the earlier values
    // readable.
    ZOOMFX_BUFFER_RECORD v = *z;
    switch (id) {
    case kZoomFxAll: v = Read<ZOOMFX_BUFFER_RECORD>(data); break;
    case kZoomFxBox: v.Box = Read<ZOOMFX_BOX>(data); break;
    case kZoomFxOrientation: v.Orientation = Read<DS3D_ORIENTATION>(data); break;
    case kZoomFxMacroFx: v.MacroFx = Read<ULONG>(data); break;
    default: return E_NOTIMPL;
    }
    // All three parts are checked whichever one was set, which keeps the stored record valid as a
    // whole. The highest effect number is itself allowed: 7 passes and 8 is refused.
    if (!ZoomFxBoxValid(v.Box) || !OrientationValid(v.Orientation) || v.MacroFx > kZoomFxMaxMacroFx)
        return E_INVALIDARG;
    *z = v;
    return S_OK;
}

HRESULT GetVoiceManager(const VOICE_PROPERTY_TARGETS& t, ULONG id, PVOID data)
{
    switch (id) {
    // The mode is read from the manager and the priority through a pointer, whereas the state is a
    // plain value that the host filled in when it supplied the targets.
    case kVoiceManagerMode: Write(data, t.Manager->m_VoiceManagerMode); return S_OK;
    case kVoiceManagerPriority: Write(data, *t.Priority); return S_OK;
    case kVoiceManagerState: Write(data, t.VoiceState); return S_OK;
    default: return E_NOTIMPL;
    }
}

HRESULT SetVoiceManager(const VOICE_PROPERTY_TARGETS& t, ULONG id, const VOID* data)
{
    // Can be read before the id is known, because both properties of this set that accept a set
    // are one ULONG wide and CheckRequest has confirmed four bytes.
    const ULONG v = Read<ULONG>(data);
    switch (id) {
    case kVoiceManagerMode:
        // Modes are counted from 0, so the valid ones are 0 to 3 and a mode of 4 is refused.
        if (v >= kVoiceManagerModeCount)
            return E_INVALIDARG;
        t.Manager->m_VoiceManagerMode = v;
        return S_OK;
    // Any ULONG is taken as a priority. It is written through the pointer, so the value lands in
    // storage outside the targets structure.
    case kVoiceManagerPriority: *t.Priority = v; return S_OK;
    default: return E_NOTIMPL;
    }
}

// Separates the reverb sets that change the shared listener from those that change one source.
// VoicePropertySet uses the answer both to choose which target must exist and to decide whether
// the manager's change flag is raised.
bool IsListenerSet(REFGUID set)
{
    return IsEqualGUID(set, DSPROPSETID_EAX1_ReverbProperties) ||
           IsEqualGUID(set, DSPROPSETID_EAX2_ListenerProperties) ||
           IsEqualGUID(set, DSPROPSETID_I3DL2_ListenerProperties);
}

// A set of a reverb model into the listener (listener sets) or the source
// (buffer sets); without the deferred bit EAX 2.0 values are committed.
HRESULT SetReverbValue(CReverbListener* listener, CReverbSource* source, REFGUID set, ULONG id, bool deferred,
                       const VOID* data)
{
    HRESULT result;
    if (IsEqualGUID(set, DSPROPSETID_EAX1_ReverbProperties))
        return SetEax1Listener(listener, id, data);
    if (IsEqualGUID(set, DSPROPSETID_EAX1_BufferReverbProperties))
        return SetEax1Buffer(source, data);
    if (IsEqualGUID(set, DSPROPSETID_EAX2_ListenerProperties)) {
        result = StoreEax2Listener(listener, id, data);
        // A commit follows only a successful store. With the deferred bit the value stays pending
        // until a later request of this set without the bit, which can be the id that carries no
        // value.
        if (SUCCEEDED(result) && !deferred)
            listener->CommitDeferredSettings();
        return result;
    }
    if (IsEqualGUID(set, DSPROPSETID_EAX2_BufferProperties)) {
        result = StoreEax2Buffer(source, id, data);
        // The source has its own commit, apart from the listener's: committing the buffer set does
        // not commit pending listener values, and the reverse holds too.
        if (SUCCEEDED(result) && !deferred)
            source->CommitEax2();
        return result;
    }
    // The two I3DL2 sets have no deferred form here, so their handlers store the values directly
    // and the deferred argument plays no part.
    if (IsEqualGUID(set, DSPROPSETID_I3DL2_ListenerProperties))
        return SetI3DL2Listener(listener, id, data);
    if (IsEqualGUID(set, DSPROPSETID_I3DL2_BufferProperties))
        return SetI3DL2Buffer(source, id, data);
    return E_NOTIMPL;
}

// The row of a request, checked against the verb and the value.
HRESULT CheckRequest(const DSPROPERTY* property, const VOID* data, ULONG dataBytes, ULONG verb,
                     const PROPERTY_ROW** row)
{
    if (!property)
        return E_INVALIDARG;
    *row = FindRow(property->Set, property->Id);
    // An unknown property and a known one that lacks the requested verb give the same answer. This
    // is tested before the buffer, so a set of the read-only voice state returns E_NOTIMPL even
    // with a null buffer.
    if (!*row || !((*row)->Support & verb))
        return E_NOTIMPL;
    // For a row of size 0 the buffer is not looked at. Otherwise it must be present and large
    // enough: a position needs 12 bytes, so 8 is refused and 16 is accepted, with the handler
    // using the first 12.
    if ((*row)->Bytes && (!data || dataBytes < (*row)->Bytes))
        return E_INVALIDARG;
    return S_OK;
}

}  // namespace

// Answers from the table alone, without a host, so it describes what this layer handles and not
// what the voice can do at the moment. The EAX 2.0 ids give the same answer with or without the
// deferred bit.
HRESULT VoicePropertySupport(REFGUID set, ULONG id, PULONG support)
{
    if (!support)
        return E_INVALIDARG;
    const PROPERTY_ROW* row = FindRow(set, id);
    // The output is cleared as well, so a caller that looks at the mask and ignores the result
    // sees no supported verb.
    if (!row) {
        *support = 0;
        return E_NOTIMPL;
    }
    *support = row->Support;
    return S_OK;
}

HRESULT VoicePropertyGet(CVoicePropertyHost* host, const DSPROPERTY* property, PVOID data, ULONG dataBytes,
                         PULONG returned)
{
    const PROPERTY_ROW* row = nullptr;
    HRESULT result = CheckRequest(property, data, dataBytes, kGet, &row);
    // Cleared before the first return, so a failed request reports 0 bytes. The count is filled in
    // at the end, after a handler has succeeded.
    if (returned)
        *returned = 0;
    if (FAILED(result))
        return result;
    if (!host)
        return E_FAIL;
    VOICE_PROPERTY_TARGETS t = {};
    // Passes model 0, which asks for no switch. Reading a property of another reverb model
    // therefore does not change the one in use.
    result = host->PropertyTargets(0, &t);
    if (FAILED(result))
        return result;
    const GUID& set = property->Set;
    // The handlers switch on plain ids, so the deferred bit is removed here as FindRow did for its
    // lookup. A get that carries the bit is answered like one without it.
    const ULONG id = IsEax2Set(set) ? property->Id & ~kDsPropertyDeferred : property->Id;
    // Without a reverb branch (or a send) the reverb sets report the
    // defaults of their model.
    CReverbListener defaultsListener;
    // Both default objects are local and must stay alive until the handler returns, because the
    // references below may be bound to them.
    CReverbSource defaultsSource(nullptr);
    // Listener and source are replaced independently: a voice can have a reverb branch but no
    // send, and then live listener values and default source values are reported.
    const CReverbListener& reverb = t.Reverb ? *t.Reverb : defaultsListener;
    const CReverbSource& source = t.Source ? *t.Source : defaultsSource;
    // The I3DL2 listener needs no reset here and is reported as its constructor left it. For rows
    // of model 0 the object goes unused.
    if (!t.Reverb) {
        if (row->Model == kReverbModeEax1)
            defaultsListener.ResetEax1Listener();
        else if (row->Model == kReverbModeEax2)
            defaultsListener.ResetEax2();
    }
    // The last branch serves I3DL2. It also runs for rows of model 0, where it has no effect on
    // the answer because their handlers do not read the source.
    if (!t.Source) {
        if (row->Model == kReverbModeEax1)
            defaultsSource.ResetEax1Source();
        else if (row->Model == kReverbModeEax2)
            defaultsSource.ResetEax2Source();
        else
            defaultsSource.ResetParameters();
    }
    if (IsEqualGUID(set, DSPROPSETID_DirectSound3DBuffer))
        result = GetBuffer3D(t, id, data);
    else if (IsEqualGUID(set, DSPROPSETID_DirectSound3DListener))
        result = GetListener3D(t, id, data);
    else if (IsEqualGUID(set, DSPROPSETID_EAX1_ReverbProperties))
        result = GetEax1Listener(reverb, id, data);
    else if (IsEqualGUID(set, DSPROPSETID_EAX1_BufferReverbProperties))
        result = GetEax1Buffer(source, data);
    else if (IsEqualGUID(set, DSPROPSETID_EAX2_ListenerProperties))
        result = GetEax2Listener(reverb, id, data);
    else if (IsEqualGUID(set, DSPROPSETID_EAX2_BufferProperties))
        result = GetEax2Buffer(source, id, data);
    else if (IsEqualGUID(set, DSPROPSETID_I3DL2_ListenerProperties))
        result = GetI3DL2Listener(reverb, id, data);
    else if (IsEqualGUID(set, DSPROPSETID_I3DL2_BufferProperties))
        result = GetI3DL2Buffer(source, id, data);
    else if (IsEqualGUID(set, DSPROPSETID_ZoomFX_BufferProperties))
        result = GetZoomFx(*t.ZoomFx, id, data);
    else if (IsEqualGUID(set, DSPROPSETID_VoiceManager))
        result = GetVoiceManager(t, id, data);
    else if (IsEqualGUID(set, DSPROPSETID_EngineInfo)) {
        // A local copy of the buffer size is passed by address, so a change made to it by the call
        // does not reach the caller. The count reported is the row's size, as for the other sets.
        ULONG size = dataBytes;
        result = EngineInfoProperty(t.Manager, id, FALSE, data, &size);
    } else
        result = E_NOTIMPL;
    if (SUCCEEDED(result) && returned)
        *returned = row->Bytes;
    return result;
}

HRESULT VoicePropertySet(CVoicePropertyHost* host, const DSPROPERTY* property, const VOID* data, ULONG dataBytes)
{
    const PROPERTY_ROW* row = nullptr;
    // Verb, size and the null buffer are settled here, ahead of the trial run and the handlers,
    // which read the data without further checks.
    HRESULT result = CheckRequest(property, data, dataBytes, kSet, &row);
    if (FAILED(result))
        return result;
    if (!host)
        return E_FAIL;
    const GUID& set = property->Set;
    // The bit is noted before it is stripped from the id, since the handlers see the plain id
    // while SetReverbValue needs to know whether to commit.
    const bool deferred = IsEax2Set(set) && (property->Id & kDsPropertyDeferred);
    const ULONG id = IsEax2Set(set) ? property->Id & ~kDsPropertyDeferred : property->Id;
    if (row->Model) {
        // Tried on scratch objects first: a refused value switches no model.
        CReverbListener scratchListener;
        CReverbSource scratchSource(nullptr);
        // Runs the same code as the real set, commit included, on throwaway objects that start
        // from their constructed state. It has to come before PropertyTargets below, which
        // receives the model and may switch to it.
        result = SetReverbValue(&scratchListener, &scratchSource, set, id, deferred, data);
        if (FAILED(result))
            return result;
    }
    VOICE_PROPERTY_TARGETS t = {};
    // From here on the request can have an effect on the voice: a nonzero model asks the host to
    // bring up that reverb model. Sets outside the reverb group pass 0 and leave the model alone.
    result = host->PropertyTargets(row->Model, &t);
    if (FAILED(result))
        return result;
    if (IsEqualGUID(set, DSPROPSETID_DirectSound3DBuffer))
        return SetBuffer3D(t, id, data);
    if (IsEqualGUID(set, DSPROPSETID_DirectSound3DListener))
        return SetListener3D(t, id, data);
    if (IsEqualGUID(set, DSPROPSETID_ZoomFX_BufferProperties))
        return SetZoomFx(t.ZoomFx, id, data);
    if (IsEqualGUID(set, DSPROPSETID_VoiceManager))
        return SetVoiceManager(t, id, data);
    // The reverb sets need the branch of their model (and the voice its send).
    const bool listenerSet = IsListenerSet(set);
    // Checks just the target this set writes to, so a listener property can be set while the voice
    // has no send. A missing target is an error here, unlike in a get, because there is nothing to
    // store the value in.
    if (listenerSet ? !t.Reverb : !t.Source)
        return E_FAIL;
    // The second run, now on the live objects. Its result is what the caller gets, and the change
    // flag below is raised only if it succeeded.
    result = SetReverbValue(t.Reverb, t.Source, set, id, deferred, data);
    // The listener's changes reach the processor at the next frame.
    if (SUCCEEDED(result) && listenerSet)
        t.Manager->m_ReverbParametersChanged = TRUE;
    return result;
}
