// EffectConflictTable: the effects that cannot run together. Each row
// names a switch and the direction it turned (on, or for two rows off)
// and lists the switches written 0, in order, with whether each write is
// reported to the main window (IMainHandler::OnPropertyChanged(key, 1)).
// All reads and writes are integers (value type 1) on the current device;
// the results of the writes are not examined.
//
// Rows, switched on unless said:
//   Enable_DHDVS_LFX, Enable_SURRSENS_LFX, Enable_TERVIK_HPSPK_LFX   each turns the other two off
//   Enable_PLIIX_LFX, Enable_NEOPC_LFX, Enable_Channel_COPY_LFX     each turns the other two off
//   Enable_MICECHO, Enable_MAGICVOICE                               each turns the other off
//   DolbyDigitalLiveControl, DTSInteractiveControl                   each turns the other off
//   Enable_AEC_LFX, Enable_MICARRAY_LFX                              turn Enable_ENC_LFX off
//   Enable_TERVIK_HPSPK_LFX off   turns channel copy off unless the speaker shifter (Enable_SS_LFX) is on
//   Enable_SS_LFX off             turns channel copy off on two channels (DevChannelNumControl)
//                                 without the virtualiser (Enable_TERVIK_HPSPK_LFX)
//
// After a row that touches the virtualiser or channel copy, GFSControl
// follows them: 1 exactly when the virtualiser is on and copy off. It is
// read and written only when it differs (an unreadable value differs). The
// state of a switch the row wrote or turned is known; any other is read (a
// failed read counts as off).
#pragma once

#include "base/wintypes.h"

#include <span>
#include <string_view>

class IDriverInstance;
class IMainHandler;

struct ConflictWrite {
    const WCHAR* key;
    bool reported;
};

// What a row needs before it writes.
enum class ConflictCondition {
    None,
    ShifterOff,            // Enable_SS_LFX reads 0 (or cannot be read)
    StereoWithoutVirtualizer,  // DevChannelNumControl reads 2 and the virtualiser is off
};

struct EffectConflictRow {
    const WCHAR* key;
    bool on;
    ConflictCondition condition;
    std::span<const ConflictWrite> writes;
};

extern const std::span<const EffectConflictRow> EffectConflictTable;

// The row of a switch turned on or off; null when none.
const EffectConflictRow* FindEffectConflicts(std::u16string_view key, bool on);
// Runs that row (writes, reports, GFSControl) on the current device;
// false, doing nothing, when there is no row. main may be null (nothing is
// reported then).
bool ApplyEffectConflicts(IDriverInstance& driver, IMainHandler* main, std::u16string_view key, bool on);
