// The record a USB audio function broadcasts on its "\Callback\AudioHalAddr%p"
// object when the device reports a change (status interrupt, HID button,
// a control bound to a new stream). Listeners registered through
// IAudioHal::RegisterCallback receive a pointer to it as the first
// argument; the second argument is unused (null).
#pragma once

#include "base/wintypes.h"

enum AudioHalNotificationKind : ULONG {
    AudioHalNotifyControl = 1,
};

enum AudioHalNotificationSubKind : ULONG {
    AudioHalNotifyNodeChanged = 1,  // value: the IUACNode id of the node whose state changed
};

struct AudioHalNotification {
    ULONG kind;
    ULONG subKind;
    ULONG value;
    ULONG reserved;
};
static_assert(sizeof(AudioHalNotification) == 16);
