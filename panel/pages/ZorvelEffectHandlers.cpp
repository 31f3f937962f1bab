#include "pages/ZorvelEffectHandlers.h"

#include "app/AppServices.h"
#include "app/DefaultWriterTable.h"
#include "app/MainHandlerInterface.h"
#include "pages/PageValues.h"
#include "skin/SkinButton.h"
#include "skin/SkinComboBox.h"
#include "skin/SkinSlider.h"
#include "skin/SkinTextBox.h"

#include <algorithm>
#include <string>

namespace {

constexpr LONG kLevelOffset = 4;
constexpr UINT kInformationIcon = 64;

constexpr ZorvelLevel kBrillianceLevels[] = {
    {u"AUDIOBRILLIANT_LEVEL", u"BrilliantLevel", u"LevelTextBox", u"ResetBrilliant", 0, 6, u"Please input 0 -- 6", true, 3},
};
constexpr ZorvelLevel kBassLevels[] = {
    {u"VIRTUALBASS_Level", u"BassLevel", u"LevelTextBox", u"ResetBassLevel", 0, 10, u"Please input 0 -- 10", false, 5},
    {u"VIRTUALBASS_CutOffFrequency", u"CutoffFrequency", u"FrequencyTextBox", u"ResetFrequency", 100, 400,
     u"Please input 100 -- 400", false, 200},
};
constexpr ZorvelLevel kSmartVolumeLevels[] = {
    {u"ADAPTIVEVOLUME_LEVEL", u"VolumeLevel", u"LevelTextBox", nullptr, 0, 100, u"Please input 0 -- 100", false, 70},
};
constexpr ZorvelLevel kVoiceLevels[] = {
    {u"VOICECLARITY_LEVEL", u"VoiceClarityLevel", u"LevelTextBox", u"ResetVoiceLevel", 0, 6, u"Please input 0 -- 6", true, 3},
    {u"VOICECLARITY_NOISESUPP_LEVEL", u"SuppLevel", u"SuppLevelTextBox", u"ResetSuppLevel", 0, 20,
     u"Please input 0 -- 20", false, 0},
};

constexpr ZorvelPage kBrilliancePage = {u"ZorvelAudioBrilliant", u"Enable_AUDIOBRILLIANT_LFX",
                                        u"BtnEnableAudioBrilliant", u"AudioBrilliant_Logo", kBrillianceLevels,
                                        nullptr, false};
constexpr ZorvelPage kBassPage = {u"ZorvelDynamicBass", u"Enable_VIRTUALBASS_LFX", u"BtnEnableDynamicBass",
                                  u"DynamicBass_Logo", kBassLevels, nullptr, true};
constexpr ZorvelPage kSmartVolumePage = {u"ZorvelSmartVolume", u"Enable_ADAPTIVEVOLUME_GFX", u"BtnEnableSmartVol",
                                         u"SmartVol_Logo", kSmartVolumeLevels, u"ADAPTIVEVOLUME_MODE", false};
constexpr ZorvelPage kVoicePage = {u"ZorvelVoiceClarity", u"Enable_VOICECLARITY_LFX", u"BtnEnableVoiceClarity",
                                   u"VoiceClarity_Logo", kVoiceLevels, nullptr, false};

// The text's leading decimal number, or 0 when it does not begin with
// one; false when it is negative or too large for any box (however many
// digits it has), so no wrapped value ever reaches a range check.
bool ReadTypedNumber(const std::u16string& text, LONG* number)
{
    size_t i = 0;
    const bool negative = i < text.size() && text[i] == u'-';
    if (negative || (i < text.size() && text[i] == u'+'))
        ++i;
    constexpr long long kTooLarge = 1'000'000'000LL;
    long long value = 0;
    bool digits = false;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        digits = true;
        value = std::min(kTooLarge, value * 10 + (text[i] - u'0'));
    }
    if (!digits) {
        *number = 0;
        return true;
    }
    if ((negative && value != 0) || value >= kTooLarge)
        return false;
    *number = static_cast<LONG>(value);
    return true;
}

}  // namespace

LONG ZorvelStoredLevel(LONG shown) { return shown >= 1 ? shown + kLevelOffset : shown; }
LONG ZorvelShownLevel(LONG stored) { return stored > kLevelOffset ? stored - kLevelOffset : 0; }

