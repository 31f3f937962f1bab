#include "DriverContext.h"

#include "EngineTrace.h"
#include "StereoAdapterNode.h"
#include "Voice.h"

#include <cmath>
#include <cstring>

namespace {

constexpr PCSTR kFilterDataFile = "Kestflt.dll";
// Far above the 65 the wave miniport configures; bounds the voice tables.
constexpr ULONG kMaximumVoices = 1024;
// The 3D gain is a 16-bit value: more than this only clips.
constexpr float kMaximumSourceGainDb = 24.0f;

BOOLEAN IsSampleWidth(WORD bits)
{
    return (bits == 8 || bits == 16 || bits == 24 || bits == 32) ? TRUE : FALSE;
}

}  // namespace

template <class I>
STDMETHODIMP TContextInterface<I>::QueryInterface(REFIID iid, void** object)
{
    return m_Context->GetOuterUnknown()->QueryInterface(iid, object);
}

template <class I>
STDMETHODIMP_(ULONG) TContextInterface<I>::AddRef()
{
    return m_Context->GetOuterUnknown()->AddRef();
}

template <class I>
STDMETHODIMP_(ULONG) TContextInterface<I>::Release()
{
    return m_Context->GetOuterUnknown()->Release();
}

#define KX_CONTEXT_INTERFACE(I) template class TContextInterface<I>;
KX_CONTEXT_INTERFACE(IEngineFlags)
KX_CONTEXT_INTERFACE(IEngineState)
KX_CONTEXT_INTERFACE(IGlobalReverb)
KX_CONTEXT_INTERFACE(ISpeakerPosition)
KX_CONTEXT_INTERFACE(IGraphicEq)
KX_CONTEXT_INTERFACE(IKaraoke)
KX_CONTEXT_INTERFACE(IPl2xDecoder)
KX_CONTEXT_INTERFACE(IHeadphoneRoom)
KX_CONTEXT_INTERFACE(ISpeakerRoom)
KX_CONTEXT_INTERFACE(IDolbyHeadphone)
KX_CONTEXT_INTERFACE(INeoDecoder)
KX_CONTEXT_INTERFACE(IBassManagement)
KX_CONTEXT_INTERFACE(ISmartVolume)
KX_CONTEXT_INTERFACE(IGxParams)
KX_CONTEXT_INTERFACE(ISoundEnhancement)
KX_CONTEXT_INTERFACE(IHeadphoneSurround)
KX_CONTEXT_INTERFACE(ISpeakerSurround)
KX_CONTEXT_INTERFACE(IEngineOption)
KX_CONTEXT_INTERFACE(ISfxVirtualizer)
#undef KX_CONTEXT_INTERFACE

namespace {

HRESULT MakeDriverContext(IStreamManager** manager, IWaveHost* owner, IUnknown* outer, BOOLEAN filterData)
{
    if (!manager)
        return E_INVALIDARG;
    *manager = nullptr;
    auto* context = new CWdmDriverContext(outer);
    if (!context)
        return E_OUTOFMEMORY;
    HRESULT result = context->Initialize(owner, filterData);
    if (FAILED(result)) {
        context->AddRef();
        context->Release();
        return result == E_OUTOFMEMORY ? E_OUTOFMEMORY : E_FAIL;
    }
    IUnknown* unknown = nullptr;
    if (FAILED(context->NonDelegatingQueryInterface(IID_IUnknown, reinterpret_cast<PVOID*>(&unknown)))) {
        context->AddRef();
        context->Release();
        return E_FAIL;
    }
    result = unknown->QueryInterface(IID_IStreamManager, reinterpret_cast<void**>(manager));
    unknown->Release();
    return SUCCEEDED(result) ? S_OK : E_FAIL;
}

}  // namespace

HRESULT CreateDriverContext(IStreamManager** manager, IWaveHost* owner, IUnknown* outer)
{
    return MakeDriverContext(manager, owner, outer, TRUE);
}

HRESULT CreateMicrophoneContext(IStreamManager** manager)
{
    return MakeDriverContext(manager, nullptr, nullptr, FALSE);
}

CWdmDriverContext::CWdmDriverContext(IUnknown* outer)
    : CEngineUnknown(outer), m_FlagWords{0, 0, 0}, m_MicReverbParams(nullptr), m_Settings(this)
{
    m_Context = this;
}

