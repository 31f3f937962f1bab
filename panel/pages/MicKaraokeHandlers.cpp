#include "pages/MicKaraokeHandlers.h"

#include "app/DefaultWriterTable.h"
#include "app/DeviceRecord.h"
#include "app/DriverInstanceInterface.h"
#include "app/MainHandlerInterface.h"
#include "pages/PageValues.h"
#include "skin/SkinButton.h"
#include "skin/SkinRadioButton.h"
#include "skin/SkinSlider.h"

namespace {

constexpr const char16_t* kEchoKey = u"Enable_MICECHO";
constexpr const char16_t* kEchoLevelKey = u"MICECHO_Level";
constexpr const char16_t* kVoiceKey = u"Enable_MAGICVOICE";
constexpr const char16_t* kSelectionKey = u"MagicVoice_Selection";
constexpr const char16_t* kEchoButton = u"BtnEnableMircophoneEffects";
constexpr const char16_t* kVoiceButton = u"BtnEnableMagicVoice";

constexpr const char16_t* kVoiceButtons[] = {u"BtnMonster", u"BtnCartoon", u"BtnMan", u"BtnWoman"};
constexpr const char16_t* kEchoLabels[] = {u"Tick", u"Low", u"Defaul", u"High"};

bool ReadLevel(IDriverInstance& driver, LONG* level)
{
    return driver.GetProperty(kEchoLevelKey, level, kValueInteger, 0, nullptr, 0, 0, 1, 0) == 0;
}

bool WriteLevel(IDriverInstance& driver, LONG level)
{
    return driver.SetProperty(kEchoLevelKey, &level, kValueInteger, 0, nullptr, 0, 0) == 0;
}

}  // namespace

const std::span<const char16_t* const> VoiceChangerButtons = kVoiceButtons;
const std::span<const char16_t* const> EchoLevelLabels = kEchoLabels;

void CMicInKaraokeHandler::InitDefaults(int endpointType, int echoOffered, int voiceOffered)
{
    RunMicKaraokeDefaults(*GetDriverInstance(), endpointType, echoOffered, voiceOffered);
}

void CMicInKaraokeHandler::Report(const char16_t* key, int flag)
{
    if (IMainHandler* main = GetMainHandler())
        main->OnPropertyChanged(key, flag);
}

void CMicInKaraokeHandler::ReadState()
{
    IDriverInstance& driver = *GetDriverInstance();
    m_nEchoOffered = driver.IsFeatureSupported(u"SingingEcho") ? 1 : 0;
    m_nVoiceOffered = driver.IsFeatureSupported(u"MagicVoice") ? 1 : 0;
    if (m_nEchoOffered) {
        m_nEcho = ReadPageIntegerOrZero(driver, kEchoKey);
        LONG level = 0;
        ReadLevel(driver, &level);
        m_fEchoLevel = static_cast<float>(level);
    }
    if (m_nVoiceOffered) {
        m_nVoice = ReadPageIntegerOrZero(driver, kVoiceKey);
        m_nVoiceSelection = ReadPageIntegerOrZero(driver, kSelectionKey);
    }
}

void CMicInKaraokeHandler::UpdateControls(bool echoHalf, bool voiceHalf)
{
    CxSkinCtrl* voiceLogo = FindControl(u"MagicVoice_Logo");
    CxSkinCtrl* echoLogo = FindControl(u"MicEcho_Logo");
    CxSkinCtrl* echoCanvas = FindControl(u"CanvasMicEcho");
    auto enable = [&](const char16_t* name, int on) {
        if (CxSkinCtrl* control = FindControl(name))
            control->SetEnabled(on != 0 ? TRUE : FALSE, FALSE);
    };
    if (echoHalf) {
        if (!m_nEchoOffered) {
            if (echoCanvas != nullptr)
                echoCanvas->SetVisible(FALSE, TRUE);
            m_nEcho = 0;
        } else {
            if (auto* button = DYNAMIC_DOWNCAST(CxSkinButton, FindControl(kEchoButton)))
                button->SetSelected(m_nEcho != 0 ? 1 : 0, FALSE);
            if (auto* slider = DYNAMIC_DOWNCAST(CxSkinSlider, FindControl(u"EchoLevel"))) {
                slider->SetValue(m_fEchoLevel, FALSE);
                slider->SetEnabled(m_nEcho != 0 ? TRUE : FALSE, FALSE);
            }
            enable(u"BtnMEReset", m_nEcho);
            for (const char16_t* label : kEchoLabels)
                enable(label, m_nEcho);
        }
    }
    CxSkinCtrl* voiceCanvas = FindControl(u"CanvasMagicVoice");
    if (voiceHalf && voiceCanvas != nullptr) {
        voiceCanvas->SetVisible(m_nVoiceOffered ? TRUE : FALSE, TRUE);
        if (!m_nVoiceOffered) {
            m_nVoice = 0;
        } else {
            if (!m_nEchoOffered && echoCanvas != nullptr) {
                RECT echoRect, voiceRect;
                echoCanvas->GetRect(&echoRect);
                voiceCanvas->GetRect(&voiceRect);
                if (echoRect.top < voiceRect.top)
                    voiceCanvas->SetRect(&echoRect, FALSE);
            }
            if (auto* button = DYNAMIC_DOWNCAST(CxSkinButton, FindControl(kVoiceButton)))
                button->SetSelected(m_nVoice != 0 ? 1 : 0, FALSE);
            for (size_t i = 0; i < std::size(kVoiceButtons); ++i) {
                CxSkinCtrl* control = FindControl(kVoiceButtons[i]);
                if (control == nullptr)
                    continue;
                control->SetEnabled(m_nVoice != 0 ? TRUE : FALSE, FALSE);
                if (static_cast<int>(i) == m_nVoiceSelection)
                    if (auto* radio = DYNAMIC_DOWNCAST(CxSkinRadioButton, control))
                        radio->Select(FALSE);
            }
        }
    }
    if (voiceLogo != nullptr) {
        voiceLogo->SetEnabled(m_nVoice != 0 ? TRUE : FALSE, FALSE);
        voiceLogo->SetVisible(m_nVoice != 0 ? TRUE : FALSE, TRUE);
    }
    if (echoLogo != nullptr) {
        echoLogo->SetEnabled(m_nEcho != 0 ? TRUE : FALSE, FALSE);
        echoLogo->SetVisible(m_nVoice != 0 ? FALSE : TRUE, TRUE);
    }
}

