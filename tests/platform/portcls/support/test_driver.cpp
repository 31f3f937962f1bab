#include "support/test_driver.h"

#include "ks/wave_format.h"

#include <cstring>
#include <new>

namespace kx::pc::test {

World* g_world = nullptr;

World::~World()
{
    for (StreamRecord* s : streams)
        delete s;
}

namespace {

// Reference counting and QueryInterface for the test objects.
class TestObject {
public:
    virtual ~TestObject() = default;
    ULONG AddRefObject() { return static_cast<ULONG>(InterlockedIncrement(&m_refs)); }
    ULONG ReleaseObject()
    {
        LONG r = InterlockedDecrement(&m_refs);
        if (r == 0)
            delete this;
        return static_cast<ULONG>(r);
    }
    NTSTATUS QueryObject(REFIID iid, PVOID* out)
    {
        *out = Find(iid);
        if (*out == nullptr)
            return STATUS_INVALID_PARAMETER;
        AddRefObject();
        return STATUS_SUCCESS;
    }

protected:
    virtual PVOID Find(REFIID iid) = 0;

private:
    LONG m_refs = 1;
};

#define TEST_UNKNOWN                                                                              \
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override { return QueryObject(iid, out); } \
    STDMETHODIMP_(ULONG) AddRef() override { return AddRefObject(); }                             \
    STDMETHODIMP_(ULONG) Release() override { return ReleaseObject(); }

void Record(PPCPROPERTY_REQUEST r, bool streamExpected)
{
    PropertyRecord rec;
    rec.node = r->Node;
    rec.verb = r->Verb;
    rec.id = r->PropertyItem->Id;
    if (r->Instance && r->InstanceSize)
        rec.instance.assign(static_cast<BYTE*>(r->Instance), static_cast<BYTE*>(r->Instance) + r->InstanceSize);
    if (r->Value && r->ValueSize)
        rec.value.assign(static_cast<BYTE*>(r->Value), static_cast<BYTE*>(r->Value) + r->ValueSize);
    rec.valueSize = r->ValueSize;
    rec.majorIsMiniport = r->MajorTarget != nullptr;
    rec.minorIsStream = streamExpected ? r->MinorTarget != nullptr : r->MinorTarget == nullptr;
    std::lock_guard<std::mutex> lk(g_world->lock);
    g_world->properties.push_back(std::move(rec));
}

// --- topology miniport ------------------------------------------------------

NTSTATUS EchoHandler(PPCPROPERTY_REQUEST r)
{
    Record(r, false);
    if (r->Verb == KSPROPERTY_TYPE_GET) {
        // Answers with the instance bytes reversed, as much as fits.
        ULONG n = r->InstanceSize < r->ValueSize ? r->InstanceSize : r->ValueSize;
        for (ULONG i = 0; i < n; ++i)
            static_cast<BYTE*>(r->Value)[i] = static_cast<BYTE*>(r->Instance)[r->InstanceSize - 1 - i];
        r->ValueSize = n;
    }
    return STATUS_SUCCESS;
}

NTSTATUS RaiseHandler(PPCPROPERTY_REQUEST r)
{
    Record(r, false);
    if (r->ValueSize < sizeof(ULONG) || r->Value == nullptr)
        return STATUS_BUFFER_TOO_SMALL;
    ULONG node;
    std::memcpy(&node, r->Value, sizeof(node));
    RaiseControlChange(node);
    return STATUS_SUCCESS;
}

// Volume: per channel, -96 dB .. 0 dB in 1/65536 dB, stepped by 0.5 dB.
NTSTATUS VolumeHandler(PPCPROPERTY_REQUEST r)
{
    Record(r, false);
    if (r->Node != 0)
        return STATUS_INVALID_PARAMETER;
    if (r->Verb == KSPROPERTY_TYPE_BASICSUPPORT) {
        constexpr ULONG full = sizeof(KSPROPERTY_DESCRIPTION) + sizeof(KSPROPERTY_MEMBERSHEADER) +
                               2 * sizeof(KSPROPERTY_STEPPING_LONG);
        if (r->ValueSize < full) {
            r->ValueSize = full;
            return STATUS_BUFFER_TOO_SMALL;
        }
        BYTE* out = static_cast<BYTE*>(r->Value);
        KSPROPERTY_DESCRIPTION d{};
        d.AccessFlags = KSPROPERTY_TYPE_GET | KSPROPERTY_TYPE_SET | KSPROPERTY_TYPE_BASICSUPPORT;
        d.DescriptionSize = full;
        d.PropTypeSet.Set = KSPROPTYPESETID_General;
        d.PropTypeSet.Id = VT_I4;
        d.MembersListCount = 1;
        KSPROPERTY_MEMBERSHEADER h{KSPROPERTY_MEMBER_STEPPEDRANGES, sizeof(KSPROPERTY_STEPPING_LONG), 2,
                                   KSPROPERTY_MEMBER_FLAG_BASICSUPPORT_MULTICHANNEL};
        KSPROPERTY_STEPPING_LONG s{};
        s.SteppingDelta = 0x8000;
        s.Bounds.SignedMinimum = -96 * 65536;
        s.Bounds.SignedMaximum = 0;
        std::memcpy(out, &d, sizeof(d));
        std::memcpy(out + sizeof(d), &h, sizeof(h));
        std::memcpy(out + sizeof(d) + sizeof(h), &s, sizeof(s));
        std::memcpy(out + sizeof(d) + sizeof(h) + sizeof(s), &s, sizeof(s));
        r->ValueSize = full;
        return STATUS_SUCCESS;
    }
    if (r->InstanceSize < sizeof(LONG) || r->ValueSize < sizeof(LONG))
        return STATUS_INVALID_PARAMETER;
    LONG channel;
    std::memcpy(&channel, r->Instance, sizeof(channel));
    if (channel < 0 || channel > 1)
        return STATUS_INVALID_PARAMETER;
    if (r->Verb == KSPROPERTY_TYPE_GET) {
        std::memcpy(r->Value, &g_world->volume[channel], sizeof(LONG));
    } else {
        std::memcpy(&g_world->volume[channel], r->Value, sizeof(LONG));
    }
    r->ValueSize = sizeof(LONG);
    return STATUS_SUCCESS;
}

// Mute answers GET and SET only; basic support is the port's.
NTSTATUS MuteHandler(PPCPROPERTY_REQUEST r)
{
    Record(r, false);
    if (r->ValueSize < sizeof(BOOL))
        return STATUS_INVALID_PARAMETER;
    if (r->Verb == KSPROPERTY_TYPE_GET)
        std::memcpy(r->Value, &g_world->mute, sizeof(BOOL));
    else
        std::memcpy(&g_world->mute, r->Value, sizeof(BOOL));
    r->ValueSize = sizeof(BOOL);
    return STATUS_SUCCESS;
}

NTSTATUS ControlChangeHandler(PPCEVENT_REQUEST r)
{
    if (r->Verb == PCEVENT_VERB_ADD) {
        if (r->EventEntry == nullptr || g_world->topologyEvents == nullptr)
            return STATUS_UNSUCCESSFUL;
        g_world->topologyEvents->AddEventToEventList(r->EventEntry);
        return STATUS_SUCCESS;
    }
    return r->Verb == PCEVENT_VERB_REMOVE || r->Verb == PCEVENT_VERB_SUPPORT ? STATUS_SUCCESS : STATUS_INVALID_PARAMETER;
}

const PCPROPERTY_ITEM kVolumeProperties[] = {
    {&KSPROPSETID_Audio, KSPROPERTY_AUDIO_VOLUMELEVEL,
     PCPROPERTY_ITEM_FLAG_GET | PCPROPERTY_ITEM_FLAG_SET | PCPROPERTY_ITEM_FLAG_BASICSUPPORT, VolumeHandler},
};
const PCEVENT_ITEM kControlEvents[] = {
    {&KSEVENTSETID_AudioControlChange, KSEVENT_CONTROL_CHANGE,
     PCEVENT_ITEM_FLAG_ENABLE | PCEVENT_ITEM_FLAG_BASICSUPPORT, ControlChangeHandler},
};
const PCAUTOMATION_TABLE kVolumeTable = {sizeof(PCPROPERTY_ITEM), 1, kVolumeProperties, 0, 0, nullptr,
                                        sizeof(PCEVENT_ITEM), 1, kControlEvents, 0};
const PCPROPERTY_ITEM kMuteProperties[] = {
    {&KSPROPSETID_Audio, KSPROPERTY_AUDIO_MUTE, PCPROPERTY_ITEM_FLAG_GET | PCPROPERTY_ITEM_FLAG_SET, MuteHandler},
};
const PCAUTOMATION_TABLE kMuteTable = {sizeof(PCPROPERTY_ITEM), 1, kMuteProperties, 0, 0, nullptr,
                                       sizeof(PCEVENT_ITEM), 1, kControlEvents, 0};
const PCPROPERTY_ITEM kTopologyFilterProperties[] = {
    {&kTestPropertySet, kEchoProperty, PCPROPERTY_ITEM_FLAG_GET | PCPROPERTY_ITEM_FLAG_SET, EchoHandler},
    {&kTestPropertySet, kRaiseProperty, PCPROPERTY_ITEM_FLAG_SET, RaiseHandler},
};
const PCAUTOMATION_TABLE kTopologyFilterTable = {sizeof(PCPROPERTY_ITEM), 2, kTopologyFilterProperties, 0, 0, nullptr,
                                                 0, 0, nullptr, 0};

KSDATARANGE kBridgeRange = {{sizeof(KSDATARANGE), 0, 0, 0, KSDATAFORMAT_TYPE_AUDIO, KSDATAFORMAT_SUBTYPE_ANALOG,
                             KSDATAFORMAT_SPECIFIER_NONE}};
PKSDATARANGE kBridgeRanges[] = {&kBridgeRange};

PCPIN_DESCRIPTOR MakeBridgePin(KSPIN_DATAFLOW flow, const GUID* category)
{
    PCPIN_DESCRIPTOR p{};
    p.KsPinDescriptor.DataRangesCount = 1;
    p.KsPinDescriptor.DataRanges = kBridgeRanges;
    p.KsPinDescriptor.DataFlow = flow;
    p.KsPinDescriptor.Communication = KSPIN_COMMUNICATION_NONE;
    p.KsPinDescriptor.Category = category;
    return p;
}

const PCPIN_DESCRIPTOR kTopologyPins[] = {
    MakeBridgePin(KSPIN_DATAFLOW_IN, &KSCATEGORY_AUDIO),
    MakeBridgePin(KSPIN_DATAFLOW_OUT, &KSNODETYPE_SPEAKER),
};
const PCNODE_DESCRIPTOR kTopologyNodes[] = {
    {0, &kVolumeTable, &KSNODETYPE_VOLUME, &KSAUDFNAME_MASTER_VOLUME},
    {0, &kMuteTable, &KSNODETYPE_MUTE, nullptr},
};
const PCCONNECTION_DESCRIPTOR kTopologyConnections[] = {
    {PCFILTER_NODE, 0, 0, 1},
    {0, 0, 1, 1},
    {1, 0, PCFILTER_NODE, 1},
};
const GUID kTopologyCategories[] = {KSCATEGORY_AUDIO, KSCATEGORY_TOPOLOGY};
PCFILTER_DESCRIPTOR kTopologyDescriptor = {
    0, &kTopologyFilterTable, sizeof(PCPIN_DESCRIPTOR), 2, kTopologyPins, sizeof(PCNODE_DESCRIPTOR), 2,
    kTopologyNodes, 3, kTopologyConnections, 2, kTopologyCategories};

void LogPower(const char* who, POWER_STATE state)
{
    std::lock_guard<std::mutex> lk(g_world->lock);
    g_world->power.push_back(std::string(who) + " D" + std::to_string(int(state.DeviceState) - 1));
}

class CTestTopology final : public TestObject, public IMiniportTopology, public IPowerNotify {
public:
    CTestTopology() { InterlockedIncrement(&g_world->miniportsAlive); }
    TEST_UNKNOWN

