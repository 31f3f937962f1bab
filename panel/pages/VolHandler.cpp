#include "pages/VolHandler.h"

#include "app/AppServices.h"
#include "app/DriverInstanceInterface.h"
#include "app/MainHandlerInterface.h"
#include "markup/EndpointTables.h"
#include "pages/PageValues.h"
#include "skin/SkinButton.h"
#include "skin/SkinSlider.h"
#include "skin/SkinTextBox.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// The keys of one volume path.
struct VolumePathKeys {
    const char16_t* volume;
    const char16_t* scalar;
    const char16_t* upper;
    const char16_t* lower;
};
constexpr VolumePathKeys kPlainPath{u"VolumeControl", u"VolumeScalarControl", u"GetMaxVol", u"GetMinVol"};
constexpr VolumePathKeys kAAPath{u"AAVolumeControl", u"AAVolumeScalarControl", u"GetAAMaxVol", u"GetAAMinVol"};

constexpr const char16_t* kAAControls[] = {u"AALeft", u"AARight", u"AALdB", u"AARdB"};
constexpr const char16_t* kLinkButtons[] = {u"Balance",     u"AABalance",   u"FrontBalance",
                                            u"RearBalance", u"CWBalance", u"SideBalance"};

constexpr int kFloatType = 2;
constexpr int kIntegerType = 0;
constexpr double kFractionTolerance = 0.0019;
constexpr UINT kErrorBoxType = 16;

template <size_t N>
bool IsOneOf(const std::u16string& name, const char16_t* const (&names)[N])
{
    for (const char16_t* n : names)
        if (name == n)
            return true;
    return false;
}

const VolumePathKeys& PathOf(const std::u16string& name) { return IsOneOf(name, kAAControls) ? kAAPath : kPlainPath; }

const char16_t* MuteKeyOf(const std::u16string& name)
{
    if (name == u"Mute")
        return u"MuteControl";
    if (name == u"AAMute")
        return u"AAMuteControl";
    return nullptr;
}

// No partner and no link for a name of no row.
const ChannelBalanceRow kNoBalanceRow{u"", u"", u"", u"", u""};
const ChannelBalanceRow& BalanceRowOf(const std::u16string& slider)
{
    const ChannelBalanceRow* row = FindChannelBalanceBySlider(slider);
    return row != nullptr ? *row : kNoBalanceRow;
}
std::u16string SliderOfBox(const std::u16string& box)
{
    const LevelLabelRow* row = FindLevelLabel(box);
    return row != nullptr ? row->slider : u"";
}

std::string Narrow(const std::u16string& text)
{
    std::string out;
    for (char16_t c : text)
        out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return out;
}
std::u16string Widen(const char* text)
{
    std::u16string out;
    for (; *text != 0; ++text)
        out.push_back(static_cast<unsigned char>(*text));
    return out;
}

void ReplaceFirst(std::u16string& text, const std::u16string& what, const std::u16string& with)
{
    const size_t at = text.find(what);
    if (at != std::u16string::npos)
        text.replace(at, what.size(), with);
}

}  // namespace

bool IsDbEntryAcceptable(const std::u16string& text)
{
    if (text == u"-" || text == u".")
        return false;
    bool point = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u'-') {
            if (i != 0)
                return false;
        } else if (c == u'.') {
            if (point)
                return false;
            point = true;
        } else if (c < u'0' || c > u'9') {
            return false;
        }
    }
    return true;
}

CVolHandler::CVolHandler(std::u16string name) : CBaseHandler(std::move(name)) {}

// ---- Reads and writes ---------------------------------------------------------------------------

float CVolHandler::GetChannelVolume(const std::u16string& name, int channel, bool fraction)
{
    float value = 0.0f;
    return ReadChannelVolume(name, channel, fraction, &value) ? value : 0.0f;
}

bool CVolHandler::ReadChannelVolume(const std::u16string& name, int channel, bool fraction, float* value)
{
    const VolumePathKeys& path = PathOf(name);
    float read = 0.0f;
    if (GetDriverInstance()->GetProperty(fraction ? path.scalar : path.volume, &read, kFloatType, sizeof read,
                                         &channel, 0, sizeof channel, TRUE, FALSE) != 0)
        return false;
    *value = read;
    return true;
}

float CVolHandler::GetVolumeLimit(const std::u16string& name, bool upper)
{
    const VolumePathKeys& path = PathOf(name);
    float value = 0.0f;
    if (GetDriverInstance()->GetProperty(upper ? path.upper : path.lower, &value, kFloatType, sizeof value, nullptr,
                                         0, 0, TRUE, FALSE) != 0)
        return 0.0f;
    return value;
}

float CVolHandler::ClampDb(const std::u16string& name, float db)
{
    const float upper = GetVolumeLimit(name, true);
    const float lower = GetVolumeLimit(name, false);
    if (db >= upper)
        return upper;
    if (db <= lower)
        return lower;
    return db;
}

