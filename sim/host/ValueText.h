// Values typed on the command line: numbers in a range, and the 32-bit
// words the driver's property records carry for them.
#pragma once

#include "base/wintypes.h"

#include <string>
#include <vector>

namespace kx::sim {

// A finite decimal number, the whole text, within [low, high].
bool ParseNumber(const std::string& text, double low, double high, double* value);

enum class ValueKind {
    Decibel1616,  // dB, stored as signed 16.16 fixed point
    Integer,      // a signed whole number
    Float,        // a 32-bit float
    Switch,       // 0 or 1
    MarkedInteger,  // a whole number whose bit 31 the engine may set as a mark (shown without it)
};

// The record word for `text`; false with a one-line reason when the text is
// not a value of that kind within [low, high].
bool ParseValueWord(const std::string& text, ValueKind kind, double low, double high, ULONG* word,
                    std::string* why);
// A comma-separated list of values of one kind ("48000,16,2"), each as
// ParseValueWord reads it.
bool ParseValueWords(const std::string& text, ValueKind kind, double low, double high, std::vector<ULONG>* words,
                     std::string* why);
// The word as the command line shows it (dB and floats with up to four decimals).
std::string FormatValueWord(ULONG word, ValueKind kind);

}  // namespace kx::sim
