/*
 * Builds the capture effects that the capability record selects, runs them over sample blocks and
 * releases them. Creation walks kProcessingOrder, and the resulting order in CAPTURE_EFFECTS is
 * the order ProcessCaptureEffects follows. Each object is held twice, by the list and by the
 * endpoint.
 */
#include "CaptureEffects.h"

#include "CapabilityRecord.h"
#include "MicArrayProperty.h"

#include <cstring>

namespace {

// List ids in processing order.
constexpr ULONG kMicEffectListId = 9;
constexpr ULONG kProcessingOrder[kCaptureEffectSlots] = {kMicArrayListId, kMicEffectListId};

const EFFECT_PROPERTY_ROW* CaptureRowOf(ULONG listId)
{
    for (ULONG r = 0; r < g_EffectPropertyRowCount; ++r)
        if (g_EffectPropertyRows[r].Side == EffectCaptureSide && g_EffectPropertyRows[r].ListId == listId)
            return &g_EffectPropertyRows[r];
    return nullptr;
}

}  // namespace

VOID ReleaseCaptureEffects(CAPTURE_EFFECTS* effects)
{
    for (ULONG i = 0; i < effects->Count; ++i)
        effects->Objects[i]->Release();
    // Clearing the count makes a repeated release do nothing.
    memset(effects, 0, sizeof(*effects));
}

NTSTATUS CreateCaptureEffectProperties(IEffectPropertyList* list, IAudioHal* hal, IStreamEngine* stream,
                                       ULONG streamIndex, IStreamManager* engine, CAPTURE_EFFECTS* effects)
{
    PAGED_CODE();
    memset(effects, 0, sizeof(*effects));
    if (!list || !hal)
        return STATUS_INVALID_PARAMETER;
    CapabilityRecord record;
    const NTSTATUS remembered = QueryCapabilityRecord(hal, streamIndex, &record);
    // A power failure does not stop creation; it is kept and returned at the end.
    if (!NT_SUCCESS(remembered) && remembered != STATUS_DEVICE_POWER_FAILURE)
        return remembered;
    // The context points to a local record, so it is valid only until this function returns.
    const EFFECT_PROPERTY_CONTEXT context = {hal->GetDeviceObject(), stream, streamIndex, engine, &record};
    for (ULONG listId : kProcessingOrder) {
        const EFFECT_PROPERTY_ROW* row = CaptureRowOf(listId);
        if (!row || !row->Create || !CapabilitySelects(*row, record))
            continue;
        IEffectProperty* object = nullptr;
        NTSTATUS status = row->Create(context, &object);
        // Success without an object is treated as a failure, so a null pointer never reaches the
        // list.
        if (NT_SUCCESS(status) && !object)
            status = STATUS_INSUFFICIENT_RESOURCES;
        if (NT_SUCCESS(status)) {
            // The list takes the object's reference; the endpoint keeps one more.
            const EFFECT_PROPERTY_ENTRY entry = {row->ListId, object};
            if (NT_SUCCESS(list->AddEffectProperty(&entry))) {
                object->AddRef();
                effects->ListIds[effects->Count] = listId;
                effects->Objects[effects->Count++] = object;
            } else {
                object->Release();
                status = STATUS_INSUFFICIENT_RESOURCES;
            }
        }
        // One failure undoes the earlier effects too: first the endpoint's references go, then the
        // list's entries.
        if (!NT_SUCCESS(status)) {
            ReleaseCaptureEffects(effects);
            list->FreeEffectProperties();
            return status;
        }
    }
    return remembered;
}

VOID ProcessCaptureEffects(const CAPTURE_EFFECTS& effects, SHORT* frames, ULONG count, BOOLEAN voiceEngineFormat)
{
    // In any other format the microphone array is skipped and the rest still run.
    for (ULONG i = 0; i < effects.Count; ++i)
        if (voiceEngineFormat || effects.ListIds[i] != kMicArrayListId)
            effects.Objects[i]->ProcessCapture(frames, count);
}
