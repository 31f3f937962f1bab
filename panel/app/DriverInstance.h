// CDriverInstance: the one implementation of IDriverInstance. It loads the
// configuration library and the HID library at construction, keeps one
// DeviceRecord per endpoint the library reports with the records' roles,
// and reads and writes properties by name on a record through two workers
// (SetPropertyOnDevice, GetPropertyOnDevice) with their 1024-byte buffers.
// The single object lives from the first Instance to Release.
//
// Locks, always taken in this order: the device-list lock (held by every
// operation that reads the records or their role pointers), then the get
// lock or the set lock (each guards its worker's two buffers; never held
// together). The value cache and the app-local store have locks of their
// own inside those. Callers are the user-interface thread, the HID
// library's button thread and the DirectX-version worker.
//
// The implementation is split by concern: DriverInstance.cpp (life,
// wrappers), DriverInstanceAccess.cpp (the two workers),
// DriverInstanceDevices.cpp (records, roles, default devices),
// DriverInstanceServices.cpp (buttons, test sounds, listening, ASIO) and
// DriverInstanceFeatures.cpp (features, effect defaults, DirectX version).
#pragma once

#include "app/ConfigLibrary.h"
#include "app/DeviceInfoSetting.h"
#include "app/DriverInstanceInterface.h"
#include "win32/winbase.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

class CDriverInstance final : public IDriverInstance {
public:
    // The single object, built on first use.
    static IDriverInstance* Instance();

    // ---- IDriverInstance -------------------------------------------------------------
    int IsReady() override;
    void RefreshDeviceList() override;
    int UpdateDefaultDevices() override;
    int RegisterEventCallback(ConfigEventFunction function) override;
    void StartHidDevice(HidButtonFunction function, HidNotifyFunction* notify) override;
    void ToggleBooleanProperty(int endpointType, int flow, const std::u16string& name, int* state,
                               int toggle) override;
    void GetHidButtonAction(const HidButtonRecord& record, int* endpointType, int* flow,
                            std::u16string* name) override;
    void SyncHidButtons() override;
    int CloseHidDevice() override;
    int SetProperty(const std::u16string& name, const void* value, int valueType, int valueSize, const void* extra,
                    int extraType, int extraSize) override;
    int SetPropertyByType(int endpointType, const std::u16string& name, const void* value, int valueType,
                          int valueSize, const void* extra, int extraType, int extraSize) override;
    int SetRenderProperty(const std::u16string& name, const void* value, int valueType, int valueSize,
                          const void* extra, int extraType, int extraSize) override;
    std::vector<int>& CollectDefaultRenderType(std::vector<int>& types) override;
    int GetProperty(const std::u16string& name, void* value, int valueType, int valueSize, void* extra, int extraType,
                    int extraSize, int store, int fromCache) override;
    int GetPropertyByType(int endpointType, const std::u16string& name, void* value, int valueType, int valueSize,
                          void* extra, int extraType, int extraSize, int store, int fromCache) override;
    int GetRenderProperty(const std::u16string& name, void* value, int valueType, int valueSize, void* extra,
                          int extraType, int extraSize, int store, int fromCache) override;
    int GetDefaultRenderProperty(const std::u16string& name, void* value, int valueType, int valueSize, void* extra,
                                 int extraType, int extraSize, int store, int fromCache) override;
    int GetDefaultCaptureProperty(const std::u16string& name, void* value, int valueType, int valueSize, void* extra,
                                  int extraType, int extraSize, int store, int fromCache) override;
    int GetEndpointState(const std::u16string& name) override;
    int IsFeatureSupported(const std::u16string& name) override;
    int IsAsioSupported() override;
    int SetDefaultRenderByName(const std::u16string& name) override;
    int SetDefaultCaptureByName(const std::u16string& name) override;
    int SelectDeviceByName(const std::u16string& name) override;
    int HasRenderDevice() override;
    int HasSpeakerDevice() override;
    int PlayTestSound(const std::u16string& path, int channel) override;
    int StopTestSound() override;
    int CloseTestSound() override;
    std::u16string GetDefaultRenderName() override;
    std::u16string GetDefaultCaptureName() override;
    std::u16string GetCurrentDeviceName() override;
    std::u16string GetRenderDeviceName() override;
    std::u16string GetSpeakerDeviceName() override;
    int GetMaxChannelCount(int useCurrent) override;
    std::u16string GetDeviceLabel(const std::u16string& name) override;
    void ShowAsioPanel() override;
    int RunListenToDevice(DeviceRecord* record) override;
    int StopListenToDevice(DeviceRecord* record) override;
    void RestoreListenToDevice() override;
    void StopAllListenToDevice(int force) override;
    int SetListenToDevice(int endpointType, int on) override;
    DeviceKey* GetDeviceKeyByType(DeviceKey* out, int endpointType) override;
    int EndpointTypeFromText(const std::u16string& name) override;
    int EndpointTypeFromName(const std::u16string& text) override;
    std::u16string EndpointTypeName(int endpointType) override;
    DWORD GetLastSetTime() override;
    CWinThread* ReapplyEffects() override;
    int CountUsableDevices() override;
    int GetDeviceCount() override;
    int GetActiveDeviceCount() override;
    void Release() override;
    int IsHeadphoneAmplifierAvailable() override;
    std::u16string GetDirectXVersion() override;

