#include "KernelLibWaveCyclic.h"

#include "DriverContext.h"
#include "EffectPropertyTable.h"
#include "MiniportWaveStreamPassThrough.h"
#include "MiniportWaveStreamRender.h"
#include "PhysRender.h"
#include "Settings.h"
#include "StreamTerminal.h"
#include "UacInterfaces.h"
#include "WaveHost.h"
#include "WaveProperty.h"
#include "base/wformat.h"

namespace {

constexpr ULONG kTag = KX_POOL_TAG("WAVC");
constexpr ULONG kDescriptorTag = KX_POOL_TAG("WAVE");

const GUID kRenderCategories[] = {KSCATEGORY_AUDIO, KSCATEGORY_RENDER, KSCATEGORY_REALTIME};
const GUID kCaptureCategories[] = {KSCATEGORY_AUDIO, KSCATEGORY_CAPTURE, KSCATEGORY_REALTIME};

KSDATARANGE DataRangeOf(ULONG size, const GUID& subFormat, const GUID& specifier)
{
    KSDATARANGE range = {};
    range.FormatSize = size;
    range.MajorFormat = KSDATAFORMAT_TYPE_AUDIO;
    range.SubFormat = subFormat;
    range.Specifier = specifier;
    return range;
}

// The streaming pin's one render range: any PCM the engine converts.
KSDATARANGE_AUDIO RenderRange()
{
    KSDATARANGE_AUDIO range = {};
    range.DataRange =
        DataRangeOf(sizeof(KSDATARANGE_AUDIO), KSDATAFORMAT_SUBTYPE_PCM, KSDATAFORMAT_SPECIFIER_WAVEFORMATEX);
    range.MaximumChannels = 8;
    range.MinimumBitsPerSample = 8;
    range.MaximumBitsPerSample = 24;
    range.MinimumSampleFrequency = 100;
    range.MaximumSampleFrequency = 192000;
    return range;
}
KSDATARANGE_AUDIO kRenderRange = RenderRange();
PKSDATARANGE kRenderRanges[] = {&kRenderRange.DataRange};

KSDATARANGE kBridgeRange = DataRangeOf(sizeof(KSDATARANGE), KSDATAFORMAT_SUBTYPE_ANALOG, KSDATAFORMAT_SPECIFIER_NONE);
PKSDATARANGE kBridgeRanges[] = {&kBridgeRange};

const PCNODE_DESCRIPTOR kRenderNodes[] = {
    {0, &kWaveVolumeAutomation, &KSNODETYPE_VOLUME, nullptr},
    {0, &kWave3DAutomation, &KSNODETYPE_3D_EFFECTS, nullptr},
    {0, nullptr, &KSNODETYPE_SUPERMIX, nullptr},
    {0, &kWaveVolumeAutomation, &KSNODETYPE_VOLUME, nullptr},
    {0, &kWaveSamplingRateAutomation, &KSNODETYPE_SRC, nullptr},
    {0, nullptr, &KSNODETYPE_SUM, nullptr},
    {0, &kWaveSpeakerAutomation, &KSNODETYPE_DAC, nullptr},
};
// With the pass-through pin: the S/PDIF interface and the sum that joins it
// to the DAC's output.
const PCNODE_DESCRIPTOR kPassThroughRenderNodes[] = {
    {0, &kWaveVolumeAutomation, &KSNODETYPE_VOLUME, nullptr},
    {0, &kWave3DAutomation, &KSNODETYPE_3D_EFFECTS, nullptr},
    {0, nullptr, &KSNODETYPE_SUPERMIX, nullptr},
    {0, &kWaveVolumeAutomation, &KSNODETYPE_VOLUME, nullptr},
    {0, &kWaveSamplingRateAutomation, &KSNODETYPE_SRC, nullptr},
    {0, nullptr, &KSNODETYPE_SUM, nullptr},
    {0, &kWaveSpeakerAutomation, &KSNODETYPE_DAC, nullptr},
    {0, nullptr, &KSNODETYPE_SPDIF_INTERFACE, nullptr},
    {0, nullptr, &KSNODETYPE_SUM, nullptr},
};
const PCNODE_DESCRIPTOR kCaptureNodes[] = {
    {0, nullptr, &KSNODETYPE_ADC, nullptr},
};

const PCCONNECTION_DESCRIPTOR kRenderConnections[] = {
    {PCFILTER_NODE, kWaveStreamingPin, 0, 1}, {0, 0, 1, 1}, {1, 0, 2, 1}, {2, 0, 3, 1},
    {3, 0, 4, 1}, {4, 0, 5, 1}, {5, 0, 6, 1}, {6, 0, PCFILTER_NODE, kWaveBridgePin},
};
//   pin 0 ->[0]..[6 DAC]->[8 SUM]-> pin 1
//   pin 2 ->[7 SPDIF]------^
const PCCONNECTION_DESCRIPTOR kPassThroughRenderConnections[] = {
    {PCFILTER_NODE, kWaveStreamingPin, 0, 1}, {0, 0, 1, 1}, {1, 0, 2, 1}, {2, 0, 3, 1}, {3, 0, 4, 1},
    {4, 0, 5, 1}, {5, 0, 6, 1}, {6, 0, 8, 1}, {PCFILTER_NODE, kWavePassThroughPin, 7, 1}, {7, 0, 8, 2},
    {8, 0, PCFILTER_NODE, kWaveBridgePin},
};
const PCCONNECTION_DESCRIPTOR kCaptureConnections[] = {
    {PCFILTER_NODE, kWaveBridgePin, 0, 1},
    {0, 0, PCFILTER_NODE, kWaveStreamingPin},
};

constexpr ULONG kMaximumPins = 3;

// 16-bit stereo PCM at 44.1 kHz until a saved or stream format replaces it.
WAVEFORMATEXTENSIBLE DefaultCurrentFormat()
{
    WAVEFORMATEXTENSIBLE format = {};
    WAVEFORMATEX& f = format.Format;
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = 2;
    f.nSamplesPerSec = 44100;
    f.nAvgBytesPerSec = 176400;
    f.nBlockAlign = 4;
    f.wBitsPerSample = 16;
    f.cbSize = 0;
    return format;
}

}  // namespace

