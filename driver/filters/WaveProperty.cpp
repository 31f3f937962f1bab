#include "WaveProperty.h"

#include "KernelLibWaveCyclic.h"
#include "Settings.h"

namespace {

constexpr ULONG kGet = PCPROPERTY_ITEM_FLAG_GET;
constexpr ULONG kSet = PCPROPERTY_ITEM_FLAG_SET;
constexpr ULONG kSupport = PCPROPERTY_ITEM_FLAG_BASICSUPPORT;
constexpr ULONG kAnyNode = 0xFFFFFFFF;
constexpr ULONG kDacNode = 6;
constexpr ULONG k3DNode = 1;

CKernelLibWaveCyclic* MiniportOf(PPCPROPERTY_REQUEST request)
{
    // The port hands the miniport's primary interface as the major target.
    return request->MajorTarget
               ? static_cast<CKernelLibWaveCyclic*>(static_cast<IMiniportWaveCyclic*>(request->MajorTarget))
               : nullptr;
}

BOOLEAN IsGet(const PPCPROPERTY_REQUEST request) { return (request->Verb & KSPROPERTY_TYPE_GET) != 0; }
BOOLEAN IsSet(const PPCPROPERTY_REQUEST request) { return (request->Verb & KSPROPERTY_TYPE_SET) != 0; }

NTSTATUS AnswerUlong(PPCPROPERTY_REQUEST request, ULONG value)
{
    if (request->ValueSize < sizeof(ULONG) || !request->Value) {
        request->ValueSize = sizeof(ULONG);
        return STATUS_BUFFER_TOO_SMALL;
    }
    *static_cast<ULONG*>(request->Value) = value;
    request->ValueSize = sizeof(ULONG);
    return STATUS_SUCCESS;
}

const PCPROPERTY_ITEM kCpuItem = {&KSPROPSETID_Audio, KSPROPERTY_AUDIO_CPU_RESOURCES, kGet,
                                  WavePropertyHandler_CpuResources};
const PCPROPERTY_ITEM kChannelConfigItem = {&KSPROPSETID_Audio, KSPROPERTY_AUDIO_CHANNEL_CONFIG, kGet | kSet,
                                            WavePropertyHandler_SpeakerConfig};
const PCPROPERTY_ITEM kGeometryItem = {&KSPROPSETID_Audio, KSPROPERTY_AUDIO_STEREO_SPEAKER_GEOMETRY, kGet | kSet,
                                       WavePropertyHandler_SpeakerConfig};

const PCPROPERTY_ITEM kVolumeItems[] = {kCpuItem};
const PCPROPERTY_ITEM k3DItems[] = {kCpuItem, kChannelConfigItem, kGeometryItem};
const PCPROPERTY_ITEM kSamplingRateItems[] = {
    {&KSPROPSETID_Audio, KSPROPERTY_AUDIO_SAMPLING_RATE, kGet | kSet, WavePropertyHandler_SamplingRate},
    kCpuItem,
};
const PCPROPERTY_ITEM kSpeakerItems[] = {kChannelConfigItem, kGeometryItem};
const PCPROPERTY_ITEM kFilterItems[] = {
    {&KSPROPSETID_General, KSPROPERTY_GENERAL_COMPONENTID, kGet | kSupport, WavePropertyHandler_ComponentId},
    {&KSPROPSETID_EffectControl, KSPROPERTY_EFFECT_ENDPOINT_INFO, kGet, WavePropertyHandler_EffectControl},
    {&KSPROPSETID_EffectControl, KSPROPERTY_EFFECT_CURRENT_FORMAT, kGet | kSet, WavePropertyHandler_EffectControl},
    {&KSPROPSETID_EffectControl, KSPROPERTY_EFFECT_APPLY_FORMAT, kSet, WavePropertyHandler_EffectControl},
};

constexpr PCAUTOMATION_TABLE TableOf(const PCPROPERTY_ITEM* items, ULONG count)
{
    return PCAUTOMATION_TABLE{sizeof(PCPROPERTY_ITEM), count, items, 0, 0, nullptr, 0, 0, nullptr, 0};
}

NTSTATUS CurrentFormat(CKernelLibWaveCyclic* miniport, PPCPROPERTY_REQUEST request)
{
    if (request->ValueSize < sizeof(WAVEFORMATEXTENSIBLE) || !request->Value)
        return STATUS_INVALID_PARAMETER;
    if (IsGet(request)) {
        RtlCopyMemory(request->Value, &miniport->CurrentFormat(), sizeof(WAVEFORMATEXTENSIBLE));
        request->ValueSize = sizeof(WAVEFORMATEXTENSIBLE);
        return STATUS_SUCCESS;
    }
    if (!IsSet(request))
        return STATUS_INVALID_PARAMETER;
    WAVEFORMATEXTENSIBLE format;
    RtlCopyMemory(&format, request->Value, sizeof(format));
    NTSTATUS status = miniport->ApplyCurrentFormat(format);
    return status;
}

}  // namespace

