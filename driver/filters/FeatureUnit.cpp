#include "FeatureUnit.h"

#include "AudioControlDescriptors.h"
#include "LevelControl.h"
#include "SwitchControl.h"
#include "usb/usbaudio.h"

namespace {

constexpr ULONG kNodeTag10 = KX_POOL_TAG("UA10");

constexpr FeatureControl kControls10[] = {
    {uac::FU_MUTE, UacNodeMute, FALSE},         {uac::FU_VOLUME, UacNodeVolume, TRUE},
    {uac::FU_BASS, UacNodeBass, TRUE},          {uac::FU_MID, UacNodeMid, TRUE},
    {uac::FU_TREBLE, UacNodeTreble, TRUE},      {uac::FU_AUTOMATIC_GAIN, UacNodeAgc, FALSE},
    {uac::FU_LOUDNESS, UacNodeLoudness, FALSE},
};

// Selectors whose levels are signed 8-bit quarter decibels.
bool IsToneSelector(ULONG selector)
{
    return selector == uac::FU_BASS || selector == uac::FU_MID || selector == uac::FU_TREBLE;
}
// Selectors whose levels are signed 16-bit 1/256 dB.
bool IsWideLevelSelector(ULONG selector)
{
    return selector == uac::FU_VOLUME || selector == uac::FU_INPUT_GAIN || selector == 12 || selector == 0x82;
}

}  // namespace

ULONG FeatureWireBytes(ULONG controlSelector) { return IsWideLevelSelector(controlSelector) ? 2 : 1; }

LONG FeatureWireToLevel(ULONG controlSelector, const UCHAR* wire)
{
    if (IsWideLevelSelector(controlSelector))
        return static_cast<LONG>(static_cast<SHORT>(wire[0] | wire[1] << 8)) * 256;
    if (IsToneSelector(controlSelector))
        return static_cast<LONG>(static_cast<CHAR>(wire[0])) * 16384;
    return wire[0];
}

VOID FeatureLevelToWire(ULONG controlSelector, LONG level, UCHAR* wire)
{
    if (IsWideLevelSelector(controlSelector)) {
        LONG v = level == kLevelSilence ? -32768 : level >> 8;
        v = v < -32768 ? -32768 : (v > 32767 ? 32767 : v);
        wire[0] = static_cast<UCHAR>(v);
        wire[1] = static_cast<UCHAR>(static_cast<ULONG>(v) >> 8);
    } else if (IsToneSelector(controlSelector)) {
        LONG v = level >> 14;
        v = v < -128 ? -128 : (v > 127 ? 127 : v);
        wire[0] = static_cast<UCHAR>(v);
    } else {
        wire[0] = static_cast<UCHAR>(level);
    }
}

ULONG RemapSurroundChannel(ULONG number)
{
    switch (number) {
    case 5:
        return 7;
    case 6:
        return 8;
    case 7:
        return 5;
    case 8:
        return 6;
    default:
        return number;
    }
}

CUACFeatureUnit::CUACFeatureUnit(PUNKNOWN outerUnknown, ULONG index) : CUACFeatureUnit(outerUnknown, index, kNodeTag10)
{
}

CUACFeatureUnit::CUACFeatureUnit(PUNKNOWN outerUnknown, ULONG index, ULONG nodeTag)
    : CUACUnit(outerUnknown, uac::AC_FEATURE_UNIT, index), m_NodeTag(nodeTag)
{
}

NTSTATUS CUACFeatureUnit::NonDelegatingQueryInterface(REFIID iid, PVOID* object)
{
    if (!object)
        return STATUS_INVALID_PARAMETER;
    if (IsEqualGUID(iid, IID_IUACFeatureUnit)) {
        *object = static_cast<IUACFeatureUnit*>(this);
    } else if (IsEqualGUID(iid, IID_IUACFeatureLevel)) {
        *object = static_cast<IUACFeatureLevel*>(this);
    } else {
        return CUACUnit::NonDelegatingQueryInterface(iid, object);
    }
    AddRef();
    return STATUS_SUCCESS;
}

ULONG CUACFeatureUnit::ChannelEntries() const { return FeatureUnitControlCount(kAudioClass10, m_Descriptor); }

