/*
 * Answers the property requests that the port driver routes to the wave filter and its nodes.
 * Constant tables pair each property set and id with the verbs it accepts and a static handler;
 * the automation tables built from them are what the rest of the driver attaches to the filter and
 * nodes. A handler gets the miniport from the major target and, for properties of a single stream,
 * an interface of that stream from the minor target, which it releases before returning. ValueSize
 * works both ways: it brings in the size of the caller's buffer and takes back the bytes written
 * or needed.
 */
#include "WaveProperty.h"

#include "DsDriverPropertySet.h"
#include "KernelLibWaveCyclic.h"
#include "MiniportWaveStreamRender.h"

namespace {

constexpr ULONG kGet = PCPROPERTY_ITEM_FLAG_GET;
constexpr ULONG kSet = PCPROPERTY_ITEM_FLAG_SET;
constexpr ULONG kSupport = PCPROPERTY_ITEM_FLAG_BASICSUPPORT;
// The flags in a table entry tell the port which verbs to pass on. The handlers still test the
// verb themselves, because one handler often serves entries with different flags.
constexpr ULONG kAll = kGet | kSet | kSupport;
// Node value of a request addressed to the filter or pin as a whole instead of to a node.
constexpr ULONG kAnyNode = 0xFFFFFFFF;

// The cast goes through IMiniportWaveCyclic because the target arrives as a plain IUnknown
// pointer. Going by way of the interface it was handed out as lets the compiler apply the right
// base offset. The result carries no new reference and is valid for the length of the request. The
// request itself must not be null, so callers test it first.
CKernelLibWaveCyclic* MiniportOf(PPCPROPERTY_REQUEST request)
{
    // The port hands the miniport's primary interface as the major target.
    return request->MajorTarget
               ? static_cast<CKernelLibWaveCyclic*>(static_cast<IMiniportWaveCyclic*>(request->MajorTarget))
               : nullptr;
}

// The three verb tests look at single bits, so they are independent of each other. Handlers that
// serve several verbs therefore depend on the order of their tests: PropertyHandler_Vol looks at
// basic support first, and the others let GET win over SET.
BOOLEAN IsGet(const PPCPROPERTY_REQUEST request) { return (request->Verb & KSPROPERTY_TYPE_GET) != 0; }
BOOLEAN IsSet(const PPCPROPERTY_REQUEST request) { return (request->Verb & KSPROPERTY_TYPE_SET) != 0; }
BOOLEAN IsSupport(const PPCPROPERTY_REQUEST request) { return (request->Verb & KSPROPERTY_TYPE_BASICSUPPORT) != 0; }

// Writes a 4-byte answer. A missing or short buffer doubles as a size query: a request with
// ValueSize 0 gets STATUS_BUFFER_TOO_SMALL and ValueSize 4, and the caller can come back with a
// buffer of that size. A larger buffer is fine, and ValueSize then shrinks to the 4 bytes really
// written.
NTSTATUS AnswerUlong(PPCPROPERTY_REQUEST request, ULONG value)
{
    if (request->ValueSize < sizeof(ULONG) || !request->Value) {
        request->ValueSize = sizeof(ULONG);
        return STATUS_BUFFER_TOO_SMALL;
    }
    RtlCopyMemory(request->Value, &value, sizeof(value));
    request->ValueSize = sizeof(ULONG);
    return STATUS_SUCCESS;
}

// The SET counterpart of AnswerUlong, with the same size report on a short buffer. The value is
// left untouched on failure, so callers must look at the status before using it. Bytes beyond the
// first four are ignored.
NTSTATUS ReadLong(PPCPROPERTY_REQUEST request, LONG* value)
{
    if (request->ValueSize < sizeof(LONG) || !request->Value) {
        request->ValueSize = sizeof(LONG);
        return STATUS_BUFFER_TOO_SMALL;
    }
    RtlCopyMemory(value, request->Value, sizeof(*value));
    return STATUS_SUCCESS;
}

// An interface of the stream a pin request names (referenced), or null.
template <typename T>
T* StreamInterface(PPCPROPERTY_REQUEST request, REFIID iid, NTSTATUS* status)
{
    // The minor target is the stream, and it is absent when the request was made on the filter,
    // which gives STATUS_INVALID_PARAMETER. A non-null result always comes with a success status
    // and one reference that the caller must release; a null result always comes with a failure
    // status, so testing either one is enough.
    PVOID found = nullptr;
    *status = request->MinorTarget ? request->MinorTarget->QueryInterface(iid, &found) : STATUS_INVALID_PARAMETER;
    // Turns a success without a pointer into a failure, which keeps pointer and status in
    // agreement for the callers.
    if (NT_SUCCESS(*status) && !found)
        *status = STATUS_UNSUCCESSFUL;
    return NT_SUCCESS(*status) ? static_cast<T*>(found) : nullptr;
}

// ---------------------------------------------------------------------------
// Tables

#define KX_AUDIO_ITEM(id, flags, handler) {&KSPROPSETID_Audio, id, flags, CKernelLibWaveCyclic::handler}
// The 3D buffer and listener items carry no basic support flag, unlike most of the environment
// items below, whose handler has a branch for it.
#define KX_3D_ITEM(set, id, handler) {&set, id, kGet | kSet, CKernelLibWaveCyclic::handler}
// All environment sets share one handler. It does not look at the set or id but passes the whole
// request to the stream, so a new id needs an entry here and support in the stream's voice
// control.
#define KX_ENV_ITEM(set, id, flags) {&set, id, flags, CKernelLibWaveCyclic::PropertyHandler_EnvironmentSets}
#define KX_EFFECT_ITEM(id, flags) {&KSPROPSETID_EffectControl, id, flags, CKernelLibWaveCyclic::PropertyHandler_EffectControl}

// The level is the one audio property here that offers basic support, since clients need its range
// and step before they can scale a slider.
const PCPROPERTY_ITEM kVolumeItems[] = {
    KX_AUDIO_ITEM(KSPROPERTY_AUDIO_VOLUMELEVEL, kAll, PropertyHandler_Vol),
    KX_AUDIO_ITEM(KSPROPERTY_AUDIO_CPU_RESOURCES, kGet, PropertyHandler_CpuResources),
};

// The same two items appear again in the 3D table, which is why PropertyHandler_SpeakerConfig
// accepts both the DAC node and the 3D node.
const PCPROPERTY_ITEM kSpeakerItems[] = {
    KX_AUDIO_ITEM(KSPROPERTY_AUDIO_CHANNEL_CONFIG, kGet | kSet, PropertyHandler_SpeakerConfig),
    KX_AUDIO_ITEM(KSPROPERTY_AUDIO_STEREO_SPEAKER_GEOMETRY, kGet | kSet, PropertyHandler_SpeakerConfig),
};

const PCPROPERTY_ITEM kSamplingRateItems[] = {
    KX_AUDIO_ITEM(KSPROPERTY_AUDIO_SAMPLING_RATE, kGet | kSet, PropertyHandler_Ulong),
    KX_AUDIO_ITEM(KSPROPERTY_AUDIO_CPU_RESOURCES, kGet, PropertyHandler_CpuResources),
};

// The port looks an item up by its exact set and id, so a deferred variant needs its own entry:
// kDsPropertyDeferred | 3 does not match the entry for 3. The order of the entries carries no
// meaning for the handlers.
const PCPROPERTY_ITEM k3DItems[] = {
    // DirectSound 3D buffer and listener, ids 0 (all) to 8.
    KX_3D_ITEM(KSPROPSETID_DirectSound3DBuffer, 0, PropertyHandler_3DBuffer),
    KX_3D_ITEM(KSPROPSETID_DirectSound3DBuffer, 1, PropertyHandler_3DBuffer),
    KX_3D_ITEM(KSPROPSETID_DirectSound3DBuffer, 2, PropertyHandler_3DBuffer),
    KX_3D_ITEM(KSPROPSETID_DirectSound3DBuffer, 3, PropertyHandler_3DBuffer),
    KX_3D_ITEM(KSPROPSETID_DirectSound3DBuffer, 4, PropertyHandler_3DBuffer),
    KX_3D_ITEM(KSPROPSETID_DirectSound3DBuffer, 5, PropertyHandler_3DBuffer),
    KX_3D_ITEM(KSPROPSETID_DirectSound3DBuffer, 6, PropertyHandler_3DBuffer),
    KX_3D_ITEM(KSPROPSETID_DirectSound3DBuffer, 7, PropertyHandler_3DBuffer),
    KX_3D_ITEM(KSPROPSETID_DirectSound3DBuffer, 8, PropertyHandler_3DBuffer),
    KX_3D_ITEM(KSPROPSETID_DirectSound3DListener, 0, PropertyHandler_3DListener),
    KX_3D_ITEM(KSPROPSETID_DirectSound3DListener, 1, PropertyHandler_3DListener),
    KX_3D_ITEM(KSPROPSETID_DirectSound3DListener, 2, PropertyHandler_3DListener),
    KX_3D_ITEM(KSPROPSETID_DirectSound3DListener, 3, PropertyHandler_3DListener),
    KX_3D_ITEM(KSPROPSETID_DirectSound3DListener, 4, PropertyHandler_3DListener),
    KX_3D_ITEM(KSPROPSETID_DirectSound3DListener, 5, PropertyHandler_3DListener),
    KX_3D_ITEM(KSPROPSETID_DirectSound3DListener, 6, PropertyHandler_3DListener),
    KX_3D_ITEM(KSPROPSETID_DirectSound3DListener, 7, PropertyHandler_3DListener),
    KX_3D_ITEM(KSPROPSETID_DirectSound3DListener, 8, PropertyHandler_3DListener),
    KX_AUDIO_ITEM(KSPROPERTY_AUDIO_CPU_RESOURCES, kGet, PropertyHandler_CpuResources),
    KX_AUDIO_ITEM(KSPROPERTY_AUDIO_CHANNEL_CONFIG, kGet | kSet, PropertyHandler_SpeakerConfig),
    KX_AUDIO_ITEM(KSPROPERTY_AUDIO_STEREO_SPEAKER_GEOMETRY, kGet | kSet, PropertyHandler_SpeakerConfig),
    {&KSPROPSETID_3DNodeAccepted, 1, kGet | kSet, CKernelLibWaveCyclic::PropertyHandler_3DNodeAccepted},
    // Engine info.
    KX_ENV_ITEM(DSPROPSETID_EngineInfo, 0, kAll),
    KX_ENV_ITEM(DSPROPSETID_EngineInfo, 1, kAll),
    KX_ENV_ITEM(DSPROPSETID_EngineInfo, 5, kAll),
    KX_ENV_ITEM(DSPROPSETID_EngineInfo, 2, kSet | kSupport),
    KX_ENV_ITEM(DSPROPSETID_EngineInfo, 6, kSet | kSupport),
    KX_ENV_ITEM(DSPROPSETID_EngineInfo, 3, kGet | kSupport),
    KX_ENV_ITEM(DSPROPSETID_EngineInfo, 4, kGet | kSupport),
    // DirectSound voice manager.
    KX_ENV_ITEM(DSPROPSETID_VoiceManager, 0, kAll),
    KX_ENV_ITEM(DSPROPSETID_VoiceManager, 1, kAll),
    KX_ENV_ITEM(DSPROPSETID_VoiceManager, 2, kGet | kSupport),
    // EAX 1.0 reverb, then buffer reverb mix.
    KX_ENV_ITEM(DSPROPSETID_EAX1_ReverbProperties, 0, kAll),
    KX_ENV_ITEM(DSPROPSETID_EAX1_ReverbProperties, 1, kAll),
    KX_ENV_ITEM(DSPROPSETID_EAX1_ReverbProperties, 2, kAll),
    KX_ENV_ITEM(DSPROPSETID_EAX1_ReverbProperties, 3, kAll),
    KX_ENV_ITEM(DSPROPSETID_EAX1_ReverbProperties, 4, kAll),
    KX_ENV_ITEM(DSPROPSETID_EAX1_BufferReverbProperties, 0, kAll),
    KX_ENV_ITEM(DSPROPSETID_EAX1_BufferReverbProperties, 1, kAll),
    // EAX 2.0 listener: ids 0-15, then the same deferred.
    KX_ENV_ITEM(DSPROPSETID_EAX2_ListenerProperties, 0, kAll),
    KX_ENV_ITEM(DSPROPSETID_EAX2_ListenerProperties, 1, kAll),
    KX_ENV_ITEM(DSPROPSETID_EAX2_ListenerProperties, 2, kAll),
    KX_ENV_ITEM(DSPROPSETID_EAX2_ListenerProperties, 3, kAll),
    KX_ENV_ITEM(DSPROPSETID_EAX2_ListenerProperties, 4, kAll),
    KX_ENV_ITEM(DSPROPSETID_EAX2_ListenerProperties, 5, kAll),
    KX_ENV_ITEM(DSPROPSETID_EAX2_ListenerProperties, 6, kAll),
    KX_ENV_ITEM(DSPROPSETID_EAX2_ListenerProperties, 7, kAll),
    KX_ENV_ITEM(DSPROPSETID_EAX2_ListenerProperties, 8, kAll),
    KX_ENV_ITEM(DSPROPSETID_EAX2_ListenerProperties, 9, kAll),
    KX_ENV_ITEM(DSPROPSETID_EAX2_ListenerProperties, 10, kAll),
    KX_ENV_ITEM(DSPROPSETID_EAX2_ListenerProperties, 11, kAll),
    KX_ENV_ITEM(DSPROPSETID_EAX2_ListenerProperties, 12, kAll),
    KX_ENV_ITEM(DSPROPSETID_EAX2_ListenerProperties, 13, kAll),
    KX_ENV_ITEM(DSPROPSETID_EAX2_ListenerProperties, 14, kAll),
    KX_ENV_ITEM(DSPROPSETID_EAX2_ListenerProperties, 15, kAll),
    KX_ENV_ITEM(DSPROPSETID_EAX2_ListenerProperties, kDsPropertyDeferred | 0, kAll),
    KX_ENV_ITEM(DSPROPSETID_EAX2_ListenerProperties, kDsPropertyDeferred | 1, kAll),
    KX_ENV_ITEM(DSPROPSETID_EAX2_ListenerProperties, kDsPropertyDeferred | 2, kAll),
    KX_ENV_ITEM(DSPROPSETID_EAX2_ListenerProperties, kDsPropertyDeferred | 3, kAll),
    KX_ENV_ITEM(DSPROPSETID_EAX2_ListenerProperties, kDsPropertyDeferred | 4, kAll),
    KX_ENV_ITEM(DSPROPSETID_EAX2_ListenerProperties, kDsPropertyDeferred | 5, kAll),
    KX_ENV_ITEM(DSPROPSETID_EAX2_ListenerProperties, kDsPropertyDeferred | 6, kAll),
    KX_ENV_ITEM(DSPROPSETID_EAX2_ListenerProperties, kDsPropertyDeferred | 7, kAll),
    KX_ENV_ITEM(DSPROPSETID_EAX2_ListenerProperties, kDsPropertyDeferred | 8, kAll),
    KX_ENV_ITEM(DSPROPSETID_EAX2_ListenerProperties, kDsPropertyDeferred | 9, kAll),
    KX_ENV_ITEM(DSPROPSETID_EAX2_ListenerProperties, kDsPropertyDeferred | 10, kAll),
    KX_ENV_ITEM(DSPROPSETID_EAX2_ListenerProperties, kDsPropertyDeferred | 11, kAll),
    KX_ENV_ITEM(DSPROPSETID_EAX2_ListenerProperties, kDsPropertyDeferred | 12, kAll),
    KX_ENV_ITEM(DSPROPSETID_EAX2_ListenerProperties, kDsPropertyDeferred | 13, kAll),
    KX_ENV_ITEM(DSPROPSETID_EAX2_ListenerProperties, kDsPropertyDeferred | 14, kAll),
    KX_ENV_ITEM(DSPROPSETID_EAX2_ListenerProperties, kDsPropertyDeferred | 15, kAll),
    // EAX 2.0 buffer: ids 0-14, then the same deferred.
    KX_ENV_ITEM(DSPROPSETID_EAX2_BufferProperties, 0, kAll),
    KX_ENV_ITEM(DSPROPSETID_EAX2_BufferProperties, 1, kAll),
    KX_ENV_ITEM(DSPROPSETID_EAX2_BufferProperties, 2, kAll),
    KX_ENV_ITEM(DSPROPSETID_EAX2_BufferProperties, 3, kAll),
    KX_ENV_ITEM(DSPROPSETID_EAX2_BufferProperties, 4, kAll),
    KX_ENV_ITEM(DSPROPSETID_EAX2_BufferProperties, 5, kAll),
    KX_ENV_ITEM(DSPROPSETID_EAX2_BufferProperties, 6, kAll),
    KX_ENV_ITEM(DSPROPSETID_EAX2_BufferProperties, 7, kAll),
    KX_ENV_ITEM(DSPROPSETID_EAX2_BufferProperties, 8, kAll),
    KX_ENV_ITEM(DSPROPSETID_EAX2_BufferProperties, 9, kAll),
    KX_ENV_ITEM(DSPROPSETID_EAX2_BufferProperties, 10, kAll),
    KX_ENV_ITEM(DSPROPSETID_EAX2_BufferProperties, 11, kAll),
    KX_ENV_ITEM(DSPROPSETID_EAX2_BufferProperties, 12, kAll),
    KX_ENV_ITEM(DSPROPSETID_EAX2_BufferProperties, 13, kAll),
    KX_ENV_ITEM(DSPROPSETID_EAX2_BufferProperties, 14, kAll),
    KX_ENV_ITEM(DSPROPSETID_EAX2_BufferProperties, kDsPropertyDeferred | 0, kAll),
    KX_ENV_ITEM(DSPROPSETID_EAX2_BufferProperties, kDsPropertyDeferred | 1, kAll),
    KX_ENV_ITEM(DSPROPSETID_EAX2_BufferProperties, kDsPropertyDeferred | 2, kAll),
    KX_ENV_ITEM(DSPROPSETID_EAX2_BufferProperties, kDsPropertyDeferred | 3, kAll),
    KX_ENV_ITEM(DSPROPSETID_EAX2_BufferProperties, kDsPropertyDeferred | 4, kAll),
    KX_ENV_ITEM(DSPROPSETID_EAX2_BufferProperties, kDsPropertyDeferred | 5, kAll),
    KX_ENV_ITEM(DSPROPSETID_EAX2_BufferProperties, kDsPropertyDeferred | 6, kAll),
    KX_ENV_ITEM(DSPROPSETID_EAX2_BufferProperties, kDsPropertyDeferred | 7, kAll),
    KX_ENV_ITEM(DSPROPSETID_EAX2_BufferProperties, kDsPropertyDeferred | 8, kAll),
    KX_ENV_ITEM(DSPROPSETID_EAX2_BufferProperties, kDsPropertyDeferred | 9, kAll),
    KX_ENV_ITEM(DSPROPSETID_EAX2_BufferProperties, kDsPropertyDeferred | 10, kAll),
    KX_ENV_ITEM(DSPROPSETID_EAX2_BufferProperties, kDsPropertyDeferred | 11, kAll),
    KX_ENV_ITEM(DSPROPSETID_EAX2_BufferProperties, kDsPropertyDeferred | 12, kAll),
    KX_ENV_ITEM(DSPROPSETID_EAX2_BufferProperties, kDsPropertyDeferred | 13, kAll),
    KX_ENV_ITEM(DSPROPSETID_EAX2_BufferProperties, kDsPropertyDeferred | 14, kAll),
    // I3DL2 listener 0-12 and buffer 0-11.
    KX_ENV_ITEM(DSPROPSETID_I3DL2_ListenerProperties, 0, kAll),
    KX_ENV_ITEM(DSPROPSETID_I3DL2_ListenerProperties, 1, kAll),
    KX_ENV_ITEM(DSPROPSETID_I3DL2_ListenerProperties, 2, kAll),
    KX_ENV_ITEM(DSPROPSETID_I3DL2_ListenerProperties, 3, kAll),
    KX_ENV_ITEM(DSPROPSETID_I3DL2_ListenerProperties, 4, kAll),
    KX_ENV_ITEM(DSPROPSETID_I3DL2_ListenerProperties, 5, kAll),
    KX_ENV_ITEM(DSPROPSETID_I3DL2_ListenerProperties, 6, kAll),
    KX_ENV_ITEM(DSPROPSETID_I3DL2_ListenerProperties, 7, kAll),
    KX_ENV_ITEM(DSPROPSETID_I3DL2_ListenerProperties, 8, kAll),
    KX_ENV_ITEM(DSPROPSETID_I3DL2_ListenerProperties, 9, kAll),
    KX_ENV_ITEM(DSPROPSETID_I3DL2_ListenerProperties, 10, kAll),
    KX_ENV_ITEM(DSPROPSETID_I3DL2_ListenerProperties, 11, kAll),
    KX_ENV_ITEM(DSPROPSETID_I3DL2_ListenerProperties, 12, kAll),
    KX_ENV_ITEM(DSPROPSETID_I3DL2_BufferProperties, 0, kAll),
    KX_ENV_ITEM(DSPROPSETID_I3DL2_BufferProperties, 1, kAll),
    KX_ENV_ITEM(DSPROPSETID_I3DL2_BufferProperties, 2, kAll),
    KX_ENV_ITEM(DSPROPSETID_I3DL2_BufferProperties, 3, kAll),
    KX_ENV_ITEM(DSPROPSETID_I3DL2_BufferProperties, 4, kAll),
    KX_ENV_ITEM(DSPROPSETID_I3DL2_BufferProperties, 5, kAll),
    KX_ENV_ITEM(DSPROPSETID_I3DL2_BufferProperties, 6, kAll),
    KX_ENV_ITEM(DSPROPSETID_I3DL2_BufferProperties, 7, kAll),
    KX_ENV_ITEM(DSPROPSETID_I3DL2_BufferProperties, 8, kAll),
    KX_ENV_ITEM(DSPROPSETID_I3DL2_BufferProperties, 9, kAll),
    KX_ENV_ITEM(DSPROPSETID_I3DL2_BufferProperties, 10, kAll),
    KX_ENV_ITEM(DSPROPSETID_I3DL2_BufferProperties, 11, kAll),
    // ZoomFX buffer.
    KX_ENV_ITEM(DSPROPSETID_ZoomFX_BufferProperties, 0, kAll),
    KX_ENV_ITEM(DSPROPSETID_ZoomFX_BufferProperties, 1, kAll),
    KX_ENV_ITEM(DSPROPSETID_ZoomFX_BufferProperties, 2, kAll),
    KX_ENV_ITEM(DSPROPSETID_ZoomFX_BufferProperties, 3, kAll),
};
// Catches an entry lost or doubled while editing. The sum is 18 for DirectSound 3D, 3 audio, 1
// node accepted, 7 engine info, 3 voice manager, 7 EAX 1.0, 32 and 30 EAX 2.0, 25 I3DL2 and 4
// ZoomFX, which makes 130. Change the number together with the table.
static_assert(ARRAYSIZE(k3DItems) == 130);

// Each effect id listed here must also be known to KindOfEffectId. An id that is only in this
// table reaches PropertyHandler_EffectControl and is turned away there as not served; an id that
// is only in KindOfEffectId has no entry for the port to match.
const PCPROPERTY_ITEM kFilterItems[] = {
    {&KSPROPSETID_General, KSPROPERTY_GENERAL_COMPONENTID, kGet | kSupport,
     CKernelLibWaveCyclic::PropertyHandler_ComponentId},
    KX_EFFECT_ITEM(KSPROPERTY_EFFECT_ENDPOINT_INFO, kGet),
    KX_EFFECT_ITEM(KSPROPERTY_EFFECT_CURRENT_FORMAT, kGet | kSet),
    KX_EFFECT_ITEM(KSPROPERTY_EFFECT_APPLY_FORMAT, kSet),
    KX_EFFECT_ITEM(KSPROPERTY_EFFECT_GLOBAL_REVERB, kGet | kSet),
    KX_EFFECT_ITEM(KSPROPERTY_EFFECT_ENVIRONMENT, kGet | kSet),
    KX_EFFECT_ITEM(5, kGet | kSet),
    KX_EFFECT_ITEM(6, kGet | kSet),
    KX_EFFECT_ITEM(7, kGet | kSet),
    KX_EFFECT_ITEM(8, kGet | kSet),
    KX_EFFECT_ITEM(10, kGet | kSet),
    KX_EFFECT_ITEM(17, kGet | kSet),
    KX_EFFECT_ITEM(9, kGet | kSet),
    KX_EFFECT_ITEM(12, kGet | kSet),
    KX_EFFECT_ITEM(18, kGet | kSet),
    KX_EFFECT_ITEM(19, kGet | kSet),
    KX_EFFECT_ITEM(13, kGet | kSet),
    KX_EFFECT_ITEM(14, kGet | kSet),
    KX_EFFECT_ITEM(15, kGet | kSet),
    KX_EFFECT_ITEM(16, kGet | kSet),
    KX_EFFECT_ITEM(20, kGet | kSet),
    KX_EFFECT_ITEM(21, kGet | kSet),
    KX_EFFECT_ITEM(22, kGet | kSet),
    KX_EFFECT_ITEM(3000, kGet | kSet),
    KX_EFFECT_ITEM(3001, kGet | kSet),
    KX_EFFECT_ITEM(3002, kGet | kSet),
    KX_EFFECT_ITEM(3003, kGet | kSet),
    KX_EFFECT_ITEM(3004, kGet | kSet),
};
// One component id, 5 ids answered by the miniport, 17 further ids between 5 and 22, and 5 from
// 3000 to 3004 make 28.
static_assert(ARRAYSIZE(kFilterItems) == 28);

#undef KX_AUDIO_ITEM
#undef KX_3D_ITEM
#undef KX_ENV_ITEM
#undef KX_EFFECT_ITEM

// Wraps an item array as a property-only table; the zeros and nulls stand for empty method and
// event lists. Only the pointer is stored, so the array must live as long as the table, which the
// namespace-scope arrays do. The item size is the stride with which the port walks the array.
constexpr PCAUTOMATION_TABLE TableOf(const PCPROPERTY_ITEM* items, ULONG count)
{
    return PCAUTOMATION_TABLE{sizeof(PCPROPERTY_ITEM), count, items, 0, 0, nullptr, 0, 0, nullptr, 0};
}

// ---------------------------------------------------------------------------
// Effect-control ids

enum EFFECT_ID_KIND : ULONG {
    // The kind decides who answers an effect id and in what shape the value is passed on. Miniport
    // ids have their own size checks and helpers, own-object ids pass the caller's buffer
    // directly, and the two shared objects need the id beside the value because one object serves
    // several ids.
    EffectIdMiniport,      // 1, 2, 3, 4, 11: answered by the miniport
    EffectIdMicArray,      // the object of id 32780, with {id, value}
    EffectIdSfxParam,      // the object of id 35769, with {id, value}
    EffectIdOwnObject,     // the object listed under the id itself
    EffectIdNotServed,
};

// Sorts an id by who answers it. Examples: 18 is a case label and goes to the microphone array
// object, 17 falls to the default and lies in 13 to 17, so it has its own object, and 23 or 0
// match nothing and are not served.
EFFECT_ID_KIND KindOfEffectId(ULONG id)
{
    switch (id) {
    case KSPROPERTY_EFFECT_ENDPOINT_INFO:
    case KSPROPERTY_EFFECT_CURRENT_FORMAT:
    case KSPROPERTY_EFFECT_APPLY_FORMAT:
    case KSPROPERTY_EFFECT_GLOBAL_REVERB:
    case KSPROPERTY_EFFECT_ENVIRONMENT:
        return EffectIdMiniport;
    case 12:
    case 18:
    case 19:
        return EffectIdMicArray;
    case 3001:
    case 3002:
    case 3003:
    case 3004:
        return EffectIdSfxParam;
    case 3000:
        return EffectIdOwnObject;
    default:
        // The gaps in these ranges are deliberate for the lookup: 11, 12, 18 and 19 belong to
        // other kinds and were taken by the cases above, so they never get here.
        return (id >= 5 && id <= 10) || (id >= 13 && id <= 17) || (id >= 20 && id <= 22) ? EffectIdOwnObject
                                                                                           : EffectIdNotServed;
    }
}

// GetValue or SetValue of an effect object; a failed GET answers 0 bytes.
NTSTATUS EffectObjectRequest(IEffectProperty* property, PPCPROPERTY_REQUEST request, PVOID value)
{
    // Anything that is not a GET is treated as a SET, so the caller must already have refused
    // other verbs, as PropertyHandler_EffectControl does. The value pointer is separate from the
    // request because it may be the caller's buffer or an {id, value} pair, while the size is that
    // of the caller's buffer in both cases.
    if (IsGet(request)) {
        const NTSTATUS status = property->GetValue(value, request->ValueSize);
        if (!NT_SUCCESS(status))
            request->ValueSize = 0;
        return status;
    }
    return property->SetValue(value, request->ValueSize);
}

// Read-only: a SET is refused together with a short or missing buffer. The HAL fills the caller's
// buffer in place, so no copy is made, and a failure reports 0 bytes so that nothing left in the
// buffer is taken for an answer. The stream index selects which stream's capabilities are
// returned.
NTSTATUS EndpointInfo(CKernelLibWaveCyclic* miniport, PPCPROPERTY_REQUEST request)
{
    if (!IsGet(request) || request->ValueSize < sizeof(CapabilityRecord) || !request->Value)
        return STATUS_INVALID_DEVICE_REQUEST;
    NTSTATUS status = miniport->AudioHal()->GetStreamCapabilities(miniport->StreamIndex(),
                                                                  static_cast<CapabilityRecord*>(request->Value));
    request->ValueSize = NT_SUCCESS(status) ? sizeof(CapabilityRecord) : 0;
    return status;
}

// Shared path of the current format and the environment, which differ in the minimum size and in
// the miniport method called. The minimum applies to GET as well as SET, and a short buffer fails
// with STATUS_INVALID_PARAMETER without reporting the size needed.
NTSTATUS FormatOrEnvironment(CKernelLibWaveCyclic* miniport, PPCPROPERTY_REQUEST request, ULONG minimum,
                             BOOLEAN format)
{
    if (request->ValueSize < minimum || !request->Value)
        return STATUS_INVALID_PARAMETER;
    // Repacks the port's request into the miniport's own form, with the buffer shared and not
    // copied. The size is copied back only after a successful GET, because the miniport method may
    // change it in its own structure; after a SET or a failure the caller's ValueSize stays as it
    // was.
    STREAM_FORMAT_REQUEST inner = {IsGet(request) ? kPropertyVerbGet : kPropertyVerbSet, request->Value,
                                   request->ValueSize};
    const NTSTATUS status = format ? miniport->PropertyCurrentFormat(&inner) : miniport->PropertyEnvironment(&inner);
    if (NT_SUCCESS(status) && IsGet(request))
        request->ValueSize = inner.ValueSize;
    return status;
}

NTSTATUS GlobalReverbValue(CKernelLibWaveCyclic* miniport, PPCPROPERTY_REQUEST request)
{
    // Both the stream manager and the global reverb must exist before the value can be read or
    // set.
    if (!miniport->StreamManager() || request->ValueSize < kGlobalReverbValueBytes || !request->Value ||
        !miniport->GlobalReverb())
        return STATUS_INVALID_PARAMETER;
    ULONG words[kGlobalReverbValueBytes / sizeof(ULONG)];
    // Works on a local copy. The caller's words are taken in even for a GET, so the miniport sees
    // what the caller put there, and the caller's buffer is overwritten only when the call
    // succeeds. A SET never writes back.
    RtlCopyMemory(words, request->Value, sizeof(words));
    const BOOLEAN get = IsGet(request);
    const NTSTATUS status = miniport->PropertyGlobalReverb(get ? kPropertyVerbGet : kPropertyVerbSet, words);
    if (get) {
        if (NT_SUCCESS(status))
            RtlCopyMemory(request->Value, words, sizeof(words));
        // A larger buffer still reports just kGlobalReverbValueBytes, the part that was filled.
        request->ValueSize = NT_SUCCESS(status) ? kGlobalReverbValueBytes : 0;
    }
    return status;
}

// Basic support of the volume nodes: one stepped range per channel.
NTSTATUS VolumeBasicSupport(PPCPROPERTY_REQUEST request, ULONG channels)
{
    // Size of the complete answer: description, one members header, then one range per channel.
    // With 40, 16 and 16 bytes for the three structures, 2 channels need 40 + 16 + 2 * 16 = 88
    // bytes and 8 channels need 184.
    const ULONG full = sizeof(KSPROPERTY_DESCRIPTION) + sizeof(KSPROPERTY_MEMBERSHEADER) +
                       channels * sizeof(KSPROPERTY_STEPPING_LONG);
    const ULONG access = KSPROPERTY_TYPE_GET | KSPROPERTY_TYPE_SET | KSPROPERTY_TYPE_BASICSUPPORT;
    // The answer grows with the buffer in steps. For 2 channels, fewer than 4 bytes fails and
    // reports 88, 4 to 39 bytes gets the access flags alone, 40 to 87 gets the description, and 88
    // or more gets everything. The middle steps are successes, so that a client can probe with a
    // small buffer first.
    if (!request->Value || request->ValueSize < sizeof(ULONG)) {
        request->ValueSize = full;
        return STATUS_BUFFER_TOO_SMALL;
    }
    auto* out = static_cast<UCHAR*>(request->Value);
    if (request->ValueSize < sizeof(KSPROPERTY_DESCRIPTION)) {
        RtlCopyMemory(out, &access, sizeof(access));
        request->ValueSize = sizeof(ULONG);
        return STATUS_SUCCESS;
    }
    KSPROPERTY_DESCRIPTION description = {};
    description.AccessFlags = access;
    // Holds the full size even when only the description fits, which is how the client learns how
    // much to allocate for the second call.
    description.DescriptionSize = full;
    description.PropTypeSet.Set = KSPROPTYPESETID_General;
    description.PropTypeSet.Id = VT_I4;
    description.MembersListCount = 1;
    RtlCopyMemory(out, &description, sizeof(description));
    if (request->ValueSize < full) {
        request->ValueSize = sizeof(KSPROPERTY_DESCRIPTION);
        return STATUS_SUCCESS;
    }
    // With the multichannel flag the member count is the number of channels, and the client reads
    // entry i as the range of channel i. The member size is that of one range, not of the whole
    // list.
    const KSPROPERTY_MEMBERSHEADER header = {KSPROPERTY_MEMBER_STEPPEDRANGES, sizeof(KSPROPERTY_STEPPING_LONG),
                                             channels, KSPROPERTY_MEMBER_FLAG_BASICSUPPORT_MULTICHANNEL};
    RtlCopyMemory(out + sizeof(description), &header, sizeof(header));
    KSPROPERTY_STEPPING_LONG range = {};
    range.SteppingDelta = kWaveVolumeStep;
    range.Bounds.SignedMinimum = kWaveVolumeMinimum;
    range.Bounds.SignedMaximum = kWaveVolumeMaximum;
    // All channels share the same limits, so one range is copied to each slot behind the two
    // headers.
    for (ULONG i = 0; i < channels; ++i)
        RtlCopyMemory(out + sizeof(description) + sizeof(header) + i * sizeof(range), &range, sizeof(range));
    request->ValueSize = full;
    return STATUS_SUCCESS;
}

// Channels of the volume nodes: the stream's (2 to 8), else the device's.
ULONG VolumeChannels(CKernelLibWaveCyclic* miniport, PPCPROPERTY_REQUEST request)
{
    // Only the render stream answers the level interface.
    NTSTATUS status;
    // The downcast below holds only while CMiniportWaveStreamRender is the sole class that answers
    // this interface. If another stream class starts to answer it, the cast would read the wrong
    // object. A failed query is no error here: the status is ignored and the device format is
    // used.
    IWaveStreamLevels* levels = StreamInterface<IWaveStreamLevels>(request, IID_IWaveStreamLevels, &status);
    ULONG channels = 0;
    if (levels) {
        // Read before the Release, since the reference is what keeps the stream alive.
        channels = static_cast<CMiniportWaveStreamRender*>(levels)->Format().Format.nChannels;
        levels->Release();
    } else {
        channels = miniport->CurrentFormat().Format.nChannels;
    }
    // Mono is reported as two channels, and anything above kLevelChannels is cut to it, so the
    // range list never has more entries than the stream has levels.
    if (channels < 2)
        channels = 2;
    return channels > kLevelChannels ? kLevelChannels : channels;
}

}  // namespace

