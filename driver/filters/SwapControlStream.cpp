#include "SwapControlStream.h"

#include "TopologyTables.h"
#include "ks/wave_format.h"

const SPEAKER_SWAP kSwapCentreLfe = {1, {SPEAKER_FRONT_CENTER, 0}, {SPEAKER_LOW_FREQUENCY, 0}};
const SPEAKER_SWAP kSwapSideBack = {2, {SPEAKER_BACK_LEFT, SPEAKER_BACK_RIGHT}, {SPEAKER_SIDE_LEFT, SPEAKER_SIDE_RIGHT}};

LONG ChannelOfSpeaker(ULONG mask, ULONG bit)
{
    if (!(mask & bit))
        return -1;
    return static_cast<LONG>(__builtin_popcount(mask & (bit - 1)));
}

CUACSwapControlStream::CUACSwapControlStream(PUNKNOWN outerUnknown, ULONG id, const SPEAKER_SWAP& swap)
    : CUACStreamControlNode(outerUnknown, id, TopologyNodeDeviceSwitch), m_Swap(swap)
{
}

CUACSwapControlStream::~CUACSwapControlStream() = default;

NTSTATUS CUACSwapControlStream::NonDelegatingQueryInterface(REFIID iid, PVOID* object)
{
    if (object && IsEqualGUID(iid, IID_IUACSwitchControl)) {
        *object = static_cast<IUACSwitchControl*>(this);
        AddRef();
        return STATUS_SUCCESS;
    }
    return CUACStreamControlNode::NonDelegatingQueryInterface(iid, object);
}

VOID CUACSwapControlStream::LoadValues()
{
    UCHAR value = m_On;
    if (NT_SUCCESS(Persist(0, &value, 1, TRUE)))
        m_On = value ? 1 : 0;
}

NTSTATUS CUACSwapControlStream::GetValue(ULONG channel, BOOLEAN* value)
{
    if (!value || channel != 0)
        return STATUS_INVALID_PARAMETER;
    *value = m_On;
    return STATUS_SUCCESS;
}

NTSTATUS CUACSwapControlStream::SetValue(ULONG channel, BOOLEAN value)
{
    if (channel != 0)
        return STATUS_INVALID_PARAMETER;
    m_On = value ? 1 : 0;
    UCHAR stored = m_On;
    Persist(0, &stored, 1, FALSE);
    return STATUS_SUCCESS;
}

NTSTATUS CUACSwapControlStream::GetChannelCount(ULONG* count)
{
    if (!count)
        return STATUS_INVALID_PARAMETER;
    *count = 1;
    return STATUS_SUCCESS;
}

NTSTATUS CUACSwapControlStream::InitChannels(ULONG sourceId, ULONG channels)
{
    if (!channels || channels > kStreamProcessingMaxChannels)
        return STATUS_INVALID_PARAMETER;
    m_ChannelCount = channels;
    return SetSources(1, &sourceId);
}

NTSTATUS CUACSwapControlStream::Process(const WAVEFORMATEXTENSIBLE* format, FLOAT* const* channels,
                                        ULONG channelCount, ULONG frames)
{
    if (!channels || !format)
        return STATUS_INVALID_PARAMETER;
    if (!m_On)
        return STATUS_SUCCESS;
    const ULONG mask = format->Format.wFormatTag == WAVE_FORMAT_EXTENSIBLE && format->dwChannelMask
                           ? format->dwChannelMask
                           : ks::DefaultChannelMask(format->Format.nChannels);
    for (ULONG p = 0; p < m_Swap.PairCount; ++p) {
        const LONG a = ChannelOfSpeaker(mask, m_Swap.First[p]);
        const LONG b = ChannelOfSpeaker(mask, m_Swap.Second[p]);
        if (a < 0 || b < 0 || static_cast<ULONG>(a) >= channelCount || static_cast<ULONG>(b) >= channelCount ||
            !channels[a] || !channels[b])
            continue;
        FLOAT* x = channels[a];
        FLOAT* y = channels[b];
        for (ULONG f = 0; f < frames; ++f) {
            const FLOAT t = x[f];
            x[f] = y[f];
            y[f] = t;
        }
    }
    return STATUS_SUCCESS;
}