BOOLEAN CUACFeatureUnit::HasControl(ULONG number, ULONG controlSelector) const
{
    if (controlSelector < 1 || controlSelector > 32)
        return FALSE;
    return (FeatureUnitControls(kAudioClass10, m_Descriptor, number) >> (controlSelector - 1)) & 1 ? TRUE : FALSE;
}

const FeatureControl* CUACFeatureUnit::Controls(ULONG* count) const
{
    *count = sizeof(kControls10) / sizeof(kControls10[0]);
    return kControls10;
}

NTSTATUS CUACFeatureUnit::GetControlChannelCount(ULONG controlSelector, ULONG* count)
{
    if (!count)
        return STATUS_INVALID_PARAMETER;
    ULONG entries = ChannelEntries();
    ULONG n = 0;
    for (ULONG number = 1; number < entries; ++number)
        n += HasControl(number, controlSelector) ? 1 : 0;
    if (!n && entries && HasControl(0, controlSelector))
        n = 1;
    *count = n;
    return n ? STATUS_SUCCESS : STATUS_UNSUCCESSFUL;
}

NTSTATUS CUACFeatureUnit::GetLevelChannelCount(ULONG controlSelector, ULONG* count)
{
    return GetControlChannelCount(controlSelector, count);
}

NTSTATUS CUACFeatureUnit::MapChannel(ULONG controlSelector, ULONG channel, ULONG* number)
{
    ULONG count = 0;
    NTSTATUS status = GetControlChannelCount(controlSelector, &count);
    if (!NT_SUCCESS(status))
        return status;
    if (channel >= count)
        return STATUS_INVALID_PARAMETER;
    ULONG n = count > 1 ? channel + 1 : channel;
    if (!HasControl(n, controlSelector)) {
        if (count == 1 && HasControl(n + 1, controlSelector))
            ++n;
        else
            return STATUS_INVALID_PARAMETER;
    }
    *number = RemapSurroundChannel(n);
    return STATUS_SUCCESS;
}

NTSTATUS CUACFeatureUnit::ReadCurrent(ULONG controlSelector, ULONG number, LONG* value)
{
    UCHAR wire[2] = {};
    USHORT wValue = static_cast<USHORT>(controlSelector << 8 | number);
    NTSTATUS status =
        GetExact(URB_FUNCTION_CLASS_INTERFACE, uac::GET_CUR, wValue, wire, FeatureWireBytes(controlSelector));
    if (NT_SUCCESS(status))
        *value = FeatureWireToLevel(controlSelector, wire);
    return status;
}

NTSTATUS CUACFeatureUnit::WriteCurrent(ULONG controlSelector, ULONG number, LONG value)
{
    UCHAR wire[2] = {};
    FeatureLevelToWire(controlSelector, value, wire);
    USHORT wValue = static_cast<USHORT>(controlSelector << 8 | number);
    return SendRequest(URB_FUNCTION_CLASS_INTERFACE, FALSE, uac::SET_CUR, wValue, wire,
                       FeatureWireBytes(controlSelector));
}

NTSTATUS CUACFeatureUnit::ReadRange(ULONG controlSelector, ULONG number, LONG* maximum, LONG* minimum, LONG* step)
{
    const UCHAR requests[3] = {uac::GET_MAX, uac::GET_MIN, uac::GET_RES};
    LONG* outputs[3] = {maximum, minimum, step};
    USHORT wValue = static_cast<USHORT>(controlSelector << 8 | number);
    for (ULONG i = 0; i < 3; ++i) {
        UCHAR wire[2] = {};
        NTSTATUS status =
            GetExact(URB_FUNCTION_CLASS_INTERFACE, requests[i], wValue, wire, FeatureWireBytes(controlSelector));
        if (!NT_SUCCESS(status))
            return status;
        *outputs[i] = FeatureWireToLevel(controlSelector, wire);
    }
    // A resolution of 0 would make every step a division by zero.
    if (*step <= 0)
        *step = *step < 0 ? -*step : 1;
    return STATUS_SUCCESS;
}

NTSTATUS CUACFeatureUnit::GetSwitch(ULONG controlSelector, ULONG channel, UCHAR* value)
{
    if (!value)
        return STATUS_INVALID_PARAMETER;
    ULONG number = 0;
    LONG v = 0;
    NTSTATUS status = MapChannel(controlSelector, channel, &number);
    if (NT_SUCCESS(status))
        status = ReadCurrent(controlSelector, number, &v);
    if (NT_SUCCESS(status))
        *value = static_cast<UCHAR>(v);
    return status;
}