NTSTATUS CreateWaveCyclicMiniport(PUNKNOWN* unknown, REFCLSID, PUNKNOWN outerUnknown, POOL_TYPE poolType,
                                  ULONG streamIndex)
{
    if (!unknown)
        return STATUS_INVALID_PARAMETER;
    *unknown = nullptr;
    auto* miniport = new (poolType, kTag) CKernelLibWaveCyclic(outerUnknown, streamIndex);
    if (!miniport)
        return STATUS_INSUFFICIENT_RESOURCES;
    *unknown = miniport->GetNonDelegatingUnknown();
    (*unknown)->AddRef();
    return STATUS_SUCCESS;
}

CKernelLibWaveCyclic::CKernelLibWaveCyclic(PUNKNOWN outerUnknown, ULONG streamIndex)
    : CUnknown(outerUnknown), m_StreamIndex(streamIndex)
{
    KeInitializeEvent(&m_NoStreamOpen, NotificationEvent, TRUE);
    m_FormatState.Init(nullptr, nullptr, streamIndex, nullptr, FALSE, DefaultCurrentFormat());
}

CKernelLibWaveCyclic::~CKernelLibWaveCyclic()
{
    // Every stream holds a reference on the miniport, so none is left here;
    // the wait is the guard the port's serialisation relies on.
    KeWaitForSingleObject(&m_NoStreamOpen, Executive, KernelMode, FALSE, nullptr);
    FreeAll();
}

