// IDriverInstance: the panel's only road to the device. Every setting a
// page shows or changes is read or written here by wide property name on
// an endpoint of the device (CDriverInstance implements it over the
// configuration library; DriverInstance.h).
//
// Property values (PropertyValueType, DeviceRecord.h): a write copies the
// caller's value bytes (a size of 0 means 4 for types 0 to 2) into a
// 1024-byte buffer for the library; a read hands the library a zeroed
// 1024-byte buffer, converts its wide-text answer by the value type and
// copies the size's bytes of the result to the caller's storage. An
// optional extra (a channel, a selector, a small request record) travels
// the same way and is copied back after a successful read. Value and extra
// are the caller's storage (either may be null); sizes above 1024 bytes are
// refused (0x80070057) before anything is copied. Names beginning with "__"
// never reach the library: they are app-local (CDeviceInfoSetting).
//
// Result codes of every property operation:
//   0      success
//   -1     no configuration library (or without PropertyControl); a get on
//          no record; GetProperty without a current device; GetPropertyByType
//          without an active record of the type; an unknown app-local name
//   100    the wrapper found no device (SetProperty, SetPropertyByType,
//          SetRenderProperty, GetRenderProperty, GetDefaultRenderProperty,
//          GetDefaultCaptureProperty)
//   1      a read from the value cache found nothing
//   other  the library's own result, unchanged
// A failed read leaves the caller's value and extra as they were.
#pragma once

#include "app/ConfigLibrary.h"
#include "app/DeviceRecord.h"

#include <string>
#include <vector>

class CWinThread;

class IDriverInstance {
public:
    // 1 when the library and its ConfLibInit, GetDeviceById, GetDeviceCount,
    // CreateDeviceList and PropertyControl are there and CountUsableDevices
    // is above 0.
    virtual int IsReady() = 0;
    // Rebuilds the device records: probes every endpoint, gives roles,
    // finds the default devices, chooses the current device.
    virtual void RefreshDeviceList() = 0;
    // Re-reads the default devices; nonzero when one changed.
    virtual int UpdateDefaultDevices() = 0;
    // RegisterCallbackFunction(function, 0); its result, 0 without it.
    virtual int RegisterEventCallback(ConfigEventFunction function) = 0;

    // ---- Headset buttons -----------------------------------------------------------------
    // Starts the HID library on the current device's vendor and product;
    // notify is the application's variable that receives the library's
    // notify function (also used by SyncHidButtons).
    virtual void StartHidDevice(HidButtonFunction function, HidNotifyFunction* notify) = 0;
    // Reads (and with toggle nonzero inverts) the 0/1 property of the first
    // active record of that type and flow; state receives the value. Nothing
    // (state untouched) without such a record.
    virtual void ToggleBooleanProperty(int endpointType, int flow, const std::u16string& name, int* state,
                                       int toggle) = 0;
    // Type and flow of the record; the name of its button's property (105
    // "Enable_TERVIK_HPSPK_LFX", 108 "Enable_ENC_LFX"; other codes leave it).
    virtual void GetHidButtonAction(const HidButtonRecord& record, int* endpointType, int* flow,
                                    std::u16string* name) = 0;
    // Re-reads every button's state and reports it to the library.
    virtual void SyncHidButtons() = 0;
    // CloseDevice's result; 0 without the library.
    virtual int CloseHidDevice() = 0;

    // ---- Properties ------------------------------------------------------------------------
    // On the current device; 100 without one.
    virtual int SetProperty(const std::u16string& name, const void* value, int valueType, int valueSize,
                            const void* extra, int extraType, int extraSize) = 0;
    // On the first active record of the type; 100 without one.
    virtual int SetPropertyByType(int endpointType, const std::u16string& name, const void* value, int valueType,
                                  int valueSize, const void* extra, int extraType, int extraSize) = 0;
    // On the first render device when HasRenderDevice; else 100.
    virtual int SetRenderProperty(const std::u16string& name, const void* value, int valueType, int valueSize,
                                  const void* extra, int extraType, int extraSize) = 0;
    // Appends the default render device's endpoint type (nothing without one).
    virtual std::vector<int>& CollectDefaultRenderType(std::vector<int>& types) = 0;
    // store: keep the read value in the value cache; fromCache: answer from
    // the cache instead of the driver. On the current device; -1 without one.
    virtual int GetProperty(const std::u16string& name, void* value, int valueType, int valueSize, void* extra,
                            int extraType, int extraSize, int store, int fromCache) = 0;
    // On the first active record of the type; -1 without one.
    virtual int GetPropertyByType(int endpointType, const std::u16string& name, void* value, int valueType,
                                  int valueSize, void* extra, int extraType, int extraSize, int store,
                                  int fromCache) = 0;
    // On the first render device when HasRenderDevice; else 100.
    virtual int GetRenderProperty(const std::u16string& name, void* value, int valueType, int valueSize, void* extra,
                                  int extraType, int extraSize, int store, int fromCache) = 0;
    // On the default render / capture device; 100 without one.
    virtual int GetDefaultRenderProperty(const std::u16string& name, void* value, int valueType, int valueSize,
                                         void* extra, int extraType, int extraSize, int store, int fromCache) = 0;
    virtual int GetDefaultCaptureProperty(const std::u16string& name, void* value, int valueType, int valueSize,
                                          void* extra, int extraType, int extraSize, int store, int fromCache) = 0;
    // The state of the first record of the endpoint (exact name); 0 without one.
    virtual int GetEndpointState(const std::u16string& name) = 0;

