// The value and extra buffers of a property call, and the shortcuts to the
// wave filter's effect-control set.
#include "PropertyHandlers.h"

#include "ks/ks.h"
#include "ks/private_sets.h"

#include <cstdio>
#include <cstring>

namespace kx::orvancfg {

// Moves property values between a call's raw byte buffers and typed numbers, and carries
// effect-control requests to the wave driver. Numeric answers become text and go through
// AnswerText into call.value, while set values are read from that same buffer as binary words, so
// a set value has to be taken before an answer is written. EffectGet and EffectSet fold the
// transport's result and the driver's status into one code through DriverResult, and SelectedGet
// chains the two.
int32_t SetInteger(const PropertyCall& call)
{
    int32_t v = 0;
    std::memcpy(&v, call.value, sizeof(v));
    return v;
}

float SetFloat(const PropertyCall& call)
{
    float v = 0;
    std::memcpy(&v, call.value, sizeof(v));
    return v;
}

bool ExtraWord(const PropertyCall& call, uint32_t index, int32_t* word)
{
    // The word must end inside the buffer: of 1024 bytes, index 255 ends exactly at 1024 and
    // passes, while 256 would end at 1028 and fails. On failure *word keeps its old value.
    if (!call.extra || (index + 1) * 4 > kPanelBufferBytes)
        return false;
    std::memcpy(word, call.extra + index * 4, 4);
    return true;
}

uint32_t AnswerText(PropertyCall& call, const std::u16string& text)
{
    // At most 255 units and always terminated, inside the 1024 bytes.
    const size_t units = text.size() < kMaxTextAnswerUnits ? text.size() : kMaxTextAnswerUnits;
    std::memset(call.value, 0, kPanelBufferBytes);
    for (size_t i = 0; i < units; ++i) {
        call.value[2 * i] = static_cast<uint8_t>(text[i]);
        call.value[2 * i + 1] = static_cast<uint8_t>(text[i] >> 8);
    }
    return simlink::kResultOk;
}

namespace {

uint32_t AnswerNarrow(PropertyCall& call, const char* text) { return AnswerText(call, std::u16string(text, text + std::strlen(text))); }

}  // namespace

uint32_t AnswerInteger(PropertyCall& call, int32_t value)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%d", static_cast<int>(value));
    return AnswerNarrow(call, text);
}

uint32_t AnswerFloat(PropertyCall& call, double value)
{
    char text[40];
    // Narrowing to float first makes nine significant digits enough to read the same float back:
    // 0.1 is answered as 0.100000001.
    std::snprintf(text, sizeof(text), "%.9g", static_cast<double>(static_cast<float>(value)));
    return AnswerNarrow(call, text);
}

uint32_t DriverResult(uint32_t transport, int32_t status)
{
    // The driver's status counts only once the transport succeeded. A negative one becomes
    // kResultFailed, which ProbeFormat relies on to tell a refusal by the driver from a call that
    // went wrong.
    if (transport != simlink::kResultOk)
        return transport;
    return status >= 0 ? simlink::kResultOk : simlink::kResultFailed;
}

uint32_t EffectGet(EndpointLink& link, uint32_t id, void* value, uint32_t size)
{
    int32_t status = 0;
    const uint32_t transport = link.Ks(simlink::KsTarget::Wave, simlink::kNoNode, KSPROPSETID_EffectControl, id,
                                       KSPROPERTY_TYPE_GET, nullptr, 0, value, size, &status);
    return DriverResult(transport, status);
}

uint32_t EffectSet(EndpointLink& link, uint32_t id, const void* value, uint32_t size)
{
    uint8_t copy[simlink::kMaxValueBytes];
    if (size > sizeof(copy))
        return simlink::kResultInvalidArgument;
    std::memcpy(copy, value, size);
    int32_t status = 0;
    const uint32_t transport = link.Ks(simlink::KsTarget::Wave, simlink::kNoNode, KSPROPSETID_EffectControl, id,
                                       KSPROPERTY_TYPE_SET, nullptr, 0, copy, size, &status);
    return DriverResult(transport, status);
}

uint32_t SelectedGet(EndpointLink& link, uint32_t id, const void* selector, uint32_t selectorSize, void* record,
                     uint32_t size)
{
    uint8_t request[simlink::kMaxValueBytes] = {};
    if (selectorSize < 4 || selectorSize > size || size > sizeof(request))
        return simlink::kResultInvalidArgument;
    std::memcpy(request, selector, selectorSize);
    uint32_t first = 0;
    std::memcpy(&first, request, 4);
    // The top bit is added to the selector's first word, so 5 goes out as 0x80000005; the bytes
    // after the selector stay zero up to the record's size.
    first |= 0x80000000u;
    std::memcpy(request, &first, 4);
    // The get below carries no selector, so it has to follow this set. When the set fails, record
    // is left untouched.
    const uint32_t selected = EffectSet(link, id, request, size);
    if (selected != simlink::kResultOk)
        return selected;
    std::memset(record, 0, size);
    return EffectGet(link, id, record, size);
}

}  // namespace kx::orvancfg