    STDMETHODIMP GetDescription(PPCFILTER_DESCRIPTOR* Description) override
    {
        *Description = &kTopologyDescriptor;
        return STATUS_SUCCESS;
    }
    STDMETHODIMP DataRangeIntersection(ULONG, PKSDATARANGE, PKSDATARANGE, ULONG, PVOID, PULONG) override
    {
        return STATUS_NOT_IMPLEMENTED;
    }
    STDMETHODIMP Init(PUNKNOWN UnknownAdapter, PRESOURCELIST ResourceList, PPORTTOPOLOGY Port) override
    {
        m_port = Port;
        m_port->AddRef();
        PVOID events = nullptr;
        NTSTATUS status = Port->QueryInterface(IID_IPortEvents, &events);
        if (!NT_SUCCESS(status))
            return status;
        m_events = static_cast<IPortEvents*>(events);
        g_world->topologyEvents = m_events;
        return STATUS_SUCCESS;
    }
    STDMETHODIMP_(void) PowerChangeNotify(POWER_STATE PowerState) override { LogPower("topology", PowerState); }

private:
    ~CTestTopology() override
    {
        if (g_world->topologyEvents == m_events)
            g_world->topologyEvents = nullptr;
        if (m_events)
            m_events->Release();
        if (m_port)
            m_port->Release();
        InterlockedDecrement(&g_world->miniportsAlive);
    }
    PVOID Find(REFIID iid) override
    {
        if (iid == IID_IUnknown || iid == IID_IMiniport || iid == IID_IMiniportTopology)
            return static_cast<IMiniportTopology*>(this);
        if (iid == IID_IPowerNotify)
            return static_cast<IPowerNotify*>(this);
        return nullptr;
    }
    PPORTTOPOLOGY m_port = nullptr;
    IPortEvents* m_events = nullptr;
};

// --- wave miniport ----------------------------------------------------------

KSDATARANGE_AUDIO kPcmRange = {
    {{sizeof(KSDATARANGE_AUDIO), 0, 0, 0, KSDATAFORMAT_TYPE_AUDIO, KSDATAFORMAT_SUBTYPE_PCM,
      KSDATAFORMAT_SPECIFIER_WAVEFORMATEX}},
    2, 16, 16, 8000, 48000};
PKSDATARANGE kPcmRanges[] = {&kPcmRange.DataRange};

NTSTATUS PinEchoHandler(PPCPROPERTY_REQUEST r)
{
    Record(r, true);
    return STATUS_SUCCESS;
}

const PCPROPERTY_ITEM kStreamPinProperties[] = {
    {&kTestPropertySet, kEchoProperty, PCPROPERTY_ITEM_FLAG_GET | PCPROPERTY_ITEM_FLAG_SET, PinEchoHandler},
};
const PCAUTOMATION_TABLE kStreamPinTable = {sizeof(PCPROPERTY_ITEM), 1, kStreamPinProperties, 0, 0, nullptr, 0, 0,
                                            nullptr, 0};

PCPIN_DESCRIPTOR MakeStreamPin(KSPIN_DATAFLOW flow, const GUID* name)
{
    PCPIN_DESCRIPTOR p{};
    p.MaxGlobalInstanceCount = 1;
    p.MaxFilterInstanceCount = 1;
    p.AutomationTable = &kStreamPinTable;
    p.KsPinDescriptor.DataRangesCount = 1;
    p.KsPinDescriptor.DataRanges = kPcmRanges;
    p.KsPinDescriptor.DataFlow = flow;
    p.KsPinDescriptor.Communication = KSPIN_COMMUNICATION_SINK;
    p.KsPinDescriptor.Category = &KSCATEGORY_AUDIO;
    p.KsPinDescriptor.Name = name;
    return p;
}

const PCPIN_DESCRIPTOR kWavePins[] = {
    MakeStreamPin(KSPIN_DATAFLOW_IN, nullptr),
    MakeBridgePin(KSPIN_DATAFLOW_OUT, &KSCATEGORY_AUDIO),
    MakeStreamPin(KSPIN_DATAFLOW_OUT, &PINNAME_CAPTURE),
    MakeBridgePin(KSPIN_DATAFLOW_IN, &KSCATEGORY_AUDIO),
};
const PCNODE_DESCRIPTOR kWaveNodes[] = {
    {0, nullptr, &KSNODETYPE_DAC, nullptr},
    {0, nullptr, &KSNODETYPE_ADC, nullptr},
};
const PCCONNECTION_DESCRIPTOR kWaveConnections[] = {
    {PCFILTER_NODE, 0, 0, 1},
    {0, 0, PCFILTER_NODE, 1},
    {PCFILTER_NODE, 3, 1, 1},
    {1, 0, PCFILTER_NODE, 2},
};
const GUID kWaveCategories[] = {KSCATEGORY_AUDIO, KSCATEGORY_RENDER, KSCATEGORY_CAPTURE};
PCFILTER_DESCRIPTOR kWaveDescriptor = {
    0, nullptr, sizeof(PCPIN_DESCRIPTOR), 4, kWavePins, sizeof(PCNODE_DESCRIPTOR), 2,
    kWaveNodes, 4, kWaveConnections, 3, kWaveCategories};

// A stream whose "device" moves through the cyclic buffer in real (simulated)
// time: every tick it consumes or produces the bytes due since RUN began.
class CTestStream final : public TestObject, public IMiniportWaveCyclicStream, public IDrmAudioStream {
public:
    CTestStream(StreamRecord* record, PDMACHANNEL dma, PSERVICEGROUP group, const WAVEFORMATEX& format)
        : m_record(record), m_dma(dma), m_group(group), m_format(format)
    {
        m_dma->AddRef();
        m_group->AddRef();
        KeInitializeTimerEx(&m_timer, NotificationTimer);
        KeInitializeDpc(&m_dpc, Tick, this);
        KeInitializeSpinLock(&m_lock);
    }
    TEST_UNKNOWN

