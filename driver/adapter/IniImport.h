// Seeds the device's Settings values from \SystemRoot\KELVANEX.INI, once
// per INI version: the version imported last is kept in the Settings value
// "IniVersion", and a file of the same version is not read again.
// Unparsable lines are logged and skipped; a missing or unusable file is
// not an error (there is nothing to seed), running out of memory is.
#pragma once

#include "nt/ntddk.h"

inline constexpr ULONG kIniMaxFileBytes = 256 * 1024;

NTSTATUS ImportIniSettings(PDEVICE_OBJECT deviceObject);