CWdmDriverContext::~CWdmDriverContext()
{
    if (m_Open)
        Close();
    const ENGINE_NEIGHBOUR_SERVICES* services = EngineNeighbourServices();
    if (m_FilterData && services && services->FreeFilterData)
        services->FreeFilterData(m_FilterData);
    if (m_MicReverbParams)
        m_MicReverbParams->Release();
    if (m_Params && m_Params->m_SfxObject) {
        m_Params->m_SfxObject->Destroy();
        m_Params->m_SfxObject = nullptr;
    }
    if (m_Params) {
        ISurroundEngine** engines[2] = {&m_Params->m_HpSurroundEngine, &m_Params->m_SpkSurroundEngine};
        for (ISurroundEngine** engine : engines)
            if (*engine) {
                (*engine)->Destroy();
                *engine = nullptr;
            }
    }
    EmptyClientList();
}

HRESULT CWdmDriverContext::Initialize(IWaveHost* owner, BOOLEAN filterData)
{
    if (owner) {
        owner->AddRef();
        m_Owner = owner;
    }
    m_Params = new CEngineParameters(this);
    if (!m_Params)
        return E_OUTOFMEMORY;
    m_Events = new CEventArray();
    if (!m_Events || !m_Events->Init())
        return E_OUTOFMEMORY;
    // Filter data is optional: without the file the engine runs without it.
    const ENGINE_NEIGHBOUR_SERVICES* services = EngineNeighbourServices();
    if (filterData && services && services->LoadFilterData) {
        m_FilterData = EngineAlloc(kFilterDataTableBytes);
        if (m_FilterData) {
            memset(m_FilterData, 0, kFilterDataTableBytes);
            if (!services->LoadFilterData(m_FilterData, kFilterDataFile)) {
                if (services->FreeFilterData)
                    services->FreeFilterData(m_FilterData);
                EngineFree(m_FilterData);
                m_FilterData = nullptr;
            }
        }
    }
    m_EngineWord = 28;
    m_ModeWords[0] = 1;
    m_ModeWords[1] = 0;
    m_ModeWords[2] = 1;
    memset(m_EngineName, 0, sizeof(m_EngineName));
    return S_OK;
}

NTSTATUS CWdmDriverContext::NonDelegatingQueryInterface(REFIID iid, PVOID* object)
{
    if (!object)
        return E_INVALIDARG;
    IUnknown* found = nullptr;
    if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IStreamManager))
        found = static_cast<IStreamManager*>(this);
    else
        found = m_Settings.Find(iid);
    if (!found) {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    found->AddRef();
    *object = found;
    return S_OK;
}

HRESULT CWdmDriverContext::RequestOwner(ULONG id, IUnknown* node, const WAVE_HOST_FORMAT* format, PVOID* out)
{
    if (id != 1 && id != 129)
        return E_NOTIMPL;
    if (!m_Owner)
        return E_FAIL;
    NTSTATUS status = m_Owner->CreateHardwareRenderStream(id, out, node, format);
    if (status == STATUS_INSUFFICIENT_RESOURCES)
        return DSERR_ALLOCATED;
    return status != STATUS_SUCCESS ? E_FAIL : S_OK;
}

// --- IStreamManager -----------------------------------------------------------

STDMETHODIMP CWdmDriverContext::OpenStreamManager(ULONG outputRate, ULONG speakerConfig, ULONG maximumRate)
{
    ENGINE_TRACE("OpenStreamManager, output freq. is %d Hz", static_cast<int>(outputRate));
    return Open(outputRate, speakerConfig, maximumRate);
}

STDMETHODIMP CWdmDriverContext::CloseStreamManager()
{
    ENGINE_TRACE("CloseStreamManager");
    return Close();
}

STDMETHODIMP CWdmDriverContext::SetEngineConfig(ULONG voiceLimit, ULONG voice3DLimit, BOOLEAN flagA, BOOLEAN flagB,
                                                LONG signedWord, BOOLEAN decoderEnable, BOOLEAN flagC,
                                                ULONG maximumDeviceRate, ULONG deviceRate, ULONG latencyMs)
{
    if (voiceLimit > kMaximumVoices || voice3DLimit > kMaximumVoices)
        return E_INVALIDARG;
    m_VoiceLimit = voiceLimit;
    m_Voice3DLimit = voice3DLimit;
    m_SignedWord = signedWord;
    m_WordReplacement = nullptr;
    m_EngineFlags = (flagA ? 0x01u : 0u) | (flagB ? 0x10u : 0u) | (decoderEnable ? 0x80u : 0u) | (flagC ? 0x100u : 0u);
    m_MaximumDeviceRate = maximumDeviceRate;
    EnableMatrixDecoder(decoderEnable);
    m_Params->m_DeviceRateClass = deviceRate == 96000 ? 5 : deviceRate == 192000 ? 6 : 4;
    m_Params->m_LatencyMs = static_cast<LONG>(latencyMs);
    return S_OK;
}