// One table per kind of node and one for the filter. The counts come from ARRAYSIZE, so an entry
// added to an array is picked up here without further change.
const PCAUTOMATION_TABLE kWaveVolumeAutomation = TableOf(kVolumeItems, ARRAYSIZE(kVolumeItems));
const PCAUTOMATION_TABLE kWave3DAutomation = TableOf(k3DItems, ARRAYSIZE(k3DItems));
const PCAUTOMATION_TABLE kWaveSamplingRateAutomation = TableOf(kSamplingRateItems, ARRAYSIZE(kSamplingRateItems));
const PCAUTOMATION_TABLE kWaveSpeakerAutomation = TableOf(kSpeakerItems, ARRAYSIZE(kSpeakerItems));
const PCAUTOMATION_TABLE kWaveFilterAutomation = TableOf(kFilterItems, ARRAYSIZE(kFilterItems));

// The per-channel level of a render stream: node 0 is its first level
// family, node 3 its second (the stream sums both into each channel's
// gain). The instance carries the channel (-1: every channel on a SET,
// channel 0 on a GET); the value is a LONG in 1/65536 dB, clamped to at
// most 0 dB by the stream. Basic support gives one stepped range per
// channel, -100 dB to 0 dB in 1/256 dB steps.
NTSTATUS CKernelLibWaveCyclic::PropertyHandler_Vol(PPCPROPERTY_REQUEST request)
{
    CKernelLibWaveCyclic* miniport = request ? MiniportOf(request) : nullptr;
    if (!miniport || !request->PropertyItem || request->PropertyItem->Id != KSPROPERTY_AUDIO_VOLUMELEVEL ||
        (request->Node != WaveNodeVolume && request->Node != WaveNodeSecondVolume))
        return STATUS_INVALID_PARAMETER;
    // Handled before the instance check, because a range request concerns all channels and need
    // not name one.
    if (IsSupport(request))
        return VolumeBasicSupport(request, VolumeChannels(miniport, request));
    if (!IsGet(request) && !IsSet(request))
        return STATUS_INVALID_PARAMETER;
    if (!request->Instance || request->InstanceSize < sizeof(LONG))
        return STATUS_BUFFER_TOO_SMALL;
    // Copied bytewise, so the instance data needs no particular alignment. The channel is passed
    // on unchecked here, as -1 has a meaning that the stream resolves.
    LONG channel = 0;
    RtlCopyMemory(&channel, request->Instance, sizeof(channel));
    NTSTATUS status;
    IWaveStreamLevels* levels = StreamInterface<IWaveStreamLevels>(request, IID_IWaveStreamLevels, &status);
    if (!levels)
        return STATUS_INVALID_DEVICE_REQUEST;
    LONG value = 0;
    if (IsGet(request)) {
        // The node picks the level family. For example, a GET on the first volume node with
        // channel 1 at -6 dB yields -6 * 65536 = -393216, which AnswerUlong carries bit for bit as
        // 0xFFFA0000; the client reads it back as a signed LONG.
        status = request->Node == WaveNodeVolume ? levels->FirstLevel(kLevelVerbGet, channel, &value)
                                                 : levels->SecondLevel(kLevelVerbGet, channel, &value);
        if (NT_SUCCESS(status))
            status = AnswerUlong(request, static_cast<ULONG>(value));
    } else {
        status = ReadLong(request, &value);
        if (NT_SUCCESS(status))
            status = request->Node == WaveNodeVolume ? levels->FirstLevel(kLevelVerbSet, channel, &value)
                                                     : levels->SecondLevel(kLevelVerbSet, channel, &value);
    }
    // Both branches fall through to this point, so the reference is dropped on success and failure
    // alike. An early return inside the branches would leak the stream.
    levels->Release();
    return status;
}

