#include "app/BaseHandler.h"

#include "mfc/Dialog.h"

#include "app/AppServices.h"
#include "app/DriverInstance.h"
#include "app/EffectConflictTable.h"
#include "app/EndpointNames.h"
#include "app/MainHandlerInterface.h"
#include "app/PrivateMessage.h"
#include "skin/SkinCtrl.h"

#include <atomic>
#include <memory>

namespace {

std::atomic<CBaseHandler::ControlMissObserver> g_controlMissObserver{nullptr};

// How long a page waits for the speaker test to stop.
constexpr DWORD kSpeakerTestStopWaitMs = 5000;

CxSkinCtrl* AsControl(CLayerWnd* element) { return DYNAMIC_DOWNCAST(CxSkinCtrl, element); }

CxSkinCtrl* FindIn(CLayerWnd* parent, const std::u16string& name)
{
    for (int i = 0; i < parent->GetChildCount(); ++i) {
        CxSkinCtrl* control = AsControl(parent->GetChild(i));
        if (control == nullptr)
            continue;
        if (control->GetName() == name)
            return control;
        if (control->IsContainerControl()) {
            if (CxSkinCtrl* found = FindIn(control, name))
                return found;
        }
    }
    return nullptr;
}

bool NameById(CLayerWnd* parent, int id, std::u16string* name)
{
    for (int i = 0; i < parent->GetChildCount(); ++i) {
        CxSkinCtrl* control = AsControl(parent->GetChild(i));
        if (control == nullptr)
            continue;
        if (control->IsContainerControl()) {
            if (NameById(control, id, name))
                return true;
        } else if (control->GetControlId() == id) {
            *name = control->GetName();
            return true;
        }
    }
    return false;
}

// What the stop worker and the waiting page share; the last of them to let
// go closes the event.
struct SpeakerTestStop {
    HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    IDriverInstance* driver = nullptr;
    ~SpeakerTestStop() { CloseHandle(done); }
};

DWORD WINAPI StopSpeakerTest(LPVOID param)
{
    std::unique_ptr<std::shared_ptr<SpeakerTestStop>> stop(static_cast<std::shared_ptr<SpeakerTestStop>*>(param));
    (*stop)->driver->StopTestSound();
    SetEvent((*stop)->done);
    return 0;
}

}  // namespace

CBaseHandler::CBaseHandler(std::u16string name) : m_strName(std::move(name)) {}

CBaseHandler::~CBaseHandler() { CloseTextBoxMenu(); }

IDriverInstance* CBaseHandler::GetDriverInstance() { return CDriverInstance::Instance(); }

IMainHandler* CBaseHandler::GetMainHandler()
{
    if (m_pWindow == nullptr || !m_pWindow->IsAttached())
        return nullptr;
    return AppServices().MainHandlerOf(m_pWindow->GetOwnerDialog());
}

CxSkinCtrl* CBaseHandler::FindControl(const std::u16string& name)
{
    CxSkinCtrl* found = m_pWindow != nullptr ? FindIn(m_pWindow, name) : nullptr;
    if (found == nullptr)
        if (ControlMissObserver observer = g_controlMissObserver.load(std::memory_order_acquire))
            observer(m_strName, name);
    return found;
}

void CBaseHandler::SetControlMissObserver(ControlMissObserver observer)
{
    g_controlMissObserver.store(observer, std::memory_order_release);
}

std::u16string CBaseHandler::GetControlNameById(int id)
{
    std::u16string name;
    if (m_pWindow != nullptr)
        NameById(m_pWindow, id, &name);
    return name;
}

void CBaseHandler::UpdateControl(const std::u16string& name, BOOL redraw)
{
    if (CxSkinCtrl* control = FindControl(name))
        control->SetEnabled(IsElementEnabled(name), redraw);
}

void CBaseHandler::OnCaretTimer(const std::u16string& name)
{
    if (CxSkinCtrl* box = FindControl(name))
        box->PostMessageToOwner(PrivateMessage::TextBoxCaretTick, reinterpret_cast<WPARAM>(box), 0);
}

