// The identifiers of the private effect property set that reach effect
// property objects, with the capability bits that make each object, its
// engine interface, value size and registry values; and the creation of
// the render-side objects of a wave miniport.
#pragma once

#include "AudioHalInterface.h"
#include "EffectProperty.h"

// Makes one object with one reference; STATUS_INSUFFICIENT_RESOURCES, or the
// status of binding or loading it.
typedef NTSTATUS (*PEFFECT_PROPERTY_CREATOR)(const EFFECT_PROPERTY_CONTEXT& context, IEffectProperty** object);

enum EFFECT_PROPERTY_SIDE : ULONG {
    EffectRenderSide = 0,
    EffectCaptureSide = 1,
};

struct EFFECT_PROPERTY_ROW {
    ULONG FirstId;      // property identifiers FirstId..LastId
    ULONG LastId;
    ULONG ListId;       // the id the object is listed under
    PCSTR ClassName;
    EFFECT_PROPERTY_SIDE Side;
    ULONG CapabilityOffset;  // byte offset of the capability word: 0, 16 or 24
    ULONG CapabilityMask;
    BOOLEAN AllBits;         // every bit of the mask (else any)
    const GUID* EngineInterface;  // null: none or not by QueryInterface
    BOOLEAN Wrapped;         // the miniport passes an EffectPropertyRequest
    ULONG ValueBytes;
    const EFFECT_VALUE* Values;
    ULONG ValueCount;
    // Null until the object's class is part of the driver: the row then
    // makes nothing.
    PEFFECT_PROPERTY_CREATOR Create;
};

// Render rows in creation order, then the capture rows.
extern const EFFECT_PROPERTY_ROW g_EffectPropertyRows[];
extern const ULONG g_EffectPropertyRowCount;

// The row serving a property identifier, or null (identifiers 1, 2, 3, 4
// and 11 are the miniport's own).
const EFFECT_PROPERTY_ROW* FindEffectPropertyRow(ULONG propertyId);
BOOLEAN CapabilitySelects(const EFFECT_PROPERTY_ROW& row, const CapabilityRecord& record);
// Registry value `index` of the row serving `propertyId` (the row must exist).
const EFFECT_VALUE& EffectValueOf(ULONG propertyId, ULONG index);

// The wave miniport's effect-property list.
struct EFFECT_PROPERTY_ENTRY {
    ULONG PropertyId;
    IEffectProperty* Property;
};
static_assert(sizeof(EFFECT_PROPERTY_ENTRY) == 16);

class IEffectPropertyList {
public:
    // Takes over the entry's reference; STATUS_INSUFFICIENT_RESOURCES.
    virtual NTSTATUS AddEffectProperty(const EFFECT_PROPERTY_ENTRY* entry) = 0;
    // Releases every listed object and empties the list.
    virtual VOID FreeEffectProperties() = 0;
    // The object of the last entry with that list id (no reference), or null.
    virtual IEffectProperty* FindEffectProperty(ULONG listId) = 0;

protected:
    ~IEffectPropertyList() = default;
};

// The stream's capability record (zeros first): STATUS_SUCCESS, or the
// query's failure; on STATUS_DEVICE_POWER_FAILURE the record is used as far
// as it was filled and the status becomes the creation's result once
// everything else succeeded.
NTSTATUS QueryCapabilityRecord(IAudioHal* hal, ULONG streamIndex, CapabilityRecord* record);

// Creates the render-side objects the stream's capability record selects
// and lists them. *globalReverb receives the engine's IGlobalReverb (one
// reference) on a render stream. A STATUS_DEVICE_POWER_FAILURE of the
// capability query is the result when everything else succeeds.
NTSTATUS CreateEffectProperties(IEffectPropertyList* list, IAudioHal* hal, IStreamEngine* stream, ULONG streamIndex,
                                IStreamManager* engine, IUnknown** globalReverb);
