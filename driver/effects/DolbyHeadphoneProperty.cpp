#include "DolbyHeadphoneProperty.h"

#include <cstring>

namespace {

enum HEADPHONE_ROOM_VALUE { EnableValue = 0, RoomValue = 1, RecordValue = 2 };

}  // namespace

NTSTATUS CDolbyHeadphoneProperty::Create(const EFFECT_PROPERTY_CONTEXT& context, IEffectProperty** object)
{
    return Complete(new (NonPagedPool, kRenderPropertyTag) CDolbyHeadphoneProperty(), context, &IID_IHeadphoneRoom,
                    object);
}

NTSTATUS CDolbyHeadphoneProperty::Load()
{
    LoadValue(EffectValueOf(kHeadphoneRoomPropertyId, EnableValue), &m_LoadedEnable);
    LoadValue(EffectValueOf(kHeadphoneRoomPropertyId, RoomValue), &m_LoadedRoom);
    m_LoadedEnable &= 0xFF;
    // A convolver that cannot start now leaves the switch off; the object
    // is still made.
    Engine()->Enable(static_cast<BOOLEAN>(m_LoadedEnable));
    if (NT_SUCCESS(Engine()->SetRoom(m_LoadedRoom)))
        m_AppliedRoom = m_LoadedRoom;
    m_Record = HEADPHONE_ROOM_RECORD{m_LoadedEnable, m_LoadedRoom};
    return STATUS_SUCCESS;
}

VOID CDolbyHeadphoneProperty::Persist()
{
    const ULONG enable = m_Record.Enable & 0xFF;
    StoreValue(EffectValueOf(kHeadphoneRoomPropertyId, EnableValue), &enable);
    StoreValue(EffectValueOf(kHeadphoneRoomPropertyId, RoomValue), &m_Record.Room);
    StoreValue(EffectValueOf(kHeadphoneRoomPropertyId, RecordValue), &m_Record);
}

STDMETHODIMP CDolbyHeadphoneProperty::SetValue(PVOID value, ULONG size)
{
    if (!value || size < sizeof(HEADPHONE_ROOM_RECORD) || !Engine())
        return STATUS_UNSUCCESSFUL;
    HEADPHONE_ROOM_RECORD record;
    memcpy(&record, value, sizeof(record));
    const UCHAR enable = static_cast<UCHAR>(record.Enable & 0xFF);
    NTSTATUS status = Engine()->Enable(enable);
    if (!NT_SUCCESS(status))
        return status;
    if (enable == 1 && record.Room != m_AppliedRoom) {
        status = Engine()->SetRoom(record.Room);
        if (!NT_SUCCESS(status))
            return status;
        m_AppliedRoom = record.Room;
    }
    m_Record = record;
    Persist();
    return status;
}

STDMETHODIMP CDolbyHeadphoneProperty::GetValue(PVOID value, ULONG size)
{
    return AnswerRecord(&m_Record, sizeof(m_Record), value, size);
}
