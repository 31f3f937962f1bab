#include "SimulatedPc.h"

#include "DriverNotices.h"
#include "EndpointInfoText.h"
#include "GlobalReverbProperty.h"
#include "StreamControlProperty.h"

#include "EffectValues.h"

#include "DeviceExtension.h"
#include "KelvanexDriver.h"
#include "UsbStream10Render.h"
#include "headset/Fixtures.h"
#include "WaveProperty.h"
#include "nt/ke.h"
#include "ks/wave_format.h"
#include "ksclient/audio_client.h"
#include "nt/devif.h"
#include "nt/sim.h"
#include "nt/zw.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <filesystem>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>

namespace kx::sim {

namespace {

std::string Narrow(const std::u16string& text)
{
    std::string out;
    for (char16_t c : text)
        out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

std::string Status(NTSTATUS status)
{
    char text[16];
    std::snprintf(text, sizeof(text), "0x%08X", static_cast<unsigned>(status));
    return text;
}

const char* FlowName(KSPIN_DATAFLOW flow) { return flow == KSPIN_DATAFLOW_IN ? "in" : "out"; }

const char* NodeName(const GUID& type)
{
    static const std::pair<const GUID*, const char*> kNames[] = {
        {&KSNODETYPE_VOLUME, "volume"}, {&KSNODETYPE_3D_EFFECTS, "3d-effects"}, {&KSNODETYPE_SUPERMIX, "supermix"},
        {&KSNODETYPE_SRC, "src"},       {&KSNODETYPE_SUM, "sum"},               {&KSNODETYPE_DAC, "dac"},
        {&KSNODETYPE_ADC, "adc"},       {&KSNODETYPE_MUTE, "mute"},             {&KSNODETYPE_TONE, "tone"},
        {&KSNODETYPE_AGC, "agc"},       {&KSNODETYPE_LOUDNESS, "loudness"},     {&KSNODETYPE_MUX, "mux"},
        {&KSNODETYPE_DELAY, "delay"},   {&KSNODETYPE_PEAKMETER, "peak meter"},  {&KSNODETYPE_EQUALIZER, "equalizer"},
        {&KSNODETYPE_DEV_SPECIFIC, "device-specific"},
        {&KSNODETYPE_SPDIF_INTERFACE, "S/PDIF interface"},
    };
    for (const auto& [guid, name] : kNames)
        if (IsEqualGUID(*guid, type))
            return name;
    return "node";
}

// A pin's category as a person names it; null for one without a name here.
const char* CategoryName(const GUID& category)
{
    static const std::pair<const GUID*, const char*> kNames[] = {
        {&KSCATEGORY_AUDIO, "audio"},
        {&PIN_CATEGORY_CAPTURE, "capture"},
        {&KSNODETYPE_MICROPHONE, "microphone"},
        {&KSNODETYPE_DESKTOP_MICROPHONE, "desktop microphone"},
        {&KSNODETYPE_PERSONAL_MICROPHONE, "personal microphone"},
        {&KSNODETYPE_OMNI_DIRECTIONAL_MICROPHONE, "omni-directional microphone"},
        {&KSNODETYPE_MICROPHONE_ARRAY, "microphone array"},
        {&KSNODETYPE_SPEAKER, "speaker"},
        {&KSNODETYPE_HEADPHONES, "headphones"},
        {&KSNODETYPE_DESKTOP_SPEAKER, "desktop speaker"},
        {&KSNODETYPE_ROOM_SPEAKER, "room speaker"},
        {&KSNODETYPE_COMMUNICATION_SPEAKER, "communication speaker"},
        {&KSNODETYPE_LOW_FREQUENCY_EFFECTS_SPEAKER, "low-frequency effects speaker"},
        {&KSNODETYPE_HANDSET, "handset"},
        {&KSNODETYPE_HEADSET, "headset"},
        {&KSNODETYPE_SPEAKERPHONE_NO_ECHO_REDUCTION, "speakerphone"},
        {&KSNODETYPE_ECHO_SUPPRESSING_SPEAKERPHONE, "echo-suppressing speakerphone"},
        {&KSNODETYPE_ECHO_CANCELING_SPEAKERPHONE, "echo-cancelling speakerphone"},
        {&KSNODETYPE_ANALOG_CONNECTOR, "analog connector"},
        {&KSNODETYPE_DIGITAL_AUDIO_INTERFACE, "digital audio interface"},
        {&KSNODETYPE_LINE_CONNECTOR, "line connector"},
        {&KSNODETYPE_SPDIF_INTERFACE, "S/PDIF interface"},
    };
    for (const auto& [guid, name] : kNames)
        if (IsEqualGUID(*guid, category))
            return name;
    return nullptr;
}

void PrintRange(std::ostream& out, const std::vector<BYTE>& range)
{
    if (range.size() < sizeof(KSDATARANGE_AUDIO)) {
        out << "      range (" << range.size() << " bytes)\n";
        return;
    }
    const auto* audio = reinterpret_cast<const KSDATARANGE_AUDIO*>(range.data());
    const char* kind = IsEqualGUID(audio->DataRange.SubFormat, KSDATAFORMAT_SUBTYPE_PCM) ? "pcm" : "other";
    out << "      " << kind << " up to " << audio->MaximumChannels << " ch, " << audio->MinimumBitsPerSample << ".."
        << audio->MaximumBitsPerSample << " bits, " << audio->MinimumSampleFrequency << ".."
        << audio->MaximumSampleFrequency << " Hz\n";
}

// What the PC's installer put into the system folder: the driver's room
// filter data (sim/filterdata), from the tree's resources.
constexpr char kFilterDataFile[] = "Kestflt.dll";

bool InstallSystemFiles(const std::filesystem::path& root, std::string* error)
{
    const std::filesystem::path source = std::filesystem::path(KX_RESOURCES_DIR) / kFilterDataFile;
    if (!std::filesystem::exists(source))
        return true;  // the driver runs without its rooms
    std::error_code code;
    std::filesystem::create_directories(root / "System32", code);
    if (!code)
        std::filesystem::copy_file(source, root / "System32" / kFilterDataFile,
                                   std::filesystem::copy_options::overwrite_existing, code);
    if (code) {
        *error = "cannot install " + source.string() + " into " + (root / "System32").string() + ": " +
                 code.message();
        return false;
    }
    return true;
}

}  // namespace

SimulatedPc::~SimulatedPc()
{
    std::string ignored;
    Shutdown(&ignored);
}

bool BootSimulatedState(const std::string& stateFolder, std::string* error)
{
    NtSimReset();
    kx::nt::PnpReset();
    kx::nt::DeviceInterfaceReset();
    kx::nt::RegistryReset();
    if (stateFolder.empty())
        return true;
    std::error_code code;
    std::filesystem::create_directories(std::filesystem::path(stateFolder) / "root", code);
    if (code) {
        *error = "cannot create state folder " + stateFolder + ": " + code.message();
        return false;
    }
    kx::nt::SetSystemRoot((std::filesystem::path(stateFolder) / "root").string());
    if (!InstallSystemFiles(std::filesystem::path(stateFolder) / "root", error))
        return false;
    NTSTATUS status = kx::nt::RegistryAttachFile((std::filesystem::path(stateFolder) / "hive").string());
    if (!NT_SUCCESS(status)) {
        *error = "registry hive in " + stateFolder + " is unreadable (" + Status(status) + ")";
        return false;
    }
    return true;
}

bool SimulatedPc::Boot(const std::string& stateFolder, std::string* error)
{
    return BootSimulatedState(stateFolder, error);
}

bool SimulatedPc::Attach(const std::string& name, std::string* error, const double* ppm)
{
    HeadsetOverrides overrides;
    if (ppm)
        overrides.ppm = *ppm;
    return Attach(name, error, overrides);
}

bool SimulatedPc::Attach(const std::string& name, std::string* error, const HeadsetOverrides& overrides)
{
    m_headset = MakeHeadset(name, error, overrides);
    if (!m_headset)
        return false;
    m_bus = std::make_unique<kxusb::VirtualUsbBus>();
    NTSTATUS status = m_bus->Initialize();
    if (NT_SUCCESS(status))
        status = m_bus->Connect(m_headset.get(), &m_port);
    if (!NT_SUCCESS(status)) {
        *error = "cannot attach the headset to the bus (" + Status(status) + ")";
        return false;
    }
    return true;
}

double SimulatedPc::RenderRateHz() const
{
    if (!m_port)
        return 0;
    IAudioHal* hal = GetDeviceRecord(IoGetAttachedDevice(m_port->PhysicalDeviceObject()))->adapter;
    if (!hal)
        return 0;
    for (ULONG i = 0; i < hal->GetStreamCount(); ++i) {
        IStreamEngine* stream = nullptr;
        if (!NT_SUCCESS(hal->GetStream(i, &stream)) || stream->GetDirection() != StreamRender)
            continue;
        // The driver's class 1.0 function makes its render streams as
        // CUSBStream10Render (CStreamingFunction10).
        return static_cast<double>(static_cast<CUSBStream10Render*>(stream)->GetEffectiveRateMilliHz()) / 1000.0;
    }
    return 0;
}

UsbStreamCounters SimulatedPc::StreamCounters(ULONG direction) const
{
    UsbStreamCounters counters = {};
    if (!m_port)
        return counters;
    IAudioHal* hal = GetDeviceRecord(IoGetAttachedDevice(m_port->PhysicalDeviceObject()))->adapter;
    if (!hal)
        return counters;
    for (ULONG i = 0; i < hal->GetStreamCount(); ++i) {
        IStreamEngine* stream = nullptr;
        if (NT_SUCCESS(hal->GetStream(i, &stream)) && stream->GetDirection() == direction)
            // Every stream of both class versions is a CUSBStream.
            return static_cast<CUSBStream*>(stream)->GetCounters();
    }
    return counters;
}

UCHAR SimulatedPc::PlaybackInterface() const { return m_headset ? StreamingInterfaceOf(*m_headset, false) : 0xFF; }

UCHAR SimulatedPc::CaptureInterface() const { return m_headset ? StreamingInterfaceOf(*m_headset, true) : 0xFF; }

bool SimulatedPc::SetMicrophone(const std::string& wavPath, std::string* error)
{
    const UCHAR interfaceNumber = CaptureInterface();
    if (interfaceNumber == 0xFF) {
        *error = "the headset has no microphone";
        return false;
    }
    if (!std::filesystem::exists(wavPath)) {
        *error = "no such file: " + wavPath;
        return false;
    }
    std::string why;
    if (!m_headset->SetCaptureWav(interfaceNumber, wavPath, &why)) {
        *error = "cannot use " + wavPath + " as the microphone source: " + why;
        return false;
    }
    return true;
}

bool SimulatedPc::RecordWire(const std::string& path, std::string* error)
{
    const UCHAR interfaceNumber = PlaybackInterface();
    if (interfaceNumber == 0xFF) {
        *error = "the headset has no playback interface";
        return false;
    }
    m_headset->SetRecordPath(interfaceNumber, path);
    return true;
}

bool SimulatedPc::Start(std::string* error)
{
    NTSTATUS status = kx::nt::PnpLoadDriver(DriverEntry, u"KELVANEX", &m_driver);
    if (!NT_SUCCESS(status)) {
        m_driver = nullptr;
        *error = "driver entry failed (" + Status(status) + ")";
        return false;
    }
    kx::nt::PnpDeviceDescription description;
    description.instanceId = u"USB\\VID_3A11&PID_0001\\0001";
    description.hardwareId = u"USB\\VID_3A11&PID_0001";
    description.description = u"USB headset";
    status = m_port->Plug(m_driver, description, &m_device);
    if (!NT_SUCCESS(status)) {
        *error = "the driver did not start on the headset " + StatusWithReason(Status(status));
        return false;
    }
    return true;
}

bool RemoveStartedDevice(kx::nt::PnpDevice* device, std::string* error)
{
    if (!device || kx::nt::PnpGetState(device) != kx::nt::PnpState::Started)
        return true;
    NTSTATUS status = kx::nt::PnpQueryRemove(device, false);
    if (!NT_SUCCESS(status)) {
        *error = "device removal failed (" + Status(status) + ")";
        return false;
    }
    return true;
}

bool UnloadDriver(PDRIVER_OBJECT driver, std::string* error)
{
    if (!driver)
        return true;
    NTSTATUS status = kx::nt::PnpUnloadDriver(driver);
    if (!NT_SUCCESS(status)) {
        *error = "driver unload reported leaks (" + Status(status) + ")";
        return false;
    }
    return true;
}

bool SimulatedPc::Shutdown(std::string* error)
{
    bool clean = RemoveStartedDevice(m_device, error);
    m_device = nullptr;
    clean = UnloadDriver(m_driver, error) && clean;
    m_driver = nullptr;
    m_bus.reset();
    m_headset.reset();
    return clean;
}

bool ListDevices(std::ostream& out, std::string* error)
{
    const auto filters = kx::ksclient::ListFilters();
    for (const kx::ksclient::FilterEntry& entry : filters) {
        kx::ksclient::KsFilter filter;
        NTSTATUS status = filter.Open(entry.name);
        if (!NT_SUCCESS(status)) {
            *error = "cannot open filter " + Narrow(entry.name) + " (" + Status(status) + ")";
            return false;
        }
        ULONG pins = 0;
        std::vector<GUID> nodes;
        filter.PinCount(&pins);
        filter.Nodes(&nodes);
        out << "filter " << Narrow(entry.name) << ": " << pins << " pins, " << nodes.size() << " nodes\n";
        for (ULONG id = 0; id < pins; ++id) {
            kx::ksclient::PinInfo info;
            if (!NT_SUCCESS(filter.GetPin(id, &info)))
                continue;
            out << "  pin " << id << " " << FlowName(info.dataFlow)
                << (info.communication == KSPIN_COMMUNICATION_NONE ? " bridge" : " streaming");
            if (!info.name.empty())
                out << " \"" << Narrow(info.name) << "\"";
            if (const char* category = CategoryName(info.category))
                out << " (" << category << ")";
            if (info.hasPhysicalConnection)
                out << " -> pin " << info.physicalPin << " of " << Narrow(info.physicalLink);
            out << "\n";
            for (const auto& range : info.dataRanges)
                PrintRange(out, range);
        }
        for (size_t n = 0; n < nodes.size(); ++n)
            out << "  node " << n << " " << NodeName(nodes[n]) << "\n";
        // A wave filter's endpoint information, decoded.
        CapabilityRecord record = {};
        if (NT_SUCCESS(filter.Property(KSPROPSETID_EffectControl, KSPROPERTY_EFFECT_ENDPOINT_INFO, KSPROPERTY_TYPE_GET,
                                       nullptr, 0, &record, sizeof(record))))
            out << "  endpoint " << DescribeEndpointInfo(record) << "\n";
    }
    // What the driver refused or left out, in its own words.
    for (const std::string& notice : DriverNotices())
        out << "note: " << notice << "\n";
    return true;
}

namespace {

struct ChannelInstance {
    LONG channel;
    ULONG reserved;
};

std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

bool OpenFilter(const std::string& name, kx::ksclient::KsFilter* filter, std::string* error)
{
    kx::ksclient::FilterEntry entry;
    if (!name.empty() && name[0] == '\\')
        entry.name = Wide(name);  // a symbolic link
    else if (!kx::ksclient::FindFilter(Wide(name), &entry)) {
        std::string known;
        for (const auto& f : kx::ksclient::ListFilters())
            known += (known.empty() ? "" : ", ") + Narrow(f.name);
        *error = "unknown filter '" + name + "' (published: " + known + ")";
        return false;
    }
    NTSTATUS status = filter->Open(entry.name);
    if (!NT_SUCCESS(status)) {
        *error = "cannot open filter " + name + " (" + Status(status) + ")";
        return false;
    }
    return true;
}

bool VolumeNode(const kx::ksclient::KsFilter& filter, ULONG* node, std::string* error)
{
    std::vector<GUID> nodes;
    filter.Nodes(&nodes);
    for (ULONG n = 0; n < nodes.size(); ++n) {
        if (IsEqualGUID(nodes[n], KSNODETYPE_VOLUME)) {
            *node = n;
            return true;
        }
    }
    *error = "the filter has no volume node";
    return false;
}

bool Fail(NTSTATUS status, const std::string& what, std::string* error)
{
    *error = what + " failed (" + Status(status) + ")";
    return false;
}

}  // namespace

bool GetFilterProperty(const std::string& name, const std::string& property, std::string* value, std::string* error)
{
    kx::ksclient::KsFilter filter;
    if (!OpenFilter(name, &filter, error))
        return false;
    std::ostringstream out;
    if (property == "volume") {
        ULONG node = 0;
        if (!VolumeNode(filter, &node, error))
            return false;
        ChannelInstance instance = {0, 0};
        LONG level = 0;
        NTSTATUS status = filter.Property(KSPROPSETID_Audio, KSPROPERTY_AUDIO_VOLUMELEVEL, KSPROPERTY_TYPE_GET,
                                          &instance, sizeof(instance), &level, sizeof(level), nullptr, node);
        if (!NT_SUCCESS(status))
            return Fail(status, "reading the volume", error);
        out << level / 65536.0;
    } else if (property == "current-format") {
        WAVEFORMATEXTENSIBLE format = {};
        NTSTATUS status = filter.Property(KSPROPSETID_EffectControl, KSPROPERTY_EFFECT_CURRENT_FORMAT,
                                          KSPROPERTY_TYPE_GET, nullptr, 0, &format, sizeof(format));
        if (!NT_SUCCESS(status))
            return Fail(status, "reading the current format", error);
        out << format.Format.nSamplesPerSec << "/" << format.Format.nChannels << "/" << format.Format.wBitsPerSample;
    } else if (property == "endpoint-info") {
        ULONG words[8] = {};
        NTSTATUS status = filter.Property(KSPROPSETID_EffectControl, KSPROPERTY_EFFECT_ENDPOINT_INFO,
                                          KSPROPERTY_TYPE_GET, nullptr, 0, words, sizeof(words));
        if (!NT_SUCCESS(status))
            return Fail(status, "reading the endpoint info", error);
        for (ULONG w : words) {
            char text[12];
            std::snprintf(text, sizeof(text), "%08X ", w);
            out << text;
        }
        CapabilityRecord record;
        static_assert(sizeof(record) == sizeof(words));
        std::memcpy(&record, words, sizeof(record));
        out << "(" << DescribeEndpointInfo(record) << ")";
    } else if (property == "global-reverb") {
        std::string text;
        if (!GetGlobalReverb(filter, &text, error))
            return false;
        out << text;
    } else if (IsStreamControl(property)) {
        std::string text;
        if (!GetStreamControl(filter, property, &text, error))
            return false;
        out << text;
    } else if (const EffectValueRow* row = FindEffectValue(property)) {
        return GetEffectValue(filter, *row, value, error);
    } else {
        *error = "unknown property '" + property + "' (volume, current-format, endpoint-info, global-reverb, " +
                 EffectValueNames() + ", output-level, swap-centre-lfe, swap-side-back)";
        return false;
    }
    *value = out.str();
    return true;
}

bool SetFilterProperty(const std::string& name, const std::string& property, const std::string& value,
                       std::string* error)
{
    kx::ksclient::KsFilter filter;
    if (!OpenFilter(name, &filter, error))
        return false;
    if (property == "volume") {
        double db = 0;
        if (!ParseNumber(value, -32768, 32767, &db)) {
            *error = "volume '" + value + "' is not a level in dB";
            return false;
        }
        ULONG node = 0;
        if (!VolumeNode(filter, &node, error))
            return false;
        LONG level = static_cast<LONG>(std::lround(db * 65536.0));
        for (LONG channel = 0;; ++channel) {
            ChannelInstance instance = {channel, 0};
            NTSTATUS status = filter.Property(KSPROPSETID_Audio, KSPROPERTY_AUDIO_VOLUMELEVEL, KSPROPERTY_TYPE_SET,
                                              &instance, sizeof(instance), &level, sizeof(level), nullptr, node);
            if (!NT_SUCCESS(status)) {
                if (channel == 0)
                    return Fail(status, "setting the volume", error);
                break;  // past the node's last channel
            }
        }
        return true;
    }
    if (property == "current-format") {
        unsigned rate = 0, channels = 0, bits = 0;
        char tail = 0;
        if (std::sscanf(value.c_str(), "%u/%u/%u%c", &rate, &channels, &bits, &tail) != 3 || channels == 0 ||
            channels > 8 || bits % 8 || bits == 0 || bits > 32) {
            *error = "format '" + value + "' is not RATE/CHANNELS/BITS";
            return false;
        }
        // The stream's own formats are made the same way (alternate
        // settings of the streaming interface).
        WAVEFORMATEXTENSIBLE format = ks::MakeWaveFormat(rate, static_cast<WORD>(channels), static_cast<WORD>(bits),
                                                         static_cast<WORD>(bits))
                                          .WaveFormatExt;
        NTSTATUS status = filter.Property(KSPROPSETID_EffectControl, KSPROPERTY_EFFECT_CURRENT_FORMAT,
                                          KSPROPERTY_TYPE_SET, nullptr, 0, &format, sizeof(format));
        if (!NT_SUCCESS(status))
            return Fail(status, "setting the current format (the device may not offer it)", error);
        return true;
    }
    if (property == "global-reverb")
        return SetGlobalReverb(filter, value, error);
    if (IsStreamControl(property))
        return SetStreamControl(filter, property, value, error);
    if (const EffectValueRow* row = FindEffectValue(property))
        return SetEffectValue(filter, *row, value, error);
    *error = property == "endpoint-info"
                 ? "endpoint-info is read only"
                 : "unknown property '" + property + "' (volume, current-format, global-reverb, " +
                       EffectValueNames() + ", output-level, swap-centre-lfe, swap-side-back)";
    return false;
}

namespace {

VOID SleepMs(ULONG ms)
{
    LARGE_INTEGER interval;
    interval.QuadPart = -static_cast<LONGLONG>(ms) * 10000;
    KeDelayExecutionThread(KernelMode, FALSE, &interval);
}

// A line on stderr with how far a pin has streamed, rewritten in place
// every quarter second of stream time by a thread of its own while the
// caller streams. Off: nothing is started or printed.
class ProgressLine {
public:
    ProgressLine(bool on, const char* verb, const kx::ksclient::KsPin& pin, SIZE_T bytes, ULONG bytesPerSecond)
        : m_verb(verb), m_pin(pin), m_seconds(bytesPerSecond ? double(bytes) / bytesPerSecond : 0),
          m_bytesPerSecond(bytesPerSecond)
    {
        KeInitializeEvent(&m_stop, NotificationEvent, FALSE);
        KeInitializeEvent(&m_done, NotificationEvent, FALSE);
        m_running = on && bytesPerSecond && NtSimStartThread("progress", Run, this);
    }
    ~ProgressLine() { Finish(); }
    void Finish()
    {
        if (!m_running)
            return;
        KeSetEvent(&m_stop, 0, FALSE);
        KeWaitForSingleObject(&m_done, Executive, KernelMode, FALSE, nullptr);
        m_running = false;
        std::fprintf(stderr, "\n");
    }

private:
    static VOID Run(PVOID context)
    {
        auto* self = static_cast<ProgressLine*>(context);
        LARGE_INTEGER period;
        period.QuadPart = -2500000;  // 250 ms
        while (KeWaitForSingleObject(&self->m_stop, Executive, KernelMode, FALSE, &period) == STATUS_TIMEOUT)
            self->Print();
        self->Print();
        KeSetEvent(&self->m_done, 0, FALSE);
    }
    void Print()
    {
        KSAUDIO_POSITION position = {};
        if (!NT_SUCCESS(m_pin.GetPosition(&position)))
            return;
        double done = double(position.PlayOffset) / m_bytesPerSecond;
        if (done > m_seconds)
            done = m_seconds;
        std::fprintf(stderr, "\r%s %7.1f / %.1f s (%3.0f%%)", m_verb, done, m_seconds,
                     m_seconds > 0 ? 100.0 * done / m_seconds : 100.0);
        std::fflush(stderr);
    }

