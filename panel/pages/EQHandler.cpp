/*
 * Keeps an equaliser page in step with the driver and with a file of named gain sets. ReadState
 * loads the switch and the bands and works out which preset they match; UpdateControls then shows
 * that state, and its three flags limit which groups of controls are touched. Sliders, presets and
 * profiles all write through SetBandGain and report each band, after which the preset mark is
 * matched anew. ReadProfileFile must run before a profile is saved or deleted, since it sets the
 * path that WriteProfileFile uses. The profile list is a copy of m_profiles that is refilled only
 * once it has been emptied.
 */
#include "pages/EQHandler.h"

#include "app/AppServices.h"
#include "app/DefaultWriterTable.h"
#include "app/DriverInstanceInterface.h"
#include "app/MainHandlerInterface.h"
#include "skin/SkinButton.h"
#include "skin/SkinComboBox.h"
#include "skin/SkinSlider.h"
#include "skin/SkinTextBox.h"
#include "skin/SkinValues.h"

#include <cmath>

namespace {

constexpr const char16_t* kSwitchKey = u"Enable_EQ_GFX";
// ReadState, PollChanged and the writers must pass the same type for a key: this one for the
// switch, kBandType for the bands.
constexpr int kSwitchType = 1;
constexpr int kBandType = 0;
// Gains this close count as equal, so 3.00 and 3.02 match while 3.00 and 3.05 do not.
constexpr double kProfileTolerance = 0.03;
constexpr UINT kErrorBox = 16;
constexpr UINT kYesNoBox = 68;
constexpr int kYes = 6;
constexpr const char16_t* kErrorTitle = u"ml_DialogMsgBox_Error";
constexpr const char16_t* kWarningTitle = u"ml_DialogMsgBox_Warning";
// SaveProfile refuses a name with any of these, the characters Windows bars from file names.
constexpr const char16_t kForbiddenNameCharacters[] = u"/\\:*?\"<>|";

bool SameGains(const EQGains& a, const EQGains& b)
{
    for (size_t band = 0; band < kEQBandCount; ++band)
        if (!IsNearlyEqual(a[band], b[band], kProfileTolerance))
            return false;
    return true;
}

// Strips spaces at both ends only, so "  My  EQ " becomes "My  EQ". Tabs stay, and text made of
// spaces alone gives an empty string, which SaveProfile rejects.
std::u16string TrimSpaces(const std::u16string& text)
{
    const size_t first = text.find_first_not_of(u' ');
    if (first == std::u16string::npos)
        return u"";
    const size_t last = text.find_last_not_of(u' ');
    return text.substr(first, last - first + 1);
}

}  // namespace

CEQHandler::CEQHandler(std::u16string name) : CBaseHandler(std::move(name)) {}

void CEQHandler::InitDefaults(int endpointType) { RunDefaultWriter(*GetDriverInstance(), u"EQ", endpointType); }

bool CEQHandler::IsQuarter() const { return m_strName == u"SpeakerQuarterEQHandler"; }

// The word sits inside language keys, as in "ml_SpeakerEQ_ProfileName_Invalid". The quarter page
// shares the speaker texts although it has its own file, and an unknown handler name falls through
// to the SPDIF word.
std::u16string CEQHandler::MessageWord() const
{
    if (m_strName == u"SpeakerEQHandler" || IsQuarter())
        return u"SpeakerEQ";
    if (m_strName == u"HeadPhoneEQHandler")
        return u"HeadPhoneEQ";
    return u"SPDIFOutEQ";
}

int CEQHandler::ShowMessage(const char16_t* titleKey, const std::u16string& textKey, UINT type)
{
    CWnd* owner = m_pWindow != nullptr ? m_pWindow->GetOwnerDialog() : nullptr;
    return AppServices().ShowMessageBox(owner, AppServices().GetLanguageText(textKey),
                                        AppServices().GetLanguageText(titleKey), type);
}

// ---- Profiles file --------------------------------------------------------------------------