// Every node that lists this property gets the same fixed answer, so neither miniport nor stream
// is consulted. A request without a node is refused.
NTSTATUS CKernelLibWaveCyclic::PropertyHandler_CpuResources(PPCPROPERTY_REQUEST request)
{
    if (!request || !request->PropertyItem || request->Node == kAnyNode || !IsGet(request) ||
        request->PropertyItem->Id != KSPROPERTY_AUDIO_CPU_RESOURCES)
        return STATUS_INVALID_PARAMETER;
    return AnswerUlong(request, KSAUDIO_CPU_RESOURCES_NOT_HOST_CPU);
}

NTSTATUS CKernelLibWaveCyclic::PropertyHandler_SpeakerConfig(PPCPROPERTY_REQUEST request)
{
    CKernelLibWaveCyclic* miniport = request ? MiniportOf(request) : nullptr;
    // Stays in force when the request is neither GET nor SET, since no branch below then assigns
    // it.
    NTSTATUS status = STATUS_INVALID_PARAMETER;
    // The id is read ahead of the null checks, so it falls back to 0 for a missing request or
    // item; the test below then fails such requests.
    const ULONG id = request && request->PropertyItem ? request->PropertyItem->Id : 0;
    if (!miniport || !request->PropertyItem || (request->Node != WaveNodeDac && request->Node != WaveNode3D) ||
        (id != KSPROPERTY_AUDIO_CHANNEL_CONFIG && id != KSPROPERTY_AUDIO_STEREO_SPEAKER_GEOMETRY)) {
        status = STATUS_INVALID_PARAMETER;
    } else if (IsGet(request)) {
        status = AnswerUlong(request, id == KSPROPERTY_AUDIO_CHANNEL_CONFIG
                                          ? miniport->ChannelConfig()
                                          : static_cast<ULONG>(miniport->SpeakerGeometry()));
    } else if (IsSet(request)) {
        LONG value = 0;
        status = ReadLong(request, &value);
        if (NT_SUCCESS(status) && id == KSPROPERTY_AUDIO_CHANNEL_CONFIG) {
            miniport->SetChannelConfig(static_cast<ULONG>(value));
        } else if (NT_SUCCESS(status)) {
            // Only these five values are accepted for the geometry. The value is read as a signed
            // LONG, so that -1 compares as written; the GET above casts it back, giving
            // 0xFFFFFFFF. A refused value leaves the stored geometry unchanged.
            if (value != 5 && value != 10 && value != 20 && value != 180 && value != -1)
                status = STATUS_INVALID_PARAMETER;
            else
                miniport->SetSpeakerGeometry(value);
        }
    }
    // Also prints for plain size queries, because STATUS_BUFFER_TOO_SMALL counts as a failure.
    if (!NT_SUCCESS(status))
        DbgPrint("Leave CKernelLibWaveCyclic::PropertyHandler_SpeakerConfig status = %x\n", status);
    return status;
}

