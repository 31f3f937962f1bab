#include "MuteControlStream.h"

CUACMuteControlStream::CUACMuteControlStream(PUNKNOWN outerUnknown, ULONG id)
    : CUACStreamControlNode(outerUnknown, id, UacNodeMute)
{
}

CUACMuteControlStream::~CUACMuteControlStream() = default;

NTSTATUS CUACMuteControlStream::NonDelegatingQueryInterface(REFIID iid, PVOID* object)
{
    if (object && IsEqualGUID(iid, IID_IUACSwitchControl)) {
        *object = static_cast<IUACSwitchControl*>(this);
        AddRef();
        return STATUS_SUCCESS;
    }
    return CUACStreamControlNode::NonDelegatingQueryInterface(iid, object);
}

NTSTATUS CUACMuteControlStream::InitChannels(ULONG sourceId, ULONG channels)
{
    if (!channels || channels > kStreamProcessingMaxChannels)
        return STATUS_INVALID_PARAMETER;
    m_ChannelCount = channels;
    return SetSources(1, &sourceId);
}

VOID CUACMuteControlStream::LoadValues()
{
    for (ULONG channel = 0; channel < m_ChannelCount; ++channel) {
        UCHAR value = m_Muted[channel];
        if (NT_SUCCESS(Persist(channel, &value, 1, TRUE)))
            m_Muted[channel] = value ? 1 : 0;
    }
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
    UCHAR stored = m_Muted[channel];
    Persist(channel, &stored, 1, FALSE);
    return STATUS_SUCCESS;
}

NTSTATUS CUACMuteControlStream::GetChannelCount(ULONG* count)
{
    if (!count)
        return STATUS_INVALID_PARAMETER;
    *count = m_ChannelCount < 2 ? m_ChannelCount : 2;
    return STATUS_SUCCESS;
}

BOOLEAN CUACMuteControlStream::IsActive()
{
    for (ULONG c = 0; c < m_ChannelCount; ++c)
        if (m_Muted[c])
            return TRUE;
    return FALSE;
}

NTSTATUS CUACMuteControlStream::Process(const WAVEFORMATEXTENSIBLE*, FLOAT* const* channels, ULONG channelCount,
                                        ULONG frames)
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
