#include "SimulatedPc.h"

#include "KelvanexDriver.h"
#include "headset/Fixtures.h"
#include "ksclient/audio_client.h"
#include "nt/devif.h"
#include "nt/sim.h"
#include "nt/zw.h"

#include <cstdio>
#include <filesystem>
#include <map>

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
        {&KSNODETYPE_ADC, "adc"},       {&KSNODETYPE_MUTE, "mute"},
    };
    for (const auto& [guid, name] : kNames)
        if (IsEqualGUID(*guid, type))
            return name;
    return "node";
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

}  // namespace

SimulatedPc::~SimulatedPc()
{
    std::string ignored;
    Shutdown(&ignored);
}

bool SimulatedPc::Boot(const std::string& stateFolder, std::string* error)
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
    NTSTATUS status = kx::nt::RegistryAttachFile((std::filesystem::path(stateFolder) / "hive").string());
    if (!NT_SUCCESS(status)) {
        *error = "registry hive in " + stateFolder + " is unreadable (" + Status(status) + ")";
        return false;
    }
    return true;
}

bool SimulatedPc::Attach(const std::string& name, std::string* error)
{
    for (headset::Fixture& fixture : headset::AllFixtures()) {
        if (fixture.name == name) {
            m_headset = std::make_unique<headset::Headset>(fixture.descriptors, fixture.settings);
            break;
        }
    }
    if (!m_headset) {
        if (!std::filesystem::exists(name)) {
            std::string known;
            for (const headset::Fixture& fixture : headset::AllFixtures())
                known += (known.empty() ? "" : ", ") + fixture.name;
            *error = "unknown headset '" + name + "' (known: " + known + ", or a descriptor file)";
            return false;
        }
        m_headset = headset::Headset::FromFiles(name, "", error);
        if (!m_headset)
            return false;
    }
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
        *error = "the driver did not start on the headset (" + Status(status) + ")";
        return false;
    }
    return true;
}

bool SimulatedPc::Shutdown(std::string* error)
{
    bool clean = true;
    if (m_device && kx::nt::PnpGetState(m_device) == kx::nt::PnpState::Started) {
        NTSTATUS status = kx::nt::PnpQueryRemove(m_device, false);
        if (!NT_SUCCESS(status)) {
            *error = "device removal failed (" + Status(status) + ")";
            clean = false;
        }
    }
    m_device = nullptr;
    if (m_driver) {
        NTSTATUS status = kx::nt::PnpUnloadDriver(m_driver);
        if (!NT_SUCCESS(status)) {
            *error = "driver unload reported leaks (" + Status(status) + ")";
            clean = false;
        }
        m_driver = nullptr;
    }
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
            if (info.hasPhysicalConnection)
                out << " -> pin " << info.physicalPin << " of " << Narrow(info.physicalLink);
            out << "\n";
            for (const auto& range : info.dataRanges)
                PrintRange(out, range);
        }
        for (size_t n = 0; n < nodes.size(); ++n)
            out << "  node " << n << " " << NodeName(nodes[n]) << "\n";
    }
    return true;
}

}  // namespace kx::sim