NTSTATUS CKernelLibWaveCyclic::PropertyHandler_Ulong(PPCPROPERTY_REQUEST request)
{
    CKernelLibWaveCyclic* miniport = request ? MiniportOf(request) : nullptr;
    if (!miniport || !request->PropertyItem || request->PropertyItem->Id != KSPROPERTY_AUDIO_SAMPLING_RATE)
        return STATUS_INVALID_PARAMETER;
    // The rate is taken once from the miniport's current format and serves both verbs. With the
    // device at 48000, a GET answers 48000, a SET of 48000 succeeds without doing anything, and a
    // SET of 44100 is refused.
    const ULONG rate = miniport->CurrentFormat().Format.nSamplesPerSec;
    if (IsGet(request))
        return AnswerUlong(request, rate);
    if (!IsSet(request))
        return STATUS_INVALID_PARAMETER;
    LONG wanted = 0;
    NTSTATUS status = ReadLong(request, &wanted);
    if (!NT_SUCCESS(status))
        return status;
    // The engine converts every client rate; the device rate is the
    // stream's current format, which only the effect-control set changes.
    return static_cast<ULONG>(wanted) == rate ? STATUS_SUCCESS : STATUS_INVALID_PARAMETER;
}

namespace {

// Common body of the two DirectSound 3D handlers. A request without filter or stream is answered
// with success and nothing is touched, while a wrong node or a stream without voice control fails.
// The query's own status is replaced by STATUS_UNSUCCESSFUL, unlike in
// PropertyHandler_EnvironmentSets, which hands it back.
NTSTATUS Handle3D(PPCPROPERTY_REQUEST request, BOOLEAN listener)
{
    if (!request || !request->MajorTarget || !request->MinorTarget)
        return STATUS_SUCCESS;
    if (request->Node != WaveNode3D)
        return STATUS_UNSUCCESSFUL;
    NTSTATUS status;
    IWaveVoiceControl* control = StreamInterface<IWaveVoiceControl>(request, IID_IWaveVoiceControl, &status);
    if (!control)
        return STATUS_UNSUCCESSFUL;
    // The stream gets the whole request and sorts out id, verb and sizes itself, so its status is
    // the final answer.
    status = listener ? control->DirectSound3DListener(request) : control->DirectSound3DBuffer(request);
    control->Release();
    return status;
}

}  // namespace

