#include "GainControlStream.h"

#include <cmath>

CUACGainControlStream::CUACGainControlStream(PUNKNOWN outerUnknown, ULONG id)
    : CUACStreamControlNode(outerUnknown, id, UacNodeDeviceLevel)
{
}

CUACGainControlStream::~CUACGainControlStream() = default;

NTSTATUS CUACGainControlStream::NonDelegatingQueryInterface(REFIID iid, PVOID* object)
{
    if (object && IsEqualGUID(iid, IID_IUACLevelControl)) {
        *object = static_cast<IUACLevelControl*>(this);
        AddRef();
        return STATUS_SUCCESS;
    }
    return CUACStreamControlNode::NonDelegatingQueryInterface(iid, object);
}

VOID CUACGainControlStream::Take(ULONG channel, LONG level)
{
    m_Levels[channel] = level;
    m_Factors[channel] = level == 0 ? 1.0f : static_cast<FLOAT>(std::pow(10.0, level / 65536.0 / 20.0));
}

VOID CUACGainControlStream::LoadValues()
{
    for (ULONG channel = 0; channel < m_ChannelCount; ++channel) {
        LONG level = m_Levels[channel];
        if (NT_SUCCESS(Persist(channel, &level, sizeof(level), TRUE)) && level >= kStreamGainMinimum &&
            level <= kStreamGainMaximum)
            Take(channel, level);
    }
}

NTSTATUS CUACGainControlStream::GetLevel(ULONG channel, LONG* level)
{
    if (!level || channel >= m_ChannelCount)
        return STATUS_INVALID_PARAMETER;
    *level = m_Levels[channel];
    return STATUS_SUCCESS;
}

NTSTATUS CUACGainControlStream::SetLevel(ULONG channel, LONG level)
{
    if (channel >= m_ChannelCount || level < kStreamGainMinimum || level > kStreamGainMaximum)
        return STATUS_INVALID_PARAMETER;
    Take(channel, level);
    Persist(channel, &level, sizeof(level), FALSE);
    return STATUS_SUCCESS;
}

NTSTATUS CUACGainControlStream::GetRange(LONG* maximum, LONG* minimum, LONG* step)
{
    if (!maximum || !minimum || !step)
        return STATUS_INVALID_PARAMETER;
    *maximum = kStreamGainMaximum;
    *minimum = kStreamGainMinimum;
    *step = kStreamGainStep;
    return STATUS_SUCCESS;
}

NTSTATUS CUACGainControlStream::GetChannelCount(ULONG* count)
{
    if (!count)
        return STATUS_INVALID_PARAMETER;
    *count = m_ChannelCount;
    return STATUS_SUCCESS;
}

NTSTATUS CUACGainControlStream::InitChannels(ULONG sourceId, ULONG channels, LONG, LONG, LONG)
{
    if (!channels || channels > kStreamProcessingMaxChannels)
        return STATUS_INVALID_PARAMETER;
    m_ChannelCount = channels;
    return SetSources(1, &sourceId);
}

BOOLEAN CUACGainControlStream::IsActive()
{
    for (ULONG c = 0; c < m_ChannelCount; ++c)
        if (m_Factors[c] != 1.0f)
            return TRUE;
    return FALSE;
}

NTSTATUS CUACGainControlStream::Process(const WAVEFORMATEXTENSIBLE*, FLOAT* const* channels, ULONG channelCount,
                                        ULONG frames)
{
    if (!channels)
        return STATUS_INVALID_PARAMETER;
    for (ULONG c = 0; c < channelCount && c < m_ChannelCount; ++c) {
        const FLOAT g = m_Factors[c];
        if (g == 1.0f || !channels[c])
            continue;
        for (ULONG f = 0; f < frames; ++f)
            channels[c][f] *= g;
    }
    return STATUS_SUCCESS;
}