    // ---- The two workers ---------------------------------------------------------------
    // A write on a record: value and extra are the caller's bytes (or null).
    // -1 without PropertyControl or record; 0x80070057 for a size above 1024
    // bytes or below 0; else the app-local store's or the library's result.
    // A library success is stored in the value cache.
    int SetPropertyOnDevice(DeviceRecord* record, const std::u16string& name, const void* value, int valueType,
                            int valueSize, const void* extra, int extraType, int extraSize);
    // A read from a record into the caller's storage (see IDriverInstance);
    // the extra is an input of the request as well as an output. A text read
    // (type 3) is always terminated inside the caller's size.
    int GetPropertyOnDevice(DeviceRecord* record, const std::u16string& name, void* value, int valueType,
                            int valueSize, void* extra, int extraType, int extraSize, int store, int fromCache);

    // ---- Records --------------------------------------------------------------------------
    // 1 when the record's endpoint is usable (state 1, or with acceptInactive
    // 2, 3, 4, 8) and its identifier and feature list read; fills them.
    int ProbeDevice(DeviceRecord* record, int acceptInactive);
    // The record's maximum channel count, probed once (0 until one is accepted).
    int ProbeMaxChannels(DeviceRecord* record);
    // The first record of the type becomes the current device when active
    // (1), and the current device is cleared when not (0); 0 when the type
    // is not above 0, already current or has no record.
    int SelectCurrentByType(int endpointType);
    int SelectDefaultAsCurrent();
    // Makes the first record of a render (capture) type the Windows default
    // for both roles; 1 when the first role's write succeeded.
    int SetDefaultRender(int endpointType);
    int SetDefaultCapture(int endpointType);
    void ClearDeviceRecords();
    // The ASIO driver's GUID text of the current device from ASIO.ini.
    void LoadAsioGuid();
    // The worker behind ReapplyEffects: reads "GetDirectXVer" once.
    static UINT ReadDirectXVersion(LPVOID instance);

    // The records in list order (under the device-list lock only).
    const std::vector<std::unique_ptr<DeviceRecord>>& Records() const { return m_records; }
    CDeviceInfoSetting& DeviceInfo() { return m_deviceInfo; }

private:
    CDriverInstance();
    ~CDriverInstance() override;
    CDriverInstance(const CDriverInstance&) = delete;
    CDriverInstance& operator=(const CDriverInstance&) = delete;

    bool HasPropertyControl() const { return m_config.PropertyControl != nullptr; }
    // What both workers refuse before they copy anything (-1, 0x80070057;
    // 0 to go on), with the byte counts of value and extra.
    int CheckRequest(const DeviceRecord* record, int valueType, int valueSize, int extraType, int extraSize, int* size,
                     int* extraBytes) const;
    // First records by test (null when none).
    DeviceRecord* FirstOfType(int endpointType) const;
    DeviceRecord* FirstActiveOfType(int endpointType) const;
    DeviceRecord* FirstOfTypeAndFlow(int endpointType, int flow) const;
    // Roles a new record of the list takes when still free.
    void AssignRoles(DeviceRecord* record);
    void ProbeCapabilities(DeviceRecord* record, int flow);
    // Integer and text reads of the device access (stored in the cache).
    int ReadInteger(DeviceRecord* record, const WCHAR* name, LONG* value, const LONG* extra = nullptr,
                    int extraType = kValueInteger1);
    int ReadText(DeviceRecord* record, const WCHAR* name, std::u16string* text);
    int ReadDefaultDeviceControl(DeviceRecord* record, LONG* value);
    int SetDefaultDevice(int endpointType, bool render);
    // The current device's vendor and product numbers: the four characters
    // after "vid_" (else "ven_") and after "pid_" (else "dev_") of its
    // identifier. 1 when both are there, 0 when the identifier lacks one
    // (or has fewer than four characters after it), -1 without a current
    // device or identifier.
    int ReadVendorAndProduct(std::u16string* vendor, std::u16string* product);
    // ToggleBooleanProperty; false when no active record of the type and flow exists.
    bool ToggleBoolean(int endpointType, int flow, const std::u16string& name, int* state, int toggle);
    void WalkHidButtons(HidNotifyFunction* notify);
    // The role and restart flag of a listen-to-device type; false for another type.
    bool ListenRole(int endpointType, DeviceRecord** device, int** restart);
    void JoinDirectXWorker();
    std::u16string NameOf(const DeviceRecord* record) const;

    ConfigLibrary m_config;
    HidLibrary m_hid;

    DeviceRecord* m_pCurrent = nullptr;
    DeviceRecord* m_pDefaultRender = nullptr;
    DeviceRecord* m_pDefaultCapture = nullptr;
    DeviceRecord* m_pFirstRender = nullptr;
    DeviceRecord* m_pFirstSpeaker = nullptr;
    DeviceRecord* m_pMicrophone = nullptr;
    DeviceRecord* m_pLineIn = nullptr;
    DeviceRecord* m_pAuxIn = nullptr;
    std::vector<std::unique_ptr<DeviceRecord>> m_records;

    std::unique_ptr<BYTE[]> m_getValue;
    std::unique_ptr<BYTE[]> m_getExtra;
    CRITICAL_SECTION m_getLock;
    std::unique_ptr<BYTE[]> m_setValue;
    std::unique_ptr<BYTE[]> m_setExtra;
    CRITICAL_SECTION m_setLock;

    CDeviceInfoSetting m_deviceInfo;
    std::atomic<DWORD> m_lastSetTime{0};
    CRITICAL_SECTION m_listLock;
    std::u16string m_asioGuid;
    int m_restartMicrophone = 1;
    int m_restartLineIn = 1;
    int m_restartAuxIn = 1;

    int m_headphoneAmplifierAvailable = 0;
    HidNotifyFunction* m_pHidNotify = nullptr;
    // The DirectX-version worker (not self-deleting) and what it read (get lock).
    CWinThread* m_pDirectXWorker = nullptr;
    std::u16string m_directXVersion;
};
