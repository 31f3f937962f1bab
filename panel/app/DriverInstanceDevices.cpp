// CDriverInstance's device records: building the list from the library in
// two passes (render, then capture), probing each endpoint, the roles, the
// Windows default devices and the current device, and the channel probe.
#include "app/DriverInstance.h"

#include "app/AppServices.h"
#include "app/EndpointNames.h"
#include "app/PropertyValueText.h"
#include "markup/ValueParsers.h"
#include "skin/CriticalSection.h"

#include <cstring>

namespace {

// "GetSupportFeature" answers at least this many comma-separated numbers;
// items 0, 4 and 6 are the effect, surround and extra words.
constexpr size_t kFeaturePieces = 7;

bool IsUsbDevice(const DeviceRecord& record) { return record.deviceId.find(u"usb\\") != std::u16string::npos; }

}  // namespace

// ---- Reads of the device access ------------------------------------------------------------

int CDriverInstance::ReadInteger(DeviceRecord* record, const WCHAR* name, LONG* value, const LONG* extra,
                                 int extraType)
{
    LONG extraValue = extra != nullptr ? *extra : 0;
    return GetPropertyOnDevice(record, name, value, kValueInteger1, 0, extra ? &extraValue : nullptr, extraType, 0, 1,
                               0);
}

int CDriverInstance::ReadText(DeviceRecord* record, const WCHAR* name, std::u16string* text)
{
    WCHAR buffer[kTextReadBytes / sizeof(WCHAR)] = {};
    const int result = GetPropertyOnDevice(record, name, buffer, kValueText, kTextReadBytes, nullptr, 0, 0, 1, 0);
    if (result == 0)
        *text = buffer;
    return result;
}

int CDriverInstance::ReadDefaultDeviceControl(DeviceRecord* record, LONG* value)
{
    const LONG console = 0;
    return ReadInteger(record, u"DefaultDeviceControl", value, &console, kValueInteger1);
}

// ---- Probing and building the list -----------------------------------------------------------

int CDriverInstance::ProbeDevice(DeviceRecord* record, int acceptInactive)
{
    if (record == nullptr || record->key.type <= 0)
        return 0;
    const LONG state = record->key.state;
    const bool inactiveState = state == kStateDisabled || state == kStateOther || state == kStateNotPresent ||
                               state == kStateUnplugged;
    if (state != kStateActive && !(acceptInactive && inactiveState))
        return 0;
    std::u16string id, features;
    if (ReadText(record, u"GetDeviceID", &id) != 0)
        return 0;
    record->deviceId = id;
    if (ReadText(record, u"GetSupportFeature", &features) != 0)
        return 0;
    const std::vector<std::u16string> pieces = SplitString(features, u",");
    if (pieces.size() < kFeaturePieces)
        return 0;
    record->effectWord = static_cast<ULONG>(ReadIntegerValueText(pieces[0].c_str()));
    record->surroundWord = static_cast<ULONG>(ReadIntegerValueText(pieces[4].c_str()));
    record->extraWord = static_cast<ULONG>(ReadIntegerValueText(pieces[6].c_str()));
    return 1;
}

void CDriverInstance::AssignRoles(DeviceRecord* record)
{
    const DeviceKey& k = record->key;
    const bool present = k.state >= kStateActive && k.state <= kStateNotPresent;
    if (m_pFirstRender == nullptr && present &&
        (k.type == kEndpointSpeaker || k.type == kEndpointSpdifOut || k.type == kEndpointHeadPhone ||
         k.type == kEndpointSpeakerQuarter))
        m_pFirstRender = record;
    if (m_pFirstSpeaker == nullptr && present && (k.type == kEndpointSpeaker || k.type == kEndpointSpeakerQuarter))
        m_pFirstSpeaker = record;
    if (m_pMicrophone == nullptr && present && k.type == kEndpointMicIn && k.flow == kCaptureFlow)
        m_pMicrophone = record;
    if (m_pLineIn == nullptr && k.type == kEndpointLineIn && k.flow == kCaptureFlow)
        m_pLineIn = record;
    if (m_pAuxIn == nullptr && k.type == kEndpointAuxIn && k.flow == kCaptureFlow)
        m_pAuxIn = record;
}

