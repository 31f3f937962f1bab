/*
 * Reads and writes filter properties by their command-line names. Both functions open the filter
 * first, so a bad filter name is reported before a bad property name, and then go down a chain of
 * names to the code that knows the property. Volume, mute and boost are passed on by filter name;
 * the others use the filter opened here. The current format and the endpoint info are exchanged
 * with the filter directly in this file. Failures return false with a reason in *error.
 */
#include "FilterProperties.h"

#include "EndpointInfoText.h"

#include "EffectValues.h"
#include "FilterAccess.h"
#include "GlobalReverbProperty.h"
#include "StreamControlProperty.h"
#include "VolumeProperty.h"

#include "WaveProperty.h"

#include "ks/wave_format.h"
#include "ksclient/audio_client.h"

#include <cstdio>
#include <cstring>
#include <sstream>

namespace kx::sim {

namespace {

// Returns false, so that a caller can set the reason and leave in one statement.
bool Fail(NTSTATUS status, const std::string& what, std::string* error)
{
    *error = what + " failed (" + StatusText(status) + ")";
    return false;
}

}  // namespace

bool GetFilterProperty(const std::string& name, const std::string& property, std::string* value, std::string* error)
{
    kx::ksclient::KsFilter filter;
    if (!OpenFilter(name, &filter, error))
        return false;
    std::ostringstream out;
    if (property == "volume") {
        std::string text;
        if (!GetVolume(name, &text, error))
            return false;
        out << text;
    } else if (property == "mute" || property == "boost") {
        std::string text;
        // Both getters have the same signature, so the condition picks the function and the call
        // is written once.
        if (!(property == "mute" ? GetMute : GetBoost)(name, &text, error))
            return false;
        out << text;
    } else if (property == "current-format") {
        WAVEFORMATEXTENSIBLE format = {};
        NTSTATUS status = filter.Property(KSPROPSETID_EffectControl, KSPROPERTY_EFFECT_CURRENT_FORMAT,
                                          KSPROPERTY_TYPE_GET, nullptr, 0, &format, sizeof(format));
        if (!NT_SUCCESS(status))
            return Fail(status, "reading the current format", error);
        // Written as RATE/CHANNELS/BITS, for example 48000/2/16, the form SetFilterProperty
        // parses, so a value read here can be given back to it.
        out << format.Format.nSamplesPerSec << "/" << format.Format.nChannels << "/" << format.Format.wBitsPerSample;
    } else if (property == "endpoint-info") {
        ULONG words[8] = {};
        NTSTATUS status = filter.Property(KSPROPSETID_EffectControl, KSPROPERTY_EFFECT_ENDPOINT_INFO,
                                          KSPROPERTY_TYPE_GET, nullptr, 0, words, sizeof(words));
        if (!NT_SUCCESS(status))
            return Fail(status, "reading the endpoint info", error);
        // The raw words come first, eight hexadecimal digits each, and the same record in words
        // follows in brackets. One word takes nine characters and the terminator, within the
        // buffer of 12.
        for (ULONG w : words) {
            char text[12];
            std::snprintf(text, sizeof(text), "%08X ", w);
            out << text;
        }
        CapabilityRecord record;
        // The copy below is right only while the record is exactly the eight words read; a field
        // added to CapabilityRecord stops the build here.
        static_assert(sizeof(record) == sizeof(words));
        std::memcpy(&record, words, sizeof(record));
        out << "(" << DescribeEndpointInfo(record) << ")";
    } else if (property == "global-reverb") {
        std::string text;
        if (!GetGlobalReverb(filter, &text, error))
            return false;
        out << text;
    } else if (IsStreamControl(property)) {
        std::string text;
        if (!GetStreamControl(filter, property, &text, error))
            return false;
        out << text;
    } else if (const EffectValueRow* row = FindEffectValue(property)) {
        // This branch hands value on and returns at once, so the stream's text is not used for it.
        return GetEffectValue(filter, *row, value, error);
    } else {
        *error = "unknown property '" + property + "' (volume, mute, current-format, endpoint-info, global-reverb, " +
                 EffectValueNames() + ", output-level, swap-centre-lfe, swap-side-back)";
        return false;
    }
    *value = out.str();
    return true;
}

bool SetFilterProperty(const std::string& name, const std::string& property, const std::string& value,
                       std::string* error, std::string* stored)
{
    // Cleared before anything can fail, so the caller finds no old text in it. Only volume, mute
    // and boost fill it afterwards; for the other properties it stays empty after a success.
    if (stored)
        stored->clear();
    kx::ksclient::KsFilter filter;
    if (!OpenFilter(name, &filter, error))
        return false;
    if (property == "volume" || property == "mute" || property == "boost") {
        std::string text;
        if (!(property == "volume" ? SetVolume : property == "mute" ? SetMute : SetBoost)(name, value, &text, error))
            return false;
        if (stored)
            *stored = text;
        return true;
    }
    if (property == "current-format") {
        unsigned rate = 0, channels = 0, bits = 0;
        char tail = 0;
        // The %c catches trailing text: "48000/2/16" converts three items and passes,
        // "48000/2/16x" converts four and "48000/2" two, and both are refused. Channels must be 1
        // to 8 and bits 8, 16, 24 or 32. The rate is not limited here, so an unsuitable one is
        // left for the property request to refuse.
        if (std::sscanf(value.c_str(), "%u/%u/%u%c", &rate, &channels, &bits, &tail) != 3 || channels == 0 ||
            channels > 8 || bits % 8 || bits == 0 || bits > 32) {
            *error = "format '" + value + "' is not RATE/CHANNELS/BITS";
            return false;
        }
        // The stream's own formats are made the same way (alternate
        // settings of the streaming interface).
        WAVEFORMATEXTENSIBLE format = ks::MakeWaveFormat(rate, static_cast<WORD>(channels), static_cast<WORD>(bits),
                                                         static_cast<WORD>(bits))
                                          .WaveFormatExt;
        NTSTATUS status = filter.Property(KSPROPSETID_EffectControl, KSPROPERTY_EFFECT_CURRENT_FORMAT,
                                          KSPROPERTY_TYPE_SET, nullptr, 0, &format, sizeof(format));
        // The text was well formed by now, so a failure comes from the filter, and the message
        // points to the device's formats.
        if (!NT_SUCCESS(status))
            return Fail(status, "setting the current format (the device may not offer it)", error);
        return true;
    }
    if (property == "global-reverb")
        return SetGlobalReverb(filter, value, error);
    if (IsStreamControl(property))
        return SetStreamControl(filter, property, value, error);
    // The table of effect values is the last to be asked. A name without a row ends in an error,
    // and endpoint-info gets its own message because it can be read but not set.
    if (const EffectValueRow* row = FindEffectValue(property))
        return SetEffectValue(filter, *row, value, error);
    *error = property == "endpoint-info"
                 ? "endpoint-info is read only"
                 : "unknown property '" + property + "' (volume, mute, current-format, global-reverb, " +
                       EffectValueNames() + ", output-level, swap-centre-lfe, swap-side-back)";
    return false;
}

}  // namespace kx::sim
