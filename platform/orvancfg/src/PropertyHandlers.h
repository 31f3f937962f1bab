// The rows of the property map (PropertyMap.h) and the handlers they name.
// A row's four arguments a..d mean what its handler says.
#pragma once

#include "orvancfg/EndpointLink.h"
#include "orvancfg/PropertyMap.h"

#include <cstdint>
#include <string>

namespace kx::orvancfg {

enum RowFlag : uint32_t {
    kAnyState = 1,    // answers whatever the endpoint's state
    kReadOnly = 2,    // a SET is a bad argument
    kNoEndpoint = 4,  // answers for any key (no endpoint needed)
    kNoRange = 0,
};

struct PropertyCall {
    EndpointLink& link;
    uint8_t* value;        // the caller's 1024 bytes, or null
    const uint8_t* extra;  // the caller's 1024 bytes, or null
    bool set;
};

struct PropertyRow;
using PropertyHandler = uint32_t (*)(PropertyCall& call, const PropertyRow& row);

struct PropertyRow {
    const char16_t* name;
    ValueType type;
    uint32_t flags;
    PropertyHandler handler;
    int32_t a, b, c, d;
    double low, high;  // the range a SET of an integer or float row must keep; none when low > high
};

// Value buffers.
int32_t SetInteger(const PropertyCall& call);
float SetFloat(const PropertyCall& call);
// The extra buffer's 32-bit word at `index`; false without an extra buffer.
bool ExtraWord(const PropertyCall& call, uint32_t index, int32_t* word);
uint32_t AnswerInteger(PropertyCall& call, int32_t value);
uint32_t AnswerFloat(PropertyCall& call, double value);
uint32_t AnswerText(PropertyCall& call, const std::u16string& text);

// 0 for a driver success, else kResultFailed; a transport result passes.
uint32_t DriverResult(uint32_t transport, int32_t status);

// The wave filter's effect-control set.
uint32_t EffectGet(EndpointLink& link, uint32_t id, void* value, uint32_t size);
uint32_t EffectSet(EndpointLink& link, uint32_t id, const void* value, uint32_t size);
// A read through a read selector: SET of the selector (its first word with
// bit 31), then GET of `size` bytes into `record` (the caller holds the endpoint).
uint32_t SelectedGet(EndpointLink& link, uint32_t id, const void* selector, uint32_t selectorSize, void* record,
                     uint32_t size);

// Topology nodes (NodeProperties.cpp): a = NodeRole, b = NodePath, c = NodeMode.
enum NodeMode : int32_t {
    kLevelDb = 0,        // per channel by speaker position, -1 the loudest
    kLevelScalar = 1,    // the same as a fraction of the range
    kLevelMaximum = 2,
    kLevelMinimum = 3,
    kLevelMaster = 4,    // GET channel 0, SET every channel
    kLevelByExtra = 5,   // extra 0 level (as master), 1 maximum, 2 minimum, 3 step
};
uint32_t NodeLevel(PropertyCall& call, const PropertyRow& row);
// a = NodeRole, b = NodePath, c = KSPROPERTY_AUDIO_* id of the BOOL.
uint32_t NodeSwitch(PropertyCall& call, const PropertyRow& row);
uint32_t NodeDeviceSwitch(PropertyCall& call, const PropertyRow& row);
uint32_t NodeOutputType(PropertyCall& call, const PropertyRow& row);

// The wave miniport's own ids (WaveProperties.cpp).
uint32_t EndpointCapabilities(PropertyCall& call, const PropertyRow& row);
// a = 0 rate, 1 bits, 2 channels.
uint32_t FormatField(PropertyCall& call, const PropertyRow& row);
uint32_t FormatRecord(PropertyCall& call, const PropertyRow& row);
uint32_t FormatProbe(PropertyCall& call, const PropertyRow& row);
// a = byte of the environment.
uint32_t EnvironmentByte(PropertyCall& call, const PropertyRow& row);
// a = 0 on/off, 1 environment, 2 room size.
uint32_t ReverbField(PropertyCall& call, const PropertyRow& row);

// Effect property objects (EffectObjectProperties.cpp).
// a = id, b = item, c = scale of the driver's value, d = ItemKind.
enum ItemKind : int32_t {
    kItemWord = 0,      // the value word
    kItemByte = 1,      // the value's first byte
    kItemKaraoke = 2,   // a karaoke switch (item 0 follows)
    kItemMicSwitch = 3, // a microphone-effect switch (mode and item 0 follow)
};
uint32_t SelectorItem(PropertyCall& call, const PropertyRow& row);
// a = id: the object's value is one 32-bit word.
uint32_t EffectWord(PropertyCall& call, const PropertyRow& row);
// a = id, b = record bytes, c = field, d = FieldKind.
enum FieldKind : int32_t {
    kFieldPlain = 0,
    kFieldTenths = 1,     // a float of a tenth of the value
    kFieldPl2xMode = 2,   // 1 -> 2, 0 -> 3
    kFieldNeoMode = 3,    // 1 -> 2, 0 -> 1
    kFieldTwoFields = 4,  // written to fields c and c + 1
};
uint32_t RecordField(PropertyCall& call, const PropertyRow& row);
// a = 0 enable (mode), 1 frequency, 2 level, 3 large speakers.
uint32_t BassField(PropertyCall& call, const PropertyRow& row);
uint32_t SpeakerSwitch(PropertyCall& call, const PropertyRow& row);
// a = speaker slot, b = 0 angle, 1 distance; the partner key's name in the row table.
uint32_t SpeakerPlace(PropertyCall& call, const PropertyRow& row);
// a = 0 enable, 1 use headphone, 2 headphone mode, 3 virtual speaker mode.
uint32_t HeadphoneRoom(PropertyCall& call, const PropertyRow& row);

// The service and the library itself (ServiceProperties.cpp).
// a = 1: only 0 may be written.
uint32_t StoreValue(PropertyCall& call, const PropertyRow& row);
uint32_t DefaultDevice(PropertyCall& call, const PropertyRow& row);
uint32_t ShiftLevel(PropertyCall& call, const PropertyRow& row);
uint32_t ShiftDistance(PropertyCall& call, const PropertyRow& row);
// a = the answer.
uint32_t ConstantInteger(PropertyCall& call, const PropertyRow& row);
// a = capability word, b = mask: 1 when any bit is set.
uint32_t CapabilityBits(PropertyCall& call, const PropertyRow& row);
// a = IdentityText.
enum IdentityText : int32_t {
    kDeviceId = 0,
    kCodecName = 1,
    kFirmwareVersion = 2,
    kDriverVersion = 3,
    kDirectXVersion = 4,
    kFriendlyName = 5,
};
uint32_t Identity(PropertyCall& call, const PropertyRow& row);

// The speaker shifter's conversion (shared by SpeakerPlace and the computed rows).
inline constexpr int32_t kShiftNearest = 19;
inline constexpr int32_t kShiftFarthest = 50;
int32_t LevelOfDistance(int32_t distance);
int32_t DistanceOfLevel(int32_t level);

}  // namespace kx::orvancfg
