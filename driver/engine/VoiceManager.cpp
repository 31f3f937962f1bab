// The stream manager's voice manager: voices are counted against the
// non-3D limit L and the 3D limit L3 = min(L, 3D limit), each in a table of
// limit + 1 entries while it holds resources; a full table reclaims a
// finished voice first and then, for 3D voices, steals by the mode:
//
//   mode 0, 2   refuse
//   mode 1      the playing voice with the least remaining time, unless the
//               new voice's time is below 9/8 of it
//   mode 3      the playing voice of greatest steal rank (ties: least time)
#include "StreamManager.h"

#include "ChannelSplitNode.h"
#include "EngineResults.h"
#include "Voice.h"

namespace {

constexpr ULONG kEngineFlagReclaim = 0x100;

CVoice* VoiceOf(IUnknown* entry)
{
    return entry ? static_cast<CVoice*>(static_cast<IVoiceBuffer*>(entry)) : nullptr;
}

BOOLEAN IsPlaying(const CVoice* voice)
{
    return voice->m_RunState == VoiceRunning && voice->m_PlayState == VoicePlaying ? TRUE : FALSE;
}

}  // namespace

// The frame's 3D update walks the list: it changes under the property lock.
VOID CStreamManager::LinkVoice(CVoice* voice)
{
    m_PropertyLock.Acquire();
    voice->m_PreviousVoice = nullptr;
    voice->m_NextVoice = m_VoiceList;
    if (m_VoiceList)
        m_VoiceList->m_PreviousVoice = voice;
    m_VoiceList = voice;
    m_PropertyLock.Release();
}

VOID CStreamManager::UnlinkVoice(CVoice* voice)
{
    m_PropertyLock.Acquire();
    if (voice->m_PreviousVoice || m_VoiceList == voice) {
        if (voice->m_PreviousVoice)
            voice->m_PreviousVoice->m_NextVoice = voice->m_NextVoice;
        else
            m_VoiceList = voice->m_NextVoice;
        if (voice->m_NextVoice)
            voice->m_NextVoice->m_PreviousVoice = voice->m_PreviousVoice;
        voice->m_NextVoice = nullptr;
        voice->m_PreviousVoice = nullptr;
    }
    m_PropertyLock.Release();
}

VOID CStreamManager::DisconnectAllVoices()
{
    for (CVoice* voice = m_VoiceList; voice; voice = voice->m_NextVoice)
        voice->Disconnect();
}

VOID CStreamManager::ReserveAllVoices()
{
    for (CVoice* voice = m_VoiceList; voice; voice = voice->m_NextVoice)
        if (!voice->IsConnected())
            AllocateVoice(voice, FALSE);
}

VOID CStreamManager::CountVoice(CVoice* voice, ULONG amount, BOOLEAN add)
{
    const BOOLEAN positional = voice->m_Positional;
    IUnknown** table = positional ? m_Voices3D : m_Voices;
    const ULONG limit3D = m_Voice3DLimit < m_VoiceLimit ? m_Voice3DLimit : m_VoiceLimit;
    const ULONG size = (positional ? limit3D : m_VoiceLimit) + 1;
    const ULONG old = voice->m_ResourceCount;
    if (!add && amount > old)
        amount = old;
    const ULONG count = add ? old + amount : old - amount;
    voice->m_ResourceCount = count;
    if (table) {
        IUnknown* entry = static_cast<IVoiceBuffer*>(voice);
        if (count == 0) {
            for (ULONG i = 0; i < size; ++i)
                if (table[i] == entry)
                    table[i] = nullptr;
        } else if (old == 0) {
            for (ULONG i = 0; i < size; ++i)
                if (!table[i]) {
                    table[i] = entry;
                    break;
                }
        }
    }
    ULONG* counter = positional ? &m_Voice3DCount : &m_VoiceCount;
    if (add) {
        m_VoiceTotal += amount;
        *counter += amount;
    } else {
        m_VoiceTotal -= amount <= m_VoiceTotal ? amount : m_VoiceTotal;
        *counter -= amount <= *counter ? amount : *counter;
    }
}

