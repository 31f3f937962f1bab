/*
 * Holds the shared work of two pages that show one driver effect in different modes. A click is
 * routed by name to a toggle, a mode write or the speaker test; the toggles flip a field, write
 * it, and go back to the driver's value if the write is refused. ToggleEnable relies on the
 * derived page's Refresh, which reloads the fields and calls the Show helpers here.
 */
#include "pages/SurroundVirtualizerHandler.h"

#include "app/MainHandlerInterface.h"
#include "pages/PageValues.h"
#include "skin/SkinButton.h"
#include "skin/SkinRadioButton.h"

#include <vector>

namespace {

constexpr const WCHAR* kSwitchKey = u"Enable_TERVIK_HPSPK_LFX";
constexpr const WCHAR* kUseHeadphoneKey = u"TERVIK_HPSPK_USEHP";
constexpr const WCHAR* kModeKey = u"TERVIK_HPSPK_MODE";
constexpr const WCHAR* kCopyKey = u"Enable_Channel_COPY_LFX";
constexpr const WCHAR* kChannelCountKey = u"DevChannelNumControl";

constexpr const char16_t* kMusic = u"BtnZorvelMusic";
constexpr const char16_t* kMovie = u"BtnZorvelMovie";
// Enabling and hiding cover the captions as well; selecting uses kModeButtons, whose order must
// follow the stored mode.
constexpr const char16_t* kModeControls[] = {kMusic, u"BtnZorvelMusic_Text", kMovie, u"BtnZorvelMovie_Text"};
// Indexed by the mode.
constexpr const char16_t* kModeButtons[] = {kMusic, kMovie};

// Front left, centre, front right, side right, back right, back left, side
// left, subwoofer.
const std::vector<int> kSpeakerTestSequence = {0, 4, 1, 7, 3, 2, 6, 5};

}  // namespace

// enableButton is kept as a pointer and not copied, so the name has to outlive the handler, as a
// string literal does.
CSurroundVirtualizerHandler::CSurroundVirtualizerHandler(std::u16string name, LONG useHeadphone,
                                                         const char16_t* enableButton)
    : CSpeakerTestPageHandler(std::move(name)), m_nUseHeadphone(useHeadphone), m_pEnableButton(enableButton)
{
}

int CSurroundVirtualizerHandler::SetMode(int mode)
{
    WriteChoice(kModeKey, mode, kModeButtons);
    return 0;
}

// An accepted write leaves the buttons alone. If mode 1 is refused while the driver holds 0, the
// read returns 0 and entry 0, the music button, is selected again.
void CSurroundVirtualizerHandler::WriteChoice(const WCHAR* key, LONG value, std::span<const char16_t* const> buttons)
{
    IDriverInstance& driver = *GetDriverInstance();
    if (WritePageInteger(driver, key, value)) {
        if (IMainHandler* main = GetMainHandler())
            main->OnPropertyChanged(key, 0);
        return;
    }
    LONG shown = 0;
    if (ReadPageInteger(driver, key, &shown))
        SelectChoice(shown, buttons, TRUE);
}

void CSurroundVirtualizerHandler::SelectChoice(LONG value, std::span<const char16_t* const> buttons, BOOL redraw)
{
    // With two buttons, 0 and 1 pass, while -1 and 2 leave the selection as it is.
    if (value < 0 || static_cast<size_t>(value) >= buttons.size())
        return;
    if (auto* button = DYNAMIC_DOWNCAST(CxSkinRadioButton, FindControl(buttons[static_cast<size_t>(value)])))
        button->Select(redraw);
}

// Works from the state the page shows, not from the raw switch. Where the mode decides and the
// effect runs in the other mode, m_nEnabled is 0, so a click writes the switch as 1 again and then
// this page's mode, which moves the effect over.
int CSurroundVirtualizerHandler::ToggleEnable()
{
    IDriverInstance& driver = *GetDriverInstance();
    m_nEnabled = 1 - m_nEnabled;
    if (!WritePageInteger(driver, kSwitchKey, m_nEnabled)) {
        Refresh();
        return 0;
    }
    if (m_nEnabled != 0) {
        DisableConflictsOfVirtualizer();
        WritePageInteger(driver, kUseHeadphoneKey, m_nUseHeadphone);
    } else {
        DisableChannelConflictsOfVirtualizer();
        ClearTestHighlights();
    }
    // Refresh precedes the reports, so the page is up to date before others hear of the change.
    Refresh();
    if (IMainHandler* main = GetMainHandler()) {
        main->OnPropertyChanged(kSwitchKey, 1);
        main->OnPropertyChanged(kUseHeadphoneKey, 1);
        main->OnPropertyChanged(kCopyKey, 1);
    }
    return 1;
}