VOID CKernelLibWaveCyclic::FreeAll()
{
    ReleaseCapture();
    if (m_ServiceGroup) {
        m_ServiceGroup->Release();
        m_ServiceGroup = nullptr;
    }
    if (m_PassThroughServiceGroup) {
        m_PassThroughServiceGroup->Release();
        m_PassThroughServiceGroup = nullptr;
    }
    if (m_Port) {
        m_Port->Release();
        m_Port = nullptr;
    }
    if (m_Descriptor) {
        ExFreePoolWithTag(m_Descriptor, kDescriptorTag);
        m_Descriptor = nullptr;
    }
    if (m_Pins) {
        ExFreePoolWithTag(m_Pins, kDescriptorTag);
        m_Pins = nullptr;
    }
    m_PinCount = 0;
    FreeDataRanges(&m_DataRanges);
    if (m_SubdeviceName) {
        ExFreePoolWithTag(m_SubdeviceName, kTag);
        m_SubdeviceName = nullptr;
    }
    // The effect objects hold engine interfaces: they go before the engine.
    FreeEffectProperties();
    if (m_GlobalReverb) {
        m_GlobalReverb->Release();
        m_GlobalReverb = nullptr;
    }
    if (m_StreamManager) {
        m_StreamManager->Release();
        m_StreamManager = nullptr;
    }
    m_FormatState.Init(nullptr, nullptr, m_StreamIndex, nullptr, FALSE, CurrentFormat());
    if (m_PhysRender) {
        m_PhysRender->Close();
        m_PhysRender->SetHost(nullptr);
    }
    if (m_Host) {
        m_Host->Release();
        m_Host = nullptr;
    }
    if (m_PhysRender) {
        m_PhysRender->Release();
        m_PhysRender = nullptr;
    }
    if (m_Stream) {
        m_Stream->Release();
        m_Stream = nullptr;
    }
    if (m_AudioHal) {
        m_AudioHal->Release();
        m_AudioHal = nullptr;
    }
}

NTSTATUS CKernelLibWaveCyclic::NonDelegatingQueryInterface(REFIID iid, PVOID* object)
{
    if (!object)
        return STATUS_INVALID_PARAMETER;
    *object = nullptr;
    if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IMiniport) ||
        IsEqualGUID(iid, IID_IMiniportWaveCyclic)) {
        *object = static_cast<IMiniportWaveCyclic*>(this);
    } else if (IsEqualGUID(iid, IID_ISubdeviceConnection)) {
        *object = static_cast<ISubdeviceConnection*>(this);
    } else if (IsEqualGUID(iid, IID_IPowerNotify)) {
        *object = static_cast<IPowerNotify*>(this);
    } else if (IsEqualGUID(iid, IID_IWaveHost)) {
        return m_Host ? m_Host->QueryInterface(iid, object) : STATUS_INVALID_PARAMETER;
    } else {
        return STATUS_INVALID_PARAMETER;
    }
    AddRef();
    return STATUS_SUCCESS;
}

NTSTATUS CKernelLibWaveCyclic::GetDescription(PPCFILTER_DESCRIPTOR* description)
{
    if (!description)
        return STATUS_INVALID_PARAMETER;
    *description = m_Descriptor;
    return m_Descriptor ? STATUS_SUCCESS : STATUS_DEVICE_CONFIGURATION_ERROR;
}

WAVEFORMATEXTENSIBLE CKernelLibWaveCyclic::CurrentFormat()
{
    WAVEFORMATEXTENSIBLE format;
    m_FormatState.CurrentFormat(&format);
    return format;
}

VOID CKernelLibWaveCyclic::Environment(UCHAR* bytes) { m_FormatState.Environment(bytes); }

VOID CKernelLibWaveCyclic::BuildChannelMap(ULONG* map) { m_FormatState.BuildChannelMap(map); }

NTSTATUS CKernelLibWaveCyclic::PropertyCurrentFormat(STREAM_FORMAT_REQUEST* request)
{
    return m_FormatState.PropertyCurrentFormat(request);
}

NTSTATUS CKernelLibWaveCyclic::PropertyEnvironment(STREAM_FORMAT_REQUEST* request)
{
    return m_FormatState.PropertyEnvironment(request);
}

