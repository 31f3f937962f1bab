#include "support/TopologyFakes.h"

#include "TopologyNotification.h"

#include <algorithm>
#include <cstring>

namespace kx::topo::test {
namespace {

bool IsSwitchKind(ULONG kind) { return kind == 2 || kind == 6 || kind == 7 || kind == 16 || kind == 19; }
bool IsLevelKind(ULONG kind)
{
    return kind == 3 || kind == 8 || kind == 9 || kind == 10 || kind == 11 || kind == 17;
}

}  // namespace

CFakeNode::CFakeNode(const FakeNodeShape& shape) : CUnknown(nullptr), m_Shape(shape)
{
    if (!m_Shape.outputTypes.empty())
        m_OutputType = m_Shape.outputTypes.front();
}

CFakeNode::~CFakeNode() = default;

NTSTATUS CFakeNode::NonDelegatingQueryInterface(REFIID iid, PVOID* object)
{
    const ULONG kind = m_Shape.kind;
    *object = nullptr;
    if (iid == IID_IUnknown)
        *object = GetNonDelegatingUnknown();
    else if (iid == IID_IUACNode)
        *object = static_cast<IUACNode*>(this);
    else if (iid == IID_IUACTerminal && (kind == 0 || kind == 1) && m_Shape.terminal)
        *object = static_cast<IUACTerminal*>(this);
    else if (iid == IID_IUACSwitchControl && IsSwitchKind(kind))
        *object = static_cast<IUACSwitchControl*>(this);
    else if (iid == IID_IUACLevelControl && IsLevelKind(kind))
        *object = static_cast<IUACLevelControl*>(this);
    else if (iid == IID_IUACSelector && kind == 4)
        *object = static_cast<IUACSelector*>(this);
    else if (iid == IID_IUACOutputType && kind == 13)
        *object = static_cast<IUACOutputType*>(this);
    else if (iid == IID_IUACRangeControl && kind == 18)
        *object = static_cast<IUACRangeControl*>(this);
    if (*object == nullptr)
        return STATUS_INVALID_PARAMETER;
    static_cast<IUnknown*>(*object)->AddRef();
    return STATUS_SUCCESS;
}

NTSTATUS CFakeNode::GetSources(ULONG* count, ULONG* ids)
{
    if (count == nullptr || ids == nullptr)
        return STATUS_INVALID_PARAMETER;
    ULONG n = std::min<ULONG>(*count, GetSourceCount());
    std::copy_n(m_Shape.sources.begin(), n, ids);
    *count = n;
    return STATUS_SUCCESS;
}

NTSTATUS CFakeNode::SetSources(ULONG count, const ULONG* ids)
{
    if (count && ids == nullptr)
        return STATUS_INVALID_PARAMETER;
    m_Shape.sources.assign(ids, ids + count);
    return STATUS_SUCCESS;
}

NTSTATUS CFakeNode::GetEndpointType(ULONG* type)
{
    *type = m_Shape.endpointType;
    return STATUS_SUCCESS;
}

NTSTATUS CFakeNode::GetEndpointTypeCount(ULONG* count)
{
    *count = 1;
    return STATUS_SUCCESS;
}

NTSTATUS CFakeNode::GetEndpointTypes(ULONG* types)
{
    types[0] = m_Shape.endpointType;
    return STATUS_SUCCESS;
}

NTSTATUS CFakeNode::SetEndpointType(ULONG type)
{
    return type == m_Shape.endpointType ? STATUS_SUCCESS : STATUS_INVALID_PARAMETER;
}

NTSTATUS CFakeNode::GetJackCount(ULONG* count)
{
    *count = static_cast<ULONG>(m_Shape.jacks.size());
    return STATUS_SUCCESS;
}

NTSTATUS CFakeNode::GetJacks(ULONG bytes, PVOID buffer)
{
    if (buffer == nullptr || bytes == 0 || m_Shape.jacks.empty())
        return STATUS_INVALID_PARAMETER;
    const ULONG have = static_cast<ULONG>(m_Shape.jacks.size() * sizeof(JackRecord));
    std::memcpy(buffer, m_Shape.jacks.data(), std::min(bytes, have));
    return STATUS_SUCCESS;
}

NTSTATUS CFakeNode::GetPinInfo(CapabilityRecord* record)
{
    *record = {};
    record->direction = m_Shape.kind == 0 ? 1 : 0;
    record->endpointType = m_Shape.endpointType;
    record->channels = m_Shape.channels;
    record->modelCode = 0x4B580000 | m_Shape.id;
    return STATUS_SUCCESS;
}

// Getters do not check the channel against the control's channels (the
// handlers must), only against the fake's storage.
NTSTATUS CFakeNode::GetValue(ULONG channel, BOOLEAN* value)
{
    *value = channel < kFakeMaxChannels ? m_Switch[channel] : FALSE;
    return STATUS_SUCCESS;
}

NTSTATUS CFakeNode::SetValue(ULONG channel, BOOLEAN value)
{
    if (channel >= m_Shape.channels || channel >= kFakeMaxChannels)
        return STATUS_INVALID_PARAMETER;
    m_Switch[channel] = value;
    m_Sets++;
    return STATUS_SUCCESS;
}

NTSTATUS CFakeNode::GetChannelCount(ULONG* count)
{
    *count = m_Shape.channels;
    return STATUS_SUCCESS;
}

NTSTATUS CFakeNode::GetLevel(ULONG channel, LONG* level)
{
    *level = channel < kFakeMaxChannels ? m_Level[channel] : 0;
    return STATUS_SUCCESS;
}

NTSTATUS CFakeNode::SetLevel(ULONG channel, LONG level)
{
    if (channel >= m_Shape.channels || channel >= kFakeMaxChannels)
        return STATUS_INVALID_PARAMETER;
    m_Level[channel] = std::clamp(level, m_Shape.minimum, m_Shape.maximum);
    m_Sets++;
    return STATUS_SUCCESS;
}

NTSTATUS CFakeNode::GetRange(LONG* maximum, LONG* minimum, LONG* step)
{
    *maximum = m_Shape.maximum;
    *minimum = m_Shape.minimum;
    *step = m_Shape.step;
    return STATUS_SUCCESS;
}

NTSTATUS CFakeNode::Select(ULONG input)
{
    if (input < 1 || input > GetSourceCount())
        return STATUS_INVALID_PARAMETER;
    m_Selected = input;
    m_Sets++;
    return STATUS_SUCCESS;
}

NTSTATUS CFakeNode::GetInputCount(ULONG* count)
{
    *count = GetSourceCount();
    return STATUS_SUCCESS;
}

NTSTATUS CFakeNode::GetOutputType(ULONG* endpointType)
{
    *endpointType = m_OutputType;
    return STATUS_SUCCESS;
}

NTSTATUS CFakeNode::SetOutputType(ULONG endpointType)
{
    if (std::find(m_Shape.outputTypes.begin(), m_Shape.outputTypes.end(), endpointType) == m_Shape.outputTypes.end())
        return STATUS_UNSUCCESSFUL;
    m_OutputType = endpointType;
    m_Sets++;
    return STATUS_SUCCESS;
}

NTSTATUS CFakeNode::GetOutputTypeCount(ULONG* count)
{
    *count = static_cast<ULONG>(m_Shape.outputTypes.size());
    return STATUS_SUCCESS;
}

NTSTATUS CFakeNode::GetOutputTypes(ULONG capacity, ULONG* types, ULONG* count)
{
    ULONG n = std::min<ULONG>(capacity, static_cast<ULONG>(m_Shape.outputTypes.size()));
    std::copy_n(m_Shape.outputTypes.begin(), n, types);
    *count = n;
    return STATUS_SUCCESS;
}

NTSTATUS CFakeNode::GetValue(ULONG* value)
{
    *value = m_RangeValue;
    return STATUS_SUCCESS;
}

NTSTATUS CFakeNode::SetValue(ULONG value)
{
    if (value < m_Shape.rangeMinimum || value > m_Shape.rangeMaximum)
        return STATUS_INVALID_PARAMETER;
    m_RangeValue = value;
    m_Sets++;
    return STATUS_SUCCESS;
}

NTSTATUS CFakeNode::GetRange(ULONG* minimum, ULONG* maximum)
{
    *minimum = m_Shape.rangeMinimum;
    *maximum = m_Shape.rangeMaximum;
    return STATUS_SUCCESS;
}

VOID CFakeAudioHal::NotifyNodeChanged(ULONG nodeId, ULONG kind, ULONG subKind)
{
    AudioHalNotification notification{kind, subKind, nodeId, 0};
    ExNotifyCallback(GetCallbackObject(), &notification, nullptr);
}

}  // namespace kx::topo::test
