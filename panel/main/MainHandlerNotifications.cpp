// CMainHandler: change reports of the pages, the dialog's poll, change
// kinds of the driver's events, and the rules that keep the virtualiser,
// channel copy and GFSControl consistent.
#include "main/MainHandler.h"

#include "app/AppServices.h"
#include "app/DeviceRecord.h"
#include "app/DriverInstanceInterface.h"
#include "app/EndpointNames.h"
#include "app/PanelDeviceListHandler.h"
#include "app/PrivateMessage.h"
#include "app/RetranslateControls.h"
#include "main/PanelStatusHandler.h"
#include "main/ProfilePanel.h"
#include "skin/FormatString.h"
#include "skin/SkinCtrl.h"
#include "skin/SkinValues.h"

namespace {

constexpr const char16_t* kVirtualiser = u"Enable_TERVIK_HPSPK_LFX";
constexpr const char16_t* kChannelCopy = u"Enable_Channel_COPY_LFX";
constexpr const char16_t* kSpeakerShifter = u"Enable_SS_LFX";
constexpr const char16_t* kChannels = u"DevChannelNumControl";
constexpr const char16_t* kGfs = u"GFSControl";
constexpr double kVolumeTolerance = 0.0019;

// Change kinds of the driver's events.
constexpr int kKindValue = 128;
constexpr int kKindFormat = 256;
constexpr int kKindListen = 512;
constexpr int kKindDevices = 64;
constexpr int kKindStopListening = 32888;
constexpr int kKindRefreshPanel = 0;

// On the current device, integers of value type 1.
bool Read(IDriverInstance& driver, const char16_t* key, int* value)
{
    int read = 0;
    if (driver.GetProperty(key, &read, kValueInteger1, sizeof(read), nullptr, 0, 0, 1, 0) != 0)
        return false;
    *value = read;
    return true;
}

void Write(IDriverInstance& driver, const char16_t* key, int value)
{
    driver.SetProperty(key, &value, kValueInteger1, sizeof(value), nullptr, 0, 0);
}

// The driver's and the cache's value differ (an unreadable one counts as 0).
template <typename Reader>
bool LiveDiffersFromCache(Reader read)
{
    int live = 0, cached = 0;
    if (read(&live, 0) != 0)
        live = 0;
    if (read(&cached, 1) != 0)
        cached = 0;
    return live != cached;
}

bool Contains(const std::u16string& text, const std::u16string& word) { return text.find(word) != std::u16string::npos; }

}  // namespace

void CMainHandler::OnPropertyChanged(const std::u16string& name, int refresh)
{
    CxSkinCtrl* status = FindControl(u"PanelStatus");
    if (status == nullptr || !status->IsVisible()) {
        CxSkinCtrl* profile = FindControl(u"PanelProfile");
        IProfilePanel* panel = ProfilePanel();
        if (profile == nullptr || !profile->IsVisible() || panel == nullptr)
            return;
        std::u16string key;
        if (!name.empty())
            key = Contains(name, u".") ? name
                                       : FormatString(u"%s.%s", GetDriverInstance()->GetCurrentDeviceName().c_str(),
                                                      name.c_str());
        if (panel->IsProfileKey(key) == 1)
            panel->SelectMatchingProfile(1);
        return;
    }
    if (refresh != 1)
        return;
    if (name.empty()) {
        Refresh();
        if (m_pStatusHandler != nullptr)
            m_pStatusHandler->Refresh();
        return;
    }
    if (CPanelStatusHandler* handler = StatusPanel()) {
        const size_t dot = name.find(u'.');
        handler->OnPropertyChanged(dot == std::u16string::npos ? name : name.substr(dot + 1));
    }
}

void CMainHandler::OnPropertyNotified(const std::u16string& name)
{
    if (IHandler* handler = m_pCurrentPanel != nullptr ? CurrentPanelHandler() : nullptr)
        handler->Refresh();
    OnPropertyChanged(name, 1);
}

