// Counted strings and memory helpers.
#include "nt/rtl.h"

#include "nt/ex.h"

#include "base/wformat.h"
#include "base/wstring.h"

#include <cstdio>
#include <string>

namespace {

constexpr ULONG kStringTag = KX_POOL_TAG("Strg");
constexpr size_t kMaxBytes = 0xFFFE;

size_t Chars(PCUNICODE_STRING s) { return s->Length / sizeof(WCHAR); }

template <typename Char>
LONG CompareCounted(const Char* a, size_t na, const Char* b, size_t nb, bool insensitive)
{
    size_t n = na < nb ? na : nb;
    for (size_t i = 0; i < n; ++i) {
        WCHAR x = static_cast<WCHAR>(static_cast<std::make_unsigned_t<Char>>(a[i]));
        WCHAR y = static_cast<WCHAR>(static_cast<std::make_unsigned_t<Char>>(b[i]));
        if (insensitive) {
            x = kx::WideToUpper(x);
            y = kx::WideToUpper(y);
        }
        if (x != y)
            return x < y ? -1 : 1;
    }
    return na == nb ? 0 : (na < nb ? -1 : 1);
}

PWSTR AllocateWide(size_t bytes)
{
    return static_cast<PWSTR>(ExAllocatePoolWithTag(PagedPool, bytes, kStringTag));
}

}  // namespace

SIZE_T RtlCompareMemory(const VOID* source1, const VOID* source2, SIZE_T length)
{
    auto* a = static_cast<const UCHAR*>(source1);
    auto* b = static_cast<const UCHAR*>(source2);
    SIZE_T i = 0;
    while (i < length && a[i] == b[i])
        ++i;
    return i;
}

VOID RtlInitUnicodeString(PUNICODE_STRING destination, PCWSTR source)
{
    destination->Buffer = const_cast<PWSTR>(source);
    if (!source) {
        destination->Length = destination->MaximumLength = 0;
        return;
    }
    size_t bytes = kx::WideLengthBounded(source, kMaxBytes / 2) * sizeof(WCHAR);
    if (bytes > kMaxBytes - sizeof(WCHAR))
        bytes = kMaxBytes - sizeof(WCHAR);
    destination->Length = static_cast<USHORT>(bytes);
    destination->MaximumLength = static_cast<USHORT>(bytes + sizeof(WCHAR));
}

VOID RtlInitAnsiString(PANSI_STRING destination, PCSTR source)
{
    destination->Buffer = const_cast<PCHAR>(source);
    if (!source) {
        destination->Length = destination->MaximumLength = 0;
        return;
    }
    size_t n = 0;
    while (n < 0xFFFE && source[n])
        ++n;
    destination->Length = static_cast<USHORT>(n);
    destination->MaximumLength = static_cast<USHORT>(n + 1);
}

LONG RtlCompareUnicodeString(PCUNICODE_STRING string1, PCUNICODE_STRING string2, BOOLEAN caseInSensitive)
{
    return CompareCounted(string1->Buffer, Chars(string1), string2->Buffer, Chars(string2), caseInSensitive != FALSE);
}

BOOLEAN RtlEqualUnicodeString(PCUNICODE_STRING string1, PCUNICODE_STRING string2, BOOLEAN caseInSensitive)
{
    if (string1->Length != string2->Length)
        return FALSE;
    return RtlCompareUnicodeString(string1, string2, caseInSensitive) == 0 ? TRUE : FALSE;
}

BOOLEAN RtlPrefixUnicodeString(PCUNICODE_STRING prefix, PCUNICODE_STRING string, BOOLEAN caseInSensitive)
{
    if (prefix->Length > string->Length)
        return FALSE;
    return CompareCounted(prefix->Buffer, Chars(prefix), string->Buffer, Chars(prefix), caseInSensitive != FALSE) == 0
               ? TRUE
               : FALSE;
}