std::u16string CVolHandler::FormatDb(float db)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(db));
    if (std::string(text) == "-0.00")
        return u"0.00";
    return Widen(text);
}

std::u16string CVolHandler::FormatDbClamped(const std::u16string& name, float db)
{
    return FormatDb(ClampDb(name, db));
}

int CVolHandler::SetMute(const std::u16string& name, int state)
{
    const char16_t* key = MuteKeyOf(name);
    if (key == nullptr)
        return 0;
    int value = state != 0 ? 1 : 0;
    return GetDriverInstance()->SetProperty(key, &value, kIntegerType, sizeof value, nullptr, 0, 0) == 0 ? 1 : 0;
}

int CVolHandler::SetBalance(const std::u16string& name, int state)
{
    if (!IsOneOf(name, kLinkButtons))
        return 0;
    int value = state != 0 ? 1 : 0;
    return GetDriverInstance()->SetProperty(u"__" + name, &value, kIntegerType, sizeof value, nullptr, 0, 0) == 0
               ? 1
               : 0;
}

int CVolHandler::SetVolumeScalar(const std::u16string& name, int channel, float fraction)
{
    return GetDriverInstance()->SetProperty(PathOf(name).scalar, &fraction, kFloatType, sizeof fraction, &channel,
                                            0, sizeof channel) == 0
               ? 1
               : 0;
}

int CVolHandler::SetVolumeDb(const std::u16string& name, int channel, float db)
{
    return GetDriverInstance()->SetProperty(PathOf(name).volume, &db, kFloatType, sizeof db, &channel, 0,
                                            sizeof channel) == 0
               ? 1
               : 0;
}

int CVolHandler::GetMute(const std::u16string& name)
{
    const char16_t* key = MuteKeyOf(name);
    if (key == nullptr)
        return 0;
    int value = 0;
    if (GetDriverInstance()->GetProperty(key, &value, kIntegerType, sizeof value, nullptr, 0, 0, TRUE, FALSE) != 0)
        return 0;
    return value != 0 ? 1 : 0;
}

int CVolHandler::GetBalance(const std::u16string& name)
{
    int value = 0;
    if (GetDriverInstance()->GetProperty(u"__" + name, &value, kIntegerType, sizeof value, nullptr, 0, 0, TRUE,
                                         FALSE) != 0)
        return 0;
    return value != 0 ? 1 : 0;
}

// ---- Controls ---------------------------------------------------------------------------------

int CVolHandler::ChannelOf(const std::u16string& slider)
{
    CxSkinCtrl* control = FindControl(slider);
    if (control == nullptr)
        return 0;
    return static_cast<int>(std::strtol(Narrow(control->GetTag()).c_str(), nullptr, 10));
}

int CVolHandler::SetSliderValue(const std::u16string& name, float value)
{
    auto* slider = DYNAMIC_DOWNCAST(CxSkinSlider, FindControl(name));
    if (slider == nullptr)
        return 0;
    slider->SetValue(value, FALSE);
    return 1;
}

int CVolHandler::SetControlText(const std::u16string& name, const std::u16string& text)
{
    auto* box = DYNAMIC_DOWNCAST(CxSkinTextBox, FindControl(name));
    if (box == nullptr)
        return 0;
    box->SetText(text, FALSE);
    return 1;
}

int CVolHandler::SetButtonChecked(const std::u16string& name, int state)
{
    auto* button = DYNAMIC_DOWNCAST(CxSkinButton, FindControl(name));
    if (button == nullptr)
        return 0;
    button->SetSelected(state, TRUE);
    return 1;
}

void CVolHandler::DisableChannelControls()
{
    for (const char16_t* name : {u"LeftChannel", u"RightChannel", u"Balance", u"LdB", u"RdB"})
        if (CxSkinCtrl* control = FindControl(name))
            control->SetEnabled(FALSE, FALSE);
}

void CVolHandler::ShowChannelDb(const std::u16string& slider, const std::u16string& box, int channel)
{
    SetControlText(box, FormatDbClamped(slider, GetChannelVolume(slider, channel, false)));
}

int CVolHandler::RefreshChannel(const std::u16string& slider)
{
    int channel = ChannelOf(slider);
    const ChannelBalanceRow& row = BalanceRowOf(slider);
    if (IsVolumeUnavailable()) {
        SetControlText(row.label, u"0.00");
        SetSliderValue(slider, 100.0f);
        return 1;
    }
    ShowChannelDb(slider, row.label, channel);
    const VolumePathKeys& path = PathOf(slider);
    float fraction = 0.0f;
    const bool read = GetDriverInstance()->GetProperty(path.scalar, &fraction, kFloatType, sizeof fraction, &channel,
                                                       0, sizeof channel, TRUE, FALSE) == 0;
    if (!read)
        fraction = 0.0f;
    float position = fraction * 100.0f;
    // Before Vista the mixer moves in whole steps.
    if (!AppServices().IsVistaOrLater())
        position = std::floor(position + 0.1f);
    SetSliderValue(slider, position);
    return read ? 1 : 0;
}

