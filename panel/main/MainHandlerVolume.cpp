// CMainHandler: the master volume and mute over every render endpoint, and
// the title area's effect switches.
#include "main/MainHandler.h"

#include "app/AppServices.h"
#include "app/AppSettings.h"
#include "app/DeviceRecord.h"
#include "app/DriverInstanceInterface.h"
#include "app/EndpointNames.h"
#include "app/PrivateMessage.h"
#include "main/PanelStatusHandler.h"
#include "skin/FormatString.h"
#include "skin/SkinButton.h"
#include "skin/SkinSlider.h"

#include <algorithm>

namespace {

// The render endpoints the master controls act on, in reading order.
constexpr int kRenderTypes[] = {kEndpointSpeaker, kEndpointHeadPhone, kEndpointSpdifOut, kEndpointSpeakerQuarter};
// The order the master mute writes them.
constexpr int kMuteWriteOrder[] = {kEndpointSpeaker, kEndpointSpeakerQuarter, kEndpointHeadPhone, kEndpointSpdifOut};
constexpr const char16_t* kVolumeKey = u"VolumeScalarControl";
constexpr const char16_t* kMuteKey = u"MuteControl";
constexpr LONG kMasterChannel = -1;
constexpr int kNoDeviceOfType = -1;

bool ReadMasterVolume(IDriverInstance& driver, int type, float* value)
{
    LONG channel = kMasterChannel;
    return driver.GetPropertyByType(type, kVolumeKey, value, kValueFloat, sizeof(float), &channel, kValueInteger,
                                    sizeof(channel), 1, 0) == 0;
}

void WriteMasterVolume(IDriverInstance& driver, int type, float value)
{
    const LONG channel = kMasterChannel;
    driver.SetPropertyByType(type, kVolumeKey, &value, kValueFloat, sizeof(float), &channel, kValueInteger,
                             sizeof(channel));
}

int ReadInteger(IDriverInstance& driver, int type, const std::u16string& key, int* value)
{
    int read = 0;
    const int result = driver.GetPropertyByType(type, key, &read, kValueInteger1, sizeof(read), nullptr, 0, 0, 1, 0);
    if (result == 0)
        *value = read;
    return result;
}

struct TitleSwitch {
    const char16_t* control;
    const char16_t* label;  // the caption beside the switch, shown and hidden with it
    const char16_t* feature;  // after the default render endpoint's name; null: none tested
    const char16_t* key;
    bool capture;
};
constexpr TitleSwitch kTitleSwitches[] = {
    {u"EnableSmartVol", u"EnableSmartVolLabel", u"SVN", u"Enable_SMART_VOLUME_GFX", false},
    {u"EnableGX", u"EnableGXLabel", u"EX", u"EXControl", false},
    {u"EnableENC", u"EnableENCLabel", nullptr, u"Enable_ENC_LFX", true},
};

}  // namespace

float CMainHandler::GetMasterVolume()
{
    IDriverInstance& driver = *GetDriverInstance();
    float master = 0.0f;
    for (int type : kRenderTypes) {
        float value = 0.0f;
        if (ReadMasterVolume(driver, type, &value) && value > master)
            master = value;
    }
    m_fMasterVolume = master;
    return master;
}

int CMainHandler::AreAllRenderEndpointsMuted()
{
    IDriverInstance& driver = *GetDriverInstance();
    for (int type : kRenderTypes) {
        int muted = 0;
        const int result = ReadInteger(driver, type, kMuteKey, &muted);
        if (result == kNoDeviceOfType)
            continue;
        if (result != 0 || muted == 0)
            return 0;
    }
    return 1;
}

void CMainHandler::RefreshMuteBox(BOOL redraw)
{
    auto* mute = DYNAMIC_DOWNCAST(CxSkinButton, FindControl(u"SpeakerMute"));
    if (mute == nullptr)
        return;
    if (!GetDriverInstance()->HasRenderDevice()) {
        mute->SetEnabled(FALSE, redraw);
        return;
    }
    mute->SetEnabled(TRUE, FALSE);
    mute->SetSelected(AreAllRenderEndpointsMuted(), redraw);
}

void CMainHandler::RefreshVolumeSlider(BOOL redraw, bool recordShown)
{
    auto* slider = DYNAMIC_DOWNCAST(CxSkinSlider, FindControl(u"SpeakerVol"));
    if (slider == nullptr)
        return;
    if (!GetDriverInstance()->HasRenderDevice()) {
        slider->SetEnabled(FALSE, redraw);
        return;
    }
    slider->SetEnabled(TRUE, FALSE);
    const float percent = GetMasterVolume() * 100.0f;
    slider->SetValue(percent, redraw);
    if (recordShown)
        m_nShownVolumePercent = static_cast<int>(percent);
}

void CMainHandler::RefreshVolumeWidgets(int redraw)
{
    RefreshMuteBox(redraw ? TRUE : FALSE);
    RefreshVolumeSlider(redraw ? TRUE : FALSE, true);
}

void CMainHandler::RefreshSpeakerMute() { RefreshMuteBox(TRUE); }
void CMainHandler::RefreshSpeakerVolume() { RefreshVolumeSlider(TRUE, false); }