    STDMETHODIMP SetFormat(PKSDATAFORMAT DataFormat) override
    {
        const WAVEFORMATEX* w = ks::FindWaveFormat(DataFormat, DataFormat->FormatSize);
        if (w == nullptr)
            return STATUS_INVALID_PARAMETER;
        std::memcpy(&m_format, w, sizeof(m_format));
        m_record->formatChanges++;
        return STATUS_SUCCESS;
    }
    STDMETHODIMP_(ULONG) SetNotificationFreq(ULONG Interval, PULONG FramingSize) override
    {
        m_intervalMs = Interval;
        *FramingSize = m_format.nSamplesPerSec * Interval / 1000 * m_format.nBlockAlign;
        m_record->notificationMs = Interval;
        m_record->framing = *FramingSize;
        return Interval;
    }
    STDMETHODIMP SetState(KSSTATE State) override
    {
        m_record->states.push_back(State);
        if (State == KSSTATE_RUN) {
            m_runStart = KeQueryInterruptTime();
            m_doneAtStart = m_done;
            LARGE_INTEGER due;
            due.QuadPart = -static_cast<LONGLONG>(m_intervalMs) * 10000;
            KeSetTimerEx(&m_timer, due, static_cast<LONG>(m_intervalMs), &m_dpc);
        } else if (m_state == KSSTATE_RUN) {
            KeCancelTimer(&m_timer);
            KeFlushQueuedDpcs();
        }
        if (State == KSSTATE_STOP) {
            m_position = 0;
            m_done = 0;
        }
        m_state = State;
        return STATUS_SUCCESS;
    }
    STDMETHODIMP GetPosition(PULONG Position) override
    {
        *Position = m_position;
        return STATUS_SUCCESS;
    }
    STDMETHODIMP NormalizePhysicalPosition(PLONGLONG PhysicalPosition) override
    {
        *PhysicalPosition = *PhysicalPosition * 10000000 / m_format.nAvgBytesPerSec;
        return STATUS_SUCCESS;
    }
    STDMETHODIMP_(void) Silence(PVOID Buffer, ULONG ByteCount) override { std::memset(Buffer, 0, ByteCount); }
    STDMETHODIMP SetContentId(ULONG ContentId, PCDRMRIGHTS DrmRights) override
    {
        m_record->contentId = ContentId;
        return STATUS_SUCCESS;
    }

private:
    ~CTestStream() override
    {
        KeCancelTimer(&m_timer);
        KeFlushQueuedDpcs();
        m_group->Release();
        m_dma->FreeBuffer();
        m_dma->Release();
    }
    PVOID Find(REFIID iid) override
    {
        if (iid == IID_IUnknown || iid == IID_IMiniportWaveCyclicStream)
            return static_cast<IMiniportWaveCyclicStream*>(this);
        if (iid == IID_IDrmAudioStream)
            return static_cast<IDrmAudioStream*>(this);
        return nullptr;
    }

