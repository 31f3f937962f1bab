// Reader of the settings seed file KELVANEX.INI.
//
//   ; comment (also #), blank lines ignored
//   [Version]
//   Version=3                      the file's version (decimal or 0x hex)
//   [Settings]                     values directly under the Settings key
//   [Settings\Mic]                 values in the sub-key Mic of Settings
//   Name=dword:0x10                REG_DWORD: decimal, -decimal or 0x hex
//   Name=sz:text                   REG_SZ: the rest of the line, trimmed;
//                                  "quotes" keep outer spaces
//   Name=binary:01 02 ff           REG_BINARY: hex byte pairs, spaces allowed
//
// Names and sub-key names are printable ASCII without '\', '[' or ']'.
// Text is UTF-8. The file is outside input: every line is checked whole
// before it is reported, and a line that fails is reported as malformed
// with its reason, never in part.
#pragma once

#include "nt/ntddk.h"

inline constexpr ULONG kIniMaxNameChars = 63;
inline constexpr ULONG kIniMaxValueBytes = 1024;
inline constexpr ULONG kIniMaxLineChars = 4096;

enum IniRecordKind : ULONG {
    IniRecordVersion = 1,    // Version= in [Version]
    IniRecordValue = 2,      // a typed value in [Settings] or [Settings\X]
    IniRecordMalformed = 3,  // a line that failed; reason says why
};

struct IniRecord {
    IniRecordKind kind;
    ULONG lineNumber;
    PCSTR reason;                           // for malformed lines
    ULONG version;                          // IniRecordVersion
    WCHAR subKey[kIniMaxNameChars + 1];     // empty: directly under Settings
    WCHAR name[kIniMaxNameChars + 1];
    ULONG type;                             // REG_SZ, REG_DWORD or REG_BINARY
    ULONG dataLength;
    UCHAR data[kIniMaxValueBytes];
};

class CIniReader {
public:
    CIniReader(const CHAR* text, SIZE_T length) : m_Text(text), m_Length(length) {}

    // Fills the next non-blank, non-comment line's record; FALSE at the end.
    BOOLEAN Next(IniRecord* record);

private:
    enum Section { SectionNone, SectionVersion, SectionSettings, SectionUnknown };

    // TRUE when the header itself is reported (malformed).
    BOOLEAN ParseSection(const CHAR* line, SIZE_T length, IniRecord* record);
    BOOLEAN ParseEntry(const CHAR* line, SIZE_T length, IniRecord* record);

    const CHAR* m_Text;
    SIZE_T m_Length;
    SIZE_T m_Offset = 0;
    ULONG m_LineNumber = 0;
    Section m_Section = SectionNone;
    WCHAR m_SubKey[kIniMaxNameChars + 1] = {};
};
