// Property and event handlers of the topology filter and its nodes. Every
// request comes from user mode: sizes, the channel and the pin id are
// checked (TopologyTables.h holds the size rules) before anything is read
// or written, and ValueSize changes only with an answer.
#include "KernelLibTopology.h"
#include "TopologyPendingInterfaces.h"
#include "TopologyTables.h"

#include <cstring>

namespace {

constexpr ULONG kTempTag = KX_POOL_TAG("Temp");
constexpr ULONG kDescriptionBytes = sizeof(KSPROPERTY_DESCRIPTION);
constexpr ULONG kHeaderBytes = sizeof(KSPROPERTY_MEMBERSHEADER);
// Bounds on counts a control object reports, so answer sizes stay small.
constexpr ULONG kMaxChannels = 64;
constexpr ULONG kMaxJacks = 64;
constexpr ULONG kMaxEndpointTypes = 32;

constexpr ULONG kAccessGetSet = KSPROPERTY_TYPE_GET | KSPROPERTY_TYPE_SET | KSPROPERTY_TYPE_BASICSUPPORT;
constexpr ULONG kAccessSet = KSPROPERTY_TYPE_SET | KSPROPERTY_TYPE_BASICSUPPORT;
constexpr ULONG kAccessGet = KSPROPERTY_TYPE_GET | KSPROPERTY_TYPE_BASICSUPPORT;

CKernelLibTopology* MiniportOf(const PCPROPERTY_REQUEST* request)
{
    if (request == nullptr || request->MajorTarget == nullptr || request->PropertyItem == nullptr ||
        request->PropertyItem->Set == nullptr)
        return nullptr;
    return static_cast<CKernelLibTopology*>(static_cast<IMiniportTopology*>(request->MajorTarget));
}

// The node entry a node request addresses.
NTSTATUS NodeOf(const PCPROPERTY_REQUEST* request, CKernelLibTopology** topology, TopologyEntry* entry)
{
    *topology = MiniportOf(request);
    if (*topology == nullptr || request->Node >= (*topology)->GetNodeCount() ||
        !(*topology)->FindNodeByIndex(request->Node, entry))
        return STATUS_INVALID_PARAMETER;
    return STATUS_SUCCESS;
}

bool IsSet(const PCPROPERTY_REQUEST* request, const GUID& set) { return *request->PropertyItem->Set == set; }

ULONG ReadUlong(const void* p)
{
    ULONG v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

void WriteAt(PPCPROPERTY_REQUEST request, ULONG offset, const void* data, ULONG bytes)
{
    std::memcpy(static_cast<BYTE*>(request->Value) + offset, data, bytes);
}

NTSTATUS WriteUlong(PPCPROPERTY_REQUEST request, ULONG value)
{
    WriteAt(request, 0, &value, sizeof(value));
    request->ValueSize = sizeof(value);
    return STATUS_SUCCESS;
}

// A control interface of a node; released by the caller.
template <typename T>
NTSTATUS QueryControl(IUACNode* node, REFIID iid, T** control)
{
    PVOID p = nullptr;
    NTSTATUS status = node->QueryInterface(iid, &p);
    if (NT_SUCCESS(status) && p == nullptr)
        status = STATUS_INVALID_PARAMETER;
    *control = NT_SUCCESS(status) ? static_cast<T*>(p) : nullptr;
    return status;
}

KSPROPERTY_DESCRIPTION Description(ULONG access, ULONG fullBytes, ULONG variantType, ULONG memberLists)
{
    KSPROPERTY_DESCRIPTION d{};
    d.AccessFlags = access;
    d.DescriptionSize = fullBytes;
    d.PropTypeSet.Set = KSPROPTYPESETID_General;
    d.PropTypeSet.Id = variantType;
    d.PropTypeSet.Flags = 0;
    d.MembersListCount = memberLists;
    return d;
}

// The size rule of basic-support answers: below 4 bytes the full size is
// reported; 4 to 39 get the access flags; up to the full size the
// description. Returns TRUE when the caller is to write the members too.
BOOLEAN AnswerBasicSupportHead(PPCPROPERTY_REQUEST request, const KSPROPERTY_DESCRIPTION& description,
                               NTSTATUS* status)
{
    const ULONG full = description.DescriptionSize;
    if (request->Value == nullptr || request->ValueSize < sizeof(ULONG)) {
        request->ValueSize = full;
        *status = STATUS_BUFFER_TOO_SMALL;
        return FALSE;
    }
    *status = STATUS_SUCCESS;
    if (request->ValueSize < kDescriptionBytes) {
        WriteAt(request, 0, &description.AccessFlags, sizeof(ULONG));
        request->ValueSize = sizeof(ULONG);
        return FALSE;
    }
    WriteAt(request, 0, &description, kDescriptionBytes);
    if (request->ValueSize < full || full == kDescriptionBytes) {
        request->ValueSize = kDescriptionBytes;
        return FALSE;
    }
    request->ValueSize = full;
    return TRUE;
}

// Basic support with one fixed member list after the description.
NTSTATUS BasicSupportFixed(PPCPROPERTY_REQUEST request, ULONG access, ULONG variantType,
                           const KSPROPERTY_MEMBERSHEADER* header, const void* members, ULONG memberBytes)
{
    const ULONG full = kDescriptionBytes + (header ? kHeaderBytes + memberBytes : 0);
    NTSTATUS status;
    if (AnswerBasicSupportHead(request, Description(access, full, variantType, header ? 1 : 0), &status)) {
        WriteAt(request, kDescriptionBytes, header, kHeaderBytes);
        WriteAt(request, kDescriptionBytes + kHeaderBytes, members, memberBytes);
    }
    return status;
}

// Basic support of a per-channel control: one stepped range per channel.
NTSTATUS BasicSupportStepped(PPCPROPERTY_REQUEST request, ULONG variantType, ULONG channels, ULONG step, LONG minimum,
                             LONG maximum)
{
    if (channels > kMaxChannels)
        channels = kMaxChannels;
    const ULONG full = kDescriptionBytes + kHeaderBytes + channels * sizeof(KSPROPERTY_STEPPING_LONG);
    NTSTATUS status;
    if (!AnswerBasicSupportHead(request, Description(kAccessGetSet, full, variantType, 1), &status))
        return status;
    KSPROPERTY_MEMBERSHEADER header{KSPROPERTY_MEMBER_STEPPEDRANGES, sizeof(KSPROPERTY_STEPPING_LONG), channels,
                                    KSPROPERTY_MEMBER_FLAG_BASICSUPPORT_MULTICHANNEL};
    WriteAt(request, kDescriptionBytes, &header, kHeaderBytes);
    KSPROPERTY_STEPPING_LONG range{};
    range.SteppingDelta = step;
    range.Bounds.SignedMinimum = minimum;
    range.Bounds.SignedMaximum = maximum;
    for (ULONG i = 0; i < channels; ++i)
        WriteAt(request, kDescriptionBytes + kHeaderBytes + i * sizeof(range), &range, sizeof(range));
    return status;
}

// The channel of a GET or SET, checked against the control's channels.
template <typename T>
NTSTATUS ChannelOf(const PCPROPERTY_REQUEST* request, T* control, ULONG* channel)
{
    ULONG channels = 0;
    NTSTATUS status = control->GetChannelCount(&channels);
    if (!NT_SUCCESS(status))
        return status;
    *channel = ReadUlong(request->Instance);
    return *channel < channels ? STATUS_SUCCESS : STATUS_INVALID_PARAMETER;
}

NTSTATUS SwitchRequest(PPCPROPERTY_REQUEST request, IUACSwitchControl* control)
{
    if (request->Verb == KSPROPERTY_TYPE_BASICSUPPORT) {
        ULONG channels = 0;
        NTSTATUS status = control->GetChannelCount(&channels);
        if (!NT_SUCCESS(status))
            return status;
        return BasicSupportStepped(request, VT_BOOL, channels, 1, 0, 1);
    }
    if (request->Verb != KSPROPERTY_TYPE_GET && request->Verb != KSPROPERTY_TYPE_SET)
        return STATUS_INVALID_PARAMETER;
    ULONG channel = 0;
    NTSTATUS status = ChannelOf(request, control, &channel);
    if (!NT_SUCCESS(status))
        return status;
    if (request->Verb == KSPROPERTY_TYPE_SET)
        return control->SetValue(channel, ReadUlong(request->Value) != 0 ? TRUE : FALSE);
    BOOLEAN value = FALSE;
    status = control->GetValue(channel, &value);
    if (!NT_SUCCESS(status))
        return status;
    return WriteUlong(request, value);
}

NTSTATUS LevelRequest(PPCPROPERTY_REQUEST request, IUACLevelControl* control)
{
    if (request->Verb == KSPROPERTY_TYPE_BASICSUPPORT) {
        ULONG channels = 0;
        LONG maximum = 0, minimum = 0, step = 0;
        NTSTATUS status = control->GetChannelCount(&channels);
        if (NT_SUCCESS(status))
            status = control->GetRange(&maximum, &minimum, &step);
        if (!NT_SUCCESS(status))
            return status;
        return BasicSupportStepped(request, VT_I4, channels, static_cast<ULONG>(step), minimum, maximum);
    }
    if (request->Verb != KSPROPERTY_TYPE_GET && request->Verb != KSPROPERTY_TYPE_SET)
        return STATUS_INVALID_PARAMETER;
    ULONG channel = 0;
    NTSTATUS status = ChannelOf(request, control, &channel);
    if (!NT_SUCCESS(status))
        return status;
    if (request->Verb == KSPROPERTY_TYPE_SET)
        return control->SetLevel(channel, static_cast<LONG>(ReadUlong(request->Value)));
    LONG level = 0;
    status = control->GetLevel(channel, &level);
    if (!NT_SUCCESS(status))
        return status;
    return WriteUlong(request, static_cast<ULONG>(level));
}

bool IsLevelKind(ULONG kind)
{
    switch (kind) {
    case UacNodeVolume:
    case UacNodeDeviceLevel:
    case UacNodeBass:
    case UacNodeMid:
    case UacNodeTreble:
    case TopologyNodeMicBoost:
        return true;
    default:
        return false;
    }
}

// The standard level id each level kind answers.
bool LevelIdMatches(ULONG kind, ULONG id)
{
    switch (kind) {
    case UacNodeVolume:
    case TopologyNodeMicBoost:
        return id == KSPROPERTY_AUDIO_VOLUMELEVEL;
    case UacNodeBass:
        return id == KSPROPERTY_AUDIO_BASS;
    case UacNodeMid:
        return id == KSPROPERTY_AUDIO_MID;
    case UacNodeTreble:
        return id == KSPROPERTY_AUDIO_TREBLE;
    default:
        return false;
    }
}

// A variable-length GET answer: a size query (ValueSize 0) learns the
// size, a short buffer is refused.
NTSTATUS CheckAnswerSize(PPCPROPERTY_REQUEST request, ULONG bytes)
{
    if (request->ValueSize == 0) {
        request->ValueSize = bytes;
        return STATUS_BUFFER_OVERFLOW;
    }
    if (request->Value == nullptr)
        return STATUS_INVALID_PARAMETER;
    if (request->ValueSize < bytes)
        return STATUS_BUFFER_TOO_SMALL;
    return STATUS_SUCCESS;
}

// --- device-specific nodes ---------------------------------------------------

NTSTATUS DeviceLevelRequest(PPCPROPERTY_REQUEST request, IUACNode* node)
{
    IUACLevelControl* control = nullptr;
    NTSTATUS status = QueryControl(node, IID_IUACLevelControl, &control);
    if (!NT_SUCCESS(status))
        return status;
    if (request->Verb == KSPROPERTY_TYPE_BASICSUPPORT) {
        LONG maximum = 0, minimum = 0, step = 0;
        status = control->GetRange(&maximum, &minimum, &step);
        if (NT_SUCCESS(status)) {
#pragma pack(push, 4)
            struct {
                ULONG size;
                GUID kind;
                ULONG valueBytes;
                LONG maximum;
                LONG minimum;
                LONG step;
            } member = {36, NODEKIND_DeviceLevel, 12, maximum, minimum, step};
#pragma pack(pop)
            static_assert(sizeof(member) == 36);
            KSPROPERTY_MEMBERSHEADER header{KSPROPERTY_MEMBER_VALUES, sizeof(member), 1, 0};
            status = BasicSupportFixed(request, kAccessGetSet, VT_I4, &header, &member, sizeof(member));
        }
    } else {
        status = LevelRequest(request, control);
    }
    control->Release();
    return status;
}

NTSTATUS OutputTypeRequest(PPCPROPERTY_REQUEST request, IUACNode* node)
{
    const bool audio = IsSet(request, KSPROPSETID_Audio);
    if (!audio && !IsSet(request, KSPROPSETID_EndpointTypeSelect))
        return STATUS_INVALID_PARAMETER;
    const ULONG id = request->PropertyItem->Id;
    if (audio) {
        if (id != KSPROPERTY_AUDIO_DEV_SPECIFIC)
            return STATUS_INVALID_PARAMETER;
        if (request->Verb == KSPROPERTY_TYPE_BASICSUPPORT) {
#pragma pack(push, 4)
            struct {
                ULONG size;
                GUID kind;
                ULONG valueBytes;
            } member = {24, NODEKIND_OutputType, 0};
#pragma pack(pop)
            static_assert(sizeof(member) == 24);
            KSPROPERTY_MEMBERSHEADER header{KSPROPERTY_MEMBER_VALUES, sizeof(member), 1, 0};
            return BasicSupportFixed(request, kAccessSet, VT_I4, &header, &member, sizeof(member));
        }
        if (request->Verb != KSPROPERTY_TYPE_SET)
            return STATUS_INVALID_PARAMETER;
    } else {
        if (id != KSPROPERTY_ENDPOINTTYPE_ALLOWED && id != KSPROPERTY_ENDPOINTTYPE_CURRENT)
            return STATUS_INVALID_PARAMETER;
        if (request->Verb != KSPROPERTY_TYPE_GET)
            return STATUS_INVALID_PARAMETER;
    }

    IUACOutputType* control = nullptr;
    NTSTATUS status = QueryControl(node, IID_IUACOutputType, &control);
    if (!NT_SUCCESS(status))
        return status;
    if (audio) {
        status = control->SetOutputType(ReadUlong(request->Value));
    } else if (id == KSPROPERTY_ENDPOINTTYPE_CURRENT) {
        ULONG type = 0;
        status = CheckAnswerSize(request, sizeof(ULONG));
        if (NT_SUCCESS(status) && status != STATUS_BUFFER_OVERFLOW)
            status = control->GetOutputType(&type);
        if (status == STATUS_SUCCESS)
            WriteUlong(request, type);
    } else {
        ULONG types[kMaxEndpointTypes] = {};
        ULONG count = 0;
        status = control->GetOutputTypes(kMaxEndpointTypes, types, &count);
        if (NT_SUCCESS(status) && count > kMaxEndpointTypes)
            count = kMaxEndpointTypes;
        const ULONG bytes = sizeof(KSMULTIPLE_ITEM) + count * sizeof(ULONG);
        if (NT_SUCCESS(status))
            status = CheckAnswerSize(request, bytes);
        if (status == STATUS_SUCCESS) {
            KSMULTIPLE_ITEM item{bytes, count};
            WriteAt(request, 0, &item, sizeof(item));
            WriteAt(request, sizeof(item), types, count * sizeof(ULONG));
            request->ValueSize = bytes;
        }
    }
    control->Release();
    return status;
}

NTSTATUS DeviceSwitchRequest(PPCPROPERTY_REQUEST request, IUACNode* node)
{
    if (request->Verb == KSPROPERTY_TYPE_BASICSUPPORT)
        return BasicSupportFixed(request, kAccessGetSet, VT_BOOL, nullptr, nullptr, 0);
    if (request->Verb != KSPROPERTY_TYPE_GET && request->Verb != KSPROPERTY_TYPE_SET)
        return STATUS_INVALID_PARAMETER;
    IUACSwitchControl* control = nullptr;
    NTSTATUS status = QueryControl(node, IID_IUACSwitchControl, &control);
    if (!NT_SUCCESS(status))
        return status;
    if (request->Verb == KSPROPERTY_TYPE_SET) {
        status = control->SetValue(0, ReadUlong(request->Value) != 0 ? TRUE : FALSE);
    } else {
        BOOLEAN value = FALSE;
        status = control->GetValue(0, &value);
        if (NT_SUCCESS(status))
            status = WriteUlong(request, value ? 1 : 0);
    }
    control->Release();
    return status;
}

NTSTATUS DeviceRangeRequest(PPCPROPERTY_REQUEST request, IUACNode* node)
{
    if (request->Verb != KSPROPERTY_TYPE_GET && request->Verb != KSPROPERTY_TYPE_SET &&
        request->Verb != KSPROPERTY_TYPE_BASICSUPPORT)
        return STATUS_INVALID_PARAMETER;
    IUACRangeControl* control = nullptr;
    NTSTATUS status = QueryControl(node, IID_IUACRangeControl, &control);
    if (!NT_SUCCESS(status))
        return status;
    if (request->Verb == KSPROPERTY_TYPE_BASICSUPPORT) {
        KSPROPERTY_BOUNDS_LONG bounds{};
        status = control->GetRange(&bounds.UnsignedMinimum, &bounds.UnsignedMaximum);
        KSPROPERTY_MEMBERSHEADER header{KSPROPERTY_MEMBER_RANGES, sizeof(bounds), 1, 0};
        if (NT_SUCCESS(status))
            status = BasicSupportFixed(request, kAccessGetSet, VT_UI4, &header, &bounds, sizeof(bounds));
    } else if (request->Verb == KSPROPERTY_TYPE_SET) {
        status = control->SetValue(ReadUlong(request->Value));
    } else {
        ULONG value = 0;
        status = control->GetValue(&value);
        if (NT_SUCCESS(status))
            status = WriteUlong(request, value);
    }
    control->Release();
    return status;
}

// A one-source selector: nothing to select; SET is accepted and ignored.
NTSTATUS PassThroughRequest(PPCPROPERTY_REQUEST request)
{
    if (request->Verb == KSPROPERTY_TYPE_BASICSUPPORT) {
        KSPROPERTY_BOUNDS_LONG bounds{};
        bounds.UnsignedMinimum = 0;
        bounds.UnsignedMaximum = 0xFFFFFFFF;
        KSPROPERTY_MEMBERSHEADER header{KSPROPERTY_MEMBER_RANGES, sizeof(bounds), 1, 0};
        return BasicSupportFixed(request, kAccessSet, VT_UI4, &header, &bounds, sizeof(bounds));
    }
    if (request->Verb == KSPROPERTY_TYPE_SET)
        return STATUS_SUCCESS;
    if (request->Verb == KSPROPERTY_TYPE_GET)
        return STATUS_UNSUCCESSFUL;
    return STATUS_INVALID_PARAMETER;
}

// The terminal of the pin a filter request names in its instance.
NTSTATUS PinTerminalOf(const PCPROPERTY_REQUEST* request, CKernelLibTopology* topology, IUACTerminal** terminal)
{
    *terminal = nullptr;
    if (request->Instance == nullptr || request->InstanceSize < sizeof(ULONG))
        return STATUS_INVALID_DEVICE_REQUEST;
    TopologyEntry entry;
    if (!topology->FindPinByIndex(ReadUlong(request->Instance), &entry))
        return STATUS_INVALID_DEVICE_REQUEST;
    if (!NT_SUCCESS(QueryControl(entry.node, IID_IUACTerminal, terminal)))
        return STATUS_INVALID_DEVICE_REQUEST;
    return STATUS_SUCCESS;
}

// Basic support of the filter's pin records: access flags only.
NTSTATUS PinRecordBasicSupport(PPCPROPERTY_REQUEST request)
{
    if (request->Value == nullptr || request->ValueSize < sizeof(ULONG)) {
        request->ValueSize = 0;
        return STATUS_BUFFER_TOO_SMALL;
    }
    KSPROPERTY_DESCRIPTION d{};
    d.AccessFlags = kAccessGet;
    d.DescriptionSize = kDescriptionBytes;
    if (request->ValueSize < kDescriptionBytes) {
        WriteAt(request, 0, &d.AccessFlags, sizeof(ULONG));
        request->ValueSize = sizeof(ULONG);
    } else {
        WriteAt(request, 0, &d, sizeof(d));
        request->ValueSize = sizeof(d);
    }
    return STATUS_SUCCESS;
}

}  // namespace

NTSTATUS CKernelLibTopology::PropertyHandler_Switch(PPCPROPERTY_REQUEST request)
{
    CKernelLibTopology* topology = nullptr;
    TopologyEntry entry;
    NTSTATUS status = NodeOf(request, &topology, &entry);
    if (!NT_SUCCESS(status))
        return status;
    const ULONG id = request->PropertyItem->Id;
    if (!IsSet(request, KSPROPSETID_Audio) ||
        (id != KSPROPERTY_AUDIO_MUTE && id != KSPROPERTY_AUDIO_AGC && id != KSPROPERTY_AUDIO_LOUDNESS))
        return STATUS_INVALID_PARAMETER;
    status = ValidateTopologyRequest(request, entry.node->GetType());
    if (!NT_SUCCESS(status))
        return status;
    IUACSwitchControl* control = nullptr;
    status = QueryControl(entry.node, IID_IUACSwitchControl, &control);
    if (!NT_SUCCESS(status))
        return status;
    status = SwitchRequest(request, control);
    control->Release();
    return status;
}

NTSTATUS CKernelLibTopology::PropertyHandler_Level(PPCPROPERTY_REQUEST request)
{
    CKernelLibTopology* topology = nullptr;
    TopologyEntry entry;
    NTSTATUS status = NodeOf(request, &topology, &entry);
    if (!NT_SUCCESS(status))
        return status;
    const ULONG kind = entry.node->GetType();
    const ULONG id = request->PropertyItem->Id;
    const bool notify = IsSet(request, KSPROPSETID_TopologyPrivate);
    if (notify ? (id != KSPROPERTY_TOPOLOGY_SET_LEVEL_NOTIFY || !IsLevelKind(kind))
               : (!IsSet(request, KSPROPSETID_Audio) || !LevelIdMatches(kind, id)))
        return STATUS_INVALID_PARAMETER;
    status = ValidateTopologyRequest(request, kind);
    if (!NT_SUCCESS(status))
        return status;
    IUACLevelControl* control = nullptr;
    status = QueryControl(entry.node, IID_IUACLevelControl, &control);
    if (!NT_SUCCESS(status))
        return status;
    status = LevelRequest(request, control);
    control->Release();
    if (NT_SUCCESS(status) && notify && request->Verb == KSPROPERTY_TYPE_SET)
        topology->RaiseControlChange(entry.index);
    return status;
}

NTSTATUS CKernelLibTopology::PropertyHandler_MuxSource(PPCPROPERTY_REQUEST request)
{
    CKernelLibTopology* topology = nullptr;
    TopologyEntry entry;
    NTSTATUS status = NodeOf(request, &topology, &entry);
    if (!NT_SUCCESS(status))
        return status;
    if (!IsSet(request, KSPROPSETID_Audio) || request->PropertyItem->Id != KSPROPERTY_AUDIO_MUX_SOURCE)
        return STATUS_INVALID_PARAMETER;
    if (request->Verb != KSPROPERTY_TYPE_GET && request->Verb != KSPROPERTY_TYPE_SET)
        return STATUS_INVALID_PARAMETER;
    status = ValidateTopologyRequest(request, entry.node->GetType());
    if (!NT_SUCCESS(status))
        return status;
    IUACSelector* selector = nullptr;
    status = QueryControl(entry.node, IID_IUACSelector, &selector);
    if (!NT_SUCCESS(status))
        return status;
    if (request->Verb == KSPROPERTY_TYPE_SET)
        status = selector->Select(ReadUlong(request->Value));
    else
        status = WriteUlong(request, selector->GetSelected());
    selector->Release();
    return status;
}

NTSTATUS CKernelLibTopology::PropertyHandler_DevSpecific(PPCPROPERTY_REQUEST request)
{
    CKernelLibTopology* topology = nullptr;
    TopologyEntry entry;
    NTSTATUS status = NodeOf(request, &topology, &entry);
    if (!NT_SUCCESS(status))
        return status;
    const ULONG kind = entry.node->GetType();
    if (kind != UacNodeOutputType &&
        (!IsSet(request, KSPROPSETID_Audio) || request->PropertyItem->Id != KSPROPERTY_AUDIO_DEV_SPECIFIC))
        return STATUS_INVALID_PARAMETER;
    status = ValidateTopologyRequest(request, kind);
    if (!NT_SUCCESS(status))
        return status;
    switch (kind) {
    case UacNodeDeviceLevel:
        return DeviceLevelRequest(request, entry.node);
    case UacNodeOutputType:
        return OutputTypeRequest(request, entry.node);
    case TopologyNodeDeviceSwitch:
    case TopologyNodeDeviceSwitch2:
        return DeviceSwitchRequest(request, entry.node);
    case TopologyNodeDeviceRange:
        return DeviceRangeRequest(request, entry.node);
    default:
        return PassThroughRequest(request);
    }
}

NTSTATUS CKernelLibTopology::PropertyHandler_NodeKind(PPCPROPERTY_REQUEST request)
{
    CKernelLibTopology* topology = nullptr;
    TopologyEntry entry;
    NTSTATUS status = NodeOf(request, &topology, &entry);
    if (!NT_SUCCESS(status))
        return status;
    if (!IsSet(request, KSPROPSETID_NodeKind) || request->PropertyItem->Id != KSPROPERTY_NODEKIND ||
        request->Verb != KSPROPERTY_TYPE_GET)
        return STATUS_INVALID_PARAMETER;
    status = ValidateTopologyRequest(request, entry.node->GetType());
    if (!NT_SUCCESS(status))
        return status;
    const GUID* kindGuid = TopologyNodeKindGuid(entry.node->GetType());
    if (kindGuid == nullptr)
        return STATUS_INVALID_PARAMETER;
    WriteAt(request, 0, kindGuid, sizeof(GUID));
    request->ValueSize = sizeof(GUID);
    return STATUS_SUCCESS;
}

NTSTATUS CKernelLibTopology::PropertyHandler_Version(PPCPROPERTY_REQUEST request)
{
    CKernelLibTopology* topology = MiniportOf(request);
    if (topology == nullptr || !IsSet(request, KSPROPSETID_TopologyPrivate) ||
        request->PropertyItem->Id != KSPROPERTY_TOPOLOGY_VERSION)
        return STATUS_INVALID_DEVICE_REQUEST;
    if (request->Verb != KSPROPERTY_TYPE_GET)
        return STATUS_INVALID_DEVICE_REQUEST;
    NTSTATUS status = ValidateTopologyRequest(request, kAnyNodeKind);
    if (!NT_SUCCESS(status))
        return status;
    return WriteUlong(request, kTopologyVersion);
}

NTSTATUS CKernelLibTopology::PropertyHandler_JackDescription(PPCPROPERTY_REQUEST request)
{
    CKernelLibTopology* topology = MiniportOf(request);
    if (topology == nullptr || !IsSet(request, KSPROPSETID_TopologyPrivate) ||
        request->PropertyItem->Id != KSPROPERTY_TOPOLOGY_JACK_DESCRIPTION)
        return STATUS_INVALID_DEVICE_REQUEST;
    if (request->Verb != KSPROPERTY_TYPE_GET && request->Verb != KSPROPERTY_TYPE_BASICSUPPORT)
        return STATUS_INVALID_DEVICE_REQUEST;
    IUACTerminal* terminal = nullptr;
    NTSTATUS status = PinTerminalOf(request, topology, &terminal);
    if (!NT_SUCCESS(status))
        return status;
    if (request->Verb == KSPROPERTY_TYPE_BASICSUPPORT) {
        terminal->Release();
        return PinRecordBasicSupport(request);
    }
    ULONG jacks = 0;
    status = terminal->GetJackCount(&jacks);
    if (NT_SUCCESS(status) && (jacks == 0 || jacks > kMaxJacks))
        status = STATUS_INVALID_DEVICE_REQUEST;
    const ULONG bytes = sizeof(KSMULTIPLE_ITEM) + jacks * sizeof(KSJACK_DESCRIPTION);
    if (NT_SUCCESS(status))
        status = CheckAnswerSize(request, bytes);
    if (status == STATUS_SUCCESS) {
        const ULONG recordBytes = jacks * kUacJackRecordBytes;
        auto* records = static_cast<ULONG*>(AllocateZeroedPool(NonPagedPool, recordBytes, kTempTag));
        if (records == nullptr)
            status = STATUS_INSUFFICIENT_RESOURCES;
        else
            status = terminal->GetJacks(recordBytes, records);
        if (NT_SUCCESS(status)) {
            KSMULTIPLE_ITEM item{bytes, jacks};
            WriteAt(request, 0, &item, sizeof(item));
            constexpr ULONG kRecordWords = kUacJackRecordBytes / sizeof(ULONG);
            for (ULONG j = 0; j < jacks; ++j) {
                // Jack record words 0-5 and 7: mapping, colour, connection
                // type, geometric and general location, port, connected.
                const ULONG* r = records + j * kRecordWords;
                const ULONG words[7] = {r[0], r[1], r[2], r[3], r[4], r[5], r[7]};
                static_assert(sizeof(words) == sizeof(KSJACK_DESCRIPTION));
                WriteAt(request, sizeof(item) + j * sizeof(KSJACK_DESCRIPTION), words, sizeof(words));
            }
            request->ValueSize = bytes;
        }
        if (records)
            ExFreePoolWithTag(records, kTempTag);
    }
    terminal->Release();
    return status;
}

NTSTATUS CKernelLibTopology::PropertyHandler_PinInfo(PPCPROPERTY_REQUEST request)
{
    CKernelLibTopology* topology = MiniportOf(request);
    if (topology == nullptr || !IsSet(request, KSPROPSETID_TopologyPinInfo) ||
        request->PropertyItem->Id != KSPROPERTY_TOPOLOGY_PININFO)
        return STATUS_INVALID_DEVICE_REQUEST;
    if (request->Verb != KSPROPERTY_TYPE_GET && request->Verb != KSPROPERTY_TYPE_BASICSUPPORT)
        return STATUS_INVALID_DEVICE_REQUEST;
    IUACTerminal* terminal = nullptr;
    NTSTATUS status = PinTerminalOf(request, topology, &terminal);
    if (!NT_SUCCESS(status))
        return status;
    if (request->Verb == KSPROPERTY_TYPE_BASICSUPPORT) {
        status = PinRecordBasicSupport(request);
    } else {
        status = CheckAnswerSize(request, sizeof(CapabilityRecord));
        if (status == STATUS_SUCCESS) {
            CapabilityRecord record{};
            status = terminal->GetPinInfo(&record);
            if (NT_SUCCESS(status)) {
                WriteAt(request, 0, &record, sizeof(record));
                request->ValueSize = sizeof(record);
            }
        }
    }
    terminal->Release();
    return status;
}

NTSTATUS CKernelLibTopology::EventHandler_ControlChange(PPCEVENT_REQUEST request)
{
    if (request == nullptr || request->MajorTarget == nullptr)
        return STATUS_INVALID_PARAMETER;
    auto* topology = static_cast<CKernelLibTopology*>(static_cast<IMiniportTopology*>(request->MajorTarget));
    if (request->Node >= topology->GetNodeCount())
        return STATUS_INVALID_PARAMETER;
    switch (request->Verb) {
    case PCEVENT_VERB_ADD:
        if (request->EventEntry == nullptr || topology->GetPortEvents() == nullptr)
            return STATUS_UNSUCCESSFUL;
        topology->GetPortEvents()->AddEventToEventList(request->EventEntry);
        return STATUS_SUCCESS;
    case PCEVENT_VERB_REMOVE:
    case PCEVENT_VERB_SUPPORT:
        return STATUS_SUCCESS;
    default:
        return STATUS_INVALID_PARAMETER;
    }
}
