// CDriverInstance's smaller services: the headset's buttons (HID library),
// test sounds, listen-to-device and the ASIO panel.
#include "app/DriverInstance.h"

#include "app/AppServices.h"
#include "app/EndpointNames.h"
#include "app/PanelTables.h"
#include "base/wstring.h"
#include "markup/ValueParsers.h"
#include "skin/CriticalSection.h"
#include "win32/rpc.h"
#include "win32/sim.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace {

// The HID library describes at most this many buttons.
constexpr ULONG kMaxHidButtons = 64;
constexpr size_t kIdDigits = 4;

// The speaker-position bit of each test-sound channel code.
constexpr ULONG kTestSoundChannelMasks[] = {0x1, 0x2, 0x10, 0x20, 0x4, 0x8, 0x200, 0x400};

// The four characters after the first prefix found; false when neither
// prefix is there or fewer than four characters follow it.
bool FindIdPart(const std::u16string& id, const WCHAR* prefix, const WCHAR* otherPrefix, std::u16string* part)
{
    // The search is case-sensitive and takes the prefixes in the order given. In
    // "vid_12ab&pid_34cd" the prefix "vid_" yields "12ab".
    for (const WCHAR* p : {prefix, otherPrefix}) {
        const size_t at = id.find(p);
        if (at == std::u16string::npos)
            continue;
        const size_t start = at + kx::WideLength(p);
        // start is at most id.size(), since the prefix was found inside id, so the unsigned
        // subtraction can't wrap.
        if (id.size() - start < kIdDigits)
            return false;
        *part = id.substr(start, kIdDigits);
        return true;
    }
    return false;
}

}  // namespace

// ---- Headset buttons -------------------------------------------------------------------------

int CDriverInstance::ReadVendorAndProduct(std::u16string* vendor, std::u16string* product)
{
    // Answers -1 without a current device or a readable id, 0 when the id lacks either number, and
    // 1 with both. The outputs are written only for 1, so no caller sees half a pair. The callers
    // here hold m_listLock, which guards m_pCurrent.
    std::u16string id;
    if (m_pCurrent == nullptr || ReadText(m_pCurrent, u"GetDeviceID", &id) != 0)
        return -1;
    std::u16string v, p;
    if (!FindIdPart(id, u"vid_", u"ven_", &v) || !FindIdPart(id, u"pid_", u"dev_", &p))
        return 0;
    *vendor = v;
    *product = p;
    return 1;
}

void CDriverInstance::StartHidDevice(HidButtonFunction function, HidNotifyFunction* notify)
{
    if (m_hid.module == nullptr)
        return;
    // Ends any earlier session first, so a return further down leaves no old device running under
    // the new request.
    CloseHidDevice();
    std::u16string vendorText, productText;
    {
        // Only the id is read under the list lock; the HID library is called after it is released.
        CriticalSectionScope hold(&m_listLock);
        std::u16string vendor, product;
        const int found = ReadVendorAndProduct(&vendor, &product);
        if (found < 0)
            return;
        // Both texts stay empty when either number is missing.
        if (found > 0) {
            vendorText = u"0x" + vendor;
            productText = u"0x" + product;
            MakeUpperAscii(vendorText);
            MakeUpperAscii(productText);
        }
    }
    if (m_hid.StartDevice == nullptr || m_hid.StartDevice(function, vendorText.c_str(), productText.c_str()) != 0)
        return;
    if (m_hid.GetCallBack != nullptr && notify != nullptr)
        m_hid.GetCallBack(notify);
    // Keeps the address of the caller's variable, not the function in it, so that variable must
    // live as long as SyncHidButtons may be called. GetCallBack has to fill it before the walk
    // below reports through it.
    m_pHidNotify = notify;
    WalkHidButtons(notify);
}

void CDriverInstance::SyncHidButtons()
{
    if (m_hid.module != nullptr)
        WalkHidButtons(m_pHidNotify);
}

void CDriverInstance::WalkHidButtons(HidNotifyFunction* notify)
{
    if (m_hid.GetButtonDescription == nullptr)
        return;
    ULONG bytes = 0;
    // The first call passes no buffer to learn the size. The library is expected to refuse with
    // E_INVALIDARG and set bytes; any other result, plain success included, ends the walk.
    if (m_hid.GetButtonDescription(nullptr, &bytes) != static_cast<int>(E_INVALIDARG) || bytes == 0)
        return;
    // The division drops a partial record at the end, and the cap bounds the allocation whatever
    // size the library reports.
    const ULONG count = std::min<ULONG>(bytes / sizeof(HidButtonRecord), kMaxHidButtons);
    if (count == 0)
        return;
    std::vector<HidButtonRecord> records(count);
    // Must be set again: after the cap or the rounding, the buffer can be smaller than the size
    // first reported.
    bytes = count * static_cast<ULONG>(sizeof(HidButtonRecord));
    if (m_hid.GetButtonDescription(records.data(), &bytes) != 0)
        return;
    for (HidButtonRecord& record : records) {
        int type = 0, flow = 0, state = 0;
        std::u16string name;
        GetHidButtonAction(record, &type, &flow, &name);
        // Toggle 0 makes this a pure read. Buttons whose endpoint has no active record are passed
        // over, as are records with a zero report.
        if (!ToggleBoolean(type, flow, name, &state, 0) || record.report == 0)
            continue;
        record.state = state == 1 ? 1 : 0;
        // Two null tests are needed: the caller may have given no variable, or the library may not
        // have filled it.
        if (notify != nullptr && *notify != nullptr)
            (*notify)(&record, 0);
    }
}

