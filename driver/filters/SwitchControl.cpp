#include "SwitchControl.h"

#include "Settings.h"
#include "base/wformat.h"

namespace {
constexpr ULONG kValueTag = KX_POOL_TAG("MTag");
}

VOID FormatControlPrefix(WCHAR* prefix, ULONG capacity, ULONG nodeId, ULONG streamId)
{
    kx::FormatWide(prefix, capacity, u"Unit%02d_%2d_", static_cast<int>(nodeId), static_cast<int>(streamId));
}

CUACSwitchControl::CUACSwitchControl(PUNKNOWN outerUnknown, ULONG id, ULONG kind) : CUACNode(outerUnknown, id, kind) {}

CUACSwitchControl::~CUACSwitchControl()
{
    if (m_Values)
        ExFreePoolWithTag(m_Values, kValueTag);
}

NTSTATUS CUACSwitchControl::NonDelegatingQueryInterface(REFIID iid, PVOID* object)
{
    if (!object)
        return STATUS_INVALID_PARAMETER;
    if (IsEqualGUID(iid, IID_IUACSwitchControl)) {
        *object = static_cast<IUACSwitchControl*>(this);
    } else if (IsEqualGUID(iid, IID_IUACStreamBinding)) {
        *object = static_cast<IUACStreamBinding*>(this);
    } else {
        return CUACNode::NonDelegatingQueryInterface(iid, object);
    }
    AddRef();
    return STATUS_SUCCESS;
}

NTSTATUS CUACSwitchControl::InitChannels(ULONG sourceId, ULONG channels)
{
    if (m_Values)
        return STATUS_UNSUCCESSFUL;
    m_Values = static_cast<UCHAR*>(AllocateZeroedPool(NonPagedPool, SIZE_T(channels) + 1, kValueTag));
    if (!m_Values)
        return STATUS_INSUFFICIENT_RESOURCES;
    m_ChannelCount = channels;
    return SetSources(1, &sourceId);
}

NTSTATUS CUACSwitchControl::Init(IUACFeatureUnit* unit, ULONG controlSelector, ULONG unitId, PDEVICE_OBJECT settingsDevice,
                                 BOOLEAN namedByUnit)
{
    m_UnitId = unitId;
    m_NamedByUnit = namedByUnit;
    m_Unit = unit;
    m_ControlSelector = controlSelector;
    m_SettingsDevice = settingsDevice;
    ULONG channels = 0;
    NTSTATUS status = unit->GetControlChannelCount(controlSelector, &channels);
    if (NT_SUCCESS(status))
        status = InitChannels(unitId, channels);
    if (!NT_SUCCESS(status)) {
        DbgPrint("CUACSwitchControl::Init: node %u selector %u, ntStatus = %x\n", m_Id, controlSelector, status);
        return status;
    }
    for (ULONG channel = 0; channel < m_ChannelCount; ++channel) {
        UCHAR value = 0;
        if (NT_SUCCESS(unit->GetSwitch(controlSelector, channel, &value)))
            m_Values[channel] = value ? 1 : 0;
        Persist(channel, TRUE);
    }
    return STATUS_SUCCESS;
}

NTSTATUS CUACSwitchControl::Persist(ULONG channel, BOOLEAN read)
{
    if (!m_SettingsDevice)
        return STATUS_UNSUCCESSFUL;
    WCHAR prefix[kControlPrefixChars];
    FormatControlPrefix(prefix, kControlPrefixChars, m_NamedByUnit ? m_UnitId : m_Id,
                        m_NamedByUnit ? m_ControlSelector : m_StreamId);
    UCHAR value = m_Values[channel];
    NTSTATUS status = AccessIndexedSetting(m_SettingsDevice, read ? SettingRead : SettingWrite, &value, 1, prefix,
                                           static_cast<LONG>(channel));
    if (read && NT_SUCCESS(status))
        m_Values[channel] = value ? 1 : 0;
    return status;
}

NTSTATUS CUACSwitchControl::GetValue(ULONG channel, BOOLEAN* value)
{
    if (!value || channel >= m_ChannelCount)
        return STATUS_INVALID_PARAMETER;
    *value = m_Values[channel];
    return STATUS_SUCCESS;
}

NTSTATUS CUACSwitchControl::SetValue(ULONG channel, BOOLEAN value)
{
    if (channel >= m_ChannelCount)
        return STATUS_INVALID_PARAMETER;
    if (!m_Unit)
        return STATUS_DEVICE_NOT_CONNECTED;
    UCHAR wire = value ? 1 : 0;
    NTSTATUS status = m_Unit->SetSwitch(m_ControlSelector, channel, wire);
    if (!NT_SUCCESS(status)) {
        DbgPrint("CUACSwitchControl::SetValue: node %u channel %u refused, ntStatus = %x\n", m_Id, channel, status);
        return status;
    }
    m_Values[channel] = wire;
    Persist(channel, FALSE);
    return STATUS_SUCCESS;
}

NTSTATUS CUACSwitchControl::GetChannelCount(ULONG* count)
{
    if (!count)
        return STATUS_INVALID_PARAMETER;
    bool whole = m_Type == UacNodeInputTerminal || m_Type == UacNodeOutputTerminal || m_Type == UacNodeSelector ||
                 m_Type == UacNodeAgc;
    *count = whole || m_ChannelCount < 2 ? m_ChannelCount : 2;
    return STATUS_SUCCESS;
}

NTSTATUS CUACSwitchControl::ApplySettings()
{
    if (!m_Unit)
        return STATUS_DEVICE_NOT_CONNECTED;
    for (ULONG channel = 0; channel < m_ChannelCount; ++channel) {
        NTSTATUS status = m_Unit->SetSwitch(m_ControlSelector, channel, m_Values[channel]);
        if (!NT_SUCCESS(status))
            return status;
    }
    return STATUS_SUCCESS;
}

NTSTATUS CUACSwitchControl::BindStream(ULONG streamId)
{
    m_StreamId = streamId;
    if (!m_Unit)
        return STATUS_DEVICE_NOT_CONNECTED;
    for (ULONG channel = 0; channel < m_ChannelCount; ++channel)
        if (NT_SUCCESS(Persist(channel, TRUE)))
            m_Unit->SetSwitch(m_ControlSelector, channel, m_Values[channel]);
    return STATUS_SUCCESS;
}