LONG RtlCompareString(PCANSI_STRING string1, PCANSI_STRING string2, BOOLEAN caseInSensitive)
{
    return CompareCounted(string1->Buffer, string1->Length, string2->Buffer, string2->Length, caseInSensitive != FALSE);
}

BOOLEAN RtlEqualString(PCANSI_STRING string1, PCANSI_STRING string2, BOOLEAN caseInSensitive)
{
    if (string1->Length != string2->Length)
        return FALSE;
    return RtlCompareString(string1, string2, caseInSensitive) == 0 ? TRUE : FALSE;
}

VOID RtlCopyUnicodeString(PUNICODE_STRING destination, PCUNICODE_STRING source)
{
    if (!source || !source->Buffer) {
        destination->Length = 0;
        return;
    }
    USHORT bytes = source->Length < destination->MaximumLength ? source->Length : destination->MaximumLength;
    bytes &= static_cast<USHORT>(~1u);
    std::memmove(destination->Buffer, source->Buffer, bytes);
    destination->Length = bytes;
    if (bytes + sizeof(WCHAR) <= destination->MaximumLength)
        destination->Buffer[bytes / sizeof(WCHAR)] = 0;
}

NTSTATUS RtlAppendUnicodeStringToString(PUNICODE_STRING destination, PCUNICODE_STRING source)
{
    if (!source->Length)
        return STATUS_SUCCESS;
    size_t total = size_t(destination->Length) + source->Length;
    if (total > destination->MaximumLength)
        return STATUS_BUFFER_TOO_SMALL;
    std::memmove(reinterpret_cast<PUCHAR>(destination->Buffer) + destination->Length, source->Buffer, source->Length);
    destination->Length = static_cast<USHORT>(total);
    if (total + sizeof(WCHAR) <= destination->MaximumLength)
        destination->Buffer[total / sizeof(WCHAR)] = 0;
    return STATUS_SUCCESS;
}

NTSTATUS RtlAppendUnicodeToString(PUNICODE_STRING destination, PCWSTR source)
{
    if (!source)
        return STATUS_SUCCESS;
    UNICODE_STRING s;
    RtlInitUnicodeString(&s, source);
    return RtlAppendUnicodeStringToString(destination, &s);
}

BOOLEAN RtlCreateUnicodeString(PUNICODE_STRING destination, PCWSTR source)
{
    size_t bytes = kx::WideLength(source) * sizeof(WCHAR);
    if (bytes + sizeof(WCHAR) > kMaxBytes)
        return FALSE;
    PWSTR buffer = AllocateWide(bytes + sizeof(WCHAR));
    if (!buffer)
        return FALSE;
    std::memcpy(buffer, source, bytes + sizeof(WCHAR));
    destination->Buffer = buffer;
    destination->Length = static_cast<USHORT>(bytes);
    destination->MaximumLength = static_cast<USHORT>(bytes + sizeof(WCHAR));
    return TRUE;
}

NTSTATUS RtlDuplicateUnicodeString(ULONG flags, PCUNICODE_STRING source, PUNICODE_STRING destination)
{
    if (!source || !destination || (source->Length & 1))
        return STATUS_INVALID_PARAMETER;
    if (source->Length + sizeof(WCHAR) > kMaxBytes)
        return STATUS_INVALID_PARAMETER;
    PWSTR buffer = AllocateWide(source->Length + sizeof(WCHAR));
    if (!buffer)
        return STATUS_NO_MEMORY;
    std::memcpy(buffer, source->Buffer, source->Length);
    buffer[source->Length / sizeof(WCHAR)] = 0;
    destination->Buffer = buffer;
    destination->Length = source->Length;
    destination->MaximumLength = static_cast<USHORT>(source->Length + sizeof(WCHAR));
    return STATUS_SUCCESS;
}

VOID RtlFreeUnicodeString(PUNICODE_STRING unicodeString)
{
    if (unicodeString->Buffer)
        ExFreePoolWithTag(unicodeString->Buffer, kStringTag);
    unicodeString->Buffer = nullptr;
    unicodeString->Length = unicodeString->MaximumLength = 0;
}

