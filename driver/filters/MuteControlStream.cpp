#include "MuteControlStream.h"

#include "Settings.h"
#include "SwitchControl.h"

CUACMuteControlStream::CUACMuteControlStream(PUNKNOWN outerUnknown, ULONG id)
    : CUACNode(outerUnknown, id, UacNodeMute)
{
}

CUACMuteControlStream::~CUACMuteControlStream() = default;

NTSTATUS CUACMuteControlStream::NonDelegatingQueryInterface(REFIID iid, PVOID* object)
{
    if (!object)
        return STATUS_INVALID_PARAMETER;
    if (IsEqualGUID(iid, IID_IUACSwitchControl)) {
        *object = static_cast<IUACSwitchControl*>(this);
    } else if (IsEqualGUID(iid, IID_IUACStreamBinding)) {
        *object = static_cast<IUACStreamBinding*>(this);
    } else if (IsEqualGUID(iid, IID_IStreamProcessingNode)) {
        *object = static_cast<IStreamProcessingNode*>(this);
    } else {
        return CUACNode::NonDelegatingQueryInterface(iid, object);
    }
    AddRef();
    return STATUS_SUCCESS;
}

NTSTATUS CUACMuteControlStream::InitChannels(ULONG sourceId, ULONG channels)
{
    if (!channels || channels > kStreamProcessingMaxChannels)
        return STATUS_INVALID_PARAMETER;
    m_ChannelCount = channels;
    return SetSources(1, &sourceId);
}

NTSTATUS CUACMuteControlStream::Init(ULONG sourceId, ULONG channels, PDEVICE_OBJECT settingsDevice)
{
    NTSTATUS status = InitChannels(sourceId, channels);
    if (!NT_SUCCESS(status)) {
        DbgPrint("CUACMuteControlStream::Init: node %u with %u channels, ntStatus = %x\n", m_Id, channels, status);
        return status;
    }
    m_SettingsDevice = settingsDevice;
    for (ULONG channel = 0; channel < m_ChannelCount; ++channel)
        Persist(channel, TRUE);
    return STATUS_SUCCESS;
}

NTSTATUS CUACMuteControlStream::Persist(ULONG channel, BOOLEAN read)
{
    if (!m_SettingsDevice)
        return STATUS_UNSUCCESSFUL;
    WCHAR prefix[kControlPrefixChars];
    FormatControlPrefix(prefix, kControlPrefixChars, m_Id, m_StreamId);
    UCHAR value = m_Muted[channel];
    NTSTATUS status = AccessIndexedSetting(m_SettingsDevice, read ? SettingRead : SettingWrite, &value, 1, prefix,
                                           static_cast<LONG>(channel));
    if (read && NT_SUCCESS(status))
        m_Muted[channel] = value ? 1 : 0;
    return status;
}

NTSTATUS CUACMuteControlStream::GetValue(ULONG channel, BOOLEAN* value)
{
    if (!value || channel >= m_ChannelCount)
        return STATUS_INVALID_PARAMETER;
    *value = m_Muted[channel];
    return STATUS_SUCCESS;
}

NTSTATUS CUACMuteControlStream::SetValue(ULONG channel, BOOLEAN value)
{
    if (channel >= m_ChannelCount)
        return STATUS_INVALID_PARAMETER;
    m_Muted[channel] = value ? 1 : 0;
    Persist(channel, FALSE);
    return STATUS_SUCCESS;
}

NTSTATUS CUACMuteControlStream::GetChannelCount(ULONG* count)
{
    if (!count)
        return STATUS_INVALID_PARAMETER;
    *count = m_ChannelCount < 2 ? m_ChannelCount : 2;
    return STATUS_SUCCESS;
}

NTSTATUS CUACMuteControlStream::BindStream(ULONG streamId)
{
    m_StreamId = streamId;
    for (ULONG channel = 0; channel < m_ChannelCount; ++channel)
        Persist(channel, TRUE);
    return STATUS_SUCCESS;
}

NTSTATUS CUACMuteControlStream::Process(const WAVEFORMATEXTENSIBLE* format, FLOAT* const* channels,
                                        ULONG channelCount, ULONG frames)
{
    if (!channels)
        return STATUS_INVALID_PARAMETER;
    // A mono control mutes every channel of the stream.
    for (ULONG c = 0; c < channelCount && c < kStreamProcessingMaxChannels; ++c) {
        ULONG control = m_ChannelCount == 1 ? 0 : c;
        if (control >= m_ChannelCount || !m_Muted[control] || !channels[c])
            continue;
        for (ULONG f = 0; f < frames; ++f)
            channels[c][f] = 0.0f;
    }
    return STATUS_SUCCESS;
}