void CEQHandler::ReadProfileFile()
{
    // The handler name picks the file, with the SPDIF one as the fallback. The subclass
    // constructors call this after the base constructor has stored the name.
    std::u16string file = u"SPDIFOutEQProfile.dat";
    if (m_strName == u"SpeakerEQHandler")
        file = u"SpeakerEQProfile.dat";
    else if (IsQuarter())
        file = u"SpeakerQuarterEQProfile.dat";
    else if (m_strName == u"HeadPhoneEQHandler")
        file = u"HeadphoneEQProfile.dat";
    m_strProfilePath = AppServices().DataFolder() + u"EffectPlugins\\" + file;
    m_profiles = ReadEQProfileFile(m_strProfilePath);
    // The stored index may lie beyond the profiles just read; FillProfileList brings it into range
    // when the list is shown.
    m_nProfileSelection = AppServices().GetEQIndex(IsQuarter());
}

bool CEQHandler::WriteProfileFile()
{
    if (!WriteEQProfileFile(m_strProfilePath, m_profiles)) {
        ShowMessage(kErrorTitle, u"ml_" + MessageWord() + u"_ProfileName_SaveError", kErrorBox);
        return false;
    }
    // The selection is stored only after the file was replaced, so a failed save does not leave an
    // index that belongs to the unsaved set.
    AppServices().SetEQIndex(IsQuarter(), m_nProfileSelection);
    return true;
}

// ---- Reading and showing ---------------------------------------------------------------------

void CEQHandler::ReadState()
{
    IDriverInstance* driver = GetDriverInstance();
    int value = 0;
    // GetProperty returns 0 on success, and a failed read counts as off. Any nonzero value becomes
    // 1, which ToggleEnable relies on when it computes 1 - m_nEnabled.
    m_nEnabled = driver->GetProperty(kSwitchKey, &value, kSwitchType, sizeof value, nullptr, 0, 0, TRUE, FALSE) == 0
                     ? (value != 0 ? 1 : 0)
                     : 0;
    for (size_t band = 0; band < kEQBandCount; ++band) {
        value = 0;
        // A band that cannot be read counts as 0 dB, whatever the failed call left in value.
        if (driver->GetProperty(EQBandTable[band].key, &value, kBandType, sizeof value, nullptr, 0, 0, TRUE, FALSE) !=
            0)
            value = 0;
        m_gains[band] = static_cast<float>(value);
    }
    m_nPreset = MatchEQPreset(m_gains);
}

void CEQHandler::RedrawRoot()
{
    if (m_pWindow != nullptr)
        m_pWindow->Redraw(TRUE);
}

// Each flag limits the work to one group, so a caller can leave alone the controls the user is
// working with. The logo belongs to no group and follows the switch every time.
void CEQHandler::UpdateControls(bool sliders, bool presetButtons, bool profileControls)
{
    const BOOL enabled = m_nEnabled != 0 ? TRUE : FALSE;
    if (sliders) {
        for (size_t band = 0; band < kEQBandCount; ++band) {
            if (auto* slider = DYNAMIC_DOWNCAST(CxSkinSlider, FindControl(EQBandTable[band].slider))) {
                slider->SetValue(m_gains[band], FALSE);
                slider->SetEnabled(enabled, FALSE);
            }
        }
        for (const char16_t* label : EQLabelTable)
            if (CxSkinCtrl* control = FindControl(label))
                control->SetEnabled(enabled, FALSE);
    }
    if (CxSkinCtrl* logo = FindControl(u"EQ_Logo"))
        logo->SetEnabled(enabled, FALSE);
    if (presetButtons) {
        // The loop includes kEQUserDefined itself, whose button is the last in the table, so gains
        // that match no built-in preset still get a mark.
        for (int preset = 0; preset <= kEQUserDefined; ++preset) {
            if (auto* button = DYNAMIC_DOWNCAST(CxSkinButton, FindControl(EQPresetButtonTable[preset]))) {
                button->SetSelected(preset == m_nPreset ? 1 : 0, FALSE);
                button->SetEnabled(enabled, FALSE);
            }
        }
    }
    if (profileControls) {
        for (const char16_t* name : {u"BtnSave", u"BtnDelete", u"EQProfileName"})
            if (CxSkinCtrl* control = FindControl(name))
                control->SetEnabled(enabled, FALSE);
        FillProfileList();
    }
}

