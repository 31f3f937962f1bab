// Shell services and the broadcasts the panel listens to.
#include "support/desktop.h"

#include "win32/dbt.h"
#include "win32/oleacc.h"

using namespace kx::win32;
using namespace kx::win32::test;

namespace {

TEST(Shell, ExecuteIsRecordedAndNothingRuns)
{
    ClearShellRequests();
    HINSTANCE r = ShellExecuteW(nullptr, u"open", u"https://example.com/kx", nullptr, nullptr, SW_SHOW);
    EXPECT_GT(reinterpret_cast<INT_PTR>(r), 32);
    ShellExecuteW(nullptr, nullptr, u"sndvol.exe", nullptr, nullptr, SW_SHOWNORMAL);
    auto log = ShellRequests();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].verb, u"open");
    EXPECT_EQ(log[0].file, u"https://example.com/kx");
    EXPECT_EQ(log[0].show, SW_SHOW);
    EXPECT_EQ(log[1].file, u"sndvol.exe");
    EXPECT_TRUE(log[1].verb.empty());
}

TEST(Shell, TrayIconStateFollowsAddModifyDelete)
{
    static_assert(sizeof(NOTIFYICONDATAW) == 976);
    HWND w = CreateRecorder(0, WS_POPUP);
    NOTIFYICONDATAW nid{};
    nid.cbSize = sizeof nid;
    nid.hWnd = w;
    nid.uID = 484;
    nid.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    nid.uCallbackMessage = WM_APP + 3;
    nid.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
    kx::WideCopy(nid.szTip, 128, u"Mornvale");
    ASSERT_TRUE(Shell_NotifyIconW(NIM_ADD, &nid));
    EXPECT_FALSE(Shell_NotifyIconW(NIM_ADD, &nid));  // once per window and id
    auto icons = TrayIcons();
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_EQ(icons[0].tip, u"Mornvale");
    EXPECT_EQ(icons[0].callbackMessage, static_cast<UINT>(WM_APP + 3));
    nid.uFlags = NIF_TIP;
    kx::WideCopy(nid.szTip, 128, u"Muted");
    ASSERT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &nid));
    EXPECT_EQ(TrayIcons()[0].tip, u"Muted");
    ClearLog();
    ASSERT_TRUE(NotifyTrayIcon(w, 484, WM_LBUTTONUP));
    Pump();
    auto cb = Messages(WM_APP + 3, WM_APP + 3);
    ASSERT_EQ(cb.size(), 1u);
    EXPECT_EQ(cb[0].wParam, 484u);
    EXPECT_EQ(cb[0].lParam, WM_LBUTTONUP);
    nid.uFlags = 0;
    ASSERT_TRUE(Shell_NotifyIconW(NIM_DELETE, &nid));
    EXPECT_TRUE(TrayIcons().empty());
    DestroyWindow(w);
}

TEST(Shell, AppBarGetsFullScreenNotices)
{
    HWND w = CreateRecorder(0, WS_POPUP);
    APPBARDATA abd{sizeof abd, w, 1174, 0, {}, 0};
    ASSERT_TRUE(SHAppBarMessage(ABM_NEW, &abd));
    ClearLog();
    NotifyFullScreenApp(true);
    auto got = Messages(1174, 1174);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].wParam, static_cast<WPARAM>(ABN_FULLSCREENAPP));
    EXPECT_EQ(got[0].lParam, TRUE);
    SHAppBarMessage(ABM_REMOVE, &abd);
    EXPECT_TRUE(AppBars().empty());
    DestroyWindow(w);
}

