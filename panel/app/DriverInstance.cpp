// CDriverInstance: construction, release, and the wrappers that pick a
// record (current, by type, render, default) for the two workers.
#include "app/DriverInstance.h"

#include "app/AppServices.h"
#include "app/EndpointNames.h"
#include "app/PropertyValueCache.h"
#include "skin/CriticalSection.h"

#include <mutex>

namespace {

std::mutex g_instanceLock;
CDriverInstance* g_instance = nullptr;

// The class of the driver's enumeration interface, which the library looks for.
constexpr GUID kDriverInterfaceClass = {0x2ED7E5AC, 0x9763, 0x455D, {0x95, 0x95, 0xD8, 0xB5, 0x6F, 0x0A, 0xE4, 0x4D}};

std::unique_ptr<BYTE[]> NewBuffer() { return std::make_unique<BYTE[]>(kPropertyBufferBytes); }

}  // namespace

// The first call builds the object under the lock, so two threads asking at once get the same one.
// The constructor must not call Instance() itself: a std::mutex cannot be taken twice by one
// thread.
IDriverInstance* CDriverInstance::Instance()
{
    std::lock_guard<std::mutex> guard(g_instanceLock);
    if (g_instance == nullptr)
        g_instance = new CDriverInstance;
    return g_instance;
}

CDriverInstance::CDriverInstance()
    : m_getValue(NewBuffer()),
      m_getExtra(NewBuffer()),
      m_setValue(NewBuffer()),
      m_setExtra(NewBuffer()),
      m_deviceInfo(AppServices().DataFolder())
{
    // The locks are ready before any library is loaded, so nothing the libraries start can meet an
    // uninitialised one.
    CriticalSectionInit(&m_getLock);
    CriticalSectionInit(&m_setLock);
    CriticalSectionInit(&m_listLock);

    const std::u16string exe = AppServices().ExeFolder();
    const WCHAR* flavour = AppServices().IsVistaOrLater() ? u"vista" : u"xp";
    // The path ends in Driver/x64/vista/Orvancfg.dll from Vista on and in
    // Driver/x64/xp/Orvancfg.dll before it. A failed load does not stop construction. The
    // initialiser that takes the GUID is preferred, the plain one is the fallback.
    if (m_config.Load(exe + u"Driver/x64/" + flavour + u"/Orvancfg.dll")) {
        // The results are not examined: IsReady asks the device list.
        if (m_config.ConfLibInitWithGUID != nullptr)
            m_config.ConfLibInitWithGUID(&kDriverInterfaceClass);
        else if (m_config.ConfLibInit != nullptr)
            m_config.ConfLibInit();
    }
    m_hid.Load(exe + u"Driver/TDHID/TDHID_X64.dll");
    // 0 means that no profile could be read, so the table's defaults are written out at once and
    // the next start finds a file.
    if (m_deviceInfo.LoadDefaults() == 0)
        m_deviceInfo.SaveDefaults();
    m_lastSetTime = 0;
}

CDriverInstance::~CDriverInstance()
{
    // The HID library's thread ends before anything it may call goes; then
    // the DirectX worker, then the configuration library.
    if (m_hid.CloseDevice != nullptr)
        m_hid.CloseDevice();
    JoinDirectXWorker();
    {
        // The records go under the lock their readers hold, and before the library that reported
        // them is shut down.
        CriticalSectionScope hold(&m_listLock);
        ClearDeviceRecords();
    }
    if (m_config.ConfLibUnInit != nullptr)
        m_config.ConfLibUnInit();
    // Unloading has to follow the close and uninit calls, whose code lives in these modules. The
    // locks are deleted last because the steps above still use the list lock.
    m_config.Unload();
    m_hid.Unload();
    PropertyValueCache::Destroy();
    CriticalSectionDelete(&m_listLock);
    CriticalSectionDelete(&m_setLock);
    CriticalSectionDelete(&m_getLock);
}

// Clears the global pointer first, so a later Instance() builds a new object instead of handing
// out this one. The delete runs after the mutex is let go, so callers of Instance() do not wait
// while the destructor joins the worker. Nobody may use the object after this call.
void CDriverInstance::Release()
{
    {
        std::lock_guard<std::mutex> guard(g_instanceLock);
        if (g_instance == this)
            g_instance = nullptr;
    }
    delete this;
}

// The entry points are checked before the devices are counted. The answer is 1 or 0, not the
// number of devices.
int CDriverInstance::IsReady()
{
    if (m_config.module == nullptr || m_config.ConfLibInit == nullptr || m_config.GetDeviceById == nullptr ||
        m_config.GetDeviceCount == nullptr || m_config.CreateDeviceList == nullptr || !HasPropertyControl())
        return 0;
    return CountUsableDevices() > 0 ? 1 : 0;
}

