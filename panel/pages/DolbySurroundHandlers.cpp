/*
 * Runs a page that shows either a channel warning or a master switch with headphone and virtual
 * speaker choices, using driver values as its state. Clicks go through OnClick to ToggleEnable or
 * SetMode, which write one key, call UpdateControls to read the keys again, redraw and report the
 * key to the main handler. UpdateControls sets the stereo flag before it asks IsElementVisible,
 * which answers from that flag. One table of buttons drives clicks, selection marks and picture
 * visibility, so the three stay in step.
 */
#include "pages/DolbySurroundHandlers.h"

#include "app/DefaultWriterTable.h"
#include "app/MainHandlerInterface.h"
#include "pages/PageValues.h"
#include "skin/SkinButton.h"

namespace {

constexpr const char16_t* kEnableKey = u"Enable_DHDVS_LFX";
// The inline setters in the header spell out this key and the two mode keys again as literals, so
// a renamed key must change in both places.
constexpr const char16_t* kUseHeadphoneKey = u"DHDVS_USEDH";
constexpr const char16_t* kHeadphoneModeKey = u"DH_Mode";
constexpr const char16_t* kSpeakerModeKey = u"DVS_Mode";
constexpr const char16_t* kEnableButton = u"BtnEnableDolbySurroundEffect";
constexpr int kStereo = 2;

// UpdateControls touches only names listed here, so a new element of the page needs an entry or it
// is never shown, hidden or enabled with the rest.
constexpr const char16_t* kElementNames[] = {
    u"WarningContent", u"MainContent", u"TitleDolbyHPVS", u"TitleCheckDolbyHPVS", u"BtnEnableDolbySurroundEffect",
    u"BtnEnableHP", u"TitleCheckDolbyHP", u"BtnEnableVS", u"TitleCheckDolbyVS", u"BSDHP", u"LogoHP",
    u"BtnHPDH1", u"ImgHPDH1", u"BtnHPDH2", u"ImgHPDH2", u"BtnHPDH3", u"ImgHPDH3", u"BSDVS", u"LogoVS",
    u"BtnVSSmall", u"BtnVSLarge", u"ImgVSSmall", u"ImgVSLarge",
};
// Enabled only while the effect is on.
constexpr const char16_t* kSwitchedNames[] = {
    u"BtnEnableHP", u"TitleCheckDolbyHP", u"LogoHP", u"BtnHPDH1", u"ImgHPDH1", u"BtnHPDH2", u"ImgHPDH2",
    u"BtnHPDH3", u"ImgHPDH3", u"BtnEnableVS", u"TitleCheckDolbyVS", u"LogoVS", u"BtnVSSmall", u"BtnVSLarge",
    u"ImgVSSmall", u"ImgVSLarge",
};

// One row ties a button to a setting: a click writes value under key, and the button is marked
// while key reads value. The picture shows under the same condition, but only while its group is
// the one in use.
struct ModeButton {
    const char16_t* button;
    const char16_t* picture;  // null for the group switches
    const char16_t* key;
    LONG value;
    bool headphoneGroup;
};
// In the order UpdateControls selects them.
constexpr ModeButton kModeButtons[] = {
    {u"BtnEnableHP", nullptr, kUseHeadphoneKey, 1, true},
    {u"BtnEnableVS", nullptr, kUseHeadphoneKey, 0, false},
    {u"BtnVSSmall", u"ImgVSSmall", kSpeakerModeKey, 0, false},
    {u"BtnVSLarge", u"ImgVSLarge", kSpeakerModeKey, 1, false},
    {u"BtnHPDH1", u"ImgHPDH1", kHeadphoneModeKey, 0, true},
    {u"BtnHPDH2", u"ImgHPDH2", kHeadphoneModeKey, 1, true},
    {u"BtnHPDH3", u"ImgHPDH3", kHeadphoneModeKey, 2, true},
};

}  // namespace

// The header's extern declaration gives this const object external linkage. The span only points
// at the static array, which lives as long as the program.
const std::span<const char16_t* const> DolbyHPVSElementNames = kElementNames;

void CDolbyHPVSHandler::InitDefaults(int endpointType)
{
    RunDefaultWriter(*GetDriverInstance(), u"DolbyHPVS", endpointType);
}

void CDolbyHPVSHandler::Redraw()
{
    if (m_pWindow != nullptr)
        m_pWindow->Redraw(FALSE);
}