BOOL CMainHandler::PollChanged()
{
    IDriverInstance& driver = *GetDriverInstance();
    const std::u16string endpoint = driver.GetDefaultRenderName();
    const std::pair<const char16_t*, const char16_t*> watched[] = {{u"SVN", u"Enable_SMART_VOLUME_GFX"},
                                                                    {u"EX", u"EXControl"}};
    for (const auto& row : watched) {
        const char16_t* feature = row.first;
        const char16_t* key = row.second;
        if (driver.IsFeatureSupported(endpoint + feature) != 1)
            continue;
        if (LiveDiffersFromCache([&](int* value, int fromCache) {
                return driver.GetDefaultRenderProperty(key, value, kValueInteger1, sizeof(int), nullptr, 0, 0, 0,
                                                       fromCache);
            }))
            return TRUE;
    }
    return FALSE;
}

int CMainHandler::PollChanges(int* main, int* status, int* panel, std::u16string* name)
{
    *main = PollChanged() ? 1 : 0;
    *status = 0;
    *panel = 0;
    if (m_nAreaMode == 1 && m_pStatusHandler != nullptr)
        *status = m_pStatusHandler->PollChanged() ? 1 : 0;
    else if (m_nAreaMode == 2 && ProfilePanel() != nullptr)
        *status = ProfilePanel()->PollProfileChanged(name) ? 1 : 0;
    if (m_pCurrentPanel != nullptr) {
        if (IHandler* handler = CurrentPanelHandler())
            *panel = handler->PollChanged() ? 1 : 0;
        GetDriverInstance()->SyncHidButtons();
    }
    return *main || *status || *panel;
}

void CMainHandler::ApplyPolledChanges(int main, int status, int panel, const std::u16string& name)
{
    CriticalSectionScope hold(&m_panelLock);
    if (main)
        RefreshMainSwitches(1);
    if (panel) {
        if (IHandler* handler = m_pCurrentPanel != nullptr ? CurrentPanelHandler() : nullptr)
            handler->Refresh();
    }
    if (status)
        OnPropertyChanged(name, 1);
}

int CMainHandler::RefreshVolumeState()
{
    CriticalSectionScope hold(&m_panelLock);
    RefreshVolumeWidgets(1);
    int refreshed = 0;
    if (m_pCurrentPanel != nullptr && Contains(m_strCurrentPanelName, u"Vol")) {
        if (IHandler* handler = CurrentPanelHandler())
            handler->Refresh();
        refreshed = 1;
    }
    if (!AppServices().IsVistaOrLater() && static_cast<int>(GetMasterVolume() * 100.0f) != m_nShownVolumePercent &&
        m_pWindow != nullptr)
        m_pWindow->PostMessageToOwner(PrivateMessage::RefreshVolume, 0, 0);
    return refreshed;
}

int CMainHandler::HasMixerVolumeChanged()
{
    IDriverInstance& driver = *GetDriverInstance();
    if (!AppServices().IsVistaOrLater()) {
        if (LiveDiffersFromCache([&](int* value, int fromCache) {
                return driver.GetRenderProperty(u"MuteControl", value, kValueInteger1, sizeof(int), nullptr, 0, 0, 0,
                                                fromCache);
            }))
            return 1;
        if (FindControl(u"SpeakerVol") != nullptr && driver.HasRenderDevice() == 1) {
            float live = 0.0f, cached = 0.0f;
            LONG channel = -1;
            driver.GetRenderProperty(u"VolumeScalarControl", &live, kValueFloat, sizeof(float), &channel,
                                     kValueInteger, sizeof(channel), 0, 0);
            channel = -1;
            driver.GetRenderProperty(u"VolumeScalarControl", &cached, kValueFloat, sizeof(float), &channel,
                                     kValueInteger, sizeof(channel), 0, 1);
            if (!IsNearlyEqual(live, cached, kVolumeTolerance))
                return 1;
        }
    }
    IHandler* handler = m_pCurrentPanel != nullptr ? CurrentPanelHandler() : nullptr;
    if (handler != nullptr && Contains(handler->GetName(), u"VolHandler"))
        return handler->PollChanged() ? 1 : 0;
    return 0;
}

