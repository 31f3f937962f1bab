// COutputStageNode: sits behind the two-channel output-rate mixer (and,
// with more than six channels, behind the eight-channel mixer). Each frame
// it pulls the mixer, runs one of the matrix decoders it hosts (the steered
// Lt/Rt decoder, or on the two-channel node the frequency-steered one) or
// its own stereo-to-multichannel upmix, restores the levels the channel
// splitter attenuated before the effects, and offers eight channels to the
// main mixer on its output side.
//
//   mixer --ReadPair/ReadFourPairs--> [stage: Pl2x | Neo | upmix, compensation]
//         --ReadThreePairs/ReadFourPairs--> main mixer (late pass)
//
// The decoders come from the effect library (ENGINE_NEIGHBOUR_SERVICES)
// and follow the settings record: created on the first enabled setting,
// reconfigured when its dirty bit for this node is set, destroyed when it
// is disabled or the node goes. They run at the node's rate.
//
// The upmix follows the record's decoder selection (enable, balance 0..14,
// width 0..7; out-of-range words are clamped): the stream's channel-copy
// switch is its enable. The two-channel node reloads it when its dirty bit
// is set, the eight-channel node reads it once, at Init.
//
// Engine channel order: 0 FL, 1 FR, 2 BL, 3 BR, 4 C, 5 LFE, 6 SL, 7 SR.
#pragma once

#include "AudioNode.h"
#include "DecoderStageInterfaces.h"
#include "EngineUnknown.h"

class CEngineParameters;
class CMixerNode;

inline constexpr float kFrontRestore = 2.6595745f;  // 1 / 0.376
inline constexpr float kRearRestore = 2.3584907f;   // 1 / 0.424
inline constexpr float kRearUpmixGain = 0.7079f;
// Dirty bits of the decoder settings read by the two nodes.
inline constexpr ULONG kOutputStageBit = 0x10;
inline constexpr ULONG kEightChannelStageBit = 0x20;

class COutputStageNode : public IAudioNode, public IAudioNodeOutput, public CEngineUnknown {
public:
    DECLARE_STD_UNKNOWN();
    COutputStageNode();
    ~COutputStageNode() override;

    // Binds to `source` (the mixer's output side; not referenced: the graph
    // owns the mixer, whose sink this node becomes) and allocates the
    // channel buffers. E_INVALIDARG, E_OUTOFMEMORY.
    HRESULT Init(CEngineParameters* params, IAudioNodeOutput* source, ULONG layout, ULONG rate, ULONG channels,
                 BOOLEAN eightChannel);

    // Gains of the upmix for balance B and width W.
    static VOID UpmixGains(ULONG balance, ULONG width, float* front, float* centre, float* rear);
    static ULONG OutputChannelsFor(ULONG layout);
    static ULONG FrameLengthFor(ULONG rate);

    // IAudioNode: the mixer's sink.
    STDMETHODIMP Start() override;
    STDMETHODIMP Stop() override;
    STDMETHODIMP Process() override;
    STDMETHODIMP SetFrequency(ULONG) override { return E_NOTIMPL; }
    STDMETHODIMP SetGainPair(const LONG*) override { return E_NOTIMPL; }
    STDMETHODIMP GetState(AUDIO_NODE_STATE*) override { return E_NOTIMPL; }
    STDMETHODIMP SetLatency(ULONG) override { return E_NOTIMPL; }
    STDMETHODIMP Hold() override { return E_NOTIMPL; }
    STDMETHODIMP Unhold(IAudioNode*) override { return E_NOTIMPL; }
    STDMETHODIMP_(LONG) Render(ULONG) override { return 1; }

    // IAudioNodeOutput: read by the main mixer.
    STDMETHODIMP SetSink(IAudioNode* sink) override;
    STDMETHODIMP ReadStereo(float* left, float* right) override;
    STDMETHODIMP_(LONG) ReadPair(const AUDIO_PAIR& pair, ULONG frames, ULONG pass) override;
    STDMETHODIMP_(LONG) ReadTwoPairs(const AUDIO_PAIR& p1, const AUDIO_PAIR& p2, ULONG frames, ULONG pass) override;
    STDMETHODIMP_(LONG)
    ReadThreePairs(const AUDIO_PAIR& p1, const AUDIO_PAIR& p2, const AUDIO_PAIR& p3, ULONG frames,
                   ULONG pass) override;
    STDMETHODIMP_(LONG)
    ReadFourPairs(const AUDIO_PAIR& p1, const AUDIO_PAIR& p2, const AUDIO_PAIR& p3, const AUDIO_PAIR& p4,
                  ULONG frames, ULONG pass) override;
    STDMETHODIMP FetchThreePairs(float* const* buffers, ULONG count) override;
    STDMETHODIMP FetchFourPairs(float* const* buffers, ULONG count) override;

    const float* Channel(ULONG index) const { return index < 8 ? m_Frame[index] : nullptr; }
    ULONG Frames() const { return m_Frames; }
    BOOLEAN DataValid() const { return m_DataValid; }
    ULONG FrameLength() const { return m_FrameLength; }
    IPl2xDecoderStage* Pl2xDecoder() const { return m_Pl2x; }
    INeoDecoderStage* NeoDecoder() const { return m_Neo; }

private:
    VOID ConfigureDecoders();
    VOID LoadUpmix(ULONG clearBits);
    VOID ConfigurePl2x();
    VOID ConfigureNeo();
    VOID ZeroSurround();
    VOID ProcessTwoChannel();
    VOID ProcessEightChannel();
    VOID Scale(ULONG channel, float gain);
    HRESULT Fetch(float* const* buffers, ULONG bufferCount, ULONG count);
    LONG Deliver(const AUDIO_PAIR* const* pairs, const ULONG* firstChannel, ULONG count, ULONG frames,
                 BOOLEAN centreCopyQuirk);

    CEngineParameters* m_Params;
    IPl2xDecoderStage* m_Pl2x;
    INeoDecoderStage* m_Neo;
    ULONG m_DirtyBit;
    ULONG m_Rate;
    IAudioNodeOutput* m_Source;
    IAudioNode* m_Sink;
    BOOLEAN m_UpmixEnable;
    ULONG m_Balance;
    ULONG m_Width;
    float m_FrontGain;
    float m_CentreGain;
    float m_RearGain;
    ULONG m_Layout;
    ULONG m_OutputChannels;
    ULONG m_Channels;
    BOOLEAN m_EightChannel;
    ULONG m_FrameLength;
    ULONG m_HistoryLength;
    float* m_Buffer;
    float* m_History[8];
    float* m_Frame[8];
    LONG m_Valid[4];
    ULONG m_Frames;
    BOOLEAN m_DataValid;
    BOOLEAN m_SurroundValid;  // channels 2..7 carry samples this frame
};

// The graph's stage behind `source`: created, bound, and connected into the
// main mixer's late pass; *stage holds the graph's reference.
HRESULT CreateOutputStage(CEngineParameters* params, CMixerNode* source, CMixerNode* mainMixer, ULONG layout,
                          ULONG rate, ULONG channels, BOOLEAN eightChannel, IUnknown** stage);
