// CPanelProfileHandler: applying entries and the factory default, and
// following the device's values (page changes, the poll, the add check).
#include "main/PanelProfileHandler.h"

#include "app/AppServices.h"
#include "app/DeviceRecord.h"
#include "app/DriverInstanceInterface.h"
#include "app/EndpointNames.h"
#include "app/MainHandlerInterface.h"
#include "app/PrivateMessage.h"
#include "main/ControlTable.h"
#include "main/MainHandler.h"
#include "skin/LayerWnd.h"
#include "skin/SkinValues.h"

#include <cstdint>

namespace {

// Used for float values only; integer values have to match exactly.
constexpr double kProfileTolerance = 0.03;
constexpr const char16_t* kTerminalKey = u"OutputTerminalTypeControl";

// A control-table value read on an endpoint type: a float for value type
// 2, else an integer (with shortIntegers a 2-byte value of type 1 for
// value type 5). result is the library's (0 read).
struct ControlValue {
    int result = -1;
    double value = 0.0;
};

// store and fromCache go straight to the driver. The callers use three pairs: 1 and 0 read the
// live value and store it, 0 and 0 read the live value only, 0 and 1 read back what was stored
// earlier.
ControlValue ReadControlValue(IDriverInstance& driver, int type, const std::u16string& key, int valueType,
                              bool shortIntegers, int store, int fromCache)
{
    ControlValue read;
    if (valueType == kControlFloat) {
        float value = 0.0f;
        read.result = driver.GetPropertyByType(type, key, &value, kValueFloat, sizeof(value), nullptr, 0, 0, store,
                                               fromCache);
        read.value = value;
    } else {
        // Only callers that pass shortIntegers get the two-byte read; the others read the same
        // value type as a four-byte integer.
        const bool shortValue = shortIntegers && valueType == kControlShortInteger;
        int32_t value = 0;
        read.result = driver.GetPropertyByType(type, key, &value, shortValue ? kValueInteger1 : kValueInteger,
                                               shortValue ? 2 : 4, nullptr, 0, 0, store, fromCache);
        // A two-byte read fills only the low half of the zeroed integer, so the sign has to be
        // recovered by the cast: bytes FF FF leave 65535 in value, which becomes -1.
        read.value = shortValue ? static_cast<int16_t>(value) : value;
    }
    return read;
}

bool SameValue(int valueType, double a, double b)
{
    return valueType == kControlFloat ? IsNearlyEqual(a, b, kProfileTolerance) != FALSE : a == b;
}

// The profile's text as a number of its value type; false when it is none.
bool ProfileNumber(const ProfileValue& value, double* number)
{
    if (value.valueType == kControlFloat) {
        float parsed = 0.0f;
        if (!ParseProfileFloat(value.text, &parsed))
            return false;
        *number = parsed;
        return true;
    }
    int parsed = 0;
    if (!ParseProfileInteger(value.text, &parsed))
        return false;
    *number = parsed;
    return true;
}

// A text that does not parse as its value type equals nothing, so such a value counts as different
// from whatever the device holds.
bool ProfileValueEquals(const ProfileValue& value, double current)
{
    double number = 0.0;
    return ProfileNumber(value, &number) && SameValue(value.valueType, number, current);
}

// A key without a row in the control table is treated as a plain integer.
int ValueTypeOfKey(const std::u16string& key)
{
    const int slot = FindControlRow(key);
    return slot >= 0 ? ControlTable[slot].valueType : kControlInteger;
}

// Calls visit(row, endpoint type, map key) for every row carrying the
// flags and every endpoint of its mask whose page the device supports,
// until visit answers true; whether it did.
template <typename Visit>
bool VisitSupportedRows(IDriverInstance& driver, int flags, Visit visit)
{
    // Passing 0 as flags lets every row with a key through, because no bit is then required. With
    // several flags set, a row must carry all of them.
    for (const ControlRow& row : ControlTable) {
        if (row.key.empty() || (row.flags & flags) != flags)
            continue;
        // The mask is walked one bit at a time over ten positions, 1 to 512. A row with mask 5 is
        // tried for bit 1 and then bit 4, each as its own endpoint type with its own support
        // check.
        for (int bit = 1; bit <= 512; bit <<= 1) {
            if (!(row.endpointMask & bit))
                continue;
            const int type = EndpointTypeFromMask(bit);
            const std::u16string endpoint = driver.EndpointTypeName(type);
            if (!driver.IsFeatureSupported(endpoint + std::u16string(row.pageWord)))
                continue;
            // The map key is the endpoint name, a dot and the row's key, the form in which profile
            // values are looked up by name.
            if (visit(row, type, endpoint + u"." + std::u16string(row.key)))
                return true;
        }
    }
    return false;
}

// Which output terminal selects the endpoint type's device.
int TerminalOfType(int type, int previous)
{
    switch (type) {
    case kEndpointSpeaker:
    case kEndpointSpeakerQuarter:
        return 1;
    case kEndpointHeadPhone:
        return 2;
    case kEndpointSpdifOut:
        return 3;
    default:
        // Types without a terminal of their own keep the caller's last answer, so a walk over
        // several types does not lose a terminal it has already found.
        return previous;
    }
}

}  // namespace