VOID RtlFreeAnsiString(PANSI_STRING ansiString)
{
    if (ansiString->Buffer)
        ExFreePoolWithTag(ansiString->Buffer, kStringTag);
    ansiString->Buffer = nullptr;
    ansiString->Length = ansiString->MaximumLength = 0;
}

NTSTATUS RtlUnicodeStringToAnsiString(PANSI_STRING destination, PCUNICODE_STRING source,
                                      BOOLEAN allocateDestinationString)
{
    size_t chars = Chars(source);
    if (allocateDestinationString) {
        if (chars + 1 > kMaxBytes)
            return STATUS_INVALID_PARAMETER_2;
        auto* buffer = static_cast<PCHAR>(ExAllocatePoolWithTag(PagedPool, chars + 1, kStringTag));
        if (!buffer)
            return STATUS_NO_MEMORY;
        destination->Buffer = buffer;
        destination->MaximumLength = static_cast<USHORT>(chars + 1);
    }
    NTSTATUS status = STATUS_SUCCESS;
    size_t room = destination->MaximumLength;
    if (chars + 1 > room) {
        status = STATUS_BUFFER_OVERFLOW;
        chars = room ? room - 1 : 0;
    }
    for (size_t i = 0; i < chars; ++i) {
        WCHAR c = source->Buffer[i];
        destination->Buffer[i] = c < 0x100 ? static_cast<CHAR>(c) : '?';
    }
    if (room)
        destination->Buffer[chars] = 0;
    destination->Length = static_cast<USHORT>(chars);
    return status;
}

NTSTATUS RtlAnsiStringToUnicodeString(PUNICODE_STRING destination, PCANSI_STRING source,
                                      BOOLEAN allocateDestinationString)
{
    size_t bytes = size_t(source->Length) * sizeof(WCHAR);
    if (bytes + sizeof(WCHAR) > kMaxBytes)
        return STATUS_INVALID_PARAMETER_2;
    if (allocateDestinationString) {
        PWSTR buffer = AllocateWide(bytes + sizeof(WCHAR));
        if (!buffer)
            return STATUS_NO_MEMORY;
        destination->Buffer = buffer;
        destination->MaximumLength = static_cast<USHORT>(bytes + sizeof(WCHAR));
    } else if (bytes > destination->MaximumLength) {
        return STATUS_BUFFER_OVERFLOW;
    }
    for (size_t i = 0; i < source->Length; ++i)
        destination->Buffer[i] = static_cast<WCHAR>(static_cast<UCHAR>(source->Buffer[i]));
    destination->Length = static_cast<USHORT>(bytes);
    if (bytes + sizeof(WCHAR) <= destination->MaximumLength)
        destination->Buffer[source->Length] = 0;
    return STATUS_SUCCESS;
}

NTSTATUS RtlIntegerToUnicodeString(ULONG value, ULONG base, PUNICODE_STRING string)
{
    if (base == 0)
        base = 10;
    if (base != 2 && base != 8 && base != 10 && base != 16)
        return STATUS_INVALID_PARAMETER;
    WCHAR digits[33];
    int n = 0;
    do {
        ULONG d = value % base;
        digits[n++] = static_cast<WCHAR>(d < 10 ? u'0' + d : u'A' + d - 10);
        value /= base;
    } while (value);
    size_t bytes = size_t(n) * sizeof(WCHAR);
    if (bytes + sizeof(WCHAR) > string->MaximumLength)
        return STATUS_BUFFER_OVERFLOW;
    for (int i = 0; i < n; ++i)
        string->Buffer[i] = digits[n - 1 - i];
    string->Buffer[n] = 0;
    string->Length = static_cast<USHORT>(bytes);
    return STATUS_SUCCESS;
}

