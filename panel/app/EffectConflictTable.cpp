/*
 * Looks up a switch and the direction it turned in a fixed table, writes 0 to the switches that
 * conflict with it, and brings GFSControl into line. ApplyEffectConflicts drives all of this: it
 * finds the row, checks the row's condition against the driver, runs the writes in order and then
 * works out the follower value. The turned switch itself is not written here; its new state is
 * taken from the caller's arguments. No state is kept between calls, so whatever the row does not
 * settle is read from the driver each time.
 */
#include "app/EffectConflictTable.h"

#include "app/DeviceRecord.h"
#include "app/DriverInstanceInterface.h"
#include "app/MainHandlerInterface.h"

#include <string>

namespace {

constexpr const WCHAR* kVirtualizer = u"Enable_TERVIK_HPSPK_LFX";
constexpr const WCHAR* kChannelCopy = u"Enable_Channel_COPY_LFX";
constexpr const WCHAR* kShifter = u"Enable_SS_LFX";
constexpr const WCHAR* kFollower = u"GFSControl";
constexpr LONG kStereo = 2;

// The lists hold only the other members of a group, never the switch that was turned, and their
// order is the order of the writes.
constexpr ConflictWrite kOffDhdvs[] = {{u"Enable_SURRSENS_LFX", true}, {kVirtualizer, true}};
constexpr ConflictWrite kOffSurround[] = {{u"Enable_DHDVS_LFX", true}, {kVirtualizer, true}};
constexpr ConflictWrite kOffVirtualizer[] = {{u"Enable_DHDVS_LFX", true}, {u"Enable_SURRSENS_LFX", true}};
constexpr ConflictWrite kOffPliix[] = {{u"Enable_NEOPC_LFX", true}, {kChannelCopy, true}};
constexpr ConflictWrite kOffNeo[] = {{u"Enable_PLIIX_LFX", true}, {kChannelCopy, true}};
constexpr ConflictWrite kOffCopy[] = {{u"Enable_PLIIX_LFX", true}, {u"Enable_NEOPC_LFX", true}};
constexpr ConflictWrite kOffEcho[] = {{u"Enable_MAGICVOICE", true}};
constexpr ConflictWrite kOffVoice[] = {{u"Enable_MICECHO", true}};
constexpr ConflictWrite kOffDts[] = {{u"DolbyDigitalLiveControl", true}};
constexpr ConflictWrite kOffDdl[] = {{u"DTSInteractiveControl", true}};
constexpr ConflictWrite kOffEnc[] = {{u"Enable_ENC_LFX", true}};
constexpr ConflictWrite kOffCopyOnly[] = {{kChannelCopy, true}};

using C = ConflictCondition;
// Key and direction together select a row and the first match wins, so a second row with the same
// pair would never be reached. A pair that is absent, such as Enable_SS_LFX turned on, has no
// effect at all.
constexpr EffectConflictRow kRows[] = {
    {u"Enable_DHDVS_LFX", true, C::None, kOffDhdvs},
    {u"Enable_SURRSENS_LFX", true, C::None, kOffSurround},
    {kVirtualizer, true, C::None, kOffVirtualizer},
    {u"Enable_PLIIX_LFX", true, C::None, kOffPliix},
    {u"Enable_NEOPC_LFX", true, C::None, kOffNeo},
    {kChannelCopy, true, C::None, kOffCopy},
    // Copy off turns nothing off; GFSControl follows the virtualiser again.
    {kChannelCopy, false, C::None, {}},
    {u"Enable_MICECHO", true, C::None, kOffEcho},
    {u"Enable_MAGICVOICE", true, C::None, kOffVoice},
    {u"DTSInteractiveControl", true, C::None, kOffDts},
    {u"DolbyDigitalLiveControl", true, C::None, kOffDdl},
    {u"Enable_AEC_LFX", true, C::None, kOffEnc},
    {u"Enable_MICARRAY_LFX", true, C::None, kOffEnc},
    {kVirtualizer, false, C::ShifterOff, kOffCopyOnly},
    {kShifter, false, C::StereoWithoutVirtualizer, kOffCopyOnly},
};

// A driver result of 0 means success; callers must not use the value after any other result.
bool Read(IDriverInstance& driver, const WCHAR* key, LONG* value)
{
    return driver.GetProperty(key, value, kValueInteger1, 0, nullptr, 0, 0, 1, 0) == 0;
}

bool IsOn(IDriverInstance& driver, const WCHAR* key)
{
    LONG value = 0;
    return Read(driver, key, &value) && value != 0;
}

void WriteOff(IDriverInstance& driver, const WCHAR* key)
{
    const LONG off = 0;
    driver.SetProperty(key, &off, kValueInteger1, 0, nullptr, 0, 0);
}

// The state of a switch after the row: the row's own switch, a switch it
// wrote 0, or else what the driver holds.
bool StateAfter(IDriverInstance& driver, const EffectConflictRow& row, bool wrote, std::u16string_view key)
{
    // The row's own switch is tested first because its state is settled by the direction of the
    // turn, without asking the driver. For channel copy turned on, copy is therefore true here and
    // only the virtualiser is read.
    if (key == row.key)
        return row.on;
    if (wrote)
        return false;
    // The driver call takes a plain pointer, so key must view a null-terminated string; the
    // callers pass the constants above.
    return IsOn(driver, key.data());
}

}  // namespace

