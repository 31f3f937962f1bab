#include "StreamControlNodes.h"

#include "GainControlStream.h"
#include "OutputLevelStream.h"
#include "StreamEngine.h"
#include "SwapControlStream.h"

namespace {

constexpr ULONG kNodeTag = KX_POOL_TAG("SCtl");
constexpr ULONG kMaxStreamControls = 4;
constexpr ULONG kMaxSources = 16;
constexpr ULONG kMaxDepth = 32;
constexpr ULONG kNoNode = 0xFFFFFFFF;

BOOLEAN IsUnitObject(IUACNode* node)
{
    PVOID unit = nullptr;
    if (!NT_SUCCESS(node->QueryInterface(IID_IUACUnit, &unit)) || !unit)
        return FALSE;
    static_cast<IUnknown*>(unit)->Release();
    return TRUE;
}

IUACNode* NodeById(IAudioHal* hal, ULONG id)
{
    IUACNode* node = nullptr;
    for (ULONG i = 0; i < hal->GetUnitCount(); ++i)
        if (NT_SUCCESS(hal->GetUnit(i, &node)) && node && node->GetId() == id && !IsUnitObject(node))
            return node;
    return nullptr;
}

// TRUE when `target` lies upstream of node `id` (or is it); depth-bounded
// against cycles.
BOOLEAN Reaches(IAudioHal* hal, ULONG id, ULONG target, ULONG depth)
{
    if (id == target)
        return TRUE;
    if (depth == 0)
        return FALSE;
    IUACNode* node = NodeById(hal, id);
    if (!node)
        return FALSE;
    ULONG sources[kMaxSources] = {};
    ULONG count = kMaxSources;
    if (!NT_SUCCESS(node->GetSources(&count, sources)))
        return FALSE;
    for (ULONG s = 0; s < count; ++s)
        if (Reaches(hal, sources[s], target, depth - 1))
            return TRUE;
    return FALSE;
}

// Points every node of the graph (not the unit objects) that `from` fed at
// `to` instead, apart from the new controls themselves.
NTSTATUS Repoint(IAudioHal* hal, ULONG from, ULONG to, const ULONG* controls, ULONG controlCount)
{
    for (ULONG i = 0; i < hal->GetUnitCount(); ++i) {
        IUACNode* node = nullptr;
        if (!NT_SUCCESS(hal->GetUnit(i, &node)) || !node)
            continue;
        BOOLEAN ours = FALSE;
        for (ULONG c = 0; c < controlCount; ++c)
            ours |= node->GetId() == controls[c];
        if (ours || IsUnitObject(node))
            continue;
        ULONG sources[kMaxSources] = {};
        ULONG count = kMaxSources;
        if (!NT_SUCCESS(node->GetSources(&count, sources)))
            continue;
        BOOLEAN fed = FALSE;
        for (ULONG s = 0; s < count; ++s) {
            if (sources[s] == from) {
                sources[s] = to;
                fed = TRUE;
            }
        }
        if (fed) {
            NTSTATUS status = node->SetSources(count, sources);
            if (!NT_SUCCESS(status))
                return status;
        }
    }
    return STATUS_SUCCESS;
}

// The node the controls follow: the one feeding the output terminal that
// the stream reaches (through an output-type selector, when there is one);
// the terminal node itself when no single such node is found.
ULONG InsertionPoint(IAudioHal* hal, ULONG terminalNode)
{
    ULONG found = kNoNode;
    for (ULONG i = 0; i < hal->GetUnitCount(); ++i) {
        IUACNode* node = nullptr;
        if (!NT_SUCCESS(hal->GetUnit(i, &node)) || !node || IsUnitObject(node) ||
            node->GetType() != UacNodeOutputTerminal || !Reaches(hal, node->GetId(), terminalNode, kMaxDepth))
            continue;
        ULONG feeder = kNoNode;
        ULONG count = 1;
        if (!NT_SUCCESS(node->GetSources(&count, &feeder)) || count != 1)
            return terminalNode;
        IUACNode* above = NodeById(hal, feeder);
        if (above && above->GetType() == UacNodeOutputType) {
            count = 1;
            if (!NT_SUCCESS(above->GetSources(&count, &feeder)) || count != 1)
                return terminalNode;
        }
        if (found != kNoNode && found != feeder)
            return terminalNode;
        found = feeder;
    }
    return found == kNoNode ? terminalNode : found;
}

}  // namespace

NTSTATUS AddRenderStreamControls(CUSBAudioFunction* function, CStreamEngine* stream, ULONG terminalNode,
                                 ULONG channels, ULONG streamIndex)
{
    if (!function || !stream || channels == 0)
        return STATUS_INVALID_PARAMETER;
    if (channels > kStreamProcessingMaxChannels)
        channels = kStreamProcessingMaxChannels;
    CAudioHal* hal = function;
    PDEVICE_OBJECT settings = hal->GetDeviceObject();
    const ULONG wanted = function->GetDeviceModel().StreamControls;
    const ULONG after = InsertionPoint(hal, terminalNode);
    ULONG ids[kMaxStreamControls] = {};
    ULONG made = 0;
    ULONG previous = after;
    for (ULONG step = 0; step < kMaxStreamControls; ++step) {
        const ULONG id = hal->GetUnitCount();
        CUACStreamControlNode* node = nullptr;
        if (step == 0 && (wanted & StreamControlGain))
            node = new (NonPagedPool, kNodeTag) CUACGainControlStream(nullptr, id);
        else if (step == 1 && (wanted & StreamControlSwaps) && channels >= 6)
            node = new (NonPagedPool, kNodeTag) CUACSwapControlStream(nullptr, id, kSwapCentreLfe);
        else if (step == 2 && (wanted & StreamControlSwaps) && channels >= 8)
            node = new (NonPagedPool, kNodeTag) CUACSwapControlStream(nullptr, id, kSwapSideBack);
        else if (step == 3 && (wanted & StreamControlOutputLevel))
            node = new (NonPagedPool, kNodeTag) CUACOutputLevelStream(nullptr, id);
        else
            continue;
        if (!node)
            return STATUS_INSUFFICIENT_RESOURCES;
        node->AddRef();
        NTSTATUS status = node->InitStreamNode(previous, channels, settings);
        if (NT_SUCCESS(status))
            status = node->BindStream(streamIndex);
        if (NT_SUCCESS(status))
            status = hal->AddUnit(node);
        if (NT_SUCCESS(status))
            status = stream->AttachUnit(node);
        node->Release();
        if (!NT_SUCCESS(status))
            return status;
        ids[made++] = id;
        previous = id;
    }
    return made ? Repoint(hal, after, previous, ids, made) : STATUS_SUCCESS;
}
