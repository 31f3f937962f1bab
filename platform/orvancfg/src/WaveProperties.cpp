// Properties of the wave miniport's own effect-control ids: the capability
// record, the current format and its probe, the environment bytes and the
// global reverb.
#include "PropertyHandlers.h"

#include "ks/private_sets.h"
#include "ks/wave_format.h"

#include <cstring>
#include <string>

namespace kx::orvancfg {

namespace {

// Reads and changes the wave driver's format, environment and reverb records, where a property is
// often one field of a larger record. Such a set reads the whole record, replaces the field and
// writes everything back, with an EndpointHold in scope from before the read until after the
// write. Format writes from FormatField and FormatRecord pass through WriteFormat, which first
// lets ProbeFormat find a layout the driver accepts. FormatProbe runs that same search without
// setting the current format.
enum FormatFieldIndex : int32_t { kRate = 0, kBits = 1, kChannels = 2 };

constexpr uint32_t kFormatBytes = sizeof(WAVEFORMATEXTENSIBLE);
constexpr uint32_t kEnvironmentBytes = 3;
constexpr uint32_t kReverbNewForm = 0x100;  // bit 8: on, in the new form
constexpr uint32_t kReverbOff = 0x200;      // bit 9: off
constexpr uint32_t kReverbToNewForm = 0x400;

struct FormatFields {
    uint32_t rate = 0, bits = 0, channels = 0;
};

FormatFields FieldsOf(const WAVEFORMATEXTENSIBLE& f)
{
    FormatFields out;
    out.rate = f.Format.nSamplesPerSec;
    out.channels = f.Format.nChannels;
    // Valid bits win over the container size, so 24-bit samples in a 32-bit container read as 24.
    // Otherwise changing just the rate through FormatField would turn such a stream into a 32-bit
    // one. A zero valid-bits field falls back to the container.
    out.bits = f.Format.wFormatTag == WAVE_FORMAT_EXTENSIBLE && f.Samples.wValidBitsPerSample
                   ? f.Samples.wValidBitsPerSample
                   : f.Format.wBitsPerSample;
    return out;
}

// Bounds the fields before ProbeFormat casts them to WORD, where 65538 channels would otherwise
// become 2. The bit depths that pass are 8, 16, 24 and 32.
bool Plausible(const FormatFields& f)
{
    return f.rate >= 1000 && f.rate <= 384000 && f.channels >= 1 && f.channels <= 8 && f.bits >= 8 && f.bits <= 32 &&
           f.bits % 8 == 0;
}

// The stream's format of these fields, when the device has one: tried in
// the tight container, then (24 bits) in a 32-bit one.
uint32_t ProbeFormat(EndpointLink& link, const FormatFields& f, WAVEFORMATEXTENSIBLE* found)
{
    if (!Plausible(f))
        return simlink::kResultInvalidArgument;
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Only 24 bits has a second layout to try; the other depths end after one refusal.
        if (attempt == 1 && f.bits != 24)
            break;
        // For 24 bits the first attempt uses a 24-bit container and the second a 32-bit one, with
        // 24 valid bits in both.
        const WORD container = attempt == 0 ? static_cast<WORD>(f.bits) : 32;
        WAVEFORMATEXTENSIBLE format = ks::MakeWaveFormat(f.rate, static_cast<WORD>(f.channels), container,
                                                         static_cast<WORD>(f.bits))
                                          .WaveFormatExt;
        const uint32_t result = EffectSet(link, KSPROPERTY_EFFECT_APPLY_FORMAT, &format, kFormatBytes);
        if (result == simlink::kResultOk) {
            *found = format;
            return simlink::kResultOk;
        }
        // kResultFailed means the driver refused this layout, so the next one is worth trying.
        // Another error says nothing about the format and must not be reported as an unsupported
        // one.
        if (result != simlink::kResultFailed)
            return result;  // not the driver's answer
    }
    return simlink::kResultInvalidArgument;
}

uint32_t WriteFormat(EndpointLink& link, const FormatFields& f)
{
    WAVEFORMATEXTENSIBLE format = {};
    const uint32_t probed = ProbeFormat(link, f, &format);
    // Writes the very record the probe accepted, so the container it settled on is kept.
    return probed == simlink::kResultOk ? EffectSet(link, KSPROPERTY_EFFECT_CURRENT_FORMAT, &format, kFormatBytes)
                                        : probed;
}

std::u16string Narrow16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

}  // namespace

uint32_t EndpointCapabilities(PropertyCall& call, const PropertyRow& row)
{
    uint32_t words[8];
    std::memcpy(words, call.link.Endpoint().capabilities, sizeof(words));
    // Live while the endpoint is active; the list's record otherwise.
    if (call.link.Endpoint().key.state == static_cast<int32_t>(simlink::kStateActive)) {
        // A failed live read is returned as an error; the listed record copied above does not
        // stand in for it.
        const uint32_t result = EffectGet(call.link, KSPROPERTY_EFFECT_ENDPOINT_INFO, words, sizeof(words));
        if (result != simlink::kResultOk)
            return result;
    }
    std::string text;
    // Words are printed as signed numbers, so 0x80000000 appears as -2147483648.
    for (int i = 0; i < 8; ++i)
        text += (i ? "," : "") + std::to_string(static_cast<int32_t>(words[i]));
    return AnswerText(call, Narrow16(text));
}