NTSTATUS CKernelLibWaveCyclic::PropertyHandler_3DBuffer(PPCPROPERTY_REQUEST request)
{
    return Handle3D(request, FALSE);
}

NTSTATUS CKernelLibWaveCyclic::PropertyHandler_3DListener(PPCPROPERTY_REQUEST request)
{
    return Handle3D(request, TRUE);
}

// Forwards the environment sets to the stream's voice control. Basic support is tested first and
// has its own method; GET and SET share the other one, which must read the verb from the request.
NTSTATUS CKernelLibWaveCyclic::PropertyHandler_EnvironmentSets(PPCPROPERTY_REQUEST request)
{
    if (!request || !request->MajorTarget || !request->MinorTarget)
        return STATUS_UNSUCCESSFUL;
    NTSTATUS status;
    IWaveVoiceControl* control = StreamInterface<IWaveVoiceControl>(request, IID_IWaveVoiceControl, &status);
    if (!control)
        return status;
    if (request->Node == WaveNode3D) {
        if (IsSupport(request))
            status = control->BasicSupport(request);
        else if (IsGet(request) || IsSet(request))
            status = control->EnvironmentSet(request);
        else
            status = STATUS_INVALID_PARAMETER;
    }
    control->Release();
    return status;
}

// The client learns from the status alone whether the node is accepted. A GET therefore succeeds
// with 0 bytes, and a SET succeeds without its value being read or stored.
NTSTATUS CKernelLibWaveCyclic::PropertyHandler_3DNodeAccepted(PPCPROPERTY_REQUEST request)
{
    if (!request || !request->PropertyItem)
        return STATUS_INVALID_PARAMETER;
    if (request->Node != WaveNode3D)
        return STATUS_NOT_IMPLEMENTED;
    if (request->PropertyItem->Id != 1 || (!IsGet(request) && !IsSet(request)))
        return STATUS_INVALID_PARAMETER;
    if (IsGet(request))
        request->ValueSize = 0;
    return STATUS_SUCCESS;
}

