// CMainHandler: the endpoint panel area and the status/profile area.
#include "main/MainHandler.h"

#include "app/AppServices.h"
#include "app/AppSettings.h"
#include "app/DriverInstanceInterface.h"
#include "app/PanelDeviceListHandler.h"
#include "main/PanelStatusHandler.h"
#include "main/ProfilePanel.h"
#include "markup/CmlController.h"
#include "markup/elements/CmlWindow.h"
#include "skin/FormatString.h"
#include "skin/MouseMessages.h"
#include "skin/PanelFlip3D.h"
#include "skin/SkinCtrl.h"
#include "skin/SkinDialog.h"
#include "skin/SkinPanel.h"

#include <algorithm>
#include <vector>

namespace {

constexpr int kFlipAnimateStyle = 2;  // "Animate.Style" D3D
constexpr int kMicInListenType = 2;

bool IsEmpty(const RECT& rect) { return rect.right <= rect.left || rect.bottom <= rect.top; }

IHandler* HandlerOf(CLayerWnd* element)
{
    auto* object = dynamic_cast<CxSkinObject*>(element);
    return object != nullptr ? object->GetHandler() : nullptr;
}

}  // namespace

void CMainHandler::DestroyPanel(CLayerWnd* panel)
{
    panel->DestroyChildren();
    delete panel;
}

void CMainHandler::DestroyKeptPanels()
{
    for (const auto& kept : m_keptPanels) {
        if (kept->panel != m_pCurrentPanel)
            DestroyPanel(kept->panel);
    }
    m_keptPanels.clear();
}

void CMainHandler::ShowStartPanel(IxSkinObject*, const RECT& rect)
{
    IDriverInstance& driver = *GetDriverInstance();
    if (driver.GetDeviceCount() <= 0) {
        m_startRect = rect;
        return;
    }
    std::u16string name = Settings() != nullptr ? Settings()->LastAPOName : AppServices().GetLastAPOName();
    if (!name.empty() && !driver.IsFeatureSupported(name))
        name.clear();
    if (name.empty())
        name = driver.GetDeviceLabel(driver.GetDefaultRenderName());
    if (name.empty())
        name = driver.GetDeviceLabel(driver.GetDefaultCaptureName());
    if (!IsEmpty(rect))
        m_startRect = rect;
    m_bStartPanelShown = LoadEndpointPanel(name, m_startRect);
}

void CMainHandler::ShowStartPanelIfNone()
{
    if (!m_bStartPanelShown)
        ShowStartPanel(nullptr, RECT{0, 0, 0, 0});
}

void CMainHandler::ShowEndpointPanel(const std::u16string& name, int force)
{
    if (name.empty() || (!force && name == m_strCurrentPanelName))
        return;
    CriticalSectionScope hold(&m_panelLock);
    if (m_pCurrentPanel != nullptr) {
        IHandler* handler = CurrentPanelHandler();
        const bool keep = !force && handler != nullptr && handler->IsPersistent();
        // A page that goes is deactivated while it still hangs under the main
        // window: only from there does it reach the speaker test it stops.
        if (!keep && handler != nullptr)
            handler->Deactivate();
        if (m_pWindow != nullptr)
            m_pWindow->RemoveChild(m_pCurrentPanel);
        if (keep) {
            const bool known = std::any_of(m_keptPanels.begin(), m_keptPanels.end(),
                                           [&](const auto& kept) { return kept->name == m_strCurrentPanelName; });
            if (!known)
                m_keptPanels.push_back(std::make_unique<KeptPanel>(KeptPanel{m_strCurrentPanelName, m_pCurrentPanel}));
            m_pCurrentPanel->SetVisible(FALSE, TRUE);
        } else {
            // A kept record never outlives its panel.
            std::erase_if(m_keptPanels, [&](const auto& kept) { return kept->panel == m_pCurrentPanel; });
            DestroyPanel(m_pCurrentPanel);
        }
        m_pCurrentPanel = nullptr;
    }
    auto kept = std::find_if(m_keptPanels.begin(), m_keptPanels.end(), [&](const auto& k) { return k->name == name; });
    if (kept != m_keptPanels.end()) {
        m_pCurrentPanel = (*kept)->panel;
        m_pCurrentPanel->SetVisible(TRUE, TRUE);
        m_strCurrentPanelName = name;
        if (m_pWindow != nullptr)
            m_pWindow->AddChild(m_pCurrentPanel);
        GetDriverInstance()->SelectDeviceByName(name);
        if (IHandler* handler = CurrentPanelHandler())
            handler->Refresh();
    } else {
        LoadEndpointPanel(name, m_startRect);
    }
    if (CAppSettings* settings = Settings())
        settings->LastAPOName = m_strCurrentPanelName;
    if (name == u"MicInENC" || name == u"MicInBeamForming")
        GetDriverInstance()->SetListenToDevice(kMicInListenType,
                                               Settings() != nullptr ? Settings()->MicInListenToDevice : 0);
}

int CMainHandler::LoadEndpointPanel(const std::u16string& name, const RECT& rect)
{
    GetDriverInstance()->SelectDeviceByName(name);
    if (IPanelDeviceListHandler* list = DeviceList())
        list->MarkCurrentDevice();
    int loaded = 0;
    if (CCmlWindow* window = CCmlWindow::Create(OwnerDialog())) {
        ICmlController* controller = AppServices().MarkupController();
        const std::u16string path = FormatString(u"%sapo%s.cml", AppServices().SkinFolder().c_str(), name.c_str());
        IxSkinObject* root = controller != nullptr ? controller->LoadInto(path.c_str(), window, rect) : nullptr;
        if (auto* panel = dynamic_cast<CLayerWnd*>(root)) {
            m_pCurrentPanel = panel;
            m_strCurrentPanelName = name;
            loaded = 1;
        } else if (m_pWindow != nullptr) {
            m_pWindow->Redraw(FALSE);
        }
        window->Release();
    }
    if (m_pWindow != nullptr)
        m_pWindow->OnMouseMove(0, POINT{0, 0});
    if (CAppSettings* settings = Settings())
        settings->LastAPOName = m_strCurrentPanelName;
    return loaded;
}