int CDriverInstance::RegisterEventCallback(ConfigEventFunction function)
{
    if (m_config.RegisterCallbackFunction == nullptr)
        return 0;
    // The context is null, so the callback has to find its target by itself, as OnDriverEvent does
    // through CMornvaleDlg::Main().
    return m_config.RegisterCallbackFunction(function, nullptr);
}

// ---- Property wrappers --------------------------------------------------------------------

int CDriverInstance::SetProperty(const std::u16string& name, const void* value, int valueType, int valueSize,
                                 const void* extra, int extraType, int extraSize)
{
    // The lock stays held through the worker call, here and in the wrappers below, because a
    // record pointer is good only while the list cannot change. The setters answer 100 when there
    // is no record to use.
    CriticalSectionScope hold(&m_listLock);
    if (m_pCurrent == nullptr)
        return 100;
    return SetPropertyOnDevice(m_pCurrent, name, value, valueType, valueSize, extra, extraType, extraSize);
}

int CDriverInstance::SetPropertyByType(int endpointType, const std::u16string& name, const void* value,
                                       int valueType, int valueSize, const void* extra, int extraType, int extraSize)
{
    CriticalSectionScope hold(&m_listLock);
    // Only an active record will do: an endpoint that is listed but disabled (state 2) gives 100
    // just like a missing one.
    DeviceRecord* record = FirstActiveOfType(endpointType);
    if (record == nullptr)
        return 100;
    return SetPropertyOnDevice(record, name, value, valueType, valueSize, extra, extraType, extraSize);
}

int CDriverInstance::SetRenderProperty(const std::u16string& name, const void* value, int valueType, int valueSize,
                                       const void* extra, int extraType, int extraSize)
{
    CriticalSectionScope hold(&m_listLock);
    // HasRenderDevice takes m_listLock again. A critical section admits its owning thread a second
    // time; a plain mutex would deadlock here.
    if (!HasRenderDevice())
        return 100;
    return SetPropertyOnDevice(m_pFirstRender, name, value, valueType, valueSize, extra, extraType, extraSize);
}

int CDriverInstance::GetProperty(const std::u16string& name, void* value, int valueType, int valueSize, void* extra,
                                 int extraType, int extraSize, int store, int fromCache)
{
    CriticalSectionScope hold(&m_listLock);
    // Without a record this read and the one by type answer -1, while the render and default reads
    // below answer 100, so callers cannot test for one value alone.
    if (m_pCurrent == nullptr)
        return -1;
    return GetPropertyOnDevice(m_pCurrent, name, value, valueType, valueSize, extra, extraType, extraSize, store,
                               fromCache);
}

int CDriverInstance::GetPropertyByType(int endpointType, const std::u16string& name, void* value, int valueType,
                                       int valueSize, void* extra, int extraType, int extraSize, int store,
                                       int fromCache)
{
    CriticalSectionScope hold(&m_listLock);
    DeviceRecord* record = FirstActiveOfType(endpointType);
    if (record == nullptr)
        return -1;
    return GetPropertyOnDevice(record, name, value, valueType, valueSize, extra, extraType, extraSize, store,
                               fromCache);
}

int CDriverInstance::GetRenderProperty(const std::u16string& name, void* value, int valueType, int valueSize,
                                       void* extra, int extraType, int extraSize, int store, int fromCache)
{
    CriticalSectionScope hold(&m_listLock);
    if (!HasRenderDevice())
        return 100;
    return GetPropertyOnDevice(m_pFirstRender, name, value, valueType, valueSize, extra, extraType, extraSize, store,
                               fromCache);
}

int CDriverInstance::GetDefaultRenderProperty(const std::u16string& name, void* value, int valueType, int valueSize,
                                              void* extra, int extraType, int extraSize, int store, int fromCache)
{
    CriticalSectionScope hold(&m_listLock);
    // Only null is checked, not the state: unlike GetRenderProperty, this passes on a default
    // record that is not active.
    if (m_pDefaultRender == nullptr)
        return 100;
    return GetPropertyOnDevice(m_pDefaultRender, name, value, valueType, valueSize, extra, extraType, extraSize,
                               store, fromCache);
}

int CDriverInstance::GetDefaultCaptureProperty(const std::u16string& name, void* value, int valueType, int valueSize,
                                               void* extra, int extraType, int extraSize, int store, int fromCache)
{
    CriticalSectionScope hold(&m_listLock);
    if (m_pDefaultCapture == nullptr)
        return 100;
    return GetPropertyOnDevice(m_pDefaultCapture, name, value, valueType, valueSize, extra, extraType, extraSize,
                               store, fromCache);
}

// Appends at most one type without clearing what the caller's vector already holds, and returns
// that same vector.
std::vector<int>& CDriverInstance::CollectDefaultRenderType(std::vector<int>& types)
{
    CriticalSectionScope hold(&m_listLock);
    if (m_pDefaultRender != nullptr)
        types.push_back(m_pDefaultRender->key.type);
    return types;
}

