/*
 * Drives a settings page straight from the driver: getters read a property at the time of the
 * call, setters write one, and the handler itself holds no copy. Clicks and slider moves arrive by
 * control name and are routed to a setter, and some setters tell the main handler even after a
 * refused write. Refresh fills the controls from fresh reads, and PollChanged checks the same keys
 * for changes made elsewhere.
 */
#include "pages/SurroundSensationHandlers.h"

#include "app/DefaultWriterTable.h"
#include "app/DriverInstanceInterface.h"
#include "app/MainHandlerInterface.h"
#include "pages/PageValues.h"
#include "skin/SkinButton.h"
#include "skin/SkinRadioButton.h"
#include "skin/SkinSlider.h"

namespace {

constexpr int kStereo = 2;

}  // namespace

void CDTSSSHandler::InitDefaults(int endpointType) { RunDefaultWriter(*GetDriverInstance(), u"DTSSS", endpointType); }

// An unreadable key reads as 0, so the page then shows off, speaker mode and movie content instead
// of failing.
int CDTSSSHandler::Get(const char16_t* key) { return ReadPageIntegerOrZero(*GetDriverInstance(), key); }

int CDTSSSHandler::Set(const char16_t* key, int value)
{
    const LONG written = value;
    return GetDriverInstance()->SetProperty(key, &written, kValueInteger1, 0, nullptr, 0, 0);
}

void CDTSSSHandler::Report(const char16_t* key, int flag)
{
    if (IMainHandler* main = GetMainHandler())
        main->OnPropertyChanged(key, flag);
}

int CDTSSSHandler::SetReported(const char16_t* key, int value)
{
    const int status = Set(key, value);
    Report(key, 0);
    return status;
}

void CDTSSSHandler::ShowSelected(const char16_t* name, int selected, BOOL redraw)
{
    if (auto* button = DYNAMIC_DOWNCAST(CxSkinButton, FindControl(name)))
        button->SetSelected(selected != 0 ? 1 : 0, redraw);
}

// The next state comes from the driver and not from the button: a stored 1 gives 0, and a 0 or an
// unreadable switch gives 1. The button is then set to match, whatever the click did to it.
int CDTSSSHandler::SetEnable()
{
    const int next = GetEnable() == 0 ? 1 : 0;
    if (const int status = Set(kEnable, next); status != 0) {
        // The click may have flipped the button: show the driver's value.
        ShowSelected(u"EnableDTSSS", GetEnable(), TRUE);
        return status;
    }
    // Comes after the accepted write and before the report, so listeners are told once the
    // conflicting effects have been dealt with.
    if (next == 1)
        DisableConflictsOfDTSSS();
    ShowSelected(u"EnableDTSSS", next, FALSE);
    if (CxSkinCtrl* canvas = FindControl(u"CanvasEnableDTSSS"))
        canvas->SetEnabled(next == 1 ? TRUE : FALSE, FALSE);
    Report(kEnable, 1);
    if (m_pWindow != nullptr)
        m_pWindow->Redraw(FALSE);
    return 0;
}

// The diagrams are updated whatever the status, because UpdateDiagrams reads the mode back: after
// a refused write they show the mode the driver still holds.
int CDTSSSHandler::SetUseHeadphone(int on)
{
    const int status = Set(kUseHeadphone, on);
    Report(kUseHeadphone, 0);
    UpdateDiagrams(TRUE);
    return status;
}

int CDTSSSHandler::SetMixLfe(int on)
{
    const int status = SetReported(kMixLfe, on != 0 ? 1 : 0);
    if (status != 0)
        ShowSelected(u"MixLFEChanneltoOutput", GetMixLfe(), TRUE);
    return status;
}

// Unlike in SetMixLfe, a refused write returns before the report and before the gain canvas is
// enabled or disabled.
int CDTSSSHandler::SetDialogClarity(int on)
{
    const int status = Set(kDialogClarity, on != 0 ? 1 : 0);
    if (status != 0) {
        ShowSelected(u"DTSVoiceClarity", GetDialogClarity(), TRUE);
        return status;
    }
    if (CxSkinCtrl* canvas = FindControl(u"CanvasDTSVoiceClarityGain"))
        canvas->SetEnabled(on != 0 ? TRUE : FALSE, TRUE);
    Report(kDialogClarity, 0);
    return status;
}

BOOL CDTSSSHandler::IsElementEnabled(const std::u16string& name)
{
    if (name == u"CanvasExpanFactor" || name == u"CanvasSpeakerAngle")
        return GetUseHeadphone() == 0 ? TRUE : FALSE;
    return TRUE;
}