// Takes the baseline that FindChangedProperty compares with. The visitor answers false every time
// so that the walk does not stop at the first row.
void CPanelProfileHandler::FillValueCache()
{
    IDriverInstance& driver = *GetDriverInstance();
    VisitSupportedRows(driver, 0, [&](const ControlRow& row, int type, const std::u16string&) {
        ReadControlValue(driver, type, std::u16string(row.key), row.valueType, true, 1, 0);
        return false;
    });
}

// Compares the live value with the stored one for each supported profile setting and stops at the
// first difference, returning 1 and, if name is not null, its map key. It stores nothing itself,
// so a difference is reported again on the next call until the value is read with store set.
int CPanelProfileHandler::FindChangedProperty(std::u16string* name)
{
    IDriverInstance& driver = *GetDriverInstance();
    return VisitSupportedRows(driver, kControlProfileSetting,
                              [&](const ControlRow& row, int type, const std::u16string& mapKey) {
                                  const std::u16string key(row.key);
                                  const ControlValue live = ReadControlValue(driver, type, key, row.valueType, true, 0, 0);
                                  const ControlValue cached =
                                      ReadControlValue(driver, type, key, row.valueType, true, 0, 1);
                                  if (SameValue(row.valueType, live.value, cached.value))
                                      return false;
                                  if (name != nullptr)
                                      *name = mapKey;
                                  return true;
                              })
               ? 1
               : 0;
}

// Moves the selection after one value has changed and returns 1 if the selection is now another
// one. Names without a key part and endpoints other than the default render one are ignored with
// 0.
int CPanelProfileHandler::OnPropertyChanged(const std::u16string& name)
{
    // The search starts at index 1, so a dot in first place is not taken as the separator. The
    // endpoint is resolved from the full name, while the key is what follows the dot.
    const size_t dot = name.empty() ? std::u16string::npos : name.find(u'.', 1);
    if (dot == std::u16string::npos)
        return 0;
    IDriverInstance& driver = *GetDriverInstance();
    const int type = driver.EndpointTypeFromName(name);
    if (type != DefaultRenderType())
        return 0;
    const std::u16string key = name.substr(dot + 1);
    const int valueType = ValueTypeOfKey(key);
    const ControlValue current = ReadControlValue(driver, type, key, valueType, false, 0, 0);
    // With a profile selected, the change matters only if that profile holds an effective value
    // for the name and the device now differs from it. Otherwise the profile still describes the
    // device and the selection stays.
    if (m_strSelected != kUserDefinedSelection) {
        if (const ProfileRecord* record = GetRecord(m_strSelected)) {
            auto value = record->values.find(name);
            if (value == record->values.end() || !value->second.effective ||
                ProfileValueEquals(value->second, current.value))
                return 0;
        }
    }
    int result = 0;
    std::u16string found;
    for (const auto& [entry, record] : m_records) {
        if (entry == m_strSelected)
            continue;
        // The changed value is compared first because it rules out most records cheaply; only a
        // record that agrees on it gets the full comparison with the current settings.
        auto value = record->values.find(name);
        if (value != record->values.end() && value->second.effective &&
            ProfileValueEquals(value->second, current.value) && m_reader.MatchesCurrentSettings(*record)) {
            found = entry;
            break;
        }
    }
    // Stores the new value, so that the next poll does not report this change again.
    ReadControlValue(driver, type, key, valueType, false, 1, 0);
    if (!found.empty()) {
        m_strSelected = found;
        return 1;
    }
    // Nothing matches, so the selection falls back to the user-defined state. If it was there
    // already, the answer is 0 and the caller sees no change.
    result = m_strSelected != kUserDefinedSelection ? 1 : 0;
    m_strSelected = kUserDefinedSelection;
    return result;
}

// Returns 0 as soon as one profile already describes the default endpoint's settings, otherwise 1.
// Hidden and unavailable records are passed over, so they do not stop the user from adding a
// profile.
int CPanelProfileHandler::IsCurrentSettingsNew()
{
    IDriverInstance& driver = *GetDriverInstance();
    const std::u16string render = driver.GetDefaultRenderName();
    const int bit = EndpointMaskFromType(driver.EndpointTypeFromName(render));
    for (const auto& [name, record] : m_records) {
        if (!record->shown || !record->available || (record->endpointMask != 0 && !(record->endpointMask & bit)))
            continue;
        if (m_reader.MatchesValuesNamed(*record, render))
            return 0;
    }
    return 1;
}