void CEQHandler::FillProfileList()
{
    auto* list = dynamic_cast<CxSkinComboBox*>(FindControl(u"EQProfileList"));
    if (list == nullptr)
        return;
    list->SetEnabled(m_nEnabled != 0 ? TRUE : FALSE, FALSE);
    // Filling happens only when the list is empty. Code that changes m_profiles must therefore
    // call ResetContent first, or the old names stay on show.
    if (list->GetCount() == 0) {
        for (const auto& entry : m_profiles) {
            const int index = list->AddString(entry.first);
            // The name is stored as the item's value because ApplyUserProfile and DeleteProfile
            // look the profile up by it, not by position.
            if (index >= 0)
                list->SetItemValue(index, entry.first);
        }
    }
    const int count = list->GetCount();
    // Keeps the selection inside the list: with three profiles an index of 5 becomes 2, and an
    // empty list gives 0.
    if (count == 0)
        m_nProfileSelection = 0;
    else if (m_nProfileSelection >= count)
        m_nProfileSelection = count - 1;
    list->SetCurSel(m_nProfileSelection, FALSE);
}

void CEQHandler::Refresh()
{
    ReadState();
    if (auto* button = DYNAMIC_DOWNCAST(CxSkinButton, FindControl(u"BtnEnableEQ")))
        button->SetSelected(m_nEnabled, FALSE);
    UpdateControls(true, true, true);
    RedrawRoot();
}

// Compares live driver values with the cached ones to learn whether the page is out of date. A
// failed read counts as 0 on either side.
BOOL CEQHandler::PollChanged()
{
    IDriverInstance* driver = GetDriverInstance();
    const auto read = [driver](const char16_t* key, int type, int fromCache) {
        int value = 0;
        if (driver->GetProperty(key, &value, type, sizeof value, nullptr, 0, 0, FALSE, fromCache) != 0)
            return 0;
        return value;
    };
    const int live = read(kSwitchKey, kSwitchType, FALSE);
    const int cached = read(kSwitchKey, kSwitchType, TRUE);
    // While the switch is off on both sides, band changes are ignored and the answer is FALSE. A
    // switch that differs is enough for TRUE, so the bands are compared only when both reads give
    // the same nonzero value.
    if (live == 0 || live != cached)
        return live != cached ? TRUE : FALSE;
    for (const EQBandRow& band : EQBandTable)
        if (read(band.key, kBandType, FALSE) != read(band.key, kBandType, TRUE))
            return TRUE;
    return FALSE;
}

// ---- Writes ----------------------------------------------------------------------------------

void CEQHandler::ReportBand(int band)
{
    if (IMainHandler* main = GetMainHandler())
        main->OnPropertyChanged(EQBandTable[band].key, 0);
}

int CEQHandler::ToggleEnable()
{
    int value = 1 - m_nEnabled;
    if (GetDriverInstance()->SetProperty(kSwitchKey, &value, kSwitchType, sizeof value, nullptr, 0, 0) != 0) {
        // The page shows the driver's value again, not the refused one.
        Refresh();
        return 0;
    }
    // Only an accepted write gets this far, so the main handler never hears of a refused switch.
    m_nEnabled = value;
    Refresh();
    if (IMainHandler* main = GetMainHandler())
        main->OnPropertyChanged(kSwitchKey, 1);
    return 1;
}

int CEQHandler::SetBandGain(int band, float gain)
{
    if (band < 0 || band >= static_cast<int>(kEQBandCount))
        return 0;
    // The driver takes whole numbers cut toward zero: 3.7 is written as 3 and -3.7 as -3.
    int value = static_cast<int>(std::trunc(gain));
    if (GetDriverInstance()->SetProperty(EQBandTable[band].key, &value, kBandType, sizeof value, nullptr, 0, 0) != 0)
        return 0;
    // The uncut gain is kept here until the next ReadState replaces it with the driver's whole
    // number. After a refused write the old gain stays, so m_gains does not claim a value the
    // driver never took.
    m_gains[band] = gain;
    return 1;
}

int CEQHandler::SelectPreset(int preset)
{
    // kEQUserDefined is refused as well, because it stands for a choice without a row of gains in
    // EQPresetTable.
    if (preset < 0 || preset >= kEQUserDefined)
        return 0;
    // Every band is a write of its own, and a refused one does not stop the others.
    for (size_t band = 0; band < kEQBandCount; ++band) {
        SetBandGain(static_cast<int>(band), EQPresetTable[preset][band]);
        ReportBand(static_cast<int>(band));
    }
    // The mark follows what the driver took: a refused band leaves another match.
    m_nPreset = MatchEQPreset(m_gains);
    UpdateControls(true, true, false);
    RedrawRoot();
    return 0;
}

