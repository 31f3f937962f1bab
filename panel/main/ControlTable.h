// ControlTable: the device settings a profile knows, one row each: the
// property key (or an app-local "__" key), the endpoint kinds it exists on
// as EndpointMask bits, the page word of its feature, the page master
// switch it depends on, how its value travels and what the profile code
// does with it. 150 slots: rows 0..111 filled, the rest empty; every scan
// visits all 150 in order, every lookup by key takes the first match.
//
// EndpointMask bits: Speaker 1, HeadPhone 2, SPDIFOut 4, SPDIFIn 8, MicIn 16,
// LineIn 32, StereoMix 64, DesktopMic 128, SPDIFInRCA 256, SpeakerQuarter
// 512; any other endpoint type (HDMI among them) counts as Speaker.
#pragma once

#include <string_view>

class IDriverInstance;

// How a row's value travels (PropertyValueType): 4-byte integer, float, or
// an integer carried as a 2-byte value of type 1.
enum ControlValueType : int {
    kControlInteger = 0,
    kControlFloat = 2,
    kControlShortInteger = 5,
};

// Row flags.
inline constexpr int kControlMasterSwitch = 1;    // a page master switch (switched off before a profile applies)
inline constexpr int kControlDriverProperty = 2;  // named by Name in a profile (else by UIName)
inline constexpr int kControlProfileSetting = 4;  // collected into, and compared with, profiles

struct ControlRow {
    std::u16string_view key;
    int endpointMask = 0;
    std::u16string_view pageWord;
    std::u16string_view enableKey;
    // 0 in the table; the profile panel's copies use it as a mask of endpoints.
    int endpointMarks = 0;
    int valueType = 0;
    int flags = 0;
};

inline constexpr int kControlTableSlots = 150;
extern const ControlRow ControlTable[kControlTableSlots];

int EndpointMaskFromType(int endpointType);
// The endpoint type of one of the nine bits rows use; Speaker (1) for any other value.
int EndpointTypeFromMask(int bit);
// The first slot whose key equals name exactly; -1 when none.
int FindControlRow(std::u16string_view name);
// Writes the integer 0 to every master switch (rows with kControlMasterSwitch)
// on the first active device of each endpoint kind the mask and the row
// share, slots in order and bits ascending; results are not examined.
void TurnOffEffectsForMask(IDriverInstance& driver, int mask);