void CPanelProfileHandler::StopVirtualRooms()
{
    // The cast also yields null when there is no main handler at all; the speaker test is then
    // stopped directly.
    if (auto* main = dynamic_cast<CMainHandler*>(GetMainHandler()))
        main->StopVirtualRooms();
    else
        StopSpeakerTestAndWait(1);
}

void CPanelProfileHandler::RefreshMainWindow()
{
    IMainHandler* main = GetMainHandler();
    if (main == nullptr)
        return;
    if (auto* handler = dynamic_cast<IHandler*>(main))
        handler->Refresh();
    main->RefreshCurrentEndpointPanel();
}

// Returns 0 if there is nothing to apply: no records, or the user-defined entry. An unknown entry
// or the one already selected gives 1 without touching the device.
int CPanelProfileHandler::ApplyProfile(const std::u16string& entry)
{
    if (m_records.empty() || entry == u"UserDefine")
        return 0;
    const ProfileRecord* record = GetRecord(entry);
    if (record == nullptr || entry == m_strSelected)
        return 1;
    StopVirtualRooms();
    IDriverInstance& driver = *GetDriverInstance();
    const int type = DefaultRenderType();
    // Effects go off before the document is applied, so that one the profile does not mention is
    // not carried over from the previous settings. The device format follows the document.
    TurnOffEffectsForMask(driver, EndpointMaskFromType(type));
    m_reader.SetMainHandler(GetMainHandler());
    m_reader.Apply(record->document, false);
    m_reader.ApplyDeviceFormat(type);
    // Set before the refresh, so that whatever reads the selection during it finds the new entry.
    m_strSelected = entry;
    RefreshMainWindow();
    return 1;
}

// Loads the default document once for each output terminal the device offers, then puts a terminal
// back. Without a terminal control a single load is enough. Returns the result of the last load,
// or 0 if none ran.
int CPanelProfileHandler::ApplyFactoryDefault()
{
    IDriverInstance& driver = *GetDriverInstance();
    const std::u16string path = AppServices().ExeFolder() + u"FactoryDefault.xml";
    m_nLastLoadResult = 0;
    auto loadAll = [&] {
        // Makes OnLoaded write the document to the device instead of keeping it as a record.
        // OnLoaded clears the flag after applying; clearing it here as well covers a load that
        // delivers no document.
        m_bApplyAll = true;
        LoadProfileRecord(path, true);
        m_bApplyAll = false;
    };
    int32_t current = 0, extra = 0;
    if (driver.GetRenderProperty(kTerminalKey, &current, kValueInteger, sizeof(current), &extra, kValueInteger,
                                 sizeof(extra), 1, 0) != 0) {
        loadAll();
        return m_nLastLoadResult;
    }
    m_reader.ClearDefaultDeviceTypes();
    // The same property is read a second time with 2 instead of 0 in the extra value, and the
    // answer is then used as a bit mask of terminals rather than as the current one.
    int32_t terminals = 0, setQuery = 2;
    if (driver.GetRenderProperty(kTerminalKey, &terminals, kValueInteger, sizeof(terminals), &setQuery,
                                 kValueInteger, sizeof(setQuery), 1, 0) != 0)
        terminals = 0;
    const int32_t first = 0, on = 1;
    auto writeTerminal = [&](int32_t terminal) {
        return driver.SetRenderProperty(kTerminalKey, &terminal, kValueInteger, sizeof(terminal), &first,
                                        kValueInteger, sizeof(first));
    };
    for (int32_t terminal = 1; terminal <= 2; ++terminal) {
        // Terminal n has bit n - 1: a mask of 3 runs both passes, a mask of 2 only the one for
        // terminal 2.
        if (!(terminals & (1 << (terminal - 1))))
            continue;
        writeTerminal(terminal);
        // The device list is read again after the switch and before the load, since the endpoints
        // to be written depend on the terminal.
        driver.RefreshDeviceList();
        driver.ReapplyEffects();
        driver.SetRenderProperty(u"DefaultDeviceControl", &on, kValueInteger, sizeof(on), nullptr, 0, 0);
        loadAll();
    }
    const std::vector<int>& defaults = m_reader.DefaultDeviceTypes();
    bool restored = false;
    int terminal = 1;
    // The last default type is tried first and the walk ends at the first successful write. With
    // speaker followed by headphone in the list, terminal 2 is written, and terminal 1 only if
    // that fails.
    for (auto type = defaults.rbegin(); type != defaults.rend() && !restored; ++type) {
        terminal = TerminalOfType(*type, terminal);
        restored = writeTerminal(terminal) == 0;
    }
    // No default type led to a successful write, so the terminal read at the start is put back.
    if (!restored)
        writeTerminal(current);
    driver.RefreshDeviceList();
    if (m_pWindow != nullptr)
        m_pWindow->PostMessageToOwner(PrivateMessage::AudioDevicesChanged, 0, 0);
    return m_nLastLoadResult;
}
