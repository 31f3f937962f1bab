/*
 * Turns driver values into the state of a two-slider page and slider moves into driver writes, on
 * top of the switch, copy and mode handling of its base class. Refresh first loads the fields
 * through LoadState and then shows them; the two slider setters change their field only after an
 * accepted write. The speaker angle passes through a pair of conversions between slider position
 * and stored index.
 */
#include "pages/SurroundSpeakersHandlers.h"

#include "app/DefaultWriterTable.h"
#include "app/DriverInstanceInterface.h"
#include "app/MainHandlerInterface.h"
#include "pages/PageValues.h"
#include "skin/SkinButton.h"
#include "skin/SkinSlider.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr const char16_t* kSwitchButton = u"BtnEnableZorvelSurroundSpeakers";
constexpr const WCHAR* kUseHeadphoneKey = u"TERVIK_HPSPK_USEHP";
constexpr const WCHAR* kCopyKey = u"Enable_Channel_COPY_LFX";
constexpr const WCHAR* kExpansionKey = u"TERVIK_HPSPK_SFX";
constexpr const WCHAR* kAngleKey = u"TERVIK_HPSPK_SPKANGLE";

constexpr const char16_t* kElementNames[] = {
    u"ZorvelSurroundSpeakers_ChannelCopySF", u"Diagram", u"Zorvel_Logo_BW",
    u"ZorvelSurroundSpeakers_Sound_Field_Expansion", u"ZorvelSurroundSpeakers_Speaker_Angle",
    u"Tick1", u"Tick2", u"Tick3", u"Tick4", u"Tick5", u"Tick6", u"Tick7",
    u"ZorvelSurroundSpeakers_Narrow", u"ZorvelSurroundSpeakers_Wide",
    u"Angle5", u"Angle10", u"Angle15", u"Angle20", u"Angle30",
};

// Indexes 0 to 3 stand for 5, 10, 15 and 20, one slider step apart; index 4 jumps to 30, which is
// why it needs its own position constant.
constexpr LONG kWidestAngleIndex = 4;
constexpr int kAngleSliderStep = 5;
constexpr float kWidestAngleSlider = 30.0f;

}  // namespace

const std::span<const char16_t* const> SurroundSpeakersElementNames = kElementNames;

// The division drops the remainder: 12.7 gives 2 steps and index 1, which is the position 10.
// Below 5 the index would be -1 and is clamped to 0; 25 gives 5 steps and 30 gives 6, both ending
// at index 4.
LONG SpeakerAngleIndexFromSlider(float value)
{
    const LONG steps = static_cast<LONG>(std::trunc(value)) / kAngleSliderStep;
    return std::clamp<LONG>(steps == 6 ? kWidestAngleIndex : steps - 1, 0, kWidestAngleIndex);
}

// An index outside 0..4 is clamped first, so 9 shows as 30 and -1 as 5.
float SpeakerAngleSliderFromIndex(LONG index)
{
    index = std::clamp<LONG>(index, 0, kWidestAngleIndex);
    return index == kWidestAngleIndex ? kWidestAngleSlider : static_cast<float>(kAngleSliderStep * (index + 1));
}

CZorvelSurroundSpeakersHandler::CZorvelSurroundSpeakersHandler(std::u16string name)
    : CSurroundVirtualizerHandler(std::move(name), 0, kSwitchButton)
{
    // The base starts both fields at 1; this page counts as off until LoadState has read the
    // driver.
    m_nEnabled = 0;
    m_nChannelCopy = 0;
}

void CZorvelSurroundSpeakersHandler::InitDefaults(int endpointType)
{
    RunDefaultWriter(*GetDriverInstance(), u"ZorvelSurroundSpeakers", endpointType);
}

// The driver gets the whole part while the field keeps the slider's value: 7.8 writes 7 and holds
// 7.8 until LoadState reads 7 back.
int CZorvelSurroundSpeakersHandler::SetSoundFieldExpansion(float value)
{
    if (!WritePageInteger(*GetDriverInstance(), kExpansionKey, static_cast<LONG>(std::trunc(value))))
        return 0;
    if (IMainHandler* main = GetMainHandler())
        main->OnPropertyChanged(kExpansionKey, 0);
    m_soundFieldExpansion = value;
    return 1;
}

int CZorvelSurroundSpeakersHandler::SetSpeakerAngle(float value)
{
    if (!WritePageInteger(*GetDriverInstance(), kAngleKey, SpeakerAngleIndexFromSlider(value)))
        return 0;
    if (IMainHandler* main = GetMainHandler())
        main->OnPropertyChanged(kAngleKey, 0);
    m_speakerAngle = value;
    return 1;
}

void CZorvelSurroundSpeakersHandler::LoadState()
{
    IDriverInstance& driver = *GetDriverInstance();
    m_nEnabled = ReadShownEnabled(true);
    // ReadShownEnabled takes an unreadable mode as 0, which equals this page's mode, so a second
    // read that can tell failure from 0 is needed here.
    LONG mode = 0;
    // Loudspeaker mode only when the mode says so: an unreadable one is not.
    if (m_nEnabled != 0 && !ReadPageInteger(driver, kUseHeadphoneKey, &mode))
        m_nEnabled = 0;
    m_nChannelCopy = ReadPageIntegerOrZero(driver, kCopyKey) != 0 ? 1 : 0;
    m_soundFieldExpansion = static_cast<float>(ReadPageIntegerOrZero(driver, kExpansionKey));
    m_speakerAngle = SpeakerAngleSliderFromIndex(ReadPageIntegerOrZero(driver, kAngleKey));
}

// LoadState has to come before the display steps, which use its fields. The values are loaded and
// shown on other channel counts too, where the content is greyed.
void CZorvelSurroundSpeakersHandler::Refresh()
{
    ShowGreyContent(ReadChannelCount(*GetDriverInstance()) != 2 ? 1 : 0);
    LoadState();
    ShowSwitch(u"Speaker_Diagram_On", u"Speaker_Diagram_Off");
    const BOOL enabled = m_nEnabled != 0 ? TRUE : FALSE;
    if (auto* copy = DYNAMIC_DOWNCAST(CxSkinButton, FindControl(u"ChannelCopy"))) {
        copy->SetSelected(m_nChannelCopy, FALSE);
        copy->SetEnabled(enabled, FALSE);
    }
    const std::pair<const char16_t*, float> sliders[] = {{u"SFExpansion", m_soundFieldExpansion},
                                                         {u"SPKAngle", m_speakerAngle}};
    for (auto [name, value] : sliders)
        if (auto* slider = DYNAMIC_DOWNCAST(CxSkinSlider, FindControl(name))) {
            slider->SetValue(value, FALSE);
            slider->SetEnabled(enabled, FALSE);
        }
    for (const char16_t* name : kElementNames)
        if (CxSkinCtrl* control = FindControl(name))
            control->SetEnabled(enabled, FALSE);
    ShowModeButtons(enabled);
    if (m_pWindow != nullptr)
        m_pWindow->Redraw(FALSE);
}

BOOL CZorvelSurroundSpeakersHandler::PollChanged()
{
    return PollVirtualizer({kUseHeadphoneKey, kCopyKey, kAngleKey, kExpansionKey, u"TERVIK_HPSPK_MODE"});
}

void CZorvelSurroundSpeakersHandler::OnSliderChanged(const std::u16string& name, float value, BOOL)
{
    // Every position of a drag is written.
    if (name == u"SFExpansion")
        SetSoundFieldExpansion(value);
    else if (name == u"SPKAngle")
        SetSpeakerAngle(value);
}
