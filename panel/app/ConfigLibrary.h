// The two run-time libraries the device access loads by path: the effect-
// configuration library (Orvancfg) with its fourteen entry points and the
// HID library (TDHID) with its four. Every entry point may be missing; a
// missing one stays null and is never called.
#pragma once

#include "app/DeviceRecord.h"
#include "win32/winbase.h"

#include <string>

// The record the HID library exchanges for a button, 32 bytes.
struct HidButtonRecord {
    LONG code;  // kHidButtonVirtualizer, kHidButtonNoiseCanceller, others
    LONG reserved1;
    LONG reserved2;
    LONG state;  // written by the panel: 1 on, 0 off
    LONG endpointType;
    LONG flow;
    LONG report;  // nonzero: the panel writes the state and notifies the library
    LONG reserved3;
};
static_assert(sizeof(HidButtonRecord) == 32);

inline constexpr LONG kHidButtonVirtualizer = 105;     // "Enable_TERVIK_HPSPK_LFX"
inline constexpr LONG kHidButtonNoiseCanceller = 108;  // "Enable_ENC_LFX"

// The library's event function: (context, endpoint key, event type, change kind).
typedef void (*ConfigEventFunction)(void* context, const DeviceKey* key, ULONG type, ULONG kind);
typedef void (*HidButtonFunction)(HidButtonRecord* record);
typedef void (*HidNotifyFunction)(HidButtonRecord* record, int reserved);

struct ConfigLibrary {
    typedef int (*InitFn)();
    typedef int (*InitWithGuidFn)(const GUID* interfaceClass);
    typedef int (*GetDeviceByIdFn)(int flow, ULONG index, DeviceKey* key);
    typedef int (*PropertyControlFn)(DeviceKey key, const WCHAR* name, void** value, void** extra, int set);
    typedef int (*RegisterCallbackFn)(ConfigEventFunction function, void* context);
    typedef int (*GetDeviceCountFn)(int flow, ULONG* count);
    typedef int (*PlayTestSoundFn)(const WCHAR* path, ULONG channelMask, DeviceKey key, int reserved);
    typedef int (*TestSoundFn)(void* owner, int reserved);
    typedef int (*ShowAsioPanelFn)(const GUID* driver);
    typedef int (*ListenFn)(DeviceKey key);

    HMODULE module = nullptr;
    InitFn ConfLibInit = nullptr;
    InitWithGuidFn ConfLibInitWithGUID = nullptr;
    GetDeviceByIdFn GetDeviceById = nullptr;
    PropertyControlFn PropertyControl = nullptr;
    RegisterCallbackFn RegisterCallbackFunction = nullptr;
    GetDeviceCountFn GetDeviceCount = nullptr;
    InitFn CreateDeviceList = nullptr;
    PlayTestSoundFn PlayTestSound = nullptr;
    TestSoundFn StopTestSound = nullptr;
    TestSoundFn CloseTestSound = nullptr;
    ShowAsioPanelFn ShowAsioPanel = nullptr;
    ListenFn StopListen2Device = nullptr;
    ListenFn RunListen2Device = nullptr;
    InitFn ConfLibUnInit = nullptr;

    // Loads the library and looks its entry points up, in the order above;
    // false (everything null) when it does not load.
    bool Load(const std::u16string& path);
    // Frees the library; every entry point becomes null.
    void Unload();
};

struct HidLibrary {
    typedef int (*StartDeviceFn)(HidButtonFunction function, const WCHAR* vendor, const WCHAR* product);
    typedef int (*CloseDeviceFn)();
    typedef int (*GetButtonDescriptionFn)(HidButtonRecord* records, ULONG* bytes);
    typedef int (*GetCallBackFn)(HidNotifyFunction* notify);

    HMODULE module = nullptr;
    StartDeviceFn StartDevice = nullptr;
    CloseDeviceFn CloseDevice = nullptr;
    GetButtonDescriptionFn GetButtonDescription = nullptr;
    GetCallBackFn GetCallBack = nullptr;

    bool Load(const std::u16string& path);
    void Unload();
};