int CSurroundVirtualizerHandler::ToggleChannelCopy()
{
    IDriverInstance& driver = *GetDriverInstance();
    m_nChannelCopy = 1 - m_nChannelCopy;
    if (!WritePageInteger(driver, kCopyKey, m_nChannelCopy)) {
        m_nChannelCopy = ReadPageIntegerOrZero(driver, kCopyKey) != 0 ? 1 : 0;
        if (auto* button = DYNAMIC_DOWNCAST(CxSkinButton, FindControl(u"ChannelCopy")))
            button->SetSelected(m_nChannelCopy, TRUE);
        return 0;
    }
    // On: the matrix decoders go off; either way GFSControl follows.
    ApplyConflicts(kCopyKey, m_nChannelCopy != 0);
    if (IMainHandler* main = GetMainHandler())
        main->OnPropertyChanged(kCopyKey, 1);
    return 1;
}

// The toggles answer with their own 1 or 0, and SetMode with 0; the other branches end in FALSE.
// FALSE therefore does not tell an unknown name from a handled one.
BOOL CSurroundVirtualizerHandler::OnClick(const std::u16string& name)
{
    if (name == m_pEnableButton)
        return ToggleEnable();
    if (name == u"ChannelCopy")
        return ToggleChannelCopy();
    if (name == u"BtnSpeakerTest") {
        RunSpeakerTest();
    } else if (IsSpeakerImage(name)) {
        PlaySpeakerImage(name);
    } else if (name == u"ChannelsSetting") {
        RequestSettingPanelRefresh();
    } else if (name == kMusic) {
        return SetMode(0);
    } else if (name == kMovie) {
        return SetMode(1);
    }
    return FALSE;
}

// For a page of mode 0, a switch of 1 with a stored mode of 1 gives 0 when the mode decides, and 1
// when it does not.
int CSurroundVirtualizerHandler::ReadShownEnabled(bool modeDecides)
{
    IDriverInstance& driver = *GetDriverInstance();
    int enabled = ReadPageIntegerOrZero(driver, kSwitchKey);
    if (enabled == 0)
        return 0;
    // Read (and mirrored) even when it does not decide: the poll compares it.
    const LONG mode = ReadPageIntegerOrZero(driver, kUseHeadphoneKey);
    if (modeDecides)
        enabled = mode == m_nUseHeadphone ? 1 : 0;
    return enabled;
}

void CSurroundVirtualizerHandler::ShowSwitch(const char16_t* diagramOn, const char16_t* diagramOff)
{
    const BOOL on = m_nEnabled != 0 ? TRUE : FALSE;
    if (auto* button = DYNAMIC_DOWNCAST(CxSkinButton, FindControl(m_pEnableButton)))
        button->SetSelected(on, FALSE);
    if (CxSkinCtrl* picture = FindControl(diagramOn))
        picture->SetVisible(on, FALSE);
    if (CxSkinCtrl* picture = FindControl(diagramOff))
        picture->SetVisible(!on, FALSE);
}

// The mode is read once, before the loop, since its readability decides between hiding and
// enabling for all four controls.
void CSurroundVirtualizerHandler::ShowModeButtons(BOOL enabled)
{
    LONG mode = 0;
    const bool readable = ReadPageInteger(*GetDriverInstance(), kModeKey, &mode);
    for (const char16_t* name : kModeControls) {
        CxSkinCtrl* control = FindControl(name);
        if (control == nullptr)
            continue;
        if (!readable)
            control->SetVisible(FALSE, TRUE);
        else
            control->SetEnabled(enabled, FALSE);
    }
    if (readable)
        SelectChoice(mode, kModeButtons, FALSE);
}

// The channel count is compared when the switch and settings show no difference; otherwise the
// answer is already settled.
BOOL CSurroundVirtualizerHandler::PollVirtualizer(std::initializer_list<const WCHAR*> settings)
{
    IDriverInstance& driver = *GetDriverInstance();
    return SwitchOrSettingsDiffer(driver, kSwitchKey, settings) || DriverDiffersFromCache(driver, kChannelCountKey)
               ? TRUE
               : FALSE;
}

void CSurroundVirtualizerHandler::RunSpeakerTest()
{
    ISpeakerTestPlayer* player = GetPlayer();
    if (player == nullptr)
        return;
    if (player->IsPlaying()) {
        player->Stop(1);
    } else {
        // The listener is set first, so that it is in place when the sequence starts.
        player->SetListener(this);
        player->PlaySequence(kSpeakerTestSequence);
    }
    ShowTestButton(FALSE);
}

void CSurroundVirtualizerHandler::PlaySpeakerImage(const std::u16string& name)
{
    if (ISpeakerTestPlayer* player = ListenToPlayer())
        player->SelectChannel(ChannelFromSpeakerImage(name));
}
