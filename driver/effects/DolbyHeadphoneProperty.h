// CDolbyHeadphoneProperty: the headphone room virtualiser (property id 13),
// value {enable (low byte used), room}, driving the engine's
// IHeadphoneRoom (which switches the chain's room convolver).
//
// Every accepted SET persists the choice as DHEnable and DHRoom, which the
// load reads, and keeps writing the whole record as DolbyHeadphoneParam.
// The room is handed to SetRoom only when the enable is 1 and it differs
// from the room SetRoom last applied (the load applies the stored one). A
// GET answers the record in force: the loaded values until the first SET.
#pragma once

#include "EffectPropertyTable.h"
#include "SettingsInterfaces.h"

inline constexpr ULONG kHeadphoneRoomPropertyId = 13;

struct HEADPHONE_ROOM_RECORD {
    ULONG Enable;  // low byte used
    ULONG Room;
};
static_assert(sizeof(HEADPHONE_ROOM_RECORD) == 8);

class CDolbyHeadphoneProperty : public CEffectProperty {
public:
    static NTSTATUS Create(const EFFECT_PROPERTY_CONTEXT& context, IEffectProperty** object);

    STDMETHODIMP SetValue(PVOID value, ULONG size) override;
    STDMETHODIMP GetValue(PVOID value, ULONG size) override;

private:
    CDolbyHeadphoneProperty() : m_LoadedRoom(0), m_LoadedEnable(0), m_AppliedRoom(0), m_Record{} {}
    NTSTATUS Load() override;
    IHeadphoneRoom* Engine() const { return static_cast<IHeadphoneRoom*>(m_EffectInterface); }
    VOID Persist();

    ULONG m_LoadedRoom;
    ULONG m_LoadedEnable;
    ULONG m_AppliedRoom;  // the room SetRoom last accepted
    HEADPHONE_ROOM_RECORD m_Record;
};
