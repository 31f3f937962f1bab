#include "pages/KaraokeHandlers.h"

#include "app/DefaultWriterTable.h"
#include "app/DeviceRecord.h"
#include "app/DriverInstanceInterface.h"
#include "app/MainHandlerInterface.h"
#include "pages/PageValues.h"
#include "skin/SkinButton.h"
#include "skin/SkinSlider.h"
#include "skin/SkinTextBox.h"

#include <string>

namespace {

constexpr KaraokeNameRow kNames[] = {
    {u"BtnEnableKeyShifting", u"BtnEnableVocalCanellation"},
    {u"KeyShifting", u"VocalCanellation"},
    {u"KeyShiftValue", u"VocalCancelValue"},
    {u"Tick1", u"Tick6"},
    {u"Tick2", u"Tick7"},
    {u"Tick3", u"Tick8"},
    {u"Tick4", u"Tick9"},
    {u"Tick5", u"Tick10"},
    {u"Low", u"Voice"},
    {u"High", u"NoVoice"},
};
constexpr size_t kSwitchRow = 0, kSliderRow = 1, kValueRow = 2;

}  // namespace

const std::span<const KaraokeNameRow> KaraokePageNames = kNames;

CKaraokeHandler::CKaraokeHandler(std::u16string name)
    : CBaseHandler(std::move(name)),
      m_halves{{0, u"Enable_KEYSHIFT_GFX", u"KEYSHIFT_LEVEL", kValueInteger, u"PitchShifter", u"BtnKSReset", 0, 0, 0},
               {1, u"Enable_VOCALCANCEL_GFX", u"VOCALCANCEL_LEVEL", kValueInteger1, u"VocalFading", u"BtnVCReset", 50,
                0, 50}}
{
}

void CKaraokeHandler::InitDefaults(int endpointType)
{
    RunDefaultWriter(*GetDriverInstance(), u"Karaoke", endpointType);
}

const char16_t* CKaraokeHandler::NameOf(const Half& half, size_t row) const
{
    return half.column == 0 ? kNames[row].keyShift : kNames[row].vocalCancel;
}

void CKaraokeHandler::Report(const char16_t* key, int flag)
{
    if (IMainHandler* main = GetMainHandler())
        main->OnPropertyChanged(key, flag);
}

void CKaraokeHandler::ReadState()
{
    IDriverInstance& driver = *GetDriverInstance();
    LONG value = 0;
    for (Half& half : m_halves)
        if (ReadPageInteger(driver, half.switchKey, &value))
            half.on = value;
    if (ReadPageInteger(driver, m_halves[1].levelKey, &value))
        m_halves[1].level = value;
    if (driver.GetProperty(m_halves[0].levelKey, &value, kValueInteger, 0, nullptr, 0, 0, 1, 0) == 0)
        m_halves[0].level = value;
}

void CKaraokeHandler::ShowLevel(const Half& half)
{
    if (auto* box = DYNAMIC_DOWNCAST(CxSkinTextBox, FindControl(NameOf(half, kValueRow))))
        box->SetText(DecimalText(half.level), TRUE);
}

void CKaraokeHandler::UpdateHalf(Half& half)
{
    CxSkinCtrl* button = FindControl(NameOf(half, kSwitchRow));
    if (!GetDriverInstance()->IsFeatureSupported(half.feature)) {
        if (button != nullptr)
            button->SetEnabled(FALSE, FALSE);
        half.on = 0;
    }
    if (auto* skinButton = DYNAMIC_DOWNCAST(CxSkinButton, button))
        skinButton->SetSelected(half.on != 0 ? 1 : 0, FALSE);
    if (auto* slider = DYNAMIC_DOWNCAST(CxSkinSlider, FindControl(NameOf(half, kSliderRow))))
        slider->SetValue(static_cast<float>(half.level), FALSE);
    ShowLevel(half);
    const BOOL on = half.on != 0 ? TRUE : FALSE;
    if (CxSkinCtrl* reset = FindControl(half.resetButton))
        reset->SetEnabled(on, FALSE);
    for (size_t row = kSliderRow; row < std::size(kNames); ++row)
        if (CxSkinCtrl* control = FindControl(NameOf(half, row)))
            control->SetEnabled(on, FALSE);
}