const std::span<const EffectConflictRow> EffectConflictTable(kRows);

const EffectConflictRow* FindEffectConflicts(std::u16string_view key, bool on)
{
    for (const EffectConflictRow& row : kRows) {
        if (key == row.key && row.on == on)
            return &row;
    }
    return nullptr;
}

bool ApplyEffectConflicts(IDriverInstance& driver, IMainHandler* main, std::u16string_view key, bool on)
{
    const EffectConflictRow* row = FindEffectConflicts(key, on);
    if (row == nullptr)
        return false;
    // Condition None leaves this true. An unmet condition skips only the writes and reports, not
    // the GFSControl step below.
    bool applies = true;
    if (row->condition == ConflictCondition::ShifterOff) {
        applies = !IsOn(driver, kShifter);
    } else if (row->condition == ConflictCondition::StereoWithoutVirtualizer) {
        LONG channels = 0;
        // The order of the tests matters: channels is compared only after a successful read, and
        // the virtualiser is asked about only on two channels.
        applies = Read(driver, u"DevChannelNumControl", &channels) && channels == kStereo &&
                  !IsOn(driver, kVirtualizer);
    }
    bool wroteVirtualizer = false, wroteCopy = false;
    if (applies) {
        for (const ConflictWrite& write : row->writes) {
            WriteOff(driver, write.key);
            // The views compare characters; comparing the bare pointers would test addresses
            // instead. These flags let StateAfter skip reading back a switch that was just written
            // 0.
            wroteVirtualizer |= std::u16string_view(write.key) == kVirtualizer;
            wroteCopy |= std::u16string_view(write.key) == kChannelCopy;
            if (write.reported && main != nullptr)
                main->OnPropertyChanged(write.key, 1);
        }
    }
    // Rows that can touch the virtualiser or the copy (whether or not they wrote).
    bool touches = key == kVirtualizer || key == kChannelCopy || key == kShifter;
    // The list is scanned even when nothing was written, so the follower is checked in that case
    // too. Enable_MICECHO touches neither switch and ends at the return below without reading
    // GFSControl.
    for (const ConflictWrite& write : row->writes)
        touches |= std::u16string_view(write.key) == kVirtualizer || std::u16string_view(write.key) == kChannelCopy;
    if (!touches)
        return true;
    const bool virtualizer = StateAfter(driver, *row, wroteVirtualizer, kVirtualizer);
    const bool copy = StateAfter(driver, *row, wroteCopy, kChannelCopy);
    // Enable_DHDVS_LFX turned on writes the virtualiser 0, so this gives 0 whatever copy is.
    // Channel copy turned off while the virtualiser reads 1 gives 1.
    const LONG wanted = virtualizer && !copy ? 1 : 0;
    LONG follower = 0;
    if (!Read(driver, kFollower, &follower) || follower != wanted)
        driver.SetProperty(kFollower, &wanted, kValueInteger1, 0, nullptr, 0, 0);
    // True says that a row was found, even if its condition was not met and nothing was written.
    return true;
}