int CMainHandler::RefreshCurrentPanelIfNamed(const std::u16string& word)
{
    auto* panel = dynamic_cast<CxSkinCtrl*>(m_pCurrentPanel);
    if (panel == nullptr || !Contains(panel->GetName(), word))
        return 0;
    if (IHandler* handler = CurrentPanelHandler(); handler != nullptr && handler->PollChanged())
        handler->Refresh();
    return 1;
}

void CMainHandler::OnDeviceValueChanged(DeviceRecord*, int kind)
{
    IDriverInstance& driver = *GetDriverInstance();
    if (kind == kKindValue || kind == kKindFormat)
        ApplyChannelConflictRules();
    if (kind == kKindListen || kind == kKindDevices || kind == 4 || kind == 1 || kind == kKindFormat) {
        driver.RestoreListenToDevice();
    } else if (kind == kKindStopListening) {
        driver.StopAllListenToDevice(0);
    } else if (kind == kKindRefreshPanel) {
        if (IHandler* handler = m_pCurrentPanel != nullptr ? CurrentPanelHandler() : nullptr)
            handler->Refresh();
    }
}

void CMainHandler::ApplyChannelConflictRules()
{
    IDriverInstance& driver = *GetDriverInstance();
    int value = 0;
    const bool virtualiser = Read(driver, kVirtualiser, &value) && value != 0;
    value = 0;
    const bool shifter = Read(driver, kSpeakerShifter, &value) && value != 0;
    int channels = 0;
    const bool stereo = Read(driver, kChannels, &channels) && channels == 2;

    auto gfsFollowsCopy = [&] {
        int copy = 0;
        const bool copyOn = Read(driver, kChannelCopy, &copy) && copy != 0;
        int gfs = 0;
        if (!Read(driver, kGfs, &gfs))
            return;
        if (copyOn && gfs != 0)
            Write(driver, kGfs, 0);
        else if (!copyOn && gfs == 0)
            Write(driver, kGfs, 1);
    };
    auto gfsSwitchedOff = [&] {
        int gfs = 0;
        if (Read(driver, kGfs, &gfs) && gfs == 1)
            Write(driver, kGfs, 0);
    };

    if (!stereo) {
        if (virtualiser) {
            Write(driver, kVirtualiser, 0);
            Write(driver, kGfs, 0);
            OnPropertyChanged(kVirtualiser, 1);
            Write(driver, kGfs, 0);
        }
        // The virtualiser is off now: GFSControl follows it off, not channel copy.
        gfsSwitchedOff();
        return;
    }
    if (virtualiser) {
        gfsFollowsCopy();
        return;
    }
    if (!shifter) {
        int copy = 0;
        if (Read(driver, kChannelCopy, &copy) && copy != 0) {
            Write(driver, kChannelCopy, 0);
            Write(driver, kGfs, 0);
            OnPropertyChanged(kChannelCopy, 1);
        }
    }
    gfsSwitchedOff();
}

void CMainHandler::CheckChannelConflictsOnRefresh()
{
    IDriverInstance& driver = *GetDriverInstance();
    int virtualiser = 0;
    Read(driver, kVirtualiser, &virtualiser);
    if (virtualiser != 0) {
        int copy = 0, gfs = 0;
        if (!Read(driver, kChannelCopy, &copy))
            return;
        const bool gfsRead = Read(driver, kGfs, &gfs);
        if (copy != 0 && gfsRead && gfs != 0)
            Write(driver, kGfs, 0);
        else if (copy == 0 && gfsRead && gfs == 0)
            Write(driver, kGfs, 1);
        return;
    }
    int channels = 0, shifter = 0, copy = 0;
    Read(driver, kChannels, &channels);
    Read(driver, kSpeakerShifter, &shifter);
    if (channels == 2 && shifter == 0 && Read(driver, kChannelCopy, &copy) && copy != 0) {
        Write(driver, kChannelCopy, 0);
        OnPropertyChanged(kChannelCopy, 1);
    }
}