HRESULT CStreamManager::AllocateVoice(CVoice* voice, BOOLEAN steal)
{
    if (!voice)
        return E_INVALIDARG;
    const BOOLEAN positional = voice->m_Positional;
    IUnknown** table = positional ? m_Voices3D : m_Voices;
    const ULONG limit3D = m_Voice3DLimit < m_VoiceLimit ? m_Voice3DLimit : m_VoiceLimit;
    const ULONG size = (positional ? limit3D : m_VoiceLimit) + 1;
    for (;;) {
        const HRESULT result = voice->Connect();
        if (SUCCEEDED(result))
            return S_OK;
        if (result != DSERR_ALLOCATED || !steal || !table)
            return result;
        if (!positional && !(m_EngineFlags & kEngineFlagReclaim))
            return DSERR_ALLOCATED;
        // A finished voice goes first.
        CVoice* victim = nullptr;
        for (ULONG i = 0; i < size && !victim; ++i) {
            CVoice* v = VoiceOf(table[i]);
            if (v && v != voice && v->m_PlayState == VoiceFinished)
                victim = v;
        }
        if (victim) {
            victim->Disconnect();
            continue;
        }
        if (!positional)
            return DSERR_ALLOCATED;
        const ULONG64 newTime = voice->RemainingTimeMs();
        switch (m_VoiceManagerMode) {
        case 0:
        case 2:
            return DSERR_ALLOCATED;
        case 1: {
            ULONG64 victimTime = 0;
            for (ULONG i = 0; i < size; ++i) {
                CVoice* v = VoiceOf(table[i]);
                if (!v || v == voice || !IsPlaying(v))
                    continue;
                const ULONG64 time = v->RemainingTimeMs();
                if (!victim || time < victimTime) {
                    victim = v;
                    victimTime = time;
                }
                if (time == 0)
                    break;
            }
            if (!victim || newTime < victimTime + victimTime / 8)
                return DSERR_ALLOCATED;
            break;
        }
        case 3: {
            ULONG bestRank = voice->StealRank();
            ULONG64 bestTime = newTime;
            for (ULONG i = 0; i < size; ++i) {
                CVoice* v = VoiceOf(table[i]);
                if (!v || v == voice || !IsPlaying(v))
                    continue;
                const ULONG rank = v->StealRank();
                const ULONG64 time = v->RemainingTimeMs();
                if (rank > bestRank || (rank == bestRank && time <= bestTime)) {
                    victim = v;
                    bestRank = rank;
                    bestTime = time;
                }
            }
            if (!victim)
                return DSERR_ALLOCATED;
            break;
        }
        default:
            return E_FAIL;
        }
        victim->MarkStolen();
        victim->Disconnect();
    }
}

// The splitter serves the front pair to the output-rate mixer and the rest
// to the multichannel mixer (the first eight-channel mixer above six
// channels); both read it in their late pass, front first. E_NOTIMPL when
// the splitter refuses the width.
HRESULT CStreamManager::ConnectThroughSplitter(CVoice* voice, ULONG channels, ULONG rate, ULONG bits,
                                               CMixerNode** mixer)
{
    auto* splitter = new CChannelSplitNode(m_Params);
    if (!splitter)
        return E_OUTOFMEMORY;
    splitter->AddRef();
    IAudioNodeOutput* voiceSide = static_cast<IAudioNodeOutput*>(voice);
    if (!splitter->Init(voiceSide, rate, channels, bits, m_ActiveConfig)) {
        voiceSide->SetSink(nullptr);
        splitter->Release();
        return bits / 8 == 2 || bits / 8 == 4 ? E_OUTOFMEMORY : E_NOTIMPL;
    }
    CMixerNode* rest = channels > 6 && m_EightMixerA ? m_EightMixerA : m_MainMixer;
    CloseRenderGateAndWait();
    HRESULT result = rest->ConnectInput(splitter->RestSide(), rate, 1, 0);
    if (SUCCEEDED(result))
        result = m_OutputRateMixer->ConnectInput(splitter->FrontSide(), rate, 0, 0);
    if (FAILED(result))
        voiceSide->SetSink(nullptr);  // the splitter goes, and its connections with it
    OpenRenderGate();
    splitter->Release();  // the voice holds it as its sink
    if (FAILED(result))
        return E_OUTOFMEMORY;
    voice->m_Splitter = splitter;
    *mixer = rest;
    return S_OK;
}

HRESULT CStreamManager::ConnectVoice(CVoice* voice, ULONG channels, ULONG rate, ULONG bits, BOOLEAN positional,
                                     BOOLEAN forceHighRate, CMixerNode** mixer)
{
    if (!voice || !mixer)
        return E_INVALIDARG;
    *mixer = nullptr;
    if (m_ChannelCount && channels > m_ChannelCount)
        channels = m_ChannelCount;
    const ULONG limit = m_VoiceLimit;
    const ULONG limit3D = m_Voice3DLimit < m_VoiceLimit ? m_Voice3DLimit : m_VoiceLimit;
    const BOOLEAN underLimits = m_VoiceTotal < limit && m_VoiceCount < limit ? TRUE : FALSE;
    if (voice->m_Type == kVoiceTypeMultichannel && !positional && m_MainMixer && m_OutputRateMixer &&
        m_VoiceCount < limit) {
        const HRESULT split = ConnectThroughSplitter(voice, channels, rate, bits, mixer);
        // A width the splitter does not take goes straight to a multichannel mixer.
        if (split != E_NOTIMPL)
            return split;
    }
    CMixerNode* target = nullptr;
    if (m_HighRateMixer &&
        (forceHighRate || (!positional && rate >= 96000 && channels == 2 && m_VoiceCount < limit && m_Params &&
                           m_Params->m_HighRateTapEnable)))
        target = m_HighRateMixer;
    else if (!positional && channels > 2 && underLimits)
        target = channels <= 6 ? (m_EightMixerA ? m_EightMixerA : m_MainMixer)
                               : (m_EightMixerB ? m_EightMixerB : m_MainMixer);
    else if (!positional && channels <= 2 && underLimits)
        target = m_OutputRateMixer;
    else if (positional && m_VoiceTotal < limit && m_Voice3DCount < limit3D)
        target = m_Submix;
    if (!target)
        return DSERR_ALLOCATED;
    // The bus's input list is walked by the period. A 3D voice joins the
    // submix through its 3D node.
    CloseRenderGateAndWait();
    const HRESULT result = positional ? voice->Attach3D(target)
                                      : target->ConnectInput(static_cast<IAudioNodeOutput*>(voice), rate, 0, 0);
    OpenRenderGate();
    if (FAILED(result))
        return DSERR_ALLOCATED;
    *mixer = target;
    return S_OK;
}
