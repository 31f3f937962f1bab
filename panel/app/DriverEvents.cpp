/*
 * Turns notifications that arrive on library threads into messages for the main window.
 * OnDriverEvent picks the message by event type first and, for types without a case of their own,
 * by change kind through MessageForChangeKind. OnHidButton toggles the button's property through
 * the driver and then queues its name. Value changes also raise the poll flag, which
 * TakePollRequest reads and clears. The flags are atomics because different threads set and read
 * them.
 */
#include "app/DriverEvents.h"

#include "app/DriverInstanceInterface.h"
#include "app/MornvaleApp.h"
#include "app/MornvaleDlg.h"
#include "app/PrivateMessage.h"
#include "win32/winuser.h"

#include <atomic>

namespace {

std::atomic<bool> g_exiting{false};
std::atomic<bool> g_pollRequested{false};
std::atomic<UINT> g_winmmMessage{0};
HidNotifyFunction g_hidNotify = nullptr;

constexpr ULONG kEventRenderVolume = 0;
constexpr ULONG kEventVolumeLast = 2;
constexpr ULONG kEventBoost = 5;
constexpr ULONG kEventTestSoundEnded = 8;
constexpr ULONG kEventValueSet = 12;
constexpr ULONG kEventFormat = 13;
constexpr ULONG kEventGainControl = 14;

// Kinds are compared whole, not bit by bit: 3 matches nothing although 1 and 2 both have rows.
// Kind 4 gives DeviceRemoved with wParam 1 before Windows 7 and 0 from Windows 7 on.
struct KindRow {
    ULONG kind;
    UINT message;
    WPARAM wParam;       // before Windows 7
    WPARAM wParamWin7;   // on Windows 7 and later
    bool poll;
};

// The change kinds of the remaining event types.
constexpr KindRow kKindRows[] = {
    {0, PrivateMessage::ValueChanged0, 0, 0, false},
    {1, PrivateMessage::DeviceArrived, 0, 0, false},
    {16, PrivateMessage::DeviceArrived, 0, 0, false},
    {2, PrivateMessage::DeviceRemoved, 1, 1, false},
    {4, PrivateMessage::DeviceRemoved, 1, 0, false},
    {8, PrivateMessage::DeviceRemoved, 1, 1, false},
    {32, PrivateMessage::DeviceRemoved, 1, 0, false},
    {64, PrivateMessage::AudioDevicesChanged, 0, 0, false},
    {128, PrivateMessage::ValueChanged128, 0, 0, true},
    {256, PrivateMessage::ValueChanged256, 0, 0, false},
    {512, PrivateMessage::ValueChanged512, 0, 0, false},
    {1024, PrivateMessage::ValueChanged1024, 0, 0, false},
};

}  // namespace

bool MessageForChangeKind(ULONG kind, int win7OrLater, UINT* message, WPARAM* wParam)
{
    for (const KindRow& row : kKindRows)
        if (row.kind == kind) {
            *message = row.message;
            *wParam = win7OrLater ? row.wParamWin7 : row.wParam;
            return true;
        }
    return false;
}

void OnDriverEvent(void*, const DeviceKey*, ULONG type, ULONG kind)
{
    CMornvaleDlg* main = CMornvaleDlg::Main();
    CMornvaleApp* app = MornvaleApp();
    // Without a main window or an application object there is nowhere to post, so the event is
    // dropped.
    if (g_exiting.load() || main == nullptr || app == nullptr)
        return;
    if (type >= kEventRenderVolume && type <= kEventVolumeLast) {
        main->PostMessage(PrivateMessage::Repost, PrivateMessage::RefreshVolume, 0);
        return;
    }
    switch (type) {
    case kEventBoost:
        main->PostMessage(PrivateMessage::RefreshPanelIfNamed, PrivateMessage::kPanelWordBoost, 0);
        return;
    case kEventGainControl:
        main->PostMessage(PrivateMessage::RefreshPanelIfNamed, PrivateMessage::kPanelWordAGC, 0);
        return;
    case kEventTestSoundEnded:
        main->PostUniqueMessage(PrivateMessage::TestSoundFinished, 0, 0);
        return;
    case kEventValueSet:
    case kEventFormat:
        // These two types ignore the kind and end the way kind 128 does: one message plus a poll
        // request.
        main->PostUniqueMessage(PrivateMessage::ValueChanged128, 0, 0);
        RequestPoll();
        return;
    default:
        break;
    }
    UINT message = 0;
    WPARAM wParam = 0;
    if (!MessageForChangeKind(kind, app->IsWin7OrLater(), &message, &wParam))
        return;
    main->PostUniqueMessage(message, wParam, 0);
    if (message == PrivateMessage::ValueChanged128)
        RequestPoll();
}

void OnHidButton(HidButtonRecord* record)
{
    CMornvaleApp* app = MornvaleApp();
    if (record == nullptr || app == nullptr || app->Driver() == nullptr)
        return;
    IDriverInstance* driver = app->Driver();
    int endpointType = 0;
    int flow = 0;
    std::u16string name;
    driver->GetHidButtonAction(*record, &endpointType, &flow, &name);
    // Starts at 0, so a toggle that stores nothing here is reported as off.
    int state = 0;
    driver->ToggleBooleanProperty(endpointType, flow, name, &state, 1);
    if (record->report != 0) {
        record->state = state == 1 ? 1 : 0;
        if (g_hidNotify != nullptr)
            g_hidNotify(record, 0);
    }
    // The window is looked up last: the toggle and the report to the library take place even when
    // there is none.
    if (CMornvaleDlg* main = CMornvaleDlg::Main())
        main->QueuePropertyNotification(name);
}

// exchange returns the previous value in one atomic step, so of two racing callers just one sees
// false and gets TRUE.
BOOL SetExitFlag() { return g_exiting.exchange(true) ? FALSE : TRUE; }
BOOL IsExiting() { return g_exiting.load() ? TRUE : FALSE; }

void ResetMainWindowFlags()
{
    g_exiting.store(false);
    g_pollRequested.store(false);
}

void RequestPoll() { g_pollRequested.store(true); }
// Reading and clearing are one step, so a request raised at the same moment is not lost. Several
// requests before a take count as one.
bool TakePollRequest() { return g_pollRequested.exchange(false); }

HidNotifyFunction* HidNotifySlot() { return &g_hidNotify; }
void ClearHidNotifyFunction() { g_hidNotify = nullptr; }

void RegisterWinmmDeviceChangeMessage() { g_winmmMessage.store(RegisterWindowMessageW(u"winmm_devicechange")); }
UINT WinmmDeviceChangeMessage() { return g_winmmMessage.load(); }