namespace {

HRESULT CheckVoiceFormat(const WAVEFORMATEX* format, BOOLEAN positional)
{
    if (!format || !IsSampleWidth(format->wBitsPerSample))
        return DSERR_ALLOCATED;
    if (positional && ((format->nChannels != 1 && format->nChannels != 2) || format->wBitsPerSample > 16))
        return DSERR_ALLOCATED;
    return S_OK;
}

}  // namespace

// Voices are the voice manager's; the checks that refuse a format stay here.
STDMETHODIMP CWdmDriverContext::CreateVoice(IUnknown** voice, IUnknown* dataSource, const WAVEFORMATEX* format,
                                            BOOLEAN positional, ULONG, IUnknown*)
{
    if (!voice)
        return E_INVALIDARG;
    *voice = nullptr;
    HRESULT result = CheckVoiceFormat(format, positional);
    return FAILED(result) ? result : CreateEngineVoice(this, voice, dataSource, format, positional, kVoiceTypeStereo);
}

STDMETHODIMP CWdmDriverContext::Render()
{
    RenderPeriod();
    return S_OK;
}

STDMETHODIMP CWdmDriverContext::SetSpeakerConfig(ULONG speakerConfig)
{
    return CStreamManager::SetSpeakerConfig(speakerConfig);
}

STDMETHODIMP CWdmDriverContext::SetOutputRate(ULONG speakerConfig, ULONG outputRate)
{
    if (!IsValidOutputRate(outputRate))
        return E_INVALIDARG;
    if (outputRate != m_OutputRate)
        m_RateChanged = TRUE;
    // The period reads the rates: take the graph down (gate closed, period
    // finished) before they change.
    if (m_GraphBuilt)
        TearDownGraph();
    SetRates(outputRate, 0);
    return CStreamManager::SetSpeakerConfig(speakerConfig);
}

STDMETHODIMP CWdmDriverContext::SetVirtualizerConfig(const LONG* eightWords)
{
    if (!eightWords)
        return E_INVALIDARG;
    m_Params->SetVirtualizerConfig(eightWords);
    return S_OK;
}

STDMETHODIMP CWdmDriverContext::SetChannelMap(const ULONG* map)
{
    if (!map)
        return E_INVALIDARG;
    // The channel count is 2, 4, 6 or 8, and never more than the map holds.
    ULONG count = m_ChannelCount < kChannelMapEntries ? m_ChannelCount : kChannelMapEntries;
    for (ULONG i = 0; i < count; ++i)
        if (map[i] >= kChannelMapEntries)
            return E_INVALIDARG;
    memcpy(m_ChannelMap, map, count * sizeof(ULONG));
    if (m_EffectChain)
        m_EffectChain->SetChannelMap(m_ChannelMap);
    return S_OK;
}

STDMETHODIMP CWdmDriverContext::Reopen(ULONG outputRate, ULONG speakerConfig, ULONG maximumRate)
{
    return OpenStreamManager(outputRate, speakerConfig, maximumRate);
}

STDMETHODIMP CWdmDriverContext::SetBassCornerFrequency(ULONG frequency)
{
    m_Params->m_BassCornerFrequency = frequency;
    m_Params->MarkBassDirty(kBassCornerBit);
    return S_OK;
}

// The side-stream adapters are the voice-splitter classes'; the format
// checks stay here.
STDMETHODIMP CWdmDriverContext::CreateSideStream(IUnknown** stream, IUnknown* dataSource, const WAVEFORMATEX* format)
{
    if (!stream)
        return E_INVALIDARG;
    *stream = nullptr;
    if (!format || format->wBitsPerSample != 16 || format->nChannels != 2 ||
        (format->nSamplesPerSec != 44100 && format->nSamplesPerSec != 48000))
        return DSERR_ALLOCATED;
    // The chain reads it a block at its mix rate: another rate would play
    // at the wrong speed.
    if (m_MixRate && format->nSamplesPerSec != m_MixRate)
        return DSERR_ALLOCATED;
    return CreateSideStreamNode(stream, dataSource, format, kAdapterSideStream);
}