DWORD CDriverInstance::GetLastSetTime() { return m_lastSetTime.load(); }

// ---- Names, counts and keys ---------------------------------------------------------------------

std::u16string CDriverInstance::NameOf(const DeviceRecord* record) const
{
    // A null record gives an empty text, so callers need no check of their own. They must hold the
    // list lock, since none is taken here.
    return record != nullptr ? ::EndpointTypeName(record->key.type) : std::u16string();
}

std::u16string CDriverInstance::GetDefaultRenderName()
{
    CriticalSectionScope hold(&m_listLock);
    return NameOf(m_pDefaultRender);
}

std::u16string CDriverInstance::GetDefaultCaptureName()
{
    CriticalSectionScope hold(&m_listLock);
    return NameOf(m_pDefaultCapture);
}

std::u16string CDriverInstance::GetCurrentDeviceName()
{
    CriticalSectionScope hold(&m_listLock);
    return NameOf(m_pCurrent);
}

std::u16string CDriverInstance::GetRenderDeviceName()
{
    CriticalSectionScope hold(&m_listLock);
    return HasRenderDevice() ? NameOf(m_pFirstRender) : std::u16string();
}

std::u16string CDriverInstance::GetSpeakerDeviceName()
{
    CriticalSectionScope hold(&m_listLock);
    return HasSpeakerDevice() ? NameOf(m_pFirstSpeaker) : std::u16string();
}

int CDriverInstance::HasRenderDevice()
{
    CriticalSectionScope hold(&m_listLock);
    return m_pFirstRender != nullptr && m_pFirstRender->key.state == kStateActive ? 1 : 0;
}

int CDriverInstance::HasSpeakerDevice()
{
    CriticalSectionScope hold(&m_listLock);
    return m_pFirstSpeaker != nullptr && m_pFirstSpeaker->key.state == kStateActive ? 1 : 0;
}

// Takes the first record of the type whatever its state, so an unplugged endpoint answers 8. 0
// stands for an unknown name or a type without a record.
int CDriverInstance::GetEndpointState(const std::u16string& name)
{
    const int type = ::EndpointTypeFromText(name);
    if (type <= 0)
        return 0;
    CriticalSectionScope hold(&m_listLock);
    const DeviceRecord* record = FirstOfType(type);
    return record != nullptr ? record->key.state : 0;
}

// out is written only when an active record is found, so the caller has to preset it to recognise
// a miss.
DeviceKey* CDriverInstance::GetDeviceKeyByType(DeviceKey* out, int endpointType)
{
    if (out == nullptr || endpointType <= 0)
        return out;
    CriticalSectionScope hold(&m_listLock);
    if (const DeviceRecord* record = FirstActiveOfType(endpointType))
        *out = record->key;
    return out;
}

int CDriverInstance::GetDeviceCount()
{
    CriticalSectionScope hold(&m_listLock);
    return static_cast<int>(m_records.size());
}

int CDriverInstance::GetActiveDeviceCount()
{
    // Only state 1 counts: records in states 1, 2, 8 and 1 give 2 here, where GetDeviceCount gives
    // 4.
    CriticalSectionScope hold(&m_listLock);
    int count = 0;
    for (const auto& record : m_records)
        count += record->key.state == kStateActive ? 1 : 0;
    return count;
}

// The leading :: picks the free function of the same name; without it the member would call itself
// without end.
int CDriverInstance::EndpointTypeFromText(const std::u16string& name) { return ::EndpointTypeFromText(name); }

int CDriverInstance::EndpointTypeFromName(const std::u16string& text) { return ::EndpointTypeFromName(text); }

std::u16string CDriverInstance::EndpointTypeName(int endpointType) { return ::EndpointTypeName(endpointType); }

int CDriverInstance::IsHeadphoneAmplifierAvailable()
{
    CriticalSectionScope hold(&m_listLock);
    return m_headphoneAmplifierAvailable;
}

// This search and the two after it return the earliest match in list order and take no lock: the
// caller holds m_listLock for as long as it uses the pointer. m_records keeps ownership.
DeviceRecord* CDriverInstance::FirstOfType(int endpointType) const
{
    for (const auto& record : m_records) {
        if (record->key.type == endpointType)
            return record.get();
    }
    return nullptr;
}

DeviceRecord* CDriverInstance::FirstActiveOfType(int endpointType) const
{
    for (const auto& record : m_records) {
        if (record->key.type == endpointType && record->key.state == kStateActive)
            return record.get();
    }
    return nullptr;
}

// The state is not looked at, so the record found may be inactive; flow is 0 for render and 1 for
// capture.
DeviceRecord* CDriverInstance::FirstOfTypeAndFlow(int endpointType, int flow) const
{
    for (const auto& record : m_records) {
        if (record->key.type == endpointType && record->key.flow == flow)
            return record.get();
    }
    return nullptr;
}