void CKaraokeHandler::UpdateControls(bool keyShiftHalf, bool vocalCancelHalf)
{
    if (keyShiftHalf)
        UpdateHalf(m_halves[0]);
    if (vocalCancelHalf)
        UpdateHalf(m_halves[1]);
    if (CxSkinCtrl* logo = FindControl(u"Carolix_Logo"))
        logo->SetEnabled(m_halves[0].on != 0 || m_halves[1].on != 0 ? TRUE : FALSE, FALSE);
}

void CKaraokeHandler::Refresh()
{
    ReadState();
    UpdateControls(true, true);
    if (m_pWindow != nullptr)
        m_pWindow->Redraw(FALSE);
}

int CKaraokeHandler::Toggle(Half& half)
{
    const int previous = half.on;
    half.on = previous == 0 ? 1 : 0;
    if (!WritePageInteger(*GetDriverInstance(), half.switchKey, half.on)) {
        // The copy stays what the driver holds.
        half.on = previous;
        return 0;
    }
    UpdateControls(half.column == 0, half.column == 1);
    if (m_pWindow != nullptr)
        m_pWindow->Redraw(FALSE);
    Report(half.switchKey, 1);
    return 1;
}

bool CKaraokeHandler::WriteLevel(const Half& half, LONG level, int type)
{
    return GetDriverInstance()->SetProperty(half.levelKey, &level, type, 0, nullptr, 0, 0) == 0;
}

int CKaraokeHandler::SetLevel(Half& half, int level)
{
    if (!WriteLevel(half, level, half.levelWriteType))
        return 0;
    half.level = level;
    ShowLevel(half);
    Report(half.levelKey, 0);
    if (m_pWindow != nullptr)
        m_pWindow->Redraw(FALSE);
    return 1;
}

void CKaraokeHandler::Reset(Half& half)
{
    if (!WriteLevel(half, half.resetLevel, kValueInteger))
        return;
    half.level = half.resetLevel;
    if (auto* slider = DYNAMIC_DOWNCAST(CxSkinSlider, FindControl(NameOf(half, kSliderRow))))
        slider->SetValue(static_cast<float>(half.level), TRUE);
    ShowLevel(half);
    Report(half.levelKey, 0);
}

BOOL CKaraokeHandler::PollChanged()
{
    IDriverInstance& driver = *GetDriverInstance();
    LONG on = 0;
    if (DriverDiffersFromCache(driver, m_halves[0].switchKey, &on))
        return TRUE;
    if (on != 0 && DriverDiffersFromCache(driver, m_halves[0].levelKey))
        return TRUE;
    if (DriverDiffersFromCache(driver, m_halves[1].switchKey, &on))
        return TRUE;
    if (on == 0)
        return FALSE;
    return DriverDiffersFromCache(driver, m_halves[1].levelKey) ? TRUE : FALSE;
}

BOOL CKaraokeHandler::OnClick(const std::u16string& name)
{
    if (name == kNames[kSwitchRow].keyShift)
        ToggleKeyShift();
    else if (name == m_halves[0].resetButton)
        Reset(m_halves[0]);
    else if (name == m_halves[1].resetButton)
        Reset(m_halves[1]);
    else if (name == kNames[kSwitchRow].vocalCancel)
        ToggleVocalCancel();
    return TRUE;
}

void CKaraokeHandler::OnSliderChanged(const std::u16string& name, float value, BOOL)
{
    if (name == kNames[kSliderRow].keyShift)
        SetKeyShiftLevel(value);
    else if (name == kNames[kSliderRow].vocalCancel)
        SetVocalCancelLevel(value);
}
