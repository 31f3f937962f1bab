// Properties the library answers from the service's store, the default
// devices and its own computations.
#include "PropertyHandlers.h"

#include "ks/private_sets.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kx::orvancfg {

namespace {

// Answers properties from stored values, default-device roles, a distance and level conversion,
// fixed numbers, capability bits and identity texts. The handlers take the call and its row, whose
// a and b fields choose the variant where there is one, and answer through AnswerInteger or
// AnswerText. A failure from the link is returned as it came, with no answer written.
// CapabilityBits alone goes through the effect-control set.
constexpr int32_t kShiftRequest = 28;  // the first word of the shifter's extra record
constexpr uint32_t kRoleCount = 3;
constexpr const char* kDirectXVersionText = "4.09.00.0904";

std::u16string Widen(const char* text)
{
    std::u16string out;
    while (*text)
        out.push_back(static_cast<char16_t>(*text++));
    return out;
}

}  // namespace

// Maps distance to level on a logarithmic scale: kShiftNearest gives 4 and kShiftFarthest gives 4
// - 17 = -13, so equal ratios of distance are equal steps of level. Clamping first keeps the
// result between those ends.
int32_t LevelOfDistance(int32_t distance)
{
    const double n = std::clamp(distance, kShiftNearest, kShiftFarthest);
    return static_cast<int32_t>(std::lround(4.0 - 17.0 * std::log(n / kShiftNearest) /
                                                      std::log(double(kShiftFarthest) / kShiftNearest)));
}

// Inverts LevelOfDistance up to rounding: level 4 gives exp(0) and so kShiftNearest, level -13
// gives kShiftFarthest. The clamp holds level 5 at kShiftNearest too.
int32_t DistanceOfLevel(int32_t level)
{
    const double n = kShiftNearest * std::exp((4.0 - level) * std::log(double(kShiftFarthest) / kShiftNearest) / 17.0);
    return static_cast<int32_t>(std::clamp<long>(std::lround(n), kShiftNearest, kShiftFarthest));
}

uint32_t StoreValue(PropertyCall& call, const PropertyRow& row)
{
    const std::u16string name = row.name;
    if (call.set) {
        const int32_t value = SetInteger(call);
        // Where row.a is 1, a write of zero still reaches the store; other values are refused
        // before it is touched.
        if (row.a == 1 && value != 0)
            return simlink::kResultFailed;  // no encoder on the device
        return call.link.StoreSet(name, static_cast<uint32_t>(value));
    }
    uint32_t value = 0;
    const uint32_t result = call.link.StoreGet(name, &value);
    return result == simlink::kResultOk ? AnswerInteger(call, static_cast<int32_t>(value)) : result;
}

uint32_t DefaultDevice(PropertyCall& call, const PropertyRow& row)
{
    int32_t role = 0;
    if (!ExtraWord(call, 0, &role) || role < 0 || role >= static_cast<int32_t>(kRoleCount))
        return simlink::kResultInvalidArgument;
    // Writing zero succeeds and changes nothing, so this property can claim a role for the
    // endpoint but not give one up.
    if (call.set)
        return SetInteger(call) ? call.link.DefaultSet(static_cast<uint32_t>(role)) : simlink::kResultOk;
    uint32_t chosen = 0;
    const uint32_t result =
        call.link.DefaultGet(static_cast<uint32_t>(call.link.Endpoint().key.flow), static_cast<uint32_t>(role), &chosen);
    return result == simlink::kResultOk ? AnswerInteger(call, chosen == call.link.Id() ? 1 : 0) : result;
}

uint32_t ShiftLevel(PropertyCall& call, const PropertyRow& row)
{
    int32_t request = 0, distance = 0;
    // A distance outside the range is refused here, although LevelOfDistance would clamp it.
    if (!ExtraWord(call, 0, &request) || !ExtraWord(call, 1, &distance) || request != kShiftRequest ||
        distance < kShiftNearest || distance > kShiftFarthest)
        return simlink::kResultInvalidArgument;
    return AnswerInteger(call, LevelOfDistance(distance));
}

uint32_t ShiftDistance(PropertyCall& call, const PropertyRow& row)
{
    int32_t request = 0, level = 0;
    if (!ExtraWord(call, 0, &request) || !ExtraWord(call, 1, &level) || request != kShiftRequest ||
        level < -1000 || level > 1000)
        return simlink::kResultInvalidArgument;
    return AnswerInteger(call, DistanceOfLevel(level));
}

uint32_t ConstantInteger(PropertyCall& call, const PropertyRow& row) { return AnswerInteger(call, row.a); }

uint32_t CapabilityBits(PropertyCall& call, const PropertyRow& row)
{
    uint32_t words[8];
    const uint32_t result = EffectGet(call.link, KSPROPERTY_EFFECT_ENDPOINT_INFO, words, sizeof(words));
    if (result != simlink::kResultOk)
        return result;
    // row.a must be 0 to 7 to index the eight words. One set bit of the mask row.b is enough for
    // the answer 1.
    return AnswerInteger(call, (words[row.a] & static_cast<uint32_t>(row.b)) ? 1 : 0);
}

uint32_t Identity(PropertyCall& call, const PropertyRow& row)
{
    const simlink::EndpointRecord& e = call.link.Endpoint();
    switch (row.a) {
    case kDeviceId: {
        std::u16string id = e.instanceId;
        for (char16_t& c : id)
            if (c >= u'A' && c <= u'Z')
                c = static_cast<char16_t>(c - u'A' + u'a');
        return AnswerText(call, id);
    }
    case kCodecName:
        return AnswerText(call, e.product);
    case kFirmwareVersion: {
        // bcdDevice 0x0123 reads "1.23".
        char text[16];
        const unsigned bcd = e.bcdDevice & 0xFFFF;
        // The high byte is turned from two BCD digits into a number, and the low byte is printed
        // in hex so that its digits appear as they are: 0x1234 gives 1 * 10 + 2 and 34, hence
        // "12.34".
        std::snprintf(text, sizeof(text), "%u.%02x", (bcd >> 12) * 10 + ((bcd >> 8) & 0xF), bcd & 0xFF);
        return AnswerText(call, Widen(text));
    }
    case kDriverVersion:
        return AnswerText(call, e.driverVersion);
    case kDirectXVersion:
        return AnswerText(call, Widen(kDirectXVersionText));
    default:
        return AnswerText(call, e.friendlyName);
    }
}

}  // namespace kx::orvancfg