void CMainHandler::ReloadCurrentPanel()
{
    CriticalSectionScope hold(&m_panelLock);
    DestroyKeptPanels();
    ShowEndpointPanel(m_strCurrentPanelName, 1);
}

void CMainHandler::SwitchStatusProfile(int mode, int animate)
{
    m_nAreaMode = mode;
    CxSkinCtrl* status = FindControl(u"PanelStatus");
    CxSkinCtrl* profile = FindControl(u"PanelProfile");
    m_pStatusHandler = HandlerOf(status);
    m_pProfileHandler = HandlerOf(profile);
    if (status == nullptr || profile == nullptr)
        return;
    auto refreshTarget = [&] {
        if (mode == 1) {
            if (m_pStatusHandler != nullptr)
                m_pStatusHandler->Refresh();
        } else if (IProfilePanel* panel = ProfilePanel()) {
            panel->ClearSelectionAndRefresh();
        }
    };
    auto* profilePanel = dynamic_cast<CxSkinPanel*>(profile);
    if (animate == 1 && profilePanel != nullptr && profilePanel->GetAnimateStyle() == kFlipAnimateStyle) {
        auto* flip = new CPanelFlip3D;
        refreshTarget();
        flip->SetPanels(status, profile);
        if (CxSkinCtrl* host = FindControl(u"PanelSwitchButton"))
            flip->SetHost(host);
        if (flip->Init()) {
            CxSkinDialog* dialog = OwnerDialog();
            if (dialog != nullptr)
                dialog->SetInputLocked(TRUE);
            flip->Run(mode == 1 ? TRUE : FALSE);
            CxSkinCtrl* hide = mode == 1 ? profile : status;
            CxSkinCtrl* show = mode == 1 ? status : profile;
            hide->SetVisible(FALSE, FALSE);
            show->SetVisible(TRUE, TRUE);
            flip->Release();
            flip->Uninit();
            delete flip;
            if (dialog != nullptr)
                dialog->SetInputLocked(FALSE);
            FlushMouseMessages();
            return;
        }
        flip->Release();
        delete flip;
    } else {
        refreshTarget();
    }
    // Without the flip: the shown panel ends visible and the other hidden,
    // whichever way the show animation leaves them.
    CxSkinCtrl* show = mode == 1 ? status : profile;
    CxSkinCtrl* hide = mode == 1 ? profile : status;
    show->SetVisible(TRUE, FALSE);
    if (animate)
        profile->PlayShowAnimation(mode == 1 ? FALSE : TRUE);
    show->SetVisible(TRUE, FALSE);
    hide->SetVisible(FALSE, animate ? FALSE : TRUE);
    if (animate)
        show->Redraw(TRUE);
}

void CMainHandler::OpenProfilePanel()
{
    CxSkinCtrl* element = FindControl(u"PanelProfile");
    IProfilePanel* panel = ProfilePanelFrom(HandlerOf(element));
    if (panel == nullptr)
        return;
    StopVirtualRooms();
    if (!panel->ApplyFactoryDefault())
        return;
    IDriverInstance& driver = *GetDriverInstance();
    if (driver.GetCurrentDeviceName().empty()) {
        if (!driver.SelectDeviceByName(u"SpeakerVol"))
            driver.SelectDeviceByName(u"SpeakerQuarterVol");
        if (!driver.SetDefaultRenderByName(u"Speaker"))
            driver.SetDefaultRenderByName(u"SpeakerQuarter");
        if (!driver.SetDefaultCaptureByName(u"MicIn"))
            driver.SetDefaultCaptureByName(u"DesktopMic");
    }
    driver.UpdateDefaultDevices();
    const std::u16string render = driver.GetDefaultRenderName();
    if (!render.empty()) {
        ShowEndpointPanel(driver.GetDeviceLabel(render), 0);
        if (IPanelDeviceListHandler* list = DeviceList())
            list->MarkDefaultDevices(TRUE);
    }
    Refresh();
    RefreshCurrentEndpointPanel();
    if (m_nAreaMode == 1 && m_pStatusHandler != nullptr)
        m_pStatusHandler->Refresh();
    else if (m_nAreaMode == 2 && ProfilePanel() != nullptr)
        ProfilePanel()->ClearSelectionAndRefresh();
}

void CMainHandler::StopVirtualRooms()
{
    // Every speaker-shifter page held, shown or kept, turns to manual (and
    // stores it); the speaker test stops keeping its listener.
    std::vector<CLayerWnd*> panels;
    if (m_pCurrentPanel != nullptr)
        panels.push_back(m_pCurrentPanel);
    for (const auto& kept : m_keptPanels)
        if (kept->panel != m_pCurrentPanel)
            panels.push_back(kept->panel);
    for (CLayerWnd* panel : panels) {
        auto* page = dynamic_cast<CBaseHandler*>(HandlerOf(panel));
        if (page != nullptr && page->GetName().find(u"VirtualHandler") != std::u16string::npos)
            page->StopRoomRotation(1);
    }
    StopSpeakerTestAndWait(1);
}
