/*
 * Converts command-line text to the 32-bit words of property records and back. ParseValueWords
 * cuts a list at its commas and passes each piece to ParseValueWord, which checks the syntax, then
 * the range through ParseNumber, and then encodes by kind. FormatValueWord undoes the encoding for
 * display. No state is kept between calls.
 */
#include "ValueText.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kx::sim {

bool ParseNumber(const std::string& text, double low, double high, double* value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    *value = std::strtod(text.c_str(), &end);
    // strtod takes "inf" and "nan" as numbers, so isfinite has to turn them away. *value is
    // written even when the answer is false.
    return *end == 0 && std::isfinite(*value) && *value >= low && *value <= high;
}

namespace {

std::string Trimmed(double v)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.4f", v);
    std::string s = text;
    // The format guarantees a decimal point, so only fractional zeros go: "100.0000" ends as
    // "100", and -0.00001 goes through "-0.0000" to "-0" and then "0".
    while (!s.empty() && s.back() == '0')
        s.pop_back();
    if (!s.empty() && s.back() == '.')
        s.pop_back();
    return s == "-0" ? "0" : s;
}

std::string RangeText(double low, double high, ValueKind kind)
{
    const char* unit = kind == ValueKind::Decibel1616 ? " dB" : "";
    return Trimmed(low) + ".." + Trimmed(high) + unit;
}

}  // namespace

bool ParseValueWord(const std::string& text, ValueKind kind, double low, double high, ULONG* word,
                    std::string* why)
{
    double v = 0;
    char* end = nullptr;
    // This first strtod only tests the syntax, so that "abc" and an out-of-range number get
    // different messages.
    if (text.empty() || (std::strtod(text.c_str(), &end), *end != 0)) {
        *why = "'" + text + "' is not a number";
        return false;
    }
    if (!ParseNumber(text, low, high, &v)) {
        *why = "'" + text + "' is out of range (" + RangeText(low, high, kind) + ")";
        return false;
    }
    switch (kind) {
    // -12.5 dB becomes -819200, stored as 0xFFF38000.
    case ValueKind::Decibel1616:
        *word = static_cast<ULONG>(static_cast<LONG>(std::lround(v * 65536.0)));
        return true;
    case ValueKind::Float: {
        const float f = static_cast<float>(v);
        std::memcpy(word, &f, sizeof(f));
        return true;
    }
    case ValueKind::Integer:
    case ValueKind::MarkedInteger:
    case ValueKind::Switch:
        if (v != std::floor(v)) {
            *why = "'" + text + "' is not a whole number";
            return false;
        }
        *word = static_cast<ULONG>(static_cast<LONG>(v));
        return true;
    }
    return false;
}

bool ParseValueWords(const std::string& text, ValueKind kind, double low, double high, std::vector<ULONG>* words,
                     std::string* why)
{
    words->clear();
    // An empty piece, as in "1,,2" or after a trailing comma, fails in ParseValueWord; the words
    // before it stay in the list.
    for (size_t start = 0;;) {
        const size_t comma = text.find(',', start);
        ULONG word = 0;
        if (!ParseValueWord(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start), kind,
                            low, high, &word, why))
            return false;
        words->push_back(word);
        if (comma == std::string::npos)
            return true;
        start = comma + 1;
    }
}

std::string FormatValueWord(ULONG word, ValueKind kind)
{
    switch (kind) {
    case ValueKind::Decibel1616:
        return Trimmed(static_cast<LONG>(word) / 65536.0);
    case ValueKind::Float: {
        float f;
        std::memcpy(&f, &word, sizeof(f));
        return Trimmed(f);
    }
    case ValueKind::Switch:
        // Only the low byte decides: 0x100 shows as 0.
        return (word & 0xFF) ? "1" : "0";
    case ValueKind::MarkedInteger:
        return std::to_string(static_cast<LONG>(word & 0x7FFFFFFFu));
    case ValueKind::Integer:
        break;
    }
    return std::to_string(static_cast<LONG>(word));
}

}  // namespace kx::sim
