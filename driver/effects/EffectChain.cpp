#include "EffectChain.h"

#include "DriverContext.h"
#include "EngineParameters.h"
#include "EventArray.h"
#include "MixerNode.h"
#include "NodeConnection.h"
#include "PitchShifter.h"
#include "RateConverter.h"
#include "RoomConvolver.h"
#include "StreamFormat.h"

#include <cmath>
#include <cstring>

namespace {

// Speaker configuration -> stored configuration, device and main channels, LFE.
constexpr struct {
    ULONG Config;
    SPEAKER_LAYOUT_ROW Row;
} kSpeakerLayouts[] = {
    {1, {1, 2, 2, FALSE}},   {2, {4, 2, 2, FALSE}},  {3, {3, 4, 4, FALSE}},  {4, {4, 2, 2, FALSE}},
    {5, {5, 4, 4, FALSE}},   {6, {6, 6, 5, TRUE}},   {7, {7, 8, 7, TRUE}},   {19, {19, 6, 4, TRUE}},
    {20, {20, 6, 2, TRUE}},
};

constexpr ULONG kWorkChannelFloats = kChainHistory + kChainBlockFrames;  // 164 (656 bytes)
constexpr ULONG kPerDeviceChannelFloats = 3 * kChainMaxOutputFrames;    // output, dry copy, scratch
constexpr ULONG kSideBufferEntries = 512;
constexpr float kVocalFadingGuard = 1e-12f;

BOOLEAN KnownRateConversion(ULONG mixRate, ULONG outputRate)
{
    if (outputRate == mixRate)
        return mixRate == 44100 || mixRate == 48000 || mixRate == 96000 || mixRate == 192000;
    if (mixRate == 44100)
        return outputRate == 88200 || outputRate == 176400;
    if (mixRate == 48000)
        return outputRate == 96000 || outputRate == 192000 || outputRate == 8000;
    return FALSE;
}

// Saturating add of a side-stream value (device width, see FetchDeviceRateSide)
// into the sample at d.
template <ULONG Format>
inline VOID AddSaturating(UCHAR* d, LONG value)
{
    if constexpr (Format == SampleFormatPcm16) {
        LONG v = static_cast<SHORT>(d[0] | (d[1] << 8)) + value;
        v = v > 32767 ? 32767 : v < -32768 ? -32768 : v;
        d[0] = static_cast<UCHAR>(v);
        d[1] = static_cast<UCHAR>(v >> 8);
    } else if constexpr (Format == SampleFormatPcm24) {
        LONG v = static_cast<LONG>(static_cast<ULONG>(d[0] | (d[1] << 8) | (d[2] << 16)) << 8) >> 8;
        v += value;
        v = v > 8388607 ? 8388607 : v < -8388608 ? -8388608 : v;
        d[0] = static_cast<UCHAR>(v);
        d[1] = static_cast<UCHAR>(v >> 8);
        d[2] = static_cast<UCHAR>(v >> 16);
    } else {
        ULONG bits = static_cast<ULONG>(d[0]) | (static_cast<ULONG>(d[1]) << 8) | (static_cast<ULONG>(d[2]) << 16) |
                     (static_cast<ULONG>(d[3]) << 24);
        if constexpr (Format == SampleFormatFloat) {
            float f;
            memcpy(&f, &bits, sizeof(f));
            f += static_cast<float>(value / 2147483648.0);
            f = f > 1.0f ? 1.0f : f < -1.0f ? -1.0f : f;
            memcpy(&bits, &f, sizeof(bits));
        } else if constexpr (Format == SampleFormatPcm24In32Low) {
            LONG v = static_cast<LONG>(bits) + value;
            v = v > 8388607 ? 8388607 : v < -8388608 ? -8388608 : v;
            bits = static_cast<ULONG>(v);
        } else {
            double v = static_cast<double>(static_cast<LONG>(bits)) + value;
            v = v > 2147483647.0 ? 2147483647.0 : v < -2147483647.0 ? -2147483647.0 : v;
            bits = static_cast<ULONG>(static_cast<LONG>(v));
        }
        d[0] = static_cast<UCHAR>(bits);
        d[1] = static_cast<UCHAR>(bits >> 8);
        d[2] = static_cast<UCHAR>(bits >> 16);
        d[3] = static_cast<UCHAR>(bits >> 24);
    }
}

// Side value in 16-bit scale -> the integer the device width adds.
LONG SideValue(ULONG format, float x)
{
    double scale = 1.0;
    double limit = 32767.0;
    if (format == SampleFormatPcm24 || format == SampleFormatPcm24In32Low) {
        scale = 256.0;
        limit = 8388607.0;
    } else if (format != SampleFormatPcm16) {
        scale = 65536.0;
        limit = 2147483647.0;
    }
    double v = x * scale;
    if (!(v < limit))
        v = v >= limit ? limit : 0.0;
    if (v < -limit)
        v = -limit;
    return static_cast<LONG>(std::lround(v));
}

}  // namespace

BOOLEAN SpeakerLayoutFor(ULONG speakerConfig, SPEAKER_LAYOUT_ROW* row)
{
    for (const auto& entry : kSpeakerLayouts)
        if (entry.Config == speakerConfig) {
            *row = entry.Row;
            return TRUE;
        }
    return FALSE;
}

CEffectChain::CEffectChain()
    : m_Upstream(nullptr), m_SideStream(nullptr), m_DeviceRateSideStream(nullptr), m_Consumer(nullptr),
      m_DeviceStream(nullptr), m_Ring(nullptr), m_Engine(nullptr), m_Settings(nullptr), m_Events(nullptr),
      m_BassManager(nullptr), m_Equaliser(nullptr), m_SmartVolume(nullptr), m_FilterData(nullptr), m_RoomConvolver(nullptr), m_PitchShifter(nullptr), m_Interpolators{}, m_Decimators{}, m_Dither{}, m_ClientBit(kEffectChainBit),
      m_SpeakerConfig(0), m_DeviceChannels(0), m_WireChannels(0), m_EngineChannels(0), m_MainChannels(0), m_Lfe(FALSE),
      m_BlockFrames(kChainBlockFrames), m_MixRate(0), m_OutputRate(0), m_SampleFormat(0), m_BlockMemory(nullptr),
      m_Work{}, m_Output{}, m_MonoFold(nullptr), m_DryCopy{}, m_Scratch{}, m_SideBuffers{}, m_OutputFrames(0),
      m_SpeakerLayout(0),
      m_BassMode(0), m_GainsUnity(TRUE), m_GainsPending(FALSE), m_ChannelMap{0, 1, 2, 3, 4, 5, 6, 7}, m_Routing{0, 1, 2, 3, 4, 5, 6, 7},
      m_VocalFadingOn(FALSE), m_VocalFadingLevel(0), m_PitchShiftOn(FALSE), m_PitchLevel(0), m_OptionWord(1),
      m_RoomIndex(0),
      m_Configured(FALSE), m_HasPanner(FALSE)
{
    for (float& gain : m_ChannelGains)
        gain = 1.0f;
}