// The HAL writes the component id straight into the caller's buffer, which is why the full
// structure size is demanded beforehand. ValueSize is changed only on success.
NTSTATUS CKernelLibWaveCyclic::PropertyHandler_ComponentId(PPCPROPERTY_REQUEST request)
{
    CKernelLibWaveCyclic* miniport = request ? MiniportOf(request) : nullptr;
    if (!miniport || !request->PropertyItem || !IsEqualGUID(*request->PropertyItem->Set, KSPROPSETID_General) ||
        request->PropertyItem->Id != KSPROPERTY_GENERAL_COMPONENTID || !IsGet(request) ||
        request->ValueSize < sizeof(KSCOMPONENTID) || !request->Value)
        return STATUS_INVALID_DEVICE_REQUEST;
    NTSTATUS status = miniport->AudioHal()->GetComponentId(static_cast<KSCOMPONENTID*>(request->Value));
    if (NT_SUCCESS(status))
        request->ValueSize = sizeof(KSCOMPONENTID);
    return status;
}

// Entry point of all effect ids. It checks the set, sorts the id by kind, then requires a miniport
// and a GET or SET. After that the miniport ids are answered one by one, and what remains goes to
// an effect object. The order matters: the object path at the end assumes that no miniport id gets
// that far.
NTSTATUS CKernelLibWaveCyclic::PropertyHandler_EffectControl(PPCPROPERTY_REQUEST request)
{
    if (!request || !request->PropertyItem || !request->PropertyItem->Set ||
        !IsEqualGUID(*request->PropertyItem->Set, KSPROPSETID_EffectControl))
        return STATUS_INVALID_DEVICE_REQUEST;
    const ULONG id = request->PropertyItem->Id;
    const EFFECT_ID_KIND kind = KindOfEffectId(id);
    if (kind == EffectIdNotServed)
        return STATUS_INVALID_DEVICE_REQUEST;
    CKernelLibWaveCyclic* miniport = MiniportOf(request);
    if (!miniport || (!IsGet(request) && !IsSet(request)))
        return STATUS_INVALID_PARAMETER;
    // These two ids work in one direction only, and their branches check the verb themselves:
    // endpoint info is GET only, apply format is SET only.
    switch (id) {
    case KSPROPERTY_EFFECT_ENDPOINT_INFO:
        return EndpointInfo(miniport, request);
    case KSPROPERTY_EFFECT_APPLY_FORMAT: {
        if (!IsSet(request) || request->ValueSize < sizeof(WAVEFORMATEXTENSIBLE) || !request->Value)
            return STATUS_INVALID_PARAMETER;
        WAVEFORMATEXTENSIBLE format;
        // FindFormat gets a local copy, so whatever it does to the structure does not reach the
        // caller's buffer. Its status is the answer to the request.
        RtlCopyMemory(&format, request->Value, sizeof(format));
        return miniport->Stream()->FindFormat(&format);
    }
    default:
        break;
    }
    // These three ids take both verbs, and each helper checks its own minimum size.
    switch (id) {
    case KSPROPERTY_EFFECT_CURRENT_FORMAT:
        return FormatOrEnvironment(miniport, request, sizeof(WAVEFORMATEXTENSIBLE), TRUE);
    case KSPROPERTY_EFFECT_ENVIRONMENT:
        return FormatOrEnvironment(miniport, request, kEnvironmentBytes, FALSE);
    case KSPROPERTY_EFFECT_GLOBAL_REVERB:
        return GlobalReverbValue(miniport, request);
    default:
        break;
    }
    // Every effect value is at least one word.
    if (!request->Value || request->ValueSize < sizeof(ULONG))
        return STATUS_INVALID_PARAMETER;
    if (kind == EffectIdOwnObject) {
        // The pointer is borrowed from the miniport: no path here releases it. Null means that no
        // object is listed under the id, and the request is refused.
        IEffectProperty* property = miniport->FindEffectProperty(id);
        return property ? EffectObjectRequest(property, request, request->Value) : STATUS_INVALID_PARAMETER;
    }
    // The shared objects take {id, value} with the caller's value size.
    IEffectProperty* property =
        miniport->FindEffectProperty(kind == EffectIdMicArray ? kMicArrayPropertyId : kSfxParamPropertyId);
    if (!property)
        return STATUS_INVALID_PARAMETER;
    // The pair lives on the stack and points at the caller's buffer, so it is valid only during
    // the call. A GET of id 18 with a 4-byte buffer reaches the microphone array object as {18,
    // buffer} with size 4: the size describes the buffer behind the pointer, not the pair.
    EffectPropertyRequest inner = {id, request->Value};
    return EffectObjectRequest(property, request, &inner);
}
