#include "headset/Headset.h"

#include "headset/Fixtures.h"
#include "usb/usbaudio.h"

#include <algorithm>
#include <cstring>

namespace headset {

namespace {

using namespace kxusb;

constexpr size_t kMaxQueuedMessages = 32;

ULONG Answer(UCHAR* data, USHORT wLength, const std::vector<UCHAR>& bytes, ULONG* transferred)
{
    ULONG n = std::min<ULONG>(wLength, ULONG(bytes.size()));
    if (n)
        std::memcpy(data, bytes.data(), n);
    *transferred = n;
    return n;
}

}  // namespace

Headset::Headset(DescriptorSet descriptors, HeadsetSettings settings)
    : m_descriptors(std::move(descriptors)), m_settings(std::move(settings))
{
    m_model = BuildDeviceModel(m_descriptors);
    m_controls.Build(m_model, m_settings);
    m_controlGeneration = m_controls.Generation();
    for (const InterfaceInfo& itf : m_model.interfaces) {
        m_alternates[itf.number] = 0;
        if (!m_model.InAudioFunction(itf.number))
            continue;
        bool streaming = false, playback = true;
        UCHAR data = 0, feedback = 0;
        for (const AltSettingInfo& alt : itf.alternates) {
            const EndpointInfo* e = alt.DataEndpoint();
            if (alt.interfaceClass != USB_DEVICE_CLASS_AUDIO || alt.interfaceSubClass != uac::SUBCLASS_AUDIOSTREAMING ||
                e == nullptr)
                continue;
            streaming = true;
            playback = !e->IsIn();
            data = e->address;
            if (const EndpointInfo* f = alt.FeedbackEndpoint())
                feedback = f->address;
        }
        if (!streaming)
            continue;
        auto s = std::make_unique<Stream>();
        s->interfaceNumber = itf.number;
        s->playback = playback;
        s->dataEndpoint = data;
        s->feedbackEndpoint = feedback;
        m_streams.push_back(std::move(s));
    }
    for (const OutputTypes& t : m_settings.outputTypes)
        if (!t.types.empty())
            m_outputType[t.terminal] = t.types[0];
}

Headset::~Headset() = default;

std::unique_ptr<Headset> Headset::FromFiles(const std::string& blobPath, const std::string& modelPath,
                                            std::string* error)
{
    DescriptorSet set;
    if (!LoadBlobFile(blobPath, &set, error))
        return nullptr;
    HeadsetSettings settings;
    if (!modelPath.empty() && !LoadSettingsFile(modelPath, &settings, error))
        return nullptr;
    return std::make_unique<Headset>(std::move(set), std::move(settings));
}

void Headset::Connected(IUsbHostPort* host) { m_host = host; }

void Headset::RingHost()
{
    // Called without m_lock: the host takes its own lock and may call back.
    if (IUsbHostPort* host = m_host.load())
        host->InterruptDataReady();
}

bool Headset::InterruptDataReady(UCHAR endpoint) const
{
    std::lock_guard guard(m_lock);
    if (endpoint != 0 && endpoint == m_model.statusEndpoint)
        return !m_status.empty();
    if (endpoint != 0 && endpoint == m_model.hidEndpoint)
        return !m_reports.empty();
    return false;
}

UsbSpeed Headset::Speed() const { return m_settings.highSpeed ? UsbSpeed::High : UsbSpeed::Full; }

ULONG Headset::TicksPerSecond() const { return m_settings.highSpeed ? 8000 : 1000; }

Headset::Stream* Headset::StreamOfInterface(UCHAR number)
{
    for (auto& s : m_streams)
        if (s->interfaceNumber == number)
            return s.get();
    return nullptr;
}

const Headset::Stream* Headset::StreamOfInterface(UCHAR number) const
{
    return const_cast<Headset*>(this)->StreamOfInterface(number);
}

Headset::Stream* Headset::StreamOfEndpoint(UCHAR address)
{
    for (auto& s : m_streams)
        if (s->alternate != 0 && (s->dataEndpoint == address || s->feedbackEndpoint == address))
            return s.get();
    return nullptr;
}

ULONG Headset::RateOf(const Stream& s) const
{
    const InterfaceInfo* itf = m_model.FindInterface(s.interfaceNumber);
    const AltSettingInfo* alt = itf ? itf->Find(s.alternate ? s.alternate : 1) : nullptr;
    if (m_model.audioVersion == 0x0200) {
        // The clock of the terminal this interface links to, else the first clock.
        UCHAR clock = 0;
        if (alt)
            if (const UnitInfo* t = m_model.FindUnit(alt->terminalLink))
                clock = t->clock;
        for (const Control& c : m_controls.Controls())
            if (c.wValue == (uac::CS_SAM_FREQ << 8) && !c.endpoint && (clock == 0 || c.entity == clock) &&
                !c.discrete.empty())
                return ULONG(c.cur);
        return 48000;
    }
    if (const Control* c = m_controls.Find(s.dataEndpoint, uac::EP_SAMPLING_FREQ << 8, true))
        return ULONG(c->cur);
    if (alt && !alt->format.rates.empty())
        return alt->format.rates[0];
    return 48000;
}

void Headset::StartStream(Stream& s)
{
    const InterfaceInfo* itf = m_model.FindInterface(s.interfaceNumber);
    const AltSettingInfo* alt = itf ? itf->Find(s.alternate) : nullptr;
    const EndpointInfo* e = alt ? alt->DataEndpoint() : nullptr;
    if (alt == nullptr || e == nullptr || !alt->hasFormat) {
        s.sink.Stop();
        s.source.Stop();
        return;
    }
    s.dataEndpoint = e->address;
    const EndpointInfo* f = alt->FeedbackEndpoint();
    s.feedbackEndpoint = f ? f->address : 0;
    PcmFormat format;
    format.rate = RateOf(s);
    format.channels = alt->format.channels;
    format.bytesPerSample = alt->format.subslot;
    format.validBits = alt->format.bits;
    // An adaptive endpoint locks its clock to the data; only asynchronous
    // ones run free.
    double ppm = e->IsAdaptive() ? 0.0 : m_settings.ppm;
    ULONG ticksPerPacket = 1;
    if (m_settings.highSpeed && e->interval >= 1 && e->interval <= 4)
        ticksPerPacket = 1u << (e->interval - 1);
    if (s.playback)
        s.sink.Start(format, ppm, m_settings.fifoMs, TicksPerSecond(), ticksPerPacket, e->maxPacket);
    else
        s.source.Start(format, ppm, TicksPerSecond(), e->maxPacket);
    ApplyCaptureLevels();
}

void Headset::ApplyCaptureLevels()
{
    for (auto& s : m_streams) {
        if (s->playback)
            continue;
        const ULONG channels = s->source.Format().channels;
        const StreamLevel level = ReadStreamLevel(m_model, m_controls, s->interfaceNumber, true, channels);
        std::vector<double> gain(channels);
        for (ULONG c = 0; c < channels; ++c)
            gain[c] = level.LinearGain(c);
        s->source.SetGain(std::move(gain));
    }
}

void Headset::RestartRunningStreams()
{
    for (auto& s : m_streams) {
        if (s->alternate == 0)
            continue;
        ULONG rate = RateOf(*s);
        // A new level alone does not restart a stream: the converter takes it on the fly.
        bool changed = s->playback ? s->sink.Format().rate != rate : s->source.Format().rate != rate;
        if (changed)
            StartStream(*s);
    }
}

bool Headset::SetConfiguration(UCHAR value)
{
    std::lock_guard guard(m_lock);
    if (value != 0 && value != m_model.configurationValue)
        return false;
    m_configuration = value;
    for (auto& [number, alt] : m_alternates)
        alt = 0;
    for (auto& s : m_streams) {
        s->alternate = 0;
        s->sink.Stop();
        s->source.Stop();
    }
    return true;
}

bool Headset::SetInterface(UCHAR interfaceNumber, UCHAR alternate)
{
    std::lock_guard guard(m_lock);
    const InterfaceInfo* itf = m_model.FindInterface(interfaceNumber);
    if (m_configuration == 0 || itf == nullptr || itf->Find(alternate) == nullptr)
        return false;
    m_alternates[interfaceNumber] = alternate;
    if (Stream* s = StreamOfInterface(interfaceNumber)) {
        s->alternate = alternate;
        if (alternate == 0) {
            s->sink.Stop();
            s->source.Stop();
        } else {
            StartStream(*s);
        }
    }
    return true;
}

void Headset::StartOfFrame(ULONG, ULONG)
{
    std::lock_guard guard(m_lock);
    ++m_tick;
    if (m_suspended)
        return;
    for (auto& s : m_streams) {
        s->sink.Tick();
        s->source.Tick();
    }
}

void Headset::IsochronousOut(UCHAR endpoint, const UCHAR* data, ULONG length)
{
    std::lock_guard guard(m_lock);
    Stream* s = StreamOfEndpoint(endpoint);
    if (s != nullptr && !m_suspended && s->playback && endpoint == s->dataEndpoint)
        s->sink.Packet(data, length, m_tick);
}

ULONG Headset::IsochronousIn(UCHAR endpoint, UCHAR* data, ULONG capacity)
{
    std::lock_guard guard(m_lock);
    Stream* s = StreamOfEndpoint(endpoint);
    if (s == nullptr || m_suspended)
        return 0;
    if (endpoint == s->feedbackEndpoint && s->playback)
        return s->sink.Feedback(data, capacity, m_settings.highSpeed);
    if (endpoint == s->dataEndpoint && !s->playback)
        return s->source.Packet(data, capacity);
    return 0;
}

bool Headset::InterruptIn(UCHAR endpoint, UCHAR* data, ULONG capacity, ULONG* length)
{
    std::lock_guard guard(m_lock);
    *length = 0;
    std::deque<std::vector<UCHAR>>* queue = nullptr;
    if (endpoint == m_model.statusEndpoint && endpoint != 0)
        queue = &m_status;
    if (queue != nullptr) {
        if (queue->empty())
            return false;
        const std::vector<UCHAR>& m = queue->front();
        *length = std::min<ULONG>(capacity, ULONG(m.size()));
        std::memcpy(data, m.data(), *length);
        queue->pop_front();
        ++m_statusSent;
        return true;
    }
    if (endpoint == m_model.hidEndpoint && endpoint != 0) {
        if (m_reports.empty() || capacity < 1)
            return false;
        data[0] = m_reports.front();
        m_reports.pop_front();
        *length = 1;
        return true;
    }
    return false;
}

bool Headset::EndpointHalted(UCHAR endpoint) const
{
    std::lock_guard guard(m_lock);
    return std::find(m_halted.begin(), m_halted.end(), endpoint) != m_halted.end();
}

void Headset::ClearHalt(UCHAR endpoint)
{
    std::lock_guard guard(m_lock);
    m_halted.erase(std::remove(m_halted.begin(), m_halted.end(), endpoint), m_halted.end());
}

void Headset::StallEndpoint(UCHAR address)
{
    std::lock_guard guard(m_lock);
    if (std::find(m_halted.begin(), m_halted.end(), address) == m_halted.end())
        m_halted.push_back(address);
}

void Headset::BusReset()
{
    {
        std::lock_guard guard(m_lock);
        m_halted.clear();
        m_status.clear();
        m_reports.clear();
        m_suspended = false;
    }
    SetConfiguration(0);
}

void Headset::Suspend(bool suspended)
{
    std::lock_guard guard(m_lock);
    m_suspended = suspended;
}

bool Headset::Suspended() const
{
    std::lock_guard guard(m_lock);
    return m_suspended;
}

bool Headset::ControlTransfer(const UsbSetupPacket& setup, UCHAR* data, ULONG* transferred)
{
    std::lock_guard guard(m_lock);
    *transferred = 0;
    if (m_suspended)
        return false;
    switch (setup.bmRequestType & USB_REQUEST_TYPE_MASK) {
    case USB_REQUEST_TYPE_STANDARD:
        return StandardRequest(setup, data, transferred);
    case USB_REQUEST_TYPE_CLASS: {
        if ((setup.bmRequestType & USB_REQUEST_RECIPIENT_MASK) == USB_REQUEST_RECIPIENT_INTERFACE &&
            (setup.wIndex & 0xFF) == m_model.hidInterface)
            return HidRequest(setup, data, transferred);
        bool ok = m_controls.Request(setup, data, transferred);
        if (ok && m_controls.Generation() != m_controlGeneration) {
            m_controlGeneration = m_controls.Generation();
            RestartRunningStreams();
            ApplyCaptureLevels();
        }
        return ok;
    }
    case USB_REQUEST_TYPE_VENDOR:
        return VendorRequest(setup, data, transferred);
    default:
        return false;
    }
}

bool Headset::StandardRequest(const UsbSetupPacket& setup, UCHAR* data, ULONG* transferred)
{
    UCHAR recipient = setup.bmRequestType & USB_REQUEST_RECIPIENT_MASK;
    bool in = (setup.bmRequestType & USB_REQUEST_DIRECTION_IN) != 0;
    switch (setup.bRequest) {
    case USB_REQUEST_GET_DESCRIPTOR: {
        if (!in)
            return false;
        UCHAR type = UCHAR(setup.wValue >> 8), index = UCHAR(setup.wValue);
        if (recipient == USB_REQUEST_RECIPIENT_INTERFACE) {
            if (type != USB_HID_REPORT_DESCRIPTOR_TYPE || (setup.wIndex & 0xFF) != m_model.hidInterface)
                return false;
            Answer(data, setup.wLength, ButtonReportDescriptor(), transferred);
            return true;
        }
        if (type == USB_DEVICE_DESCRIPTOR_TYPE) {
            Answer(data, setup.wLength, m_descriptors.device, transferred);
        } else if (type == USB_CONFIGURATION_DESCRIPTOR_TYPE && index == 0) {
            Answer(data, setup.wLength, m_descriptors.configuration, transferred);
        } else if (type == USB_STRING_DESCRIPTOR_TYPE) {
            std::vector<UCHAR> s = m_descriptors.StringDescriptor(index);
            if (s.empty())
                return false;
            Answer(data, setup.wLength, s, transferred);
        } else {
            return false;
        }
        return true;
    }
    case USB_REQUEST_GET_STATUS:
        Answer(data, setup.wLength, {0, 0}, transferred);
        return in;
    case USB_REQUEST_GET_CONFIGURATION:
        Answer(data, setup.wLength, {m_configuration}, transferred);
        return in;
    case USB_REQUEST_GET_INTERFACE: {
        auto it = m_alternates.find(UCHAR(setup.wIndex));
        if (it == m_alternates.end())
            return false;
        Answer(data, setup.wLength, {it->second}, transferred);
        return in;
    }
    case USB_REQUEST_CLEAR_FEATURE:
        if (recipient == USB_REQUEST_RECIPIENT_ENDPOINT && setup.wValue == 0) {
            UCHAR ep = UCHAR(setup.wIndex);
            m_halted.erase(std::remove(m_halted.begin(), m_halted.end(), ep), m_halted.end());
        }
        return true;
    case USB_REQUEST_SET_FEATURE:
        return true;
    default:
        return false;
    }
}

bool Headset::HidRequest(const UsbSetupPacket& setup, UCHAR* data, ULONG* transferred)
{
    constexpr UCHAR kGetReport = 0x01, kSetIdle = 0x0A;
    if (setup.bRequest == kSetIdle)
        return true;
    if (setup.bRequest == kGetReport && (setup.bmRequestType & USB_REQUEST_DIRECTION_IN)) {
        Answer(data, setup.wLength, {m_lastReport}, transferred);
        return true;
    }
    return false;
}

std::vector<const JackSetting*> Headset::JacksOf(UCHAR terminal) const
{
    std::vector<const JackSetting*> jacks;
    auto type = m_outputType.find(terminal);
    for (const JackSetting& j : m_settings.jacks)
        if (j.terminal == terminal &&
            (j.outputType == 0 || type == m_outputType.end() || j.outputType == type->second))
            jacks.push_back(&j);
    return jacks;
}

ULONG Headset::JackMask(UCHAR terminal) const
{
    ULONG mask = 0;
    for (const JackSetting* j : JacksOf(terminal))
        if (j->plugged)
            mask |= j->channelMapping;
    return mask;
}

bool Headset::VendorRequest(const UsbSetupPacket& setup, UCHAR* data, ULONG* transferred)
{
    if ((setup.bmRequestType & USB_REQUEST_RECIPIENT_MASK) != USB_REQUEST_RECIPIENT_INTERFACE ||
        (setup.wIndex & 0xFF) != m_model.controlInterface)
        return false;
    UCHAR terminal = UCHAR(setup.wIndex >> 8);
    const UnitInfo* unit = m_model.FindUnit(terminal);
    if (unit == nullptr || (unit->subtype != uac::AC_INPUT_TERMINAL && unit->subtype != uac::AC_OUTPUT_TERMINAL))
        return false;
    bool in = (setup.bmRequestType & USB_REQUEST_DIRECTION_IN) != 0;
    ByteWriter w;
    if (setup.bRequest == kVendorGet && setup.wValue == kJackBlock && in) {
        auto jacks = JacksOf(terminal);
        if (jacks.empty())
            return false;
        w.U8(ULONG(jacks.size()));
        for (const JackSetting* j : jacks)
            w.U32(j->channelMapping).U32(j->configuration);
    } else if (setup.bRequest == kVendorGet && setup.wValue == kJackPresence && in) {
        auto jacks = JacksOf(terminal);
        if (jacks.empty())
            return false;
        w.U8(ULONG(jacks.size())).U32(JackMask(terminal)).U8(0);
    } else if (setup.bRequest == kVendorGetOutputTypes && setup.wValue == kOutputType && in) {
        auto it = m_outputType.find(terminal);
        if (it == m_outputType.end())
            return false;
        for (const OutputTypes& t : m_settings.outputTypes)
            if (t.terminal == terminal) {
                w.U16(ULONG(t.types.size()));
                for (USHORT type : t.types) {
                    ULONG mask = 0;
                    for (const JackSetting& j : m_settings.jacks)
                        if (j.terminal == terminal && j.outputType == type)
                            mask |= j.channelMapping;
                    w.U16(type).U32(mask);
                }
                break;
            }
    } else if (setup.bRequest == kVendorGet && setup.wValue == kOutputType) {
        auto it = m_outputType.find(terminal);
        USHORT current = it != m_outputType.end() ? it->second : unit->terminalType;
        if (in) {
            w.U16(current);
        } else {
            if (setup.wLength < 2 || it == m_outputType.end())
                return false;
            USHORT wanted = USHORT(data[0] | data[1] << 8);
            for (const OutputTypes& t : m_settings.outputTypes)
                if (t.terminal == terminal && std::find(t.types.begin(), t.types.end(), wanted) != t.types.end()) {
                    it->second = wanted;
                    return true;
                }
            return false;
        }
    } else {
        return false;
    }
    Answer(data, setup.wLength, w.Bytes(), transferred);
    return true;
}

void Headset::RaiseStatus(UCHAR entity, UCHAR selector)
{
    if (m_model.statusEndpoint == 0 || m_status.size() >= kMaxQueuedMessages)
        return;
    if (m_model.audioVersion == 0x0200) {
        // bInfo: class-specific, interface; bAttribute CUR; wValue; wIndex.
        m_status.push_back({0x00, uac::CUR, 0x00, selector, m_model.controlInterface, entity});
    } else {
        m_status.push_back({UCHAR(uac::STATUS_INTERRUPT_PENDING | uac::STATUS_ORIGINATOR_AC), entity});
    }
}

bool Headset::SetJackPlugged(size_t jackIndex, bool plugged)
{
    {
        std::lock_guard guard(m_lock);
        if (jackIndex >= m_settings.jacks.size())
            return false;
        JackSetting& j = m_settings.jacks[jackIndex];
        if (j.plugged == plugged)
            return true;
        j.plugged = plugged;
        RaiseStatus(j.terminal, uac::TE_CONNECTOR);
    }
    RingHost();
    return true;
}

bool Headset::SwitchOutputType(UCHAR terminal, USHORT terminalType)
{
    bool found = false;
    {
        std::lock_guard guard(m_lock);
        auto it = m_outputType.find(terminal);
        if (it == m_outputType.end())
            return false;
        for (const OutputTypes& t : m_settings.outputTypes)
            if (t.terminal == terminal && std::find(t.types.begin(), t.types.end(), terminalType) != t.types.end()) {
                if (it->second != terminalType) {
                    it->second = terminalType;
                    RaiseStatus(terminal, uac::TE_CONNECTOR);
                }
                found = true;
            }
    }
    if (found)
        RingHost();
    return found;
}

USHORT Headset::CurrentOutputType(UCHAR terminal) const
{
    std::lock_guard guard(m_lock);
    auto it = m_outputType.find(terminal);
    if (it != m_outputType.end())
        return it->second;
    const UnitInfo* u = m_model.FindUnit(terminal);
    return u ? u->terminalType : 0;
}

ULONG Headset::StatusMessagesSent() const
{
    std::lock_guard guard(m_lock);
    return m_statusSent;
}

void Headset::PressButton(HidButton button)
{
    {
        std::lock_guard guard(m_lock);
        if (m_model.hidEndpoint == 0 || m_reports.size() + 2 > kMaxQueuedMessages)
            return;
        m_lastReport = UCHAR(button);
        m_reports.push_back(UCHAR(button));
        m_reports.push_back(0);
    }
    RingHost();
}

bool Headset::TakeButtonReport(UCHAR* report)
{
    ULONG length = 0;
    return m_model.hidEndpoint != 0 && InterruptIn(m_model.hidEndpoint, report, 1, &length) && length == 1;
}

void Headset::SetRecordPath(UCHAR interfaceNumber, const std::string& wavPath)
{
    std::lock_guard guard(m_lock);
    if (Stream* s = StreamOfInterface(interfaceNumber))
        s->sink.SetRecordPath(wavPath);
}

void Headset::RecordFromNow(UCHAR interfaceNumber, const std::string& wavPath)
{
    std::lock_guard guard(m_lock);
    if (Stream* s = StreamOfInterface(interfaceNumber))
        s->sink.RecordFromNow(wavPath);
}

void Headset::SetCaptureTone(UCHAR interfaceNumber, double frequency)
{
    std::lock_guard guard(m_lock);
    if (Stream* s = StreamOfInterface(interfaceNumber))
        s->source.SetTone(frequency);
}

bool Headset::SetCaptureWav(UCHAR interfaceNumber, const std::string& wavPath, std::string* error)
{
    std::lock_guard guard(m_lock);
    Stream* s = StreamOfInterface(interfaceNumber);
    if (s == nullptr || s->playback) {
        if (error)
            *error = "not a capture interface";
        return false;
    }
    return s->source.SetWavFile(wavPath, error);
}

SinkCounters Headset::Sink(UCHAR interfaceNumber) const
{
    std::lock_guard guard(m_lock);
    const Stream* s = StreamOfInterface(interfaceNumber);
    return s ? s->sink.Counters() : SinkCounters{};
}

SourceCounters Headset::Source(UCHAR interfaceNumber) const
{
    std::lock_guard guard(m_lock);
    const Stream* s = StreamOfInterface(interfaceNumber);
    return s ? s->source.Counters() : SourceCounters{};
}

void Headset::FlushRecordings()
{
    std::lock_guard guard(m_lock);
    for (auto& s : m_streams)
        s->sink.FlushRecording();
}

ULONG Headset::StreamRate(UCHAR interfaceNumber) const
{
    std::lock_guard guard(m_lock);
    const Stream* s = StreamOfInterface(interfaceNumber);
    return s ? RateOf(*s) : 0;
}

UCHAR Headset::CurrentAlternate(UCHAR interfaceNumber) const
{
    std::lock_guard guard(m_lock);
    auto it = m_alternates.find(interfaceNumber);
    return it == m_alternates.end() ? 0 : it->second;
}

bool Headset::ControlValue(UCHAR entity, USHORT wValue, LONG* value) const
{
    std::lock_guard guard(m_lock);
    const Control* c = m_controls.Find(entity, wValue);
    if (c == nullptr)
        return false;
    *value = c->cur;
    return true;
}

StreamLevel Headset::Level(UCHAR interfaceNumber, ULONG channels) const
{
    std::lock_guard guard(m_lock);
    const Stream* s = StreamOfInterface(interfaceNumber);
    return ReadStreamLevel(m_model, m_controls, interfaceNumber, s != nullptr && !s->playback, channels);
}

}  // namespace headset
