#include "base/wformat.h"

#include "base/wstring.h"

#include <cstdio>
#include <cstring>
#include <type_traits>

namespace kx {
namespace {

// Layout of a counted string (UNICODE_STRING / ANSI_STRING) for %wZ and %Z.
struct CountedString {
    USHORT Length;
    USHORT MaximumLength;
    void* Buffer;
};

template <typename Char>
class Output {
public:
    Output(Char* dst, size_t capacity) : m_dst(dst), m_capacity(capacity) {}

    void Put(WCHAR c)
    {
        if (m_used + 1 < m_capacity)
            m_dst[m_used] = static_cast<Char>(c);
        else
            m_overflow = true;
        ++m_used;
    }
    void Repeat(WCHAR c, int count)
    {
        for (int i = 0; i < count; ++i)
            Put(c);
    }
    int Finish()
    {
        if (m_capacity == 0)
            return -1;
        size_t end = m_used < m_capacity ? m_used : m_capacity - 1;
        m_dst[end] = 0;
        return m_overflow ? -1 : static_cast<int>(m_used);
    }

private:
    Char* m_dst;
    size_t m_capacity;
    size_t m_used = 0;
    bool m_overflow = false;
};

struct Conversion {
    bool left = false;
    bool plus = false;
    bool space = false;
    bool zero = false;
    bool alt = false;
    int width = 0;
    int precision = -1;
    enum Length { None, Char_, Short, Long, LongLong, Size, LongDouble, Wide } length = None;
};

template <typename Char>
void PutPadded(Output<Char>& out, const Conversion& conversion, size_t length, auto&& emit)
{
    int pad = conversion.width > static_cast<int>(length) ? conversion.width - static_cast<int>(length) : 0;
    if (!conversion.left)
        out.Repeat(u' ', pad);
    emit();
    if (conversion.left)
        out.Repeat(u' ', pad);
}

template <typename Char, typename Src>
void PutString(Output<Char>& out, const Conversion& conversion, const Src* s, size_t knownLength, bool counted)
{
    static constexpr char null[] = "(null)";
    if (!s) {
        PutPadded(out, conversion, 6, [&] {
            for (const char* p = null; *p; ++p)
                out.Put(static_cast<WCHAR>(*p));
        });
        return;
    }
    size_t n = 0;
    if (counted) {
        n = knownLength;
    } else {
        size_t limit = conversion.precision >= 0 ? static_cast<size_t>(conversion.precision) : SIZE_MAX;
        while (n < limit && s[n])
            ++n;
    }
    if (counted && conversion.precision >= 0 && static_cast<size_t>(conversion.precision) < n)
        n = static_cast<size_t>(conversion.precision);
    PutPadded(out, conversion, n, [&] {
        for (size_t i = 0; i < n; ++i)
            out.Put(static_cast<WCHAR>(static_cast<std::make_unsigned_t<Src>>(s[i])));
    });
}

// Renders one numeric conversion through the C library into a narrow buffer.
template <typename T>
int RenderNumber(char* buf, size_t size, const Conversion& conversion, const char* lengthMod, char conv, T value)
{
    char fmt[32];
    char* f = fmt;
    *f++ = '%';
    if (conversion.left) *f++ = '-';
    if (conversion.plus) *f++ = '+';
    if (conversion.space) *f++ = ' ';
    if (conversion.zero) *f++ = '0';
    if (conversion.alt) *f++ = '#';
    *f = 0;
    char tail[24];
    if (conversion.precision >= 0)
        std::snprintf(tail, sizeof(tail), "%d.%d%s%c", conversion.width, conversion.precision, lengthMod, conv);
    else
        std::snprintf(tail, sizeof(tail), "%d%s%c", conversion.width, lengthMod, conv);
    std::strncat(fmt, tail, sizeof(fmt) - std::strlen(fmt) - 1);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    return std::snprintf(buf, size, fmt, value);
#pragma GCC diagnostic pop
}

template <typename Char>
void PutNarrowBuffer(Output<Char>& out, const char* buf, int n)
{
    for (int i = 0; i < n; ++i)
        out.Put(static_cast<WCHAR>(static_cast<unsigned char>(buf[i])));
}

template <typename Char>
int FormatImpl(Char* dst, size_t capacity, const Char* format, va_list args)
{
    constexpr bool wideForm = sizeof(Char) == 2;
    Output<Char> out(dst, capacity);
    if (!format)
        return out.Finish();
    for (const Char* p = format; *p; ++p) {
        if (*p != '%') {
            out.Put(static_cast<WCHAR>(static_cast<std::make_unsigned_t<Char>>(*p)));
            continue;
        }
        ++p;
        if (*p == '%') {
            out.Put(u'%');
            continue;
        }
        Conversion conversion;
        for (;; ++p) {
            if (*p == '-') conversion.left = true;
            else if (*p == '+') conversion.plus = true;
            else if (*p == ' ') conversion.space = true;
            else if (*p == '0') conversion.zero = true;
            else if (*p == '#') conversion.alt = true;
            else break;
        }
        if (*p == '*') {
            conversion.width = va_arg(args, int);
            if (conversion.width < 0) {
                conversion.left = true;
                conversion.width = -conversion.width;
            }
            ++p;
        } else {
            while (*p >= '0' && *p <= '9')
                conversion.width = conversion.width * 10 + (*p++ - '0');
        }
        if (*p == '.') {
            ++p;
            conversion.precision = 0;
            if (*p == '*') {
                conversion.precision = va_arg(args, int);
                ++p;
            } else {
                while (*p >= '0' && *p <= '9')
                    conversion.precision = conversion.precision * 10 + (*p++ - '0');
            }
        }
        if (conversion.width > 4096)
            conversion.width = 4096;
        if (conversion.precision > 4096)
            conversion.precision = 4096;
        switch (*p) {
        case 'h':
            ++p;
            if (*p == 'h') {
                ++p;
                conversion.length = Conversion::Char_;
            } else {
                conversion.length = Conversion::Short;
            }
            break;
        case 'l':
            ++p;
            if (*p == 'l') {
                ++p;
                conversion.length = Conversion::LongLong;
            } else {
                conversion.length = Conversion::Long;
            }
            break;
        case 'w': ++p; conversion.length = Conversion::Wide; break;
        case 'z': case 'j': case 't': ++p; conversion.length = Conversion::Size; break;
        case 'L': ++p; conversion.length = Conversion::LongDouble; break;
        case 'I':
            if (p[1] == '6' && p[2] == '4') {
                p += 3;
                conversion.length = Conversion::LongLong;
            } else if (p[1] == '3' && p[2] == '2') {
                p += 3;
                conversion.length = Conversion::None;
            } else {
                ++p;
                conversion.length = Conversion::Size;
            }
            break;
        default: break;
        }
        char conv = static_cast<char>(*p);
        if (*p == 0)
            break;
        char buf[512];
        int n = 0;
        switch (conv) {
        case 'd':
        case 'i': {
            long long v;
            switch (conversion.length) {
            case Conversion::Char_: v = static_cast<signed char>(va_arg(args, int)); break;
            case Conversion::Short: v = static_cast<short>(va_arg(args, int)); break;
            case Conversion::LongLong: case Conversion::Size: v = va_arg(args, long long); break;
            default: v = va_arg(args, int); break;  // LONG is 32-bit here
            }
            n = RenderNumber(buf, sizeof(buf), conversion, "ll", 'd', v);
            PutNarrowBuffer(out, buf, n < static_cast<int>(sizeof(buf)) ? n : static_cast<int>(sizeof(buf)) - 1);
            break;
        }
        case 'u': case 'x': case 'X': case 'o': {
            unsigned long long v;
            switch (conversion.length) {
            case Conversion::Char_: v = static_cast<unsigned char>(va_arg(args, unsigned)); break;
            case Conversion::Short: v = static_cast<unsigned short>(va_arg(args, unsigned)); break;
            case Conversion::LongLong: case Conversion::Size: v = va_arg(args, unsigned long long); break;
            default: v = va_arg(args, unsigned); break;
            }
            n = RenderNumber(buf, sizeof(buf), conversion, "ll", conv, v);
            PutNarrowBuffer(out, buf, n < static_cast<int>(sizeof(buf)) ? n : static_cast<int>(sizeof(buf)) - 1);
            break;
        }
        case 'p': {
            void* v = va_arg(args, void*);
            Conversion hex = conversion;
            hex.zero = true;
            hex.alt = false;
            if (hex.width < 16)
                hex.width = 16;
            hex.precision = -1;
            n = RenderNumber(buf, sizeof(buf), hex, "ll", 'X', static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(v)));
            PutNarrowBuffer(out, buf, n < static_cast<int>(sizeof(buf)) ? n : static_cast<int>(sizeof(buf)) - 1);
            break;
        }
        case 'f': case 'F': case 'e': case 'E': case 'g': case 'G': case 'a': case 'A': {
            double v = conversion.length == Conversion::LongDouble ? static_cast<double>(va_arg(args, long double)) : va_arg(args, double);
            n = RenderNumber(buf, sizeof(buf), conversion, "", conv, v);
            PutNarrowBuffer(out, buf, n < static_cast<int>(sizeof(buf)) ? n : static_cast<int>(sizeof(buf)) - 1);
            break;
        }
        case 'c': case 'C': {
            bool wideChar = conversion.length == Conversion::Long || conversion.length == Conversion::Wide ||
                            (conversion.length != Conversion::Short && ((conv == 'c') == wideForm));
            int c = va_arg(args, int);
            WCHAR w = wideChar ? static_cast<WCHAR>(c) : static_cast<WCHAR>(static_cast<unsigned char>(c));
            PutPadded(out, conversion, 1, [&] { out.Put(w); });
            break;
        }
        case 's': case 'S': {
            bool wideString = conversion.length == Conversion::Long || conversion.length == Conversion::Wide ||
                              (conversion.length != Conversion::Short && ((conv == 's') == wideForm));
            if (wideString)
                PutString(out, conversion, va_arg(args, const WCHAR*), 0, false);
            else
                PutString(out, conversion, va_arg(args, const char*), 0, false);
            break;
        }
        case 'Z': {
            const CountedString* cs = va_arg(args, const CountedString*);
            if (!cs || !cs->Buffer) {
                PutString(out, conversion, static_cast<const char*>(nullptr), 0, false);
            } else if (conversion.length == Conversion::Wide) {
                PutString(out, conversion, static_cast<const WCHAR*>(cs->Buffer), cs->Length / sizeof(WCHAR), true);
            } else {
                PutString(out, conversion, static_cast<const char*>(cs->Buffer), cs->Length, true);
            }
            break;
        }
        case 'n':
            // Writing through an argument is never honoured.
            (void)va_arg(args, void*);
            break;
        default:
            out.Put(u'%');
            out.Put(static_cast<WCHAR>(static_cast<std::make_unsigned_t<Char>>(*p)));
            break;
        }
    }
    return out.Finish();
}

}  // namespace

int FormatNarrowV(CHAR* dst, size_t capacity, const CHAR* format, va_list args)
{
    va_list copy;
    va_copy(copy, args);
    int n = FormatImpl(dst, capacity, format, copy);
    va_end(copy);
    return n;
}

int FormatNarrow(CHAR* dst, size_t capacity, const CHAR* format, ...)
{
    va_list args;
    va_start(args, format);
    int n = FormatImpl(dst, capacity, format, args);
    va_end(args);
    return n;
}

int FormatWideV(WCHAR* dst, size_t capacity, const WCHAR* format, va_list args)
{
    va_list copy;
    va_copy(copy, args);
    int n = FormatImpl(dst, capacity, format, copy);
    va_end(copy);
    return n;
}

int FormatWide(WCHAR* dst, size_t capacity, const WCHAR* format, ...)
{
    va_list args;
    va_start(args, format);
    int n = FormatImpl(dst, capacity, format, args);
    va_end(args);
    return n;
}

}  // namespace kx