CEffectChain::~CEffectChain()
{
    if (m_Consumer) {
        IAudioNode* consumer = m_Consumer;
        m_Consumer = nullptr;
        consumer->Release();
    }
    DetachTap(&m_SideStream);
    DetachTap(&m_DeviceRateSideStream);
    SetDeviceStream(nullptr);
    FreeModules();
}

HRESULT CEffectChain::Create(CWdmDriverContext*, IEffectChain** chain)
{
    if (!chain)
        return E_INVALIDARG;
    auto* made = new CEffectChain();
    *chain = made;
    if (!made)
        return E_OUTOFMEMORY;
    made->AddRef();
    return S_OK;
}

NTSTATUS CEffectChain::NonDelegatingQueryInterface(REFIID iid, PVOID* object)
{
    if (!object)
        return E_INVALIDARG;
    if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IAudioNode)) {
        *object = static_cast<IAudioNode*>(static_cast<IEffectChain*>(this));
    } else if (IsEqualGUID(iid, IID_IAudioNodeOutput)) {
        *object = static_cast<IAudioNodeOutput*>(this);
    } else {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

VOID CEffectChain::FreeModules()
{
    PreparePitchShifter(FALSE);
    delete m_BassManager;
    m_BassManager = nullptr;
    delete m_Equaliser;
    m_Equaliser = nullptr;
    delete m_SmartVolume;
    m_SmartVolume = nullptr;
    delete m_RoomConvolver;
    m_RoomConvolver = nullptr;
    m_Virtualiser.FreeProcessor();
    m_VirtualBass.Free();
    m_AdaptiveVolume.Free();
    for (ULONG c = 0; c < kChainChannels; ++c) {
        delete m_Interpolators[c];
        delete m_Decimators[c];
        delete m_Dither[c];
        m_Interpolators[c] = nullptr;
        m_Decimators[c] = nullptr;
        m_Dither[c] = nullptr;
    }
    EngineFree(m_BlockMemory);
    m_BlockMemory = nullptr;
}

// --- configuration ---------------------------------------------------------

STDMETHODIMP CEffectChain::Configure(CWdmDriverContext* context, CMixerNode* mainMixer, ULONG speakerConfig,
                                     ULONG mixRate, ULONG outputRate, ULONG channelCount)
{
    if (!context || !mainMixer)
        return E_INVALIDARG;
    m_Engine = context;
    SetFilterData(static_cast<const FILTER_DATA_TABLE*>(context->m_FilterData));
    return ConfigureWith(context->Parameters(), context->Events(), context->m_ChannelMap, mainMixer,
                         speakerConfig & 0xFF, mixRate, outputRate, channelCount);
}

HRESULT CEffectChain::ConfigureWith(CEngineParameters* params, CEventArray* events, const ULONG* channelMap,
                                    IAudioNodeOutput* upstream, ULONG speakerConfig, ULONG mixRate,
                                    ULONG outputRate, ULONG engineChannels)
{
    SPEAKER_LAYOUT_ROW row;
    if (m_Configured || !params || !upstream || !SpeakerLayoutFor(speakerConfig, &row) ||
        (engineChannels != 6 && engineChannels != 8) || !KnownRateConversion(mixRate, outputRate))
        return E_INVALIDARG;
    // 1. Record, rates, layout word.
    m_Settings = params;
    m_Events = events;
    m_MixRate = mixRate;
    m_OutputRate = outputRate;
    m_SpeakerLayout = m_Settings->GetSpeakerLayout(m_ClientBit);
    m_EngineChannels = engineChannels;
    m_BlockFrames = kChainBlockFrames;
    // 2. Layout.
    m_SpeakerConfig = row.StoredAs;
    m_DeviceChannels = row.DeviceChannels;
    m_WireChannels = speakerConfig == kMonoSpeakerConfig ? 1 : row.DeviceChannels;
    m_MainChannels = row.MainChannels;
    m_Lfe = row.Lfe;
    m_SampleFormat = m_Settings->m_SampleFormat >= 0 && m_Settings->m_SampleFormat <= 5
                         ? static_cast<ULONG>(m_Settings->m_SampleFormat)
                         : SampleFormatPcm16;
    // 3. The one block of work buffers.
    HRESULT result = AllocateBuffers();
    if (FAILED(result))
        return result;
    // 4. Channel map and routing.
    if (channelMap)
        for (ULONG k = 0; k < kChainChannels; ++k)
            m_ChannelMap[k] = channelMap[k];
    BuildOutputRouting(m_ChannelMap, m_DeviceChannels, m_EngineChannels, m_Routing);
    // 5. Upstream. The engine makes the chain the mixer's sink (which holds
    // the chain); the chain does not hold the mixer back.
    m_Upstream = upstream;
    // 6. The speaker-angle panner, aimed from the record; every reader
    // re-reads the speaker layout.
    m_Panner.Init(m_EngineChannels, m_SpeakerConfig);
    m_HasPanner = m_Panner.AllocateBuffers() ? TRUE : FALSE;
    AimPanner();
    m_Settings->m_SpeakerLayoutMask = kAllDirty;
    // 7. Equaliser (optional).
    CreateEqualiser();
    // 8. Karaoke block.
    const LONG* karaoke = m_Settings->m_KaraokeValues;
    m_VocalFadingLevel = karaoke[kVocalFadingLevelSlot];
    m_VocalFadingOn = karaoke[kKaraokeSwitchSlot] && karaoke[kVocalFadingSwitchSlot];
    m_PitchLevel = karaoke[kPitchShiftLevelSlot];
    // The shifter is made here for a switched-on pitch shift (a failure
    // leaves it off); later switches make and free it between two periods
    // (PreparePitchShifter).
    PreparePitchShifter(karaoke[kPitchShiftSwitchSlot] ? TRUE : FALSE);
    EnablePitchShift(karaoke[kKaraokeSwitchSlot] && karaoke[kPitchShiftSwitchSlot]);
    // 9. Option word; the trims are taken on the first block.
    m_OptionWord = m_Settings->m_OptionWord;
    m_Settings->m_VirtualizerMask |= m_ClientBit;
    // 10. Smart volume (optional).
    CreateSmartVolume();
    // 11. The room convolver when the output's room is on, else the
    // headphone processor when its switch is on for headphones (both
    // optional: without them the block folds).
    if ((m_SpeakerConfig == 1 && m_Settings->m_HpRoomSwitch) ||
        ((m_SpeakerConfig == 4 || m_SpeakerConfig == 20) && m_Settings->m_SpkRoomSwitch))
        EnableRoomConvolver(m_SpeakerConfig == 1 ? kOutputHeadphones : kOutputSpeakers, TRUE);
    else if (m_SpeakerConfig == static_cast<ULONG>(kOutputHeadphones) && m_Settings->m_DolbyHeadphoneSwitch)
        EnableDolbyHeadphone(TRUE);
    // 12. Bass manager (optional).
    m_BassManager = new CBassManager();
    if (m_BassManager) {
        LONG mode[3] = {};
        memcpy(mode, m_Settings->m_BassMode, sizeof(mode));
        if (!m_BassManager->Init(m_Settings, m_MainChannels, m_Lfe, 100, static_cast<float>(m_MixRate), mode[1],
                                 mode[2], 1)) {
            delete m_BassManager;
            m_BassManager = nullptr;
        }
        m_BassMode = mode[0];
    }
    // The virtual bass (on the mix-rate block) and adaptive volume (on the
    // output) nodes, made here so the render path never allocates; either
    // may be absent, its step then leaves the audio alone.
    m_VirtualBass.Create(m_MixRate, m_DeviceChannels);
    m_AdaptiveVolume.Create(m_OutputRate, m_DeviceChannels);
    // 13. Rate converters, one per device channel.
    for (ULONG c = 0; c < m_DeviceChannels; ++c) {
        if (m_OutputRate == 8000) {
            m_Decimators[c] = new CDecimator6x();
            if (!m_Decimators[c])
                return E_OUTOFMEMORY;
        } else if (m_OutputRate == 4 * m_MixRate) {
            m_Interpolators[c] = new CInterpolator4x();
            if (!m_Interpolators[c])
                return E_OUTOFMEMORY;
        }
    }
    // The SFX virtualiser (the driver context's) follows the mix rate.
    CSfxStage::MatchRate(m_Settings, m_MixRate);
    // 14. Dither states.
    if (m_Settings->m_Dither)
        for (ULONG c = 0; c < m_DeviceChannels; ++c) {
            m_Dither[c] = new CDitherState();
            if (!m_Dither[c])
                return E_OUTOFMEMORY;
        }
    m_Configured = TRUE;
    return S_OK;
}

VOID CEffectChain::CreateEqualiser()
{
    m_Equaliser = new CGraphicEq();
    if (m_Equaliser)
        m_Equaliser->Init(m_Work, m_DeviceChannels < m_EngineChannels ? m_DeviceChannels : m_EngineChannels,
                          m_Settings, m_MixRate);
}

VOID CEffectChain::CreateSmartVolume()
{
    const ULONG block = m_OutputRate == 88200 || m_OutputRate == 96000     ? 2 * kChainBlockFrames
                        : m_OutputRate == 176400 || m_OutputRate == 192000 ? 4 * kChainBlockFrames
                                                                           : kChainBlockFrames;
    m_SmartVolume = new CSmartVolume(m_DeviceChannels, block, m_Settings, 1);
    if (!m_SmartVolume)
        return;
    m_SmartVolume->SetChannelGains(m_ChannelGains);
    if (!m_SmartVolume->Init(m_OutputRate)) {
        delete m_SmartVolume;
        m_SmartVolume = nullptr;
        return;
    }
    m_SmartVolume->SetMode(m_Settings->m_SmartVolumeMode);
}

HRESULT CEffectChain::AllocateBuffers()
{
    // Work channels always 8, so every fold reads real (silent) channels;
    // per device channel: output, dry copy and scratch of 512 frames; then
    // the two side-stream integer buffers; 16 bytes for the alignment.
    const SIZE_T bytes = kChainChannels * kWorkChannelFloats * sizeof(float) +
                         m_DeviceChannels * kPerDeviceChannelFloats * sizeof(float) +
                         2 * kSideBufferEntries * sizeof(LONG) +
                         (m_WireChannels == 1 ? kChainMaxOutputFrames * sizeof(float) : 0) + 16;
    m_BlockMemory = EngineAlloc(bytes);
    if (!m_BlockMemory)
        return E_OUTOFMEMORY;
    memset(m_BlockMemory, 0, bytes);
    auto* cursor = reinterpret_cast<float*>((reinterpret_cast<ULONG_PTR>(m_BlockMemory) + 15) & ~ULONG_PTR(15));
    for (ULONG c = 0; c < kChainChannels; ++c) {
        m_Work[c] = cursor + kChainHistory;
        cursor += kWorkChannelFloats;
    }
    for (ULONG c = 0; c < m_DeviceChannels; ++c) {
        m_Output[c] = cursor;
        m_DryCopy[c] = cursor + kChainMaxOutputFrames;
        m_Scratch[c] = cursor + 2 * kChainMaxOutputFrames;
        cursor += kPerDeviceChannelFloats;
    }
    // Channels beyond the device's read as the last device channel's output
    // (never routed; keeps every output pointer valid).
    for (ULONG c = m_DeviceChannels; c < kChainChannels; ++c) {
        m_Output[c] = m_Output[m_DeviceChannels - 1];
        m_DryCopy[c] = m_DryCopy[m_DeviceChannels - 1];
        m_Scratch[c] = m_Scratch[m_DeviceChannels - 1];
    }
    m_SideBuffers[0] = reinterpret_cast<LONG*>(cursor);
    m_SideBuffers[1] = m_SideBuffers[0] + kSideBufferEntries;
    m_MonoFold = m_WireChannels == 1 ? reinterpret_cast<float*>(m_SideBuffers[1] + kSideBufferEntries) : nullptr;
    return S_OK;
}

// --- module switches -------------------------------------------------------

HRESULT CEffectChain::EnablePitchShift(BOOLEAN enable)
{
    // On a block's path: runs the shifter PreparePitchShifter made, never
    // allocates.
    m_PitchShiftOn = enable && m_PitchShifter ? TRUE : FALSE;
    if (m_PitchShiftOn)
        m_PitchShifter->SetLevel(m_PitchLevel);
    return enable && !m_PitchShifter ? E_OUTOFMEMORY : S_OK;
}

STDMETHODIMP CEffectChain::PreparePitchShifter(BOOLEAN wanted)
{
    if (!wanted) {
        m_PitchShiftOn = FALSE;
        if (m_PitchShifter) {
            m_PitchShifter->FreeBuffers();
            delete m_PitchShifter;
            m_PitchShifter = nullptr;
        }
        return S_OK;
    }
    if (m_PitchShifter)
        return S_OK;
    if (!m_Settings)
        return E_FAIL;
    auto* shifter = new CPitchShifter(m_Settings);
    if (!shifter || !shifter->Init(m_EngineChannels, kChainPitchBlock, kPitchSearchMusic)) {
        delete shifter;
        return E_OUTOFMEMORY;
    }
    shifter->SetLevel(m_PitchLevel);
    m_PitchShifter = shifter;
    return S_OK;
}

// Made and set for the mix rate, the rate its blocks run at (not the
// output rate, which differs above 48 kHz and at 8 kHz).
STDMETHODIMP CEffectChain::EnableDolbyHeadphone(BOOLEAN enable)
{
    if (!enable)
        return S_OK;
    if (!m_Settings)
        return E_FAIL;
    return m_Virtualiser.EnableProcessor(m_Settings, m_MixRate, m_EngineChannels);
}

HRESULT CEffectChain::SetSmartVolumeMode(ULONG mode)
{
    if (m_SmartVolume)
        m_SmartVolume->SetMode(static_cast<LONG>(mode));
    return S_OK;
}

ULONG CEffectChain::CurrentRoom() const
{
    return static_cast<ULONG>(m_SpeakerConfig == 1 ? m_Settings->m_HpRoomIndex : m_Settings->m_SpkRoomIndex);
}

// Made on the first switch-on from the context's filter data, given the
// room of the output at the mix rate (the rate the chain runs at). A
// convolver that exists already is only given the room again when it
// differs: one that was switched off starts its next block with silent
// histories by itself (Suspend). Called on a settings thread while blocks
// run: the convolver is published whole, and a room reaches it through
// SetRoom, which it takes up at the start of a block.
STDMETHODIMP CEffectChain::EnableRoomConvolver(ULONG, BOOLEAN enable)
{
    if (!enable)
        return S_OK;
    if (!m_Settings)
        return E_FAIL;
    const ULONG room = CurrentRoom();
    CRoomConvolver* convolver = m_RoomConvolver;
    if (convolver) {
        if (convolver->Room() != room || convolver->Rate() != m_MixRate)
            convolver->SetRoom(room, m_MixRate);
        return S_OK;
    }
    if (!FilterDataPresent(m_FilterData))
        return E_FAIL;
    convolver = new CRoomConvolver(m_FilterData, m_Settings);
    if (!convolver)
        return E_OUTOFMEMORY;
    if (!convolver->InitFft() || !convolver->Reload()) {
        delete convolver;
        return E_FAIL;
    }
    convolver->SetRoom(room, m_MixRate);
    if (InterlockedCompareExchangePointer(reinterpret_cast<PVOID volatile*>(&m_RoomConvolver), convolver,
                                          nullptr) != nullptr)
        delete convolver;  // another switch-on made one first
    return S_OK;
}

// The room of the chain's own output only: the headphone room on a
// headphone chain, the speaker room on a speaker chain.
STDMETHODIMP CEffectChain::SetConvolverRoom(ULONG outputType, ULONG room)
{
    const bool forHeadphones = outputType == static_cast<ULONG>(kOutputHeadphones);
    if (forHeadphones != (m_SpeakerConfig == 1))
        return S_OK;
    m_RoomIndex = room;
    if (CRoomConvolver* convolver = m_RoomConvolver)
        convolver->SetRoom(room, m_MixRate);
    return S_OK;
}

STDMETHODIMP CEffectChain::SetSpeakerGain(ULONG speaker, float gain)
{
    // A speaker's distance gain weighs its input in the panner: the next
    // block takes the record's angles and gains again (through the speaker
    // layout bit), so the panner changes only between blocks.
    if (speaker >= kChainChannels || !(0.0f <= gain && gain <= 16.0f))
        return E_INVALIDARG;
    if (m_Settings)
        InterlockedOr(reinterpret_cast<LONG volatile*>(&m_Settings->m_SpeakerLayoutMask), static_cast<LONG>(m_ClientBit));
    return S_OK;
}

VOID CEffectChain::AimPanner()
{
    if (!m_HasPanner)
        return;
    for (ULONG k = 0; k < kSpeakers; ++k)
        m_Panner.SetSpeakerAngle(k, m_Settings->m_SpeakerAzimuth[k], m_Settings->m_SpeakerGain[k]);
}

STDMETHODIMP CEffectChain::SetUnusedOption(ULONG option)
{
    m_OptionWord = option;
    return S_OK;
}

STDMETHODIMP CEffectChain::SetChannelMap(const ULONG* map)
{
    if (!map)
        return E_INVALIDARG;
    const ULONG count = m_DeviceChannels > m_EngineChannels ? m_DeviceChannels : m_EngineChannels;
    for (ULONG k = 0; k < count && k < kChainChannels; ++k)
        m_ChannelMap[k] = map[k];
    BuildOutputRouting(m_ChannelMap, m_DeviceChannels, m_EngineChannels, m_Routing);
    return S_OK;
}

STDMETHODIMP CEffectChain::GetChannelValues(SHORT* values, ULONG count)
{
    if (!values || count != m_DeviceChannels || count == 0)
        return E_INVALIDARG;
    memset(values, 0, count * sizeof(SHORT));
    if (!m_Settings)
        return S_OK;
    // The smart volume's output peaks (16-bit, engine order), in device
    // order: front pair, centre/LFE, side pair, back pair.
    const SHORT* peaks = m_Settings->m_OutputPeaks;
    ULONG order[kChainChannels];
    ULONG n = 0;
    order[n++] = ChFrontLeft;
    order[n++] = ChFrontRight;
    if (count > 5) {
        order[n++] = ChCentre;
        order[n++] = ChLfe;
    }
    if (count > 3) {
        order[n++] = ChSideLeft;
        order[n++] = ChSideRight;
    }
    if (count == 8) {
        order[n++] = ChBackLeft;
        order[n++] = ChBackRight;
    }
    for (ULONG k = 0; k < n && k < count; ++k)
        values[k] = peaks[order[k]];
    return S_OK;
}

// --- connections ------------------------------------------------------------

STDMETHODIMP CEffectChain::SetDeviceStream(IAudioNode* stream)
{
    if (stream)
        stream->AddRef();
    if (m_Ring) {
        m_Ring->Release();
        m_Ring = nullptr;
    }
    if (m_DeviceStream)
        m_DeviceStream->Release();
    m_DeviceStream = stream;
    if (stream) {
        PVOID ring = nullptr;
        if (SUCCEEDED(stream->QueryInterface(IID_IDeviceRenderRing, &ring)))
            m_Ring = static_cast<IDeviceRenderRing*>(ring);
    }
    return S_OK;
}

HRESULT CEffectChain::AttachTap(IAudioNodeOutput** slot, IUnknown* sideStream)
{
    if (!sideStream)
        return E_INVALIDARG;
    if (*slot)
        return E_FAIL;  // one tap at a time; nothing is taken from the caller
    PVOID output = nullptr;
    HRESULT result = sideStream->QueryInterface(IID_IAudioNodeOutput, &output);
    if (FAILED(result) || !output)
        return FAILED(result) ? result : E_NOINTERFACE;
    auto* node = static_cast<IAudioNodeOutput*>(output);
    node->Release();  // the tap's owner keeps it; its end detaches it
    result = node->SetSink(static_cast<IAudioNode*>(static_cast<IEffectChain*>(this)));
    if (FAILED(result))
        return result;
    *slot = node;
    return S_OK;
}

VOID CEffectChain::DetachTap(IAudioNodeOutput** slot)
{
    if (!*slot)
        return;
    IAudioNodeOutput* node = *slot;
    *slot = nullptr;
    node->SetSink(nullptr);
}

STDMETHODIMP CEffectChain::AttachPreEffectTap(IUnknown* sideStream)
{
    return AttachTap(&m_SideStream, sideStream);
}

STDMETHODIMP CEffectChain::DetachPreEffectTap()
{
    DetachTap(&m_SideStream);
    return S_OK;
}

STDMETHODIMP CEffectChain::AttachPostEffectTap(IUnknown* sideStream)
{
    return AttachTap(&m_DeviceRateSideStream, sideStream);
}

STDMETHODIMP CEffectChain::DetachPostEffectTap()
{
    DetachTap(&m_DeviceRateSideStream);
    return S_OK;
}

STDMETHODIMP CEffectChain::AttachOutputConnection(CMixerNode* mixer)
{
    if (!mixer)
        return E_INVALIDARG;
    CMixerBus* bus = mixer->Bus(mixer->OwnRow(), 0);
    if (!bus)
        return E_INVALIDARG;
    // The connection becomes this chain's consumer (SetSink) and reads
    // output channels 0 and 1 through ReadPair.
    return CNodeConnection::Create(bus, static_cast<IAudioNodeOutput*>(this), 1, 1);
}

STDMETHODIMP CEffectChain::SetSink(IAudioNode* sink)
{
    if (sink)
        sink->AddRef();
    IAudioNode* previous = m_Consumer;
    m_Consumer = sink;
    if (previous)
        previous->Release();
    return S_OK;
}

STDMETHODIMP CEffectChain::ReadStereo(float* left, float* right)
{
    if (!left || !right || !m_Configured)
        return E_INVALIDARG;
    memcpy(left, m_Output[0], m_OutputFrames * sizeof(float));
    memcpy(right, m_Output[m_DeviceChannels > 1 ? 1 : 0], m_OutputFrames * sizeof(float));
    return S_OK;
}

STDMETHODIMP_(LONG) CEffectChain::ReadPair(const AUDIO_PAIR& pair, ULONG frames, ULONG)
{
    if (!m_Configured || !m_OutputFrames || !pair.Left || !pair.Right || !pair.Valid)
        return 0;
    // The output's own frame count (256 or 512 at the high rates), unless
    // the reader asks for fewer.
    const ULONG n = frames && frames < m_OutputFrames ? frames : m_OutputFrames;
    const BOOLEAN add = *pair.Valid ? TRUE : FALSE;
    for (ULONG i = 0; i < n; ++i) {
        if (add) {
            pair.Left[i] += m_Output[0][i];
            pair.Right[i] += m_Output[1][i];
        } else {
            pair.Left[i] = m_Output[0][i];
            pair.Right[i] = m_Output[1][i];
        }
    }
    *pair.Valid = 1;
    return static_cast<LONG>(n);
}

// --- IAudioNode ---------------------------------------------------------------

STDMETHODIMP CEffectChain::Start()
{
    return m_DeviceStream ? m_DeviceStream->Start() : S_OK;
}

STDMETHODIMP CEffectChain::Stop()
{
    return m_DeviceStream ? m_DeviceStream->Stop() : S_OK;
}

STDMETHODIMP CEffectChain::GetState(AUDIO_NODE_STATE* state)
{
    return m_DeviceStream ? m_DeviceStream->GetState(state) : E_FAIL;
}

STDMETHODIMP CEffectChain::SetLatency(ULONG frames)
{
    return m_DeviceStream ? m_DeviceStream->SetLatency(frames) : E_FAIL;
}

STDMETHODIMP_(LONG) CEffectChain::Render(ULONG frames)
{
    return m_DeviceStream ? m_DeviceStream->Render(frames) : 0;
}

STDMETHODIMP CEffectChain::Process()
{
    if (!m_Configured)
        return E_FAIL;
    const HRESULT pulled = PullBlock();
    if (pulled != S_OK)
        return pulled;
    UCHAR* ring = nullptr;
    ULONG ringBytes = 0, position = 0;
    if (m_Ring && SUCCEEDED(m_Ring->GetRenderRing(&ring, &ringBytes, &position)) && ring) {
        const ULONG wraps = ProcessBuffer(ring, ringBytes, &position);
        m_Ring->RenderRingWritten(position, wraps);
    } else {
        ProcessBuffer(nullptr, 0, &position);
    }
    return S_OK;
}

HRESULT CEffectChain::PullBlock()
{
    LONG valid[4] = {};
    const AUDIO_PAIR front = {m_Work[ChFrontLeft], m_Work[ChFrontRight], &valid[0]};
    const AUDIO_PAIR centre = {m_Work[ChCentre], m_Work[ChLfe], &valid[1]};
    const AUDIO_PAIR side = {m_Work[ChSideLeft], m_Work[ChSideRight], &valid[2]};
    const AUDIO_PAIR back = {m_Work[ChBackLeft], m_Work[ChBackRight], &valid[3]};
    const LONG result = m_EngineChannels == 6 ? m_Upstream->ReadThreePairs(front, centre, side, m_BlockFrames, 0)
                                              : m_Upstream->ReadFourPairs(front, centre, side, back, m_BlockFrames, 0);
    if (result != 0)
        return static_cast<HRESULT>(result);
    const AUDIO_PAIR* pairs[4] = {&front, &centre, &side, &back};
    for (const AUDIO_PAIR* pair : pairs)
        if (!*pair->Valid) {
            memset(pair->Left, 0, m_BlockFrames * sizeof(float));
            memset(pair->Right, 0, m_BlockFrames * sizeof(float));
        }
    return S_OK;
}

// --- the block ------------------------------------------------------------------

CHAIN_LAYOUT CEffectChain::Layout() const
{
    // The folds take their virtualiser form only for the room convolver,
    // which takes the five inputs; the SFX stage takes the block unfolded,
    // and otherwise no channel is lost on a switch.
    return CHAIN_LAYOUT{m_SpeakerConfig, m_EngineChannels, RoomConvolverRuns()};
}

BOOLEAN CEffectChain::RoomConvolverRuns() const
{
    return m_RoomConvolver && m_MainChannels == 2 &&
                   ((m_SpeakerConfig == 1 && m_Settings->m_HpRoomSwitch) ||
                    (m_SpeakerConfig == 4 && m_Settings->m_SpkRoomSwitch))
               ? TRUE
               : FALSE;
}

// The five inputs to the ears in place; with eight engine channels the
// back pair joins the side pair first.
VOID CEffectChain::RunRoomConvolver()
{
    if (m_EngineChannels == 8)
        DownmixToStereo(Layout(), m_Work, m_BlockFrames);
    m_RoomConvolver->Process(m_Work, m_Work, m_BlockFrames);
}

VOID CEffectChain::ApplySettingChanges()
{
    if (m_Settings->m_SpeakerLayoutMask & m_ClientBit) {
        m_SpeakerLayout = m_Settings->GetSpeakerLayout(m_ClientBit);
        AimPanner();
    }
    if (m_Settings->m_KaraokeMask) {
        const LONG* karaoke = m_Settings->m_KaraokeValues;
        m_PitchLevel = karaoke[kPitchShiftLevelSlot];
        EnablePitchShift(karaoke[kKaraokeSwitchSlot] && karaoke[kPitchShiftSwitchSlot]);
        m_VocalFadingOn = karaoke[kKaraokeSwitchSlot] && karaoke[kVocalFadingSwitchSlot];
        m_VocalFadingLevel = karaoke[kVocalFadingLevelSlot];
        m_Settings->m_KaraokeMask = 0;
    }
    const LONG* trims = nullptr;
    if ((m_Settings->m_VirtualizerMask & m_ClientBit) && m_Settings->GetVirtualizerConfig(&trims, m_ClientBit) &&
        trims) {
        static constexpr ULONG kTrimOrder[kChainChannels] = {ChFrontLeft, ChFrontRight, ChSideLeft, ChSideRight,
                                                             ChCentre,    ChLfe,        ChBackLeft, ChBackRight};
        const ULONG trimmed = m_DeviceChannels > 6 ? 8 : m_DeviceChannels > 4 ? 6 : m_DeviceChannels > 2 ? 4 : 2;
        m_GainsUnity = TRUE;
        for (ULONG k = 0; k < kChainChannels; ++k) {
            const ULONG channel = kTrimOrder[k];
            m_ChannelGains[channel] = k < trimmed ? static_cast<float>(DecibelToGain(trims[k])) / 1024.0f : 1.0f;
            if (m_ChannelGains[channel] != 1.0f)
                m_GainsUnity = FALSE;
        }
        m_GainsPending = TRUE;
    }
    if (m_SmartVolume) {
        if (m_GainsPending)
            m_SmartVolume->SetChannelGains(m_ChannelGains);
        // The engine stores the mode in the record; it takes effect here,
        // between two blocks.
        if (m_SmartVolume->Mode() != m_Settings->m_SmartVolumeMode)
            m_SmartVolume->SetMode(m_Settings->m_SmartVolumeMode);
    }
    m_GainsPending = FALSE;
    if (m_BassManager)
        m_BassManager->Set();
}

VOID CEffectChain::ApplyVocalFading()
{
    const float g = static_cast<float>(m_VocalFadingLevel) / 100.0f;
    const ULONG N = m_BlockFrames;
    if (m_VocalFadingLevel != 0) {
        const ULONG pairs = m_EngineChannels >= 8 ? 3 : 2;
        static constexpr ULONG kLeft[3] = {ChFrontLeft, ChSideLeft, ChBackLeft};
        for (ULONG p = 0; p < pairs; ++p) {
            float* l = m_Work[kLeft[p]];
            float* r = m_Work[kLeft[p] + 1];
            for (ULONG i = 0; i < N; ++i) {
                const float L = l[i], R = r[i];
                l[i] = L * (1.0f - 2.0f * g) + R * g;
                r[i] = R - L * g;
            }
            l[0] += kVocalFadingGuard;
            r[0] += kVocalFadingGuard;
        }
    }
    float* c = m_Work[ChCentre];
    for (ULONG i = 0; i < N; ++i)
        c[i] *= 1.0f - g;
    c[0] += kVocalFadingGuard;
    m_Work[ChLfe][0] += kVocalFadingGuard;
}

VOID CEffectChain::MixSideStream()
{
    LONG decoder[3] = {};
    CEngineParameters::GetDecoderSelection(m_Settings, decoder, m_ClientBit);
    LONG valid[4] = {1, 1, 1, 1};
    const AUDIO_PAIR front = {m_Work[ChFrontLeft], m_Work[ChFrontRight], &valid[0]};
    const AUDIO_PAIR centre = {m_Work[ChCentre], m_Work[ChLfe], &valid[1]};
    const AUDIO_PAIR side = {m_Work[ChSideLeft], m_Work[ChSideRight], &valid[2]};
    const AUDIO_PAIR back = {m_Work[ChBackLeft], m_Work[ChBackRight], &valid[3]};
    if (decoder[0] == 0 || m_DeviceChannels == 2)
        m_SideStream->ReadPair(front, m_BlockFrames, 0);
    else if (m_DeviceChannels == 4)
        m_SideStream->ReadTwoPairs(front, side, m_BlockFrames, 0);
    else if (m_DeviceChannels == 6)
        m_SideStream->ReadThreePairs(front, centre, side, m_BlockFrames, 0);
    else
        m_SideStream->ReadFourPairs(front, centre, side, back, m_BlockFrames, 0);
}

VOID CEffectChain::RunFold(const CHAIN_LAYOUT& layout, BOOLEAN matrix, float* const* channels)
{
    if (matrix && m_SpeakerLayout == 0)
        AdaptLayoutMixCenter(layout, channels, m_BlockFrames);
    else
        AdaptLayout(layout, channels, m_BlockFrames);
}

VOID CEffectChain::RunStereoFold(const CHAIN_LAYOUT& layout, BOOLEAN matrix, float* const* channels)
{
    if ((m_Settings->m_LayoutFlags & 0x8) && m_SpeakerConfig == 1)
        DownmixToStereo(layout, channels, m_BlockFrames);
    else
        RunFold(layout, matrix, channels);
}

VOID CEffectChain::RunLayoutStage()
{
    const CHAIN_LAYOUT layout = Layout();
    const LONG flags = m_Settings->m_LayoutFlags;
    const BOOLEAN matrix = m_Settings->m_MatrixDownmix ? TRUE : FALSE;
    const BOOLEAN panning = m_SpeakerLayout != 0 && m_HasPanner;
    CRoomConvolver* convolver = m_RoomConvolver;
    BOOLEAN convolved = FALSE;
    // Virtualisers in order: the room convolver, the headphone processor
    // and the virtual surround engines (VirtualiserStage.h), the SFX
    // virtualiser.
    if (flags & 0x1) {
        m_Virtualiser.Yield();
        if (matrix)
            MatrixDownmix(layout, m_Work, m_BlockFrames);
        else
            AdaptLayout(layout, m_Work, m_BlockFrames);
        if (m_MainChannels == 2 && convolver) {
            // It passes the block on while its switch is off.
            convolver->Process(m_Work, m_Work, m_BlockFrames);
            convolved = TRUE;
        }
    } else if (m_MainChannels == 2) {
        if (panning)
            m_Panner.Process(m_Work, m_BlockFrames);
        CSfxVirtualizer* sfx = nullptr;
        if (layout.VirtualizerActive) {
            m_Virtualiser.Yield();
            RunRoomConvolver();
            convolved = TRUE;
            m_Virtualiser.FadeFromHold(m_Work, m_BlockFrames);
        } else if (m_Virtualiser.Select(m_Settings, m_SpeakerConfig, m_BlockFrames)) {
            if (float* const* dry = m_Virtualiser.PrepareDry(m_Work, m_BlockFrames)) {
                RunStereoFold(layout, matrix, dry);
                m_SfxStage.FadeFromHold(dry, m_BlockFrames);
            }
            m_Virtualiser.Run(m_Work, m_BlockFrames);
        } else if ((sfx = CSfxStage::Running(m_Settings)) != nullptr) {
            m_SfxStage.Run(m_Settings, sfx, m_Work, m_BlockFrames);
            m_Virtualiser.FadeFromHold(m_Work, m_BlockFrames);
        } else {
            RunStereoFold(layout, matrix, m_Work);
            m_SfxStage.FadeFromHold(m_Work, m_BlockFrames);
            m_Virtualiser.FadeFromHold(m_Work, m_BlockFrames);
        }
    } else if (panning) {
        m_Panner.Process(m_Work, m_BlockFrames);
    } else {
        RunFold(layout, matrix, m_Work);
    }
    if (convolver && !convolved)
        convolver->Suspend();
}

ULONG CEffectChain::ConvertRate()
{
    const ULONG N = m_BlockFrames;
    if (m_OutputRate == 2 * m_MixRate) {
        for (ULONG c = 0; c < m_DeviceChannels; ++c)
            HalfBandUp(m_Work[c], N, m_Output[c], FALSE);
        return 2 * N;
    }
    if (m_OutputRate == 4 * m_MixRate) {
        for (ULONG c = 0; c < m_DeviceChannels; ++c)
            m_Interpolators[c]->Process(m_Work[c], m_Output[c]);
        return 4 * N;
    }
    if (m_OutputRate == 8000) {
        ULONG n = 0;
        for (ULONG c = 0; c < m_DeviceChannels; ++c)
            n = m_Decimators[c]->Process(m_Work[c], m_Output[c], N);
        return n;
    }
    for (ULONG c = 0; c < m_DeviceChannels; ++c)
        memcpy(m_Output[c], m_Work[c], N * sizeof(float));
    return N;
}

VOID CEffectChain::KeepHistory()
{
    for (ULONG c = 0; c < kChainChannels; ++c)
        memcpy(m_Work[c] - kChainHistory, m_Work[c] + m_BlockFrames - kChainHistory, kChainHistory * sizeof(float));
}

VOID CEffectChain::RunSmartVolume(float* const* buffers, ULONG frames)
{
    // The smart volume applies the channel gains; without one they are applied here.
    if (m_SmartVolume) {
        m_SmartVolume->Process(buffers, frames);
        return;
    }
    if (m_GainsUnity)
        return;
    for (ULONG c = 0; c < m_DeviceChannels; ++c) {
        const float gain = m_ChannelGains[c];
        float* y = buffers[c];
        for (ULONG i = 0; i < frames; ++i)
            y[i] *= gain;
    }
}

VOID CEffectChain::ApplyVolume(ULONG frames)
{
    if (m_AdaptiveVolume.Runs(m_Settings)) {
        // While it warms up, the smart volume's output of the block is the dry signal.
        if (m_AdaptiveVolume.WantsDry(m_Settings)) {
            for (ULONG c = 0; c < m_DeviceChannels; ++c)
                memcpy(m_DryCopy[c], m_Output[c], frames * sizeof(float));
            RunSmartVolume(m_DryCopy, frames);
        }
        m_AdaptiveVolume.Run(m_Settings, m_Output, m_DryCopy, frames);
        return;
    }
    // After a switch-off the smart volume's block fades in from the held values.
    RunSmartVolume(m_Output, frames);
    m_AdaptiveVolume.FadeOut(m_Output, frames);
}

ULONG CEffectChain::ProcessBuffer(UCHAR* ring, ULONG ringBytes, ULONG* position)
{
    const ULONG N = m_BlockFrames;
    // 2. Settings.
    ApplySettingChanges();
    // 3. The karaoke pitch shifter runs with render gate event 1 cleared.
    ClearEventInArray(m_Events, kEffectChainEvent);
    if (m_PitchShiftOn)
        m_PitchShifter->ProcessFloat(m_Work, N);
    SetEventInArray(m_Events, kEffectChainEvent);
    // 4. Vocal fading.
    if (m_VocalFadingOn)
        ApplyVocalFading();
    // 5. Pre-effect tap.
    if (m_SideStream)
        MixSideStream();
    // 6. Layout.
    RunLayoutStage();
    // 7. Equaliser.
    if (m_Equaliser)
        m_Equaliser->Process(N);
    // 8. Six engine channels on eight device channels: the back pair is the side pair at -3 dB.
    if (m_EngineChannels == 6 && m_DeviceChannels == 8)
        for (ULONG i = 0; i < N; ++i) {
            m_Work[ChBackLeft][i] = m_Work[ChSideLeft][i] * 0.707f;
            m_Work[ChBackRight][i] = m_Work[ChSideRight][i] * 0.707f;
        }
    // 9. Virtual bass.
    m_VirtualBass.Run(m_Settings, m_Work, m_DryCopy, N);
    // 10. Bass manager.
    if (m_BassManager)
        m_BassManager->Process(m_Work, N);
    // 11. LFE mute.
    if (m_Settings->m_LfeMute && m_DeviceChannels > 4)
        memset(m_Work[ChLfe], 0, N * sizeof(float));
    // 12. Rate conversion.
    const ULONG n = ConvertRate();
    KeepHistory();
    m_OutputFrames = n;
    // 13. The output connection reads m_OutputFrames frames through ReadPair.
    // 14. Volume.
    ApplyVolume(n);
    // 15. Dither.
    if (m_Dither[0] && m_Settings->m_Dither && m_SampleFormat == SampleFormatPcm16)
        for (ULONG c = 0; c < m_DeviceChannels; ++c)
            m_Dither[c]->Process(m_Output[c], m_Output[c], n);
    // 16. Ring.
    return ring ? WriteRing(ring, ringBytes, position, n) : 0;
}

// --- ring write ---------------------------------------------------------------

// The mono wire takes the side pair's mean (folded when it was read).
VOID CEffectChain::MixMonoSideValue(UCHAR* frame, LONG value)
{
    switch (m_SampleFormat) {
    case SampleFormatPcm16:
        return AddSaturating<SampleFormatPcm16>(frame, value);
    case SampleFormatPcm24:
        return AddSaturating<SampleFormatPcm24>(frame, value);
    case SampleFormatPcm24In32High:
        return AddSaturating<SampleFormatPcm24In32High>(frame, value);
    case SampleFormatPcm24In32Low:
        return AddSaturating<SampleFormatPcm24In32Low>(frame, value);
    case SampleFormatFloat:
        return AddSaturating<SampleFormatFloat>(frame, value);
    default:
        return;  // the silent format stays silent
    }
}

VOID CEffectChain::MixDeviceRateSideStream(UCHAR* frame, ULONG index)
{
    const ULONG bytes = SampleBytes(m_SampleFormat);
    const LONG left = m_SideBuffers[0][index];
    const LONG right = m_SideBuffers[1][index];
    UCHAR* second = m_WireChannels > 1 ? frame + bytes : nullptr;
    if (!second)
        return MixMonoSideValue(frame, left);
    switch (m_SampleFormat) {
    case SampleFormatPcm16:
        AddSaturating<SampleFormatPcm16>(frame, left);
        AddSaturating<SampleFormatPcm16>(second, right);
        break;
    case SampleFormatPcm24:
        AddSaturating<SampleFormatPcm24>(frame, left);
        AddSaturating<SampleFormatPcm24>(second, right);
        break;
    case SampleFormatPcm24In32High:
        AddSaturating<SampleFormatPcm24In32High>(frame, left);
        AddSaturating<SampleFormatPcm24In32High>(second, right);
        break;
    case SampleFormatPcm24In32Low:
        AddSaturating<SampleFormatPcm24In32Low>(frame, left);
        AddSaturating<SampleFormatPcm24In32Low>(second, right);
        break;
    case SampleFormatFloat:
        AddSaturating<SampleFormatFloat>(frame, left);
        AddSaturating<SampleFormatFloat>(second, right);
        break;
    default:
        break;  // the silent format stays silent
    }
}

ULONG CEffectChain::WriteRing(UCHAR* ring, ULONG ringBytes, ULONG* position, ULONG frames)
{
    const ULONG frameBytes = BytesPerFrame();
    if (!position || ringBytes < frameBytes || *position >= ringBytes)
        return 0;
    // The post-effect tap's samples for this output, in the device width.
    BOOLEAN mixSide = FALSE;
    if (m_DeviceRateSideStream) {
        LONG valid = 0;
        const AUDIO_PAIR pair = {m_Scratch[0], m_Scratch[m_DeviceChannels > 1 ? 1 : 0], &valid};
        m_DeviceRateSideStream->ReadPair(pair, frames, 0);
        if (valid) {
            mixSide = TRUE;
            for (ULONG i = 0; i < frames; ++i) {
                if (m_WireChannels == 1) {
                    m_SideBuffers[0][i] = SideValue(m_SampleFormat, 0.5f * (pair.Left[i] + pair.Right[i]));
                    continue;
                }
                m_SideBuffers[0][i] = SideValue(m_SampleFormat, pair.Left[i]);
                m_SideBuffers[1][i] = SideValue(m_SampleFormat, pair.Right[i]);
            }
        }
    }
    // The mono wire: the routed front pair's mean as its one channel.
    const ULONG* routing = m_Routing;
    float* const* output = m_Output;
    float* mono[1] = {m_MonoFold};
    static const ULONG kMonoRouting[kChainChannels] = {};
    if (m_WireChannels == 1) {
        for (ULONG i = 0; i < frames; ++i)
            m_MonoFold[i] = 0.5f * (m_Output[m_Routing[0]][i] + m_Output[m_Routing[1]][i]);
        routing = kMonoRouting;
        output = mono;
    }
    const ULONG start = *position;
    ULONG offset = start;
    ULONG done = 0;
    UCHAR straddle[kChainChannels * 4];
    while (done < frames) {
        const ULONG whole = (ringBytes - offset) / frameBytes;
        const ULONG run = whole < frames - done ? whole : frames - done;
        WriteOutput(m_SampleFormat, routing, m_WireChannels, output, done, run, ring + offset);
        if (mixSide)
            for (ULONG i = 0; i < run; ++i)
                MixDeviceRateSideStream(ring + offset + i * frameBytes, done + i);
        offset += run * frameBytes;
        done += run;
        if (offset == ringBytes)
            offset = 0;
        if (done == frames || offset + frameBytes <= ringBytes)
            continue;
        // A ring that is not a whole number of frames: the frame at its end
        // continues at its start.
        WriteOutput(m_SampleFormat, routing, m_WireChannels, output, done, 1, straddle);
        if (mixSide)
            MixDeviceRateSideStream(straddle, done);
        const ULONG head = ringBytes - offset;
        memcpy(ring + offset, straddle, head);
        memcpy(ring, straddle + head, frameBytes - head);
        offset = frameBytes - head;
        ++done;
    }
    const ULONG64 end = static_cast<ULONG64>(start) + static_cast<ULONG64>(frames) * frameBytes;
    *position = static_cast<ULONG>(end % ringBytes);
    return static_cast<ULONG>(end / ringBytes);
}
