// Properties of the driver's effect property objects: items read through
// read selectors, fields of value records changed by read-modify-write,
// the bass manager, the virtual speakers and the headphone room.
#include "PropertyHandlers.h"

#include <cmath>
#include <cstring>
#include <string>

namespace kx::orvancfg {

namespace {

// Sizes in bytes of the records exchanged with the driver, made of four-byte words.
constexpr uint32_t kItemRecordBytes = 8;       // {item, value}
constexpr uint32_t kSpeakerRecordBytes = 20;   // {speaker, item, three values}
constexpr uint32_t kBassRecordBytes = 20;      // {channel, item, three values}
// Size of the local buffer in RecordField, and so the largest record a property row may name.
constexpr uint32_t kMaxRecordBytes = 36;

constexpr int32_t kKaraokeSummaryItem = 0;
constexpr int32_t kKaraokePitchItem = 1;
constexpr int32_t kKaraokeFadeItem = 3;

constexpr int32_t kMicEffectItem = 0;
constexpr int32_t kMicModeItem = 1;
constexpr int32_t kMicEchoItem = 2;
constexpr int32_t kMicVoiceItem = 5;
constexpr int32_t kMicModeEcho = 0;
constexpr int32_t kMicModeVoice = 1;

constexpr uint32_t kSpeakerProperty = 6;
constexpr int32_t kSpeakerControl = 8;  // the speaker word of the layout-wide items
constexpr int32_t kSpeakerEnableItem = 3;
constexpr int32_t kSpeakerCountItem = 5;
// Distance from the listener at which a speaker's level is 0 dB.
constexpr float kReferenceDistance = 3.0f / 7.0f;
constexpr double kPi = 3.14159265358979323846;

constexpr uint32_t kBassProperty = 7;
// Channel word of the one bass record that carries mode, frequency and gain instead of a channel's
// size flag.
constexpr int32_t kBassBlock = 8;
constexpr int32_t kBassLevelOffset = 12;  // gain = level - 12 dB

constexpr uint32_t kHeadphoneRoomProperty = 13;

// The selector names the item and the answer comes back as {item, value}. *value is written even
// when the call fails, so callers have to test the result before using it.
uint32_t ReadItem(EndpointLink& link, uint32_t id, int32_t item, int32_t* value)
{
    int32_t selector[2] = {item, 0};
    int32_t record[2] = {};
    const uint32_t result = SelectedGet(link, id, selector, sizeof(selector), record, sizeof(record));
    *value = record[1];
    return result;
}

uint32_t WriteItem(EndpointLink& link, uint32_t id, int32_t item, int32_t value)
{
    int32_t record[2] = {item, value};
    return EffectSet(link, id, record, sizeof(record));
}

// Item 0 of the karaoke object: on while either switch is.
uint32_t UpdateKaraokeSummary(EndpointLink& link, uint32_t id)
{
    int32_t pitch = 0, fade = 0;
    // The switches are read back from the driver, so the caller has to write its own change first.
    uint32_t result = ReadItem(link, id, kKaraokePitchItem, &pitch);
    if (result == simlink::kResultOk)
        result = ReadItem(link, id, kKaraokeFadeItem, &fade);
    if (result != simlink::kResultOk)
        return result;
    // Only the low byte of each switch counts, so a word of 0x100 is off.
    return WriteItem(link, id, kKaraokeSummaryItem, ((pitch & 0xFF) || (fade & 0xFF)) ? 1 : 0);
}

// A microphone-effect switch: the mode follows the switch turned on, the
// effect switch is on while either is.
uint32_t WriteMicSwitch(EndpointLink& link, uint32_t id, int32_t item, int32_t on)
{
    uint32_t result = simlink::kResultOk;
    // The mode is written before the switch goes on. Turning a switch off leaves the mode as it
    // was.
    if (on)
        result = WriteItem(link, id, kMicModeItem, item == kMicEchoItem ? kMicModeEcho : kMicModeVoice);
    if (result == simlink::kResultOk)
        result = WriteItem(link, id, item, on);
    // The other switch decides whether the effect stays on. Turning voice off while echo is on
    // writes 0 to item 5, reads 1 from item 2 and so writes 1 to item 0.
    int32_t other = 0;
    if (result == simlink::kResultOk)
        result = ReadItem(link, id, item == kMicEchoItem ? kMicVoiceItem : kMicEchoItem, &other);
    if (result == simlink::kResultOk)
        result = WriteItem(link, id, kMicEffectItem, (on || (other & 0xFF)) ? 1 : 0);
    return result;
}

// Reads one word of a record, with index counted in words and not bytes. Four bytes are copied
// whatever T is, so T has to be a four-byte type. The index is not checked here.
template <typename T>
T Field(const uint8_t* record, int32_t index)
{
    T v;
    std::memcpy(&v, record + index * 4, 4);
    return v;
}

template <typename T>
void PutField(uint8_t* record, int32_t index, T v)
{
    std::memcpy(record + index * 4, &v, 4);
}

// Matches the last twelve bytes of a speaker record, which are copied to and from it as they are,
// so the order and type of the members must not change.
struct Position {
    float x, y, z;
};

// Rounds to whole degrees and wraps into -180 to 179, so 180 becomes -180. The inner + 360 is
// needed because % keeps the sign: -190 gives -10, then 350, then 170.
int32_t NormalisedAngle(double degrees)
{
    long a = std::lround(degrees);
    a = ((a + 180) % 360 + 360) % 360 - 180;
    return static_cast<int32_t>(a);
}

Position PositionOf(int32_t angle, int32_t distance)
{
    // A higher level means a nearer speaker: 20 dB divides the reference distance by ten, from
    // about 0.429 to 0.043.
    const double d = kReferenceDistance * std::pow(10.0, -LevelOfDistance(distance) / 20.0);
    const double a = angle * kPi / 180.0;
    // Angle 0 lies on the positive z axis and positive angles turn towards positive x. PlaceOf
    // passes x and z to atan2 in that order to undo this.
    return {static_cast<float>(d * std::sin(a)), 0.0f, static_cast<float>(d * std::cos(a))};
}

// The angle and distance a stored position stands for.
void PlaceOf(const Position& p, int32_t* angle, int32_t* distance)
{
    *angle = NormalisedAngle(std::atan2(p.x, p.z) * 180.0 / kPi);
    const double d = std::hypot(p.x, p.z);
    // Inverts the formula in PositionOf. A position at the origin has no logarithm, so it gets a
    // fixed level of 4 dB. The level is rounded to whole dB below, so a distance read back from
    // the driver can differ slightly from the one that was set.
    const double level = d > 0 ? -20.0 * std::log10(d / kReferenceDistance) : 4.0;
    *distance = DistanceOfLevel(static_cast<int32_t>(std::lround(level)));
}

uint32_t ReadSpeakerPosition(EndpointLink& link, int32_t slot, Position* p)
{
    int32_t selector[2] = {slot, 0};
    uint8_t record[kSpeakerRecordBytes] = {};
    const uint32_t result = SelectedGet(link, kSpeakerProperty, selector, sizeof(selector), record, sizeof(record));
    // The position follows the speaker and item words, hence byte 8.
    std::memcpy(p, record + 8, sizeof(*p));
    return result;
}

// SS_x_ANGLE <-> SS_x_DIST.
std::u16string PartnerKey(const std::u16string& name, bool angle)
{
    // The name must end in the suffix that angle selects, as the ending is cut off by length
    // without being compared. SS_x_ANGLE with angle true keeps SS_x and becomes SS_x_DIST.
    const std::u16string from = angle ? u"_ANGLE" : u"_DIST";
    const std::u16string to = angle ? u"_DIST" : u"_ANGLE";
    return name.substr(0, name.size() - from.size()) + to;
}

// A place value: the store's, else what the driver's position gives.
uint32_t PlaceValue(EndpointLink& link, int32_t slot, const std::u16string& key, bool angle, int32_t* value)
{
    uint32_t stored = 0;
    const uint32_t result = link.StoreGet(key, &stored);
    // A stored value wins over the driver's position, which went through floats and rounding and
    // may no longer give the exact number set.
    if (result == simlink::kResultOk) {
        *value = static_cast<int32_t>(stored);
        return result;
    }
    // Only a missing key falls back to the driver; any other failure goes to the caller.
    if (result != simlink::kResultNotFound)
        return result;
    Position p{};
    const uint32_t read = ReadSpeakerPosition(link, slot, &p);
    if (read != simlink::kResultOk)
        return read;
    int32_t a = 0, n = 0;
    PlaceOf(p, &a, &n);
    *value = angle ? a : n;
    return simlink::kResultOk;
}

// Maps the row numbers 1 to 3 to store keys, 3 through the default case. Row 0, the enable switch,
// has no key and must not be passed.
std::u16string HeadphoneKey(int32_t which)
{
    switch (which) {
    case 1:
        return u"DHDVS_USEDH";
    case 2:
        return u"DH_Mode";
    default:
        return u"DVS_Mode";
    }
}

// The room of the headphone processor: 1 + DH_Mode with DHDVS_USEDH 1,
// else 5 + DVS_Mode (headphone, mode 0 when never chosen).
uint32_t RoomOf(EndpointLink& link, int32_t changed, int32_t value, int32_t* room)
{
    // Defaults for keys that were never stored, indexed like HeadphoneKey with slot 0 unused. With
    // nothing stored the room is 1 + 0 = 1.
    int32_t v[4] = {0, 1, 0, 0};
    for (int32_t which = 1; which <= 3; ++which) {
        // The new value stands in for the stored one, because HeadphoneRoom writes the store only
        // after the driver has taken the room. Setting DHDVS_USEDH to 0 with DVS_Mode 2 gives 5 +
        // 2 = 7. A changed of 0 matches no key, so the store alone decides.
        if (which == changed) {
            v[which] = value;
            continue;
        }
        uint32_t stored = 0;
        const uint32_t result = link.StoreGet(HeadphoneKey(which), &stored);
        if (result == simlink::kResultOk)
            v[which] = static_cast<int32_t>(stored);
        else if (result != simlink::kResultNotFound)
            return result;
    }
    *room = v[1] == 1 ? 1 + v[2] : 5 + v[3];
    return simlink::kResultOk;
}

}  // namespace

// The row gives the property id in a, the item in b, the scale in c (0 means 1) and the kind of
// item in d.
uint32_t SelectorItem(PropertyCall& call, const PropertyRow& row)
{
    const uint32_t id = static_cast<uint32_t>(row.a);
    const int32_t scale = row.c ? row.c : 1;
    // The hold lives until the function returns, so the several reads and writes behind one switch
    // stay under it.
    EndpointHold hold(call.link);
    if (hold.Result() != simlink::kResultOk)
        return hold.Result();
    if (!call.set) {
        int32_t value = 0;
        const uint32_t result = ReadItem(call.link, id, row.b, &value);
        if (result != simlink::kResultOk)
            return result;
        // Items other than kItemWord carry their value in the low byte; the rest is cut off before
        // scaling. With scale 10, a driver value of 26 is answered as 3, and setting 3 writes 30.
        if (row.d != kItemWord)
            value &= 0xFF;
        return AnswerInteger(call, static_cast<int32_t>(std::lround(static_cast<double>(value) / scale)));
    }
    const int32_t value = SetInteger(call);
    if (row.d == kItemMicSwitch)
        return WriteMicSwitch(call.link, id, row.b, value ? 1 : 0);
    uint32_t result = WriteItem(call.link, id, row.b, value * scale);
    // The summary is derived from the switches, so it is brought up to date only once the switch
    // itself is written.
    if (result == simlink::kResultOk && row.d == kItemKaraoke)
        result = UpdateKaraokeSummary(call.link, id);
    return result;
}

uint32_t EffectWord(PropertyCall& call, const PropertyRow& row)
{
    // The property is one bare word without selector or neighbours, so a set has nothing to read
    // first.
    int32_t value = call.set ? SetInteger(call) : 0;
    if (call.set)
        return EffectSet(call.link, static_cast<uint32_t>(row.a), &value, sizeof(value));
    const uint32_t result = EffectGet(call.link, static_cast<uint32_t>(row.a), &value, sizeof(value));
    return result == simlink::kResultOk ? AnswerInteger(call, value) : result;
}

// The row gives the property id in a, the record size in b, the word index in c and the form of
// the field in d.
uint32_t RecordField(PropertyCall& call, const PropertyRow& row)
{
    const uint32_t id = static_cast<uint32_t>(row.a);
    const uint32_t bytes = static_cast<uint32_t>(row.b);
    // The whole field has to lie inside the record. A two-word field at index 4 ends at byte 24,
    // so a 20-byte record is refused.
    if (bytes > kMaxRecordBytes || (row.c + (row.d == kFieldTwoFields ? 2 : 1)) * 4 > static_cast<int32_t>(bytes))
        return simlink::kResultInvalidArgument;
    EndpointHold hold(call.link);
    if (hold.Result() != simlink::kResultOk)
        return hold.Result();
    uint8_t record[kMaxRecordBytes] = {};
    // Sets read the record too, because it is written back whole and the other fields must keep
    // their values.
    const uint32_t read = EffectGet(call.link, id, record, bytes);
    if (read != simlink::kResultOk)
        return read;
    if (!call.set) {
        switch (row.d) {
        case kFieldTenths:
            // Rounding matters here: 0.7f times 10 is slightly below 7 and a plain cast would
            // answer 6.
            return AnswerInteger(call, static_cast<int32_t>(std::lround(Field<float>(record, row.c) * 10.0)));
        case kFieldPl2xMode:
        case kFieldNeoMode:
            return AnswerInteger(call, Field<int32_t>(record, row.c) == 2 ? 1 : 0);
        default:
            return AnswerInteger(call, Field<int32_t>(record, row.c));
        }
    }
    const int32_t value = SetInteger(call);
    switch (row.d) {
    case kFieldTenths:
        PutField<float>(record, row.c, static_cast<float>(value) / 10.0f);
        break;
    case kFieldPl2xMode:
        // On is 2 in both mode fields, but off is 3 here and 1 for kFieldNeoMode. A read answers 1
        // only for 2.
        PutField<int32_t>(record, row.c, value ? 2 : 3);
        break;
    case kFieldNeoMode:
        PutField<int32_t>(record, row.c, value ? 2 : 1);
        break;
    case kFieldTwoFields:
        // Both words get the same value, the second here and the first in the default case. A read
        // looks at the first only.
        PutField<int32_t>(record, row.c + 1, value);
        [[fallthrough]];
    default:
        PutField<int32_t>(record, row.c, value);
        break;
    }
    return EffectSet(call.link, id, record, bytes);
}

uint32_t BassField(PropertyCall& call, const PropertyRow& row)
{
    // Record channels of the size flags and the mask bits that stand for them.
    static const int32_t kChannels[] = {0, 1, 2, 4, 5, 6, 7};
    // The two tables run in parallel and have to stay the same length as the loops below. A mask
    // of 0x211 selects channels 0, 4 and 6. Channel 3 has no entry, so bit 0x8 is ignored on a set
    // and never reported.
    static const int32_t kBits[] = {0x1, 0x2, 0x4, 0x10, 0x20, 0x200, 0x400};
    EndpointHold hold(call.link);
    if (hold.Result() != simlink::kResultOk)
        return hold.Result();
    if (row.a == 3) {
        if (call.set) {
            const int32_t mask = SetInteger(call);
            for (size_t i = 0; i < 7; ++i) {
                int32_t record[5] = {kChannels[i], 0, (mask & kBits[i]) ? 1 : 0, 0, 0};
                // Each channel is a write of its own, so a failure stops the loop with the earlier
                // channels already changed.
                const uint32_t result = EffectSet(call.link, kBassProperty, record, sizeof(record));
                if (result != simlink::kResultOk)
                    return result;
            }
            return simlink::kResultOk;
        }
        int32_t mask = 0;
        for (size_t i = 0; i < 7; ++i) {
            int32_t selector[2] = {kChannels[i], 0};
            int32_t record[5] = {};
            const uint32_t result =
                SelectedGet(call.link, kBassProperty, selector, sizeof(selector), record, sizeof(record));
            if (result != simlink::kResultOk)
                return result;
            if (record[2])
                mask |= kBits[i];
        }
        return AnswerInteger(call, mask);
    }
    int32_t selector[2] = {kBassBlock, 0};
    uint8_t record[kBassRecordBytes] = {};
    // Mode, frequency and gain share one record, so it is read before a set to keep the two fields
    // that are not being changed.
    const uint32_t read = SelectedGet(call.link, kBassProperty, selector, sizeof(selector), record, sizeof(record));
    if (read != simlink::kResultOk)
        return read;
    // {8, 0, mode, frequency, gain (float)}
    if (!call.set) {
        if (row.a == 0)
            return AnswerInteger(call, Field<int32_t>(record, 2) ? 1 : 0);
        if (row.a == 1)
            return AnswerInteger(call, Field<int32_t>(record, 3));
        // The driver's gain is a float in dB and the property a whole level: -12 dB reads as level
        // 0, and level 12 is written as 0 dB.
        return AnswerInteger(call, static_cast<int32_t>(std::lround(Field<float>(record, 4) + kBassLevelOffset)));
    }
    const int32_t value = SetInteger(call);
    // The address words are set again, so the write goes to the bass block whatever the reply held
    // in them.
    PutField<int32_t>(record, 0, kBassBlock);
    PutField<int32_t>(record, 1, 0);
    if (row.a == 0)
        PutField<int32_t>(record, 2, value ? 1 : 0);
    else if (row.a == 1)
        PutField<int32_t>(record, 3, value);
    else
        PutField<float>(record, 4, static_cast<float>(value - kBassLevelOffset));
    return EffectSet(call.link, kBassProperty, record, sizeof(record));
}

uint32_t SpeakerSwitch(PropertyCall& call, const PropertyRow& row)
{
    EndpointHold hold(call.link);
    if (hold.Result() != simlink::kResultOk)
        return hold.Result();
    if (call.set) {
        int32_t record[5] = {kSpeakerControl, kSpeakerEnableItem, SetInteger(call) ? 1 : 0, 0, 0};
        return EffectSet(call.link, kSpeakerProperty, record, sizeof(record));
    }
    int32_t selector[2] = {kSpeakerControl, kSpeakerEnableItem};
    uint8_t record[kSpeakerRecordBytes] = {};
    const uint32_t result = SelectedGet(call.link, kSpeakerProperty, selector, sizeof(selector), record, sizeof(record));
    // Byte 8 is the low byte of the third word, where the set above puts the switch.
    return result == simlink::kResultOk ? AnswerInteger(call, record[8] ? 1 : 0) : result;
}

uint32_t SpeakerPlace(PropertyCall& call, const PropertyRow& row)
{
    const int32_t slot = row.a;
    const bool angle = row.b == 0;
    EndpointHold hold(call.link);
    if (hold.Result() != simlink::kResultOk)
        return hold.Result();
    // Nothing is kept for a device without virtual speakers.
    int32_t probe[2] = {kSpeakerControl, kSpeakerCountItem};
    uint8_t answer[kSpeakerRecordBytes] = {};
    // Only the result of this probe counts; the answer itself is not used.
    const uint32_t present = SelectedGet(call.link, kSpeakerProperty, probe, sizeof(probe), answer, sizeof(answer));
    if (present != simlink::kResultOk)
        return present;
    const std::u16string key = row.name;
    if (!call.set) {
        int32_t value = 0;
        const uint32_t result = PlaceValue(call.link, slot, key, angle, &value);
        return result == simlink::kResultOk ? AnswerInteger(call, value) : result;
    }
    const int32_t value = SetInteger(call);
    int32_t partner = 0;
    // The driver takes a position, not an angle or a distance alone, so the other half has to be
    // found before either can change.
    const uint32_t read = PlaceValue(call.link, slot, PartnerKey(key, angle), !angle, &partner);
    if (read != simlink::kResultOk)
        return read;
    const Position p = angle ? PositionOf(value, partner) : PositionOf(partner, value);
    uint8_t record[kSpeakerRecordBytes] = {};
    PutField<int32_t>(record, 0, slot);
    PutField<int32_t>(record, 1, 0);
    std::memcpy(record + 8, &p, sizeof(p));
    const uint32_t written = EffectSet(call.link, kSpeakerProperty, record, sizeof(record));
    // The store follows the driver, so a refused position is not remembered. Only the value set is
    // stored, not its partner. A negative angle survives the cast to unsigned, as PlaceValue casts
    // it back.
    return written == simlink::kResultOk ? call.link.StoreSet(key, static_cast<uint32_t>(value)) : written;
}

uint32_t HeadphoneRoom(PropertyCall& call, const PropertyRow& row)
{
    EndpointHold hold(call.link);
    if (hold.Result() != simlink::kResultOk)
        return hold.Result();
    int32_t record[2] = {};  // {enable, room}
    // The enable byte read here is written back when only the room changes. For the stored modes,
    // a failed read also keeps a get from answering out of the store.
    const uint32_t read = EffectGet(call.link, kHeadphoneRoomProperty, record, sizeof(record));
    if (read != simlink::kResultOk)
        return read;
    if (!call.set) {
        if (row.a == 0)
            return AnswerInteger(call, (record[0] & 0xFF) ? 1 : 0);
        uint32_t stored = 0;
        // A key that was never stored is answered with kResultNotFound; the defaults in RoomOf
        // serve only to compute the room.
        const uint32_t result = call.link.StoreGet(HeadphoneKey(row.a), &stored);
        return result == simlink::kResultOk ? AnswerInteger(call, static_cast<int32_t>(stored)) : result;
    }
    const int32_t value = SetInteger(call);
    int32_t room = 0;
    const uint32_t computed = RoomOf(call.link, row.a, value, &room);
    if (computed != simlink::kResultOk)
        return computed;
    // Both words are written each time. Switching the processor on or off therefore also sends the
    // room that the store describes.
    int32_t next[2] = {row.a == 0 ? (value ? 1 : 0) : (record[0] & 0xFF), room};
    const uint32_t written = EffectSet(call.link, kHeadphoneRoomProperty, next, sizeof(next));
    // The enable switch is kept by the driver alone, so row 0 ends here.
    if (written != simlink::kResultOk || row.a == 0)
        return written;
    return call.link.StoreSet(HeadphoneKey(row.a), static_cast<uint32_t>(value));
}

}  // namespace kx::orvancfg
