#include "LevelControl.h"

#include "Settings.h"
#include "SwitchControl.h"

namespace {
constexpr ULONG kValueTag = KX_POOL_TAG("VTag");
}

CUACLevelControl::CUACLevelControl(PUNKNOWN outerUnknown, ULONG id, ULONG kind) : CUACNode(outerUnknown, id, kind) {}

CUACLevelControl::~CUACLevelControl()
{
    if (m_Values)
        ExFreePoolWithTag(m_Values, kValueTag);
}

NTSTATUS CUACLevelControl::NonDelegatingQueryInterface(REFIID iid, PVOID* object)
{
    if (!object)
        return STATUS_INVALID_PARAMETER;
    if (IsEqualGUID(iid, IID_IUACLevelControl)) {
        *object = static_cast<IUACLevelControl*>(this);
    } else if (IsEqualGUID(iid, IID_IUACStreamBinding)) {
        *object = static_cast<IUACStreamBinding*>(this);
    } else {
        return CUACNode::NonDelegatingQueryInterface(iid, object);
    }
    AddRef();
    return STATUS_SUCCESS;
}

NTSTATUS CUACLevelControl::InitChannels(ULONG sourceId, ULONG channels, LONG maximum, LONG minimum, LONG step)
{
    if (m_Values)
        return STATUS_UNSUCCESSFUL;
    m_Values = static_cast<LONG*>(AllocateZeroedPool(NonPagedPool, (SIZE_T(channels) + 1) * sizeof(LONG), kValueTag));
    if (!m_Values)
        return STATUS_INSUFFICIENT_RESOURCES;
    m_ChannelCount = channels;
    // A device's range is outside input: an inverted range collapses to its
    // minimum and a zero or negative resolution steps by one.
    m_Minimum = minimum;
    m_Maximum = maximum < minimum ? minimum : maximum;
    m_Step = step > 0 ? step : 1;
    return SetSources(1, &sourceId);
}

NTSTATUS CUACLevelControl::Init(IUACFeatureLevel* unit, ULONG controlSelector, ULONG unitId, PDEVICE_OBJECT settingsDevice,
                                BOOLEAN namedByUnit)
{
    m_UnitId = unitId;
    m_NamedByUnit = namedByUnit;
    m_Unit = unit;
    m_ControlSelector = controlSelector;
    m_SettingsDevice = settingsDevice;
    ULONG channels = 0;
    LONG maximum = 0, minimum = 0, step = 1;
    NTSTATUS status = unit->GetLevelChannelCount(controlSelector, &channels);
    if (NT_SUCCESS(status))
        status = unit->GetRange(controlSelector, &maximum, &minimum, &step);
    if (NT_SUCCESS(status))
        status = InitChannels(unitId, channels, maximum, minimum, step);
    if (!NT_SUCCESS(status)) {
        DbgPrint("CUACLevelControl::Init: node %u selector %u, ntStatus = %x\n", m_Id, controlSelector, status);
        return status;
    }
    for (ULONG channel = 0; channel < m_ChannelCount; ++channel) {
        LONG level = 0;
        if (NT_SUCCESS(unit->GetLevel(controlSelector, channel, &level)))
            m_Values[channel] = level;
        Persist(channel, TRUE);
    }
    return STATUS_SUCCESS;
}

NTSTATUS CUACLevelControl::Persist(ULONG channel, BOOLEAN read)
{
    if (!m_SettingsDevice)
        return STATUS_UNSUCCESSFUL;
    WCHAR prefix[kControlPrefixChars];
    FormatControlPrefix(prefix, kControlPrefixChars, m_NamedByUnit ? m_UnitId : m_Id,
                        m_NamedByUnit ? m_ControlSelector : m_StreamId);
    LONG value = m_Values[channel];
    NTSTATUS status = AccessIndexedSetting(m_SettingsDevice, read ? SettingRead : SettingWrite, &value,
                                           sizeof(value), prefix, static_cast<LONG>(channel));
    if (read && NT_SUCCESS(status))
        m_Values[channel] = value;
    return status;
}

