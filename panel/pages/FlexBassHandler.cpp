#include "pages/FlexBassHandler.h"

#include "app/DefaultWriterTable.h"
#include "app/DeviceRecord.h"
#include "app/DriverInstanceInterface.h"
#include "app/MainHandlerInterface.h"
#include "pages/PageValues.h"
#include "skin/SkinButton.h"
#include "skin/SkinComboBox.h"
#include "skin/SkinSlider.h"

#include <cmath>

namespace {

constexpr const WCHAR* kEnableKey = u"Enable_BM_GFX";
constexpr const WCHAR* kFrequencyKey = u"BM_Slider_Frequency";
constexpr const WCHAR* kLevelKey = u"BM_Slider_BassLevel";
constexpr const WCHAR* kLargeKey = u"BM_LargeSpeaker";
constexpr const WCHAR* kChannelCountKey = u"DevChannelNumControl";
constexpr const char16_t* kEnableButton = u"BtnEnableFlexBass";
// The stored bass level is the slider's plus this.
constexpr int kLevelOffset = 12;

// Indexed by FlexBassSpeaker: the channel-mask bit and the two pictures.
constexpr ULONG kMaskBits[] = {0x1, 0x4, 0x2, 0x200, 0x400, 0x10, 0x20};
struct SpeakerPictures {
    const char16_t* small;
    const char16_t* large;
};
constexpr SpeakerPictures kPictures[] = {
    {u"FrontL", u"FrontL_LARGE"}, {u"Center", u"Center_LARGE"}, {u"FrontR", u"FrontR_LARGE"},
    {u"SideLS", u"SideLS_LARGE"}, {u"SideRS", u"SideRS_LARGE"}, {u"BackLB", u"BackLB_LARGE"},
    {u"BackRB", u"BackRB_LARGE"},
};

// Whether the speaker belongs to the layout of the channel count (any
// count but 2, 4 and 6 shows all seven).
bool InLayout(int speaker, LONG channels)
{
    switch (channels) {
    case 2: return speaker == kFrontL || speaker == kFrontR;
    case 4: return speaker == kFrontL || speaker == kFrontR || speaker == kBackLB || speaker == kBackRB;
    case 6: return speaker != kSideLS && speaker != kSideRS;
    default: return true;
    }
}

LONG Truncated(float value) { return static_cast<LONG>(std::trunc(value)); }

}  // namespace

const std::span<const ULONG> LargeSpeakerMaskBits = kMaskBits;

LONG LargeSpeakerMask(const int (&large)[kFlexBassSpeakerCount])
{
    ULONG mask = 0;
    for (int i = 0; i < kFlexBassSpeakerCount; ++i)
        if (large[i] != 0)
            mask |= kMaskBits[i];
    return static_cast<LONG>(mask);
}

CFlexBassHandler::CFlexBassHandler() : CBaseHandler(u"FlexBassHandler") {}

void CFlexBassHandler::InitDefaults(int endpointType)
{
    RunDefaultWriter(*GetDriverInstance(), u"FlexBass", endpointType);
}

void CFlexBassHandler::Report(const WCHAR* key, int flag)
{
    if (IMainHandler* main = GetMainHandler())
        main->OnPropertyChanged(key, flag);
}

int CFlexBassHandler::SetEnable(int value)
{
    if (!WritePageInteger(*GetDriverInstance(), kEnableKey, value)) {
        // The switch shows what the driver kept.
        if (auto* button = DYNAMIC_DOWNCAST(CxSkinButton, FindControl(kEnableButton)))
            button->SetSelected(m_nEnabled, TRUE);
        return 0;
    }
    m_nEnabled = value;
    Refresh();
    Report(kEnableKey, 1);
    return 1;
}

int CFlexBassHandler::SetCutFrequency(int value)
{
    if (!WritePageInteger(*GetDriverInstance(), kFrequencyKey, value))
        return 0;
    Report(kFrequencyKey, 0);
    m_nCutFrequency = value;
    return 1;
}

int CFlexBassHandler::SetBassLevel(int value)
{
    if (!WritePageInteger(*GetDriverInstance(), kLevelKey, value + kLevelOffset))
        return 0;
    Report(kLevelKey, 0);
    m_nBassLevel = value;
    return 1;
}

int CFlexBassHandler::SetPair(int first, int second, int large)
{
    const int flag = large != 0 ? 1 : 0;
    SetSpeakerLarge(first, flag);
    return SetSpeakerLarge(second, flag);
}

int CFlexBassHandler::SetSpeakerLarge(int index, int large)
{
    if (index < 0 || index >= kFlexBassSpeakerCount)
        return 0;
    IDriverInstance& driver = *GetDriverInstance();
    const int old = m_large[index];
    m_large[index] = large != 0 ? 1 : 0;
    if (!WritePageInteger(driver, kLargeKey, LargeSpeakerMask(m_large))) {
        // The flag follows the driver's mask again (the old flag when unreadable).
        LONG mask = 0;
        m_large[index] = ReadPageInteger(driver, kLargeKey, &mask) ? ((static_cast<ULONG>(mask) & kMaskBits[index]) != 0 ? 1 : 0)
                                                                  : old;
        Refresh();
        return 0;
    }
    ShowSpeaker(index, TRUE);
    Report(kLargeKey, 0);
    return 1;
}

