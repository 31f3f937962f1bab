// Mixing graph build and teardown, reverb rebuild and the client list.
#include "StreamManager.h"

#include "EngineTrace.h"
#include "OutputNode.h"
#include "ReverbListener.h"
#include "ReverbProcessor.h"
#include "OutputStageNode.h"

#include <cstring>

namespace {

constexpr ULONG kOwnerRenderStreamRequest = 1;

WORD BitsForSampleFormat(LONG format)
{
    if (format == 0)
        return 16;
    if (format == 1)
        return 24;
    return 32;
}

// The global reverb's render node on `reverbMixer`: a processor, the node
// joined to the main mixer, the listener bound to the processor and loaded
// with the saved environment (as an external record in the global mode).
HRESULT AttachReverb(CEngineParameters* params, CMixerNode* mainMixer, CMixerNode* reverbMixer, ULONG rate,
                     CReverbListener* listener, ULONG type, const I3DL2_LISTENER_RECORD& environment,
                     IUnknown** output, PVOID* processorOut)
{
    auto* processor = new CReverbProcessor();
    if (!processor)
        return E_OUTOFMEMORY;
    auto* node = new COutputNode();
    if (!node) {
        delete processor;
        return E_OUTOFMEMORY;
    }
    node->AddRef();
    HRESULT result = node->Init(params, mainMixer, processor, reverbMixer, rate, 0);
    if (FAILED(result)) {
        node->DetachProcessor();
        node->Release();
        delete processor;
        return result;
    }
    listener->AttachProcessor(processor);
    // An application model's values are no longer held back by an
    // environment the global reverb set before.
    if (type != 4)
        listener->ReleaseExternal();
    switch (type) {
    case 1:
        listener->ResetEax1Listener();
        break;
    case 8:
        listener->ResetEax2();
        break;
    case 2:
        listener->ResetForApplication();
        break;
    default:
        listener->ResetForGlobalReverb();
        break;
    }
    if (type == 4)
        listener->SetEnvironmentRecord(&environment, 1);
    else
        listener->SetI3DL2Parameters(&environment);
    if (type == 8)
        listener->ApplyDeferred();
    else
        listener->Update();
    node->Start();
    *output = static_cast<IAudioNode*>(node);
    *processorOut = processor;
    return S_OK;
}

}  // namespace

HRESULT CStreamManager::MakeReverbBranch()
{
    if (!m_ReverbListener) {
        m_ReverbListener = new CReverbListener(&m_GlobalEnvironment);
        if (!m_ReverbListener)
            return E_OUTOFMEMORY;
    }
    HRESULT result = MakeMixer(&m_ReverbMixer, m_ReverbRate, 2, MixerRoleReverb, m_OutputRate);
    if (FAILED(result))
        return result;
    return AttachReverb(m_Params, m_MainMixer, m_ReverbMixer, m_ReverbRate,
                        static_cast<CReverbListener*>(m_ReverbListener), m_ReverbListenerType, m_GlobalEnvironment,
                        &m_ReverbOutput, &m_ReverbProcessor);
}

VOID CStreamManager::ReleaseReverbBranch()
{
    ReleaseMixer(&m_ReverbMixer);
    if (m_ReverbOutput) {
        // Readers may still hold the node: it lets go of the processor first.
        static_cast<COutputNode*>(static_cast<IAudioNode*>(m_ReverbOutput))->DetachProcessor();
        m_ReverbOutput->Release();
        m_ReverbOutput = nullptr;
    }
    delete static_cast<CReverbProcessor*>(m_ReverbProcessor);
    m_ReverbProcessor = nullptr;
}

HRESULT CStreamManager::MakeMixer(CMixerNode** mixer, ULONG rate, ULONG channels, ULONG role, ULONG outputRate)
{
    auto* node = new CMixerNode();
    if (!node)
        return E_OUTOFMEMORY;
    HRESULT result = node->Init(m_Params, rate, channels, role, outputRate, m_ModeWords[0]);
    if (FAILED(result)) {
        // Init adds the creator's reference only on success.
        node->AddRef();
        node->Release();
        return result;
    }
    node->UpdateCrossfeed(m_ActiveConfig);
    *mixer = node;
    return S_OK;
}