int CDriverInstance::CloseHidDevice()
{
    if (m_hid.CloseDevice == nullptr)
        return 0;
    return m_hid.CloseDevice();
}

void CDriverInstance::GetHidButtonAction(const HidButtonRecord& record, int* endpointType, int* flow,
                                         std::u16string* name)
{
    *endpointType = record.endpointType;
    *flow = record.flow;
    if (record.code == kHidButtonVirtualizer)
        *name = u"Enable_TERVIK_HPSPK_LFX";
    else if (record.code == kHidButtonNoiseCanceller)
        *name = u"Enable_ENC_LFX";
}

bool CDriverInstance::ToggleBoolean(int endpointType, int flow, const std::u16string& name, int* state, int toggle)
{
    CriticalSectionScope hold(&m_listLock);
    const DeviceRecord* record = FirstOfTypeAndFlow(endpointType, flow);
    if (record == nullptr || record->key.state != kStateActive)
        return false;
    LONG value = 0;
    // A failed read counts as 0, so a toggle then writes 1, and the function still answers true
    // because the record exists.
    if (GetPropertyByType(endpointType, name, &value, kValueInteger1, 0, nullptr, 0, 0, 1, 0) != 0)
        value = 0;
    if (toggle) {
        // Anything but 1 counts as off: 0 becomes 1, 1 becomes 0, and 5 becomes 1.
        value = value != 1 ? 1 : 0;
        SetPropertyByType(endpointType, name, &value, kValueInteger1, 0, nullptr, 0, 0);
    }
    if (state != nullptr)
        *state = value;
    return true;
}

void CDriverInstance::ToggleBooleanProperty(int endpointType, int flow, const std::u16string& name, int* state,
                                            int toggle)
{
    ToggleBoolean(endpointType, flow, name, state, toggle);
}

// ---- Test sounds ---------------------------------------------------------------------------------

int CDriverInstance::PlayTestSound(const std::u16string& path, int channel)
{
    CriticalSectionScope hold(&m_listLock);
    if (m_config.PlayTestSound == nullptr || m_pCurrent == nullptr)
        return 0;
    // Code 6 picks 0x200 and code 4 picks 0x4, while -1 or 8 fall back to entry 0, mask 0x1. The
    // lower bound matters because channel is signed.
    const ULONG mask = channel >= 0 && channel < static_cast<int>(std::size(kTestSoundChannelMasks))
                           ? kTestSoundChannelMasks[channel]
                           : kTestSoundChannelMasks[0];
    // The simulated PC's libraries run outside its folder tree: they take the
    // host's path of the file.
    std::string hostPath;
    if (!kx::win32::HostPathFor(path.c_str(), &hostPath))
        return 0;
    const std::u16string libraryPath = kx::Utf8ToWide(hostPath);
    // The library reports success as 0, and the panel's callers expect 1, so the result is turned
    // round; the stop and close calls do the same.
    return m_config.PlayTestSound(libraryPath.c_str(), mask, m_pCurrent->key, -1) == 0 ? 1 : 0;
}

int CDriverInstance::StopTestSound()
{
    CriticalSectionScope hold(&m_listLock);
    if (m_config.StopTestSound == nullptr || m_pCurrent == nullptr)
        return 0;
    return m_config.StopTestSound(this, -1) == 0 ? 1 : 0;
}

int CDriverInstance::CloseTestSound()
{
    CriticalSectionScope hold(&m_listLock);
    if (m_config.CloseTestSound == nullptr || m_pCurrent == nullptr)
        return 0;
    return m_config.CloseTestSound(this, -1) == 0 ? 1 : 0;
}

// ---- Listen-to-device --------------------------------------------------------------------------------

int CDriverInstance::RunListenToDevice(DeviceRecord* record)
{
    if (record == nullptr)
        return -1;
    // 0 is the success value, so a library without this function looks like a started one to
    // SetListenToDevice.
    return m_config.RunListen2Device != nullptr ? m_config.RunListen2Device(record->key) : 0;
}

int CDriverInstance::StopListenToDevice(DeviceRecord* record)
{
    if (record == nullptr)
        return -1;
    return m_config.StopListen2Device != nullptr ? m_config.StopListen2Device(record->key) : 0;
}