void CBaseHandler::EndOwnerDialog(int result)
{
    if (m_pWindow == nullptr)
        return;
    if (auto* dialog = dynamic_cast<CDialog*>(m_pWindow->GetOwnerDialog()))
        dialog->EndDialog(result);
}

void CBaseHandler::RequestSettingPanelRefresh()
{
    if (m_pWindow != nullptr)
        m_pWindow->PostMessageToOwner(PrivateMessage::RefreshSettingPanel,
                                      static_cast<WPARAM>(EndpointTypeFromName(m_strName)), 0);
}

void CBaseHandler::RequestVirtualPanelRefresh()
{
    if (m_pWindow == nullptr)
        return;
    const int type = EndpointTypeFromName(GetDriverInstance()->GetCurrentDeviceName());
    m_pWindow->PostMessageToOwner(PrivateMessage::RefreshVirtualPanels, static_cast<WPARAM>(type), 0);
}

void CBaseHandler::StopSpeakerTestAndWait(int keepListener)
{
    IMainHandler* main = GetMainHandler();
    ISpeakerTestPlayer* player = main != nullptr ? main->GetSpeakerTestPlayer() : nullptr;
    if (player == nullptr || !player->IsPlaying())
        return;
    auto stop = std::make_shared<SpeakerTestStop>();
    stop->driver = GetDriverInstance();
    auto* workerShare = new std::shared_ptr<SpeakerTestStop>(stop);
    HANDLE worker = CreateThread(nullptr, 0, StopSpeakerTest, workerShare, 0, nullptr);
    if (worker == nullptr)
        delete workerShare;
    else
        CloseHandle(worker);
    if (worker != nullptr)
        WaitForSingleObject(stop->done, kSpeakerTestStopWaitMs);
    // The player belongs to this thread: whatever the driver did, it is idle now.
    if (!keepListener)
        player->SetListener(nullptr);
    player->MarkStopped();
}

void CBaseHandler::ShowMainContent(int show)
{
    if (CxSkinCtrl* content = FindControl(u"MainContent"))
        content->SetVisible(show ? TRUE : FALSE, FALSE);
    if (CxSkinCtrl* warning = FindControl(u"WarningContent"))
        warning->SetVisible(show ? FALSE : TRUE, FALSE);
}

void CBaseHandler::ShowGreyContent(int active)
{
    if (CxSkinCtrl* content = FindControl(u"GreyMainContent"))
        content->SetEnabled(active ? FALSE : TRUE, FALSE);
    if (CxSkinCtrl* warning = FindControl(u"WarningContent"))
        warning->SetVisible(active ? TRUE : FALSE, FALSE);
}

int CBaseHandler::ShowENCPromptDialog()
{
    return AppServices().ShowENCPromptDialog(m_pWindow != nullptr ? m_pWindow->GetOwnerDialog() : nullptr);
}

void CBaseHandler::ApplyConflicts(const char16_t* key, bool on)
{
    ApplyEffectConflicts(*GetDriverInstance(), GetMainHandler(), key, on);
}

void CBaseHandler::DisableConflictsOfDTSSS() { ApplyConflicts(u"Enable_SURRSENS_LFX", true); }
void CBaseHandler::DisableConflictsOfDolbyHPVS() { ApplyConflicts(u"Enable_DHDVS_LFX", true); }
void CBaseHandler::DisableConflictsOfVirtualizer() { ApplyConflicts(u"Enable_TERVIK_HPSPK_LFX", true); }
void CBaseHandler::DisableChannelConflictsOfVirtualizer() { ApplyConflicts(u"Enable_TERVIK_HPSPK_LFX", false); }
void CBaseHandler::DisableConflictsOfNeoPC() { ApplyConflicts(u"Enable_NEOPC_LFX", true); }
void CBaseHandler::DisableConflictsOfChannelCopy() { ApplyConflicts(u"Enable_Channel_COPY_LFX", true); }
void CBaseHandler::DisableConflictsOfPLIIx() { ApplyConflicts(u"Enable_PLIIX_LFX", true); }
void CBaseHandler::DisableENC() { ApplyConflicts(u"Enable_AEC_LFX", true); }