void CEQHandler::OnSliderChanged(const std::u16string& name, float value, BOOL)
{
    for (size_t band = 0; band < kEQBandCount; ++band) {
        if (name == EQBandTable[band].slider) {
            SetBandGain(static_cast<int>(band), value);
            ReportBand(static_cast<int>(band));
            break;
        }
    }
    // Moving one slider can leave a preset or land on one, so the match is made again over all
    // bands.
    m_nPreset = MatchEQPreset(m_gains);
    // The sliders are left out, so the one being moved is not set again from here.
    UpdateControls(false, true, false);
    RedrawRoot();
}

BOOL CEQHandler::OnClick(const std::u16string& name)
{
    if (name == u"BtnEnableEQ")
        return ToggleEnable();
    if (name == u"BtnSave") {
        SaveProfile();
        return TRUE;
    }
    if (name == u"BtnDelete")
        return DeleteProfile(m_nProfileSelection);
    // Stops before the user-defined button, which has no preset gains; the branch below applies
    // the selected profile for it.
    for (int preset = 0; preset < kEQUserDefined; ++preset)
        if (name == EQPresetButtonTable[preset])
            return SelectPreset(preset);
    if (name == EQPresetButtonTable[kEQUserDefined]) {
        if (ApplyUserProfile(m_nProfileSelection) == 0)
            Refresh();
        return FALSE;
    }
    return FALSE;
}

void CEQHandler::OnSelectionChanged(const std::u16string&, int index)
{
    // Must come before ApplyUserProfile, whose Refresh sets the list to m_nProfileSelection. With
    // the old index still there, the list would jump back to the previous entry.
    m_nProfileSelection = index;
    ApplyUserProfile(index);
    AppServices().SetEQIndex(IsQuarter(), index);
}

// ---- User profiles ---------------------------------------------------------------------------

int CEQHandler::ApplyUserProfile(int index)
{
    auto* list = dynamic_cast<CxSkinComboBox*>(FindControl(u"EQProfileList"));
    if (list == nullptr)
        return 0;
    // Only an empty list brings up the message. An item whose name has no profile ends quietly
    // below.
    if (list->GetCount() == 0) {
        ShowMessage(kErrorTitle, u"ml_" + MessageWord() + u"_ProfileName_LoadError", kErrorBox);
        return 0;
    }
    const auto found = m_profiles.find(list->GetItemValue(index));
    if (found == m_profiles.end())
        return 0;
    // A copy, so the loop does not depend on the map entry while ReportBand calls out to the main
    // handler.
    const EQGains gains = found->second;
    // Gains already in force are not written again, which spares ten writes and reports when the
    // same profile is chosen twice.
    if (!SameGains(m_gains, gains)) {
        for (size_t band = 0; band < kEQBandCount; ++band) {
            SetBandGain(static_cast<int>(band), gains[band]);
            ReportBand(static_cast<int>(band));
        }
        Refresh();
    }
    // The mark follows what the driver holds: user defined unless a refused
    // band left the gains on a preset.
    m_nPreset = MatchEQPreset(m_gains);
    UpdateControls(false, true, false);
    return 0;
}

int CEQHandler::DeleteProfile(int index)
{
    auto* list = dynamic_cast<CxSkinComboBox*>(FindControl(u"EQProfileList"));
    if (list != nullptr) {
        // The name must be taken before the list is emptied, since the index finds nothing
        // afterwards.
        const std::u16string name = list->GetItemValue(index);
        const std::u16string deleteError = u"ml_" + MessageWord() + u"_ProfileName_DeleteError";
        if (name.empty()) {
            ShowMessage(kErrorTitle, deleteError, kErrorBox);
            return 0;
        }
        list->DeleteString(index);
        // Emptying the list is what makes FillProfileList build it again from m_profiles, both
        // after a successful delete and after a rollback.
        list->ResetContent();
        const auto found = m_profiles.find(name);
        if (found == m_profiles.end()) {
            ShowMessage(kErrorTitle, deleteError, kErrorBox);
            return 0;
        }
        const EQProfiles before = m_profiles;
        m_profiles.erase(found);
        if (!WriteProfileFile())
            m_profiles = before;  // the file keeps it, so the list does too
    }
    // Refills the list and pulls the selection into range: deleting entry 2 of entries 0 to 2
    // leaves 1 selected.
    UpdateControls(false, false, true);
    if (list != nullptr && list->GetCount() > 0) {
        if (m_nProfileSelection >= list->GetCount())
            m_nProfileSelection = list->GetCount() - 1;
        // The profile now selected takes over only if user-defined gains were in force. A built-in
        // preset keeps playing untouched.
        if (m_nPreset == kEQUserDefined) {
            ApplyUserProfile(m_nProfileSelection);
            list->Invalidate(FALSE);
        }
    }
    return 1;
}

