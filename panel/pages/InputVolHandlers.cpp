#include "pages/InputVolHandlers.h"

#include "app/DeviceRecord.h"
#include "app/DriverInstanceInterface.h"
#include "pages/PageValues.h"
#include "skin/SkinButton.h"

#include <utility>

namespace {

constexpr const WCHAR* kEchoKey = u"Enable_AEC_LFX";
constexpr const WCHAR* kBeamKey = u"Enable_MICARRAY_LFX";
constexpr const WCHAR* kNoiseReductionKey = u"Enable_NOISEREDUCTION_LFX";

// The one-channel layout of the skin's microphone panel.
constexpr const char16_t* kMonoHidden[] = {u"RightChannel", u"RdB",   u"Balance", u"LeftTB",    u"RightTB",
                                           u"AARight",      u"AARdB", u"AABalance", u"AALeftTB", u"AARightTB"};
struct MonoPlace {
    const char16_t* name;
    int x, y;
};
constexpr MonoPlace kMonoPlaces[] = {
    {u"LeftChannel", 90, 31}, {u"AALeft", 90, 31}, {u"LdB", 85, 251},   {u"AALdB", 85, 251},
    {u"Mute", 95, 275},       {u"AAMute", 95, 275}, {u"dBTB", 129, 255}, {u"AAdBTB", 129, 255},
};

// The controls that go with "LeftChannel" and with "AALeft".
constexpr const char16_t* kMainGroup[] = {u"RightChannel", u"LdB",    u"RdB",  u"Balance",       u"Mute",
                                          u"LeftTB",       u"RightTB", u"dBTB", u"BalanceCaption"};
constexpr const char16_t* kAAGroup[] = {u"AARight",  u"AALdB",     u"AARdB",  u"AABalance",       u"AAMute",
                                        u"AALeftTB", u"AARightTB", u"AAdBTB", u"AABalanceCaption"};

}  // namespace

void CInputVolHandler::RefreshAAGroup()
{
    CxSkinCtrl* aaLeft = FindControl(u"AALeft");
    if (aaLeft == nullptr)
        return;
    CxSkinCtrl* leftChannel = FindControl(u"LeftChannel");
    if (m_nFirstRefresh != 0) {
        if (leftChannel != nullptr) {
            leftChannel->GetRect(&m_savedLeftChannel);
            RECT aa{};
            aaLeft->GetRect(&aa);
            m_nAAShift = (aa.left - m_savedLeftChannel.left) / 2;
        }
        for (const char16_t* name : kMainGroup)
            if (CxSkinCtrl* control = FindControl(name))
                control->GetRect(&m_savedMainGroup[name]);
        m_nFirstRefresh = 0;
    }
    const BOOL offered = GetDriverInstance()->IsFeatureSupported(u"AAVolumeControl") ? TRUE : FALSE;
    m_nAAVisibilityChanged = offered != (aaLeft->IsVisible() ? TRUE : FALSE) ? 1 : 0;
    aaLeft->SetVisible(offered, FALSE);
    for (const char16_t* name : kAAGroup)
        if (CxSkinCtrl* control = FindControl(name))
            control->SetVisible(offered, FALSE);
    if (offered) {
        SetButtonChecked(u"AAMute", GetMute(u"AAMute"));
        SetButtonChecked(u"AABalance", GetBalance(u"AABalance"));
        RefreshChannel(u"AALeft");
        RefreshChannel(u"AARight");
        if (CxSkinCtrl* listen = FindControl(u"ListenToDevice"))
            listen->SetVisible(FALSE, TRUE);
    }
    if (m_nAAVisibilityChanged != 0 && leftChannel != nullptr) {
        auto place = [&](CxSkinCtrl* control, RECT saved) {
            if (!offered)
                OffsetRect(&saved, m_nAAShift, 0);
            control->SetRect(&saved, FALSE);
        };
        place(leftChannel, m_savedLeftChannel);
        for (const auto& [name, saved] : m_savedMainGroup)
            if (CxSkinCtrl* control = FindControl(name))
                place(control, saved);
    }
}

void CLineInVolHandler::Refresh()
{
    RefreshAAGroup();
    CVolHandler::Refresh();
}

void CMicrophoneVolHandler::Refresh()
{
    RefreshAAGroup();
    if (GetDriverInstance()->IsFeatureSupported(u"MicInENC")) {
        if (CxSkinCtrl* link = FindControl(u"Balance"))
            link->SetEnabled(FALSE, FALSE);
        if (GetBalance(u"Balance") == 0)
            SetBalance(u"Balance", 1);
    } else {
        ApplyVoiceEffectLock();
    }
    CheckMonoLayout();
    CVolHandler::Refresh();
}

void CMicrophoneVolHandler::ApplyVoiceEffectLock()
{
    IDriverInstance& driver = *GetDriverInstance();
    LONG on = 0;
    for (auto [feature, key] : {std::pair{u"MicInAEC", kEchoKey}, std::pair{u"MicInBeamForming", kBeamKey},
                                std::pair{u"MicInNoiseReduction", kNoiseReductionKey}})
        if (on == 0 && driver.IsFeatureSupported(feature))
            on = ReadPageIntegerOrZero(driver, key);
    if (CxSkinCtrl* link = FindControl(u"Balance")) {
        link->SetEnabled(on == 0 ? TRUE : FALSE, FALSE);
        SetBalance(u"Balance", GetBalance(u"Balance"));
    }
    if (on == 1) {
        SetBalance(u"Balance", 1);
        SetVolumeScalar(u"RightChannel", 1, GetChannelVolume(u"LeftChannel", 0, true));
    }
}

void CMicrophoneVolHandler::CheckMonoLayout()
{
    IDriverInstance& driver = *GetDriverInstance();
    bool readable = true;
    for (LONG channel = 0; channel < 2 && readable; ++channel) {
        float db = 0.0f;
        readable = driver.GetProperty(u"VolumeControl", &db, kValueFloat, sizeof db, &channel, kValueInteger,
                                      sizeof channel, 1, 0) == 0;
    }
    if (!readable)
        ShowMonoLayout();
}

void CMicrophoneVolHandler::ShowMonoLayout()
{
    for (const char16_t* name : kMonoHidden)
        if (CxSkinCtrl* control = FindControl(name))
            control->SetVisible(FALSE, TRUE);
    for (const MonoPlace& place : kMonoPlaces)
        if (CxSkinCtrl* control = FindControl(place.name))
            control->MoveTo(place.x, place.y);
}

BOOL CMicrophoneVolHandler::PollChanged()
{
    if (AnyDriverDiffersFromCache(*GetDriverInstance(), {kNoiseReductionKey, kBeamKey, kEchoKey}))
        return TRUE;
    return CVolHandler::PollChanged();
}