HRESULT CWdmDriverContext::CreateSideStreamNode(IUnknown** stream, IUnknown* dataSource, const WAVEFORMATEX* format,
                                                ULONG direction)
{
    IVoiceDataSource* source = nullptr;
    if (!dataSource || FAILED(dataSource->QueryInterface(IID_IVoiceDataSource, reinterpret_cast<void**>(&source))) ||
        !source)
        return E_INVALIDARG;
    auto* node = new CStereoAdapterNode();
    if (!node) {
        source->Release();
        return E_OUTOFMEMORY;
    }
    node->AddRef();
    HRESULT result = node->Init(source, this, direction, format);
    source->Release();
    // A taken place (one side stream of each kind) or a width no tap reads.
    if (result == E_INVALIDARG)
        result = DSERR_ALLOCATED;
    if (SUCCEEDED(result) && m_EffectChain) {
        CloseRenderGateAndWait();
        IUnknown* tap = static_cast<IAudioNodeOutput*>(node);
        result = direction == kAdapterTap ? m_EffectChain->AttachPostEffectTap(tap)
                                          : m_EffectChain->AttachPreEffectTap(tap);
        OpenRenderGate();
    }
    if (FAILED(result)) {
        node->Release();
        return result;
    }
    *stream = static_cast<IAudioNodeOutput*>(node);
    return S_OK;
}

STDMETHODIMP CWdmDriverContext::ReadOutputTap(SHORT* values, ULONG count)
{
    if (!values || count > kChannelMapEntries)
        return E_INVALIDARG;
    if (m_EffectChain)
        return m_EffectChain->GetChannelValues(values, count);
    memset(values, 0, count * sizeof(SHORT));
    return S_OK;
}

STDMETHODIMP CWdmDriverContext::SetChannelCount(ULONG count)
{
    if (m_Open)
        return E_NOTIMPL;
    if (count != 2 && count != 4 && count != 6 && count != 8)
        return E_INVALIDARG;
    if (count == m_ChannelCount)
        return S_OK;
    m_ChannelCount = count;
    if (m_GraphBuilt) {
        TearDownGraph();
        return BuildGraph();
    }
    return S_OK;
}

STDMETHODIMP CWdmDriverContext::CreateMagicSound(IUnknown** object)
{
    if (!object)
        return E_INVALIDARG;
    *object = nullptr;
    const ENGINE_NEIGHBOUR_SERVICES* services = EngineNeighbourServices();
    if (!services || !services->CreateMagicSound)
        return E_NOTIMPL;
    return services->CreateMagicSound(this, object);
}

STDMETHODIMP CWdmDriverContext::EnableMatrixDecoder(BOOLEAN enable)
{
    if (enable)
        m_EngineFlags |= 0x80;
    else
        m_EngineFlags &= ~0x80u;
    LONG selection[3];
    CEngineParameters::GetDecoderSelection(m_Params, selection, kAllDirty);
    selection[0] = enable ? 1 : 0;
    m_Params->SetDecoderSelection(selection);
    return S_OK;
}

STDMETHODIMP CWdmDriverContext::SetDecoderSelection(const LONG* threeWords)
{
    if (!threeWords)
        return E_INVALIDARG;
    m_Params->SetDecoderSelection(threeWords);
    return S_OK;
}

STDMETHODIMP CWdmDriverContext::SetOption(ULONG option)
{
    m_OptionWord = option;
    if (m_EffectChain)
        m_EffectChain->SetUnusedOption(option);
    return S_OK;
}

STDMETHODIMP CWdmDriverContext::SetSampleFormat(ULONG format)
{
    if (format > 5)
        return E_INVALIDARG;
    m_Params->m_SampleFormat = static_cast<LONG>(format);
    return S_OK;
}

STDMETHODIMP CWdmDriverContext::SetLevelMeterEnable(ULONG enable)
{
    m_Params->m_LevelMeterEnable = static_cast<LONG>(enable);
    return S_OK;
}

STDMETHODIMP CWdmDriverContext::GetLevels(LONG* levels)
{
    if (!levels)
        return E_INVALIDARG;
    if (!m_Params->m_LevelMeterEnable)
        return E_FAIL;
    if (!m_EffectChain)
        for (LONG& level : m_Params->m_LevelMeters)
            level = kLevelFloorDb;
    memcpy(levels, m_Params->m_LevelMeters, sizeof(m_Params->m_LevelMeters));
    return S_OK;
}

STDMETHODIMP CWdmDriverContext::SetEngineWordA(ULONG word)
{
    m_Params->m_EngineWords[0] = static_cast<LONG>(word);
    return S_OK;
}

STDMETHODIMP CWdmDriverContext::SetEngineWordB(ULONG word)
{
    m_Params->m_EngineWords[1] = static_cast<LONG>(word);
    return S_OK;
}