BOOL CDolbyHPVSHandler::IsElementVisible(const std::u16string& name)
{
    if (name == u"WarningContent")
        return m_nStereo == 0 ? TRUE : FALSE;
    if (name == u"MainContent")
        return m_nStereo != 0 ? TRUE : FALSE;
    IDriverInstance& driver = *GetDriverInstance();
    // Exactly one of the two shows. With DHDVS_USEDH at 1 it is BSDHP; any other value, 0
    // included, gives BSDVS.
    if (name == u"BSDHP" || name == u"BSDVS")
        return (ReadPageIntegerOrZero(driver, kUseHeadphoneKey) == 1) == (name == u"BSDHP") ? TRUE : FALSE;
    for (const ModeButton& mode : kModeButtons)
        if (mode.picture != nullptr && name == mode.picture) {
            // At most one mode picture is visible. With DHDVS_USEDH 1 and DH_Mode 1 only ImgHPDH2
            // shows, and both speaker pictures stay hidden whatever DVS_Mode holds.
            const LONG use = ReadPageIntegerOrZero(driver, kUseHeadphoneKey);
            const bool groupShown = mode.headphoneGroup ? use == 1 : use == 0;
            return groupShown && ReadPageIntegerOrZero(driver, mode.key) == mode.value ? TRUE : FALSE;
        }
    return TRUE;
}

BOOL CDolbyHPVSHandler::IsElementEnabled(const std::u16string& name)
{
    const LONG on = ReadPageIntegerOrZero(*GetDriverInstance(), kEnableKey);
    for (const char16_t* switched : kSwitchedNames)
        if (name == switched)
            return on != 0 ? TRUE : FALSE;
    return TRUE;
}

void CDolbyHPVSHandler::UpdateControls()
{
    IDriverInstance& driver = *GetDriverInstance();
    // The current device, as the refresh asks it.
    m_nStereo = ReadChannelCount(driver) == kStereo ? 1 : 0;
    for (const char16_t* name : kElementNames)
        if (CxSkinCtrl* control = FindControl(name)) {
            // A hidden element keeps its earlier enabled state, as that is set only for visible
            // ones.
            const BOOL visible = IsElementVisible(name);
            control->SetVisible(visible, FALSE);
            if (visible)
                control->SetEnabled(IsElementEnabled(name), FALSE);
        }
    auto select = [&](const char16_t* name, bool selected) {
        if (auto* button = DYNAMIC_DOWNCAST(CxSkinButton, FindControl(name)))
            button->SetSelected(selected ? 1 : 0, FALSE);
    };
    select(kEnableButton, ReadPageIntegerOrZero(driver, kEnableKey) != 0);
    // Buttons that share a key exclude each other: DVS_Mode 1 marks BtnVSLarge and clears
    // BtnVSSmall. Keys that all read 0 mark BtnEnableVS, BtnVSSmall and BtnHPDH1.
    for (const ModeButton& mode : kModeButtons)
        select(mode.button, ReadPageIntegerOrZero(driver, mode.key) == mode.value);
}

void CDolbyHPVSHandler::Refresh()
{
    const bool stereo = ReadChannelCount(*GetDriverInstance()) == kStereo;
    ShowMainContent(stereo ? 1 : 0);
    if (stereo)
        UpdateControls();
    Redraw();
}

int CDolbyHPVSHandler::ToggleEnable()
{
    IDriverInstance& driver = *GetDriverInstance();
    const LONG next = ReadPageIntegerOrZero(driver, kEnableKey) == 0 ? 1 : 0;
    if (!WritePageInteger(driver, kEnableKey, next)) {
        if (auto* button = DYNAMIC_DOWNCAST(CxSkinButton, FindControl(kEnableButton)))
            button->SetSelected(0, TRUE);
        return 1;
    }
    // Conflicting effects are dealt with only when switching on, and only after the write was
    // accepted, so a refused switch-on leaves them alone. This comes before UpdateControls, so the
    // page is drawn from the final state.
    if (next == 1)
        DisableConflictsOfDolbyHPVS();
    UpdateControls();
    Redraw();
    if (IMainHandler* main = GetMainHandler())
        main->OnPropertyChanged(kEnableKey, 1);
    return 1;
}

int CDolbyHPVSHandler::SetMode(const char16_t* key, int value)
{
    WritePageInteger(*GetDriverInstance(), key, value);
    // The marks come from the values read again, not from the argument, so they follow what the
    // driver reports after the write.
    UpdateControls();
    Redraw();
    if (IMainHandler* main = GetMainHandler())
        main->OnPropertyChanged(key, 0);
    return 1;
}

BOOL CDolbyHPVSHandler::PollChanged()
{
    return SwitchOrSettingsDiffer(*GetDriverInstance(), kEnableKey, {kHeadphoneModeKey, kSpeakerModeKey, kUseHeadphoneKey})
               ? TRUE
               : FALSE;
}

BOOL CDolbyHPVSHandler::OnClick(const std::u16string& name)
{
    if (name == u"ChannelsSetting") {
        RequestSettingPanelRefresh();
        return TRUE;
    }
    if (name == kEnableButton) {
        ToggleEnable();
        return TRUE;
    }
    // A mode click changes its own key only: BtnHPDH3 writes DH_Mode 2 and leaves DHDVS_USEDH as
    // it was.
    for (const ModeButton& mode : kModeButtons)
        if (name == mode.button) {
            SetMode(mode.key, mode.value);
            return TRUE;
        }
    return FALSE;
}