NTSTATUS CUACFeatureUnit::SetSwitch(ULONG controlSelector, ULONG channel, UCHAR value)
{
    ULONG number = 0;
    NTSTATUS status = MapChannel(controlSelector, channel, &number);
    return NT_SUCCESS(status) ? WriteCurrent(controlSelector, number, value) : status;
}

NTSTATUS CUACFeatureUnit::GetLevel(ULONG controlSelector, ULONG channel, LONG* level)
{
    if (!level)
        return STATUS_INVALID_PARAMETER;
    ULONG number = 0;
    NTSTATUS status = MapChannel(controlSelector, channel, &number);
    return NT_SUCCESS(status) ? ReadCurrent(controlSelector, number, level) : status;
}

NTSTATUS CUACFeatureUnit::SetLevel(ULONG controlSelector, ULONG channel, LONG level)
{
    ULONG number = 0;
    NTSTATUS status = MapChannel(controlSelector, channel, &number);
    return NT_SUCCESS(status) ? WriteCurrent(controlSelector, number, level) : status;
}

NTSTATUS CUACFeatureUnit::GetRange(ULONG controlSelector, LONG* maximum, LONG* minimum, LONG* step)
{
    if (!maximum || !minimum || !step)
        return STATUS_INVALID_PARAMETER;
    ULONG entries = ChannelEntries();
    ULONG number = 0;
    for (ULONG n = 1; n < entries && !number; ++n)
        if (HasControl(n, controlSelector))
            number = n;
    return ReadRange(controlSelector, RemapSurroundChannel(number), maximum, minimum, step);
}

NTSTATUS CUACFeatureUnit::CreateControlNode(const FeatureControl& control, ULONG nodeId)
{
    PDEVICE_OBJECT settings = SettingsDevice();
    IUACNode* node = nullptr;
    NTSTATUS status = STATUS_INSUFFICIENT_RESOURCES;
    if (control.level) {
        auto* level = new (NonPagedPool, m_NodeTag) CUACLevelControl(nullptr, nodeId, control.kind);
        if (level) {
            node = level;
            node->AddRef();
            status = level->Init(static_cast<IUACFeatureLevel*>(this), control.selector, m_Id, settings,
                                 NamesValuesByUnit());
        }
    } else {
        auto* sw = new (NonPagedPool, m_NodeTag) CUACSwitchControl(nullptr, nodeId, control.kind);
        if (sw) {
            node = sw;
            node->AddRef();
            status = sw->Init(static_cast<IUACFeatureUnit*>(this), control.selector, m_Id, settings, NamesValuesByUnit());
        }
    }
    if (NT_SUCCESS(status))
        status = PublishNode(node);
    if (node)
        node->Release();
    return status;
}

NTSTATUS CUACFeatureUnit::BuildNodes(IUSBAudioFunction* function)
{
    if (!function || !m_Descriptor)
        return STATUS_INVALID_PARAMETER;
    m_Type = uac::AC_FEATURE_UNIT;
    m_Id = m_Descriptor[kAcEntityId];
    ULONG source = m_Descriptor[4];
    NTSTATUS status = SetSources(1, &source);
    if (!NT_SUCCESS(status))
        return status;
    ULONG next = NextNodeId();
    ULONG count = 0;
    const FeatureControl* controls = Controls(&count);
    ULONG entries = ChannelEntries();
    for (ULONG c = 0; c < count; ++c) {
        BOOLEAN present = FALSE;
        for (ULONG number = 0; number < entries && !present; ++number)
            present = HasControl(number, controls[c].selector);
        if (!present)
            continue;
        status = CreateControlNode(controls[c], next);
        if (status == STATUS_INSUFFICIENT_RESOURCES) {
            DbgPrint("CUACFeatureUnit::BuildNodes: unit %u selector %u, ntStatus = %x\n", m_Id,
                     controls[c].selector, status);
            return status;
        }
        // A control the descriptor declares and the device does not answer
        // is left out; the unit and the device start without it.
        if (!NT_SUCCESS(status)) {
            DbgPrint("CUACFeatureUnit::BuildNodes: unit %u selector %u does not answer (ntStatus = %x); left out\n",
                     m_Id, controls[c].selector, status);
            continue;
        }
        ++next;
    }
    return STATUS_SUCCESS;
}