void CFlexBassHandler::ShowSpeaker(int index, BOOL redraw)
{
    CxSkinCtrl* small = FindControl(kPictures[index].small);
    CxSkinCtrl* large = FindControl(kPictures[index].large);
    if (small == nullptr || large == nullptr)
        return;
    small->SetVisible(m_large[index] == 0 ? TRUE : FALSE, FALSE);
    large->SetVisible(m_large[index] != 0 ? TRUE : FALSE, redraw);
}

void CFlexBassHandler::LoadState()
{
    IDriverInstance& driver = *GetDriverInstance();
    LONG value = 0;
    if (ReadPageInteger(driver, kEnableKey, &value))
        m_nEnabled = value;
    if (ReadPageInteger(driver, kFrequencyKey, &value))
        m_nCutFrequency = value;
    if (ReadPageInteger(driver, kLevelKey, &value))
        m_nBassLevel = value - kLevelOffset;
    if (ReadPageInteger(driver, kLargeKey, &value))
        for (int i = 0; i < kFlexBassSpeakerCount; ++i)
            m_large[i] = (static_cast<ULONG>(value) & kMaskBits[i]) != 0 ? 1 : 0;
    if (const LONG channels = ReadChannelCount(driver); channels != 0)
        m_nChannelCount = channels;
}

void CFlexBassHandler::ShowPairChoice(const char16_t* box, const char16_t* title, int speaker, bool inLayout)
{
    if (auto* combo = dynamic_cast<CxSkinComboBox*>(FindControl(box))) {
        combo->SetCurSel(m_large[speaker], FALSE);
        if (title != nullptr)
            combo->SetVisible(inLayout ? TRUE : FALSE, FALSE);
    }
    if (title != nullptr)
        if (CxSkinCtrl* caption = FindControl(title))
            caption->SetVisible(inLayout ? TRUE : FALSE, FALSE);
}

void CFlexBassHandler::Refresh()
{
    LoadState();
    if (auto* button = DYNAMIC_DOWNCAST(CxSkinButton, FindControl(kEnableButton)))
        button->SetSelected(m_nEnabled != 0 ? TRUE : FALSE, FALSE);
    const std::pair<const char16_t*, int> sliders[] = {{u"BassLevel", m_nBassLevel}, {u"CutFrequency", m_nCutFrequency}};
    for (auto [name, value] : sliders)
        if (auto* slider = DYNAMIC_DOWNCAST(CxSkinSlider, FindControl(name)))
            slider->SetValue(static_cast<float>(value), FALSE);
    const LONG channels = m_nChannelCount;
    for (int i = 0; i < kFlexBassSpeakerCount; ++i) {
        CxSkinCtrl* small = FindControl(kPictures[i].small);
        CxSkinCtrl* large = FindControl(kPictures[i].large);
        if (small == nullptr || large == nullptr)
            continue;
        ShowSpeaker(i, FALSE);
        if (!InLayout(i, channels)) {
            small->SetVisible(FALSE, FALSE);
            large->SetVisible(FALSE, FALSE);
        }
    }
    ShowPairChoice(u"FrontLR", nullptr, kFrontL, true);
    ShowPairChoice(u"BackLR", u"ComboxTitle_LbRb", kBackLB, channels >= 4);
    ShowPairChoice(u"CenterCombox", u"ComboxTitle_C", kCenter, channels >= 6);
    ShowPairChoice(u"SideLR", u"ComboxTitle_LsRs", kSideLS, channels >= 8);
    if (CxSkinCtrl* woofer = FindControl(u"ImgWoofer"))
        woofer->SetVisible(channels >= 6 ? TRUE : FALSE, FALSE);
    for (const char16_t* name : {u"MainContent", u"FB_Logo"})
        if (CxSkinCtrl* control = FindControl(name))
            control->SetEnabled(m_nEnabled != 0 ? TRUE : FALSE, FALSE);
    if (m_pWindow != nullptr)
        m_pWindow->Redraw(FALSE);
}

BOOL CFlexBassHandler::PollChanged()
{
    IDriverInstance& driver = *GetDriverInstance();
    LONG live = 0, cached = 0;
    driver.GetDefaultRenderProperty(kChannelCountKey, &live, kValueInteger1, 2, nullptr, 0, 0, 0, 0);
    driver.GetDefaultRenderProperty(kChannelCountKey, &cached, kValueInteger1, 2, nullptr, 0, 0, 0, 1);
    if (live != cached)
        return TRUE;
    return SwitchOrSettingsDiffer(driver, kEnableKey, {kLevelKey, kFrequencyKey, kLargeKey}) ? TRUE : FALSE;
}

BOOL CFlexBassHandler::OnClick(const std::u16string& name)
{
    if (name == kEnableButton)
        SetEnable(m_nEnabled == 0 ? 1 : 0);
    return TRUE;
}

void CFlexBassHandler::OnSliderChanged(const std::u16string& name, float value, BOOL)
{
    // Every position of a drag is written.
    if (name == u"BassLevel")
        SetBassLevel(Truncated(value));
    else if (name == u"CutFrequency")
        SetCutFrequency(Truncated(value));
}

void CFlexBassHandler::OnSelectionChanged(const std::u16string& name, int index)
{
    if (name == u"FrontLR")
        SetFrontLarge(index);
    else if (name == u"SideLR")
        SetSideLarge(index);
    else if (name == u"BackLR")
        SetBackLarge(index);
    else if (name == u"CenterCombox")
        SetCenterLarge(index);
}