    static VOID Tick(PKDPC, PVOID context, PVOID, PVOID)
    {
        auto* s = static_cast<CTestStream*>(context);
        if (g_world->stalled)
            return;
        ULONGLONG elapsed = KeQueryInterruptTime() - s->m_runStart;
        ULONGLONG due = s->m_doneAtStart +
                        elapsed * s->m_format.nSamplesPerSec / 10000000ull * s->m_format.nBlockAlign;
        ULONG size = s->m_dma->BufferSize();
        BYTE* buffer = static_cast<BYTE*>(s->m_dma->SystemAddress());
        while (s->m_done < due && size) {
            ULONG chunk = static_cast<ULONG>(due - s->m_done);
            if (chunk > size - s->m_position)
                chunk = size - s->m_position;
            if (s->m_record->capture) {
                for (ULONG i = 0; i < chunk; ++i)
                    buffer[s->m_position + i] = static_cast<BYTE>((s->m_record->produced + i) * 7 + 3);
                s->m_record->produced += chunk;
            } else {
                s->m_record->read.insert(s->m_record->read.end(), buffer + s->m_position,
                                         buffer + s->m_position + chunk);
            }
            s->m_position = (s->m_position + chunk) % size;
            s->m_done += chunk;
        }
        s->m_record->notifications++;
        s->m_group->RequestService();
    }