int CMainHandler::OnMasterSlider(const std::u16string& name, float value)
{
    IDriverInstance& driver = *GetDriverInstance();
    float old[std::size(kRenderTypes)] = {};
    for (size_t i = 0; i < std::size(kRenderTypes); ++i) {
        if (!ReadMasterVolume(driver, kRenderTypes[i], &old[i]))
            old[i] = 0.0f;
    }
    const float master = GetMasterVolume();
    if (name != u"SpeakerVol")
        return 0;
    // Every endpoint keeps its distance to the loudest one.
    const float delta = value / 100.0f - master;
    for (size_t i = 0; i < std::size(kRenderTypes); ++i) {
        float changed = old[i] + delta;
        changed = kRenderTypes[i] == kEndpointSpeakerQuarter ? std::max(changed, 0.0f) : std::clamp(changed, 0.0f, 1.0f);
        WriteMasterVolume(driver, kRenderTypes[i], changed);
    }
    if (m_pCurrentPanel != nullptr && m_strCurrentPanelName.find(u"Vol") != std::u16string::npos && m_pWindow != nullptr)
        m_pWindow->PostMessageToOwner(PrivateMessage::RefreshHandler, reinterpret_cast<WPARAM>(CurrentPanelHandler()), 0);
    return 1;
}

void CMainHandler::ToggleMasterMute()
{
    IDriverInstance& driver = *GetDriverInstance();
    const int value = AreAllRenderEndpointsMuted() ? 0 : 1;
    for (int type : kMuteWriteOrder)
        driver.SetPropertyByType(type, kMuteKey, &value, kValueInteger1, sizeof(value), nullptr, 0, 0);
    if (auto* mute = DYNAMIC_DOWNCAST(CxSkinButton, FindControl(u"SpeakerMute")))
        mute->SetCheck(value, TRUE);
    if (m_strCurrentPanelName == u"SpeakerVol" || m_strCurrentPanelName == u"HeadPhoneVol" ||
        m_strCurrentPanelName == u"SPDIFOutVol") {
        if (IHandler* handler = CurrentPanelHandler())
            handler->Refresh();
    }
}

void CMainHandler::RefreshMainSwitches(int redraw)
{
    IDriverInstance& driver = *GetDriverInstance();
    const std::u16string endpoint = driver.GetDefaultRenderName();
    const int type = driver.EndpointTypeFromName(endpoint);
    for (const TitleSwitch& entry : kTitleSwitches) {
        if (entry.feature == nullptr)
            continue;
        auto* box = DYNAMIC_DOWNCAST(CxSkinButton, FindControl(entry.control));
        if (box == nullptr)
            continue;
        CxSkinCtrl* label = FindControl(entry.label);
        const BOOL supported = !endpoint.empty() && driver.IsFeatureSupported(endpoint + entry.feature) == 1;
        for (CxSkinCtrl* shown : {static_cast<CxSkinCtrl*>(box), label})
            if (shown != nullptr && shown->IsVisible() != supported)
                shown->SetVisible(supported, redraw);
        if (!supported)
            continue;
        int value = 0;
        if (driver.GetDefaultRenderProperty(entry.key, &value, kValueInteger1, sizeof(value), nullptr, 0, 0, 1, 0) == 0) {
            if (value != box->GetCheck())
                box->SetCheck(value, redraw);
        } else {
            const int off = 0;
            driver.SetPropertyByType(type, entry.key, &off, kValueInteger1, sizeof(off), nullptr, 0, 0);
            if (box->GetCheck())
                box->SetCheck(0, redraw);
        }
    }
}

void CMainHandler::ToggleTitleSwitch(const std::u16string& control)
{
    const TitleSwitch* entry =
        std::find_if(std::begin(kTitleSwitches), std::end(kTitleSwitches), [&](const TitleSwitch& s) { return control == s.control; });
    auto* box = DYNAMIC_DOWNCAST(CxSkinButton, FindControl(control));
    if (entry == std::end(kTitleSwitches) || box == nullptr)
        return;
    IDriverInstance& driver = *GetDriverInstance();
    const std::u16string endpoint = entry->capture ? driver.GetDefaultCaptureName() : driver.GetDefaultRenderName();
    const int type = driver.EndpointTypeFromName(endpoint);
    int value = 0;
    if (!entry->capture && control == u"EnableSmartVol")
        driver.GetDefaultRenderProperty(entry->key, &value, kValueInteger1, sizeof(value), nullptr, 0, 0, 1, 0);
    else
        ReadInteger(driver, type, entry->key, &value);
    const int changed = value ? 0 : 1;
    const bool written = driver.SetPropertyByType(type, entry->key, &changed, kValueInteger1, sizeof(changed), nullptr, 0, 0) == 0;
    if (!written) {
        box->SetCheck(0, TRUE);
    } else {
        if (box->GetCheck() != changed)
            box->SetCheck(changed, TRUE);
        OnPropertyChanged(FormatString(u"%s.%s", endpoint.c_str(), entry->key), 0);
    }
    if (!entry->capture)
        return;
    if (IHandler* handler = m_pCurrentPanel != nullptr ? CurrentPanelHandler() : nullptr)
        handler->Refresh();
    if (CPanelStatusHandler* status = StatusPanel())
        status->OnPropertyChanged(entry->key);
    const int prompt = Settings() != nullptr ? Settings()->ENCPromptEnabled : 1;
    // The prompt says noise cancelling is on: only after a switch-on the driver took.
    if (written && changed == 1 && prompt)
        ShowENCPromptDialog();
}