    const char* m_verb;
    const kx::ksclient::KsPin& m_pin;
    double m_seconds;
    ULONG m_bytesPerSecond;
    KEVENT m_stop;
    KEVENT m_done;
    bool m_running = false;
};

}  // namespace

bool RenderWavFile(const std::string& filterName, const std::string& wavPath, double seconds, ULONGLONG* frames,
                   std::string* error, bool progress, const std::function<void()>& beforeClose)
{
    kx::ksclient::WavData wav;
    if (!std::filesystem::exists(wavPath)) {
        *error = "no such file: " + wavPath;
        return false;
    }
    NTSTATUS status = kx::ksclient::ReadWavFile(wavPath, &wav);
    if (!NT_SUCCESS(status)) {
        *error = "cannot read " + wavPath + " as a WAV file (" + Status(status) + ")";
        return false;
    }
    kx::ksclient::KsFilter filter;
    if (!OpenFilter(filterName, &filter, error))
        return false;
    const WAVEFORMATEX& w = wav.format.Format;
    const bool pcm = w.wFormatTag == WAVE_FORMAT_PCM ||
                     (w.wFormatTag == WAVE_FORMAT_EXTENSIBLE && IsEqualGUID(wav.format.SubFormat, KSDATAFORMAT_SUBTYPE_PCM));
    KSDATAFORMAT_WAVEFORMATEX format = {};
    format.DataFormat.FormatSize = sizeof(format);
    format.DataFormat.MajorFormat = KSDATAFORMAT_TYPE_AUDIO;
    format.DataFormat.SubFormat = KSDATAFORMAT_SUBTYPE_PCM;
    format.DataFormat.Specifier = KSDATAFORMAT_SPECIFIER_WAVEFORMATEX;
    format.DataFormat.SampleSize = w.nBlockAlign;
    format.WaveFormatExt = ks::MakeWaveFormat(w.nSamplesPerSec, w.nChannels, w.wBitsPerSample, w.wBitsPerSample)
                               .WaveFormatExt;
    kx::ksclient::KsPin pin;
    status = pcm ? filter.CreatePin(0, &format.DataFormat, &pin) : STATUS_NO_MATCH;
    if (!NT_SUCCESS(status)) {
        char text[160];
        std::snprintf(text, sizeof(text), "unsupported format: %s %u Hz, %u channels, %u bits (%s)",
                      pcm ? "PCM" : "non-PCM", static_cast<unsigned>(w.nSamplesPerSec),
                      static_cast<unsigned>(w.nChannels), static_cast<unsigned>(w.wBitsPerSample),
                      Status(status).c_str());
        *error = text;
        return false;
    }
    SIZE_T bytes = wav.samples.size() - wav.samples.size() % (w.nBlockAlign ? w.nBlockAlign : 1);
    if (seconds > 0) {
        const double wanted = seconds * w.nAvgBytesPerSec;
        if (wanted < static_cast<double>(bytes))
            bytes = static_cast<SIZE_T>(wanted) - static_cast<SIZE_T>(wanted) % w.nBlockAlign;
    }
    {
        ProgressLine line(progress, "play", pin, bytes, w.nAvgBytesPerSec);
        status = pin.Render(wav.samples.data(), bytes);
    }
    if (!NT_SUCCESS(status)) {
        *error = "streaming into the pin failed (" + Status(status) + ")";
        return false;
    }
    SleepMs(200);  // the engine's latency reaches the wire
    if (beforeClose)
        beforeClose();
    pin.Close();
    *frames = bytes / w.nBlockAlign;
    return true;
}

bool PlayWav(SimulatedPc& pc, const std::string& filterName, const std::string& wavPath, double seconds,
             PlayResult* result, std::string* error, bool progress)
{
    ULONGLONG frames = 0;
    if (!RenderWavFile(filterName, wavPath, seconds, &frames, error, progress,
                       [&] { result->feedbackRateHz = pc.RenderRateHz(); }))
        return false;
    pc.Headset()->FlushRecordings();
    const headset::SinkCounters sink = pc.Headset()->Sink(pc.PlaybackInterface());
    result->packets = sink.packets;
    result->underruns = sink.underruns;
    result->overruns = sink.overruns;
    result->discontinuities = sink.discontinuities;
    result->malformed = sink.malformedPackets;
    result->droppedPackets = pc.StreamCounters(StreamRender).droppedPackets;
    result->framesSent = frames;
    return true;
}

namespace {

std::string FormatText(const WAVEFORMATEX& w)
{
    char text[96];
    std::snprintf(text, sizeof(text), "%u Hz, %u channels, %u bits", static_cast<unsigned>(w.nSamplesPerSec),
                  static_cast<unsigned>(w.nChannels), static_cast<unsigned>(w.wBitsPerSample));
    return text;
}


// A WAV file written as the recording goes: the header first with the
// sizes patched at the end, so a long recording never sits in memory.
class WavWriter {
public:
    // `format` is followed in memory by its cbSize extra bytes.
    bool Open(const std::string& path, const WAVEFORMATEX& format)
    {
        m_file = std::fopen(path.c_str(), "wb");
        if (!m_file)
            return false;
        m_path = path;
        // Plain PCM of up to two channels is written in the plain form,
        // which every reader takes.
        WAVEFORMATEXTENSIBLE record = {};
        std::memcpy(&record, &format, format.wFormatTag == WAVE_FORMAT_EXTENSIBLE ? sizeof(record) : sizeof(format));
        if (record.Format.wFormatTag == WAVE_FORMAT_EXTENSIBLE && IsEqualGUID(record.SubFormat, KSDATAFORMAT_SUBTYPE_PCM) &&
            record.Format.nChannels <= 2 && record.Samples.wValidBitsPerSample == record.Format.wBitsPerSample) {
            record.Format.wFormatTag = WAVE_FORMAT_PCM;
            record.Format.cbSize = 0;
        }
        const ULONG formatBytes = record.Format.wFormatTag == WAVE_FORMAT_EXTENSIBLE ? 40 : 16;
        m_headerBytes = 12 + 8 + formatBytes + 8;
        std::vector<UCHAR> header(m_headerBytes);
        std::memcpy(&header[0], "RIFF", 4);
        std::memcpy(&header[8], "WAVEfmt ", 8);
        std::memcpy(&header[16], &formatBytes, 4);
        std::memcpy(&header[20], &record, formatBytes);
        std::memcpy(&header[20 + formatBytes], "data", 4);
        return std::fwrite(header.data(), 1, header.size(), m_file) == header.size();
    }
    bool Append(const BYTE* data, SIZE_T bytes)
    {
        m_dataBytes += bytes;
        return std::fwrite(data, 1, bytes, m_file) == bytes;
    }
    // Patches the sizes and closes; false (and no file) on any failure.
    bool Close(bool keep)
    {
        if (!m_file)
            return false;
        const ULONG data = static_cast<ULONG>(m_dataBytes);
        const ULONG riff = static_cast<ULONG>(m_headerBytes - 8 + m_dataBytes);
        bool good = keep && std::fseek(m_file, 4, SEEK_SET) == 0 && std::fwrite(&riff, 4, 1, m_file) == 1 &&
                    std::fseek(m_file, long(m_headerBytes - 4), SEEK_SET) == 0 &&
                    std::fwrite(&data, 4, 1, m_file) == 1;
        good = std::fclose(m_file) == 0 && good;
        m_file = nullptr;
        if (!good)
            std::remove(m_path.c_str());
        return good;
    }
    ~WavWriter() { Close(false); }

private:
    FILE* m_file = nullptr;
    std::string m_path;
    ULONG m_headerBytes = 0;
    ULONGLONG m_dataBytes = 0;
};

// RIFF sizes are 32-bit: the header and the data must fit.
constexpr ULONGLONG kMaxWavDataBytes = 0xFFFFFFFFull - 128;
}  // namespace

bool RecordWav(SimulatedPc& pc, const std::string& filterName, const std::string& micPath, const std::string& outPath,
               double seconds, RecordResult* result, std::string* error, bool progress)
{
    if (!std::filesystem::exists(micPath)) {
        *error = "no such file: " + micPath;
        return false;
    }
    kx::ksclient::WavData mic;
    NTSTATUS status = kx::ksclient::ReadWavFile(micPath, &mic);
    if (!NT_SUCCESS(status)) {
        *error = "cannot read " + micPath + " as a WAV file (" + Status(status) + ")";
        return false;
    }
    const WAVEFORMATEX& source = mic.format.Format;
    kx::ksclient::KsFilter filter;
    if (!OpenFilter(filterName, &filter, error))
        return false;
    kx::ksclient::PinInfo info;
    if (!NT_SUCCESS(filter.GetPin(0, &info)) || info.dataFlow != KSPIN_DATAFLOW_OUT ||
        info.communication == KSPIN_COMMUNICATION_NONE || info.dataRanges.empty() ||
        info.dataRanges[0].size() < sizeof(KSDATARANGE_AUDIO)) {
        *error = "filter " + filterName + " has no capture pin";
        return false;
    }
    KSDATARANGE_AUDIO range = {};
    std::memcpy(&range, info.dataRanges[0].data(), sizeof(range));
    auto unsupported = [&](NTSTATUS why) {
        char text[200];
        std::snprintf(text, sizeof(text),
                      "unsupported format: the microphone source is %s; %s captures %u..%u Hz, up to %u channels, "
                      "%u..%u bits (%s)",
                      FormatText(source).c_str(), filterName.c_str(), static_cast<unsigned>(range.MinimumSampleFrequency),
                      static_cast<unsigned>(range.MaximumSampleFrequency), static_cast<unsigned>(range.MaximumChannels),
                      static_cast<unsigned>(range.MinimumBitsPerSample), static_cast<unsigned>(range.MaximumBitsPerSample),
                      Status(why).c_str());
        *error = text;
        return false;
    };
    const bool pcm = ks::EffectiveFormatTag(source) == WAVE_FORMAT_PCM;
    if (!pcm || source.nSamplesPerSec == 0 || source.nBlockAlign == 0)
        return unsupported(STATUS_NO_MATCH);
    // The device records at the source's rate in its own channels and
    // width; the microphone plays the source at whatever rate it runs.
    const WORD bits = static_cast<WORD>(range.MaximumBitsPerSample);
    const WORD container = static_cast<WORD>((bits + 7) / 8 * 8);
    KSDATARANGE_AUDIO wanted = kx::ksclient::RangeFor(source.nSamplesPerSec, static_cast<WORD>(range.MaximumChannels), bits);
    std::vector<BYTE> intersection;
    status = filter.Intersect(0, &wanted.DataRange, &intersection);
    if (!NT_SUCCESS(status))
        return unsupported(status);
    kx::ksclient::KsPin pin;
    status = filter.CreatePin(0, reinterpret_cast<const KSDATAFORMAT*>(intersection.data()), &pin);
    if (!NT_SUCCESS(status)) {
        // A device wider than 16 bits: ask for its own container.
        KSDATAFORMAT_WAVEFORMATEX own = ks::MakeWaveFormat(source.nSamplesPerSec,
                                                           static_cast<WORD>(range.MaximumChannels), container, bits);
        status = filter.CreatePin(0, &own.DataFormat, &pin);
    }
    if (!NT_SUCCESS(status))
        return unsupported(status);
    WAVEFORMATEXTENSIBLE format = {};
    std::memcpy(&format, pin.WaveFormat(), sizeof(WAVEFORMATEX));
    if (format.Format.wFormatTag == WAVE_FORMAT_EXTENSIBLE)
        std::memcpy(&format, pin.WaveFormat(), sizeof(format));
    const WAVEFORMATEX& w = format.Format;
    if (!pc.SetMicrophone(micPath, error))
        return false;
    const double length = seconds > 0 ? seconds : double(mic.samples.size() / source.nBlockAlign) / source.nSamplesPerSec;
    const ULONGLONG frames = static_cast<ULONGLONG>(length * w.nSamplesPerSec);
    const ULONGLONG bytes = frames * w.nBlockAlign;
    if (bytes > kMaxWavDataBytes) {
        char text[120];
        std::snprintf(text, sizeof(text), "%.1f s at %s do not fit in a WAV file", length, FormatText(w).c_str());
        *error = text;
        return false;
    }
    WavWriter out;
    bool written = true;
    if (!out.Open(outPath, w)) {
        *error = "cannot write " + outPath;
        return false;
    }
    {
        // A second at a time: the pin stays in RUN between the reads, and
        // the port's buffer holds what arrives meanwhile.
        ProgressLine line(progress, "record", pin, static_cast<SIZE_T>(bytes), w.nAvgBytesPerSec);
        std::vector<BYTE> chunk(w.nAvgBytesPerSec);
        for (ULONGLONG done = 0; done < bytes && NT_SUCCESS(status) && written;) {
            const SIZE_T piece = static_cast<SIZE_T>(bytes - done < chunk.size() ? bytes - done : chunk.size());
            status = pin.Capture(chunk.data(), piece);
            written = NT_SUCCESS(status) && out.Append(chunk.data(), piece);
            done += piece;
        }
    }
    if (!NT_SUCCESS(status)) {
        out.Close(false);
        *error = "capturing from " + filterName + " failed (" + Status(status) + ")";
        return false;
    }
    if (!written || !out.Close(true)) {
        *error = "cannot write " + outPath;
        return false;
    }
    pin.Close();
    const headset::SourceCounters counters = pc.Headset()->Source(pc.CaptureInterface());
    result->format = format;
    result->frames = frames;
    result->sourcePackets = counters.packets;
    result->sourceFramesLost = counters.framesLost;
    const UsbStreamCounters stream = pc.StreamCounters(StreamCapture);
    result->emptyPackets = stream.lateEmptyPackets;
    result->transferErrors = stream.transferErrors;
    return true;
}

}  // namespace kx::sim
