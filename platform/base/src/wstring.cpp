#include "base/wstring.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace kx {

size_t WideLength(const WCHAR* s)
{
    size_t n = 0;
    while (s[n])
        ++n;
    return n;
}

size_t WideLengthBounded(const WCHAR* s, size_t maxChars)
{
    size_t n = 0;
    while (n < maxChars && s[n])
        ++n;
    return n;
}

bool WideCopy(WCHAR* dst, size_t capacity, const WCHAR* src)
{
    if (capacity == 0)
        return false;
    size_t i = 0;
    for (; src[i]; ++i) {
        if (i + 1 >= capacity) {
            dst[i] = 0;
            return false;
        }
        dst[i] = src[i];
    }
    dst[i] = 0;
    return true;
}

bool WideAppend(WCHAR* dst, size_t capacity, const WCHAR* src)
{
    size_t used = WideLengthBounded(dst, capacity);
    if (used >= capacity)
        return false;
    return WideCopy(dst + used, capacity - used, src);
}

WCHAR WideToUpper(WCHAR c)
{
    if (c >= u'a' && c <= u'z')
        return static_cast<WCHAR>(c - 32);
    // Latin-1 lower-case letters, except the division sign and y-diaeresis.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
        return static_cast<WCHAR>(c - 32);
    return c;
}

WCHAR WideToLower(WCHAR c)
{
    if (c >= u'A' && c <= u'Z')
        return static_cast<WCHAR>(c + 32);
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
        return static_cast<WCHAR>(c + 32);
    return c;
}

namespace {

template <typename Fold>
int CompareUpTo(const WCHAR* a, const WCHAR* b, size_t n, Fold fold)
{
    for (size_t i = 0; i < n; ++i) {
        WCHAR ca = fold(a[i]);
        WCHAR cb = fold(b[i]);
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (ca == 0)
            return 0;
    }
    return 0;
}

WCHAR Same(WCHAR c) { return c; }

}  // namespace

int WideCompare(const WCHAR* a, const WCHAR* b) { return CompareUpTo(a, b, SIZE_MAX, Same); }
int WideCompareN(const WCHAR* a, const WCHAR* b, size_t n) { return CompareUpTo(a, b, n, Same); }
int WideCompareInsensitive(const WCHAR* a, const WCHAR* b) { return CompareUpTo(a, b, SIZE_MAX, WideToUpper); }
int WideCompareInsensitiveN(const WCHAR* a, const WCHAR* b, size_t n) { return CompareUpTo(a, b, n, WideToUpper); }

const WCHAR* WideFind(const WCHAR* haystack, const WCHAR* needle)
{
    size_t n = WideLength(needle);
    if (n == 0)
        return haystack;
    for (const WCHAR* p = haystack; *p; ++p)
        if (WideCompareN(p, needle, n) == 0)
            return p;
    return nullptr;
}

const WCHAR* WideFindChar(const WCHAR* s, WCHAR c)
{
    for (;; ++s) {
        if (*s == c)
            return s;
        if (*s == 0)
            return nullptr;
    }
}

const WCHAR* WideFindLastChar(const WCHAR* s, WCHAR c)
{
    const WCHAR* found = nullptr;
    for (;; ++s) {
        if (*s == c)
            found = s;
        if (*s == 0)
            return found;
    }
}

namespace {

bool IsSpace(WCHAR c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

int DigitValue(WCHAR c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'z')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'Z')
        return c - u'A' + 10;
    return 99;
}

// Parses the magnitude; returns false when nothing was consumed.
bool ParseMagnitude(const WCHAR*& p, int base, unsigned long long& value, bool& overflow)
{
    if (base == 0) {
        if (p[0] == u'0' && (p[1] == u'x' || p[1] == u'X') && DigitValue(p[2]) < 16) {
            base = 16;
            p += 2;
        } else if (p[0] == u'0') {
            base = 8;
        } else {
            base = 10;
        }
    } else if (base == 16 && p[0] == u'0' && (p[1] == u'x' || p[1] == u'X') && DigitValue(p[2]) < 16) {
        p += 2;
    }
    if (base < 2 || base > 36)
        return false;
    value = 0;
    overflow = false;
    const WCHAR* start = p;
    for (int d; (d = DigitValue(*p)) < base; ++p) {
        if (value > (ULLONG_MAX - static_cast<unsigned>(d)) / static_cast<unsigned>(base))
            overflow = true;
        else
            value = value * static_cast<unsigned>(base) + static_cast<unsigned>(d);
    }
    return p != start;
}

}  // namespace