void CDriverInstance::ProbeCapabilities(DeviceRecord* record, int flow)
{
    const bool vista = AppServices().IsVistaOrLater() != FALSE;
    const bool active = record->key.state == kStateActive;
    LONG value = 0;
    if (flow == kRenderFlow) {
        record->dolbyDigitalLive = ReadInteger(record, u"IsSupportDolbyDigitalLive", &value) == 0 && value == 1;
        record->dtsInteractive = ReadInteger(record, u"IsSupportDTSInteractive", &value) == 0 && value == 1;
        record->zorvelSurround71 = ReadInteger(record, u"IsSupportZorvelSurround71", &value) == 0 && value == 1;
        if (active && (record->key.type == kEndpointSpeaker || record->key.type == kEndpointHeadPhone)) {
            float bass = 0.0f, treble = 0.0f;
            const bool bassRead =
                GetPropertyOnDevice(record, u"HWEQBassControl", &bass, kValueFloat, 0, nullptr, 0, 0, 1, 0) == 0;
            const bool trebleRead =
                GetPropertyOnDevice(record, u"HWEQTrebleControl", &treble, kValueFloat, 0, nullptr, 0, 0, 1, 0) == 0;
            record->hardwareEq = bassRead && trebleRead;
        }
    } else if (active && (record->key.type == kEndpointMicIn || record->key.type == kEndpointDesktopMic)) {
        bool read;
        if (vista) {
            float level = 0.0f;
            LONG extra = 0;
            read = GetPropertyOnDevice(record, u"BoostControl", &level, kValueFloat, 0, &extra, kValueInteger, 0, 0,
                                       0) == 0;
        } else {
            read = ReadInteger(record, u"BoostControl", &value) == 0;
        }
        record->microphoneBoost = read && (vista || !IsUsbDevice(*record));
    }
    const bool agcRead = ReadInteger(record, u"AGCControl", &value) == 0;
    record->gainControl = agcRead && (vista || IsUsbDevice(*record));
}

void CDriverInstance::RefreshDeviceList()
{
    CriticalSectionScope hold(&m_listLock);
    if (m_config.CreateDeviceList != nullptr && m_config.CreateDeviceList() == 0) {
        ClearDeviceRecords();
        for (int flow = kRenderFlow; flow <= kCaptureFlow; ++flow) {
            ULONG count = 0;
            if (m_config.GetDeviceCount != nullptr)
                m_config.GetDeviceCount(flow, &count);
            for (ULONG index = 0; index < count; ++index) {
                auto record = std::make_unique<DeviceRecord>();
                if (m_config.GetDeviceById != nullptr)
                    m_config.GetDeviceById(flow, index, &record->key);
                if (!ProbeDevice(record.get(), 1))
                    continue;
                AssignRoles(record.get());
                LONG isDefault = 0;
                if (ReadDefaultDeviceControl(record.get(), &isDefault) == 0 && isDefault != 0)
                    (record->key.flow == kRenderFlow ? m_pDefaultRender : m_pDefaultCapture) = record.get();
                if (flow == kCaptureFlow &&
                    (record->key.type == kEndpointSpdifOut || record->key.type == kEndpointSpdifInRca))
                    record->key.type = kEndpointSpdifIn;
                record->key.flow = flow;
                ProbeCapabilities(record.get(), flow);
                m_records.push_back(std::move(record));
            }
        }
        // The headphone amplifier's page is offered when its level reads.
        m_headphoneAmplifierAvailable = 0;
        if (DeviceRecord* headphone = FirstActiveOfType(kEndpointHeadPhone)) {
            LONG level = 0;
            const LONG current = 0;
            m_headphoneAmplifierAvailable =
                ReadInteger(headphone, u"HPAmplifierControl", &level, &current, kValueInteger) == 0 ? 1 : 0;
        }
        if (!m_records.empty()) {
            const std::u16string last = AppServices().GetLastAPOName();
            const int type = ::EndpointTypeFromName(last);
            if (!last.empty() && type > 0)
                SelectCurrentByType(type);
            if (m_pCurrent == nullptr)
                SelectDefaultAsCurrent();
        }
    }
    if (m_pCurrent != nullptr) {
        std::u16string friendly;
        if (ReadText(m_pCurrent, u"GetDeviceFriendlyName", &friendly) == 0)
            AppServices().SetAudioDevice(friendly);
    }
    LoadAsioGuid();
}

void CDriverInstance::ClearDeviceRecords()
{
    m_pCurrent = m_pDefaultRender = m_pDefaultCapture = nullptr;
    m_pFirstRender = m_pFirstSpeaker = m_pMicrophone = m_pLineIn = m_pAuxIn = nullptr;
    m_records.clear();
}

int CDriverInstance::CountUsableDevices()
{
    if (m_config.CreateDeviceList == nullptr || m_config.CreateDeviceList() != 0)
        return 0;
    int usable = 0;
    for (int flow = kRenderFlow; flow <= kCaptureFlow; ++flow) {
        ULONG count = 0;
        if (m_config.GetDeviceCount != nullptr)
            m_config.GetDeviceCount(flow, &count);
        for (ULONG index = 0; index < count; ++index) {
            DeviceRecord scratch;
            if (m_config.GetDeviceById != nullptr)
                m_config.GetDeviceById(flow, index, &scratch.key);
            usable += ProbeDevice(&scratch, 0);
        }
    }
    return usable;
}

// ---- Current and default devices ---------------------------------------------------------------

int CDriverInstance::SelectCurrentByType(int endpointType)
{
    CriticalSectionScope hold(&m_listLock);
    if (endpointType <= 0 || (m_pCurrent != nullptr && m_pCurrent->key.type == endpointType))
        return 0;
    DeviceRecord* record = FirstOfType(endpointType);
    if (record == nullptr)
        return 0;
    if (record->key.state == kStateActive) {
        m_pCurrent = record;
        return 1;
    }
    // An inactive endpoint cannot be the current device; it is not selected.
    m_pCurrent = nullptr;
    return 0;
}