// The saved format when the stream offers it, else the first format of the
// stream with the saved rate, else the stream's first format. The engine
// mixes into this format: a compressed one (pin 2's) never becomes it.
NTSTATUS CKernelLibWaveCyclic::RestoreCurrentFormat(WAVEFORMATEXTENSIBLE* format)
{
    *format = DefaultCurrentFormat();
    WAVEFORMATEXTENSIBLE saved = {};
    if (NT_SUCCESS(AccessIndexedSetting(m_AudioHal->GetDeviceObject(), SettingRead, &saved, sizeof(saved),
                                        u"CurrentFormat", SettingsIndex())) &&
        NT_SUCCESS(CheckWaveFormat(&saved.Format, sizeof(saved))) && !IsBitstreamFormat(&saved.Format, sizeof(saved)))
        *format = saved;
    WAVEFORMATEXTENSIBLE probe = *format;
    if (NT_SUCCESS(m_Stream->FindFormat(&probe)))
        return STATUS_SUCCESS;
    const ULONG count = m_Stream->GetFormatCount();
    ULONG chosen = count;
    ULONG first = count;
    for (ULONG i = 0; i < count && chosen == count; ++i) {
        WAVEFORMATEXTENSIBLE candidate = {};
        if (!NT_SUCCESS(m_Stream->GetFormat(i, &candidate)) || IsBitstreamFormat(&candidate.Format, sizeof(candidate)))
            continue;
        if (first == count)
            first = i;
        if (candidate.Format.nSamplesPerSec == format->Format.nSamplesPerSec)
            chosen = i;
    }
    if (chosen == count)
        chosen = first == count ? 0 : first;
    return m_Stream->GetFormat(chosen, format);
}

NTSTATUS CKernelLibWaveCyclic::Init(PUNKNOWN unknownAdapter, PRESOURCELIST, PPORTWAVECYCLIC port)
{
    PAGED_CODE();
    if (!port || !unknownAdapter)
        return STATUS_INVALID_PARAMETER;
    m_Port = port;
    m_Port->AddRef();
    m_PowerState = 1;
    m_ChannelConfig = 4;
    m_SpeakerGeometry = 180;

    NTSTATUS status = unknownAdapter->QueryInterface(IID_IAudioHal, reinterpret_cast<PVOID*>(&m_AudioHal));
    if (NT_SUCCESS(status))
        status = m_AudioHal->GetStream(m_StreamIndex, &m_Stream);
    if (NT_SUCCESS(status) && !m_Stream)
        status = STATUS_INVALID_PARAMETER;
    if (!NT_SUCCESS(status)) {
        m_Stream = nullptr;
        FreeAll();
        return status;
    }
    m_Stream->AddRef();
    m_Direction = m_Stream->GetDirection();
    m_EndpointType = m_Stream->GetEndpointType();

    WAVEFORMATEXTENSIBLE current = {};
    status = RestoreCurrentFormat(&current);
    if (NT_SUCCESS(status)) {
        if (!IsCapture()) {
            m_PhysRender = new (NonPagedPool, KX_POOL_TAG("REND")) CPhysRender(m_Stream, nullptr);
            if (m_PhysRender)
                m_PhysRender->AddRef();
        }
        m_Host = IsCapture() || m_PhysRender ? new (NonPagedPool, kTag) CWaveHost(this, m_PhysRender) : nullptr;
        if (m_Host && m_PhysRender)
            m_PhysRender->SetHost(m_Host);
        if (!m_Host)
            status = STATUS_INSUFFICIENT_RESOURCES;
        else
            m_Host->AddRef();
    }
    if (NT_SUCCESS(status))
        status = BuildDataRanges(m_Stream, &m_DataRanges);
    if (NT_SUCCESS(status) && !IsCapture()) {
        if (FAILED(CreateDriverContext(&m_StreamManager, m_Host, nullptr)) || !m_StreamManager ||
            FAILED(m_StreamManager->SetEngineConfig(kWaveVoiceLimit, kWaveVoiceLimit, FALSE, FALSE, -1, TRUE, FALSE,
                                                    kWaveEngineRate, kWaveEngineRate, kWaveEngineLatencyMs)))
            status = STATUS_INSUFFICIENT_RESOURCES;
    }
    if (NT_SUCCESS(status)) {
        // The restored format is the default; a saved one the stream offers
        // is what the state reads back.
        m_FormatState.Init(m_AudioHal->GetDeviceObject(), m_Stream, m_StreamIndex, m_StreamManager, !IsCapture(),
                           current);
        if (m_StreamManager) {
            UCHAR environment[kEnvironmentBytes] = {};
            m_FormatState.Environment(environment);
            m_StreamManager->SetChannelCount(8);
            m_StreamManager->EnableMatrixDecoder(environment[EnvironmentMatrixDecoder]);
        }
    }
    if (NT_SUCCESS(status) && IsCapture()) {
        status = InitCapture();
        if (status == STATUS_DEVICE_POWER_FAILURE)
            status = STATUS_SUCCESS;
    }
    if (NT_SUCCESS(status))
        status = BuildDescriptor();
    if (NT_SUCCESS(status))
        status = PcNewServiceGroup(&m_ServiceGroup, nullptr);
    if (NT_SUCCESS(status)) {
        IUnknown* reverb = nullptr;
        status = CreateEffectProperties(this, m_AudioHal, m_Stream, m_StreamIndex, m_StreamManager, &reverb);
        if (status == STATUS_DEVICE_POWER_FAILURE)
            status = STATUS_SUCCESS;
        if (reverb && NT_SUCCESS(status)) {
            status = reverb->QueryInterface(IID_IGlobalReverb, reinterpret_cast<PVOID*>(&m_GlobalReverb));
            if (!NT_SUCCESS(status))
                m_GlobalReverb = nullptr;
        }
        if (reverb)
            reverb->Release();
        LoadGlobalReverb();
    }
    if (NT_SUCCESS(status) && HasPassThroughPin() && !NT_SUCCESS(PcNewServiceGroup(&m_PassThroughServiceGroup, nullptr)))
        m_PassThroughServiceGroup = nullptr;
    if (NT_SUCCESS(status)) {
        m_SubdeviceName = static_cast<PWSTR>(ExAllocatePool2(POOL_FLAG_PAGED, kWaveNameChars * sizeof(WCHAR), kTag));
        WCHAR streamName[kStreamNameMaxChars + 1] = {};
        if (!m_SubdeviceName)
            status = STATUS_INSUFFICIENT_RESOURCES;
        else
            status = m_Stream->GetName(streamName);
        if (NT_SUCCESS(status)) {
            kx::FormatWide(m_SubdeviceName, kWaveNameChars - 1, u"%s%s", streamName, u"Wave");
            if (m_StreamManager) {
                const LONG words[8] = {};
                m_StreamManager->SetVirtualizerConfig(words);
            }
        }
    }
    if (!NT_SUCCESS(status))
        FreeAll();
    return status;
}