void CMainHandler::OnAudioDevicesChanged()
{
    IDriverInstance& driver = *GetDriverInstance();
    if (!driver.UpdateDefaultDevices())
        return;
    driver.RestoreListenToDevice();
    if (IPanelDeviceListHandler* list = DeviceList())
        list->MarkDefaultDevices(TRUE);
    RefreshStatusOrProfile();
}

void CMainHandler::RefreshStatusOrProfile()
{
    Refresh();
    if (m_nAreaMode == 1) {
        if (m_pStatusHandler != nullptr)
            m_pStatusHandler->Refresh();
    } else if (IProfilePanel* panel = ProfilePanel()) {
        panel->Reload();
    }
}

void CMainHandler::RefreshCurrentEndpointPanel()
{
    CriticalSectionScope hold(&m_panelLock);
    if (m_pCurrentPanel == nullptr)
        return;
    IDriverInstance& driver = *GetDriverInstance();
    const int type = driver.EndpointTypeFromName(m_strCurrentPanelName);
    if (driver.GetEndpointState(driver.EndpointTypeName(type)) == 1) {
        if (IHandler* handler = CurrentPanelHandler())
            handler->Refresh();
        return;
    }
    std::u16string name = driver.GetDeviceLabel(driver.GetDefaultRenderName());
    if (name.empty())
        name = driver.GetDeviceLabel(driver.GetDefaultCaptureName());
    ShowEndpointPanel(name, 0);
}

void CMainHandler::RefreshAll(int full)
{
    Refresh();
    LayOutDeviceList();
    if (m_nAreaMode == 1 && m_pStatusHandler != nullptr) {
        m_pStatusHandler->Refresh();
    } else if (m_nAreaMode == 2) {
        if (IProfilePanel* panel = ProfilePanel()) {
            panel->ClearSelectionAndRefresh();
            panel->SetPendingUpdate(1);
            panel->SelectMatchingProfile(full ? 0 : 1);
            if (full)
                panel->Reload();
        }
    }
    RefreshCurrentEndpointPanel();
}

void CMainHandler::ShowSettingPanel(int endpointType)
{
    const std::u16string name = GetDriverInstance()->EndpointTypeName(endpointType);
    if (!name.empty())
        ShowEndpointPanel(name + u"Setting", 0);
}

void CMainHandler::ShowSurroundPanel(int endpointType)
{
    IDriverInstance& driver = *GetDriverInstance();
    const std::u16string name = driver.EndpointTypeName(endpointType);
    if (name.empty())
        return;
    const char16_t* headphoneFirst[] = {u"ZorvelSurroundHeadPhone", u"ZorvelSurroundSpeakers"};
    const char16_t* speakersFirst[] = {u"ZorvelSurroundSpeakers", u"ZorvelSurroundHeadPhone"};
    const char16_t** candidates = nullptr;
    if (endpointType == kEndpointHeadPhone)
        candidates = headphoneFirst;
    else if (endpointType == kEndpointSpeaker || endpointType == kEndpointSpeakerQuarter)
        candidates = speakersFirst;
    if (candidates == nullptr)
        return;
    for (int i = 0; i < 2; ++i) {
        if (driver.IsFeatureSupported(name + candidates[i])) {
            ShowEndpointPanel(name + candidates[i], 0);
            return;
        }
    }
}

void CMainHandler::ResetDeviceList()
{
    if (IPanelDeviceListHandler* list = DeviceList())
        list->UpdateDeviceToolTips();
}

void CMainHandler::RefreshStatusPanel()
{
    if (CPanelStatusHandler* status = StatusPanel())
        status->Retranslate();
}

void CMainHandler::ClosePopups()
{
    if (auto* list = dynamic_cast<CPanelDeviceListHandler*>(DeviceList()))
        list->ClosePopup();
}