NTSTATUS RtlUnicodeStringToInteger(PCUNICODE_STRING string, ULONG base, PULONG value)
{
    size_t n = Chars(string);
    size_t i = 0;
    while (i < n && (string->Buffer[i] == u' ' || string->Buffer[i] == u'\t'))
        ++i;
    bool negative = false;
    if (i < n && (string->Buffer[i] == u'-' || string->Buffer[i] == u'+'))
        negative = string->Buffer[i++] == u'-';
    if (base == 0) {
        base = 10;
        if (i + 1 < n && string->Buffer[i] == u'0') {
            WCHAR p = string->Buffer[i + 1];
            if (p == u'x' || p == u'X') base = 16;
            else if (p == u'o' || p == u'O') base = 8;
            else if (p == u'b' || p == u'B') base = 2;
            if (base != 10)
                i += 2;
        }
    } else if (base != 2 && base != 8 && base != 10 && base != 16) {
        return STATUS_INVALID_PARAMETER;
    }
    ULONG result = 0;
    for (; i < n; ++i) {
        WCHAR c = string->Buffer[i];
        ULONG d;
        if (c >= u'0' && c <= u'9') d = c - u'0';
        else if (c >= u'a' && c <= u'f') d = c - u'a' + 10;
        else if (c >= u'A' && c <= u'F') d = c - u'A' + 10;
        else break;
        if (d >= base)
            break;
        result = result * base + d;
    }
    *value = negative ? static_cast<ULONG>(0u - result) : result;
    return STATUS_SUCCESS;
}

NTSTATUS RtlStringFromGUID(REFGUID guid, PUNICODE_STRING guidString)
{
    constexpr size_t kChars = 38;
    PWSTR buffer = AllocateWide((kChars + 1) * sizeof(WCHAR));
    if (!buffer)
        return STATUS_NO_MEMORY;
    kx::FormatWide(buffer, kChars + 1, u"{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", guid.Data1, guid.Data2,
                   guid.Data3, guid.Data4[0], guid.Data4[1], guid.Data4[2], guid.Data4[3], guid.Data4[4],
                   guid.Data4[5], guid.Data4[6], guid.Data4[7]);
    guidString->Buffer = buffer;
    guidString->Length = kChars * sizeof(WCHAR);
    guidString->MaximumLength = (kChars + 1) * sizeof(WCHAR);
    return STATUS_SUCCESS;
}

NTSTATUS RtlGUIDFromString(PCUNICODE_STRING guidString, GUID* guid)
{
    static const char kShape[] = "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}";
    if (Chars(guidString) != 38)
        return STATUS_INVALID_PARAMETER;
    UCHAR nibbles[32];
    int k = 0;
    for (size_t i = 0; i < 38; ++i) {
        WCHAR c = guidString->Buffer[i];
        if (kShape[i] != 'X') {
            if (c != static_cast<WCHAR>(kShape[i]))
                return STATUS_INVALID_PARAMETER;
            continue;
        }
        int d;
        if (c >= u'0' && c <= u'9') d = c - u'0';
        else if (c >= u'a' && c <= u'f') d = c - u'a' + 10;
        else if (c >= u'A' && c <= u'F') d = c - u'A' + 10;
        else return STATUS_INVALID_PARAMETER;
        nibbles[k++] = static_cast<UCHAR>(d);
    }
    auto take = [&](int from, int count) {
        ULONG v = 0;
        for (int i = 0; i < count; ++i)
            v = (v << 4) | nibbles[from + i];
        return v;
    };
    guid->Data1 = take(0, 8);
    guid->Data2 = static_cast<USHORT>(take(8, 4));
    guid->Data3 = static_cast<USHORT>(take(12, 4));
    for (int i = 0; i < 8; ++i)
        guid->Data4[i] = static_cast<UCHAR>(take(16 + 2 * i, 2));
    return STATUS_SUCCESS;
}

WCHAR RtlUpcaseUnicodeChar(WCHAR sourceCharacter) { return kx::WideToUpper(sourceCharacter); }