NTSTATUS CKernelLibWaveCyclic::AddEffectProperty(const EFFECT_PROPERTY_ENTRY* entry)
{
    if (!entry || !entry->Property)
        return STATUS_INVALID_PARAMETER;
    auto* node = static_cast<EFFECT_PROPERTY_ENTRY*>(
        ExAllocatePool2(POOL_FLAG_NON_PAGED, sizeof(EFFECT_PROPERTY_ENTRY), kTag));
    if (!node)
        return STATUS_INSUFFICIENT_RESOURCES;
    *node = *entry;
    if (!m_EffectProperties.AddTail(node)) {
        ExFreePoolWithTag(node, kTag);
        return STATUS_INSUFFICIENT_RESOURCES;
    }
    return STATUS_SUCCESS;
}

VOID CKernelLibWaveCyclic::FreeEffectProperties()
{
    PVOID data = nullptr;
    while (m_EffectProperties.RemoveHead(&data)) {
        auto* entry = static_cast<EFFECT_PROPERTY_ENTRY*>(data);
        if (entry->Property)
            entry->Property->Release();
        ExFreePoolWithTag(entry, kTag);
    }
}

IEffectProperty* CKernelLibWaveCyclic::FindEffectProperty(ULONG id)
{
    IEffectProperty* found = nullptr;
    ObjectListNode* position = m_EffectProperties.GetHeadPosition();
    PVOID data = nullptr;
    while (m_EffectProperties.GetNext(&position, &data)) {
        const auto* entry = static_cast<const EFFECT_PROPERTY_ENTRY*>(data);
        if (entry->PropertyId == id)
            found = entry->Property;
    }
    return found;
}