CZorvelEffectHandler::CZorvelEffectHandler(const ZorvelPage& page) : CBaseHandler(u""), m_page(page)
{
    for (size_t i = 0; i < m_page.levels.size() && i < kMaxLevels; ++i)
        m_levels[i] = m_page.levels[i].initial;
}

void CZorvelEffectHandler::RunDefaults(const ZorvelPage& page, int endpointType)
{
    RunDefaultWriter(*GetDriverInstance(), page.feature, endpointType);
}

void CZorvelEffectHandler::Report(const char16_t* key, int flag)
{
    if (IMainHandler* main = GetMainHandler())
        main->OnPropertyChanged(key, flag);
}

void CZorvelEffectHandler::SetBoxText(const ZorvelLevel& level, LONG shown, BOOL redraw)
{
    if (auto* box = DYNAMIC_DOWNCAST(CxSkinTextBox, FindControl(level.textBox)))
        box->SetText(DecimalText(shown), redraw);
}

void CZorvelEffectHandler::SetSliderValue(const ZorvelLevel& level, LONG shown, BOOL redraw)
{
    if (auto* slider = DYNAMIC_DOWNCAST(CxSkinSlider, FindControl(level.slider)))
        slider->SetValue(static_cast<float>(shown), redraw);
}

void CZorvelEffectHandler::Refresh()
{
    IDriverInstance& driver = *GetDriverInstance();
    LONG value = 0;
    if (ReadPageInteger(driver, m_page.enableKey, &value))
        m_nEnabled = value;
    if (auto* button = DYNAMIC_DOWNCAST(CxSkinButton, FindControl(m_page.switchButton)))
        button->SetSelected(m_nEnabled != 0 ? 1 : 0, FALSE);
    for (size_t i = 0; i < m_page.levels.size(); ++i) {
        const ZorvelLevel& level = m_page.levels[i];
        if (ReadPageInteger(driver, level.key, &value)) {
            m_levels[i] = level.shownAsLevel ? ZorvelShownLevel(value) : value;
            SetSliderValue(level, m_levels[i], FALSE);
        }
        SetBoxText(level, m_levels[i], FALSE);
    }
    if (m_page.modeKey != nullptr && ReadPageInteger(driver, m_page.modeKey, &value)) {
        m_nMode = value != 0 ? 1 : 0;
        if (auto* mode = dynamic_cast<CxSkinComboBox*>(FindControl(u"Mode")))
            mode->SetCurSel(m_nMode, FALSE);
    }
    for (const char16_t* name : {u"MainContent", m_page.logo})
        if (CxSkinCtrl* control = FindControl(name))
            control->SetEnabled(m_nEnabled != 0 ? TRUE : FALSE, FALSE);
    if (m_pWindow != nullptr)
        m_pWindow->Redraw(FALSE);
}

int CZorvelEffectHandler::SetEnable(int on)
{
    IDriverInstance& driver = *GetDriverInstance();
    const bool written = WritePageInteger(driver, m_page.enableKey, on);
    if (written) {
        m_nEnabled = on;
        Refresh();
        Report(m_page.enableKey, 1);
    }
    if (m_page.writesBassMode && on != 0)
        WritePageInteger(driver, u"VIRTUALBASS_Mode", 1);
    return written ? 1 : 0;
}

bool CZorvelEffectHandler::WriteLevel(size_t level, LONG shown)
{
    const ZorvelLevel& row = m_page.levels[level];
    if (!WritePageInteger(*GetDriverInstance(), row.key, row.shownAsLevel ? ZorvelStoredLevel(shown) : shown))
        return false;
    Report(row.key, 0);
    m_levels[level] = shown;
    return true;
}

int CZorvelEffectHandler::SetLevelAt(size_t level, int shown)
{
    if (level >= m_page.levels.size() || !WriteLevel(level, shown))
        return 0;
    SetBoxText(m_page.levels[level], shown, TRUE);
    return 1;
}

int CZorvelEffectHandler::FindLevelByBox(const std::u16string& name) const
{
    for (size_t i = 0; i < m_page.levels.size(); ++i)
        if (name == m_page.levels[i].textBox)
            return static_cast<int>(i);
    return -1;
}