// Walks the fake the way the tray code does: taskbar windows, then the
// accessibility children down to the button list, then a name match.
TEST(Shell, AccessibilityTreeOfTheTaskbarCanBeWalked)
{
    HWND taskbar = CreateTaskbarWindows();
    ASSERT_NE(taskbar, nullptr);
    EXPECT_EQ(FindWindowW(u"Shell_TrayWnd", nullptr), taskbar);
    HWND notify = FindWindowExW(taskbar, nullptr, u"TrayNotifyWnd", nullptr);
    HWND pager = FindWindowExW(notify, nullptr, u"SysPager", nullptr);
    HWND toolbar = FindWindowExW(pager, nullptr, u"ToolbarWindow32", nullptr);
    ASSERT_NE(toolbar, nullptr);
    AccessibleNode buttons{u"buttons", {}, false, {}};
    buttons.children.push_back(AccessibleNode{u"Volume", RECT{1700, 1045, 1724, 1075}, true, {}});
    buttons.children.push_back(AccessibleNode{u"Mornvale", RECT{1730, 1045, 1754, 1075}, true, {}});
    AccessibleNode root{u"toolbar", {}, false, {}};
    for (int i = 0; i < 3; ++i)
        root.children.push_back(AccessibleNode{u"filler", {}, true, {}});
    root.children.push_back(buttons);
    SetAccessibleTree(toolbar, root);

    IAccessible* acc = nullptr;
    ASSERT_EQ(AccessibleObjectFromWindow(toolbar, 0, IID_IAccessible, reinterpret_cast<void**>(&acc)), S_OK);
    LONG count = 0;
    acc->get_accChildCount(&count);
    ASSERT_EQ(count, 4);
    VARIANT kids[4];
    LONG got = 0;
    ASSERT_EQ(AccessibleChildren(acc, 0, 4, kids, &got), S_OK);
    ASSERT_EQ(got, 4);
    EXPECT_EQ(kids[0].vt, VT_I4);
    ASSERT_EQ(kids[3].vt, VT_DISPATCH);
    IAccessible* list = nullptr;
    ASSERT_EQ(kids[3].pdispVal->QueryInterface(IID_IAccessible, reinterpret_cast<void**>(&list)), S_OK);
    LONG n = 0;
    list->get_accChildCount(&n);
    RECT found{};
    for (LONG id = 1; id <= n; ++id) {
        VARIANT child;
        VariantInit(&child);
        child.vt = VT_I4;
        child.lVal = id;
        BSTR name = nullptr;
        ASSERT_EQ(list->get_accName(child, &name), S_OK);
        if (std::u16string(name) == u"Mornvale") {
            LONG l, t, w, h;
            list->accLocation(&l, &t, &w, &h, child);
            found = RECT{l, t, l + w, t + h};
        }
        SysFreeString(name);
    }
    EXPECT_EQ(found.left, 1730);
    EXPECT_EQ(found.bottom, 1075);
    list->Release();
    for (auto& k : kids)
        VariantClear(&k);
    acc->Release();
    ClearAccessibleTrees();
    DestroyWindow(taskbar);
    EXPECT_FALSE(IsWindow(toolbar));
}

// The notification area describes the tray icons by itself, and the pager
// path of the tray code finds the icon by its tip.
TEST(Shell, NotificationAreaListsTheTrayIconsByTip)
{
    HWND taskbar = CreateTaskbarWindows();
    HWND notify = FindWindowExW(taskbar, nullptr, u"TrayNotifyWnd", nullptr);
    HWND pager = FindWindowExW(notify, nullptr, u"SysPager", nullptr);
    HWND owner = CreateRecorder(0, WS_POPUP);
    NOTIFYICONDATAW nid{};
    nid.cbSize = sizeof nid;
    nid.hWnd = owner;
    nid.uFlags = NIF_TIP;
    for (UINT id : {1u, 2u}) {
        nid.uID = id;
        kx::WideCopy(nid.szTip, 128, id == 1 ? u"Other" : u"Mornvale");
        ASSERT_TRUE(Shell_NotifyIconW(NIM_ADD, &nid));
    }
    IAccessible* acc = nullptr;
    ASSERT_EQ(AccessibleObjectFromWindow(pager, 0, IID_IAccessible, reinterpret_cast<void**>(&acc)), S_OK);
    // child 3, then its child 0, then that one's child 3.
    auto childAt = [](IAccessible* parent, LONG position) -> IAccessible* {
        LONG count = 0;
        parent->get_accChildCount(&count);
        if (position >= count)
            return nullptr;
        std::vector<VARIANT> kids(static_cast<size_t>(count));
        LONG got = 0;
        AccessibleChildren(parent, 0, count, kids.data(), &got);
        IAccessible* r = nullptr;
        if (kids[static_cast<size_t>(position)].vt == VT_DISPATCH)
            kids[static_cast<size_t>(position)].pdispVal->QueryInterface(IID_IAccessible, reinterpret_cast<void**>(&r));
        for (auto& k : kids)
            VariantClear(&k);
        return r;
    };
    IAccessible* a = childAt(acc, 3);
    ASSERT_NE(a, nullptr);
    IAccessible* b = childAt(a, 0);
    ASSERT_NE(b, nullptr);
    IAccessible* list = childAt(b, 3);
    ASSERT_NE(list, nullptr);
    LONG n = 0;
    list->get_accChildCount(&n);
    ASSERT_EQ(n, 2);
    VARIANT child;
    VariantInit(&child);
    child.vt = VT_I4;
    child.lVal = 2;
    BSTR name = nullptr;
    list->get_accName(child, &name);
    EXPECT_EQ(std::u16string(name), u"Mornvale");
    SysFreeString(name);
    LONG l, t, w, h;
    list->accLocation(&l, &t, &w, &h, child);
    RECT pr;
    GetWindowRect(pager, &pr);
    EXPECT_EQ(l, pr.right - 48);
    EXPECT_EQ(w, 24);
    for (IAccessible* x : {list, b, a, acc})
        x->Release();
    for (UINT id : {1u, 2u}) {
        nid.uID = id;
        Shell_NotifyIconW(NIM_DELETE, &nid);
    }
    DestroyWindow(owner);
    DestroyWindow(taskbar);
}

KX_DEFINE_GUID(kAudioCategory, 0x6994AD04, 0x93EF, 0x11D0, 0xA3, 0xCC, 0x00, 0xA0, 0xC9, 0x22, 0x31, 0x96);
KX_DEFINE_GUID(kOtherCategory, 0x00000001, 0x0002, 0x0003, 0, 0, 0, 0, 0, 0, 0, 4);

