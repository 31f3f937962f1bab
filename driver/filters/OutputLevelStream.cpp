#include "OutputLevelStream.h"

#include "StreamEngine.h"
#include "TopologyTables.h"

namespace {

constexpr FLOAT kQuarter = 0.25f;

}  // namespace

CUACOutputLevelStream::CUACOutputLevelStream(PUNKNOWN outerUnknown, ULONG id)
    : CUACStreamControlNode(outerUnknown, id, TopologyNodeDeviceRange)
{
}

CUACOutputLevelStream::~CUACOutputLevelStream() = default;

NTSTATUS CUACOutputLevelStream::NonDelegatingQueryInterface(REFIID iid, PVOID* object)
{
    if (object && IsEqualGUID(iid, IID_IUACRangeControl)) {
        *object = static_cast<IUACRangeControl*>(this);
        AddRef();
        return STATUS_SUCCESS;
    }
    return CUACStreamControlNode::NonDelegatingQueryInterface(iid, object);
}

VOID CUACOutputLevelStream::LoadValues()
{
    ULONG mode = m_Mode;
    if (NT_SUCCESS(Persist(0, &mode, sizeof(mode), TRUE)) && mode <= OutputLevelSilent)
        m_Mode = mode;
}

NTSTATUS CUACOutputLevelStream::GetValue(ULONG* value)
{
    if (!value)
        return STATUS_INVALID_PARAMETER;
    *value = m_Mode;
    return STATUS_SUCCESS;
}

NTSTATUS CUACOutputLevelStream::SetValue(ULONG value)
{
    if (value > OutputLevelSilent)
        return STATUS_INVALID_PARAMETER;
    m_Mode = value;
    Persist(0, &value, sizeof(value), FALSE);
    return STATUS_SUCCESS;
}

NTSTATUS CUACOutputLevelStream::GetRange(ULONG* minimum, ULONG* maximum)
{
    if (!minimum || !maximum)
        return STATUS_INVALID_PARAMETER;
    *minimum = OutputLevelFull;
    *maximum = OutputLevelSilent;
    return STATUS_SUCCESS;
}

NTSTATUS CUACOutputLevelStream::Process(const WAVEFORMATEXTENSIBLE* format, FLOAT* const* channels,
                                        ULONG channelCount, ULONG frames)
{
    if (!channels || !format)
        return STATUS_INVALID_PARAMETER;
    const ULONG mode = m_Mode;
    if (mode == OutputLevelFull || !IsPcmFormat(format))
        return STATUS_SUCCESS;
    for (ULONG c = 0; c < channelCount && c < kStreamProcessingMaxChannels; ++c) {
        if (!channels[c])
            continue;
        for (ULONG f = 0; f < frames; ++f)
            channels[c][f] = mode == OutputLevelQuarter ? channels[c][f] * kQuarter : 0.0f;
    }
    return STATUS_SUCCESS;
}