VOID CStreamManager::ReleaseMixer(CMixerNode** mixer)
{
    if (*mixer) {
        (*mixer)->Stop();
        (*mixer)->Release();
        *mixer = nullptr;
    }
}

HRESULT CStreamManager::BuildGraph()
{
    // The main mixer carries every engine channel: the effect chain reads
    // them all and folds them into the device's layout, whose channel count
    // (the main layout's) is the device stream's.
    const ULONG mainChannels = MainChannelsFor(m_ActiveConfig);
    HRESULT result = MakeMixer(&m_MainMixer, m_MixRate, m_ChannelCount, MixerRoleMain, m_OutputRate);
    if (FAILED(result))
        return result;

    // The effect chain below the main mixer; it feeds the device render stream.
    const ENGINE_NEIGHBOUR_SERVICES* services = EngineNeighbourServices();
    if (!services || !services->CreateEffectChain) {
        ReleaseMixer(&m_MainMixer);
        return E_NOTIMPL;
    }
    result = services->CreateEffectChain(m_Context, &m_EffectChain);
    if (SUCCEEDED(result) && !m_EffectChain)
        result = E_OUTOFMEMORY;
    if (SUCCEEDED(result))
        result = m_EffectChain->Configure(m_Context, m_MainMixer, m_ActiveConfig, m_MixRate, m_OutputRate,
                                          m_ChannelCount);
    if (FAILED(result)) {
        if (m_EffectChain)
            m_EffectChain->Release();
        m_EffectChain = nullptr;
        ReleaseMixer(&m_MainMixer);
        return result;
    }
    m_MainMixer->SetSink(m_EffectChain);

    WAVE_HOST_FORMAT format = {};
    format.Format.wFormatTag = WAVE_FORMAT_PCM;
    format.Format.nChannels = static_cast<WORD>(mainChannels);
    format.Format.nSamplesPerSec = m_OutputRate;
    format.Format.wBitsPerSample = BitsForSampleFormat(m_Params->m_SampleFormat);
    format.Format.nBlockAlign = static_cast<WORD>(format.Format.wBitsPerSample * mainChannels / 8);
    format.Format.nAvgBytesPerSec = m_OutputRate * format.Format.nBlockAlign;
    PVOID stream = nullptr;
    result = RequestOwner(kOwnerRenderStreamRequest, m_EffectChain, &format, &stream);
    if (FAILED(result) || !stream) {
        m_EffectChain->Release();
        m_EffectChain = nullptr;
        ReleaseMixer(&m_MainMixer);
        return FAILED(result) ? result : E_FAIL;
    }
    m_DeviceStream = static_cast<IAudioNode*>(stream);
    m_EffectChain->SetDeviceStream(m_DeviceStream);
    m_DeviceStream->Release();  // the chain keeps the stream

    // The reverb branch, when a reverb mode is in force.
    if (m_ReverbListenerType) {
        result = MakeReverbBranch();
        if (FAILED(result))
            return result;
        // The application's values of the model come back (the gate is closed).
        if (m_ReverbSaved && m_SavedReverbType == m_ReverbListenerType)
            static_cast<CReverbListener*>(m_ReverbListener)->RestoreApplication(m_SavedReverb, m_SavedReverbType);
    }
    m_ReverbSaved = FALSE;

    result = MakeMixer(&m_Submix, 44100, m_ChannelCount, MixerRoleSubmix44, m_OutputRate);
    if (FAILED(result))
        return result;
    result = m_MainMixer->ConnectInput(m_Submix, 44100, 1, 1);
    if (FAILED(result))
        return result;

    // The output-rate mixer and the first eight-channel mixer reach the main
    // mixer through their output stages.
    result = MakeMixer(&m_OutputRateMixer, m_MixRate, 2, MixerRoleOutputRate, m_OutputRate);
    if (FAILED(result))
        return result;
    result = CreateOutputStage(m_Params, m_OutputRateMixer, m_MainMixer, m_ActiveConfig, m_MixRate, m_ChannelCount,
                               FALSE, &m_OutputDecoder);
    if (FAILED(result))
        return result;
    if (m_ChannelCount > 6) {
        result = MakeMixer(&m_EightMixerA, m_MixRate, m_ChannelCount, MixerRoleEightChannelA, m_OutputRate);
        if (FAILED(result))
            return result;
        result = CreateOutputStage(m_Params, m_EightMixerA, m_MainMixer, m_ActiveConfig, m_MixRate, m_ChannelCount,
                                   TRUE, &m_EightDecoder);
        if (FAILED(result))
            return result;
        result = MakeMixer(&m_EightMixerB, m_MixRate, m_ChannelCount, MixerRoleEightChannelB, m_OutputRate);
        if (FAILED(result))
            return result;
        result = m_MainMixer->ConnectInput(m_EightMixerB, m_MixRate, 1, 1);
        if (FAILED(result))
            return result;
    }
    if ((m_OutputRate == 96000 || m_OutputRate == 192000) && m_Params->m_HighRateTapEnable) {
        result = MakeMixer(&m_HighRateMixer, m_OutputRate, 2, MixerRoleHighRate, m_OutputRate);
        if (FAILED(result))
            return result;
        result = m_EffectChain->AttachOutputConnection(m_HighRateMixer);
        if (FAILED(result))
            return result;
    }
    if (m_NotifyOwner && m_Owner)
        m_Owner->SpeakerConfigChanged(m_ActiveConfig);

    result = m_MainMixer->Start();
    if (FAILED(result))
        return result;
    for (CMixerNode* mixer : {m_ReverbMixer, m_Submix, m_OutputRateMixer, m_EightMixerA, m_EightMixerB,
                              m_HighRateMixer})
        if (mixer)
            mixer->Start();
    ReserveAllVoices();
    if (m_PreEffectStream)
        m_EffectChain->AttachPreEffectTap(m_PreEffectStream);
    if (m_PostEffectStream)
        m_EffectChain->AttachPostEffectTap(m_PostEffectStream);
    const ULONG latencyFrames =
        static_cast<ULONG>(static_cast<ULONG64>(static_cast<ULONG>(m_Params->m_LatencyMs)) * m_OutputRate / 1000);
    m_MainMixer->SetSinkLatency(latencyFrames);
    OpenRenderGate();
    m_GraphBuilt = TRUE;
    return S_OK;
}

