// The effect defaults of every page family, one table keyed by the page's
// feature word. At start-up IDriverInstance::ReapplyEffects runs the row of
// each feature an endpoint supports; each page's static InitDefaults is a
// call of its own row (RunDefaultWriter) and adds no values.
//
// A row reads its master key (integer, kept in the value cache) of the
// first active record of the endpoint type and writes its defaults, in
// order and ignoring the results, only when that read fails; a per-key
// row reads and defaults each key on its own; "Boost" and "Virtual"
// have rules of their own (below).
#pragma once

#include "base/wintypes.h"

#include <span>
#include <string_view>

class IDriverInstance;

struct DefaultValue {
    const WCHAR* key;
    int valueType;  // PropertyValueType
    LONG integer;
    float real;     // for valueType 2
    bool hasExtra;  // written with the extra integer below (type 0)
    LONG extra;
};

enum class DefaultWriterKind {
    MasterKey,  // the first value's key decides for all of them
    EachKey,    // each key is read and defaulted on its own
    Custom,     // the row's own function
};

struct DefaultWriterRow {
    const WCHAR* feature;
    DefaultWriterKind kind;
    std::span<const DefaultValue> values;
    // Written after the others in every case.
    std::span<const DefaultValue> always;
    void (*custom)(IDriverInstance& driver, int endpointType);
};

// The row of a feature word; null when none.
const DefaultWriterRow* FindDefaultWriter(std::u16string_view feature);
// Runs that row for the endpoint type; false when no row has the word.
bool RunDefaultWriter(IDriverInstance& driver, std::u16string_view feature, int endpointType);
// The microphone karaoke page's defaults: the singing-echo row when echo
// is offered, then the voice-changer row when voice is offered.
void RunMicKaraokeDefaults(IDriverInstance& driver, int endpointType, int echoOffered, int voiceOffered);

// The features whose rows ReapplyEffects runs after "Virtual" and the
// karaoke rows, in this order.
extern const std::span<const WCHAR* const> kReapplyFeatureOrder;

// The speaker shifter's channels: their angle and distance keys and
// default angle (degrees, 0 ahead, positive to the right), in the room
// panel's speaker order.
struct SpeakerShiftKeys {
    const WCHAR* angleKey;
    const WCHAR* distanceKey;
    LONG defaultAngle;
};
extern const std::span<const SpeakerShiftKeys> kSpeakerShiftChannels;
// The level whose distance the shifter's defaults place every speaker at
// (dB), and the distance that stands for it when the query fails.
inline constexpr LONG kSpeakerShiftDefaultLevel = -4;
inline constexpr LONG kSpeakerShiftDefaultDistance = 30;
// The shifter's distance of a level in dB ("GetSpeakerShiftDistanceByDB",
// kept in the value cache), asked of the first active record of the type,
// or of the current device with type 0; false when the query fails.
bool QuerySpeakerShiftDistance(IDriverInstance& driver, int endpointType, LONG level, LONG* distance);
