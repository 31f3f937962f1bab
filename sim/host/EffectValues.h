// Effect values by name on the command line: `kelvanex-sim get|set NAME`
// on a wave filter reaches the effect property objects of the
// private effect property set, by the names the driver stores the values
// under. NAME.N is element N of a stored value (a band of EqGain, a record
// channel of SpeakerSize, a word of GXParam).
//
// One table, a row per name: the property id, the value's place in the
// property's record (selector words, value word) and its kind and range.
// A row whose record carries further values is set by reading the record
// (through its read selector when it has one), changing one word and
// writing it back.
#pragma once

#include "ValueText.h"

#include "ksclient/audio_client.h"

#include <string>

namespace kx::sim {

struct EffectValueRow {
    const char* name;
    ULONG propertyId;
    ULONG recordWords;     // 32-bit words of the property's value record
    ULONG selectorWords;   // leading words naming the item (0: none)
    ULONG selector[2];     // their values
    ULONG valueWord;       // the word holding this value
    ValueKind kind;
    double low, high;      // what a SET accepts
    const char* meaning;   // for the command list
};

extern const EffectValueRow g_EffectValueRows[];
extern const size_t g_EffectValueRowCount;

const EffectValueRow* FindEffectValue(const std::string& name);
// "EqEnable, EqGain.0..9, ..." for messages.
std::string EffectValueNames();

bool GetEffectValue(const kx::ksclient::KsFilter& filter, const EffectValueRow& row, std::string* text,
                    std::string* error);
bool SetEffectValue(const kx::ksclient::KsFilter& filter, const EffectValueRow& row, const std::string& text,
                    std::string* error);

}  // namespace kx::sim
