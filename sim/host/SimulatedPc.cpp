/*
 * Brings up a simulated PC with one virtual USB headset, runs the driver on it and takes it down
 * again. The calls have an order: Boot resets the simulated system and loads its saved state,
 * Attach builds the headset and its bus, Start loads the driver and plugs the headset in, and
 * Shutdown undoes this in reverse. The counter readers reach through the device stack into the
 * driver's own objects. ListDevices needs no SimulatedPc; it opens the published filters as a
 * client would.
 */
#include "SimulatedPc.h"

#include "DriverNotices.h"
#include "EndpointInfoText.h"
#include "FilterAccess.h"

#include "DeviceExtension.h"
#include "KelvanexDriver.h"
#include "KernelLibWaveCyclic.h"
#include "UsbStream10Render.h"
#include "headset/Fixtures.h"
#include "ksclient/audio_client.h"
#include "nt/devif.h"
#include "nt/sim.h"
#include "nt/zw.h"
#include "portcls/pcsim.h"

#include <cstdio>
#include <filesystem>

namespace kx::sim {

namespace {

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
    // A type missing from the table is still listed, under this plain name.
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
    // ListDevices then leaves out the brackets after the pin.
    return nullptr;
}

void PrintRange(std::ostream& out, const std::vector<BYTE>& range)
{
    // A range too short for the audio layout shows only its size, since reading the audio fields
    // would run past its end. A longer one is printed from its leading part.
    if (range.size() < sizeof(KSDATARANGE_AUDIO)) {
        out << "      range (" << range.size() << " bytes)\n";
        return;
    }
    const auto* audio = reinterpret_cast<const KSDATARANGE_AUDIO*>(range.data());
    const char* kind = IsEqualGUID(audio->DataRange.SubFormat, KSDATAFORMAT_SUBTYPE_PCM) ? "pcm" : "other";
    // A stereo PCM range may print as "pcm up to 2 ch, 16..24 bits, 8000..48000 Hz".
    out << "      " << kind << " up to " << audio->MaximumChannels << " ch, " << audio->MinimumBitsPerSample << ".."
        << audio->MaximumBitsPerSample << " bits, " << audio->MinimumSampleFrequency << ".."
        << audio->MaximumSampleFrequency << " Hz\n";
}

// What the PC's installer put into the system folder: the driver's room
// filter data (sim/filterdata), from the tree's resources.
constexpr char kFilterDataFile[] = "Kestflt.dll";

// Overwrites the copy from an earlier boot, so a changed resource reaches an old state folder too.
// A missing source is no error and leaves such a copy in place.
bool InstallSystemFiles(const std::filesystem::path& root, std::string* error)
{
    const std::filesystem::path source = std::filesystem::path(KX_RESOURCES_DIR) / kFilterDataFile;
    if (!std::filesystem::exists(source))
        return true;  // the driver runs without its rooms
    std::error_code code;
    std::filesystem::create_directories(root / "System32", code);
    // Both steps share one error code: if the folder cannot be made, the copy is skipped and the
    // message below reports the cause.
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

// Covers a PC that was not shut down explicitly; after a Shutdown the pointers are null and
// nothing is left to do. A destructor cannot report failure, so the text is dropped.
SimulatedPc::~SimulatedPc()
{
    std::string ignored;
    Shutdown(&ignored);
}

// The resets take no PC as argument: they clear the simulation of the whole process, so call this
// before a headset is attached. In the state folder, root becomes the system root and hive backs
// the registry. With an empty folder name no root is set, no system file is installed and no hive
// is attached.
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
        *error = "registry hive in " + stateFolder + " is unreadable (" + StatusText(status) + ")";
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
    // Without a ppm value the override keeps its own default.
    if (ppm)
        overrides.ppm = *ppm;
    return Attach(name, error, overrides);
}

bool SimulatedPc::Attach(const std::string& name, std::string* error, const HeadsetOverrides& overrides)
{
    // MakeHeadset writes the error text itself, so a null headset needs no further message.
    m_headset = MakeHeadset(name, error, overrides);
    if (!m_headset)
        return false;
    m_bus = std::make_unique<kxusb::VirtualUsbBus>();
    NTSTATUS status = m_bus->Initialize();
    if (NT_SUCCESS(status))
        status = m_bus->Connect(m_headset.get(), &m_port);
    if (!NT_SUCCESS(status)) {
        *error = "cannot attach the headset to the bus (" + StatusText(status) + ")";
        return false;
    }
    return true;
}

// The first render stream found gives the answer, and 0 means that there is none. The driver
// counts in thousandths of a hertz: 48000125 becomes 48000.125 Hz.
double SimulatedPc::RenderRateHz() const
{
    if (!m_port)
        return 0;
    // The driver's device is attached above the bus's physical device object, so the top of the
    // stack leads to the driver's record and, once there is one, its adapter.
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

// Takes the first stream of the direction. With no headset, adapter or such stream the counters
// are all 0, so zeros alone do not tell whether a stream exists.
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

PhysRenderCounters SimulatedPc::RenderEndpointCounters(const std::string& filter) const
{
    PhysRenderCounters counters = {};
    if (!m_port)
        return counters;
    IAudioHal* hal = GetDeviceRecord(IoGetAttachedDevice(m_port->PhysicalDeviceObject()))->adapter;
    PMINIPORT miniport = nullptr;
    // Widens each char by itself, which gives the right name only for ASCII.
    const std::u16string name(filter.begin(), filter.end());
    if (!hal || !NT_SUCCESS(PcSimGetSubdeviceMiniport(hal->GetDeviceObject(), name.c_str(), &miniport)))
        return counters;
    PVOID wave = nullptr;
    if (NT_SUCCESS(miniport->QueryInterface(IID_IMiniportWaveCyclic, &wave)) && wave) {
        // QueryInterface hands back the interface pointer as void, so it is cast to that interface
        // first; a cast straight to the class could miss the offset of that base. The second cast
        // is unchecked and relies on the wave miniport being a CKernelLibWaveCyclic.
        auto* object = static_cast<CKernelLibWaveCyclic*>(static_cast<IMiniportWaveCyclic*>(wave));
        if (CPhysRender* endpoint = object->PhysicalRender())
            counters = endpoint->Counters();
        // The wave interface and the miniport each hold a reference of their own, and both are
        // given back only after the counters have been copied.
        static_cast<IMiniportWaveCyclic*>(wave)->Release();
    }
    miniport->Release();
    return counters;
}

// 0xFF stands for no such interface and is also the answer before Attach. SetMicrophone and
// RecordWire test for it before they use m_headset, so one check covers both cases.
UCHAR SimulatedPc::PlaybackInterface() const { return m_headset ? StreamingInterfaceOf(*m_headset, false) : 0xFF; }

UCHAR SimulatedPc::CaptureInterface() const { return m_headset ? StreamingInterfaceOf(*m_headset, true) : 0xFF; }

bool SimulatedPc::SetMicrophone(const std::string& wavPath, std::string* error)
{
    const UCHAR interfaceNumber = CaptureInterface();
    if (interfaceNumber == 0xFF) {
        *error = "the headset has no microphone";
        return false;
    }
    // Tested first so that a wrong path gets a message of its own; whether the content can be used
    // is for SetCaptureWav to say.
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

// Success means that the path was handed to the headset; the file itself is not tested here.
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

// Needs a successful Attach, which sets m_port. The driver is loaded first because Plug takes the
// driver object. If the plug fails, the driver stays loaded until Shutdown.
bool SimulatedPc::Start(std::string* error)
{
    NTSTATUS status = kx::nt::PnpLoadDriver(DriverEntry, u"KELVANEX", &m_driver);
    if (!NT_SUCCESS(status)) {
        // Keeps Shutdown from unloading a driver whose entry failed.
        m_driver = nullptr;
        *error = "driver entry failed (" + StatusText(status) + ")";
        return false;
    }
    kx::nt::PnpDeviceDescription description;
    description.instanceId = u"USB\\VID_3A11&PID_0001\\0001";
    description.hardwareId = u"USB\\VID_3A11&PID_0001";
    description.description = u"USB headset";
    status = m_port->Plug(m_driver, description, &m_device);
    if (!NT_SUCCESS(status)) {
        *error = "the driver did not start on the headset " + StatusWithReason(StatusText(status));
        return false;
    }
    return true;
}

// A device that is missing or not started counts as removed, which lets Shutdown run after a
// failed or skipped Start.
bool RemoveStartedDevice(kx::nt::PnpDevice* device, std::string* error)
{
    if (!device || kx::nt::PnpGetState(device) != kx::nt::PnpState::Started)
        return true;
    NTSTATUS status = kx::nt::PnpQueryRemove(device, false);
    if (!NT_SUCCESS(status)) {
        *error = "device removal failed (" + StatusText(status) + ")";
        return false;
    }
    return true;
}

// Comes after the removal of the driver's device. A null driver, as after a failed load, counts as
// success.
bool UnloadDriver(PDRIVER_OBJECT driver, std::string* error)
{
    if (!driver)
        return true;
    NTSTATUS status = kx::nt::PnpUnloadDriver(driver);
    if (!NT_SUCCESS(status)) {
        *error = "driver unload reported leaks (" + StatusText(status) + ")";
        return false;
    }
    return true;
}

// Each step runs even if an earlier one failed, and the pointers are cleared either way, so a
// second call finds nothing to do and returns true. If both removal and unload fail, error holds
// the text of the unload.
bool SimulatedPc::Shutdown(std::string* error)
{
    bool clean = RemoveStartedDevice(m_device, error);
    m_device = nullptr;
    // The call must stand left of the &&: with clean first, a failed removal would skip the
    // unload.
    clean = UnloadDriver(m_driver, error) && clean;
    m_driver = nullptr;
    // The bus goes before the headset, because Attach connected it to a plain pointer to the
    // headset.
    m_bus.reset();
    m_headset.reset();
    return clean;
}

// Prints as it goes. The first filter that cannot be opened ends the listing with false, and what
// was printed before it stays in out.
bool ListDevices(std::ostream& out, std::string* error)
{
    const auto filters = kx::ksclient::ListFilters();
    for (const kx::ksclient::FilterEntry& entry : filters) {
        kx::ksclient::KsFilter filter;
        NTSTATUS status = filter.Open(entry.name);
        if (!NT_SUCCESS(status)) {
            *error = "cannot open filter " + NarrowText(entry.name) + " (" + StatusText(status) + ")";
            return false;
        }
        ULONG pins = 0;
        std::vector<GUID> nodes;
        filter.PinCount(&pins);
        filter.Nodes(&nodes);
        out << "filter " << NarrowText(entry.name) << ": " << pins << " pins, " << nodes.size() << " nodes\n";
        for (ULONG id = 0; id < pins; ++id) {
            kx::ksclient::PinInfo info;
            // An unreadable pin is skipped while the ids go on: pins 0, 1 and 3 in the output mean
            // that pin 2 could not be read.
            if (!NT_SUCCESS(filter.GetPin(id, &info)))
                continue;
            // KSPIN_COMMUNICATION_NONE marks a pin that no client can open, such as one wired to a
            // jack or to another filter.
            out << "  pin " << id << " " << FlowName(info.dataFlow)
                << (info.communication == KSPIN_COMMUNICATION_NONE ? " bridge" : " streaming");
            if (!info.name.empty())
                out << " \"" << NarrowText(info.name) << "\"";
            if (const char* category = CategoryName(info.category))
                out << " (" << category << ")";
            if (info.hasPhysicalConnection)
                out << " -> pin " << info.physicalPin << " of " << NarrowText(info.physicalLink);
            out << "\n";
            for (const auto& range : info.dataRanges)
                PrintRange(out, range);
        }
        for (size_t n = 0; n < nodes.size(); ++n)
            out << "  node " << n << " " << NodeName(nodes[n]) << "\n";
        // A wave filter's endpoint information, decoded.
        CapabilityRecord record = {};
        // The query doubles as the test: a filter that refuses the property gets no endpoint line,
        // and the listing goes on.
        if (NT_SUCCESS(filter.Property(KSPROPSETID_EffectControl, KSPROPERTY_EFFECT_ENDPOINT_INFO, KSPROPERTY_TYPE_GET,
                                       nullptr, 0, &record, sizeof(record))))
            out << "  endpoint " << DescribeEndpointInfo(record) << "\n";
    }
    // What the driver refused or left out, in its own words.
    for (const std::string& notice : DriverNotices())
        out << "note: " << notice << "\n";
    return true;
}

}  // namespace kx::sim
