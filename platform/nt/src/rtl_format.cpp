// Bounded string formatting and copying over the base library's engine.
#include "nt/rtl.h"

#include "base/wformat.h"
#include "base/wstring.h"

namespace {

bool CapacityOk(SIZE_T cch) { return cch != 0 && cch <= NTSTRSAFE_MAX_CCH; }

NTSTATUS FromResult(int r) { return r < 0 ? STATUS_BUFFER_OVERFLOW : STATUS_SUCCESS; }

template <typename Char>
NTSTATUS Copy(Char* dest, SIZE_T cch, const Char* src, bool append)
{
    if (!CapacityOk(cch) || !dest)
        return STATUS_INVALID_PARAMETER;
    SIZE_T at = 0;
    if (append) {
        while (at < cch && dest[at])
            ++at;
        if (at == cch)
            return STATUS_INVALID_PARAMETER;
    }
    if (!src) {
        dest[at] = 0;
        return STATUS_SUCCESS;
    }
    SIZE_T i = 0;
    while (src[i] && at + i + 1 < cch) {
        dest[at + i] = src[i];
        ++i;
    }
    dest[at + i] = 0;
    return src[i] ? STATUS_BUFFER_OVERFLOW : STATUS_SUCCESS;
}

}  // namespace

NTSTATUS RtlStringCchVPrintfW(PWSTR dest, SIZE_T cchDest, PCWSTR format, va_list args)
{
    if (!CapacityOk(cchDest) || !dest)
        return STATUS_INVALID_PARAMETER;
    return FromResult(kx::FormatWideV(dest, cchDest, format, args));
}

NTSTATUS RtlStringCchVPrintfA(PSTR dest, SIZE_T cchDest, PCSTR format, va_list args)
{
    if (!CapacityOk(cchDest) || !dest)
        return STATUS_INVALID_PARAMETER;
    return FromResult(kx::FormatNarrowV(dest, cchDest, format, args));
}

NTSTATUS RtlStringCchPrintfW(PWSTR dest, SIZE_T cchDest, PCWSTR format, ...)
{
    va_list args;
    va_start(args, format);
    NTSTATUS status = RtlStringCchVPrintfW(dest, cchDest, format, args);
    va_end(args);
    return status;
}

NTSTATUS RtlStringCbPrintfW(PWSTR dest, SIZE_T cbDest, PCWSTR format, ...)
{
    va_list args;
    va_start(args, format);
    NTSTATUS status = RtlStringCchVPrintfW(dest, cbDest / sizeof(WCHAR), format, args);
    va_end(args);
    return status;
}

NTSTATUS RtlStringCchPrintfA(PSTR dest, SIZE_T cchDest, PCSTR format, ...)
{
    va_list args;
    va_start(args, format);
    NTSTATUS status = RtlStringCchVPrintfA(dest, cchDest, format, args);
    va_end(args);
    return status;
}

NTSTATUS RtlStringCbPrintfA(PSTR dest, SIZE_T cbDest, PCSTR format, ...)
{
    va_list args;
    va_start(args, format);
    NTSTATUS status = RtlStringCchVPrintfA(dest, cbDest, format, args);
    va_end(args);
    return status;
}

NTSTATUS RtlStringCchCopyW(PWSTR dest, SIZE_T cchDest, PCWSTR src) { return Copy(dest, cchDest, src, false); }
NTSTATUS RtlStringCbCopyW(PWSTR dest, SIZE_T cbDest, PCWSTR src) { return Copy(dest, cbDest / sizeof(WCHAR), src, false); }
NTSTATUS RtlStringCchCopyA(PSTR dest, SIZE_T cchDest, PCSTR src) { return Copy(dest, cchDest, src, false); }
NTSTATUS RtlStringCchCatW(PWSTR dest, SIZE_T cchDest, PCWSTR src) { return Copy(dest, cchDest, src, true); }
NTSTATUS RtlStringCbCatW(PWSTR dest, SIZE_T cbDest, PCWSTR src) { return Copy(dest, cbDest / sizeof(WCHAR), src, true); }

NTSTATUS RtlStringCchLengthW(PCWSTR psz, SIZE_T cchMax, PSIZE_T pcchLength)
{
    if (!psz || !CapacityOk(cchMax)) {
        if (pcchLength)
            *pcchLength = 0;
        return STATUS_INVALID_PARAMETER;
    }
    SIZE_T n = kx::WideLengthBounded(psz, cchMax);
    if (n == cchMax) {
        if (pcchLength)
            *pcchLength = 0;
        return STATUS_INVALID_PARAMETER;
    }
    if (pcchLength)
        *pcchLength = n;
    return STATUS_SUCCESS;
}

NTSTATUS RtlStringCbLengthW(PCWSTR psz, SIZE_T cbMax, PSIZE_T pcbLength)
{
    SIZE_T cch = 0;
    NTSTATUS status = RtlStringCchLengthW(psz, cbMax / sizeof(WCHAR), &cch);
    if (pcbLength)
        *pcbLength = cch * sizeof(WCHAR);
    return status;
}

int _snwprintf(PWSTR buffer, SIZE_T count, PCWSTR format, ...)
{
    va_list args;
    va_start(args, format);
    int r = kx::FormatWideV(buffer, count, format, args);
    va_end(args);
    return r;
}

int _snprintf(PSTR buffer, SIZE_T count, PCSTR format, ...)
{
    va_list args;
    va_start(args, format);
    int r = kx::FormatNarrowV(buffer, count, format, args);
    va_end(args);
    return r;
}
