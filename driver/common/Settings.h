// Persistent driver settings: one registry value under the "Settings"
// sub-key of the device's driver key, optionally inside one further named
// sub-key. Runs at PASSIVE_LEVEL.
#pragma once

#include "nt/ntddk.h"

enum SettingOperation : ULONG {
    SettingRead = 1,
    SettingWrite = 2,
};

// Reads (the stored data, which may be shorter than `length`) or writes one
// value of type REG_SZ, REG_BINARY or REG_DWORD. A stored value longer than
// the buffer gives STATUS_UNSUCCESSFUL and leaves the buffer untouched; a
// missing value gives the registry's own status.
NTSTATUS AccessSetting(PDEVICE_OBJECT deviceObject, ULONG operation, PCWSTR subKeyName, PCWSTR valueName,
                       ULONG valueType, PVOID buffer, ULONG length);

// One member "<prefix><index>" of a numbered family of REG_BINARY values.
NTSTATUS AccessIndexedSetting(PDEVICE_OBJECT deviceObject, ULONG operation, PVOID buffer, ULONG length,
                              PCWSTR prefix, LONG index);