VOID CStreamManager::TearDownGraph()
{
    // A built graph has an open gate; a failed or absent one left it closed.
    if (m_GraphBuilt)
        CloseRenderGateAndWait();
    DisconnectAllVoices();
    ReleaseReverbBranch();
    auto* listener = static_cast<CReverbListener*>(m_ReverbListener);
    if (listener && (m_ReverbListenerType == kReverbModeEax1 || m_ReverbListenerType == kReverbModeI3DL2 ||
                     m_ReverbListenerType == kReverbModeEax2)) {
        listener->SaveApplication(&m_SavedReverb);
        m_SavedReverbType = m_ReverbListenerType;
        m_ReverbSaved = TRUE;
    }
    delete listener;
    m_ReverbListener = nullptr;
    ReleaseMixer(&m_Submix);
    ReleaseMixer(&m_OutputRateMixer);
    if (m_OutputDecoder) {
        m_OutputDecoder->Release();
        m_OutputDecoder = nullptr;
    }
    ReleaseMixer(&m_EightMixerA);
    if (m_EightDecoder) {
        m_EightDecoder->Release();
        m_EightDecoder = nullptr;
    }
    ReleaseMixer(&m_EightMixerB);
    ReleaseMixer(&m_HighRateMixer);
    if (m_EffectChain) {
        // The side streams hold the chain as their sink: unbound first.
        m_EffectChain->DetachPreEffectTap();
        m_EffectChain->DetachPostEffectTap();
        m_EffectChain->Release();
        m_EffectChain = nullptr;
    }
    m_DeviceStream = nullptr;  // held by the chain
    ReleaseMixer(&m_MainMixer);
    m_GraphBuilt = FALSE;
}

