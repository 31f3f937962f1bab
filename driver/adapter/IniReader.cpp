#include "IniReader.h"

#include "base/wstring.h"

#include <cstring>

namespace {

bool IsBlank(CHAR c) { return c == ' ' || c == '\t' || c == '\r'; }

void Trim(const CHAR*& s, SIZE_T& n)
{
    while (n && IsBlank(*s)) {
        ++s;
        --n;
    }
    while (n && IsBlank(s[n - 1]))
        --n;
}

bool EqualsNoCase(const CHAR* s, SIZE_T n, const CHAR* word)
{
    SIZE_T w = std::strlen(word);
    if (n != w)
        return false;
    for (SIZE_T i = 0; i < n; ++i) {
        CHAR a = s[i] >= 'A' && s[i] <= 'Z' ? static_cast<CHAR>(s[i] + 32) : s[i];
        CHAR b = word[i] >= 'A' && word[i] <= 'Z' ? static_cast<CHAR>(word[i] + 32) : word[i];
        if (a != b)
            return false;
    }
    return true;
}

bool StartsWithNoCase(const CHAR* s, SIZE_T n, const CHAR* word) { return n >= std::strlen(word) && EqualsNoCase(s, std::strlen(word), word); }

// Copies a name of printable ASCII into a wide buffer.
bool CopyName(const CHAR* s, SIZE_T n, WCHAR* out)
{
    if (n == 0 || n > kIniMaxNameChars)
        return false;
    for (SIZE_T i = 0; i < n; ++i) {
        CHAR c = s[i];
        if (c < 0x21 || c > 0x7E || c == '\\' || c == '[' || c == ']' || c == '=')
            return false;
        out[i] = static_cast<WCHAR>(c);
    }
    out[n] = 0;
    return true;
}

int HexDigit(CHAR c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Decimal (optionally negative) or 0x hex, fitting 32 bits.
bool ParseNumber(const CHAR* s, SIZE_T n, ULONG* value)
{
    bool negative = false;
    if (n && s[0] == '-') {
        negative = true;
        ++s;
        --n;
    }
    if (n == 0)
        return false;
    ULONGLONG v = 0;
    if (n > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        if (negative || n > 10)
            return false;
        for (SIZE_T i = 2; i < n; ++i) {
            int d = HexDigit(s[i]);
            if (d < 0)
                return false;
            v = v * 16 + static_cast<ULONG>(d);
        }
    } else {
        if (n > 10)
            return false;
        for (SIZE_T i = 0; i < n; ++i) {
            if (s[i] < '0' || s[i] > '9')
                return false;
            v = v * 10 + static_cast<ULONG>(s[i] - '0');
        }
        if (negative ? v > 0x80000000ull : v > 0xFFFFFFFFull)
            return false;
        if (negative)
            v = static_cast<ULONG>(-static_cast<LONGLONG>(v));
    }
    *value = static_cast<ULONG>(v);
    return true;
}

bool ParseBinary(const CHAR* s, SIZE_T n, IniRecord* record)
{
    ULONG count = 0;
    for (SIZE_T i = 0; i < n;) {
        if (IsBlank(s[i])) {
            ++i;
            continue;
        }
        if (i + 1 >= n || count >= kIniMaxValueBytes)
            return false;
        int hi = HexDigit(s[i]);
        int lo = HexDigit(s[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        record->data[count++] = static_cast<UCHAR>(hi * 16 + lo);
        i += 2;
    }
    if (count == 0)
        return false;
    record->dataLength = count;
    return true;
}

// UTF-8 text to a terminated UTF-16 string in the record's data.
bool ParseText(const CHAR* s, SIZE_T n, IniRecord* record)
{
    if (n >= 2 && s[0] == '"' && s[n - 1] == '"') {
        ++s;
        n -= 2;
    }
    for (SIZE_T i = 0; i < n; ++i)
        if (static_cast<UCHAR>(s[i]) < 0x20)
            return false;
    auto* text = reinterpret_cast<WCHAR*>(record->data);
    const size_t capacity = kIniMaxValueBytes / sizeof(WCHAR);
    long count = kx::Utf8ToWideBounded(s, n, text, capacity - 1);
    if (count < 0)
        return false;
    text[count] = 0;
    record->dataLength = static_cast<ULONG>((count + 1) * sizeof(WCHAR));
    return true;
}

BOOLEAN Malformed(IniRecord* record, PCSTR reason)
{
    record->kind = IniRecordMalformed;
    record->reason = reason;
    return TRUE;
}

}  // namespace

BOOLEAN CIniReader::Next(IniRecord* record)
{
    while (m_Offset < m_Length) {
        const CHAR* line = m_Text + m_Offset;
        SIZE_T length = 0;
        while (m_Offset + length < m_Length && line[length] != '\n')
            ++length;
        m_Offset += length + 1;
        ++m_LineNumber;

        record->kind = IniRecordMalformed;
        record->lineNumber = m_LineNumber;
        record->reason = nullptr;
        record->subKey[0] = 0;
        record->name[0] = 0;
        record->dataLength = 0;

        if (length > kIniMaxLineChars) {
            // A section that cannot be read leaves what follows unplaced.
            m_Section = SectionUnknown;
            return Malformed(record, "line too long");
        }
        Trim(line, length);
        if (length == 0 || line[0] == ';' || line[0] == '#')
            continue;
        if (std::memchr(line, 0, length))
            return Malformed(record, "NUL character");
        if (line[0] == '[') {
            if (ParseSection(line, length, record))
                return TRUE;
            continue;
        }
        return ParseEntry(line, length, record);
    }
    return FALSE;
}

BOOLEAN CIniReader::ParseSection(const CHAR* line, SIZE_T length, IniRecord* record)
{
    if (line[length - 1] != ']') {
        m_Section = SectionUnknown;
        return Malformed(record, "unterminated section header");
    }
    const CHAR* name = line + 1;
    SIZE_T n = length - 2;
    Trim(name, n);
    m_SubKey[0] = 0;
    if (EqualsNoCase(name, n, "Version")) {
        m_Section = SectionVersion;
    } else if (EqualsNoCase(name, n, "Settings")) {
        m_Section = SectionSettings;
    } else if (StartsWithNoCase(name, n, "Settings\\") && CopyName(name + 9, n - 9, m_SubKey)) {
        m_Section = SectionSettings;
    } else {
        m_Section = SectionUnknown;
        return Malformed(record, "unknown section");
    }
    return FALSE;  // a valid header is not a record of its own
}

BOOLEAN CIniReader::ParseEntry(const CHAR* line, SIZE_T length, IniRecord* record)
{
    const CHAR* equals = static_cast<const CHAR*>(std::memchr(line, '=', length));
    if (!equals)
        return Malformed(record, "missing '='");
    const CHAR* name = line;
    SIZE_T nameLength = static_cast<SIZE_T>(equals - line);
    const CHAR* value = equals + 1;
    SIZE_T valueLength = length - nameLength - 1;
    Trim(name, nameLength);
    Trim(value, valueLength);

    switch (m_Section) {
    case SectionVersion:
        if (!EqualsNoCase(name, nameLength, "Version"))
            return Malformed(record, "unknown key in [Version]");
        if (!ParseNumber(value, valueLength, &record->version))
            return Malformed(record, "version is not a number");
        record->kind = IniRecordVersion;
        return TRUE;
    case SectionSettings:
        break;
    case SectionNone:
        return Malformed(record, "value outside a section");
    default:
        return Malformed(record, "value in an unknown section");
    }

    if (!CopyName(name, nameLength, record->name))
        return Malformed(record, "invalid value name");
    const CHAR* colon = static_cast<const CHAR*>(std::memchr(value, ':', valueLength));
    if (!colon)
        return Malformed(record, "missing type prefix");
    const CHAR* type = value;
    SIZE_T typeLength = static_cast<SIZE_T>(colon - value);
    const CHAR* data = colon + 1;
    SIZE_T dataLength = valueLength - typeLength - 1;
    Trim(type, typeLength);
    Trim(data, dataLength);

    bool ok = false;
    if (EqualsNoCase(type, typeLength, "dword")) {
        ULONG v = 0;
        ok = ParseNumber(data, dataLength, &v);
        if (ok) {
            std::memcpy(record->data, &v, sizeof(v));
            record->dataLength = sizeof(v);
            record->type = REG_DWORD;
        }
    } else if (EqualsNoCase(type, typeLength, "sz")) {
        ok = ParseText(data, dataLength, record);
        record->type = REG_SZ;
    } else if (EqualsNoCase(type, typeLength, "binary")) {
        ok = ParseBinary(data, dataLength, record);
        record->type = REG_BINARY;
    } else {
        return Malformed(record, "unknown value type");
    }
    if (!ok) {
        record->dataLength = 0;
        return Malformed(record, "value does not parse");
    }
    kx::WideCopy(record->subKey, kIniMaxNameChars + 1, m_SubKey);
    record->kind = IniRecordValue;
    return TRUE;
}