GUID g_seenClass;
UINT g_seenEvent;
LRESULT CALLBACK DeviceProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_DEVICECHANGE) {
        auto* hdr = reinterpret_cast<DEV_BROADCAST_HDR*>(lp);
        if (hdr && hdr->dbch_devicetype == DBT_DEVTYP_DEVICEINTERFACE) {
            g_seenClass = reinterpret_cast<DEV_BROADCAST_DEVICEINTERFACE_W*>(lp)->dbcc_classguid;
            g_seenEvent = static_cast<UINT>(wp);
        }
        return TRUE;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

TEST(Broadcasts, DeviceInterfaceChangesReachOnlyRegisteredClasses)
{
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DeviceProc;
    wc.lpszClassName = u"KxDevice";
    RegisterClassExW(&wc);
    HWND w = CreateWindowExW(0, u"KxDevice", u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    DEV_BROADCAST_DEVICEINTERFACE_W filter{};
    filter.dbcc_size = sizeof filter;
    filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    filter.dbcc_classguid = kAudioCategory;
    HDEVNOTIFY n = RegisterDeviceNotificationW(w, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
    ASSERT_NE(n, nullptr);
    g_seenEvent = 0;
    BroadcastDeviceInterface(DBT_DEVICEARRIVAL, kOtherCategory, u"\\\\?\\usb#other");
    EXPECT_EQ(g_seenEvent, 0u);
    BroadcastDeviceInterface(DBT_DEVICEREMOVECOMPLETE, kAudioCategory, u"\\\\?\\usb#vid_1234");
    EXPECT_EQ(g_seenEvent, static_cast<UINT>(DBT_DEVICEREMOVECOMPLETE));
    EXPECT_TRUE(g_seenClass == kAudioCategory);
    EXPECT_TRUE(UnregisterDeviceNotification(n));
    g_seenEvent = 0;
    BroadcastDeviceInterface(DBT_DEVICEARRIVAL, kAudioCategory, u"x");
    EXPECT_EQ(g_seenEvent, 0u);
    DestroyWindow(w);
}

LRESULT CALLBACK RefuseEndSession(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_QUERYENDSESSION)
        return FALSE;
    return DefWindowProcW(hwnd, msg, wp, lp);
}

TEST(Broadcasts, DisplayChangeAndEndSession)
{
    HWND w = CreateRecorder(0, WS_POPUP);
    SetMonitors({Monitor{RECT{0, 0, 1280, 720}, RECT{0, 0, 1280, 680}, true}});
    ClearLog();
    BroadcastDisplayChange();
    auto got = Messages(WM_DISPLAYCHANGE, WM_DISPLAYCHANGE);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].lParam, MAKELPARAM(1280, 720));
    ResetSystemFacts();
    EXPECT_TRUE(BroadcastEndSession());  // the default answer agrees
    auto ends = Messages(WM_ENDSESSION, WM_ENDSESSION);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].wParam, static_cast<WPARAM>(TRUE));
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = RefuseEndSession;
    wc.lpszClassName = u"KxRefuse";
    RegisterClassExW(&wc);
    HWND no = CreateWindowExW(0, u"KxRefuse", u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    ClearLog();
    EXPECT_FALSE(BroadcastEndSession());
    ends = Messages(WM_ENDSESSION, WM_ENDSESSION);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].wParam, static_cast<WPARAM>(FALSE));
    DestroyWindow(no);
    DestroyWindow(w);
}

TEST(Broadcasts, PowerAndMixerNotices)
{
    HWND w = CreateRecorder(0, WS_POPUP);
    ClearLog();
    BroadcastPower(PBT_APMRESUMESUSPEND);
    auto power = Messages(WM_POWERBROADCAST, WM_POWERBROADCAST);
    ASSERT_FALSE(power.empty());
    EXPECT_EQ(power[0].wParam, static_cast<WPARAM>(PBT_APMRESUMESUSPEND));
    ASSERT_EQ(mixerGetNumDevs(), 1u);
    HMIXER mixer;
    ASSERT_EQ(mixerOpen(&mixer, 0, reinterpret_cast<DWORD_PTR>(w), 0, CALLBACK_WINDOW),
              static_cast<MMRESULT>(MMSYSERR_NOERROR));
    EXPECT_EQ(mixerOpen(&mixer, 1, 0, 0, 0), static_cast<MMRESULT>(MMSYSERR_BADDEVICEID));
    NotifyMixerControlChange(17);
    Pump();
    auto changes = Messages(MM_MIXM_CONTROL_CHANGE, MM_MIXM_CONTROL_CHANGE);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].wParam, reinterpret_cast<WPARAM>(mixer));
    EXPECT_EQ(changes[0].lParam, 17);
    EXPECT_EQ(mixerClose(mixer), static_cast<MMRESULT>(MMSYSERR_NOERROR));
    DestroyWindow(w);
}

}  // namespace