STDMETHODIMP CWdmDriverContext::CreateMultichannelVoice(IUnknown** voice, IUnknown* dataSource,
                                                        const WAVEFORMATEX* format, IUnknown*)
{
    if (!voice)
        return E_INVALIDARG;
    *voice = nullptr;
    if (!format || (format->wBitsPerSample != 16 && format->wBitsPerSample != 24 && format->wBitsPerSample != 32) ||
        (format->nChannels != 6 && format->nChannels != 8))
        return DSERR_ALLOCATED;
    return CreateEngineVoice(this, voice, dataSource, format, FALSE, kVoiceTypeMultichannel);
}

STDMETHODIMP CWdmDriverContext::SetEngineWordC(ULONG word)
{
    if (m_Open)
        return E_FAIL;
    m_Params->m_EngineWords[2] = static_cast<LONG>(word);
    return S_OK;
}

STDMETHODIMP CWdmDriverContext::GetVersionRecord(void* record)
{
    if (!record)
        return E_INVALIDARG;
    memcpy(record, &m_Params->m_Version, sizeof(m_Params->m_Version));
    return S_OK;
}

STDMETHODIMP CWdmDriverContext::SetEngineWordD(ULONG word)
{
    m_Params->m_EngineWords[3] = static_cast<LONG>(word);
    return S_OK;
}

STDMETHODIMP CWdmDriverContext::SetEngineWordE(ULONG word)
{
    m_Params->m_EngineWords[4] = static_cast<LONG>(word);
    return S_OK;
}

STDMETHODIMP CWdmDriverContext::SetEngineWordF(ULONG word)
{
    m_Params->m_EngineWords[5] = static_cast<LONG>(word);
    return S_OK;
}

STDMETHODIMP CWdmDriverContext::SetEngineWordG(ULONG word)
{
    m_Params->m_EngineWords[6] = static_cast<LONG>(word);
    m_Params->m_HighRateTapEnable = static_cast<LONG>(word);
    return S_OK;
}

STDMETHODIMP CWdmDriverContext::SetSourceGain(float gainDb)
{
    // In dB (0, the record's default, is unity); every 3D voice scales its
    // final gain by it and recomputes on its next frame.
    if (!std::isfinite(gainDb) || gainDb > kMaximumSourceGainDb)
        return E_INVALIDARG;
    m_Params->m_SourceGain = gainDb;
    const float linear = SourceGainFactor();
    m_PropertyLock.Acquire();
    for (CVoice* voice = m_VoiceList; voice; voice = voice->m_NextVoice)
        voice->SetSourceGain(linear);
    m_PropertyLock.Release();
    return S_OK;
}

STDMETHODIMP CWdmDriverContext::CreateVoiceEx(IUnknown** voice, IUnknown* dataSource, const WAVEFORMATEX* format,
                                              IUnknown*)
{
    if (!voice)
        return E_INVALIDARG;
    *voice = nullptr;
    if (!format || !IsSampleWidth(format->wBitsPerSample) || (format->nChannels != 1 && format->nChannels != 2))
        return DSERR_ALLOCATED;
    return CreateEngineVoice(this, voice, dataSource, format, FALSE, kVoiceTypeExtended);
}

STDMETHODIMP CWdmDriverContext::CreateDeviceRateSideStream(IUnknown** stream, IUnknown* dataSource,
                                                           const WAVEFORMATEX* format)
{
    if (!stream)
        return E_INVALIDARG;
    *stream = nullptr;
    if (!format || format->nSamplesPerSec != m_OutputRate || format->nChannels != 2)
        return DSERR_ALLOCATED;
    const LONG sampleFormat = m_Params->m_SampleFormat;
    if (format->wBitsPerSample == 16 ? sampleFormat != 0 : (sampleFormat != 2 && sampleFormat != 4))
        return DSERR_ALLOCATED;
    return CreateSideStreamNode(stream, dataSource, format, kAdapterTap);
}

STDMETHODIMP CWdmDriverContext::CreateMicEffectNode(IUnknown** object)
{
    if (!object)
        return E_INVALIDARG;
    *object = nullptr;
    const ENGINE_NEIGHBOUR_SERVICES* services = EngineNeighbourServices();
    if (!services || !services->CreateMicEffectNode)
        return E_NOTIMPL;
    return services->CreateMicEffectNode(this, object);
}

STDMETHODIMP CWdmDriverContext::SetMasterGain(LONG gainDb)
{
    m_Params->m_MasterGain = DecibelToGain(gainDb) << 5;
    return S_OK;
}