void CMicInKaraokeHandler::Refresh()
{
    ReadState();
    UpdateControls(true, true);
    if (m_pWindow != nullptr)
        m_pWindow->Redraw(FALSE);
}

int CMicInKaraokeHandler::Toggle(bool echo)
{
    IDriverInstance& driver = *GetDriverInstance();
    int& own = echo ? m_nEcho : m_nVoice;
    int& other = echo ? m_nVoice : m_nEcho;
    const int otherOffered = echo ? m_nVoiceOffered : m_nEchoOffered;
    const int old = own;
    own = old != 0 ? 0 : 1;
    int result = 0;
    if (!WritePageInteger(driver, echo ? kEchoKey : kVoiceKey, own)) {
        // Nothing changed: show the driver's value.
        own = old;
        if (auto* button = DYNAMIC_DOWNCAST(CxSkinButton, FindControl(echo ? kEchoButton : kVoiceButton)))
            button->SetSelected(own != 0 ? 1 : 0, TRUE);
    } else {
        // The rival goes off only once this switch-on succeeded.
        if (own == 1 && otherOffered) {
            other = 0;
            WritePageInteger(driver, echo ? kVoiceKey : kEchoKey, 0);
        }
        UpdateControls(echo || own == 1, !echo || own == 1);
        if (m_pWindow != nullptr)
            m_pWindow->Redraw(FALSE);
        result = 1;
    }
    Report(kVoiceKey, 1);
    Report(kEchoKey, 1);
    return result;
}

int CMicInKaraokeHandler::ToggleEcho() { return Toggle(true); }
int CMicInKaraokeHandler::ToggleMagicVoice() { return Toggle(false); }

int CMicInKaraokeHandler::SetEchoLevel(float value)
{
    if (!WriteLevel(*GetDriverInstance(), static_cast<LONG>(value)))
        return 0;
    m_fEchoLevel = value;
    return 1;
}

int CMicInKaraokeHandler::SetMagicVoice(int index)
{
    if (!WritePageInteger(*GetDriverInstance(), kSelectionKey, index))
        return 0;
    m_nVoiceSelection = index;
    return 1;
}

BOOL CMicInKaraokeHandler::PollChanged()
{
    IDriverInstance& driver = *GetDriverInstance();
    bool changed = false;
    LONG on = 0;
    if (driver.IsFeatureSupported(u"SingingEcho")) {
        changed = DriverDiffersFromCache(driver, kEchoKey, &on);
        if (!changed && on != 0)
            changed = DriverDiffersFromCache(driver, kEchoLevelKey);
    }
    if (!changed && driver.IsFeatureSupported(u"MagicVoice")) {
        if (DriverDiffersFromCache(driver, kVoiceKey, &on))
            return TRUE;
        if (on == 0)
            return FALSE;
        return DriverDiffersFromCache(driver, kSelectionKey) ? TRUE : FALSE;
    }
    return changed ? TRUE : FALSE;
}

BOOL CMicInKaraokeHandler::OnClick(const std::u16string& name)
{
    if (name == kEchoButton)
        return ToggleEcho();
    if (name == kVoiceButton)
        return ToggleMagicVoice();
    if (name == u"BtnMEReset") {
        if (!WriteLevel(*GetDriverInstance(), 0))
            return FALSE;
        m_fEchoLevel = 0.0f;
        if (auto* slider = DYNAMIC_DOWNCAST(CxSkinSlider, FindControl(u"EchoLevel"))) {
            slider->SetValue(0.0f, TRUE);
            slider->SetEnabled(m_nEcho != 0 ? TRUE : FALSE, FALSE);
        }
        return TRUE;
    }
    for (size_t i = 0; i < std::size(kVoiceButtons); ++i)
        if (name == kVoiceButtons[i]) {
            const int result = SetMagicVoice(static_cast<int>(i));
            Report(kSelectionKey, 0);
            return result;
        }
    return FALSE;
}

void CMicInKaraokeHandler::OnSliderChanged(const std::u16string& name, float value, BOOL final)
{
    // Every step is written; the drag is reported once, at release.
    if (name == u"EchoLevel")
        SetEchoLevel(value);
    if (final)
        Report(kEchoLevelKey, 0);
}