uint32_t FormatField(PropertyCall& call, const PropertyRow& row)
{
    EndpointHold hold(call.link);
    if (hold.Result() != simlink::kResultOk)
        return hold.Result();
    WAVEFORMATEXTENSIBLE current = {};
    const uint32_t read = EffectGet(call.link, KSPROPERTY_EFFECT_CURRENT_FORMAT, &current, kFormatBytes);
    if (read != simlink::kResultOk)
        return read;
    FormatFields f = FieldsOf(current);
    // The pointer serves both the answer and the change. With a current format of 48000, 24, 2,
    // setting kRate to 44100 probes and writes 44100, 24, 2. A negative value becomes a huge
    // unsigned one, which Plausible refuses.
    uint32_t* field = row.a == kRate ? &f.rate : row.a == kBits ? &f.bits : &f.channels;
    if (!call.set)
        return AnswerInteger(call, static_cast<int32_t>(*field));
    *field = static_cast<uint32_t>(SetInteger(call));
    return WriteFormat(call.link, f);
}

uint32_t FormatRecord(PropertyCall& call, const PropertyRow& row)
{
    EndpointHold hold(call.link);
    if (hold.Result() != simlink::kResultOk)
        return hold.Result();
    if (call.set) {
        // {rate, bits, channels}, 32-bit each.
        uint32_t record[3];
        std::memcpy(record, call.value, sizeof(record));
        // The three fields replace the format completely, so the current one need not be read
        // first.
        return WriteFormat(call.link, {record[0], record[1], record[2]});
    }
    WAVEFORMATEXTENSIBLE current = {};
    const uint32_t read = EffectGet(call.link, KSPROPERTY_EFFECT_CURRENT_FORMAT, &current, kFormatBytes);
    if (read != simlink::kResultOk)
        return read;
    const FormatFields f = FieldsOf(current);
    return AnswerText(call, Narrow16(std::to_string(f.rate) + "," + std::to_string(f.bits) + "," +
                                     std::to_string(f.channels)));
}

uint32_t FormatProbe(PropertyCall& call, const PropertyRow& row)
{
    // {u16 channels, u16 bits, u32 rate}
    if (!call.extra)
        return simlink::kResultInvalidArgument;
    uint16_t channels = 0, bits = 0;
    uint32_t rate = 0;
    std::memcpy(&channels, call.extra, 2);
    std::memcpy(&bits, call.extra + 2, 2);
    std::memcpy(&rate, call.extra + 4, 4);
    WAVEFORMATEXTENSIBLE found = {};
    const uint32_t probed = ProbeFormat(call.link, {rate, bits, channels}, &found);
    // An unsupported or implausible format is a valid answer, 0, not an error; other failures are
    // passed on so that they don't read as "unsupported".
    if (probed != simlink::kResultOk && probed != simlink::kResultInvalidArgument)
        return probed;
    return AnswerInteger(call, probed == simlink::kResultOk ? 1 : 0);
}

uint32_t EnvironmentByte(PropertyCall& call, const PropertyRow& row)
{
    EndpointHold hold(call.link);
    if (hold.Result() != simlink::kResultOk)
        return hold.Result();
    uint8_t environment[kEnvironmentBytes] = {};
    const uint32_t read = EffectGet(call.link, KSPROPERTY_EFFECT_ENVIRONMENT, environment, kEnvironmentBytes);
    if (read != simlink::kResultOk)
        return read;
    if (!call.set)
        return AnswerInteger(call, environment[row.a]);
    // Sets are reduced to 0 or 1, while gets return the byte as the driver gave it. The other two
    // bytes go back as read; row.a must be 0 to 2.
    environment[row.a] = SetInteger(call) ? 1 : 0;
    return EffectSet(call.link, KSPROPERTY_EFFECT_ENVIRONMENT, environment, kEnvironmentBytes);
}

uint32_t ReverbField(PropertyCall& call, const PropertyRow& row)
{
    // The new form reports on/off apart from the environment; switching to
    // it changes nothing else.
    EndpointHold hold(call.link);
    if (hold.Result() != simlink::kResultOk)
        return hold.Result();
    // Sent even for a get, because the decoding below expects the new form's bits.
    uint32_t reverb[2] = {kReverbToNewForm, 0};
    uint32_t result = EffectSet(call.link, KSPROPERTY_EFFECT_GLOBAL_REVERB, reverb, sizeof(reverb));
    if (result != simlink::kResultOk)
        return result;
    reverb[0] = reverb[1] = 0;
    if ((result = EffectGet(call.link, KSPROPERTY_EFFECT_GLOBAL_REVERB, reverb, sizeof(reverb))) != simlink::kResultOk)
        return result;
    // The first word holds the on flag in bit 8 and the environment in its low byte; the second
    // word is the room value.
    const bool on = (reverb[0] & kReverbNewForm) != 0;
    uint32_t environment = reverb[0] & 0xFF;
    uint32_t room = reverb[1];
    if (!call.set)
        return AnswerInteger(call, static_cast<int32_t>(row.a == 0 ? (on ? 1 : 0) : row.a == 1 ? environment : room));
    bool newOn = on;
    if (row.a == 0)
        newOn = SetInteger(call) != 0;
    else if (row.a == 1)
        environment = static_cast<uint32_t>(SetInteger(call));
    else
        room = static_cast<uint32_t>(SetInteger(call));
    // Exactly one of the on and off bits is sent. With environment 5, on is 0x105 and turning it
    // off sends 0x205, so the environment survives. The mask keeps an oversized environment value
    // from reaching those flag bits.
    uint32_t next[2] = {(environment & 0xFF) | (newOn ? kReverbNewForm : kReverbOff), room};
    return EffectSet(call.link, KSPROPERTY_EFFECT_GLOBAL_REVERB, next, sizeof(next));
}

}  // namespace kx::orvancfg
