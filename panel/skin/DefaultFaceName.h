// The toolkit's default font face: what the system substitutes for
// "MS Shell Dlg 2", else "Tahoma".
#pragma once

#include <string>

// Read once per process, when first asked (the first control made).
const std::u16string& DefaultFaceName();
// Reads it now: the value "MS Shell Dlg 2" under HKEY_LOCAL_MACHINE
// "Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes" when it is
// a non-empty REG_SZ whose terminator lies within 100 bytes; else "Tahoma".
std::u16string ReadDefaultFaceName();