// Hands out the address of the member flag, so callers change it in place. True means only that
// the type has a role; the device can still be null. On false both outputs stay untouched.
bool CDriverInstance::ListenRole(int endpointType, DeviceRecord** device, int** restart)
{
    switch (endpointType) {
    case kEndpointMicIn:
    case kEndpointDesktopMic:
        *device = m_pMicrophone;
        *restart = &m_restartMicrophone;
        return true;
    case kEndpointLineIn:
        *device = m_pLineIn;
        *restart = &m_restartLineIn;
        return true;
    case kEndpointAuxIn:
        *device = m_pAuxIn;
        *restart = &m_restartAuxIn;
        return true;
    default:
        return false;
    }
}

int CDriverInstance::SetListenToDevice(int endpointType, int on)
{
    CriticalSectionScope hold(&m_listLock);
    DeviceRecord* device = nullptr;
    int* restart = nullptr;
    if (!ListenRole(endpointType, &device, &restart) || device == nullptr)
        return 0;
    // Stops first even when switching on, so a running session is restarted and not doubled. A
    // flag of 1 means stopped and free to start.
    const int stopped = StopListenToDevice(device);
    if (stopped == 0)
        *restart = 1;
    if (!on)
        return stopped == 0 ? 1 : 0;
    // Reached with 0 only if the stop failed and no earlier stop had set the flag. An earlier 1
    // still allows the start.
    if (*restart == 0)
        return 0;
    // The flag is cleared only after a successful start. In a normal switch-on it goes to 1 at the
    // stop and to 0 here; if the start fails it stays 1 and a later call can try again.
    if (RunListenToDevice(device) != 0)
        return 0;
    *restart = 0;
    return 1;
}

void CDriverInstance::StopAllListenToDevice(int force)
{
    CriticalSectionScope hold(&m_listLock);
    // The desktop microphone needs no entry, since ListenRole gives it the same device and flag as
    // the microphone. All three types have a role, so restart is never null below.
    for (int type : {kEndpointMicIn, kEndpointLineIn, kEndpointAuxIn}) {
        DeviceRecord* device = nullptr;
        int* restart = nullptr;
        ListenRole(type, &device, &restart);
        if (device != nullptr && StopListenToDevice(device) == 0)
            *restart = 1;
        // Marks the role as startable even if it has no device or its stop failed.
        if (force)
            *restart = 1;
    }
}

void CDriverInstance::RestoreListenToDevice()
{
    // Takes no lock itself; SetListenToDevice does so for each input.
    for (const WCHAR* name : InputEndpointNames) {
        const int type = ::EndpointTypeFromText(name);
        ListenInput input;
        if (type == kEndpointMicIn || type == kEndpointDesktopMic)
            input = ListenInput::MicIn;
        else if (type == kEndpointLineIn)
            input = ListenInput::LineIn;
        else if (type == kEndpointAuxIn)
            input = ListenInput::AuxIn;
        else
            continue;
        // Only a setting of 1 acts. Other values leave the input as it is, so nothing is switched
        // off here.
        if (AppServices().GetListenToDevice(input) == 1)
            SetListenToDevice(type, 1);
    }
}

// ---- ASIO ------------------------------------------------------------------------------------------------

void CDriverInstance::LoadAsioGuid()
{
    CriticalSectionScope hold(&m_listLock);
    // Cleared before anything can return, so a device without an entry doesn't keep the previous
    // device's GUID.
    m_asioGuid.clear();
    if (m_pCurrent == nullptr)
        return;
    std::u16string vendor, product;
    if (ReadVendorAndProduct(&vendor, &product) <= 0)
        return;
    // Vendor "12ab" and product "34cd" make one section name, "12ab34cd", which is then put in
    // capitals.
    std::u16string section = vendor + product;
    MakeUpperAscii(section);
    WCHAR guid[100] = {};
    const std::u16string file = AppServices().ExeFolder() + u"ASIO.ini";
    // The result is the number of characters copied, so a missing file, section or key gives 0 and
    // the member stays empty.
    if (GetPrivateProfileStringW(section.c_str(), u"GUID", u"", guid, 100, file.c_str()) > 0)
        m_asioGuid = guid;
}

void CDriverInstance::ShowAsioPanel()
{
    std::u16string text;
    {
        // Works on a copy, so the library's panel call runs without the list lock.
        CriticalSectionScope hold(&m_listLock);
        text = m_asioGuid;
    }
    if (m_config.ShowAsioPanel == nullptr || text.empty())
        return;
    GUID driver{};
    // UuidFromStringW takes the bare form with hyphens; a GUID written in braces is refused and
    // ends in the debug message.
    if (UuidFromStringW(text.data(), &driver) != RPC_S_OK) {
        OutputDebugStringW((u"CDriverInstance::ShowAsioPanel: ASIO.ini holds no GUID: " + text + u"\n").c_str());
        return;
    }
    m_config.ShowAsioPanel(&driver);
}