    // ---- Features ---------------------------------------------------------------------------
    // An endpoint name followed by a feature word ("SpeakerEQ"), or a bare
    // word asked of the current device; nonzero when supported.
    virtual int IsFeatureSupported(const std::u16string& name) = 0;
    // The default render device's ASIO bit (2), else 0.
    virtual int IsAsioSupported() = 0;

    // ---- Default and current devices ---------------------------------------------------------
    virtual int SetDefaultRenderByName(const std::u16string& name) = 0;
    virtual int SetDefaultCaptureByName(const std::u16string& name) = 0;
    // The endpoint the panel name begins with becomes the current device;
    // the name becomes its label.
    virtual int SelectDeviceByName(const std::u16string& name) = 0;
    // 1 when the first render (speaker) device exists and is active.
    virtual int HasRenderDevice() = 0;
    virtual int HasSpeakerDevice() = 0;

    // ---- Test sounds ---------------------------------------------------------------------------
    // Plays the wave file on the current device's channel of the code (0 FL,
    // 1 FR, 2 BL, 3 BR, 4 C, 5 LFE, 6 SL, 7 SR; other codes front left).
    // 1 on success; 0 without the library or a current device.
    virtual int PlayTestSound(const std::u16string& path, int channel) = 0;
    virtual int StopTestSound() = 0;
    virtual int CloseTestSound() = 0;

    // ---- Names ------------------------------------------------------------------------------------
    // EndpointTypeName of the device's type; empty when there is none.
    virtual std::u16string GetDefaultRenderName() = 0;
    virtual std::u16string GetDefaultCaptureName() = 0;
    virtual std::u16string GetCurrentDeviceName() = 0;
    virtual std::u16string GetRenderDeviceName() = 0;
    virtual std::u16string GetSpeakerDeviceName() = 0;
    // The most channels (8, 6, 4, 2) the current (useCurrent) or default
    // render device takes at 16 bits, 44100 Hz; 0 when none answers.
    virtual int GetMaxChannelCount(int useCurrent) = 0;
    // The label of the first record of the endpoint, else the name + "Vol".
    virtual std::u16string GetDeviceLabel(const std::u16string& name) = 0;

    // ---- ASIO and listen-to-device ---------------------------------------------------------------
    virtual void ShowAsioPanel() = 0;
    virtual int RunListenToDevice(DeviceRecord* record) = 0;
    virtual int StopListenToDevice(DeviceRecord* record) = 0;
    // Switches listen-to-device on for each input whose setting says so.
    virtual void RestoreListenToDevice() = 0;
    virtual void StopAllListenToDevice(int force) = 0;
    // Types 2 and 10 the microphone, 3 the line input, 5 the auxiliary input.
    virtual int SetListenToDevice(int endpointType, int on) = 0;

    // ---- Keys and names ------------------------------------------------------------------------------
    // The key of the first active record of the type; out unchanged without one.
    virtual DeviceKey* GetDeviceKeyByType(DeviceKey* out, int endpointType) = 0;
    virtual int EndpointTypeFromText(const std::u16string& name) = 0;
    virtual int EndpointTypeFromName(const std::u16string& text) = 0;
    virtual std::u16string EndpointTypeName(int endpointType) = 0;
    // GetTickCount of the last write.
    virtual DWORD GetLastSetTime() = 0;
    // Seeds every supported page family's missing defaults, then starts the
    // DirectX-version worker; that worker (owned by this object).
    virtual CWinThread* ReapplyEffects() = 0;
    virtual int CountUsableDevices() = 0;
    virtual int GetDeviceCount() = 0;
    virtual int GetActiveDeviceCount() = 0;
    // Ends the object; the next CDriverInstance::Instance builds a new one.
    virtual void Release() = 0;

    // ---- Beyond the table above -------------------------------------------------------------------
    // 1 when the last refresh could read "HPAmplifierControl" (extra 0) on
    // the first active headphone record.
    virtual int IsHeadphoneAmplifierAvailable() = 0;
    // The text the DirectX-version worker read ("GetDirectXVer"); empty
    // until it has.
    virtual std::u16string GetDirectXVersion() = 0;

    virtual ~IDriverInstance() = default;
};