int CVolHandler::IsChannelVolumeChanged(const std::u16string& slider)
{
    const LONG channel = ChannelOf(slider);
    return FloatDiffersFromCache(*GetDriverInstance(), PathOf(slider).scalar, kFractionTolerance, &channel) ? 1 : 0;
}

// ---- Listen-to-device ----------------------------------------------------------------------------

int CVolHandler::ListenTypeOfButton(CxSkinCtrl* button)
{
    return button != nullptr ? GetDriverInstance()->EndpointTypeFromText(button->GetTag()) : 0;
}

int* CVolHandler::ListenFieldOf(int endpointType)
{
    switch (endpointType) {
    case 2:
    case 10:
        return &m_nMicListen;
    case 3:
        return &m_nLineInListen;
    case 5:
        return &m_nAuxListen;
    default:
        return nullptr;
    }
}

namespace {
ListenInput ListenInputOf(int endpointType)
{
    return endpointType == 3 ? ListenInput::LineIn : endpointType == 5 ? ListenInput::AuxIn : ListenInput::MicIn;
}
}  // namespace

// ---- Page events --------------------------------------------------------------------------------

void CVolHandler::AfterVolumeChange()
{
    if (IMainHandler* main = GetMainHandler())
        main->RefreshSpeakerVolume();
}

void CVolHandler::Refresh()
{
    if (auto* mute = DYNAMIC_DOWNCAST(CxSkinButton, FindControl(u"Mute")))
        mute->SetSelected(GetMute(u"Mute"), FALSE);
    if (auto* link = DYNAMIC_DOWNCAST(CxSkinButton, FindControl(u"Balance")))
        link->SetSelected(GetBalance(u"Balance"), FALSE);
    if (auto* listen = DYNAMIC_DOWNCAST(CxSkinButton, FindControl(u"ListenToDevice"))) {
        const int type = ListenTypeOfButton(listen);
        int state = 0;
        if (int* field = ListenFieldOf(type)) {
            *field = AppServices().GetListenToDevice(ListenInputOf(type)) != 0 ? 1 : 0;
            state = *field;
        }
        listen->SetSelected(state, FALSE);
    }
    AfterVolumeChange();
    RefreshChannel(u"LeftChannel");
    RefreshChannel(u"RightChannel");
    if (m_pWindow != nullptr)
        m_pWindow->Redraw(TRUE);
}

void CVolHandler::OnSliderChanged(const std::u16string& name, float value, BOOL)
{
    const ChannelBalanceRow& row = BalanceRowOf(name);
    const int channel = ChannelOf(name);
    const int partnerChannel = ChannelOf(row.partnerSlider);
    const float old = GetChannelVolume(name, channel, true);
    const float partnerOld = GetChannelVolume(row.partnerSlider, partnerChannel, true);
    const bool linked = *row.balance != 0 && GetBalance(row.balance) != 0;
    const float fraction = std::trunc(value) / 100.0f;
    SetVolumeScalar(name, channel, fraction);
    ShowChannelDb(name, row.label, channel);
    AfterVolumeChange();
    if (linked) {
        float partner = fraction - old + partnerOld;
        partner = partner < 0.0f ? 0.0f : partner > 1.0f ? 1.0f : partner;
        SetVolumeScalar(row.partnerSlider, partnerChannel, partner);
        SetSliderValue(row.partnerSlider, partner * 100.0f);
        ShowChannelDb(row.partnerSlider, row.partnerLabel, partnerChannel);
        if (CxSkinCtrl* other = FindControl(row.partnerSlider))
            other->Invalidate(FALSE);
        if (CxSkinCtrl* box = FindControl(row.partnerLabel))
            box->Invalidate(FALSE);
    }
    if (CxSkinCtrl* slider = FindControl(name))
        slider->Invalidate(FALSE);
    if (CxSkinCtrl* box = FindControl(row.label))
        box->Invalidate(FALSE);
}

void CVolHandler::RestoreBox(const std::u16string& box, const std::u16string& slider)
{
    SetControlText(box, FormatDbClamped(box, GetChannelVolume(box, ChannelOf(slider), false)));
    if (CxSkinCtrl* control = FindControl(box))
        control->Invalidate(FALSE);
}