BOOLEAN CKernelLibWaveCyclic::HasPassThroughPin() const
{
    return !IsCapture() && m_EndpointType == kWavePassThroughEndpointType && m_DataRanges.SecondaryCount != 0;
}

NTSTATUS CKernelLibWaveCyclic::BuildDescriptor()
{
    const BOOLEAN capture = IsCapture();
    const BOOLEAN passThrough = HasPassThroughPin();
    m_PinCount = passThrough ? kMaximumPins : 2;
    m_Descriptor = static_cast<PCFILTER_DESCRIPTOR*>(
        ExAllocatePool2(POOL_FLAG_NON_PAGED, sizeof(PCFILTER_DESCRIPTOR), kDescriptorTag));
    m_Pins = static_cast<PCPIN_DESCRIPTOR*>(
        ExAllocatePool2(POOL_FLAG_NON_PAGED, m_PinCount * sizeof(PCPIN_DESCRIPTOR), kDescriptorTag));
    if (!m_Descriptor || !m_Pins)
        return STATUS_INSUFFICIENT_RESOURCES;

    PCPIN_DESCRIPTOR& streaming = m_Pins[kWaveStreamingPin];
    streaming.MaxGlobalInstanceCount = capture ? 1 : kWaveRenderInstances;
    streaming.MaxFilterInstanceCount = capture ? 1 : kWaveRenderInstances;
    streaming.KsPinDescriptor.DataRangesCount = capture ? m_DataRanges.PrimaryCount : 1;
    streaming.KsPinDescriptor.DataRanges = capture ? m_DataRanges.Primary : kRenderRanges;
    streaming.KsPinDescriptor.DataFlow = capture ? KSPIN_DATAFLOW_OUT : KSPIN_DATAFLOW_IN;
    streaming.KsPinDescriptor.Communication = KSPIN_COMMUNICATION_SINK;
    streaming.KsPinDescriptor.Category = &KSCATEGORY_AUDIO;
    streaming.KsPinDescriptor.Name = capture ? &PIN_CATEGORY_CAPTURE : nullptr;

    PCPIN_DESCRIPTOR& bridge = m_Pins[kWaveBridgePin];
    bridge.KsPinDescriptor.DataRangesCount = 1;
    bridge.KsPinDescriptor.DataRanges = kBridgeRanges;
    bridge.KsPinDescriptor.DataFlow = capture ? KSPIN_DATAFLOW_IN : KSPIN_DATAFLOW_OUT;
    bridge.KsPinDescriptor.Communication = KSPIN_COMMUNICATION_NONE;
    bridge.KsPinDescriptor.Category = &KSCATEGORY_AUDIO;

    if (passThrough) {
        PCPIN_DESCRIPTOR& spdif = m_Pins[kWavePassThroughPin];
        spdif.MaxGlobalInstanceCount = 1;
        spdif.MaxFilterInstanceCount = 1;
        spdif.KsPinDescriptor.DataRangesCount = m_DataRanges.SecondaryCount;
        spdif.KsPinDescriptor.DataRanges = m_DataRanges.Secondary;
        spdif.KsPinDescriptor.DataFlow = KSPIN_DATAFLOW_IN;
        spdif.KsPinDescriptor.Communication = KSPIN_COMMUNICATION_SINK;
        spdif.KsPinDescriptor.Category = &KSCATEGORY_AUDIO;
        spdif.KsPinDescriptor.Name = &KSNODETYPE_SPDIF_INTERFACE;
    }

    PCFILTER_DESCRIPTOR& d = *m_Descriptor;
    d.Version = 0;
    d.AutomationTable = &kWaveFilterAutomation;
    d.PinSize = sizeof(PCPIN_DESCRIPTOR);
    d.PinCount = m_PinCount;
    d.Pins = m_Pins;
    d.NodeSize = sizeof(PCNODE_DESCRIPTOR);
    if (capture) {
        d.NodeCount = ARRAYSIZE(kCaptureNodes);
        d.Nodes = kCaptureNodes;
        d.ConnectionCount = ARRAYSIZE(kCaptureConnections);
        d.Connections = kCaptureConnections;
    } else if (passThrough) {
        d.NodeCount = ARRAYSIZE(kPassThroughRenderNodes);
        d.Nodes = kPassThroughRenderNodes;
        d.ConnectionCount = ARRAYSIZE(kPassThroughRenderConnections);
        d.Connections = kPassThroughRenderConnections;
    } else {
        d.NodeCount = ARRAYSIZE(kRenderNodes);
        d.Nodes = kRenderNodes;
        d.ConnectionCount = ARRAYSIZE(kRenderConnections);
        d.Connections = kRenderConnections;
    }
    d.CategoryCount = 3;
    d.Categories = capture ? kCaptureCategories : kRenderCategories;
    return STATUS_SUCCESS;
}

