#include "markup/ValueParsers.h"

#include "base/wstring.h"

#include <limits>

LONG SaturateToLong(long long value)
{
    constexpr long long kMax = std::numeric_limits<LONG>::max();
    constexpr long long kMin = std::numeric_limits<LONG>::min();
    return static_cast<LONG>(value > kMax ? kMax : value < kMin ? kMin : value);
}

LONG ReadDecimal(const WCHAR* text, const WCHAR** end)
{
    if (!text) {
        if (end)
            *end = text;
        return 0;
    }
    return SaturateToLong(kx::WideToInteger(text, end, 10));
}

namespace {

struct NamedColor {
    const WCHAR* name;
    ULONG argb;
};
constexpr NamedColor kColorNames[] = {
    {u"White", 0xFFFFFFFF},  {u"Black", 0xFF000000},   {u"Red", 0xFFFF0000},    {u"Green", 0xFF008000},
    {u"Blue", 0xFF0000FF},   {u"Yellow", 0xFFFFFF00},  {u"Cyan", 0xFF00FFFF},   {u"Gray", 0xFF808080},
    {u"Silver", 0xFFC0C0C0}, {u"Purple", 0xFF800080},  {u"Maroon", 0xFF800000}, {u"Fuchsia", 0xFFFF00FF},
    {u"Lime", 0xFF00FF00},   {u"Olive", 0xFF808000},   {u"Navy", 0xFF000080},   {u"Teal", 0xFF008080},
    {u"LightGray", 0xFFD3D3D3},
};

constexpr ULONG kOpaqueWhite = 0xFFFFFFFF;

// The hexadecimal number at the start of `count` characters, ending at the
// first character that is not a hexadecimal digit.
ULONG ReadHexPrefix(const WCHAR* text, size_t count)
{
    ULONG value = 0;
    for (size_t i = 0; i < count; ++i) {
        WCHAR c = text[i];
        int digit = c >= u'0' && c <= u'9'   ? c - u'0'
                    : c >= u'a' && c <= u'f' ? c - u'a' + 10
                    : c >= u'A' && c <= u'F' ? c - u'A' + 10
                                             : -1;
        if (digit < 0)
            break;
        value = value << 4 | static_cast<ULONG>(digit);
    }
    return value;
}

}  // namespace

ULONG ParseColor(const WCHAR* text)
{
    if (!text || !*text)
        return kOpaqueWhite;
    size_t length = kx::WideLength(text);
    if (text[0] == u'#') {
        if (length == 9)
            return ReadHexPrefix(text + 1, 2) << 24 | (ReadHexPrefix(text + 3, 6) & 0xFFFFFF);
        if (length == 7)
            return 0xFF000000u | (ReadHexPrefix(text + 1, 6) & 0xFFFFFF);
        return kOpaqueWhite;
    }
    for (const NamedColor& color : kColorNames) {
        if (kx::WideCompare(text, color.name) == 0)
            return color.argb;
    }
    return kOpaqueWhite;
}

IntPair ParseIntPair(const WCHAR* text)
{
    IntPair pair{0, 0};
    if (!text)
        return pair;
    const WCHAR* comma = kx::WideFindChar(text, u',');
    if (comma) {
        pair.first = ReadDecimal(text);
        pair.second = ReadDecimal(comma + 1);
    } else {
        pair.second = ReadDecimal(text);
    }
    return pair;
}

IntQuad ParseIntQuad(const WCHAR* text)
{
    IntQuad quad{{0, 0, 0, 0}};
    if (!text)
        return quad;
    const WCHAR* rest = text;
    for (int k = 0; k < 3; ++k) {
        const WCHAR* comma = kx::WideFindChar(rest, u',');
        if (!comma)
            break;
        quad.values[k] = ReadDecimal(rest);
        rest = comma + 1;
    }
    quad.values[3] = ReadDecimal(rest);
    return quad;
}

std::vector<std::u16string> SplitString(const std::u16string& text, const std::u16string& delimiters)
{
    if (text.empty())
        return {std::u16string()};
    std::vector<std::u16string> pieces;
    size_t at = 0;
    for (;;) {
        size_t next = text.find_first_of(delimiters, at);
        if (next != at)
            pieces.push_back(text.substr(at, next == std::u16string::npos ? std::u16string::npos : next - at));
        if (next == std::u16string::npos)
            break;
        at = text.find_first_not_of(delimiters, next);
        if (at == std::u16string::npos)
            break;
    }
    return pieces;
}

namespace {

WCHAR UpperAscii(WCHAR c) { return c >= u'a' && c <= u'z' ? static_cast<WCHAR>(c - 32) : c; }

}  // namespace

void MakeUpperAscii(WCHAR* text)
{
    for (WCHAR* p = text; p && *p; ++p)
        *p = UpperAscii(*p);
}

void MakeUpperAscii(std::u16string& text)
{
    for (WCHAR& c : text)
        c = UpperAscii(c);
}