long long WideToInteger(const WCHAR* s, const WCHAR** end, int base)
{
    const WCHAR* p = s;
    while (IsSpace(*p))
        ++p;
    bool negative = false;
    if (*p == u'+' || *p == u'-')
        negative = *p++ == u'-';
    unsigned long long magnitude = 0;
    bool overflow = false;
    if (!ParseMagnitude(p, base, magnitude, overflow)) {
        if (end)
            *end = s;
        return 0;
    }
    if (end)
        *end = p;
    if (negative) {
        if (overflow || magnitude > static_cast<unsigned long long>(LLONG_MAX) + 1)
            return LLONG_MIN;
        return magnitude == static_cast<unsigned long long>(LLONG_MAX) + 1 ? LLONG_MIN
                                                                           : -static_cast<long long>(magnitude);
    }
    if (overflow || magnitude > static_cast<unsigned long long>(LLONG_MAX))
        return LLONG_MAX;
    return static_cast<long long>(magnitude);
}

unsigned long long WideToUnsigned(const WCHAR* s, const WCHAR** end, int base)
{
    const WCHAR* p = s;
    while (IsSpace(*p))
        ++p;
    bool negative = false;
    if (*p == u'+' || *p == u'-')
        negative = *p++ == u'-';
    unsigned long long magnitude = 0;
    bool overflow = false;
    if (!ParseMagnitude(p, base, magnitude, overflow)) {
        if (end)
            *end = s;
        return 0;
    }
    if (end)
        *end = p;
    if (overflow)
        return ULLONG_MAX;
    return negative ? 0 - magnitude : magnitude;
}

double WideToDouble(const WCHAR* s, const WCHAR** end)
{
    // Only ASCII can be part of a number: narrow the candidate span.
    const WCHAR* p = s;
    while (IsSpace(*p))
        ++p;
    char buffer[128];
    size_t n = 0;
    while (n + 1 < sizeof(buffer) && p[n] && p[n] < 0x80 &&
           (DigitValue(p[n]) < 10 || p[n] == u'.' || p[n] == u'+' || p[n] == u'-' || p[n] == u'e' || p[n] == u'E')) {
        buffer[n] = static_cast<char>(p[n]);
        ++n;
    }
    buffer[n] = 0;
    char* stop = nullptr;
    double value = std::strtod(buffer, &stop);
    if (end)
        *end = stop == buffer ? s : p + (stop - buffer);
    return value;
}

namespace {

constexpr char32_t kInvalid = 0xFFFFFFFF;

// Decodes the code point at s[i], advancing i; kInvalid for a bad sequence
// (i then advances by one byte).
char32_t DecodeUtf8(const char* s, size_t n, size_t& i)
{
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (len == 1) {
        ++i;
        return c;
    }
    if (len == 0 || i + len > n) {
        ++i;
        return kInvalid;
    }
    char32_t v = c & (0x7F >> len);
    for (size_t k = 1; k < len; ++k) {
        unsigned char cc = static_cast<unsigned char>(s[i + k]);
        if ((cc >> 6) != 0x2) {
            ++i;
            return kInvalid;
        }
        v = (v << 6) | (cc & 0x3F);
    }
    static constexpr char32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
    if (v < minimum[len] || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) {
        ++i;
        return kInvalid;
    }
    i += len;
    return v;
}

// Writes one code point as UTF-16; returns the units written (0: no room).
size_t PutUtf16(char32_t cp, WCHAR* out, size_t room)
{
    if (cp >= 0x10000) {
        if (room < 2)
            return 0;
        cp -= 0x10000;
        out[0] = static_cast<WCHAR>(0xD800 + (cp >> 10));
        out[1] = static_cast<WCHAR>(0xDC00 + (cp & 0x3FF));
        return 2;
    }
    if (room < 1)
        return 0;
    out[0] = static_cast<WCHAR>(cp);
    return 1;
}

}  // namespace

long Utf8ToWideBounded(const char* s, size_t n, WCHAR* out, size_t capacity)
{
    size_t used = 0;
    for (size_t i = 0; i < n;) {
        char32_t cp = DecodeUtf8(s, n, i);
        if (cp == kInvalid)
            return -1;
        size_t put = PutUtf16(cp, out + used, capacity - used);
        if (put == 0)
            return -1;
        used += put;
    }
    return static_cast<long>(used);
}

std::u16string Utf8ToWide(const std::string& s)
{
    std::u16string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        char32_t cp = DecodeUtf8(s.data(), s.size(), i);
        WCHAR units[2];
        size_t put = PutUtf16(cp == kInvalid ? 0xFFFD : cp, units, 2);
        out.append(units, put);
    }
    return out;
}

namespace {

void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::string WideRangeToUtf8(const WCHAR* s, size_t n)
{
    std::string out;
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        char32_t c = s[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        AppendUtf8(out, c);
    }
    return out;
}

}  // namespace

std::string WideToUtf8(const WCHAR* s) { return s ? WideRangeToUtf8(s, WideLength(s)) : std::string(); }
std::string WideToUtf8(const std::u16string& s) { return WideRangeToUtf8(s.data(), s.size()); }

}  // namespace kx