const PCAUTOMATION_TABLE kWaveVolumeAutomation = TableOf(kVolumeItems, ARRAYSIZE(kVolumeItems));
const PCAUTOMATION_TABLE kWave3DAutomation = TableOf(k3DItems, ARRAYSIZE(k3DItems));
const PCAUTOMATION_TABLE kWaveSamplingRateAutomation = TableOf(kSamplingRateItems, ARRAYSIZE(kSamplingRateItems));
const PCAUTOMATION_TABLE kWaveSpeakerAutomation = TableOf(kSpeakerItems, ARRAYSIZE(kSpeakerItems));
const PCAUTOMATION_TABLE kWaveFilterAutomation = TableOf(kFilterItems, ARRAYSIZE(kFilterItems));

NTSTATUS WavePropertyHandler_CpuResources(PPCPROPERTY_REQUEST request)
{
    if (!request || !request->PropertyItem || request->Node == kAnyNode || !IsGet(request) ||
        request->PropertyItem->Id != KSPROPERTY_AUDIO_CPU_RESOURCES)
        return STATUS_INVALID_PARAMETER;
    return AnswerUlong(request, KSAUDIO_CPU_RESOURCES_NOT_HOST_CPU);
}

NTSTATUS WavePropertyHandler_SpeakerConfig(PPCPROPERTY_REQUEST request)
{
    CKernelLibWaveCyclic* miniport = request ? MiniportOf(request) : nullptr;
    if (!miniport || !request->PropertyItem || (request->Node != kDacNode && request->Node != k3DNode))
        return STATUS_INVALID_PARAMETER;
    const ULONG id = request->PropertyItem->Id;
    if (id != KSPROPERTY_AUDIO_CHANNEL_CONFIG && id != KSPROPERTY_AUDIO_STEREO_SPEAKER_GEOMETRY)
        return STATUS_INVALID_PARAMETER;
    if (IsGet(request))
        return AnswerUlong(request, id == KSPROPERTY_AUDIO_CHANNEL_CONFIG
                                        ? miniport->ChannelConfig()
                                        : static_cast<ULONG>(miniport->SpeakerGeometry()));
    if (!IsSet(request))
        return STATUS_INVALID_PARAMETER;
    if (request->ValueSize < sizeof(LONG) || !request->Value)
        return STATUS_BUFFER_TOO_SMALL;
    const LONG value = *static_cast<const LONG*>(request->Value);
    if (id == KSPROPERTY_AUDIO_CHANNEL_CONFIG) {
        miniport->SetChannelConfig(static_cast<ULONG>(value));
        return STATUS_SUCCESS;
    }
    if (value != 5 && value != 10 && value != 20 && value != 180 && value != -1)
        return STATUS_INVALID_PARAMETER;
    miniport->SetSpeakerGeometry(value);
    return STATUS_SUCCESS;
}

NTSTATUS WavePropertyHandler_SamplingRate(PPCPROPERTY_REQUEST request)
{
    CKernelLibWaveCyclic* miniport = request ? MiniportOf(request) : nullptr;
    if (!miniport)
        return STATUS_INVALID_PARAMETER;
    if (IsGet(request))
        return AnswerUlong(request, miniport->CurrentFormat().Format.nSamplesPerSec);
    if (!IsSet(request))
        return STATUS_INVALID_PARAMETER;
    if (request->ValueSize < sizeof(ULONG) || !request->Value)
        return STATUS_BUFFER_TOO_SMALL;
    // The engine converts every client rate; the device rate is the
    // stream's current format, which only the effect-control set changes.
    return *static_cast<const ULONG*>(request->Value) == miniport->CurrentFormat().Format.nSamplesPerSec
               ? STATUS_SUCCESS
               : STATUS_INVALID_PARAMETER;
}

NTSTATUS WavePropertyHandler_ComponentId(PPCPROPERTY_REQUEST request)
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

NTSTATUS WavePropertyHandler_EffectControl(PPCPROPERTY_REQUEST request)
{
    if (!request || !request->PropertyItem || !IsEqualGUID(*request->PropertyItem->Set, KSPROPSETID_EffectControl))
        return STATUS_INVALID_DEVICE_REQUEST;
    CKernelLibWaveCyclic* miniport = MiniportOf(request);
    if (!miniport)
        return STATUS_INVALID_PARAMETER;
    switch (request->PropertyItem->Id) {
    case KSPROPERTY_EFFECT_ENDPOINT_INFO: {
        if (!IsGet(request) || request->ValueSize < sizeof(CapabilityRecord) || !request->Value)
            return STATUS_INVALID_DEVICE_REQUEST;
        NTSTATUS status = miniport->AudioHal()->GetStreamCapabilities(miniport->StreamIndex(),
                                                                      static_cast<CapabilityRecord*>(request->Value));
        request->ValueSize = NT_SUCCESS(status) ? sizeof(CapabilityRecord) : 0;
        return status;
    }
    case KSPROPERTY_EFFECT_CURRENT_FORMAT:
        return CurrentFormat(miniport, request);
    case KSPROPERTY_EFFECT_APPLY_FORMAT: {
        if (!IsSet(request) || request->ValueSize < sizeof(WAVEFORMATEXTENSIBLE) || !request->Value)
            return STATUS_INVALID_PARAMETER;
        WAVEFORMATEXTENSIBLE format;
        RtlCopyMemory(&format, request->Value, sizeof(format));
        return miniport->Stream()->FindFormat(&format);
    }
    default:
        return STATUS_INVALID_DEVICE_REQUEST;
    }
}