HRESULT CStreamManager::RebuildReverb(ULONG type)
{
    if (!m_MainMixer)
        return E_NOTIMPL;
    if (type != 1 && type != 2 && type != 4 && type != 8)
        return E_NOTIMPL;
    CloseRenderGateAndWait();
    DisconnectAllVoices();
    ReleaseReverbBranch();
    m_ReverbListenerType = type;
    HRESULT result = MakeReverbBranch();
    if (FAILED(result)) {
        // The engine goes on without reverb.
        ReleaseReverbBranch();
        m_ReverbListenerType = 0;
    } else if (m_ReverbMixer) {
        m_ReverbMixer->Start();
    }
    ReserveAllVoices();
    OpenRenderGate();
    return result;
}

BOOLEAN CStreamManager::GivesVoicesTheGlobalSend() const
{
    return m_ReverbListenerType == kReverbModeGlobal && m_GlobalReverbActive && m_ReverbMixer && m_ReverbListener
               ? TRUE
               : FALSE;
}

HRESULT CStreamManager::ApplyGlobalReverb()
{
    if (!m_MainMixer)
        return E_NOTIMPL;
    // The processor is loaded between frames: a rebuild under a closed gate.
    // The voices' property calls rebuild too: one at a time.
    m_PropertyLock.Acquire();
    const HRESULT result = RebuildReverb(4);
    m_PropertyLock.Release();
    return result;
}

ULONG CStreamManager::AddClient(ULONG id)
{
    auto* entry = static_cast<ENGINE_CLIENT*>(EngineAlloc(sizeof(ENGINE_CLIENT)));
    if (!entry)
        return 0;
    entry->Id = id;
    entry->Active = 1;
    entry->ListenerState = nullptr;
    entry->Previous = nullptr;
    entry->Next = m_Clients;
    if (m_Clients)
        m_Clients->Previous = entry;
    m_Clients = entry;
    ++m_ClientCount;
    m_CurrentClient = id;
    return 1;
}

ENGINE_CLIENT* CStreamManager::FindClient(ULONG id)
{
    for (ENGINE_CLIENT* entry = m_Clients; entry; entry = entry->Next)
        if (entry->Id == id)
            return entry;
    return nullptr;
}

ULONG CStreamManager::RemoveClient(ULONG id)
{
    ENGINE_CLIENT* entry = FindClient(id);
    if (!entry)
        return 0;
    if (m_ClientCursor == entry)
        m_ClientCursor = entry->Next;
    if (entry->Previous)
        entry->Previous->Next = entry->Next;
    else
        m_Clients = entry->Next;
    if (entry->Next)
        entry->Next->Previous = entry->Previous;
    EngineFree(entry);
    --m_ClientCount;
    if (m_ClientCount)
        return 1;
    // The last client left: back to the global environment.
    if (m_MainMixer)
        ApplyGlobalReverb();
    if (m_GraphBuilt) {
        CloseRenderGateAndWait();
        DisconnectAllVoices();
        ReserveAllVoices();
        OpenRenderGate();
    }
    m_FrameLock.Acquire();
    m_PendingReverb = TRUE;
    m_FrameLock.Release();
    m_CurrentClient = 0;
    return 1;
}

VOID CStreamManager::EmptyClientList()
{
    m_ClientCursor = m_Clients;
    while (m_ClientCursor) {
        ENGINE_CLIENT* entry = m_ClientCursor;
        m_ClientCursor = entry->Next;
        EngineFree(entry);
    }
    m_Clients = nullptr;
    m_ClientCount = 0;
}