    StreamRecord* m_record;
    PDMACHANNEL m_dma;
    PSERVICEGROUP m_group;
    WAVEFORMATEX m_format;
    KSSTATE m_state = KSSTATE_STOP;
    ULONG m_intervalMs = 10;
    ULONG m_position = 0;
    ULONGLONG m_done = 0;
    ULONGLONG m_doneAtStart = 0;
    ULONGLONG m_runStart = 0;
    KTIMER m_timer;
    KDPC m_dpc;
    KSPIN_LOCK m_lock;
};

class CTestWave final : public TestObject, public IMiniportWaveCyclic, public IPowerNotify {
public:
    CTestWave() { InterlockedIncrement(&g_world->miniportsAlive); }
    TEST_UNKNOWN

    STDMETHODIMP GetDescription(PPCFILTER_DESCRIPTOR* Description) override
    {
        *Description = &kWaveDescriptor;
        return STATUS_SUCCESS;
    }
    // The render pin intersects itself; the capture pin leaves it to the port.
    STDMETHODIMP DataRangeIntersection(ULONG PinId, PKSDATARANGE DataRange, PKSDATARANGE MatchingDataRange,
                                       ULONG OutputBufferLength, PVOID ResultantFormat,
                                       PULONG ResultantFormatLength) override
    {
        if (PinId != 0)
            return STATUS_NOT_IMPLEMENTED;
        if (OutputBufferLength == 0) {
            *ResultantFormatLength = sizeof(KSDATAFORMAT_WAVEFORMATEX);
            return STATUS_BUFFER_OVERFLOW;
        }
        if (OutputBufferLength < sizeof(KSDATAFORMAT_WAVEFORMATEX))
            return STATUS_BUFFER_TOO_SMALL;
        if (DataRange->FormatSize < sizeof(KSDATARANGE_AUDIO))
            return STATUS_NO_MATCH;
        auto* client = reinterpret_cast<PKSDATARANGE_AUDIO>(DataRange);
        if (client->MaximumSampleFrequency < kPcmRange.MinimumSampleFrequency ||
            client->MinimumSampleFrequency > kPcmRange.MaximumSampleFrequency ||
            client->MaximumBitsPerSample < 16 || client->MinimumBitsPerSample > 16)
            return STATUS_NO_MATCH;
        ULONG rate = client->MaximumSampleFrequency < 48000 ? client->MaximumSampleFrequency : 48000;
        WORD channels = static_cast<WORD>(client->MaximumChannels < 2 ? client->MaximumChannels : 2);
        KSDATAFORMAT_WAVEFORMATEX f = ks::MakeWaveFormat(rate, channels, 16, 16);
        std::memcpy(ResultantFormat, &f, sizeof(f));
        *ResultantFormatLength = sizeof(f);
        return STATUS_SUCCESS;
    }
    STDMETHODIMP Init(PUNKNOWN UnknownAdapter, PRESOURCELIST ResourceList, PPORTWAVECYCLIC Port) override
    {
        m_port = Port;
        m_port->AddRef();
        return PcNewServiceGroup(&m_group, nullptr);
    }
    STDMETHODIMP NewStream(PMINIPORTWAVECYCLICSTREAM* Stream, PUNKNOWN OuterUnknown, POOL_TYPE PoolType, ULONG Pin,
                           BOOLEAN Capture, PKSDATAFORMAT DataFormat, PDMACHANNEL* DmaChannel,
                           PSERVICEGROUP* ServiceGroup) override
    {
        if ((Pin == 2) != (Capture != FALSE))
            return STATUS_INVALID_PARAMETER;
        const WAVEFORMATEX* w = ks::FindWaveFormat(DataFormat, DataFormat->FormatSize);
        if (w == nullptr || w->nBlockAlign == 0)
            return STATUS_INVALID_PARAMETER;
        PDMACHANNEL dma = nullptr;
        NTSTATUS status = m_port->NewMasterDmaChannel(&dma, nullptr, nullptr, 0x100000, TRUE, FALSE, 0, 0);
        if (!NT_SUCCESS(status))
            return status;
        status = dma->AllocateBuffer(g_world->bufferBytes, nullptr);
        if (!NT_SUCCESS(status)) {
            dma->Release();
            return status;
        }
        auto* record = new StreamRecord();
        record->capture = Capture != FALSE;
        record->bufferSize = dma->BufferSize();
        {
            std::lock_guard<std::mutex> lk(g_world->lock);
            g_world->streams.push_back(record);
        }
        WAVEFORMATEX format;
        std::memcpy(&format, w, sizeof(format));
        auto* stream = new (std::nothrow) CTestStream(record, dma, m_group, format);
        *Stream = stream;
        *DmaChannel = dma;  // the creation reference goes to the port
        m_group->AddRef();
        *ServiceGroup = m_group;
        return STATUS_SUCCESS;
    }
    STDMETHODIMP_(void) PowerChangeNotify(POWER_STATE PowerState) override { LogPower("wave", PowerState); }

private:
    ~CTestWave() override
    {
        if (m_group)
            m_group->Release();
        if (m_port)
            m_port->Release();
        InterlockedDecrement(&g_world->miniportsAlive);
    }
    PVOID Find(REFIID iid) override
    {
        if (iid == IID_IUnknown || iid == IID_IMiniport || iid == IID_IMiniportWaveCyclic)
            return static_cast<IMiniportWaveCyclic*>(this);
        if (iid == IID_IPowerNotify && g_world->wavePowerNotify)
            return static_cast<IPowerNotify*>(this);
        return nullptr;
    }
    PPORTWAVECYCLIC m_port = nullptr;
    PSERVICEGROUP m_group = nullptr;
};

// --- adapter ----------------------------------------------------------------

class CTestAdapter final : public TestObject, public IAdapterPowerManagement {
public:
    TEST_UNKNOWN
    STDMETHODIMP_(void) PowerChangeState(POWER_STATE NewState) override { LogPower("adapter", NewState); }
    STDMETHODIMP QueryPowerChangeState(POWER_STATE) override { return STATUS_SUCCESS; }
    STDMETHODIMP QueryDeviceCapabilities(PDEVICE_CAPABILITIES caps) override
    {
        caps->DeviceD2 = 1;
        return STATUS_SUCCESS;
    }

private:
    PVOID Find(REFIID iid) override
    {
        if (iid == IID_IUnknown || iid == IID_IAdapterPowerManagement)
            return static_cast<IAdapterPowerManagement*>(this);
        return nullptr;
    }
};

NTSTATUS Install(PDEVICE_OBJECT device, PIRP irp, PUNKNOWN adapter, REFCLSID portClass, PUNKNOWN miniport,
                 PCWSTR name, PPORT* port)
{
    NTSTATUS status = PcNewPort(port, portClass);
    if (!NT_SUCCESS(status))
        return status;
    status = (*port)->Init(device, irp, miniport, adapter, nullptr);
    if (NT_SUCCESS(status))
        status = PcRegisterSubdevice(device, name, *port);
    return status;
}

NTSTATUS StartDevice(PDEVICE_OBJECT device, PIRP irp, PRESOURCELIST resources)
{
    auto* adapter = new CTestAdapter();
    NTSTATUS status = PcRegisterAdapterPowerManagement(static_cast<IAdapterPowerManagement*>(adapter), device);
    PPORT topologyPort = nullptr;
    PPORT wavePort = nullptr;
    auto* topology = new CTestTopology();
    auto* wave = new CTestWave();
    if (NT_SUCCESS(status))
        status = Install(device, irp, static_cast<IAdapterPowerManagement*>(adapter), CLSID_PortTopology,
                         static_cast<IMiniportTopology*>(topology), u"Topo", &topologyPort);
    if (NT_SUCCESS(status))
        status = Install(device, irp, static_cast<IAdapterPowerManagement*>(adapter), CLSID_PortWaveCyclic,
                         static_cast<IMiniportWaveCyclic*>(wave), u"Wave", &wavePort);
    if (NT_SUCCESS(status))
        status = PcRegisterPhysicalConnection(device, wavePort, 1, topologyPort, 0);
    g_world->device = device;
    g_world->topologyPort = topologyPort;
    g_world->wavePort = wavePort;
    if (topologyPort)
        topologyPort->Release();
    if (wavePort)
        wavePort->Release();
    topology->Release();
    wave->Release();
    adapter->Release();
    return status;
}

NTSTATUS AddDevice(PDRIVER_OBJECT driver, PDEVICE_OBJECT pdo)
{
    return PcAddAdapterDevice(driver, pdo, StartDevice, 4, 0);
}

}  // namespace

NTSTATUS TestDriverEntry(PDRIVER_OBJECT DriverObject, PUNICODE_STRING RegistryPath)
{
    return PcInitializeAdapterDriver(DriverObject, RegistryPath, AddDevice);
}

VOID RaiseControlChange(ULONG node)
{
    if (g_world->topologyEvents)
        g_world->topologyEvents->GenerateEventList(const_cast<GUID*>(&KSEVENTSETID_AudioControlChange),
                                                   KSEVENT_CONTROL_CHANGE, FALSE, 0xFFFFFFFF, TRUE, node);
}

}  // namespace kx::pc::test