BOOL CVolHandler::OnTextEnter(const std::u16string& name, const std::u16string& text)
{
    const std::u16string slider = SliderOfBox(name);
    if (!IsDbEntryAcceptable(text)) {
        ShowDbRangeError(name);
        RestoreBox(name, slider);
        return FALSE;
    }
    const float value = text.empty() ? 0.0f : std::strtof(Narrow(text).c_str(), nullptr);
    const int channel = ChannelOf(slider);
    if (value > GetVolumeLimit(name, true) || value < GetVolumeLimit(name, false)) {
        ShowDbRangeError(name);
        RestoreBox(name, slider);
        return FALSE;
    }
    const float old = GetChannelVolume(name, channel, false);
    SetControlText(name, FormatDb(value));
    SetVolumeDb(name, channel, value);
    SetSliderValue(slider, GetChannelVolume(name, channel, true) * 100.0f);
    const ChannelBalanceRow& row = BalanceRowOf(slider);
    if (*row.balance != 0 && GetBalance(row.balance) != 0) {
        const int partnerChannel = ChannelOf(row.partnerSlider);
        const float partner =
            ClampDb(row.partnerLabel, GetChannelVolume(row.partnerLabel, partnerChannel, false) + (value - old));
        SetControlText(row.partnerLabel, FormatDb(partner));
        SetVolumeDb(row.partnerLabel, partnerChannel, partner);
        SetSliderValue(row.partnerSlider, GetChannelVolume(row.partnerLabel, partnerChannel, true) * 100.0f);
        for (const char16_t* other : {row.partnerLabel, row.partnerSlider})
            if (CxSkinCtrl* control = FindControl(other))
                control->Invalidate(FALSE);
    }
    for (const std::u16string& own : {name, slider})
        if (CxSkinCtrl* control = FindControl(own))
            control->Invalidate(FALSE);
    AfterVolumeChange();
    return TRUE;
}

BOOL CVolHandler::OnTextKillFocus(const std::u16string& name, const std::u16string& text)
{
    const std::u16string slider = SliderOfBox(name);
    const std::u16string inForce = FormatDbClamped(name, GetChannelVolume(name, ChannelOf(slider), false));
    if (inForce != text)
        RestoreBox(name, slider);
    return TRUE;
}

BOOL CVolHandler::OnClick(const std::u16string& name)
{
    if (IsOneOf(name, kLinkButtons)) {
        const int state = GetBalance(name);
        SetBalance(name, !state);
        SetButtonChecked(name, !state);
    } else if (MuteKeyOf(name) != nullptr) {
        SetMute(name, !GetMute(name));
    } else if (name == u"ListenToDevice") {
        const int type = ListenTypeOfButton(FindControl(name));
        int state = 0;
        if (int* field = ListenFieldOf(type)) {
            *field = !*field;
            state = *field;
            AppServices().StoreListenToDevice(ListenInputOf(type), state);
        }
        GetDriverInstance()->SetListenToDevice(type, state);
    }
    AfterClick(name);
    return TRUE;
}

BOOL CVolHandler::PollChanged()
{
    for (const char16_t* key : {u"MuteControl", u"AAMuteControl"}) {
        int live = 0;
        int cached = 0;
        if (GetDriverInstance()->GetProperty(key, &live, kIntegerType, sizeof live, nullptr, 0, 0, FALSE, FALSE) != 0)
            live = 0;
        if (GetDriverInstance()->GetProperty(key, &cached, kIntegerType, sizeof cached, nullptr, 0, 0, FALSE, TRUE) !=
            0)
            cached = 0;
        if (live != cached)
            return TRUE;
    }
    for (const char16_t* slider : {u"LeftChannel", u"RightChannel", u"AALeft", u"AARight"})
        if (IsChannelVolumeChanged(slider))
            return TRUE;
    return FALSE;
}

// ---- Range error ----------------------------------------------------------------------------------

void CVolHandler::ShowDbRangeError(const std::u16string& box)
{
    std::u16string word = GetDriverInstance()->GetCurrentDeviceName();
    if (word == u"DesktopMic")
        word = u"MicIn";
    else if (word == u"SpeakerQuarter")
        word = u"Speaker";
    const auto keyOf = [](const std::u16string& endpoint) { return u"ml_" + endpoint + u"Vol_VoldB_Range_Error"; };
    std::u16string text = AppServices().GetLanguageText(keyOf(word));
    if (text.empty() && word == u"HeadPhone")
        text = AppServices().GetLanguageText(keyOf(u"Headphone"));
    if (text.find(u"{0:F2}") != std::u16string::npos) {
        ReplaceFirst(text, u"{0:F2}", FormatDb(GetVolumeLimit(box, false)));
        ReplaceFirst(text, u"{1:F2}", FormatDb(GetVolumeLimit(box, true)));
    }
    if (text.empty())
        return;
    CWnd* owner = m_pWindow != nullptr ? m_pWindow->GetOwnerDialog() : nullptr;
    AppServices().ShowMessageBox(owner, text, AppServices().GetLanguageText(u"ml_Message_Caption"), kErrorBoxType);
}