BOOL CZorvelEffectHandler::OnClick(const std::u16string& name)
{
    if (name == m_page.switchButton) {
        SetEnable(m_nEnabled != 0 ? 0 : 1);
        return TRUE;
    }
    for (size_t i = 0; i < m_page.levels.size(); ++i) {
        const ZorvelLevel& level = m_page.levels[i];
        if (level.resetButton == nullptr || name != level.resetButton)
            continue;
        // A level already at its default writes nothing.
        if (m_levels[i] != level.initial && WriteLevel(i, level.initial)) {
            SetSliderValue(level, level.initial, TRUE);
            SetBoxText(level, level.initial, TRUE);
        }
        return TRUE;
    }
    return TRUE;
}

void CZorvelEffectHandler::OnSliderChanged(const std::u16string& name, float value, BOOL)
{
    for (size_t i = 0; i < m_page.levels.size(); ++i)
        if (name == m_page.levels[i].slider) {
            SetLevelAt(i, static_cast<int>(value));
            return;
        }
}

BOOL CZorvelEffectHandler::OnTextEnter(const std::u16string& name, const std::u16string& text)
{
    const int index = FindLevelByBox(name);
    if (index < 0)
        return FALSE;
    const ZorvelLevel& level = m_page.levels[index];
    LONG typed = 0;
    if (!ReadTypedNumber(text, &typed) || typed < level.minimum || typed > level.maximum) {
        SetBoxText(level, m_levels[index], TRUE);
        AppServices().ShowMessageBox(m_pWindow != nullptr ? m_pWindow->GetOwnerDialog() : nullptr, level.message,
                                     AppServices().GetLanguageText(u"ml_Message_Caption"), kInformationIcon);
        return TRUE;
    }
    SetBoxText(level, typed, TRUE);
    if (typed != m_levels[index] && WriteLevel(index, typed))
        SetSliderValue(level, typed, TRUE);
    return TRUE;
}

BOOL CZorvelEffectHandler::OnTextKillFocus(const std::u16string& name, const std::u16string& text)
{
    const int index = FindLevelByBox(name);
    if (index < 0)
        return TRUE;
    // An entry not confirmed with Enter is discarded.
    if (text != DecimalText(m_levels[index]))
        SetBoxText(m_page.levels[index], m_levels[index], FALSE);
    return TRUE;
}

BOOL CZorvelEffectHandler::PollChanged()
{
    IDriverInstance& driver = *GetDriverInstance();
    LONG on = 0;
    if (DriverDiffersFromCache(driver, m_page.enableKey, &on))
        return TRUE;
    if (on == 0)
        return FALSE;
    for (const ZorvelLevel& level : m_page.levels)
        if (DriverDiffersFromCache(driver, level.key))
            return TRUE;
    return m_page.modeKey != nullptr && DriverDiffersFromCache(driver, m_page.modeKey) ? TRUE : FALSE;
}

CZorvelAudioBrilliantHandler::CZorvelAudioBrilliantHandler() : CZorvelEffectHandler(kBrilliancePage) {}
void CZorvelAudioBrilliantHandler::InitDefaults(int endpointType) { RunDefaults(kBrilliancePage, endpointType); }

CZorvelDynamicBassHandler::CZorvelDynamicBassHandler() : CZorvelEffectHandler(kBassPage) {}
void CZorvelDynamicBassHandler::InitDefaults(int endpointType) { RunDefaults(kBassPage, endpointType); }

CZorvelSmartVolHandler::CZorvelSmartVolHandler() : CZorvelEffectHandler(kSmartVolumePage) {}
void CZorvelSmartVolHandler::InitDefaults(int endpointType) { RunDefaults(kSmartVolumePage, endpointType); }

int CZorvelSmartVolHandler::SetMode(int index)
{
    if (!WritePageInteger(*GetDriverInstance(), m_page.modeKey, index))
        return 0;
    Report(m_page.modeKey, 0);
    return 1;
}

void CZorvelSmartVolHandler::OnSelectionChanged(const std::u16string& name, int index)
{
    if (name == u"Mode")
        SetMode(index);
}

CZorvelVoiceClarityHandler::CZorvelVoiceClarityHandler() : CZorvelEffectHandler(kVoicePage) {}
void CZorvelVoiceClarityHandler::InitDefaults(int endpointType) { RunDefaults(kVoicePage, endpointType); }