// Shows one diagram of the pair and hides the other; the mode is read once so that both follow the
// same answer. Refresh passes FALSE because it redraws the window itself at its end.
void CDTSSSHandler::UpdateDiagrams(BOOL redraw)
{
    const bool headphone = GetUseHeadphone() != 0;
    if (CxSkinCtrl* diagram = FindControl(u"DiagramSpeaker"))
        diagram->SetVisible(headphone ? FALSE : TRUE, FALSE);
    if (CxSkinCtrl* diagram = FindControl(u"DiagramHeadphone"))
        diagram->SetVisible(headphone ? TRUE : FALSE, FALSE);
    UpdateControl(u"CanvasExpanFactor", FALSE);
    UpdateControl(u"CanvasSpeakerAngle", FALSE);
    if (redraw && m_pWindow != nullptr)
        m_pWindow->Redraw(FALSE);
}

// With a channel count other than two, the settings are not read; the main content is set and the
// window redrawn. The one redraw at the end serves the control updates above, which are made
// without their own.
void CDTSSSHandler::Refresh()
{
    const bool stereo = ReadChannelCount(*GetDriverInstance()) == kStereo;
    ShowMainContent(stereo ? 1 : 0);
    if (stereo) {
        const int on = GetEnable();
        ShowSelected(u"EnableDTSSS", on, FALSE);
        if (CxSkinCtrl* canvas = FindControl(u"CanvasEnableDTSSS"))
            canvas->SetEnabled(on != 0 ? TRUE : FALSE, FALSE);
        auto select = [&](const char16_t* name) {
            if (auto* radio = DYNAMIC_DOWNCAST(CxSkinRadioButton, FindControl(name)))
                radio->Select(FALSE);
        };
        select(GetUseHeadphone() != 0 ? u"ModeHeadphone" : u"ModeSpeaker");
        UpdateDiagrams(FALSE);
        select(GetContentType() != 0 ? u"ContentTypeMusic" : u"ContentTypeMovie");
        const int clarity = GetDialogClarity();
        ShowSelected(u"DTSVoiceClarity", clarity, FALSE);
        if (CxSkinCtrl* canvas = FindControl(u"CanvasDTSVoiceClarityGain"))
            canvas->SetEnabled(clarity != 0 ? TRUE : FALSE, FALSE);
        ShowSelected(u"MixLFEChanneltoOutput", GetMixLfe(), FALSE);
        const std::pair<const char16_t*, int> sliders[] = {{u"DTSVoiceClarityGain", GetDialogClarityGain()},
                                                           {u"SoundStageExpansionFactor", GetExpansionFactor()},
                                                           {u"PhysicalSpeakerAngle", GetSpeakerAngle()}};
        for (auto [name, value] : sliders)
            if (auto* slider = DYNAMIC_DOWNCAST(CxSkinSlider, FindControl(name)))
                slider->SetValue(static_cast<float>(value), FALSE);
    }
    if (m_pWindow != nullptr)
        m_pWindow->Redraw(FALSE);
}

// Seven settings accompany the switch. A new setting of this page has to join the list, or a
// change made elsewhere would go unnoticed by the poll.
BOOL CDTSSSHandler::PollChanged()
{
    return SwitchOrSettingsDiffer(*GetDriverInstance(), kEnable,
                                  {kContentType, kExpansion, kDialogClarity, kDialogGain, kSpeakerAngle, kMixLfe,
                                   kUseHeadphone})
               ? TRUE
               : FALSE;
}

// Check boxes pass on the state their button has now, whereas the switch works out its next value
// in SetEnable. A handled name answers TRUE even when the write was refused.
BOOL CDTSSSHandler::OnClick(const std::u16string& name)
{
    auto selected = [&](const char16_t* box) {
        auto* button = DYNAMIC_DOWNCAST(CxSkinButton, FindControl(box));
        return button != nullptr ? button->IsSelected() : 0;
    };
    if (name == u"EnableDTSSS")
        SetEnable();
    else if (name == u"ModeSpeaker")
        SetUseHeadphone(0);
    else if (name == u"ModeHeadphone")
        SetUseHeadphone(1);
    else if (name == u"ContentTypeMovie")
        SetContentType(0);
    else if (name == u"ContentTypeMusic")
        SetContentType(1);
    else if (name == u"DTSVoiceClarity")
        SetDialogClarity(selected(u"DTSVoiceClarity"));
    else if (name == u"MixLFEChanneltoOutput")
        SetMixLfe(selected(u"MixLFEChanneltoOutput"));
    else if (name == u"ChannelsSetting")
        RequestSettingPanelRefresh();
    else
        return FALSE;
    return TRUE;
}

// Drag steps and the final position are handled alike, since the last argument is ignored. A value
// of 4.9 is written as 4.
void CDTSSSHandler::OnSliderChanged(const std::u16string& name, float value, BOOL)
{
    // Every step is written; truncated toward zero.
    const int step = static_cast<int>(value);
    if (name == u"SoundStageExpansionFactor")
        SetExpansionFactor(step);
    else if (name == u"PhysicalSpeakerAngle")
        SetSpeakerAngle(step);
    else if (name == u"DTSVoiceClarityGain")
        SetDialogClarityGain(step);
}