int CDriverInstance::SelectDefaultAsCurrent()
{
    CriticalSectionScope hold(&m_listLock);
    for (const auto& record : m_records) {
        if (record->key.state != kStateActive)
            continue;
        LONG isDefault = 0;
        if (ReadDefaultDeviceControl(record.get(), &isDefault) == 0 && isDefault != 0) {
            m_pCurrent = record.get();
            return 1;
        }
    }
    return 0;
}

int CDriverInstance::UpdateDefaultDevices()
{
    CriticalSectionScope hold(&m_listLock);
    int changed = 0;
    bool renderAnswered = false, captureAnswered = false;
    for (const auto& record : m_records) {
        LONG isDefault = 0;
        if (ReadDefaultDeviceControl(record.get(), &isDefault) != 0 || isDefault == 0)
            continue;
        const bool capture = record->key.flow == kCaptureFlow;
        DeviceRecord*& role = capture ? m_pDefaultCapture : m_pDefaultRender;
        (capture ? captureAnswered : renderAnswered) = true;
        if (role != record.get()) {
            role = record.get();
            changed = 1;
        }
    }
    if (!renderAnswered && m_pDefaultRender != nullptr) {
        m_pDefaultRender = nullptr;
        changed = 1;
    }
    if (!captureAnswered && m_pDefaultCapture != nullptr) {
        m_pDefaultCapture = nullptr;
        changed = 1;
    }
    return changed;
}

int CDriverInstance::SetDefaultDevice(int endpointType, bool render)
{
    CriticalSectionScope hold(&m_listLock);
    if (!(render ? IsRenderEndpointType(endpointType) : IsCaptureEndpointType(endpointType)))
        return 0;
    DeviceRecord*& role = render ? m_pDefaultRender : m_pDefaultCapture;
    if (role != nullptr && role->key.type == endpointType)
        return 0;
    DeviceRecord* record = FirstOfType(endpointType);
    if (record == nullptr)
        return 0;
    const LONG on = 1;
    const LONG console = 0, communications = 2;
    // A refused first write leaves the Windows default where it was.
    if (SetPropertyOnDevice(record, u"DefaultDeviceControl", &on, kValueInteger1, 0, &console, kValueInteger1, 0) != 0)
        return 0;
    if (SetPropertyOnDevice(record, u"DefaultDeviceControl", &on, kValueInteger1, 0, &communications, kValueInteger1,
                            0) == 0)
        role = record;
    return 1;
}

int CDriverInstance::SetDefaultRender(int endpointType) { return SetDefaultDevice(endpointType, true); }

int CDriverInstance::SetDefaultCapture(int endpointType) { return SetDefaultDevice(endpointType, false); }

int CDriverInstance::SetDefaultRenderByName(const std::u16string& name)
{
    return SetDefaultRender(::EndpointTypeFromText(name));
}

int CDriverInstance::SetDefaultCaptureByName(const std::u16string& name)
{
    return SetDefaultCapture(::EndpointTypeFromText(name));
}

int CDriverInstance::SelectDeviceByName(const std::u16string& name)
{
    CriticalSectionScope hold(&m_listLock);
    const int result = SelectCurrentByType(::EndpointTypeFromName(name));
    if (m_pCurrent != nullptr)
        m_pCurrent->label = name;
    return result;
}

std::u16string CDriverInstance::GetDeviceLabel(const std::u16string& name)
{
    const int type = ::EndpointTypeFromText(name);
    if (type <= 0)
        return std::u16string();
    CriticalSectionScope hold(&m_listLock);
    const DeviceRecord* record = FirstOfType(type);
    if (record != nullptr && !record->label.empty())
        return record->label;
    return name + u"Vol";
}

// ---- Channels ------------------------------------------------------------------------------------------

int CDriverInstance::ProbeMaxChannels(DeviceRecord* record)
{
    if (record == nullptr)
        return 0;
    if (record->maxChannelCount > 0)
        return record->maxChannelCount;
    // {channels (16 bits), bits per sample (16 bits), sample rate (32 bits)}.
    struct FormatRecord {
        USHORT channels;
        USHORT bits;
        ULONG rate;
    };
    static_assert(sizeof(FormatRecord) == 8);
    for (USHORT channels : {8, 6, 4, 2}) {
        FormatRecord format{channels, 16, 44100};
        LONG supported = 0;
        GetPropertyOnDevice(record, u"IsSupportFormat", &supported, kValueInteger1, 0, &format, kValueRecord,
                            sizeof(format), 1, 0);
        if (supported == 1) {
            record->maxChannelCount = channels;
            break;
        }
    }
    return record->maxChannelCount;
}

int CDriverInstance::GetMaxChannelCount(int useCurrent)
{
    CriticalSectionScope hold(&m_listLock);
    return ProbeMaxChannels(useCurrent ? m_pCurrent : m_pDefaultRender);
}
