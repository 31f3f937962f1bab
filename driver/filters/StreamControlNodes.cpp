#include "StreamControlNodes.h"

#include "GainControlStream.h"
#include "OutputLevelStream.h"
#include "StreamEngine.h"
#include "SwapControlStream.h"

namespace {

constexpr ULONG kNodeTag = KX_POOL_TAG("SCtl");
constexpr ULONG kMaxStreamControls = 4;
constexpr ULONG kMaxSources = 16;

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
        PVOID unit = nullptr;
        if (ours || NT_SUCCESS(node->QueryInterface(IID_IUACUnit, &unit))) {
            if (unit)
                static_cast<IUnknown*>(unit)->Release();
            continue;
        }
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
    ULONG ids[kMaxStreamControls] = {};
    ULONG made = 0;
    ULONG previous = terminalNode;
    for (ULONG step = 0; step < kMaxStreamControls; ++step) {
        const ULONG id = hal->GetUnitCount();
        CUACStreamControlNode* node = nullptr;
        if (step == 0)
            node = new (NonPagedPool, kNodeTag) CUACGainControlStream(nullptr, id);
        else if (step == 1 && channels >= 6)
            node = new (NonPagedPool, kNodeTag) CUACSwapControlStream(nullptr, id, kSwapCentreLfe);
        else if (step == 2 && channels >= 8)
            node = new (NonPagedPool, kNodeTag) CUACSwapControlStream(nullptr, id, kSwapSideBack);
        else if (step == 3)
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
    return Repoint(hal, terminalNode, previous, ids, made);
}