NTSTATUS CKernelLibWaveCyclic::NewStream(PMINIPORTWAVECYCLICSTREAM* stream, PUNKNOWN outerUnknown,
                                         POOL_TYPE poolType, ULONG pin, BOOLEAN capture, PKSDATAFORMAT dataFormat,
                                         PDMACHANNEL* dmaChannel, PSERVICEGROUP* serviceGroup)
{
    PAGED_CODE();
    if (!stream || !dmaChannel || !serviceGroup)
        return STATUS_INVALID_PARAMETER;
    *stream = nullptr;
    *dmaChannel = nullptr;
    *serviceGroup = nullptr;
    const WAVEFORMATEX* wave = nullptr;
    NTSTATUS status = dataFormat ? ValidateAudioDataFormat(m_Stream, dataFormat, &wave) : STATUS_INVALID_PARAMETER;
    if (!NT_SUCCESS(status))
        return status;
    if (capture || IsCapture())
        return NewCaptureStream(stream, outerUnknown, poolType, pin, dataFormat, dmaChannel, serviceGroup);
    if (pin == kWavePassThroughPin && HasPassThroughPin())
        return NewPassThroughStream(stream, outerUnknown, poolType, dataFormat, dmaChannel, serviceGroup);
    if (pin != kWaveStreamingPin)
        return STATUS_NOT_SUPPORTED;
    // A bitstream would be mixed as samples: only pin 2 carries one.
    const ULONG waveBytes = dataFormat->FormatSize - static_cast<ULONG>(reinterpret_cast<const UCHAR*>(wave) -
                                                                        reinterpret_cast<const UCHAR*>(dataFormat));
    if (IsBitstreamFormat(wave, waveBytes))
        return STATUS_NO_MATCH;

    auto* render = new (poolType, kTag) CMiniportWaveStreamRender(outerUnknown, this, pin);
    if (!render)
        return STATUS_INSUFFICIENT_RESOURCES;
    render->AddRef();
    status = render->Init(dataFormat);
    if (NT_SUCCESS(status)) {
        *stream = static_cast<IMiniportWaveCyclicStream*>(render);
        (*stream)->AddRef();
        *dmaChannel = static_cast<IDmaChannel*>(render);
        (*dmaChannel)->AddRef();
        *serviceGroup = m_ServiceGroup;
        m_ServiceGroup->AddRef();
    }
    render->Release();
    return status;
}