// Tells whether a name would read like a built-in preset. Both the button's raw text and its
// translation are compared; a missing button or an empty text matches nothing.
bool CEQHandler::IsPresetButtonText(const std::u16string& name)
{
    for (int preset = 0; preset < kEQUserDefined; ++preset) {
        CxSkinCtrl* button = FindControl(EQPresetButtonTable[preset]);
        if (button == nullptr)
            continue;
        const std::u16string& text = button->GetText();
        if (!text.empty() && (name == text || name == AppServices().TranslateText(text)))
            return true;
    }
    return false;
}

void CEQHandler::SaveProfile()
{
    const std::u16string sameAsPreset = u"ml_" + MessageWord() + u"_ProfileName_ContentSameAsPreset";
    // Gains equal to a built-in preset are not stored as a profile, so this test comes before the
    // name is even read.
    if (m_nPreset != kEQUserDefined) {
        ShowMessage(kErrorTitle, sameAsPreset, kErrorBox);
        return;
    }
    auto* box = DYNAMIC_DOWNCAST(CxSkinTextBox, FindControl(u"EQProfileName"));
    if (box == nullptr)
        return;
    std::u16string typed;
    box->GetText(typed);
    const std::u16string name = TrimSpaces(typed);
    const std::u16string prompt = AppServices().GetLanguageText(u"ml_SpeakerEQ_ProfileName_Prompt");
    // The length limit must agree with the one in ParseEQProfiles, which stops at a longer name
    // and would lose that record and all after it.
    if (name.empty() || (!prompt.empty() && name == prompt) || name.size() > kEQProfileNameMax ||
        name.find_first_of(kForbiddenNameCharacters) != std::u16string::npos) {
        ShowMessage(kErrorTitle, u"ml_" + MessageWord() + u"_ProfileName_Invalid", kErrorBox);
        return;
    }
    if (IsPresetButtonText(name)) {
        ShowMessage(kErrorTitle, sameAsPreset, kErrorBox);
        return;
    }
    box->SetText(u"", FALSE);
    box->OnKillFocus(nullptr);
    // The gains are compared with every profile, the one of the same name included, so saving an
    // unchanged profile again ends here, before the question about replacing it.
    for (const auto& entry : m_profiles) {
        if (SameGains(entry.second, m_gains)) {
            ShowMessage(kErrorTitle, u"ml_PanelProfile_HasTheSameSettingInProfileList", kErrorBox);
            return;
        }
    }
    // Both copies are taken before the first change, so a failed write can restore the map and the
    // selection together.
    const EQProfiles before = m_profiles;
    const int selectionBefore = m_nProfileSelection;
    if (m_profiles.count(name) != 0) {
        if (ShowMessage(kWarningTitle, u"ml_" + MessageWord() + u"_HasTheSameUserDefineName", kYesNoBox) != kYes)
            return;
        // emplace does not overwrite an existing key, so without this erase the old gains would
        // survive the user's yes.
        m_profiles.erase(name);
    }
    const auto inserted = m_profiles.emplace(name, m_gains);
    auto* list = dynamic_cast<CxSkinComboBox*>(FindControl(u"EQProfileList"));
    if (list != nullptr) {
        // The list is filled in the map's own order, so the entry's distance from the start is its
        // list index: two entries ahead of it give 2. It is set before WriteProfileFile, which
        // stores it.
        m_nProfileSelection = static_cast<int>(std::distance(m_profiles.begin(), inserted.first));
        list->ResetContent();
    }
    if (!WriteProfileFile()) {
        // The old file stays, and so does the list.
        m_profiles = before;
        m_nProfileSelection = selectionBefore;
        if (list != nullptr)
            list->ResetContent();
    }
    UpdateControls(false, false, true);
    RedrawRoot();
}
