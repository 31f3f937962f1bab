// The main window's private window messages (1074 to 1174). Everything
// another thread, a page or the shell wants of the main window arrives as
// one of them, so that it runs on the user-interface thread. All are
// posted; wParam is 0 unless its line says otherwise. Messages that carry
// an element or a handler in wParam are looked up in the receiving
// dialog's tree before any use and dropped when they are not in it.
#pragma once

#include "base/wintypes.h"

namespace PrivateMessage {

enum : UINT {
    // wParam: a message number, re-posted uniquely on the user-interface
    // thread (the library's volume events travel this way to coalesce).
    Repost = 1074,
    // wParam: an endpoint type; show that endpoint's "Setting" panel.
    RefreshSettingPanel = 1124,
    // wParam: a page handler attached in this dialog's tree; its Refresh.
    RefreshHandler = 1125,
    // wParam: a skin control of this dialog's tree to redraw.
    RedrawOwnControl = 1126,
    // wParam 1 or 0: a device went away (see OnDriverEvent).
    DeviceRemoved = 1127,
    DeviceArrived = 1128,
    AudioDevicesChanged = 1129,
    ValueChanged128 = 1130,
    RefreshVolume = 1131,
    // wParam: a skin control of this dialog's tree to redraw (the text
    // box's caret tick travels this way).
    RedrawControl = 1133,
    TextBoxCaretTick = RedrawControl,
    TestSoundFinished = 1134,
    Reshow = 1135,
    // To the tray window: close its pop-ups.
    CloseTrayPopups = 1136,
    ValueChanged512 = 1137,
    ValueChanged1024 = 1138,
    ValueChanged256 = 1139,
    ValueChanged0 = 1140,
    // wParam: an endpoint type; refresh its virtual-speaker panels.
    RefreshVirtualPanels = 1141,
    // wParam: a PanelWord (below). The library's boost and gain-control
    // events ask the shown panel of that word to refresh itself.
    RefreshPanelIfNamed = 1142,
    // A headset button toggled a property; the names wait in the
    // application's queue (the library's thread never touches a window).
    HidPropertyToggled = 1143,
    // Property changes reported from other threads wait in the main
    // handler's queue; one message drains them (CMainHandler::DrainPostedProperties).
    PropertyChangedPosted = 1144,
    // The shell's application-bar notices; wParam the notice code.
    AppBarNotify = 1174,
};

// The words of RefreshPanelIfNamed.
enum PanelWord : UINT { kPanelWordBoost = 0, kPanelWordAGC = 1 };

}  // namespace PrivateMessage