NTSTATUS CKernelLibWaveCyclic::NewPassThroughStream(PMINIPORTWAVECYCLICSTREAM* stream, PUNKNOWN outerUnknown,
                                                    POOL_TYPE poolType, PKSDATAFORMAT dataFormat,
                                                    PDMACHANNEL* dmaChannel, PSERVICEGROUP* serviceGroup)
{
    if (IsPassThroughOpen() || !m_PassThroughServiceGroup)
        return STATUS_INSUFFICIENT_RESOURCES;
    auto* passThrough = new (poolType, kTag)
        CMiniportWaveStreamPassThrough(outerUnknown, this, m_PassThroughServiceGroup, &m_PassThroughStreamOpen);
    if (!passThrough)
        return STATUS_INSUFFICIENT_RESOURCES;
    passThrough->AddRef();
    NTSTATUS status = passThrough->Init(dataFormat, dataFormat->FormatSize);
    if (NT_SUCCESS(status)) {
        *stream = static_cast<IMiniportWaveCyclicStream*>(passThrough);
        (*stream)->AddRef();
        *dmaChannel = static_cast<IDmaChannel*>(passThrough);
        (*dmaChannel)->AddRef();
        *serviceGroup = m_PassThroughServiceGroup;
        m_PassThroughServiceGroup->AddRef();
        CKernelMutexLock lock(m_PassThroughMutex);
        m_PassThroughStream = passThrough;
        passThrough->PowerChange(m_PowerState);
    }
    passThrough->Release();
    return status;
}

VOID CKernelLibWaveCyclic::PassThroughGone(CMiniportWaveStreamPassThrough* stream)
{
    CKernelMutexLock lock(m_PassThroughMutex);
    if (m_PassThroughStream == stream)
        m_PassThroughStream = nullptr;
}

NTSTATUS CKernelLibWaveCyclic::OpenRenderStream()
{
    CKernelMutexLock lock(m_FormatMutex);
    if (!m_StreamManager)
        return STATUS_UNSUCCESSFUL;
    if (!m_StreamManagerOpen) {
        const WAVEFORMATEXTENSIBLE current = CurrentFormat();
        ULONG speakers = 4;
        SpeakerConfigForEndpoint(&current.Format, m_EndpointType, &speakers);
        m_StreamManager->SetSampleFormat(SampleClassOf(&current));
        HRESULT result = m_StreamManager->OpenStreamManager(current.Format.nSamplesPerSec, speakers, 0);
        if (FAILED(result))
            return STATUS_UNSUCCESSFUL;
        m_StreamManagerOpen = TRUE;
        m_FormatState.SetEngineOpened(TRUE);
    }
    ++m_RenderStreams;
    return STATUS_SUCCESS;
}

VOID CKernelLibWaveCyclic::CloseRenderStream()
{
    CKernelMutexLock lock(m_FormatMutex);
    if (m_RenderStreams && --m_RenderStreams == 0 && m_StreamManagerOpen) {
        m_StreamManagerOpen = FALSE;
        m_FormatState.SetEngineOpened(FALSE);
        if (FAILED(m_StreamManager->CloseStreamManager()))
            DbgPrint("Failed to close stream manager\n");
    }
}

VOID CKernelLibWaveCyclic::StreamOpened()
{
    if (InterlockedIncrement(&m_OpenStreams) == 1)
        KeClearEvent(&m_NoStreamOpen);
}

VOID CKernelLibWaveCyclic::StreamClosed()
{
    if (InterlockedDecrement(&m_OpenStreams) == 0)
        KeSetEvent(&m_NoStreamOpen, 0, FALSE);
}

NTSTATUS CKernelLibWaveCyclic::GetConnectionPin(ULONG* id)
{
    if (!id || !m_Stream)
        return STATUS_INVALID_PARAMETER;
    FindStreamTerminal(m_Stream, IsCapture(), id);
    return STATUS_SUCCESS;
}

NTSTATUS CKernelLibWaveCyclic::GetSubdeviceName(PWSTR* name)
{
    if (!name)
        return STATUS_INVALID_PARAMETER;
    *name = m_SubdeviceName;
    return STATUS_SUCCESS;
}

void CKernelLibWaveCyclic::PowerChangeNotify(POWER_STATE powerState)
{
    const ULONG state = static_cast<ULONG>(powerState.DeviceState);
    if (state == m_PowerState || state < 1 || state > 4)
        return;
    if (m_PhysRender)
        m_PhysRender->PowerChange(kPhysRenderPowerDeviceState, state);
    {
        CKernelMutexLock lock(m_PassThroughMutex);
        if (m_PassThroughStream)
            m_PassThroughStream->PowerChange(state);
    }
    CapturePowerChange(state);
    m_PowerState = state;
}