LONG CUACLevelControl::Clamp(LONG level) const
{
    if (level == kLevelSilence)
        return level;
    if (level <= m_Minimum)
        return m_Minimum;
    return level > m_Maximum ? m_Maximum : level;
}

LONG CUACLevelControl::WireLevel(LONG level) const
{
    LONG clamped = Clamp(level);
    if (clamped == kLevelSilence)
        return clamped;
    // Down to a multiple of the step, but never below the minimum.
    LONGLONG v = clamped;
    LONGLONG rem = v % m_Step;
    if (rem < 0)
        rem += m_Step;
    v -= rem;
    return v < m_Minimum ? m_Minimum : static_cast<LONG>(v);
}

NTSTATUS CUACLevelControl::GetLevel(ULONG channel, LONG* level)
{
    if (!level || channel >= m_ChannelCount)
        return STATUS_INVALID_PARAMETER;
    *level = m_Values[channel];
    return STATUS_SUCCESS;
}

NTSTATUS CUACLevelControl::SetLevel(ULONG channel, LONG level)
{
    if (channel >= m_ChannelCount)
        return STATUS_INVALID_PARAMETER;
    if (!m_Unit)
        return STATUS_DEVICE_NOT_CONNECTED;
    NTSTATUS status = m_Unit->SetLevel(m_ControlSelector, channel, WireLevel(level));
    if (!NT_SUCCESS(status)) {
        DbgPrint("CUACLevelControl::SetLevel: node %u channel %u refused, ntStatus = %x\n", m_Id, channel, status);
        return status;
    }
    m_Values[channel] = Clamp(level);
    Persist(channel, FALSE);
    return STATUS_SUCCESS;
}

NTSTATUS CUACLevelControl::GetRange(LONG* maximum, LONG* minimum, LONG* step)
{
    if (!maximum || !minimum || !step)
        return STATUS_INVALID_PARAMETER;
    *maximum = m_Maximum;
    *minimum = m_Minimum;
    *step = m_Step;
    return STATUS_SUCCESS;
}

NTSTATUS CUACLevelControl::GetChannelCount(ULONG* count)
{
    if (!count)
        return STATUS_INVALID_PARAMETER;
    *count = m_ChannelCount < 2 ? m_ChannelCount : 2;
    return STATUS_SUCCESS;
}

NTSTATUS CUACLevelControl::ApplySettings()
{
    if (!m_Unit)
        return STATUS_DEVICE_NOT_CONNECTED;
    for (ULONG channel = 0; channel < m_ChannelCount; ++channel) {
        NTSTATUS status = m_Unit->SetLevel(m_ControlSelector, channel, WireLevel(m_Values[channel]));
        if (!NT_SUCCESS(status))
            return status;
    }
    return STATUS_SUCCESS;
}

NTSTATUS CUACLevelControl::Refresh()
{
    if (!m_Unit)
        return STATUS_DEVICE_NOT_CONNECTED;
    for (ULONG channel = 0; channel < m_ChannelCount; ++channel) {
        LONG level = 0;
        NTSTATUS status = m_Unit->GetLevel(m_ControlSelector, channel, &level);
        if (!NT_SUCCESS(status))
            return status;
        m_Values[channel] = level;
        Persist(channel, FALSE);
    }
    return STATUS_SUCCESS;
}

NTSTATUS CUACLevelControl::BindStream(ULONG streamId)
{
    m_StreamId = streamId;
    if (!m_Unit)
        return STATUS_DEVICE_NOT_CONNECTED;
    for (ULONG channel = 0; channel < m_ChannelCount; ++channel)
        if (NT_SUCCESS(Persist(channel, TRUE)))
            m_Unit->SetLevel(m_ControlSelector, channel, WireLevel(m_Values[channel]));
    return STATUS_SUCCESS;
}
